/*
 * The Qt windows of the preset data. TWidgetPresetQuestions answers TPresetQuestions with message,
 * input and file dialogs. TfrmCustomData shows one TPresetTable through a TPresetFilter proxy,
 * with a grid, a hand-placed record editor and one tab per table. Every switch of table goes
 * through OpenTable, which rebuilds the model, the column layout and the editor. Every change of
 * record or edit state ends in ShowRecord and UpdateActions, which copy the record into the
 * editors and enable the controls from PresetActions. The grid layout is saved before the model is
 * dropped or the window closes. TfrmUpdateCustomData is the question asked after a print, and
 * TfrmSelItemFromList picks a line from a candidate list.
 */
#include "PresetWindows.h"

#include "base/Error.h"
#include "base/UserFolders.h"
#include "sheets/GridExport.h"
#include "sheets/ui/GridExportDialog.h"
#include "store/Settings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zq {

// ---------------------------------------------------------------- questions

void TWidgetPresetQuestions::ShowInfo(const QString& text)
{
    QMessageBox::information(m_parent, QStringLiteral("提示"), text);
}

bool TWidgetPresetQuestions::AskYesNo(const QString& text)
{
    // Only Yes counts; No or closing the box gives false.
    return QMessageBox::question(m_parent, QStringLiteral("提示"), text, QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

std::optional<QString> TWidgetPresetQuestions::InputText(const QString& caption, const QString& prompt,
                                                         const QString& text)
{
    bool ok = false;
    const QString v = QInputDialog::getText(m_parent, caption, prompt, QLineEdit::Normal, text, &ok);
    // An accepted empty text comes back as an empty string; only cancelling gives nullopt.
    return ok ? std::optional(v) : std::nullopt;
}

std::optional<int> TWidgetPresetQuestions::ChooseItem(const QString& caption, const QString& prompt,
                                                      const QStringList& items)
{
    bool ok = false;
    const QString v = QInputDialog::getItem(m_parent, caption, prompt, items, 0, false, &ok);
    // The list is not editable and starts on the first item. The index is found by looking the
    // chosen text up, so with duplicate texts it is the first one.
    return ok ? std::optional(static_cast<int>(items.indexOf(v))) : std::nullopt;
}

std::optional<QString> TWidgetPresetQuestions::PickPictureFile()
{
    const QString f = QFileDialog::getOpenFileName(m_parent, QStringLiteral("打开图片"), zq::documentsFolder(),
                                                   QStringLiteral("JPEG 图片 (*.jpg *.jpeg)"));
    // An empty file name is how the dialog reports a cancel.
    return f.isEmpty() ? std::nullopt : std::optional(f);
}

// ---------------------------------------------------------------- TfrmCustomData

namespace {

const char16_t kFindHint[] =
    u"输入文字或拼音可查找。比如找“中央电视台”，输入“中”、“中央”、“电视台”、“z”、“zy”、“dst” 都可以找到！";

QToolButton* navButton(QWidget* parent, const QString& text, const QString& tip)
{
    // Flat tool buttons for the record navigation arrows.
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

} // namespace

TfrmCustomData::TfrmCustomData(QWidget* parent, Database& db, const QString& dataFolder, TPresetQuestions& questions,
                               bool selectionMode, const QString& table)
    : QDialog(parent), m_db(db), m_dataFolder(dataFolder), m_ask(questions), m_selection(selectionMode)
{
    setWindowTitle(QStringLiteral("预置数据"));
    auto* root = new QVBoxLayout(this);

    tabTables = new QTabBar(this);
    tabTables->setExpanding(false);
    tabTables->setDrawBase(true);

    auto* bar = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("增加"), this);
    btnDelete = new QPushButton(QStringLiteral("删除"), this);
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnFirst = navButton(this, QStringLiteral("|◀"), QStringLiteral("第一条"));
    btnPrior = navButton(this, QStringLiteral("◀"), QStringLiteral("上一条"));
    btnNext = navButton(this, QStringLiteral("▶"), QStringLiteral("下一条"));
    btnLast = navButton(this, QStringLiteral("▶|"), QStringLiteral("最后一条"));
    btnImport = new QPushButton(QStringLiteral("导入"), this);
    btnExport = new QPushButton(QStringLiteral("导出"), this);
    btnManage = new QPushButton(QStringLiteral("表和列"), this);
    // The table and column management sits in a drop-down menu on one button, which UpdateActions
    // enables as a whole.
    auto* menu = new QMenu(btnManage);
    menu->addAction(QStringLiteral("新建表..."), this, &TfrmCustomData::NewTable);
    menu->addAction(QStringLiteral("重命名表..."), this, &TfrmCustomData::RenameTable);
    menu->addAction(QStringLiteral("删除表"), this, &TfrmCustomData::DropTable);
    menu->addSeparator();
    menu->addAction(QStringLiteral("增加列..."), this, &TfrmCustomData::AddColumn);
    menu->addAction(QStringLiteral("重命名列..."), this, &TfrmCustomData::RenameColumn);
    menu->addAction(QStringLiteral("删除列..."), this, &TfrmCustomData::DropColumn);
    btnManage->setMenu(menu);
    for (QWidget* w : std::initializer_list<QWidget*>{btnAdd, btnDelete, btnSave, btnCancel})
        bar->addWidget(w);
    bar->addSpacing(8);
    for (QWidget* w : std::initializer_list<QWidget*>{btnFirst, btnPrior, btnNext, btnLast})
        bar->addWidget(w);
    bar->addSpacing(8);
    bar->addWidget(btnImport);
    bar->addWidget(btnExport);
    bar->addWidget(btnManage);
    bar->addStretch();

    auto* findBar = new QHBoxLayout;
    auto* lblFind = new QLabel(QStringLiteral("快速查找:"), this);
    edtFind = new QLineEdit(this);
    edtFind->setToolTip(QString::fromUtf16(kFindHint));
    edtFind->setPlaceholderText(QStringLiteral("输入文字或拼音可查找"));
    edtFind->setClearButtonEnabled(true);
    lblFind->setBuddy(edtFind);
    findBar->addWidget(lblFind);
    findBar->addWidget(edtFind, 1);

    // The grid shows the proxy, so rows appear filtered and in proxy order. Cells are never edited
    // in place; all typing goes through the editor panel. Movable sections are what SaveLayout
    // records as the column order.
    grdData = new QTableView(this);
    grdData->setModel(&m_filter);
    grdData->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdData->setSelectionMode(QAbstractItemView::SingleSelection);
    grdData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdData->horizontalHeader()->setSectionsMovable(true);
    grdData->horizontalHeader()->setDefaultSectionSize(80);
    grdData->verticalHeader()->setDefaultSectionSize(grdData->fontMetrics().height() + 8);
    grdData->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdData->setAlternatingRowColors(true);

    pnlEditor = new QScrollArea(this);
    // The panel is sized by BuildEditor itself, which places its widgets at fixed positions, so
    // the scroll area must not resize it.
    pnlEditor->setWidgetResizable(false);
    pnlEditor->setMinimumWidth(310);

    auto* split = new QSplitter(this);
    split->addWidget(grdData);
    split->addWidget(pnlEditor);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setChildrenCollapsible(false);

    auto* bottom = new QHBoxLayout;
    btnSelect = new QPushButton(QStringLiteral("选择"), this);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    // In selection mode the 选择 button appears and is the default, so Enter picks the current
    // record.
    btnSelect->setVisible(m_selection);
    btnSelect->setDefault(m_selection);
    bottom->addStretch();
    bottom->addWidget(btnSelect);
    bottom->addWidget(btnClose);

    root->addWidget(tabTables);
    root->addLayout(bar);
    root->addLayout(findBar);
    root->addWidget(split, 1);
    root->addLayout(bottom);
    // Room for a customer's name, address, bank and account side by side with the record editor.
    resize(1040, 500);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmCustomData::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmCustomData::btnDeleteClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmCustomData::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmCustomData::btnCancelClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmCustomData::btnExportClick);
    // After the import runs, the rows are read again (errors shown) and the editor refreshed.
    // UpdateActions disables the button while no OnImport is set.
    connect(btnImport, &QPushButton::clicked, this, [this] {
        if (OnImport && m_table) {
            OnImport(m_table->Table());
            Guard([&] { m_table->Reload(); });
            ShowRecord();
        }
    });
    connect(btnSelect, &QPushButton::clicked, this, &TfrmCustomData::btnSelectClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmCustomData::reject);
    connect(edtFind, &QLineEdit::textChanged, this, &TfrmCustomData::FindChanged);
    // The proxy stays the grid's model, so its selection model lives as long as the window.
    connect(grdData->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { ShowRecord(); });
    // A double click picks only in selection mode; btnSelectClick still applies its own checks.
    connect(grdData, &QTableView::doubleClicked, this, [this] {
        if (m_selection)
            btnSelectClick();
    });
    // -2 means first, 2 means last, and -1 or 1 step from the current row, clamped. Rows are
    // counted in the proxy, so moving follows the filter. With 5 rows shown and row 4 current, 下一条
    // gives clamp(5, 0, 4) = 4 and stays put. With no current row the step starts from 0. The
    // current column is kept.
    auto move = [this](int to) {
        const int rows = m_filter.rowCount();
        if (rows == 0)
            return;
        const int cur = grdData->currentIndex().isValid() ? grdData->currentIndex().row() : 0;
        const int row = to == -2 ? 0 : to == 2 ? rows - 1 : std::clamp(cur + to, 0, rows - 1);
        grdData->setCurrentIndex(m_filter.index(row, std::max(0, grdData->currentIndex().column())));
    };
    connect(btnFirst, &QToolButton::clicked, this, [move] { move(-2); });
    connect(btnPrior, &QToolButton::clicked, this, [move] { move(-1); });
    connect(btnNext, &QToolButton::clicked, this, [move] { move(1); });
    connect(btnLast, &QToolButton::clicked, this, [move] { move(2); });
    connect(tabTables, &QTabBar::currentChanged, this, [this](int index) {
        // Setting the tab that is already current does nothing.
        if (index == m_tab)
            return;
        // A record being edited keeps its tab (the tabs are disabled then, too).
        if (m_table && m_table->EditState() != TPresetTable::State::Browse) {
            // The blocker keeps the restored index from re-entering this slot.
            const QSignalBlocker block(tabTables);
            tabTables->setCurrentIndex(m_tab);
            return;
        }
        // The leaving table's layout is written while its model and header still describe it.
        SaveLayout();
        m_tab = index;
        OpenTable(index >= 0 ? tabTables->tabText(index) : QString());
    });

    // Opens the wanted table's tab, or the first tab.
    LoadTabs(table);
}

TfrmCustomData::~TfrmCustomData() = default;

// Only zq::Error is caught and shown; any other exception passes on to the caller.
void TfrmCustomData::Guard(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        m_ask.ShowInfo(e.message());
    }
}

