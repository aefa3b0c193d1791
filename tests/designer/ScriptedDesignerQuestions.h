#pragma once
// The designer's questions answered from a script, every message kept.
#include "designer/DesignerQuestions.h"

#include <QStringList>
#include <deque>

class TScriptedDesignerQuestions : public TDesignerQuestions {
public:
    QStringList shown;            // "caption|text" of every box
    QStringList asked;            // every question of any kind: the boxes' "caption|text", else the method's name
    std::deque<bool> yesNo;       // answers of AskYesNo (default: no)
    std::deque<TYesNoCancel> ync; // answers of AskYesNoCancel (default: cancel)
    std::deque<QString> files;    // open and save dialogs (empty: cancelled)
    std::deque<quint32> colors;
    std::deque<QString> inputs;
    std::deque<TFontChoice> fonts; // font dialog answers (none left: cancelled)
    TFontChoice fontShown;         // the font the last font dialog opened with
    double now = 46000;            // 2025-12-08

    void ShowInfo(const QString& caption, const QString& text) override { box(caption, text); }
    bool AskYesNo(const QString& caption, const QString& text, bool) override
    {
        box(caption, text);
        return take(yesNo, false);
    }
    TYesNoCancel AskYesNoCancel(const QString& caption, const QString& text) override
    {
        box(caption, text);
        return take(ync, TYesNoCancel::Cancel);
    }
    std::optional<QString> OpenFileName(const QString&) override
    {
        asked << QStringLiteral("OpenFileName");
        return file();
    }
    std::optional<QString> SaveFileName(const QString&, const QString&, const QString&) override
    {
        asked << QStringLiteral("SaveFileName");
        return file();
    }
    std::optional<quint32> PickColor(quint32) override
    {
        asked << QStringLiteral("PickColor");
        if (colors.empty())
            return std::nullopt;
        return take(colors, 0u);
    }
    std::optional<TFontChoice> PickFont(const TFontChoice& initial) override
    {
        asked << QStringLiteral("PickFont");
        fontShown = initial;
        if (fonts.empty())
            return std::nullopt;
        return take(fonts, TFontChoice());
    }
    std::optional<QString> InputText(const QString&, const QString&) override
    {
        asked << QStringLiteral("InputText");
        if (inputs.empty())
            return std::nullopt;
        return take(inputs, QString());
    }
    double Now() override { return now; }

private:
    void box(const QString& caption, const QString& text)
    {
        shown << caption + u'|' + text;
        asked << caption + u'|' + text;
    }
    template <class T>
    static T take(std::deque<T>& q, T def)
    {
        if (q.empty())
            return def;
        T v = q.front();
        q.pop_front();
        return v;
    }
    std::optional<QString> file()
    {
        const QString f = take(files, QString());
        return f.isEmpty() ? std::nullopt : std::optional<QString>(f);
    }
};
