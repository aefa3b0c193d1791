#pragma once
// Every question the designer and its dialogs ask the user, behind one
// interface so that tests script the answers and nothing blocks in a modal
// loop. The widget implementation lives in designer/ui.
#include <QString>
#include <optional>

// A font as the font dialog gives it.
struct TFontChoice {
    QString name;
    double size = 9;
    bool bold = false;
    bool italic = false;
};

enum class TYesNoCancel { Yes, No, Cancel };

class TDesignerQuestions {
public:
    virtual ~TDesignerQuestions() = default;
    // An information box with a caption ("消息", "提示", "出错啦").
    virtual void ShowInfo(const QString& caption, const QString& text) = 0;
    // A Yes/No question; `warning` shows the warning icon instead of the question mark.
    virtual bool AskYesNo(const QString& caption, const QString& text, bool warning = false) = 0;
    virtual TYesNoCancel AskYesNoCancel(const QString& caption, const QString& text) = 0;
    // File dialogs; nothing when cancelled. The filter is in Qt's form ("票据模板 (*.tpl)").
    virtual std::optional<QString> OpenFileName(const QString& filter) = 0;
    virtual std::optional<QString> SaveFileName(const QString& filter, const QString& defaultName,
                                                const QString& defaultSuffix) = 0;
    virtual std::optional<quint32> PickColor(quint32 initial) = 0; // 0x00BBGGRR
    virtual std::optional<TFontChoice> PickFont(const TFontChoice& initial) = 0;
    virtual std::optional<QString> InputText(const QString& prompt, const QString& text) = 0;
    // Today and now as a day serial (the serial-number preview).
    virtual double Now() = 0;
};