QString TfrmCustomData::CurrentTableName() const { return m_table ? m_table->Table() : QString(); }

void TfrmCustomData::LoadTabs(const QString& wanted)
{
    QStringList names;
    // A failed read leaves the list empty, so the window shows no tabs and no table.
    Guard([&] { names = PresetTableNames(m_db); });
    {
        // Signals are blocked while the tabs are rebuilt, so removing and adding them does not run
        // the tab slot (layout saving, table opening) each time. The table is opened once, after
        // the block.
        const QSignalBlocker block(tabTables);
        while (tabTables->count() > 0)
            tabTables->removeTab(0);
        for (const QString& n : names)
            tabTables->addTab(n);
        int index = 0;
        // The wanted name is matched exactly after trimming; with no match the first tab is used.
        // With no tabs at all, m_tab becomes -1.
        for (int i = 0; i < names.size(); ++i)
            if (names[i] == wanted.trimmed())
                index = i;
        tabTables->setCurrentIndex(names.isEmpty() ? -1 : index);
        m_tab = tabTables->currentIndex();
    }
    OpenTable(m_tab >= 0 ? tabTables->tabText(m_tab) : QString());
}

void TfrmCustomData::OpenTable(const QString& name)
{
    {
        // Emptied without filtering: the new table opens unfiltered.
        const QSignalBlocker block(edtFind);
        edtFind->clear();
    }
    // The find box's signal was blocked, so the proxy's filter is cleared here directly.
    m_filter.SetFindText(QString());
    // The proxy is detached before the old model is destroyed, so it never points at a freed
    // model.
    m_filter.setSourceModel(nullptr);
    m_table.reset();
    if (!name.isEmpty()) {
        try {
            // A table that cannot be opened (missing, or without sys_id) is reported, and the
            // window stays open with no table.
            m_table = std::make_unique<TPresetTable>(m_db, name);
        } catch (const Error& e) {
            m_ask.ShowInfo(e.message());
        }
    }
    if (m_table) {
        m_filter.setSourceModel(m_table.get());
        // Reload and Post reset the model, and the row count and state that drive the buttons
        // change then.
        connect(m_table.get(), &QAbstractItemModel::modelReset, this, [this] { UpdateActions(); });
        QHeaderView* header = grdData->horizontalHeader();
        QStringList cols;
        for (const Column& c : m_table->Columns())
            cols.append(c.name);
        // Saved columns are moved into place in visual order and resized. For a layout [地址, 名称],
        // the 地址 section is moved to visual 0 first, then 名称 to visual 1.
        const QList<TPresetColumnLayout> layout = LoadPresetLayout(m_dataFolder, name, cols);
        for (int visual = 0; visual < layout.size(); ++visual) {
            const int logical = static_cast<int>(cols.indexOf(layout[visual].Name));
            header->moveSection(header->visualIndex(logical), visual);
            header->resizeSection(logical, layout[visual].Width);
        }
        // No layout saved for this table yet: fit the columns to the records,
        // so names and account numbers show whole rather than cut at 80 pixels.
        if (const std::optional<QString> saved = PresetLayoutFile(m_dataFolder, name);
            !saved || !QFileInfo(*saved).isFile()) {
            // The fitted widths are kept between 80 and 200 pixels, the same range the saved
            // layout allows.
            grdData->resizeColumnsToContents();
            for (int i = 0; i < cols.size(); ++i)
                header->resizeSection(i, std::clamp(header->sectionSize(i), 80, 200));
        }
        // Making the first row current also fires currentRowChanged, and with it ShowRecord.
        if (m_filter.rowCount() > 0)
            grdData->setCurrentIndex(m_filter.index(0, 0));
    }
    // The editor must be rebuilt after the model, because its widgets follow the new table's
    // columns.
    BuildEditor();
    ShowRecord();
}

