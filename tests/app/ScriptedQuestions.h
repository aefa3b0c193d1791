#pragma once
// Answers the main window's questions from a script and keeps what it was told.
#include "app/ui/Questions.h"

#include <QStringList>
#include <deque>
#include <optional>

namespace apptest {

class ScriptedQuestions : public TMainQuestions {
public:
    QStringList Told;                        // every message and question, in order
    std::deque<bool> YesNo;                  // answers to AskYesNo (none left: yes)
    std::deque<std::optional<QString>> Input; // answers to InputValue (nothing: cancel)
    std::deque<std::optional<QString>> Dates;
    std::deque<std::optional<QString>> Limits;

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
        const std::optional<QString> v = take(Input, std::optional<QString>());
        if (v)
            text = *v;
        return v.has_value();
    }
    std::optional<QString> PickDate(const QString&, bool) override { return take(Dates, std::optional<QString>()); }
    std::optional<QString> PickLimit(const QString&) override { return take(Limits, std::optional<QString>()); }

private:
    template <class T> static T take(std::deque<T>& q, T def)
    {
        if (q.empty())
            return def;
        T v = q.front();
        q.pop_front();
        return v;
    }
};

} // namespace apptest
