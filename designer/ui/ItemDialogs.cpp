/*
 * Builds the designer's modal property dialogs from Qt widgets. Each dialog is a QDialog on the
 * stack, and its child widgets belong to it through their layouts. Several dialogs fill their
 * widgets from a model or from reference arguments, run exec(), and copy the widget state back
 * only when the dialog is accepted. The associate, row-count and page-settings dialogs send OK
 * through a model method instead, and that method can refuse and keep the dialog open. The lambdas
 * capture locals by reference; this holds because exec() blocks until the dialog closes and every
 * connection uses the dialog as its context object.
 */
#include "designer/ui/ItemDialogs.h"

#include "base/Error.h"
#include "designer/DesignerQuestions.h"
#include "designer/ui/WidgetQuestions.h"
#include "model/ZqCurrency.h"
#include "view/ZqWnd.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Gives the dialog its caption and makes its size follow the layout's size hint, so the user
// cannot resize it. It needs a layout already set on the dialog, because layout() is dereferenced.
void fixed(QDialog& d, const QString& caption)
{
    d.setWindowTitle(caption);
    d.layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Only Cancel is wired here, to reject. Each caller connects accepted itself, either straight to
// accept or to a lambda that checks first, so OK alone never closes the dialog. OK is the default
// button, so Enter in a line edit presses it.
QDialogButtonBox* okCancel(QDialog& d, const QString& ok = QStringLiteral("确定"),
                           const QString& cancel = QStringLiteral("取消"))
{
    auto* box = new QDialogButtonBox(&d);
    box->addButton(ok, QDialogButtonBox::AcceptRole)->setDefault(true);
    box->addButton(cancel, QDialogButtonBox::RejectRole);
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    return box;
}

} // namespace

// Returns Ignore when closed with 关闭 or the window's close button, Cancel for 取消关联, and Ok only
// after model.Associate agrees.
TAssociateResult RunAssociateDialog(QWidget* parent, TAssociateModel& model, TDesignerQuestions& q)
{
    QDialog d(parent);
    auto* v = new QVBoxLayout(&d);
    auto* tabs = new QTabWidget(&d);
    auto* tablePage = new QWidget;
    auto* tl = new QHBoxLayout(tablePage);
    auto* tables = new QListWidget;
    auto* columns = new QListWidget;
    auto* tcol = new QVBoxLayout;
    tcol->addWidget(new QLabel(QStringLiteral("表名:")));
    tcol->addWidget(tables);
    auto* ccol = new QVBoxLayout;
    ccol->addWidget(new QLabel(QStringLiteral("列名:")));
    ccol->addWidget(columns);
    tl->addLayout(tcol);
    tl->addLayout(ccol);
    tabs->addTab(tablePage, QStringLiteral("关联系统数据源"));
    auto* ownPage = new QWidget;
    auto* ol = new QFormLayout(ownPage);
    auto* own = new QLineEdit(model.OwnName);
    ol->addRow(QStringLiteral("自定义数据源名称:"), own);
    tabs->addTab(ownPage, QStringLiteral("关联自定义数据源"));
    v->addWidget(tabs);

    tables->addItems(model.Tables);
    // Rebuilds the column list from the model. The signal blocker stops clear() and addItems from
    // firing currentRowChanged, which would overwrite model.ColumnIndex before the stored index is
    // restored.
    auto showColumns = [&] {
        const QSignalBlocker b(columns);
        columns->clear();
        columns->addItems(model.Columns);
        columns->setCurrentRow(model.ColumnIndex);
    };
    // This runs before the connections below exist, so the first selection does not call
    // ChooseTable.
    tables->setCurrentRow(model.TableIndex);
    showColumns();
    tabs->setCurrentIndex(model.OwnPage ? 1 : 0);
    QObject::connect(tables, &QListWidget::currentRowChanged, &d, [&](int row) {
        // The model learns the new table first, so showColumns shows whatever Columns and
        // ColumnIndex the model holds after that.
        model.ChooseTable(row);
        showColumns();
    });
    QObject::connect(columns, &QListWidget::currentRowChanged, &d, [&](int row) { model.ColumnIndex = row; });

    auto* buttons = new QHBoxLayout;
    auto* close = new QPushButton(QStringLiteral("关闭"));
    auto* link = new QPushButton(QStringLiteral("关联"));
    auto* unlink = new QPushButton(QStringLiteral("取消关联"));
    buttons->addStretch();
    buttons->addWidget(link);
    buttons->addWidget(unlink);
    buttons->addWidget(close);
    v->addLayout(buttons);
    TAssociateResult result = TAssociateResult::Ignore;
    QObject::connect(close, &QPushButton::clicked, &d, &QDialog::reject);
    // 取消关联 accepts the dialog but reports Cancel, so the caller can tell it apart from a plain
    // close, which leaves Ignore.
    QObject::connect(unlink, &QPushButton::clicked, &d, [&] {
        result = TAssociateResult::Cancel;
        d.accept();
    });
    QObject::connect(link, &QPushButton::clicked, &d, [&] {
        // The tab and the name reach the model only when 关联 is pressed. If Associate refuses, the
        // dialog stays open and the model keeps these values.
        model.OwnPage = tabs->currentIndex() == 1;
        model.OwnName = own->text();
        if (model.Associate(q)) {
            result = TAssociateResult::Ok;
            d.accept();
        }
    });
    fixed(d, QStringLiteral("关联数据源"));
    d.exec();
    return result;
}