void TfrmCustomData::SaveLayout()
{
    // Without an open table there is no layout to save.
    if (!m_table)
        return;
    const QHeaderView* header = grdData->horizontalHeader();
    QList<TPresetColumnLayout> layout;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        layout.append({m_table->Columns().value(logical).name, header->sectionSize(logical)});
    }
    try {
        SavePresetLayout(m_dataFolder, m_table->Table(), layout);
    } catch (const Error&) {
        // Only the column layout: a read-only data folder keeps the old one.
    }
}

void TfrmCustomData::BuildEditor()
{
    // m_editors is indexed by model column. A system column gets a nullptr slot, so editor c still
    // belongs to column c. setWidget at the end destroys the previous panel.
    m_editors.clear();
    m_editorPanel = new QWidget;
    int y = 10;
    if (m_table) {
        for (int c = 0; c < m_table->Columns().size(); ++c) {
            const Column& col = m_table->Columns()[c];
            if (IsSystemColumn(col.name)) {
                m_editors.append(nullptr);
                continue;
            }
            auto* caption = new QLabel(col.name, m_editorPanel);
            QWidget* editor = nullptr;
            // Boolean columns get a check box; all other types get a line edit.
            if (col.type == ColumnType::Boolean) {
                auto* box = new QCheckBox(m_editorPanel);
                connect(box, &QCheckBox::toggled, this, [this, c](bool on) { EditorChanged(c, on); });
                editor = box;
            } else {
                auto* edit = new QLineEdit(m_editorPanel);
                // textEdited fires only on typing, so ShowRecord's setText never starts an edit.
                // The check box's toggled does fire on setChecked, which is why EditorChanged
                // tests m_showing.
                connect(edit, &QLineEdit::textEdited, this, [this, c](const QString& t) { EditorChanged(c, t); });
                editor = edit;
            }
            // Captions sit at x 10 (100 wide), editors at x 110 (180 wide), rows spaced by their
            // height plus 2. Three rows of 24 end at y 88, giving a panel 98 high.
            const int h = std::max(editor->sizeHint().height(), 24);
            caption->setGeometry(10, y, 100, h);
            caption->setToolTip(col.name);
            editor->setGeometry(110, y, 180, h);
            m_editors.append(editor);
            y += h + 2;
        }
    }
    m_editorPanel->resize(300, y + 10);
    pnlEditor->setWidget(m_editorPanel);
}

