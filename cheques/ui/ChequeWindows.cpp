/*
 * Builds the accounts dialog and the cheque register window, plus TWidgetChequeQuestions, which
 * answers the TChequeQuestions interface with real message boxes and the dialogs of
 * ChequeDialogs.h. Each window takes an optional questions object; when it is null the window owns
 * a TWidgetChequeQuestions, and every prompt, warning and error goes through m_ask. The windows
 * call the cheques/ functions (ListAccounts, AddCheques, SaveCheque and the rest) and then reload
 * their models. Column widths come from config.ini in the data folder when a grid is set up and
 * are written back by the destructors. The register shows one account at a time, through a sort
 * proxy, with the amount sum in a footer kept under the amount column.
 */
#include "ChequeWindows.h"

#include "ChequeDialogs.h"
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "sheets/ui/GridExportDialog.h"
#include "store/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace zq {

namespace {

void setupGrid(QTableView* grid, const QString& settingsFile, const QString& section)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setSectionsMovable(true);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->hide();
    // The model must already be set, because its column count decides how many widths are read
    // from the settings.
    const int n = grid->model()->columnCount();
    const QList<int> widths = Settings(settingsFile).columnWidths(section, n);
    // Both bounds are checked, so stored widths beyond the model's columns are ignored, and
    // columns with no stored width keep the view's default.
    for (int i = 0; i < n && i < widths.size(); ++i)
        grid->setColumnWidth(i, widths[i]);
    // Widths nobody has set yet: fit the first data, so names and account
    // numbers show whole instead of cut at the default width.
    if (std::all_of(widths.begin(), widths.end(), [](int w) { return w == kDefaultColumnWidth; }))
        QObject::connect(
            grid->model(), &QAbstractItemModel::modelReset, grid,
            [grid] {
                // This runs once, on the first reset only. Each column is fitted to its content
                // and then clamped: a column fitted to 40 px is widened to kDefaultColumnWidth,
                // and one fitted to 400 px is cut to 260.
                grid->resizeColumnsToContents();
                for (int i = 0; i < grid->model()->columnCount(); ++i)
                    grid->setColumnWidth(i, std::clamp(grid->columnWidth(i), kDefaultColumnWidth, 260));
            },
            Qt::SingleShotConnection);
}

// Widths are written back when the window goes; a settings file that cannot
// be written loses only the widths.
void saveWidths(QTableView* grid, const QString& settingsFile, const QString& section)
{
    // Widths are read by logical column, so a column the user has dragged to a new place keeps its
    // own width the next time.
    QList<int> widths;
    for (int i = 0; i < grid->model()->columnCount(); ++i)
        widths.append(grid->columnWidth(i));
    try {
        Settings(settingsFile).setColumnWidths(section, widths);
    } catch (const Error&) {
    }
}

// For example, the data folder "D:/zq" gives "D:/zq/config.ini".
QString settingsFileOf(const QString& dataFolder) { return dataFolder + QStringLiteral("/config.ini"); }

} // namespace

// ---------------------------------------------------------------- questions

TWidgetChequeQuestions::TWidgetChequeQuestions(QWidget* parent, QString dataFolder)
    : m_parent(parent), m_dataFolder(std::move(dataFolder)), m_export(new TWidgetExportQuestions(parent))
{
}

TWidgetChequeQuestions::~TWidgetChequeQuestions() = default;

