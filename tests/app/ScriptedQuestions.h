#pragma once
// Answers the main window's questions from a script and keeps what it was told.
#include "app/ui/Questions.h"

#include <QStringList>
#include <deque>
#include <optional>

namespace apptest {

class ScriptedQuestions : public TMainQuestions {
public:
    QStringList Told;       // every message and question, in order
    std::deque<bool> YesNo; // answers to AskYesNo (none left: yes)
    // Answers to InputValue and the pick dialogs; a null text (or none left) cancels.
    std::deque<QString> Input, Dates, Limits;

    void ShowInfo(const QString& text) override { Told.append(text); }
    void ShowErrorText(const QString& text) override { Told.append(text); }
    bool AskYesNo(const QString& text) override
    {
        Told.append(text);
        return take(YesNo, true);
    }
    bool InputValue(const QString& prompt, QString& text, bool) override
    {
        Told.append(prompt);
        const QString v = take(Input, QString());
        if (!v.isNull())
            text = v;
        return !v.isNull();
    }
    std::optional<QString> PickDate(const QString&, bool) override { return answer(take(Dates, QString())); }
    std::optional<QString> PickLimit(const QString&) override { return answer(take(Limits, QString())); }

private:
    static std::optional<QString> answer(const QString& v)
    {
        if (v.isNull())
            return std::nullopt;
        return v;
    }
    template <class T>
    static T take(std::deque<T>& q, const T& def)
    {
        if (q.empty())
            return def;
        T v = std::move(q.front());
        q.pop_front();
        return v;
    }
};

} // namespace apptest