// Both references stay untouched unless OK is pressed.
bool RunDataSourceGroupDialog(QWidget* parent, QString& group, bool& increment)
{
    QDialog d(parent);
    auto* f = new QFormLayout(&d);
    auto* edit = new QLineEdit(group);
    auto* inc = new QCheckBox(QStringLiteral("递增"));
    inc->setChecked(increment);
    f->addRow(QStringLiteral("数据源编组:"), edit);
    f->addRow(QString(), inc);
    auto* box = okCancel(d);
    QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    f->addRow(box);
    fixed(d, QStringLiteral("设置数据源编组"));
    if (d.exec() != QDialog::Accepted)
        return false;
    group = edit->text();
    increment = inc->isChecked();
    return true;
}

// The model's indices are positions in the lists that the static TNumStyleModel functions return.
// The model changes only on OK.
bool RunNumStyleDialog(QWidget* parent, TNumStyleModel& model)
{
    QDialog d(parent);
    auto* f = new QFormLayout(&d);
    auto* only = new QCheckBox(QStringLiteral("仅数字"));
    auto* currency = new QComboBox;
    currency->addItems(TNumStyleModel::CurrencySymbols());
    auto* upper = new QComboBox;
    upper->addItems(TNumStyleModel::UpperStyles());
    auto* decimals = new QComboBox;
    decimals->addItems(TNumStyleModel::Decimals());
    auto* thousand = new QCheckBox(QStringLiteral("千分位分割"));
    auto* hide = new QCheckBox(QStringLiteral("隐藏零"));
    only->setChecked(model.OnlyDigit);
    currency->setCurrentIndex(model.CurrencyIndex);
    upper->setCurrentIndex(model.UpperIndex);
    decimals->setCurrentIndex(model.DecimalIndex);
    thousand->setChecked(model.ThousandSplit);
    hide->setChecked(model.HideZero);
    f->addRow(only);
    f->addRow(QStringLiteral("货币符号:"), currency);
    f->addRow(QStringLiteral("金额大写:"), upper);
    f->addRow(QStringLiteral("小数位:"), decimals);
    f->addRow(thousand);
    f->addRow(hide);
    auto* box = okCancel(d);
    QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    f->addRow(box);
    fixed(d, QStringLiteral("设置编辑框数字处理方式"));
    if (d.exec() != QDialog::Accepted)
        return false;
    model.OnlyDigit = only->isChecked();
    model.CurrencyIndex = currency->currentIndex();
    model.UpperIndex = upper->currentIndex();
    model.DecimalIndex = decimals->currentIndex();
    model.ThousandSplit = thousand->isChecked();
    model.HideZero = hide->isChecked();
    return true;
}