// Only Yes gives true; No and any other way of closing the box give false.
bool TWidgetChequeQuestions::AskYesNo(const QString& text)
{
    return QMessageBox::question(m_parent, QStringLiteral("提示"), text, QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

void TWidgetChequeQuestions::ShowWarning(const QString& text) { zq::ShowWarning(m_parent, text); }

void TWidgetChequeQuestions::ShowErrorText(const QString& text)
{
    QMessageBox::critical(m_parent, QStringLiteral("出现错误"), text);
}

// The date comes from the program's clock() serial, not from QDate::currentDate.
QDate TWidgetChequeQuestions::Today() { return serialToDate(clock().now()); }

// Each Ask method shows a modal dialog on the stack and reads its result after exec, before the
// dialog is destroyed. A cancelled dialog gives nullopt.
std::optional<TAccount> TWidgetChequeQuestions::AskAccount(const TAccount& a)
{
    TfrmAccountProp d(a, m_parent);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.Account();
}

std::optional<TChequeSeries> TWidgetChequeQuestions::AskSeries()
{
    TfrmAppCheque d(m_dataFolder, m_parent);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.Series();
}

std::optional<TChequeEdit> TWidgetChequeQuestions::AskEdit(const TCheque& c)
{
    TfrmEditCheque d(c, m_parent);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.Edit();
}

std::optional<TChequeSearch> TWidgetChequeQuestions::AskSearch()
{
    // The dialog is given today's date, so its relative date ranges (this year, month, day) are
    // counted from Today().
    TfrmFindCondition_ChequeBook d(Today(), m_parent);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.Search();
}

TExportQuestions* TWidgetChequeQuestions::ExportQuestions() { return m_export.get(); }

// ---------------------------------------------------------------- accounts

TfrmAccount::TfrmAccount(Database& db, const QString& dataFolder, TChequeQuestions* questions, QWidget* parent)
    : QDialog(parent), m_db(db), m_settings(settingsFileOf(dataFolder)),
      m_own(questions ? nullptr : new TWidgetChequeQuestions(this, dataFolder)), m_ask(questions ? *questions : *m_own)
{
    // m_ask was bound in the initializer list to questions, or to *m_own when questions is null.
    // This is sound only because m_own is declared, and so constructed, before m_ask.
    setWindowTitle(QStringLiteral("账户管理"));
    // Wide enough for the five columns fitted to an account's number, bank and company.
    resize(820, 360);
    dbgAccount = new QTableView(this);
    dbgAccount->setModel(&m_model);
    setupGrid(dbgAccount, m_settings, QString::fromUtf16(kAccountColumnsSection));
    btnNew = new QPushButton(QStringLiteral("新建(&N)"), this);
    btnEdit = new QPushButton(QStringLiteral("修改(&E)"), this);
    btnDelete = new QPushButton(QStringLiteral("删除(&D)"), this);
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    connect(btnNew, &QPushButton::clicked, this, [this] { New(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { Change(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { Delete(); });
    // Close accepts the dialog. RunAccounts does not look at the result.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(dbgAccount, &QTableView::doubleClicked, this, [this] { Change(); });
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnNew, btnEdit, btnDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* h = new QHBoxLayout(this);
    h->addWidget(dbgAccount, 1);
    h->addLayout(buttons);
    // The load comes last, after setupGrid has connected any first-time column fitting to the
    // model's reset.
    Reload();
}

// The grid still exists here, because Qt deletes child widgets in ~QObject, which runs after this
// destructor's body.
TfrmAccount::~TfrmAccount() { saveWidths(dbgAccount, m_settings, QString::fromUtf16(kAccountColumnsSection)); }

// If reading fails, the model keeps its previous rows and only the error window is shown.
void TfrmAccount::Reload()
{
    try {
        m_model.Reset(ListAccounts(m_db));
    } catch (const Error& e) {
        m_ask.ShowErrorText(QStringLiteral("读取账户数据失败！\r\n") + e.message());
    }
}

const TAccount* TfrmAccount::Current() const
{
    // An invalid current index has row -1, which the range check turns into null. The pointer
    // refers into the model and holds only until the next Reset.
    const int row = dbgAccount->currentIndex().row();
    return row >= 0 && row < m_model.Accounts().size() ? &m_model.Accounts()[row] : nullptr;
}

void TfrmAccount::New()
{
    // An empty TAccount opens a blank form.
    const std::optional<TAccount> a = m_ask.AskAccount({});
    if (!a)
        return;
    try {
        const qint64 id = AddAccount(m_db, *a);
        Reload();
        // The new account is found by its ID, not by position, because its place in the reloaded
        // list depends on the list's order.
        for (int r = 0; r < m_model.rowCount(); ++r)
            if (m_model.Accounts()[r].ID == id)
                dbgAccount->setCurrentIndex(m_model.index(r, 0));
    } catch (const Error& e) {
        m_ask.ShowErrorText(QStringLiteral("添加账户失败！\r\n") + e.message());
    }
}

void TfrmAccount::Change()
{
    const TAccount* current = Current();
    if (!current)
        return;
    // The row is taken before the dialog opens, and the same position is selected again after the
    // reload.
    const int row = dbgAccount->currentIndex().row();
    const std::optional<TAccount> a = m_ask.AskAccount(*current);
    if (!a)
        return;
    try {
        EditAccount(m_db, *a);
        Reload();
        dbgAccount->setCurrentIndex(m_model.index(row, 0));
    } catch (const Error& e) {
        m_ask.ShowErrorText(QStringLiteral("添加账户失败！\r\n") + e.message());
    }
}

void TfrmAccount::Delete()
{
    const TAccount* current = Current();
    // The question is asked only when there is a current account.
    if (!current || !m_ask.AskYesNo(QStringLiteral("确实删除当前账户吗？")))
        return;
    try {
        RemoveAccount(m_db, current->ID);
    } catch (const Error& e) {
        m_ask.ShowErrorText(QStringLiteral("删除账户失败！\r\n") + e.message());
    }
    // The list is reloaded after a failure as well, so the grid matches the database.
    Reload();
}

// ---------------------------------------------------------------- register

TfrmChequeBook::TfrmChequeBook(Database& db, const QString& dataFolder, TOpenTemplate openTemplate,
                               TChequeQuestions* questions, QWidget* parent)
    : QMainWindow(parent), m_db(db), m_dataFolder(dataFolder), m_open(std::move(openTemplate)),
      m_own(questions ? nullptr : new TWidgetChequeQuestions(this, dataFolder)), m_ask(questions ? *questions : *m_own)
{
    setWindowTitle(QStringLiteral("支票簿"));
    resize(1100, 520);
    auto* bar = addToolBar(QStringLiteral("支票"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->setMovable(false);
    // Every action is created here, because EnableCommands touches each one without checking for
    // null.
    biAdd = bar->addAction(QStringLiteral("添加支票"), this, [this] { AddCheques(); });
    biEdit = bar->addAction(QStringLiteral("修改支票"), this, [this] { EditCheque(); });
    biDelete = bar->addAction(QStringLiteral("删除支票"), this, [this] { DeleteCheques(); });
    biFind = bar->addAction(QStringLiteral("查找支票"), this, [this] { FindCheques(); });
    biExport = bar->addAction(QStringLiteral("导出记录"), this, [this] { ExportCheques(); });
    biPrint = bar->addAction(QStringLiteral("套打支票"), this, [this] { PrintCheque(); });
    bar->addSeparator();
    // Close is not in EnableCommands' list, so it stays usable when no account is chosen.
    biClose = bar->addAction(QStringLiteral("关闭"), this, &QWidget::close);
    bar->addSeparator();
    auto* accountLabel = new QLabel(QStringLiteral(" 账户(&O): "), this);
    cmbAccount = new QComboBox(this);
    cmbAccount->setMinimumWidth(200);
    accountLabel->setBuddy(cmbAccount);
    bar->addWidget(accountLabel);
    bar->addWidget(cmbAccount);

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    dbgCheque = new QTableView(central);
    // A click on a title sorts the list; it opens in the register's own order.
    m_proxy.setSourceModel(&m_model);
    m_proxy.setSortRole(kSortRole);
    dbgCheque->setModel(&m_proxy);
    setupGrid(dbgCheque, settingsFileOf(dataFolder), QString::fromUtf16(kChequeColumnsSection));
    // Enabling sorting sorts at once by the indicator's section. Section -1 keeps the proxy in the
    // model's own order until a title is clicked.
    dbgCheque->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    dbgCheque->setSortingEnabled(true);
    v->addWidget(dbgCheque, 1);
    // The footer row: the amount sum under the amount column.
    auto* footerRow = new QWidget(central);
    footerRow->setFixedHeight(24);
    footerRow->setAutoFillBackground(true);
    footerRow->setBackgroundRole(QPalette::Button);
    // The label is placed by hand inside footerRow, not through a layout, so PlaceFooter can keep
    // it under the amount column.
    m_footer = new QLabel(footerRow);
    m_footer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_footer->setFrameShape(QFrame::Panel);
    m_footer->setFrameShadow(QFrame::Sunken);
    v->addWidget(footerRow);
    setCentralWidget(central);
    // The footer moves whenever the amount column could move: on a resize, on a column drag, and
    // on horizontal scrolling.
    connect(dbgCheque->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceFooter(); });
    connect(dbgCheque->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { PlaceFooter(); });
    connect(dbgCheque->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceFooter(); });
    connect(dbgCheque, &QTableView::doubleClicked, this, [this] { EditCheque(); });

    ckbMultiSelect = new QCheckBox(QStringLiteral("允许多行选择"), this);
    // Only the view's mode changes here. SelectedIds reads the checkbox to decide between the
    // selection and the current row.
    connect(ckbMultiSelect, &QCheckBox::toggled, this, [this](bool on) {
        dbgCheque->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    });
    m_rows = new QLabel(this);
    statusBar()->addWidget(ckbMultiSelect);
    statusBar()->addWidget(m_rows, 1);

    // The commands stay off until an account is chosen, because every command works on the chosen
    // account's cheques.
    EnableCommands(false);
    try {
        m_accounts = ListAccounts(db);
        // Box entry i stands for m_accounts[i]. Load, ChooseAccount and AddCheques all index
        // m_accounts by the box's current index. If the list fails to load, both stay empty.
        for (const TAccount& a : m_accounts)
            cmbAccount->addItem(a.Name.trimmed());
    } catch (const Error& e) {
        m_ask.ShowErrorText(QStringLiteral("建立账户列表失败！\r\n") + e.message());
    }
    cmbAccount->setCurrentIndex(-1);
    // activated fires only on a user choice, so the setCurrentIndex in ChooseAccount does not call
    // ChooseAccount again.
    connect(cmbAccount, &QComboBox::activated, this, [this](int i) { ChooseAccount(i); });
    // The account used last is shown again; a removed one leaves the choice open.
    const qint64 last = Settings(settingsFileOf(dataFolder)).get(settings::ChequeAccount);
    // A stored ID of 0 or less selects nothing. A match writes the same ID back to the settings
    // and loads that account.
    for (qsizetype i = 0; i < m_accounts.size(); ++i)
        if (last > 0 && m_accounts[i].ID == last)
            ChooseAccount(static_cast<int>(i));
    // The footer and the row count are set even when no account was chosen, so they do not start
    // blank.
    m_footer->setText(FooterText());
    m_rows->setText(RowCountText());
}

TfrmChequeBook::~TfrmChequeBook()
{
    saveWidths(dbgCheque, settingsFileOf(m_dataFolder), QString::fromUtf16(kChequeColumnsSection));
}

int TfrmChequeBook::CurrentRow() const
{
    // mapToSource of an invalid index gives row -1, which passes the check unchanged. For example,
    // with no current row the result is -1.
    const int row = m_proxy.mapToSource(dbgCheque->currentIndex()).row();
    return row < m_model.rowCount() ? row : -1;
}

QString TfrmChequeBook::FooterText() const { return m_model.AmountSum(); }

QString TfrmChequeBook::RowCountText() const { return QStringLiteral("共 %1 行数据").arg(m_model.rowCount()); }

void TfrmChequeBook::PlaceFooter()
{
    const int col = m_model.AmountColumn();
    QHeaderView* h = dbgCheque->horizontalHeader();
    // The footer row begins at the table's outer edge, while header positions are counted inside
    // the frame. For example, an amount column at viewport x 250 with a 1 px frame puts the label
    // at 251.
    m_footer->setGeometry(h->sectionViewportPosition(col) + dbgCheque->frameWidth(), 1, h->sectionSize(col), 22);
}

void TfrmChequeBook::EnableCommands(bool on)
{
    for (QAction* a : {biAdd, biEdit, biDelete, biFind, biExport, biPrint})
        a->setEnabled(on);
}

void TfrmChequeBook::Load(const Condition& where, const QString& failure)
{
    const int index = cmbAccount->currentIndex();
    // With no account chosen, the grid, footer and row count are left as they are.
    if (index < 0 || index >= m_accounts.size())
        return;
    try {
        m_model.Reset(ListCheques(m_db, m_accounts[index].ID, where));
    } catch (const Error& e) {
        m_ask.ShowErrorText(failure + e.message());
    }
    // The footer and the count are refreshed even when the load failed, and then show the rows the
    // model kept.
    m_footer->setText(FooterText());
    m_rows->setText(RowCountText());
    PlaceFooter();
}

void TfrmChequeBook::ChooseAccount(int index)
{
    // Commands are switched off first, so an out-of-range index leaves them off.
    EnableCommands(false);
    if (cmbAccount->currentIndex() != index)
        cmbAccount->setCurrentIndex(index);
    if (index < 0 || index >= m_accounts.size())
        return;
    try {
        // The ID is stored as an int.
        Settings(settingsFileOf(m_dataFolder)).set(settings::ChequeAccount, static_cast<int>(m_accounts[index].ID));
    } catch (const Error&) {
        // Remembering the choice is a convenience: a settings file that cannot be written changes nothing here.
    }
    Load({}, QStringLiteral("建立支票列表失败！\r\n"));
    // Commands are switched on even when the load failed, because the account itself is chosen.
    EnableCommands(true);
}

void TfrmChequeBook::AddCheques()
{
    const int index = cmbAccount->currentIndex();
    // The toolbar is already disabled without an account; this check protects direct calls to the
    // public method.
    if (index < 0)
        return;
    const std::optional<TChequeSeries> s = m_ask.AskSeries();
    if (!s)
        return;
    try {
        // The register row of a printed cheque is found by template and
        // number: a number twice would leave the second never filled.
        const QStringList taken = DuplicateNumbers(m_db, s->TemplateId, SeriesNumbers(*s));
        // At most ten numbers are listed, joined by "、". For example, 12 taken numbers show the
        // first ten followed by "……". A No stops the add before anything is written.
        if (!taken.isEmpty()
            && !m_ask.AskYesNo(QStringLiteral("以下支票号码已在支票簿中：\r\n%1\r\n确实要添加吗？")
                                   .arg(taken.mid(0, 10).join(u"、") + (taken.size() > 10 ? u"……"_qs : QString()))))
            return;
        // The zq:: qualifier is needed, because the member AddCheques hides the free function of
        // the same name.
        zq::AddCheques(m_db, m_accounts[index].ID, *s);
    } catch (const Error& e) {
        m_ask.ShowErrorText(QStringLiteral("添加支票失败！\r\n") + e.message());
    }
    // The list is reloaded even after a failure.
    Load({}, QStringLiteral("建立支票列表失败！\r\n"));
}

void TfrmChequeBook::EditCheque()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    // This is a copy, not a reference, because Load resets the model. The copy supplies the
    // previous state to SaveCheque and the ID used to select the row again.
    const TCheque old = m_model.Cheques()[row];
    const std::optional<TChequeEdit> e = m_ask.AskEdit(old);
    if (!e)
        return;
    try {
        SaveCheque(m_db, EditedCheque(old, *e), &old);
    } catch (const Error& err) {
        m_ask.ShowErrorText(QStringLiteral("修改支票失败：\r\n") + err.message());
    }
    Load({}, QStringLiteral("建立支票列表失败！\r\n"));
    // The row is found by ID in the model and mapped through the proxy, because the view may show
    // the rows in a sorted order.
    for (int r = 0; r < m_model.rowCount(); ++r)
        if (m_model.Cheques()[r].ID == old.ID)
            dbgCheque->setCurrentIndex(m_proxy.mapFromSource(m_model.index(r, 0)));
}

QList<qint64> TfrmChequeBook::SelectedIds() const
{
    QList<qint64> ids;
    if (ckbMultiSelect->isChecked()) {
        // Each selected view row is mapped to its model row before its ID is read, because the
        // proxy may be sorted.
        for (const QModelIndex& i : dbgCheque->selectionModel()->selectedRows())
            ids.append(m_model.Cheques()[m_proxy.mapToSource(i).row()].ID);
    } else if (const int row = CurrentRow(); row >= 0) {
        ids.append(m_model.Cheques()[row].ID);
    }
    return ids;
}

void TfrmChequeBook::DeleteCheques()
{
    if (m_model.rowCount() == 0)
        return;
    const QList<qint64> ids = SelectedIds();
    // In single-row mode an empty choice returns silently. Only multi-row mode asks the user to
    // select rows.
    if (ids.isEmpty()) {
        if (ckbMultiSelect->isChecked())
            m_ask.ShowWarning(QStringLiteral("请选中需要删除的数据！"));
        return;
    }
    if (!m_ask.AskYesNo(QStringLiteral("确实要删除选中的数据？")))
        return;
    try {
        // Load follows even if the removal failed, so the grid shows what the database holds.
        RemoveCheques(m_db, ids);
    } catch (const Error& e) {
        m_ask.ShowErrorText(QStringLiteral("删除支票失败！\r\n") + e.message());
    }
    Load({}, QStringLiteral("建立支票列表失败！\r\n"));
}

void TfrmChequeBook::FindCheques()
{
    const std::optional<TChequeSearch> s = m_ask.AskSearch();
    if (!s)
        return;
    try {
        // ChequeCondition raises TInputProblem for search input it cannot use. That input gets a
        // warning and the list is left as it was. Load handles its own read errors.
        Load(ChequeCondition(*s, m_ask.Today()), QStringLiteral("按照查询条件建立支票列表失败\r\n"));
    } catch (const TInputProblem& e) {
        m_ask.ShowWarning(e.message());
    }
}

void TfrmChequeBook::ExportCheques()
{
    if (m_model.rowCount() == 0)
        return;
    TExportOptions o;
    o.Title = QStringLiteral("支票簿(%1)").arg(cmbAccount->currentText());
    o.NumberFormats = m_model.NumberFormats();
    // The footer has one cell per model column: "合计" in the first, the amount sum under the amount
    // column, and the rest empty.
    o.Footer = QStringList(m_model.columnCount());
    o.Footer[0] = QStringLiteral("合计");
    o.Footer[m_model.AmountColumn()] = m_model.AmountSum();
    ExportGrid(this, m_proxy, o, m_ask.ExportQuestions()); // in the order shown
}

void TfrmChequeBook::PrintCheque()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    try {
        const TCheque& cheque = m_model.Cheques()[row];
        // "自动填写开户行账号": the cheque's account gives the bank and the number.
        std::optional<TAccount> account;
        // The account is looked up only when the "自动填写开户行账号" setting is on; otherwise PrintCheque
        // receives null.
        if (Settings(settingsFileOf(m_dataFolder)).get(settings::AutoSetBankName))
            account = GetAccount(m_db, cheque.AccountID);
        // When PrintCheque returns true, the register closes.
        if (zq::PrintCheque(cheque, m_dataFolder, m_ask.Today(), m_open, account ? &*account : nullptr))
            close();
    } catch (const Error& e) {
        m_ask.ShowWarning(e.message());
    }
}

void RunAccounts(QWidget* parent, const QString& dataFolder)
{
    try {
        // The dialog is modal and lives on the stack. Errors from opening the connection or
        // building the window land in the catch below. Read errors during the first load are
        // reported by Reload itself.
        TfrmAccount w(GetDataConnection(), dataFolder, nullptr, parent);
        w.exec();
    } catch (const Error& e) {
        QMessageBox::critical(parent, QStringLiteral("错误"), QStringLiteral("读取账户数据失败！\r\n") + e.message());
    }
}

TfrmChequeBook* ShowChequeBook(QWidget* parent, const QString& dataFolder, TOpenTemplate openTemplate)
{
    try {
        auto* w = new TfrmChequeBook(GetDataConnection(), dataFolder, std::move(openTemplate), nullptr, parent);
        w->setWindowFlag(Qt::Window);
        // With WA_DeleteOnClose the window frees itself on close, so the returned pointer is valid
        // only while the window is open.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->showMaximized();
        return w;
    } catch (const Error& e) {
        QMessageBox::critical(parent, QStringLiteral("错误"), QStringLiteral("建立账户列表失败！\r\n") + e.message());
        // Null means the window could not be built, and the error box has already been shown.
        return nullptr;
    }
}

} // namespace zq
