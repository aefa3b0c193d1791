/*
 * Backs the two shared widgets. TSheetView keeps the opened workbook by value and shows one sheet
 * at a time through a TSheetModel that points into that copy, switching sheets from a bottom tab
 * bar. TRuleTable holds one row per caption, with an editable combo box as the value. Row and
 * column edits act on the sorted, distinct lines of the selection, or on the current cell when
 * nothing is selected.
 */
#include "SheetWidgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

namespace zq {

TSheetView::TSheetView(QWidget* parent) : QWidget(parent)
{
    m_model = new TSheetModel(this);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->horizontalHeader()->setDefaultSectionSize(100);
    m_table->verticalHeader()->setDefaultSectionSize(24);
    m_tabs = new QTabBar(this);
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setExpanding(false);
    // An index outside the sheets' range, such as -1 when there is no tab, gives the model no
    // sheet rather than a pointer past the list.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) {
        m_model->SetSheet(i >= 0 && i < m_book.Sheets.size() ? &m_book.Sheets[i] : nullptr);
        if (OnActiveSheetChanged)
            OnActiveSheetChanged();
    });
    m_encoding = new QLabel(this);
    m_encoding->hide();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_tabs, 1);
    bottom->addWidget(m_encoding);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_table, 1);
    v->addLayout(bottom);
}

void TSheetView::SetWorkbook(TWorkbook book)
{
    // Signals stay blocked so that removing and adding tabs never reaches the lambda while m_book
    // is being replaced. The model is detached first because its pointer aims into the old m_book.
    const QSignalBlocker block(m_tabs);
    m_model->SetSheet(nullptr);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    m_book = std::move(book);
    m_encoding->setText(QStringLiteral("文本编码：") + m_book.Encoding);
    m_encoding->setVisible(!m_book.Encoding.isEmpty());
    for (int i = 0; i < m_book.Sheets.size(); ++i)
        m_tabs->addTab(m_book.Sheets[i].Name.isEmpty() ? QStringLiteral("Sheet%1").arg(i + 1) : m_book.Sheets[i].Name);
    // The first sheet is handed to the model directly because the blocked tab bar emits no
    // currentChanged, so OnActiveSheetChanged does not fire for a new workbook.
    m_tabs->setCurrentIndex(m_book.Sheets.isEmpty() ? -1 : 0);
    m_model->SetSheet(m_book.Sheets.isEmpty() ? nullptr : &m_book.Sheets[0]);
    m_table->resizeColumnsToContents();
    // Contents decide each width, which is then clamped to 60..240 pixels: a 15-pixel column
    // becomes 60 and a 500-pixel one becomes 240.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_table->setColumnWidth(c, std::clamp(m_table->columnWidth(c), 60, 240));
}

const TSheet& TSheetView::ActiveSheet() const
{
    const int i = ActiveIndex();
    return i >= 0 ? m_book.Sheets[i] : m_empty;
}

int TSheetView::ActiveIndex() const
{
    const int i = m_tabs->currentIndex();
    return i >= 0 && i < m_book.Sheets.size() ? i : -1;
}

void TSheetView::SetActiveIndex(int index) { m_tabs->setCurrentIndex(index); }

// A std::set both sorts and drops duplicates, so the selected cells (3,1), (3,2) and (5,1) give
// the rows {3,5}.
QList<int> TSheetView::SelectedLines(bool rows) const
{
    std::set<int> lines;
    for (const QModelIndex& i : m_table->selectionModel()->selectedIndexes())
        lines.insert(rows ? i.row() : i.column());
    if (lines.empty() && m_table->currentIndex().isValid())
        lines.insert(rows ? m_table->currentIndex().row() : m_table->currentIndex().column());
    return QList<int>(lines.begin(), lines.end());
}

void TSheetView::InsertRows()
{
    // Inserts as many lines as are selected, before the first one: selecting rows 2, 5 and 6
    // inserts three rows at index 2.
    const QList<int> rows = SelectedLines(true);
    if (!rows.isEmpty())
        m_model->insertRows(rows.first(), static_cast<int>(rows.size()));
}

void TSheetView::RemoveRows()
{
    const QList<int> rows = SelectedLines(true);
    // Removal runs from the highest index down, so earlier removals do not shift the rows still to
    // go; removing 2 first would turn row 5 into 4.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        m_model->removeRows(*it, 1);
}

void TSheetView::InsertColumns()
{
    const QList<int> columns = SelectedLines(false);
    if (!columns.isEmpty())
        m_model->insertColumns(columns.first(), static_cast<int>(columns.size()));
}

void TSheetView::RemoveColumns()
{
    const QList<int> columns = SelectedLines(false);
    for (auto it = columns.rbegin(); it != columns.rend(); ++it)
        m_model->removeColumns(*it, 1);
}

TRuleTable::TRuleTable(const QString& captionHeading, QWidget* parent) : QWidget(parent)
{
    m_table = new QTableWidget(0, 2, this);
    m_table->setHorizontalHeaderLabels({captionHeading, QStringLiteral("数据")});
    // Item names are short but many: a caption column with room to breathe, the value filling the rest.
    m_table->horizontalHeader()->setMinimumSectionSize(140);
    m_table->setStyleSheet(QStringLiteral("QTableWidget::item { padding-left: 6px; }"));
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setDefaultSectionSize(30);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_table);
}

void TRuleTable::SetRules(const QStringList& captions, const QStringList& pickList)
{
    // Dropping to zero rows first discards every old caption item and combo box, so no row keeps a
    // widget from the previous rules.
    m_table->setRowCount(0);
    m_table->setRowCount(static_cast<int>(captions.size()));
    for (int r = 0; r < captions.size(); ++r) {
        auto* caption = new QTableWidgetItem(captions[r]);
        caption->setFlags(Qt::ItemIsEnabled);
        m_table->setItem(r, 0, caption);
        auto* value = new QComboBox(m_table);
        value->setEditable(true);
        // With NoInsert, typed text never enters the pick list; it stays only as the box's current
        // text, which Rules reads.
        value->setInsertPolicy(QComboBox::NoInsert);
        m_table->setCellWidget(r, 1, value);
    }
    SetPickList(pickList);
}

void TRuleTable::SetPickList(const QStringList& pickList)
{
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (auto* box = qobject_cast<QComboBox*>(m_table->cellWidget(r, 1))) {
            box->clear();
            box->addItems(pickList);
            // Index -1 and an empty edit text leave every value blank, so no rule silently takes
            // the first entry of the new list.
            box->setCurrentIndex(-1);
            box->setEditText(QString());
        }
}

QList<TRule> TRuleTable::Rules() const
{
    QList<TRule> rules;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const auto* box = qobject_cast<QComboBox*>(m_table->cellWidget(r, 1));
        // Each rule pairs the caption with the box's text, typed or picked; a row without a combo
        // box gets an empty value.
        rules.append({m_table->item(r, 0)->text(), box ? box->currentText() : QString()});
    }
    return rules;
}

void TRuleTable::SetValue(int row, const QString& value)
{
    if (auto* box = qobject_cast<QComboBox*>(m_table->cellWidget(row, 1)))
        box->setEditText(value);
}

} // namespace zq
