/*
 * Implements a property inspector. It paints groups of property rows into one custom widget inside
 * a scroll area, and floats a single line edit plus a dialog or drop button over the selected row.
 * TframeInsp holds the state: the rows built from the selected items, the selected flat line, the
 * splitter, and the expanded flags, remembered by group caption. TInspList only passes painting,
 * mouse and keys on to TframeInsp. A heading takes one line and its rows follow when it is
 * expanded. Changing the selection first commits any typed value through SetRowText. The
 * document's selection, item-removal and modification signals rebuild, clear or refresh the rows,
 * and TInspDialogs wraps the Qt dialogs that editing asks through.
 */
#include "designer/ui/PropertySheet.h"

#include "base/Error.h"
#include "base/UserFolders.h"
#include "designer/ui/CellTypeDialog.h"
#include "designer/ui/FontDialog.h"
#include "designer/ui/GridToolbar.h"
#include "model/ZqGrid.h"
#include "view/DesignDoc.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

using namespace zqd;

// ---- geometry

QRect TInspGeometry::EditorRect(int line, int rowHeight, int splitter, int clientWidth, TPropEditor kind)
{
    // Typed editors take the full width right of the splitter, less 2 pixels; the other kinds
    // leave 18 pixels for their button. For example, with splitter 100 and client width 300, a
    // typed editor is 198 wide and the others 182.
    const int x = splitter + 2;
    const int w = clientWidth - splitter - (kind == peTyped ? 2 : 18);
    const int h = rowHeight - (kind == peTyped ? 1 : 2);
    return QRect(x, line * rowHeight, w, h);
}

QRect TInspGeometry::ButtonRect(int line, int rowHeight, int clientWidth)
{
    return QRect(clientWidth - kButton, line * rowHeight, kButton, rowHeight - 1);
}

QSize TInspGeometry::PopupSize(int entries, int itemHeight, int paintWidth, int splitter)
{
    // Below the kMaxPopup cap, the height is entries × itemHeight + 2; for example, 3 entries of
    // 18 pixels give 56.
    return QSize(paintWidth - splitter - 1, std::min(entries, kMaxPopup) * itemHeight + 2);
}

// ---- the painted list

class TInspList : public QWidget {
public:
    // Mouse tracking lets ListMove set the split cursor without a button held. The opaque-paint
    // flag skips erasing the background, because PaintList fills the whole list first.
    explicit TInspList(TframeInsp& frame, QWidget* parent) : QWidget(parent), m_frame(frame)
    {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // Painted into a back buffer and copied in one piece.
        QPixmap buffer(size() * devicePixelRatioF());
        // The buffer is sized in device pixels and tagged with the ratio, so text stays sharp on
        // high-density screens.
        buffer.setDevicePixelRatio(devicePixelRatioF());
        {
            // The painter must end before the buffer is copied, hence the inner block.
            QPainter p(&buffer);
            p.setFont(font());
            m_frame.PaintList(p, e->rect());
        }
        QPainter(this).drawPixmap(0, 0, buffer);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_frame.ListPress(e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        m_frame.ListMove(e->position().toPoint(), e->buttons() & Qt::LeftButton);
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_frame.ListRelease(); }
    // Tab, Return and Enter pass delta 0. That commits, keeps the current line, and puts the focus
    // into its editor.
    void keyPressEvent(QKeyEvent* e) override
    {
        switch (e->key()) {
        case Qt::Key_Up: m_frame.MoveSelection(-1); break;
        case Qt::Key_Down: m_frame.MoveSelection(1); break;
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter: m_frame.MoveSelection(0); break;
        default: QWidget::keyPressEvent(e);
        }
    }
    bool focusNextPrevChild(bool) override { return false; } // Tab goes into the editor, above

private:
    TframeInsp& m_frame;
};

// ---- in-place editor

void TMyInspEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // A popup of our own (the pick list) takes the focus without ending the edit.
    if (e->reason() != Qt::PopupFocusReason && OnLeave)
        OnLeave();
}