QWidget* TfrmCustomData::EditorOf(int column) const { return m_editors.value(column); }

void TfrmCustomData::SetCanEdit(bool on)
{
    // The change takes effect at once: ShowRecord enables or disables the editors and the buttons.
    m_canEdit = on;
    ShowRecord();
}

int TfrmCustomData::CurrentRow() const
{
    const QModelIndex i = grdData->currentIndex();
    // Maps the view's proxy row to the table's row; -1 when nothing is current.
    return i.isValid() ? m_filter.mapToSource(i).row() : -1;
}

void TfrmCustomData::SetCurrentRow(int tableRow)
{
    if (!m_table || tableRow < 0)
        return;
    // A row that the find hides maps to an invalid index, and the current row then stays as it
    // was.
    const QModelIndex i = m_filter.mapFromSource(m_table->index(tableRow, 0));
    if (i.isValid())
        grdData->setCurrentIndex(i);
}

void TfrmCustomData::ShowRecord()
{
    // While this is set, the editors' own change signals are ignored by EditorChanged.
    m_showing = true;
    // During an edit or insert the editors show that record, whatever the grid's current row is.
    const int row = m_table && m_table->EditState() != TPresetTable::State::Browse ? m_table->EditRow() : CurrentRow();
    for (int c = 0; c < m_editors.size(); ++c) {
        QWidget* w = m_editors[c];
        if (!w)
            continue;
        const QVariant v = row >= 0 ? m_table->Field(row, c) : QVariant();
        if (auto* box = qobject_cast<QCheckBox*>(w))
            box->setChecked(v.toBool());
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(v.typeId() == QMetaType::QString ? v.toString() : PresetValueText(m_table->Columns()[c], v));
        // Editors are disabled when there is no record to show or the user lacks the right to
        // edit.
        w->setEnabled(row >= 0 && m_canEdit);
    }
    m_showing = false;
    UpdateActions();
}

