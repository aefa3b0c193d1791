/*
 * Shows the input order lines in a list widget and lets the user reorder them with the up and down
 * buttons, with auto arrange, or by dragging a line within the list. The dialog edits its own copy
 * of the lines through the InputOrder functions and then calls Fill, which rebuilds the list
 * widget and restores the selection. TZqOrderList turns mouse press, move and release into
 * StartDrag, DragOver and Drop. m_dragLine holds the drag state, and the red arrow label marks the
 * line a drop lands in front of. Run copies the edited lines back only when the dialog is
 * accepted.
 */
#include "view/InputOrderDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace zqv {

// The list: a press and a move beyond the drag distance drag the line within
// the list only; the release drops it.
class TZqOrderList : public QListWidget {
public:
    // The dialog is both the parent and the drag partner; as a friend class the list reads the
    // dialog's m_dragLine directly.
    explicit TZqOrderList(TfrmInputOrder* dlg) : QListWidget(dlg), m_dlg(dlg) {}

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // The base handler runs first, so a press still selects the line. A press on empty space
        // leaves m_pressLine at -1, and such a press never starts a drag.
        QListWidget::mousePressEvent(e);
        m_press = e->position().toPoint();
        m_pressLine = row(itemAt(m_press));
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const QPoint p = e->position().toPoint();
        // Moves without the left button, or after a press that was not on a line, are ignored.
        if (!(e->buttons() & Qt::LeftButton) || m_pressLine < 0)
            return;
        // Nothing starts until the pointer has gone the platform's drag distance from the press
        // point, so an ordinary click only selects.
        if (m_dlg->m_dragLine < 0) {
            if ((p - m_press).manhattanLength() < QApplication::startDragDistance())
                return;
            m_dlg->StartDrag(m_pressLine);
        }
        m_dlg->DragOver(p);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Drop rebuilds the list through Fill before the base release handler runs; m_pressLine is
        // reset in every case so the next move needs a new press.
        if (m_dlg->m_dragLine >= 0)
            m_dlg->Drop(e->position().toPoint());
        m_pressLine = -1;
        QListWidget::mouseReleaseEvent(e);
    }

private:
    TfrmInputOrder* m_dlg;
    QPoint m_press;
    int m_pressLine = -1;
};

TfrmInputOrder::TfrmInputOrder(QWidget* parent, std::vector<TInputOrder> lines)
    : QDialog(parent), m_lines(std::move(lines))
{
    setWindowTitle(QStringLiteral("输入顺序"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    m_list = new TZqOrderList(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_up = new QPushButton(QStringLiteral("上移(&U)"), this);
    m_down = new QPushButton(QStringLiteral("下移(&D)"), this);
    m_auto = new QPushButton(QStringLiteral("自动排列(&A)"), this);
    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    ok->setDefault(true);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_up, m_down, m_auto})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(20, 10, 10, 10); // room on the left for the drop marker
    lay->addWidget(m_list);
    lay->addLayout(buttons);

    // The drop marker: a small red arrow on a transparent ground, hidden until a drag.
    QPixmap arrow(10, 9);
    arrow.fill(Qt::transparent);
    {
        QPainter p(&arrow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::red);
        p.setPen(Qt::NoPen);
        // A triangle with its tip at (9, 4) pointing right, toward the list.
        p.drawPolygon(QPolygon({QPoint(0, 0), QPoint(9, 4), QPoint(0, 8)}));
    }
    m_marker = new QLabel(this);
    m_marker->setPixmap(arrow);
    m_marker->setAttribute(Qt::WA_TranslucentBackground);
    m_marker->resize(arrow.size());
    m_marker->hide();

    // Up looks only at the current row. After Fill(-1) that row is -1, so nothing moves.
    connect(m_up, &QPushButton::clicked, this, [this] {
        int sel = m_list->currentRow();
        if (MoveLineUp(m_lines, sel))
            Fill(sel);
    });
    connect(m_down, &QPushButton::clicked, this, [this] {
        // Down also requires the current item to be selected, so a current row without a selection
        // moves nothing.
        int sel = m_list->currentItem() && m_list->currentItem()->isSelected() ? m_list->currentRow() : -1;
        if (MoveLineDown(m_lines, sel))
            Fill(sel);
    });
    connect(m_auto, &QPushButton::clicked, this, [this] {
        // Auto arrange leaves no line selected.
        ArrangeByPosition(m_lines);
        Fill(-1);
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The list starts with no line selected.
    Fill(-1);
    resize(360, 320);
}

QListWidget* TfrmInputOrder::List() const { return m_list; }

bool TfrmInputOrder::Run(QWidget* parent, std::vector<TInputOrder>& lines)
{
    // The dialog works on a copy, so the caller's lines stay as they were on cancel or close.
    TfrmInputOrder dlg(parent, lines);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    lines = dlg.Lines();
    return true;
}

void TfrmInputOrder::Fill(int selected)
{
    m_list->clear();
    for (const TInputOrder& l : m_lines)
        m_list->addItem(l.Text());
    m_list->clearSelection();
    // An out-of-range index such as -1 leaves no current row.
    if (selected >= 0 && selected < m_list->count()) {
        m_list->setCurrentRow(selected);
        // Both the current row and the selection are set, which is what the down button checks
        // for.
        m_list->item(selected)->setSelected(true);
    } else {
        m_list->setCurrentRow(-1);
    }
}

void TfrmInputOrder::ShowMarkerAt(int line)
{
    QListWidgetItem* it = m_list->item(line);
    if (!it)
        return;
    const QRect r = m_list->visualItemRect(it);
    // The line's top edge is mapped from viewport to dialog coordinates, so the arrow's centre
    // sits on the boundary above the line, where a drop inserts. It lies in the 20 pixel left
    // margin, 2 pixels clear of the list.
    const QPoint top = m_list->viewport()->mapTo(this, r.topLeft());
    m_marker->move(m_list->x() - m_marker->width() - 2, top.y() - m_marker->height() / 2);
    m_marker->show();
    // The label was created before the list geometry settled; raising it keeps it above the list.
    m_marker->raise();
}

void TfrmInputOrder::StartDrag(int line)
{
    // An invalid line leaves m_dragLine at -1, so the next mouse move tries to start the drag
    // again.
    if (line < 0 || line >= int(m_lines.size()))
        return;
    m_dragLine = line;
    ShowMarkerAt(line);
}

void TfrmInputOrder::DragOver(QPoint listPos)
{
    // itemAt gives no item over empty space, and row of that is -1.
    const int line = m_list->row(m_list->itemAt(listPos));
    if (line >= 0)
        ShowMarkerAt(line); // over empty space the marker stays where it was
}

void TfrmInputOrder::Drop(QPoint listPos)
{
    if (m_dragLine < 0)
        return;
    // A release outside the viewport cancels the drag and leaves the order as it was.
    if (!m_list->viewport()->rect().contains(listPos)) { // lines move within the list only
        EndDrag();
        return;
    }
    // Over empty space below the lines onto is -1, and DropLine appends the line at the end.
    const int onto = m_list->row(m_list->itemAt(listPos));
    // Fill selects the moved line at its new index.
    Fill(DropLine(m_lines, m_dragLine, onto));
    EndDrag();
}

void TfrmInputOrder::EndDrag()
{
    m_dragLine = -1;
    m_marker->hide();
}

} // namespace zqv
