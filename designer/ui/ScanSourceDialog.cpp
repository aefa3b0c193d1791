/*
 * Builds the dialog that picks the source for recognising a scanned form: a picture file or a
 * scanner, an editable resolution and an optional paper width and height, plus a template name and
 * a cheque check box when built with withName. The host supplies BrowseFile, ListDevices and
 * ShowError, and with any of them unset the matching button or message does nothing. UpdateEnabled
 * makes the file edit and the device list follow the two radio buttons, and RefreshDevices fills
 * the device list when it is first needed. accept() keeps the dialog open until the name, when
 * asked for, is given and CheckScanSource finds no problem in Fields().
 */
#include "ScanSourceDialog.h"

#include "base/Error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmScanSource::TfrmScanSource(QWidget* parent, bool withName) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("从扫描件创建"));
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    // Without withName, edtName and ckbCheque stay null, and TemplateName, Cheque and accept test
    // for that rather than assume the rows exist.
    if (withName) {
        edtName = new QLineEdit(this);
        ckbCheque = new QCheckBox(QStringLiteral("支票模板"), this);
        form->addRow(QStringLiteral("模板名称："), edtName);
        form->addRow(QString(), ckbCheque);
    }
    rbFile = new QRadioButton(QStringLiteral("扫描件文件"), this);
    rbScanner = new QRadioButton(QStringLiteral("扫描仪"), this);
    // The file is the starting source. The toggled handlers are connected later, so this runs none
    // of them, and the UpdateEnabled call at the end applies the state.
    rbFile->setChecked(true);
    edtFile = new QLineEdit(this);
    edtFile->setPlaceholderText(QStringLiteral("JPEG、PNG、TIFF、BMP 图片或 PDF 的第一页"));
    auto* browse = new QPushButton(QStringLiteral("浏览..."), this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edtFile, 1);
    fileRow->addWidget(browse);
    cmbDevice = new QComboBox(this);
    cmbDevice->setMinimumContentsLength(24);
    auto* refresh = new QPushButton(QStringLiteral("刷新"), this);
    auto* deviceRow = new QHBoxLayout;
    deviceRow->addWidget(cmbDevice, 1);
    deviceRow->addWidget(refresh);
    form->addRow(rbFile, fileRow);
    form->addRow(rbScanner, deviceRow);
    cmbDpi = new QComboBox(this);
    cmbDpi->setEditable(true);
    // Index 0 means the resolution recorded in the file. The box is editable, so Fields passes on
    // whatever text is shown, typed values included.
    cmbDpi->addItems({QStringLiteral("按文件记录"), QStringLiteral("200"), QStringLiteral("300")});
    form->addRow(QStringLiteral("分辨率(dpi)："), cmbDpi);
    edtPaperWidth = new QLineEdit(this);
    edtPaperHeight = new QLineEdit(this);
    for (QLineEdit* e : {edtPaperWidth, edtPaperHeight}) {
        e->setPlaceholderText(QStringLiteral("按分辨率"));
        e->setMaximumWidth(90);
    }
    auto* paperRow = new QHBoxLayout;
    paperRow->addWidget(edtPaperWidth);
    paperRow->addWidget(new QLabel(QStringLiteral("×"), this));
    paperRow->addWidget(edtPaperHeight);
    paperRow->addWidget(new QLabel(QStringLiteral("毫米"), this));
    paperRow->addStretch(1);
    form->addRow(QStringLiteral("纸张尺寸："), paperRow);
    m_hint = new QLabel(QStringLiteral("识别出的字段在设计器中全部选中，请检查、改名或删除后再“确认”。"), this);
    m_hint->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("识别(&R)"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_hint);
    layout->addWidget(buttons);
    setMinimumWidth(520);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        if (!BrowseFile)
            return;
        // A chosen file also makes the file the source again, because the edit is disabled while
        // the scanner is selected.
        if (const auto f = BrowseFile()) {
            edtFile->setText(*f);
            rbFile->setChecked(true);
        }
    });
    connect(refresh, &QPushButton::clicked, this, [this] { RefreshDevices(); });
    connect(rbFile, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    connect(rbScanner, &QRadioButton::toggled, this, [this] {
        // The scanners are listed when first asked for: SANE looks on every bus.
        if (rbScanner->isChecked() && cmbDevice->count() == 0)
            RefreshDevices();
        UpdateEnabled();
    });
    UpdateEnabled();
}

void TfrmScanSource::UpdateEnabled()
{
    const bool scanner = rbScanner->isChecked();
    edtFile->setEnabled(!scanner);
    cmbDevice->setEnabled(scanner);
    // A scanner takes the page at 200 to 300 dpi; a file knows its own.
    if (scanner && cmbDpi->currentIndex() == 0)
        cmbDpi->setCurrentIndex(2);
}

void TfrmScanSource::RefreshDevices()
{
    // Cleared first, so a failed listing leaves the box empty and the next switch to the scanner
    // tries again.
    cmbDevice->clear();
    if (!ListDevices)
        return;
    try {
        for (const zq::rec::ScannerDevice& d : ListDevices())
            cmbDevice->addItem(QStringLiteral("%1（%2）").arg(d.label.trimmed(), d.name), d.name);
    } catch (const zq::Error& e) {
        if (ShowError)
            ShowError(e.message());
    }
    // This also runs after a caught error, so a failed listing can show two messages.
    if (cmbDevice->count() == 0 && ShowError)
        ShowError(QStringLiteral("没有找到扫描仪。"));
}

TScanSourceFields TfrmScanSource::Fields() const
{
    TScanSourceFields f;
    f.FromScanner = rbScanner->isChecked();
    f.File = edtFile->text();
    f.Device = cmbDevice->currentData().toString();
    f.Dpi = cmbDpi->currentText();
    f.PaperWidth = edtPaperWidth->text();
    f.PaperHeight = edtPaperHeight->text();
    return f;
}

QString TfrmScanSource::TemplateName() const { return edtName ? edtName->text().trimmed() : QString(); }
bool TfrmScanSource::Cheque() const { return ckbCheque && ckbCheque->isChecked(); }

void TfrmScanSource::accept()
{
    if (edtName && TemplateName().isEmpty()) {
        if (ShowError)
            ShowError(QStringLiteral("请输入模板名称！"));
        edtName->setFocus();
        return;
    }
    zq::rec::Options o;
    int dpi = 0;
    // Only the refusal text is used here; the options and dpi passed in are not read afterwards.
    if (const auto problem = CheckScanSource(Fields(), o, dpi)) {
        if (ShowError)
            ShowError(*problem);
        return;
    }
    QDialog::accept();
}
