#pragma once
// Every question the main window asks the user, behind one interface so that
// tests script the answers and nothing blocks in a modal loop. The caption of
// every message box is "提示".
#include <QString>
#include <QUrl>
#include <optional>

class QWidget;
class TZqCurrency;
namespace zq {
struct Branding;
}

class TMainQuestions {
public:
    virtual ~TMainQuestions() = default;
    virtual void ShowInfo(const QString& text) = 0;
    virtual bool AskYesNo(const QString& text) = 0;
    // The error window: "出现错误" with the text.
    virtual void ShowErrorText(const QString& text) = 0;
    // The input window: caption = prompt, one edit prefilled with text; true on OK.
    virtual bool InputValue(const QString& prompt, QString& text, bool password = false) = 0;
    // The date dialog; nothing when cancelled, an empty text for "清除日期(&L)".
    virtual std::optional<QString> PickDate(const QString& value, bool withTime) = 0;
    // The limit dialog; nothing when cancelled.
    virtual std::optional<QString> PickLimit(const QString& current) = 0;
    // The desktop opens an address: a folder in the file manager, a page in
    // the browser, "mailto:" in the mail program. False when it could not.
    virtual bool OpenUrl(const QUrl&) { return false; }
    // The colour dialog on a colour (0x00BBGGRR); nothing when cancelled.
    virtual std::optional<quint32> PickColor(quint32) { return std::nullopt; }
    // "大写格式" with the stored styles; true on "确定" with the chosen ones.
    virtual bool EditCapitalStyles(int& /*dateStyle*/, int& /*amountStyle*/) { return false; }
    // "关于".
    virtual void ShowAbout(const zq::Branding&) {}
};

// The real windows, over `parent`.
class TWidgetQuestions : public TMainQuestions {
public:
    explicit TWidgetQuestions(QWidget* parent) : m_parent(parent) {}
    void ShowInfo(const QString& text) override;
    bool AskYesNo(const QString& text) override;
    void ShowErrorText(const QString& text) override;
    bool InputValue(const QString& prompt, QString& text, bool password) override;
    std::optional<QString> PickDate(const QString& value, bool withTime) override;
    std::optional<QString> PickLimit(const QString& current) override;
    bool OpenUrl(const QUrl& url) override;
    std::optional<quint32> PickColor(quint32 current) override;
    bool EditCapitalStyles(int& dateStyle, int& amountStyle) override;
    void ShowAbout(const zq::Branding& branding) override;

private:
    QWidget* m_parent;
};
