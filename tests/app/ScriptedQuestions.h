#pragma once
// Answers the main window's questions from a script and keeps what it was told.
#include "app/ui/Questions.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <optional>
#include <tuple>

namespace apptest {

class ScriptedQuestions : public TMainQuestions {
public:
    QStringList Told;       // every message and question, in order
    std::deque<bool> YesNo; // answers to AskYesNo (none left: yes)
    // Answers to InputValue and the pick dialogs; a null text (or none left) cancels.
    std::deque<QString> Input, Dates, Limits;
    QList<QUrl> Opened;                             // addresses handed to the desktop
    bool DesktopOpens = true;                       // what OpenUrl answers
    std::deque<quint32> Colors;                     // colour dialog answers (none left: cancelled)
    std::deque<std::pair<int, int>> CapitalAnswers; // "大写格式" answers (none left: cancelled)
    int AboutShown = 0;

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
    bool OpenUrl(const QUrl& url) override
    {
        Opened.append(url);
        return DesktopOpens;
    }
    std::optional<quint32> PickColor(quint32) override
    {
        if (Colors.empty())
            return std::nullopt;
        return take(Colors, 0u);
    }
    bool EditCapitalStyles(int& date, int& amount) override
    {
        if (CapitalAnswers.empty())
            return false;
        std::tie(date, amount) = take(CapitalAnswers, std::pair<int, int>());
        return true;
    }
    void ShowAbout(const zq::Branding&) override { ++AboutShown; }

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
