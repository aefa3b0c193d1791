/*
 * Builds the modal print record browser: a stacked widget holds the query panel and the worksheet
 * table, under a toolbar of commands. Applying the panel turns its widgets into a TRecordQuery,
 * lets BuildRecordCondition check it, runs FindRecords and hands the found ids to a fresh
 * TRecordSheet that reads its first page. The sheet commands are enabled only while the worksheet
 * page shows. Void, delete, export and reprint act on the selected rows through the record
 * functions, then update the sheet's marks. Every message goes through a TRecordQuestions, which
 * is the message-box one unless the caller passes another.
 */
#include "PrtRecWindow.h"

#include "base/Clock.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "sheets/ui/GridExportDialog.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

namespace zq {
namespace {

const QString kCaption = QStringLiteral("提示");

// The message-box form of TRecordQuestions, used when the caller passes none; all three questions
// share the parent and the caption kCaption.
class TWidgetRecordQuestions : public TRecordQuestions {
public:
    explicit TWidgetRecordQuestions(QWidget* parent) : m_parent(parent) {}
    void ShowInfo(const QString& text) override { QMessageBox::information(m_parent, kCaption, text); }
    bool AskYesNo(const QString& text) override
    {
        // No is the default button, so pressing Enter declines.
        return QMessageBox::question(m_parent, kCaption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    }
    void ShowErrorText(const QString& text) override { QMessageBox::warning(m_parent, kCaption, text); }

private:
    QWidget* m_parent;
};

// Data-type codes handed to SearchFields by fillFieldList and used by fieldChosen to tell the
// three row groups apart.
enum { kNumberKind = 1, kTextKind = 2, kDateKind = 3 };

// Today is derived from the program clock's serial date, so date edits and searches use the same
// day.
QDate today() { return serialToDate(clock().now()); }

QDateEdit* dateEdit(QWidget* parent)
{
    auto* d = new QDateEdit(today(), parent);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

// Field entries carry {table, column} as item data; the empty first entry carries none and so
// yields a default field that is not set.
TRecordField fieldOf(const QComboBox* box)
{
    const QStringList v = box->currentData().toStringList();
    return v.size() == 2 ? TRecordField{v[0], v[1]} : TRecordField{};
}

} // namespace

TfrmPrtRecEx::TfrmPrtRecEx(QWidget* parent, Database& db, const TZqTemplate& tpl, const QString& templateId,
                           const QString& templateName, TReprintHook reprint, TRecordQuestions* questions)
    : QDialog(parent), m_db(db), m_templateId(templateId), m_templateName(templateName), m_model(BuildRecordModel(tpl)),
      m_reprint(std::move(reprint))
{
    // Without questions from the caller, the dialog owns message-box ones, and m_ownQuestions
    // keeps them alive as long as the dialog.
    if (!questions) {
        m_ownQuestions = std::make_unique<TWidgetRecordQuestions>(this);
        questions = m_ownQuestions.get();
    }
    m_questions = questions;
    setWindowTitle(templateName.isEmpty() ? QStringLiteral("打印记录")
                                          : QStringLiteral("打印记录 - %1").arg(templateName));

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    biQuery = bar->addAction(QStringLiteral("设置查找条件"), this, [this] { biQueryClick(); });
    bar->addSeparator();
    biDelete = bar->addAction(QStringLiteral("删除"), this, [this] { biDeleteClick(); });
    biVoid = bar->addAction(QStringLiteral("作废"), this, [this] { biVoidClick(true); });
    biUnvoid = bar->addAction(QStringLiteral("取消作废"), this, [this] { biVoidClick(false); });
    biExport = bar->addAction(QStringLiteral("导出"), this, [this] { biExportClick(); });
    bar->addSeparator();
    biReprint = bar->addAction(QStringLiteral("重新打印票据"), this, [this] { biReprintClick(); });
    bar->addSeparator();
    // Close rejects, while a successful reprint accepts.
    biClose = bar->addAction(QStringLiteral("关闭"), this, [this] { reject(); });

    grdSheet = new QTableView(this);
    // Rows are read-only and selected whole; extended selection lets delete act on several records
    // at once.
    grdSheet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSheet->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSheet->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdSheet->setFont(QFont(QStringLiteral("宋体"), 9));
    grdSheet->verticalHeader()->setDefaultSectionSize(22);
    grdSheet->horizontalHeader()->setHighlightSections(false);

    // Page 0 is the query panel and page 1 the grid; showSheet switches between them by widget.
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildQueryPanel());
    m_pages->addWidget(grdSheet);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(bar);
    root->addWidget(m_pages, 1);
    resize(900, 560);
    // Starts on the query panel with the sheet commands disabled.
    showSheet(false);
}

// Detaches the model first: m_sheet is destroyed with the members, before the QDialog base deletes
// the child grdSheet, so the view must not keep pointing at the freed sheet.
TfrmPrtRecEx::~TfrmPrtRecEx() { grdSheet->setModel(nullptr); }

QWidget* TfrmPrtRecEx::buildQueryPanel()
{
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);