// Return or Enter commits through OnLeave, and Up or Down moves rows through OnMove; each swallows
// the key. When a handler is unset, as after the inspector's destructor runs, the key falls
// through to QLineEdit.
void TMyInspEdit::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && OnLeave) {
        OnLeave();
        return;
    }
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && OnMove) {
        OnMove(e->key() == Qt::Key_Up ? -1 : 1);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ---- the real dialogs

std::optional<TFontChoice> TInspDialogs::ChooseFont(const TFontChoice& start, bool styles)
{
    // When styles is false, bold and italic are dropped from the starting font, yet the result
    // still reports the chosen ones. Sizes below 1 become 1 in both directions.
    QFont f(start.name, std::max(start.size, 1));
    f.setBold(styles && start.bold);
    f.setItalic(styles && start.italic);
    const std::optional<QFont> chosen = AskFont(m_parent, f, false);
    if (!chosen)
        return std::nullopt;
    return TFontChoice{chosen->family(), std::max(1, chosen->pointSize()), chosen->bold(), chosen->italic()};
}

// Same as the overload above, but it always keeps the styles and also carries underline.
std::optional<TFontChoice> TInspDialogs::ChooseFont(const TFontChoice& start)
{
    QFont f(start.name, std::max(start.size, 1));
    f.setBold(start.bold);
    f.setItalic(start.italic);
    f.setUnderline(start.underline);
    const std::optional<QFont> chosen = AskFont(m_parent, f, true);
    if (!chosen)
        return std::nullopt;
    return TFontChoice{chosen->family(), std::max(1, chosen->pointSize()), chosen->bold(), chosen->italic(),
                       chosen->underline()};
}

std::optional<quint32> TInspDialogs::ChooseColor(quint32 start)
{
    // The quint32 holds red in the low byte, then green, then blue. For example, 0x00FF8040 opens
    // the dialog on red 0x40, green 0x80 and blue 0xFF, and the choice is packed back the same
    // way. A cancelled dialog gives an invalid colour, and so nullopt.
    const QColor s(start & 0xFF, (start >> 8) & 0xFF, (start >> 16) & 0xFF);
    const QColor c = QColorDialog::getColor(s, m_parent);
    if (!c.isValid())
        return std::nullopt;
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

QString TInspDialogs::OpenFile(const QString& filter)
{
    return QFileDialog::getOpenFileName(m_parent, QString(), zq::documentsFolder(), filter);
}

// text is both the starting value and the result, and it changes only on OK.
bool TInspDialogs::InputText(const QString& caption, const QString& prompt, QString& text)
{
    bool ok = false;
    const QString t = QInputDialog::getText(m_parent, caption, prompt, QLineEdit::Normal, text, &ok);
    if (ok)
        text = t;
    return ok;
}

void TInspDialogs::ShowError(const QString& text) { QMessageBox::critical(m_parent, QStringLiteral("提示"), text); }
void TInspDialogs::ShowMessage(const QString& text)
{
    QMessageBox::information(m_parent, QStringLiteral("消息"), text);
}

// Yes gives true, No gives false, and Cancel gives nullopt.
std::optional<bool> TInspDialogs::AskYesNoCancel(const QString& text)
{
    const auto b = QMessageBox::question(m_parent, QStringLiteral("提示"), text,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (b == QMessageBox::Cancel)
        return std::nullopt;
    return b == QMessageBox::Yes;
}

// The form is replaced only when the dialog is accepted.
bool TInspDialogs::EditCellType(TCellTypeForm& form)
{
    TfrmCellType dlg(form, m_parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    form = dlg.Form();
    return true;
}

// ---- the inspector

TframeInsp::TframeInsp(zqv::TZqDesignDoc& doc, TInspDialogs* ask, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_ask(ask)
{
    // Without dialogs from the caller, the frame owns its own through m_ownAsk. This must come
    // first, because the grid toolbar below takes *m_ask.
    if (!m_ask) {
        m_ownAsk = std::make_unique<TInspDialogs>(this);
        m_ask = m_ownAsk.get();
    }
    setObjectName(QStringLiteral("frameInsp"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_gridBar = new TGridToolbar(doc, *m_ask, this);
    m_gridBar->OnError = [this](const QString& text) { ShowError(text); };
    m_gridBar->hide();
    layout->addWidget(m_gridBar);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new TInspList(*this, m_scroll);
    m_scroll->setWidget(m_list);
    layout->addWidget(m_scroll, 1);
    // Resizes of the viewport reach eventFilter, so the rows and editor follow width changes the
    // frame's own resize does not see.
    m_scroll->viewport()->installEventFilter(this);

    m_rowHeight = QFontMetrics(font()).height() + 4; // the text height of "Wg" plus 4

    m_edit = new TMyInspEdit(m_list);
    m_edit->setFrame(false);
    m_edit->hide();
    // Errors from a commit on focus loss or Enter are shown here instead of leaving the event
    // handler.
    m_edit->OnLeave = [this] {
        try {
            Commit();
        } catch (const zq::Error& e) {
            ShowError(e.message());
        }
    };
    m_edit->OnMove = [this](int delta) { MoveSelection(delta); };
    m_ellipsis = new QToolButton(m_list);
    m_ellipsis->setText(QStringLiteral("..."));
    m_ellipsis->setFocusPolicy(Qt::NoFocus);
    m_ellipsis->hide();
    connect(m_ellipsis, &QToolButton::clicked, this, [this] { EditClicked(); });
    m_drop = new QToolButton(m_list);
    m_drop->setArrowType(Qt::DownArrow);
    m_drop->setFocusPolicy(Qt::NoFocus);
    m_drop->hide();
    // Both signals are used: pressed runs before clicked, so DropPressed can flag a press that
    // just closed the popup, and DropClicked then skips reopening it.
    connect(m_drop, &QToolButton::pressed, this, [this] { DropPressed(); });
    connect(m_drop, &QToolButton::clicked, this, [this] { DropClicked(); });

    // The pick list: a borderless window that closes when it loses activation.
    m_popup = new QListWidget(this);
    m_popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    m_popup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_popup->hide();
    connect(m_popup, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { PopupChosen(it->text()); });
    m_popup->installEventFilter(this);

    // The order of these three pushes matters, because the destructor disconnects them by index 0,
    // 1 and 2.
    m_connections.push_back(m_doc.SelectionChanged.Connect([this] { ShowItems(m_doc.Selection()); }));
    // The item pointers and rows are dropped at once, so nothing reads items that are going away;
    // the grid toolbar releases its grid too.
    m_connections.push_back(m_doc.ItemsGoing.Connect([this] {
        m_items.clear();
        m_groups.clear();
        m_selected = -1;
        m_gridBar->SetGrid(nullptr);
    }));
    m_connections.push_back(m_doc.Modified.Connect([this] { RefreshValues(); }));
    ShowItems(m_doc.Selection());
}

TframeInsp::~TframeInsp()
{
    // The editor's focus-out must not commit into a closing inspector.
    m_edit->OnLeave = nullptr;
    m_edit->OnMove = nullptr;
    m_doc.SelectionChanged.Disconnect(m_connections[0]);
    m_doc.ItemsGoing.Disconnect(m_connections[1]);
    m_doc.Modified.Disconnect(m_connections[2]);
}

QWidget* TframeInsp::ListArea() const { return m_list; }

int TframeInsp::ClientWidth() const { return m_scroll->viewport()->width(); }

// Each group from SheetOf gets rows showing the first item's text. A group keeps the expanded
// state the user last gave its caption, or else its default. The selection is reset to none.
void TframeInsp::ShowItems(const std::vector<TZqItem*>& items)
{
    m_popup->hide();
    // A value typed for the items shown so far goes to them before they leave the inspector.
    try {
        Commit();
    } catch (const zq::Error& e) {
        m_ask->ShowError(e.message());
    }
    m_edit->setModified(false);
    m_items = items;
    m_groups.clear();
    for (const TPropGroupDef& g : SheetOf(items)) {
        const auto kept = m_expanded.find(g.caption);
        Group group{g.caption, kept == m_expanded.end() ? g.expanded : kept->second, {}};
        for (const TPropDef* d : g.rows)
            group.rows.push_back({d, ShownText(*d, *items.front())});
        m_groups.push_back(std::move(group));
    }
    m_selected = -1;
    // The grid toolbar appears only when exactly one item is selected and it is a grid.
    auto* grid = items.size() == 1 ? dynamic_cast<TZQGridEx*>(items.front()) : nullptr;
    m_gridBar->SetGrid(grid);
    m_gridBar->setVisible(grid != nullptr);
    layout()->activate(); // the list's width follows the toolbar at once
    // The splitter is reset after activate, because it depends on whether the toolbar is shown.
    ResetSplitter();
    Relayout();
}

// Values are reread from the first item. The editor's text is replaced only when it holds no
// uncommitted typing, so a document change does not erase what the user is entering.
void TframeInsp::RefreshValues()
{
    if (m_items.empty())
        return;
    for (Group& g : m_groups)
        for (Row& r : g.rows)
            r.value = ShownText(*r.def, *m_items.front());
    if (const Row* r = SelectedRow(); r && !m_edit->isModified())
        m_edit->setText(r->value);
    m_list->update();
}

void TframeInsp::ResetSplitter()
{
    // isVisibleTo(this) is used instead of isVisible, so the answer holds even before the frame
    // itself is shown.
    const int tb = m_gridBar->isVisibleTo(this) ? m_gridBar->sizeHint().width() : 0;
    m_splitter = TInspGeometry::Splitter(width(), tb);
}

void TframeInsp::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    ResetSplitter();
    Relayout();
}

bool TframeInsp::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_popup && e->type() == QEvent::Hide)
        m_popupClosed.start(); // closed by a choice or by losing activation
    if (watched == m_scroll->viewport() && e->type() == QEvent::Resize)
        Relayout(); // the grid toolbar or a scroll bar came or went: the rows span the new width
    return QWidget::eventFilter(watched, e);
}

// For example, two groups with 3 and 4 rows, the second collapsed, give 1+3 + 1 = 5 lines.
int TframeInsp::LineCount() const
{
    int n = 0;
    for (const Group& g : m_groups)
        n += 1 + (g.expanded ? static_cast<int>(g.rows.size()) : 0);
    return n;
}

TframeInsp::Line TframeInsp::LineAt(int line) const
{
    if (line < 0)
        return {};
    for (int gi = 0; gi < static_cast<int>(m_groups.size()); ++gi) {
        const Group& g = m_groups[static_cast<size_t>(gi)];
        if (line == 0)
            return {gi, -1};
        --line;
        const int rows = g.expanded ? static_cast<int>(g.rows.size()) : 0;
        if (line < rows)
            return {gi, line};
        line -= rows;
    }
    return {};
}

// An empty rowCaption finds the group's heading. The result is -1 when nothing matches, which
// includes rows of a collapsed group, since those have no line.
int TframeInsp::LineOf(const QString& groupCaption, const QString& rowCaption) const
{
    for (int l = 0; l < LineCount(); ++l) {
        const Line at = LineAt(l);
        const Group& g = m_groups[static_cast<size_t>(at.group)];
        if (g.caption != groupCaption)
            continue;
        if (at.row < 0 ? rowCaption.isEmpty() : g.rows[static_cast<size_t>(at.row)].def->caption == rowCaption)
            return l;
    }
    return -1;
}

QString TframeInsp::ValueText(int line) const
{
    const Line at = LineAt(line);
    if (at.row < 0)
        return {};
    return m_groups[static_cast<size_t>(at.group)].rows[static_cast<size_t>(at.row)].value;
}

const TPropDef* TframeInsp::RowDef(int line) const
{
    const Line at = LineAt(line);
    if (at.row < 0)
        return nullptr;
    return m_groups[static_cast<size_t>(at.group)].rows[static_cast<size_t>(at.row)].def;
}

// Null when nothing is selected or when a heading is selected.
TframeInsp::Row* TframeInsp::SelectedRow()
{
    const Line at = LineAt(m_selected);
    if (at.row < 0)
        return nullptr;
    return &m_groups[static_cast<size_t>(at.group)].rows[static_cast<size_t>(at.row)];
}

TPropEditor TframeInsp::KindOf(const Row& r) const { return EditorWith(*r.def, Hooks); }

// Hides the floating controls, sizes the list to its lines (at least 1 pixel high), then places
// the editor, and for dialog or list rows its button, over the selected row. Setting the row's
// value and clearing the modified flag replaces any text typed but not committed. focus is needed
// only when the editor should take the keys.
void TframeInsp::Relayout(bool focus)
{
    m_edit->hide();
    m_ellipsis->hide();
    m_drop->hide();
    const int cw = ClientWidth();
    m_list->resize(cw, std::max(LineCount() * m_rowHeight, 1));
    if (const Row* r = SelectedRow()) {
        const TPropEditor kind = KindOf(*r);
        QRect editor = TInspGeometry::EditorRect(m_selected, m_rowHeight, m_splitter, cw, kind);
        if (kind != peTyped) {
            // The style may need a wider button than the usual 16 pixels for its arrow
            // or dots: the button grows to the left and the editor gives way.
            QToolButton* b = kind == peDialog ? m_ellipsis : m_drop;
            QRect button = TInspGeometry::ButtonRect(m_selected, m_rowHeight, cw);
            const int extra = std::max(0, b->minimumSizeHint().width() - button.width());
            button.setLeft(button.left() - extra);
            editor.setWidth(editor.width() - extra);
            b->setGeometry(button);
            b->show();
        }
        m_edit->setGeometry(editor);
        m_edit->setText(r->value);
        // Dialog and list rows are read-only in place; their values change only through the button
        // or the pick list.
        m_edit->setReadOnly(kind != peTyped);
        m_edit->setModified(false);
        m_edit->setCursorPosition(0);
        m_edit->show();
        if (focus)
            m_edit->setFocus();
    }
    m_list->update();
}

// The damaged rect is ignored, and everything is repainted. A heading fills the full width in the
// button colour. A row shows its caption left of the splitter and its value right of it, and the
// indent column and the selected caption cell share the heading colour.
void TframeInsp::PaintList(QPainter& p, const QRect&)
{
    const QPalette pal = palette();
    const QColor face = pal.color(QPalette::Button), window = pal.color(QPalette::Base);
    const int w = m_list->width();
    p.fillRect(m_list->rect(), window);
    const QFontMetrics fm = p.fontMetrics();
    const auto text = [&](const QRect& r, const QString& s) {
        p.setPen(pal.color(QPalette::Text));
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   fm.elidedText(s, Qt::ElideRight, r.width()));
    };
    int line = 0;
    for (const Group& g : m_groups) {
        const int top = line * m_rowHeight;
        p.fillRect(QRect(0, top, w, m_rowHeight), face);
        // The expand glyph: a boxed plus or minus.
        const QRect glyph(2, top + 2 + (m_rowHeight - 13) / 2, 9, 9);
        p.setPen(Qt::gray);
        p.setBrush(window);
        p.drawRect(glyph.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        p.drawLine(glyph.left() + 2, glyph.center().y(), glyph.right() - 2, glyph.center().y());
        if (!g.expanded)
            p.drawLine(glyph.center().x(), glyph.top() + 2, glyph.center().x(), glyph.bottom() - 2);
        QFont bold = p.font();
        bold.setBold(true);
        // save and restore keep the bold font from reaching the rows painted after it.
        p.save();
        p.setFont(bold);
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(QRect(16, top, w - 18, m_rowHeight), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetrics(bold).elidedText(g.caption, Qt::ElideRight, w - 18));
        p.restore();
        p.setPen(Qt::black);
        p.drawLine(0, top + m_rowHeight - 1, w, top + m_rowHeight - 1);
        ++line;
        if (!g.expanded)
            continue;
        for (const Row& r : g.rows) {
            const int y = line * m_rowHeight;
            p.fillRect(QRect(0, y, TInspGeometry::kIndent, m_rowHeight), face);
            p.fillRect(QRect(TInspGeometry::kIndent, y, m_splitter - TInspGeometry::kIndent, m_rowHeight),
                       line == m_selected ? face : window);
            text(QRect(16, y, m_splitter - 18, m_rowHeight - 1), r.def->caption);
            text(QRect(m_splitter + 2, y, w - m_splitter - 4, m_rowHeight - 1), r.value);
            p.setPen(QColor(0xA0, 0xA0, 0xA0));
            p.drawLine(TInspGeometry::kIndent, y + m_rowHeight - 1, w, y + m_rowHeight - 1);
            p.drawLine(m_splitter, y, m_splitter, y + m_rowHeight - 1);
            ++line;
        }
    }
}

// A press in the split zone, within the painted lines, starts a splitter drag and neither commits
// nor selects. If a commit fails, the old selection stays, so the value can be corrected. Clicking
// a heading left of kIndent toggles it and remembers the new state by caption.
void TframeInsp::ListPress(QPoint p)
{
    if (TInspGeometry::InSplitZone(p.x(), m_splitter) && p.y() < LineCount() * m_rowHeight) {
        m_dragging = true;
        return;
    }
    try {
        Commit(); // a pending typed value goes in first
    } catch (const zq::Error& e) {
        ShowError(e.message());
        return;
    }
    // A press below the last line changes nothing, although the commit has already run.
    const int line = p.y() / m_rowHeight;
    if (line < 0 || line >= LineCount())
        return;
    const Line at = LineAt(line);
    m_selected = line;
    if (at.row < 0 && p.x() < TInspGeometry::kIndent) {
        Group& g = m_groups[static_cast<size_t>(at.group)];
        g.expanded = !g.expanded;
        m_expanded[g.caption] = g.expanded;
    }
    Relayout(true);
}

void TframeInsp::MoveSelection(int delta)
{
    if (LineCount() == 0)
        return;
    try {
        Commit();
    } catch (const zq::Error& e) {
        ShowError(e.message());
        return;
    }
    m_selected = std::clamp(m_selected < 0 ? 0 : m_selected + delta, 0, LineCount() - 1);
    Relayout(true);
    if (!m_edit->isVisible())
        m_list->setFocus(); // a group heading: the list keeps the keys
    // Scrolls so the middle of the selected row is visible, with one row height of margin.
    m_scroll->ensureVisible(0, m_selected * m_rowHeight + m_rowHeight / 2, 0, m_rowHeight);
}

// During a drag, the splitter moves only where SplitterAccepts allows for the current width.
// Without a drag, only the cursor shape changes.
void TframeInsp::ListMove(QPoint p, bool buttonDown)
{
    if (m_dragging && buttonDown) {
        if (TInspGeometry::SplitterAccepts(p.x(), ClientWidth())) {
            m_splitter = p.x();
            Relayout();
        }
        return;
    }
    m_list->setCursor(TInspGeometry::InSplitZone(p.x(), m_splitter) ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TframeInsp::ListRelease() { m_dragging = false; }

// Writes only from a visible, modified editor on a typed row while items exist. The modified flag
// is cleared before the write and set again if it throws, so a refused value stays pending and the
// caller shows the error.
void TframeInsp::Commit()
{
    Row* r = SelectedRow();
    if (!r || !m_edit->isVisible() || !m_edit->isModified() || KindOf(*r) != peTyped || m_items.empty())
        return;
    const QString text = m_edit->text();
    m_edit->setModified(false);
    const TPropDef* def = r->def;
    try {
        const TPropResult res = SetRowText(m_doc, *def, m_items, text);
        // The edit may have rebuilt the rows (an undo step replaced nothing, but stay careful).
        if (Row* again = SelectedRow(); again && again->def == def) {
            again->value = res.shown;
            m_edit->setText(res.shown);
            m_edit->setModified(false);
        }
        m_list->update();
    } catch (const zq::Error&) {
        m_edit->setModified(true);
        throw;
    }
}

// After the message, the rejected text is selected and focused so it can be retyped.
void TframeInsp::ShowError(const QString& text)
{
    m_ask->ShowError(text);
    if (m_edit->isVisible()) {
        m_edit->selectAll();
        m_edit->setFocus();
    }
}

// EditRow runs the row's dialog, and nullopt leaves the row's text as it was. The row is found
// again and updated only if the same definition is still selected.
void TframeInsp::EditClicked()
{
    Row* r = SelectedRow();
    if (!r || m_items.empty())
        return;
    const TPropDef* def = r->def;
    try {
        if (const std::optional<QString> shown = EditRow(m_doc, *def, m_items, *m_ask, Hooks)) {
            if (Row* again = SelectedRow(); again && again->def == def) {
                again->value = *shown;
                m_edit->setText(*shown);
            }
        }
    } catch (const zq::Error& e) {
        ShowError(e.message());
    }
    m_list->update();
}

void TframeInsp::DropPressed()
{
    // The press that closed the open list (by taking its activation) must not open it again.
    if (m_popupClosed.isValid() && m_popupClosed.elapsed() < 100)
        m_suppressDrop = true;
}

void TframeInsp::DropClicked()
{
    // The flag covers exactly one click, which is consumed here.
    if (m_suppressDrop) {
        m_suppressDrop = false;
        return;
    }
    OpenPickList();
}

// The list is sized from the first entry's height and gets a scroll bar only past kMaxPopup
// entries. The current value is preselected when it is among the choices, and the list opens just
// below the editor, 3 pixels to the left.
void TframeInsp::OpenPickList()
{
    const Row* r = SelectedRow();
    if (!r)
        return;
    m_popup->clear();
    const QStringList choices = PickList(*r->def);
    m_popup->addItems(choices);
    const int itemHeight = std::max(m_popup->sizeHintForRow(0), 1);
    const QSize size = TInspGeometry::PopupSize(static_cast<int>(choices.size()), itemHeight, m_list->width(),
                                                m_splitter);
    m_popup->resize(size);
    m_popup->setVerticalScrollBarPolicy(choices.size() > TInspGeometry::kMaxPopup ? Qt::ScrollBarAlwaysOn
                                                                                  : Qt::ScrollBarAlwaysOff);
    const int at = static_cast<int>(choices.indexOf(r->value));
    m_popup->setCurrentRow(at);
    if (at >= 0)
        m_popup->scrollToItem(m_popup->item(at));
    m_popup->move(m_list->mapToGlobal(m_edit->geometry().bottomLeft() + QPoint(-3, 1)));
    m_popup->show();
    m_popup->setFocus();
}

// A chosen value is written at once, not through Commit, so the editor's modified flag plays no
// part, and errors are shown here.
void TframeInsp::PopupChosen(const QString& text)
{
    m_popup->hide();
    m_popupClosed.start();
    Row* r = SelectedRow();
    if (!r)
        return;
    m_edit->setText(text);
    const TPropDef* def = r->def;
    try {
        const TPropResult res = SetRowText(m_doc, *def, m_items, text);
        if (Row* again = SelectedRow(); again && again->def == def) {
            again->value = res.shown;
            m_edit->setText(res.shown);
        }
    } catch (const zq::Error& e) {
        ShowError(e.message());
    }
    m_list->update();
}