void TfrmCustomData::UpdateActions()
{
    // Most flags also require an open table. Save, Cancel, Grid, Tabs and Manage come straight
    // from PresetActions, and 关闭 follows Tabs.
    const TPresetActions a = PresetActions(m_table ? m_table->EditState() : TPresetTable::State::Browse,
                                           m_table ? m_table->rowCount() : 0, m_selection, m_canEdit);
    const bool open = m_table != nullptr;
    btnAdd->setEnabled(a.Add && open);
    btnDelete->setEnabled(a.Delete && open);
    btnSave->setEnabled(a.Save);
    btnCancel->setEnabled(a.Cancel);
    edtFind->setEnabled(a.Find && open);
    for (QWidget* w : std::initializer_list<QWidget*>{btnFirst, btnPrior, btnNext, btnLast})
        w->setEnabled(a.Navigate && open);
    btnSelect->setEnabled(a.Select && open);
    btnImport->setEnabled(a.Import && open && OnImport != nullptr);
    btnExport->setEnabled(a.Export && open);
    grdData->setEnabled(a.Grid);
    tabTables->setEnabled(a.Tabs);
    btnManage->setEnabled(a.Manage);
    btnClose->setEnabled(a.Tabs);
}

void TfrmCustomData::EditorChanged(int column, const QVariant& value)
{
    if (m_showing || !m_table || !m_canEdit)
        return;
    // The first change on a browsed record starts editing the current row; later changes go to the
    // same record.
    if (m_table->EditState() == TPresetTable::State::Browse) {
        const int row = CurrentRow();
        if (row < 0)
            return;
        m_table->BeginEdit(row);
    }
    m_table->SetField(column, value);
    UpdateActions();
}

void TfrmCustomData::btnAddClick()
{
    if (!m_table)
        return;
    // The new row is added at the end and made current. As the record being edited it always
    // passes the find, so it stays visible. Focus then goes to the first editor.
    const int row = m_table->BeginInsert();
    SetCurrentRow(row);
    ShowRecord();
    for (QWidget* w : m_editors)
        if (w) {
            w->setFocus();
            break;
        }
}

void TfrmCustomData::btnDeleteClick()
{
    const int row = CurrentRow();
    if (!m_table || row < 0 || m_table->rowCount() == 0)
        return;
    if (!m_ask.AskYesNo(QStringLiteral("确实删除当前记录？")))
        return;
    // The shown position is remembered, so the record that follows takes its place. For example,
    // deleting shown row 4 of 5 leaves 4 rows, and row 3 becomes current.
    const int shown = grdData->currentIndex().row();
    Guard([&] { m_table->DeleteRow(row); });
    if (m_filter.rowCount() > 0)
        grdData->setCurrentIndex(m_filter.index(std::min(shown, m_filter.rowCount() - 1), 0));
    ShowRecord();
}

void TfrmCustomData::btnSaveClick()
{
    if (!m_table || m_table->EditState() == TPresetTable::State::Browse)
        return;
    try {
        // On success Post has re-read the table, and its returned row is made current. On failure
        // the record keeps its edit state and the message is shown.
        const int row = m_table->Post();
        SetCurrentRow(row);
    } catch (const Error& e) {
        m_ask.ShowInfo(e.message());
    }
    ShowRecord();
}

void TfrmCustomData::btnCancelClick()
{
    if (!m_table)
        return;
    m_table->Cancel();
    ShowRecord();
}

void TfrmCustomData::btnExportClick()
{
    if (!m_table)
        return;
    TExportOptions options;
    options.Title = m_table->Table();
    ExportGrid(this, m_filter, options);
}

void TfrmCustomData::btnSelectClick()
{
    // Picking is refused during an edit, on an empty table, or with no current row.
    if (!m_selection || !m_table || m_table->rowCount() == 0 || CurrentRow() < 0
        || m_table->EditState() != TPresetTable::State::Browse)
        return;
    // accept() bypasses the reject and closeEvent overrides, so the layout is saved here.
    SaveLayout();
    accept();
}

TPresetRecord TfrmCustomData::SelectedRecord() const
{
    // The record's texts include the sys_ columns, keyed by their database names.
    return m_table ? m_table->RecordTexts(CurrentRow()) : TPresetRecord();
}

void TfrmCustomData::FindChanged(const QString& text)
{
    m_filter.SetFindText(text);
    // Filtering can drop the current row; the first shown row then becomes current.
    if (!grdData->currentIndex().isValid() && m_filter.rowCount() > 0)
        grdData->setCurrentIndex(m_filter.index(0, 0));
    ShowRecord();
}