// Both choices are written into the model before Accept judges them. A refused choice therefore
// stays in the model while the dialog remains open.
bool RunRowCountDialog(QWidget* parent, TRowCountModel& model, TDesignerQuestions& q)
{
    QDialog d(parent);
    auto* v = new QVBoxLayout(&d);
    auto* rows = new QGroupBox(QStringLiteral("行数"));
    auto* rl = new QHBoxLayout(rows);
    auto* single = new QRadioButton(QStringLiteral("单行"));
    auto* multi = new QRadioButton(QStringLiteral("多行"));
    rl->addWidget(single);
    rl->addWidget(multi);
    (model.SingleLine ? single : multi)->setChecked(true);
    auto* fit = new QGroupBox(QStringLiteral("缩小模式"));
    auto* fl = new QVBoxLayout(fit);
    // The button group makes the three fit radios exclusive and carries their ids. The two
    // line-count radios are exclusive already, because they share one parent box.
    auto* fitGroup = new QButtonGroup(&d);
    const QStringList fits = {QStringLiteral("按比例缩小"), QStringLiteral("字体宽度缩小"), QStringLiteral("不缩小")};
    // Ids follow the order of fits, and model.FitMode is that id in both directions; for example,
    // FitMode 2 checks 不缩小.
    for (int i = 0; i < fits.size(); ++i) {
        auto* b = new QRadioButton(fits[i]);
        fitGroup->addButton(b, i);
        fl->addWidget(b);
    }
    fitGroup->button(model.FitMode)->setChecked(true);
    v->addWidget(rows);
    v->addWidget(fit);
    auto* box = okCancel(d);
    QObject::connect(box, &QDialogButtonBox::accepted, &d, [&] {
        model.SingleLine = single->isChecked();
        model.FitMode = fitGroup->checkedId();
        if (model.Accept(q))
            d.accept();
    });
    v->addWidget(box);
    fixed(d, QStringLiteral("行数及缩小模式"));
    return d.exec() == QDialog::Accepted;
}

// Changes reach the document as each spin box moves, so there is no Cancel, and 关闭 only ends the
// dialog. item is read only for the starting values.
void RunCellWidthDialog(QWidget* parent, TZqWnd& surface, TZqCurrency& item)
{
    QDialog d(parent);
    auto* f = new QFormLayout(&d);
    const QStringList captions = TinyAdjCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        // Places count down from the first caption: caption 0 edits place 11, caption 1 edits
        // place 10, and so on.
        const int place = 11 - i;
        auto* spin = new QSpinBox;
        spin->setRange(-9, 9);
        spin->setValue(item.TinyAdjOf(place));
        // The lambda captures the surface and the place but not item, and looks the item up on
        // every change. If the selection is not exactly one amount item, the change is dropped.
        QObject::connect(spin, &QSpinBox::valueChanged, &d, [&surface, place](int value) {
            // The document may have replaced its objects (undo): find the item anew.
            if (surface.SelectedCount() == 1 && surface.SelectedItem(0)->Kind() == itCurrency)
                SetTinyAdjLive(surface.Document(), static_cast<TZqCurrency&>(*surface.SelectedItem(0)), place, value);
        });
        f->addRow(captions[i], spin);
    }
    auto* close = new QPushButton(QStringLiteral("关闭"));
    QObject::connect(close, &QPushButton::clicked, &d, &QDialog::accept);
    f->addRow(close);
    fixed(d, QStringLiteral("单元格宽度微调"));
    d.exec();
}

