/*
 * Declares TWidgetDesignerQuestions, which answers each designer question with a dialog over one
 * parent window, and the converters between QColor and 0x00BBGGRR integers.
 */
#pragma once
// The designer's questions as real dialogs over a parent window.
#include "designer/DesignerQuestions.h"

class QWidget;

class TWidgetDesignerQuestions : public TDesignerQuestions {
public:
    explicit TWidgetDesignerQuestions(QWidget* parent) : m_parent(parent) {}
    void ShowInfo(const QString& caption, const QString& text) override;
    bool AskYesNo(const QString& caption, const QString& text, bool warning) override;
    TYesNoCancel AskYesNoCancel(const QString& caption, const QString& text) override;
    std::optional<QString> OpenFileName(const QString& filter) override;
    std::optional<QString> SaveFileName(const QString& filter, const QString& defaultName,
                                        const QString& defaultSuffix) override;
    std::optional<quint32> PickColor(quint32 initial) override;
    std::optional<TFontChoice> PickFont(const TFontChoice& initial) override;
    std::optional<QString> InputText(const QString& prompt, const QString& text) override;
    double Now() override;

private:
    // The parent of every dialog opened; Qt opens dialogs with a null parent as top-level windows.
    QWidget* m_parent;
};

// 0x00BBGGRR and back.
class QColor;
// Red sits in the lowest byte, so 0x000000FF is pure red.
QColor ColorOf(quint32 bgr);
quint32 BgrOf(const QColor& c);