void TfrmCustomData::NewTable()
{
    const std::optional<QString> name = m_ask.InputText(QStringLiteral("新建预置数据表"), QStringLiteral("表名:"),
                                                        QString());
    if (!name)
        return;
    bool done = false;
    Guard([&] {
        // The trimmed name is what CreatePresetTable checks. On success the current layout is
        // saved and the tabs are rebuilt with the new table open.
        CreatePresetTable(m_db, name->trimmed());
        done = true;
    });
    if (done) {
        SaveLayout();
        LoadTabs(name->trimmed());
    }
}

void TfrmCustomData::RenameTable()
{
    if (!m_table)
        return;
    const QString from = m_table->Table();
    const std::optional<QString> to = m_ask.InputText(QStringLiteral("重命名预置数据表"), QStringLiteral("新表名:"),
                                                      from);
    // A name unchanged after trimming does nothing.
    if (!to || to->trimmed() == from)
        return;
    bool done = false;
    // Saved under the old name first, so the copy below carries the latest widths.
    SaveLayout();
    Guard([&] {
        RenamePresetTable(m_db, from, to->trimmed());
        done = true;
    });
    if (!done)
        return;
    // The column layout goes with the table.
    const std::optional<QString> oldFile = PresetLayoutFile(m_dataFolder, from);
    const std::optional<QString> newFile = PresetLayoutFile(m_dataFolder, to->trimmed());
    if (oldFile && newFile && QFile::exists(*oldFile)) {
        QStringList cols;
        for (const Column& c : m_table->Columns())
            cols.append(c.name);
        // The old layout is read against the current columns and written under the new name, then
        // the old file is removed.
        Guard([&] { SavePresetLayout(m_dataFolder, to->trimmed(), LoadPresetLayout(m_dataFolder, from, cols)); });
        QFile::remove(*oldFile);
    }
    m_table.reset();
    LoadTabs(to->trimmed());
}

void TfrmCustomData::DropTable()
{
    if (!m_table)
        return;
    const QString name = m_table->Table();
    if (!m_ask.AskYesNo(QStringLiteral("确实删除预置数据表“%1”和其中的全部数据？").arg(name)))
        return;
    bool done = false;
    Guard([&] {
        DropPresetTable(m_db, name);
        done = true;
    });
    if (!done)
        return;
    if (const std::optional<QString> file = PresetLayoutFile(m_dataFolder, name))
        QFile::remove(*file);
    m_table.reset();
    // The empty name matches no tab, so the first remaining table opens.
    LoadTabs(QString());
}

void TfrmCustomData::AddColumn()
{
    if (!m_table)
        return;
    const std::optional<QString> name = m_ask.InputText(QStringLiteral("增加列"), QStringLiteral("列名:"), QString());
    if (!name)
        return;
    const QList<TPresetColumnType> types = {TPresetColumnType::Text, TPresetColumnType::Integer,
                                            TPresetColumnType::Number, TPresetColumnType::YesNo};
    QStringList names;
    for (TPresetColumnType t : types)
        names.append(PresetColumnTypeName(t));
    const std::optional<int> type = m_ask.ChooseItem(QStringLiteral("增加列"), QStringLiteral("类型:"), names);
    // The index must fall within the four types before it is used.
    if (!type || *type < 0 || *type >= types.size())
        return;
    const QString table = m_table->Table();
    SaveLayout();
    Guard([&] { AddPresetColumn(m_db, table, name->trimmed(), types[*type]); });
    // Reopened whether or not the column was added. LoadPresetLayout places a new column after the
    // saved ones.
    OpenTable(table);
}

std::optional<QString> TfrmCustomData::ChosenColumn(const QString& caption)
{
    if (!m_table || m_table->Columns().isEmpty())
        return std::nullopt;
    // The grid's current column; a table without rows has none: the user picks one.
    if (const QModelIndex i = grdData->currentIndex(); i.isValid())
        return m_table->Columns().value(i.column()).name;
    QStringList names;
    for (const Column& c : m_table->Columns())
        names.append(c.name);
    const std::optional<int> k = m_ask.ChooseItem(caption, QStringLiteral("列:"), names);
    return k && *k >= 0 && *k < names.size() ? std::optional(names[*k]) : std::nullopt;
}

void TfrmCustomData::RenameColumn()
{
    const std::optional<QString> chosen = ChosenColumn(QStringLiteral("重命名列"));
    if (!chosen)
        return;
    const QString from = *chosen;
    const std::optional<QString> to = m_ask.InputText(QStringLiteral("重命名列"), QStringLiteral("新列名:"), from);
    if (!to || to->trimmed() == from)
        return;
    const QString table = m_table->Table();
    Guard([&] { RenamePresetColumn(m_db, table, from, to->trimmed()); });
    // Reopened to pick up the new column names, even when the rename failed.
    OpenTable(table);
}