    // 打印时间
    auto* time = new QGroupBox(QStringLiteral("打印时间"), panel);
    auto* tl = new QGridLayout(time);
    rbAllTime = new QRadioButton(QStringLiteral("全部"), time);
    rbYear = new QRadioButton(QStringLiteral("本年"), time);
    rbMonth = new QRadioButton(QStringLiteral("本月"), time);
    rbToday = new QRadioButton(QStringLiteral("本日"), time);
    rbPeriod = new QRadioButton(QStringLiteral("指定时间段"), time);
    // These five have no button group; as auto-exclusive radio buttons under the same group box,
    // they keep exactly one checked.
    rbAllTime->setChecked(true);
    dtFrom = dateEdit(time);
    dtTo = dateEdit(time);
    tl->addWidget(rbAllTime, 0, 0);
    tl->addWidget(rbYear, 0, 1);
    tl->addWidget(rbMonth, 0, 2);
    tl->addWidget(rbToday, 0, 3);
    tl->addWidget(rbPeriod, 1, 0);
    tl->addWidget(new QLabel(QStringLiteral("从"), time), 1, 1, Qt::AlignRight);
    tl->addWidget(dtFrom, 1, 2);
    tl->addWidget(new QLabel(QStringLiteral("到"), time), 1, 3, Qt::AlignRight);
    tl->addWidget(dtTo, 1, 4);
    // The period's date edits are usable only with rbPeriod; the lambda is also called once here
    // so they start disabled.
    auto periodChanged = [this] {
        dtFrom->setEnabled(rbPeriod->isChecked());
        dtTo->setEnabled(rbPeriod->isChecked());
    };
    connect(rbPeriod, &QRadioButton::toggled, this, periodChanged);
    periodChanged();

    // 打印用户
    auto* users = new QGroupBox(QStringLiteral("打印用户"), panel);
    auto* ul = new QGridLayout(users);
    rbAllUsers = new QRadioButton(QStringLiteral("全部用户"), users);
    rbUser = new QRadioButton(QStringLiteral("指定用户"), users);
    cmbUser = new QComboBox(users);
    cmbUser->setMinimumWidth(140);
    auto* userGroup = new QButtonGroup(users);
    userGroup->addButton(rbAllUsers);
    userGroup->addButton(rbUser);
    rbAllUsers->setChecked(true);
    ul->addWidget(rbAllUsers, 0, 0);
    ul->addWidget(rbUser, 1, 0);
    ul->addWidget(cmbUser, 1, 1);
    ul->setColumnStretch(1, 1);
    // The toggle fires both on and off: the list is cleared each time and reread from the database
    // only when the specified-user option turns on; a read error leaves it empty and shows the
    // message.
    auto userChanged = [this] {
        cmbUser->clear();
        cmbUser->setEnabled(rbUser->isChecked());
        if (rbUser->isChecked()) {
            try {
                cmbUser->addItems(RecordUsers(m_db, m_templateId));
            } catch (const Error& e) {
                m_questions->ShowErrorText(QStringLiteral("读取打印记录失败！\n") + e.message());
            }
        }
    };
    connect(rbUser, &QRadioButton::toggled, this, userChanged);
    // The combo starts disabled because userChanged runs only on a toggle.
    cmbUser->setEnabled(false);