// Prefix and Suffix reach the model as they are typed, and digits and step reach it through model
// checks as they are edited, so the preview always reflects the model. Only NewForDay waits for
// OK; a false return leaves the live edits in the model.
bool RunSNRuleDialog(QWidget* parent, TSNRuleModel& model, TDesignerQuestions& q)
{
    QDialog d(parent);
    auto* f = new QFormLayout(&d);
    auto* prefix = new QLineEdit(model.Prefix);
    auto* suffix = new QLineEdit(model.Suffix);
    auto* digits = new QLineEdit(model.DigitText);
    auto* step = new QLineEdit(model.StepText);
    auto* perDay = new QCheckBox(QStringLiteral("每日重新编号"));
    perDay->setChecked(model.NewForDay);
    auto* preview = new QLineEdit;
    preview->setReadOnly(true);
    preview->setFrame(false);
    preview->setAlignment(Qt::AlignCenter);
    preview->setStyleSheet(QStringLiteral("background: palette(window);"));
    // The date is read once, so every preview in this dialog uses the same date.
    const double today = q.Now();
    auto refresh = [&] { preview->setText(model.Preview(today)); };
    // Builds one row: the edit plus three insert buttons. field is the model string that this edit
    // keeps up to date.
    auto markRow = [&](QLineEdit* edit, QString& field) {
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        const QStringList marks = {QStringLiteral("[年]"), QStringLiteral("[月]"), QStringLiteral("[日]")};
        const QStringList captions = {QStringLiteral("插入年"), QStringLiteral("插入月"), QStringLiteral("插入日")};
        for (int i = 0; i < 3; ++i) {
            auto* b = new QPushButton(captions[i]);
            // With auto-default off, a focused insert button does not take over Enter from OK.
            b->setAutoDefault(false);
            QObject::connect(b, &QPushButton::clicked, &d, [edit, mark = marks[i]] {
                // The mark replaces the selection if there is one, or else goes in at the cursor.
                // For example, with text "AB" and the cursor at 1, the call passes start 1 and
                // length 0.
                const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
                edit->setText(TSNRuleModel::InsertMark(edit->text(), start, int(edit->selectedText().size()), mark));
                edit->setFocus();
                edit->end(false);
            });
            row->addWidget(b);
        }
        // textChanged fires for the button inserts as well as for typing, so the model field
        // follows both.
        QObject::connect(edit, &QLineEdit::textChanged, &d, [&field, &refresh](const QString& t) {
            field = t;
            refresh();
        });
        return row;
    };
    f->addRow(QStringLiteral("前缀:"), markRow(prefix, model.Prefix));
    f->addRow(QStringLiteral("后缀:"), markRow(suffix, model.Suffix));
    f->addRow(QStringLiteral("位数:"), digits);
    f->addRow(QStringLiteral("步长:"), step);
    f->addRow(perDay);
    // textEdited fires only for the user's edits, so setText here does not call back into this
    // lambda. If DigitsChanged refuses, the box is reset to whatever DigitText holds after the
    // check.
    QObject::connect(digits, &QLineEdit::textEdited, &d, [&](const QString& t) {
        model.DigitText = t;
        if (model.DigitsChanged(q))
            refresh();
        else
            digits->setText(model.DigitText);
    });
    // StepChanged can rewrite StepText. The box is reset only when the two differ, so the cursor
    // stays put while the text is accepted as typed.
    QObject::connect(step, &QLineEdit::textEdited, &d, [&](const QString& t) {
        model.StepText = t;
        model.StepChanged(q);
        if (step->text() != model.StepText)
            step->setText(model.StepText);
    });
    auto* sample = new QGroupBox(QStringLiteral("示例"));
    auto* sl = new QVBoxLayout(sample);
    sl->addWidget(preview);
    f->addRow(sample);
    refresh();
    auto* box = okCancel(d);
    QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    f->addRow(box);
    fixed(d, QStringLiteral("序号生成规则"));
    if (d.exec() != QDialog::Accepted)
        return false;
    // Only the checkbox is applied here, because the other fields were stored as they changed.
    model.NewForDay = perDay->isChecked();
    return true;
}