void TfrmCustomData::DropColumn()
{
    const std::optional<QString> chosen = ChosenColumn(QStringLiteral("删除列"));
    if (!chosen)
        return;
    const QString column = *chosen;
    if (!m_ask.AskYesNo(QStringLiteral("确实删除列“%1”和其中的数据？").arg(column)))
        return;
    const QString table = m_table->Table();
    SaveLayout();
    Guard([&] { DropPresetColumn(m_db, table, column); });
    OpenTable(table);
}

void TfrmCustomData::closeEvent(QCloseEvent* e)
{
    if (m_table && m_table->EditState() != TPresetTable::State::Browse) {
        // Nothing typed is dropped behind the user's back.
        m_ask.ShowInfo(QStringLiteral("请先保存或取消正在编辑的记录"));
        // Ignoring the event keeps the window open.
        e->ignore();
        return;
    }
    SaveLayout();
    QDialog::closeEvent(e);
}

void TfrmCustomData::reject()
{
    // Escape and the 关闭 button both come here, and both meet the same refusal while a record is
    // being edited.
    if (m_table && m_table->EditState() != TPresetTable::State::Browse) {
        m_ask.ShowInfo(QStringLiteral("请先保存或取消正在编辑的记录"));
        return;
    }
    SaveLayout();
    QDialog::reject();
}

void ShowCustomData(QWidget* parent, Database& db, const QString& dataFolder, bool canEdit,
                    const std::function<void(const QString& table)>& onImport)
{
    TWidgetPresetQuestions ask(parent);
    // The browse window: modal, with no 选择 button, and without a preselected table.
    TfrmCustomData w(parent, db, dataFolder, ask, false);
    w.SetCanEdit(canEdit);
    w.OnImport = onImport;
    w.exec();
}

std::optional<TPresetRecord> ChooseFromPreset(QWidget* parent, Database& db, const QString& dataFolder,
                                              const QString& table, bool canEdit)
{
    TWidgetPresetQuestions ask(parent);
    TfrmCustomData w(parent, db, dataFolder, ask, true, table);
    w.SetCanEdit(canEdit);
    // Only an accepted window (via btnSelectClick) yields a record.
    if (w.exec() != QDialog::Accepted)
        return std::nullopt;
    return w.SelectedRecord();
}

// ---------------------------------------------------------------- TfrmUpdateCustomData

TfrmUpdateCustomData::TfrmUpdateCustomData(QWidget* parent, const QString& message, const Settings& settings)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("提示"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("下面这些数据在预置数据里没有，保存吗？"), this));
    memMessage = new QPlainTextEdit(message, this);
    memMessage->setReadOnly(true);
    root->addWidget(memMessage, 1);
    ckbAlways = new QCheckBox(QStringLiteral("总是自动保存新增加的预置数据，再不要提示我"), this);
    root->addWidget(ckbAlways);
    auto* buttons = new QHBoxLayout;
    auto* yes = new QPushButton(QStringLiteral("是"), this);
    auto* no = new QPushButton(QStringLiteral("否"), this);
    yes->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    root->addLayout(buttons);
    // The box shows the current setting. A click writes the setting at once, whether the answer is
    // then 是 or 否.
    ckbAlways->setChecked(settings.get(settings::AutoUpdCstmD));
    connect(ckbAlways, &QCheckBox::clicked, this, [&settings](bool on) { settings.set(settings::AutoUpdCstmD, on); });
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 320);
}

int UpdatePresetAfterPrint(QWidget* parent, Database& db, const TZqTemplate& t, const Settings& settings)
{
    // The window is the confirm callback; 是 lets AutoUpdatePreset insert the missing records.
    return AutoUpdatePreset(db, t, settings, [&](const QString& message) {
        TfrmUpdateCustomData w(parent, message, settings);
        return w.exec() == QDialog::Accepted;
    });
}

// ---------------------------------------------------------------- TfrmSelItemFromList

