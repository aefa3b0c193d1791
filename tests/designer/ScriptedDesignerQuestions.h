#pragma once
// The designer's questions answered from a script, every message kept.
#include "designer/DesignerQuestions.h"

#include <QStringList>
#include <deque>

class TScriptedDesignerQuestions : public TDesignerQuestions {
public:
    QStringList shown;            // "caption|text" of every box
    std::deque<bool> yesNo;       // answers of AskYesNo (default: no)
    std::deque<TYesNoCancel> ync; // answers of AskYesNoCancel (default: cancel)
    std::deque<QString> files;    // open and save dialogs (empty: cancelled)
    std::deque<quint32> colors;
    std::deque<QString> inputs;
    double now = 46000; // 2025-12-08

    void ShowInfo(const QString& caption, const QString& text) override { shown << caption + u'|' + text; }
    bool AskYesNo(const QString& caption, const QString& text, bool) override
    {
        shown << caption + u'|' + text;
        return take(yesNo, false);
    }
    TYesNoCancel AskYesNoCancel(const QString& caption, const QString& text) override
    {
        shown << caption + u'|' + text;
        return take(ync, TYesNoCancel::Cancel);
    }
    std::optional<QString> OpenFileName(const QString&) override { return file(); }
    std::optional<QString> SaveFileName(const QString&, const QString&, const QString&) override { return file(); }
    std::optional<quint32> PickColor(quint32) override
    {
        if (colors.empty())
            return std::nullopt;
        return take(colors, 0u);
    }
    std::optional<TFontChoice> PickFont(const TFontChoice&) override { return std::nullopt; }
    std::optional<QString> InputText(const QString&, const QString&) override
    {
        if (inputs.empty())
            return std::nullopt;
        return take(inputs, QString());
    }
    double Now() override { return now; }

private:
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
