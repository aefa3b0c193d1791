#pragma once
// The dialog of "从扫描件创建": a picture file or a scanner, the resolution,
// an optional paper size, and in the library also the new template's name.
#include "designer/ScanSource.h"
#include "recognize/Scanner.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TfrmScanSource : public QDialog {
public:
    // `withName`: the library's form, which also asks 模板名称 and 支票模板.
    TfrmScanSource(QWidget* parent, bool withName);

    // The host's file question ("浏览..."); the scanners SANE lists ("刷新").
    std::function<std::optional<QString>()> BrowseFile;
    std::function<QList<zq::rec::ScannerDevice>()> ListDevices;
    // Shows a refusal; the dialog stays open.
    std::function<void(const QString&)> ShowError;

    TScanSourceFields Fields() const;
    QString TemplateName() const;
    bool Cheque() const;
    void RefreshDevices();

    QRadioButton* rbFile;
    QRadioButton* rbScanner;
    QLineEdit* edtFile;
    QComboBox* cmbDevice;
    QComboBox* cmbDpi;
    QLineEdit* edtPaperWidth;
    QLineEdit* edtPaperHeight;
    QLineEdit* edtName = nullptr;
    QCheckBox* ckbCheque = nullptr;

    void accept() override;

private:
    void UpdateEnabled();
    QLabel* m_hint;
};