    // 文字类, 数字类, 日期类
    auto* texts = new QGroupBox(QStringLiteral("文字类"), panel);
    auto* xl = new QGridLayout(texts);
    auto* numbers = new QGroupBox(QStringLiteral("数字类"), panel);
    auto* nl = new QGridLayout(numbers);
    auto* dates = new QGroupBox(QStringLiteral("日期类"), panel);
    auto* dl = new QGridLayout(dates);
    // Two condition rows per kind; row i of the text, number and date groups is built in the same
    // pass.
    for (int i = 0; i < 2; ++i) {
        const QString label = QStringLiteral("条件%1").arg(i + 1);
        TTextRow& t = Texts[i];
        t.cmbField = new QComboBox(texts);
        t.cmbOp = new QComboBox(texts);
        // queryFromPanel casts this list's index to TTextOp, so index 0 is the empty choice and
        // the order must stay in step with that enum.
        t.cmbOp->addItems({QString(), QStringLiteral("="), QStringLiteral("包含"), QStringLiteral("不包含")});
        t.edtValue = new QLineEdit(texts);
        xl->addWidget(new QLabel(label, texts), i, 0);
        xl->addWidget(t.cmbField, i, 1);
        xl->addWidget(t.cmbOp, i, 2);
        xl->addWidget(t.edtValue, i, 3);
        fillFieldList(t.cmbField, kTextKind);

        TNumberRow& n = Numbers[i];
        n.cmbField = new QComboBox(numbers);
        n.edtMin = new QLineEdit(numbers);
        n.edtMax = new QLineEdit(numbers);
        n.edtMin->setPlaceholderText(QStringLiteral("最小值"));
        n.edtMax->setPlaceholderText(QStringLiteral("最大值"));
        nl->addWidget(new QLabel(label, numbers), i, 0);
        nl->addWidget(n.cmbField, i, 1);
        nl->addWidget(new QLabel(QStringLiteral("最小值"), numbers), i, 2);
        nl->addWidget(n.edtMin, i, 3);
        nl->addWidget(new QLabel(QStringLiteral("最大值"), numbers), i, 4);
        nl->addWidget(n.edtMax, i, 5);
        fillFieldList(n.cmbField, kNumberKind);

        TDateRow& d = Dates[i];
        d.cmbField = new QComboBox(dates);
        d.ckbFrom = new QCheckBox(QStringLiteral("从"), dates);
        d.ckbTo = new QCheckBox(QStringLiteral("到"), dates);
        d.dtFrom = dateEdit(dates);
        d.dtTo = dateEdit(dates);
        dl->addWidget(new QLabel(label, dates), i, 0);
        dl->addWidget(d.cmbField, i, 1);
        dl->addWidget(d.ckbFrom, i, 2);
        dl->addWidget(d.dtFrom, i, 3);
        dl->addWidget(d.ckbTo, i, 4);
        dl->addWidget(d.dtTo, i, 5);
        fillFieldList(d.cmbField, kDateKind);
        // Each date edit follows its check box; fieldChosen applies the same rule again when the
        // field changes.
        connect(d.ckbFrom, &QCheckBox::toggled, d.dtFrom, &QWidget::setEnabled);
        connect(d.ckbTo, &QCheckBox::toggled, d.dtTo, &QWidget::setEnabled);

        // Each field box is wired to fieldChosen and run once, so the row starts disabled with the
        // empty field at index 0.
        for (int kind : {kTextKind, kNumberKind, kDateKind}) {
            QComboBox* box = kind == kTextKind ? t.cmbField : kind == kNumberKind ? n.cmbField : d.cmbField;
            connect(box, &QComboBox::currentIndexChanged, this, [this, i, kind] { fieldChosen(i, kind); });
            fieldChosen(i, kind);
        }
    }
    for (QGridLayout* l : {xl, nl, dl})
        l->setColumnStretch(1, 1);
    xl->setColumnStretch(3, 1);

    ckbNoTrash = new QCheckBox(QStringLiteral("不包含作废票据"), panel);
    ckbNewestFirst = new QCheckBox(QStringLiteral("首先显示最近打印的票据"), panel);
    ckbSubTables = new QCheckBox(QStringLiteral("包含子表内容"), panel);
    ckbByUser = new QCheckBox(QStringLiteral("按用户排序"), panel);
    btnApply = new QPushButton(QStringLiteral("应用查询条件"), panel);
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    pbProgress = new QProgressBar(panel);
    // The bar counts loaded records against the found count; btnApplyClick sets the range.
    pbProgress->setFormat(QStringLiteral("数据生成进度 %p%"));
    pbProgress->setValue(0);