// Edits local copies of the page's size, picture and colour. They go back to the surface in one
// SetPageSettings call only on OK, so Cancel leaves the surface unchanged.
bool RunPageSettingsDialog(QWidget* parent, TZqWnd& surface, TDesignerQuestions& q)
{
    int width = 0, height = 0;
    QImage picture;
    bool hasPicture = false;
    quint32 color = 0;
    surface.GetPageSettings(width, height, picture, hasPicture, color);
    TPageSettingsModel model;
    // The boxes show millimetres; the pair that model.Accept returns is what SetPageSettings
    // receives.
    model.WidthText = QString::number(TPageSettingsModel::PixelsToMm(width));
    model.HeightText = QString::number(TPageSettingsModel::PixelsToMm(height));
    model.Color = color;

    QDialog d(parent);
    auto* v = new QVBoxLayout(&d);
    auto* form = new QFormLayout;
    auto* w = new QLineEdit(model.WidthText);
    auto* h = new QLineEdit(model.HeightText);
    form->addRow(QStringLiteral("宽度(毫米):"), w);
    form->addRow(QStringLiteral("高度(毫米):"), h);
    auto* colorRow = new QHBoxLayout;
    auto* swatch = new QLabel;
    swatch->setFixedSize(48, 20);
    swatch->setFrameShape(QFrame::Box);
    auto paintSwatch = [&] {
        swatch->setStyleSheet(QStringLiteral("background: %1;").arg(ColorOf(model.Color).name()));
    };
    paintSwatch();
    auto* pickColor = new QPushButton(QStringLiteral("设置(&S)"));
    colorRow->addWidget(swatch);
    colorRow->addWidget(pickColor);
    colorRow->addStretch();
    form->addRow(QStringLiteral("背景颜色:"), colorRow);
    v->addLayout(form);
    auto* picBox = new QGroupBox(QStringLiteral("背景图片"));
    auto* pl = new QVBoxLayout(picBox);
    auto* preview = new QLabel;
    preview->setFixedSize(320, 200);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    // The preview scales a copy to fit 320×200 and keeps its aspect ratio, while picture itself
    // stays at full size. With no picture, the pixmap is cleared and placeholder text is shown.
    auto showPicture = [&] {
        preview->setPixmap(hasPicture ? QPixmap::fromImage(
                               picture.scaled(preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation))
                                      : QPixmap());
        preview->setText(hasPicture ? QString() : QStringLiteral("(无图片)"));
    };
    showPicture();
    pl->addWidget(preview);
    auto* picButtons = new QHBoxLayout;
    auto* load = new QPushButton(QStringLiteral("设置(&E)"));
    auto* clear = new QPushButton(QStringLiteral("清除(&C)"));
    picButtons->addWidget(load);
    picButtons->addWidget(clear);
    picButtons->addStretch();
    pl->addLayout(picButtons);
    v->addWidget(picBox);
    auto* box = okCancel(d, QStringLiteral("确定(&O)"));
    v->addWidget(box);

    QObject::connect(pickColor, &QPushButton::clicked, &d, [&] {
        if (const auto c = q.PickColor(model.Color)) {
            model.Color = *c;
            paintSwatch();
        }
    });
    // If the file is cancelled or cannot be read, the previous picture stays in place.
    QObject::connect(load, &QPushButton::clicked, &d, [&] {
        const auto file = q.OpenFileName(
            QStringLiteral("JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)"));
        if (!file)
            return;
        QImage img(*file);
        if (img.isNull()) {
            q.ShowInfo(QStringLiteral("提示"), QStringLiteral("无法读取图片文件：") + *file);
            return;
        }
        picture = img;
        hasPicture = true;
        showPicture();
    });
    // Clearing only drops the flag. picture keeps its pixels but is passed as null on OK.
    QObject::connect(clear, &QPushButton::clicked, &d, [&] {
        hasPicture = false;
        showPicture();
    });
    std::pair<int, int> size;
    // On refusal the boxes are refilled from the model, whose text Accept can have changed, and
    // the focus returns to the width box.
    QObject::connect(box, &QDialogButtonBox::accepted, &d, [&] {
        model.WidthText = w->text();
        model.HeightText = h->text();
        if (const auto px = model.Accept(q)) {
            size = *px;
            d.accept();
        } else {
            w->setText(model.WidthText);
            h->setText(model.HeightText);
            w->setFocus();
        }
    });
    fixed(d, QStringLiteral("模板设置"));
    if (d.exec() != QDialog::Accepted)
        return false;
    // size holds real values here because the dialog is accepted only through the lambda that sets
    // it.
    surface.SetPageSettings(size.first, size.second, hasPicture ? &picture : nullptr, model.Color);
    return true;
}