TfrmSelItemFromList::TfrmSelItemFromList(QWidget* parent, const QString& dataFolder, const QString& templateId,
                                         const QString& listName, TPresetQuestions& questions, const QStringList& fixed)
    : QDialog(parent), m_lists(CandidateListFile(dataFolder, templateId), listName, fixed), m_ask(questions)
{
    setWindowTitle(QStringLiteral("选择内容"));
    auto* root = new QVBoxLayout(this);
    auto* filterBar = new QHBoxLayout;
    auto* lblFilter = new QLabel(QStringLiteral("用拼音(声母)筛选:"), this);
    edtFilter = new QLineEdit(this);
    lblFilter->setBuddy(edtFilter);
    filterBar->addWidget(lblFilter);
    filterBar->addWidget(edtFilter, 1);
    root->addLayout(filterBar);
    lstItems = new QListWidget(this);
    root->addWidget(lstItems, 1);

    pnlEditor = new QWidget(this);
    auto* editor = new QVBoxLayout(pnlEditor);
    editor->setContentsMargins(0, 0, 0, 0);
    memLines = new QPlainTextEdit(pnlEditor);
    auto* editorButtons = new QHBoxLayout;
    btnSaveLines = new QPushButton(QStringLiteral("保存"), pnlEditor);
    btnCancelLines = new QPushButton(QStringLiteral("取消"), pnlEditor);
    editorButtons->addStretch();
    editorButtons->addWidget(btnSaveLines);
    editorButtons->addWidget(btnCancelLines);
    editor->addWidget(memLines, 1);
    editor->addLayout(editorButtons);
    pnlEditor->hide();
    root->addWidget(pnlEditor, 1);

    auto* buttons = new QHBoxLayout;
    btnEdit = new QPushButton(QStringLiteral("编辑备选项"), this);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnOk->setDefault(true);
    buttons->addWidget(btnEdit);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);

    connect(edtFilter, &QLineEdit::textChanged, this, &TfrmSelItemFromList::FilterChanged);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmSelItemFromList::btnEditClick);
    connect(btnSaveLines, &QPushButton::clicked, this, &TfrmSelItemFromList::btnSaveLinesClick);
    // Cancelling the editor only hides it; the lists stay as they were.
    connect(btnCancelLines, &QPushButton::clicked, pnlEditor, &QWidget::hide);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSelItemFromList::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click takes the same path as 确定.
    connect(lstItems, &QListWidget::itemDoubleClicked, this, &TfrmSelItemFromList::btnOkClick);
    resize(320, 400);
    Fill();
}

void TfrmSelItemFromList::Fill()
{
    // The list is refilled from m_lists.Shown(), and its first line becomes current.
    lstItems->clear();
    lstItems->addItems(m_lists.Shown());
    if (lstItems->count() > 0)
        lstItems->setCurrentRow(0);
}

void TfrmSelItemFromList::FilterChanged(const QString& text)
{
    m_lists.SetFilter(text);
    Fill();
}

void TfrmSelItemFromList::btnEditClick()
{
    // The editor shows every line from m_lists.Lines(), whatever the filter.
    memLines->setPlainText(m_lists.Lines().join(u'\n'));
    pnlEditor->show();
    memLines->setFocus();
}

void TfrmSelItemFromList::btnSaveLinesClick()
{
    QStringList lines = memLines->toPlainText().split(u'\n');
    // Blank lines at the end are no entries.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    m_lists.SaveLines(lines);
    {
        // The filter box is emptied with its signal blocked, so FilterChanged does not run here.
        const QSignalBlocker block(edtFilter);
        edtFilter->clear();
    }
    Fill();
    pnlEditor->hide();
}

void TfrmSelItemFromList::btnOkClick()
{
    QListWidgetItem* item = lstItems->currentItem();
    // A current item that is not selected is refused too.
    if (!item || !item->isSelected()) {
        m_ask.ShowInfo(QStringLiteral("请选择一行数据！"));
        return;
    }
    m_selected = item->text();
    accept();
}

void TfrmSelItemFromList::done(int result)
{
    try {
        // Every way of closing (确定, 取消, Escape) passes through done(), so m_lists.Close() runs on
        // each of them. A false result means some characters were stored as "?". A save error is
        // shown, and the window still closes.
        if (!m_lists.Close())
            m_ask.ShowInfo(QStringLiteral("有些字符不能用GBK编码保存，已写成“?”"));
    } catch (const Error& e) {
        m_ask.ShowInfo(QStringLiteral("保存备选项失败：") + e.message());
    }
    QDialog::done(result);
}

std::optional<QString> SelectItemFromList(QWidget* parent, const QString& dataFolder, const QString& templateId,
                                          const QString& listName, const QStringList& fixed)
{
    TWidgetPresetQuestions ask(parent);
    try {
        // Building the window reads the list file; an Error from that read lands in the catch
        // below.
        TfrmSelItemFromList w(parent, dataFolder, templateId, listName, ask, fixed);
        if (w.exec() != QDialog::Accepted)
            return std::nullopt;
        return w.Selected();
    } catch (const Error& e) {
        // A damaged file is shown and left as it is: nothing is saved over it.
        ask.ShowInfo(e.message());
        return std::nullopt;
    }
}

} // namespace zq