    auto* options = new QHBoxLayout;
    options->setSpacing(16);
    for (QCheckBox* c : {ckbNoTrash, ckbNewestFirst, ckbSubTables, ckbByUser})
        options->addWidget(c);
    options->addStretch(1);
    auto* apply = new QHBoxLayout;
    apply->addWidget(pbProgress, 1);
    apply->addWidget(btnApply);

    grid->addWidget(time, 0, 0);
    grid->addWidget(users, 0, 1);
    grid->addWidget(texts, 1, 0, 1, 2);
    grid->addWidget(numbers, 2, 0, 1, 2);
    grid->addWidget(dates, 3, 0, 1, 2);
    grid->addLayout(options, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
    grid->addLayout(apply, 6, 0, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    return panel;
}

void TfrmPrtRecEx::fillFieldList(QComboBox* box, int dataType)
{
    // Index 0 is an empty choice meaning no condition; fieldChosen's index check and fieldOf both
    // rely on it.
    box->addItem(QString());
    for (const TRecordField& f : SearchFields(m_model, dataType))
        box->addItem(f.Caption(), QStringList{f.Table, f.Column});
    box->setMinimumContentsLength(10);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

void TfrmPrtRecEx::fieldChosen(int i, int kind)
{
    if (kind == kTextKind) {
        // Clearing the field also resets the op and the value, so a disabled row shows no stale
        // input.
        const bool on = Texts[i].cmbField->currentIndex() > 0;
        Texts[i].cmbOp->setEnabled(on);
        Texts[i].edtValue->setEnabled(on);
        if (!on) {
            Texts[i].cmbOp->setCurrentIndex(0);
            Texts[i].edtValue->clear();
        }
    } else if (kind == kNumberKind) {
        const bool on = Numbers[i].cmbField->currentIndex() > 0;
        for (QLineEdit* e : {Numbers[i].edtMin, Numbers[i].edtMax}) {
            e->setEnabled(on);
            if (!on)
                e->clear();
        }
    } else {
        const TDateRow& d = Dates[i];
        const bool on = d.cmbField->currentIndex() > 0;
        d.ckbFrom->setEnabled(on);
        d.ckbTo->setEnabled(on);
        if (!on) {
            d.ckbFrom->setChecked(false);
            d.ckbTo->setChecked(false);
        }
        // A date edit is enabled only when the row has a field and its own box is checked.
        d.dtFrom->setEnabled(on && d.ckbFrom->isChecked());
        d.dtTo->setEnabled(on && d.ckbTo->isChecked());
    }
}

TRecordQuery TfrmPrtRecEx::queryFromPanel() const
{
    TRecordQuery q;
    // When none of these is checked, rbAllTime is, and q.Period keeps its default.
    if (rbYear->isChecked())
        q.Period = TPrintPeriod::ThisYear;
    else if (rbMonth->isChecked())
        q.Period = TPrintPeriod::ThisMonth;
    else if (rbToday->isChecked())
        q.Period = TPrintPeriod::Today;
    else if (rbPeriod->isChecked()) {
        q.Period = TPrintPeriod::Days;
        q.From = dtFrom->date();
        q.To = dtTo->date();
    }
    // The user text is taken even when all users are chosen; SpecifiedUser decides whether it
    // applies.
    q.SpecifiedUser = rbUser->isChecked();
    q.User = cmbUser->currentText();
    q.ExcludeTrash = ckbNoTrash->isChecked();
    for (const TNumberRow& n : Numbers) {
        const TRecordField f = fieldOf(n.cmbField);
        if (!f.isSet())
            continue;
        // Rows without a field are skipped above; any Error from parsing the bounds reaches
        // btnApplyClick's first catch and is shown as information.
        const auto [lo, hi] = ParseNumberBounds(n.edtMin->text(), n.edtMax->text());
        q.Numbers.append({f, lo, hi});
    }
    for (const TTextRow& t : Texts) {
        const TRecordField f = fieldOf(t.cmbField);
        if (f.isSet())
            q.Texts.append({f, static_cast<TTextOp>(std::max(0, t.cmbOp->currentIndex())), t.edtValue->text()});
    }
    for (const TDateRow& d : Dates) {
        const TRecordField f = fieldOf(d.cmbField);
        if (!f.isSet())
            continue;
        // An unchecked end stays nullopt, leaving that side of the range open.
        TDateCondition c{f, std::nullopt, std::nullopt};
        if (d.ckbFrom->isChecked())
            c.From = d.dtFrom->date();
        if (d.ckbTo->isChecked())
            c.To = d.dtTo->date();
        q.Dates.append(c);
    }
    q.NewestFirst = ckbNewestFirst->isChecked();
    q.SortByUser = ckbByUser->isChecked();
    return q;
}

bool TfrmPrtRecEx::ShowingSheet() const { return m_pages->currentWidget() == grdSheet; }

void TfrmPrtRecEx::showSheet(bool on)
{
    m_pages->setCurrentWidget(on ? grdSheet : m_pages->widget(0));
    // biQuery and biClose are left enabled on both pages.
    for (QAction* a : {biDelete, biVoid, biUnvoid, biExport, biReprint})
        a->setEnabled(on);
}

void TfrmPrtRecEx::btnApplyClick()
{
    TRecordQuery q;
    try {
        q = queryFromPanel();
        // The condition's own refusals come before any reading.
        BuildRecordCondition(q, today());
    } catch (const Error& e) {
        // Problems with the conditions are shown as information, and nothing is read.
        m_questions->ShowInfo(e.message());
        return;
    }
    try {
        // From here on, read errors go to the second catch and are shown with the read-failure
        // prefix; any sheet made so far is dropped.
        TFoundRecords found = FindRecords(m_db, m_templateId, q, today());
        if (found.Ids.isEmpty()) {
            m_questions->ShowInfo(QStringLiteral("没有找到符合条件的记录！"));
            return;
        }
        const int count = static_cast<int>(found.Ids.size());
        // The view lets go of the old sheet before make_unique replaces and frees it.
        grdSheet->setModel(nullptr);
        m_sheet = std::make_unique<TRecordSheet>(m_db, m_model, std::move(found), ckbSubTables->isChecked());
        pbProgress->setRange(0, count);
        // Progress follows loaded records rather than rows each time fetching inserts rows; e.g.
        // 450 found records with the default page of 200 show 200 of 450 after the first page.
        connect(m_sheet.get(), &QAbstractItemModel::rowsInserted, pbProgress,
                [this] { pbProgress->setValue(m_sheet->loadedRecords()); });
        // The first page is read before the view is attached, so the column sizing below sees its
        // rows.
        m_sheet->fetchMore();
        grdSheet->setModel(m_sheet.get());
        grdSheet->resizeColumnsToContents();
        for (int c = 0; c < m_sheet->columnCount(); ++c)
            grdSheet->setColumnWidth(c, std::clamp(grdSheet->columnWidth(c) + 12, 60, 260));
        showSheet(true);
    } catch (const Error& e) {
        m_sheet.reset();
        m_questions->ShowErrorText(QStringLiteral("读取打印记录失败！\n") + e.message());
    }
}

void TfrmPrtRecEx::biQueryClick()
{
    // On the query page the button only reminds the user to press apply.
    if (!ShowingSheet()) {
        m_questions->ShowInfo(QStringLiteral("请设置查询条件后点击【应用查询条件按钮】。"));
        return;
    }
    // Going back to the query drops the sheet with its loaded pages; the next apply reads afresh.
    grdSheet->setModel(nullptr);
    m_sheet.reset();
    pbProgress->setValue(0);
    showSheet(false);
}

bool TfrmPrtRecEx::requireSheet()
{
    // Sheet commands need both the worksheet page and a live sheet.
    if (ShowingSheet() && m_sheet)
        return true;
    m_questions->ShowInfo(QStringLiteral("请首先设置查询条件！"));
    return false;
}

int TfrmPrtRecEx::firstSelectedRow() const
{
    const QModelIndexList rows = grdSheet->selectionModel() ? grdSheet->selectionModel()->selectedIndexes()
                                                            : QModelIndexList();
    // The lowest selected row wins, with the current cell's row as fallback; the result is -1 when
    // there is neither.
    int first = -1;
    for (const QModelIndex& i : rows)
        if (first < 0 || i.row() < first)
            first = i.row();
    if (first < 0 && grdSheet->currentIndex().isValid())
        first = grdSheet->currentIndex().row();
    return first;
}

QList<qint64> TfrmPrtRecEx::selectedIds() const
{
    // selectedIndexes lists every cell, so the set keeps each row once and sorts the rows, which
    // makes the ids come top first.
    std::set<int> rows;
    if (grdSheet->selectionModel())
        for (const QModelIndex& i : grdSheet->selectionModel()->selectedIndexes())
            rows.insert(i.row());
    QList<qint64> ids;
    for (int r : rows)
        if (const qint64 id = m_sheet->idAt(r); id > 0 && m_sheet->markOf(id) != TRecordSheet::TMark::Deleted)
            ids.append(id);
    return ids;
}

void TfrmPrtRecEx::biVoidClick(bool voided)
{
    if (!requireSheet())
        return;
    // Void and unvoid act on one record only: the one in the topmost selected row.
    const qint64 id = m_sheet->idAt(firstSelectedRow());
    if (id <= 0 || m_sheet->markOf(id) == TRecordSheet::TMark::Deleted) {
        m_questions->ShowInfo(id <= 0 ? QStringLiteral("请选择需要作废票据记录的id！")
                                      : QStringLiteral("当前票据记录可能已经被删除！"));
        return;
    }
    // The check uses the sheet's own mark, so a repeated request is refused before any question is
    // asked.
    if (m_sheet->isVoided(id) == voided) {
        m_questions->ShowInfo(voided ? QStringLiteral("当前票据记录已经作废。")
                                     : QStringLiteral("当前票据记录没有作废。"));
        return;
    }
    if (!m_questions->AskYesNo(
            voided ? QStringLiteral("确实要作废当前票据记录（id %1）吗？\r\n作废后可以用“取消作废”恢复。").arg(id)
                   : QStringLiteral("确实要取消作废当前票据记录（id %1）吗？").arg(id)))
        return;
    try {
        // The mark changes only after the database call returns; on an Error the sheet stays as it
        // was.
        VoidRecord(m_db, id, voided);
        m_sheet->markVoided(id, voided);
    } catch (const Error& e) {
        m_questions->ShowInfo(e.message());
    }
}

void TfrmPrtRecEx::biDeleteClick()
{
    if (!requireSheet())
        return;
    const QList<qint64> ids = selectedIds();
    if (ids.isEmpty()) {
        m_questions->ShowInfo(QStringLiteral("请选择需要删除票据记录的id！"));
        return;
    }
    if (!m_questions->AskYesNo(QStringLiteral("确实删除当前票据记录？")))
        return;
    try {
        // All selected ids go in one call, and the marks are set only if it succeeds; the rows
        // stay in the sheet, shown as deleted.
        DeleteRecords(m_db, ids);
        for (qint64 id : ids)
            m_sheet->markDeleted(id);
    } catch (const Error& e) {
        m_questions->ShowErrorText(e.message());
    }
}

void TfrmPrtRecEx::biExportClick()
{
    if (!requireSheet())
        return;
    try {
        // The file holds every found record, not only the pages seen so far.
        m_sheet->fetchAll();
    } catch (const Error& e) {
        // A read error stops the export before any format or file question.
        m_questions->ShowErrorText(QStringLiteral("读取打印记录失败！\n") + e.message());
        return;
    }
    TExportOptions options;
    options.Title = m_templateName;
    ExportGrid(this, *m_sheet, options);
}

void TfrmPrtRecEx::biReprintClick()
{
    if (!requireSheet())
        return;
    // Only the record in the topmost selected row is reprinted.
    const qint64 id = m_sheet->idAt(firstSelectedRow());
    if (id <= 0) {
        m_questions->ShowInfo(QStringLiteral("请选择需要重新打印票据记录的id！"));
        return;
    }
    QStringList lines;
    try {
        // The lines are read before the dialog closes, so a failure keeps the browser open with
        // its message.
        lines = RecordValueLines(m_db, m_model, id);
    } catch (const Error& e) {
        m_questions->ShowInfo(e.message());
        return;
    }
    // accept() hides the dialog; the hook then runs before exec() in ShowPrintRecords returns, and
    // is skipped when empty.
    accept();
    if (m_reprint)
        m_reprint(m_templateId, lines);
}

void ShowPrintRecords(QWidget* parent, Database& db, const TZqTemplate& tpl, const QString& templateId,
                      const QString& templateName, const TReprintHook& reprint)
{
    // The dialog lives on the stack for the modal run; no questions are passed, so the real
    // message boxes are used.
    TfrmPrtRecEx w(parent, db, tpl, templateId, templateName, reprint);
    w.exec();
}

} // namespace zq
