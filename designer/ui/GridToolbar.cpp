/*
 * Builds the vertical grid toolbar. Each command becomes an action of one of three kinds: plain, a
 * colour-palette menu or an alignment menu. Each action is recorded in m_actions under its
 * TGridCmd. Every trigger goes through Run, which passes the document, the current grid, the
 * question object, the hooks, the shared font and one argument to RunGridCommand. Run does nothing
 * without a grid, beeps on a false result and sends a zq::Error to OnError. The edit-mode menu
 * holds five radio items and four range commands, and ChooseMode keeps them in step with the
 * grid's CellEditMode.
 */
#include "designer/ui/GridToolbar.h"

#include "base/Error.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QWidgetAction>

using namespace zqd;

namespace {

// A toolbar picture: one character of the command in a small framed square.
QIcon GlyphIcon(const QString& glyph, QColor fill = QColor(0xF4, 0xF4, 0xF4))
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x60, 0x70, 0x80));
    p.setBrush(fill);
    // The 17-pixel square is inset by 1.5 so the frame's line stays inside the 20-pixel picture.
    p.drawRoundedRect(QRectF(1.5, 1.5, 17, 17), 3, 3);
    QFont f = QApplication::font();
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

QIcon SwatchIcon(QColor c)
{
    QPixmap pm(14, 14);
    pm.fill(c);
    QPainter p(&pm);
    p.setPen(Qt::gray);
    // Drawn with a pen, a 13×13 rectangle outlines the outermost pixels of the 14-pixel swatch.
    p.drawRect(0, 0, 13, 13);
    return QIcon(pm);
}

// 0x00BBGGRR from a Qt colour.
quint32 Bgr(QColor c) { return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16; }

} // namespace

// Until SetGrid gives a grid, every command does nothing.
TGridToolbar::TGridToolbar(zqv::TZqDesignDoc& doc, TGridQuestions& ask, QWidget* parent)
    : QToolBar(parent), m_doc(doc), m_ask(ask)
{
    setObjectName(QStringLiteral("tbarGrid"));
    setOrientation(Qt::Vertical);
    setMovable(false);
    setIconSize(QSize(20, 20));
    Add(TGridCmd::Font, QStringLiteral("字体"), QStringLiteral("字"));
    AddPalette(TGridCmd::BgColor, QStringLiteral("背景色"), QStringLiteral("背"));
    AddPalette(TGridCmd::TextColor, QStringLiteral("文字色"), QStringLiteral("色"));
    AddAlign();
    Add(TGridCmd::Merge, QStringLiteral("合并单元格"), QStringLiteral("并"));
    Add(TGridCmd::Unmerge, QStringLiteral("拆分单元格"), QStringLiteral("拆"));
    addSeparator();
    Add(TGridCmd::HeadRows, QStringLiteral("表头行数"), QStringLiteral("头"));
    Add(TGridCmd::BodyRows, QStringLiteral("表体行数"), QStringLiteral("体"));
    Add(TGridCmd::TailRows, QStringLiteral("表尾行数"), QStringLiteral("尾"));
    addSeparator();
    Add(TGridCmd::InsertCol, QStringLiteral("插入列"), QStringLiteral("插"));
    Add(TGridCmd::AppendCol, QStringLiteral("追加列"), QStringLiteral("追"));
    Add(TGridCmd::DeleteCols, QStringLiteral("删除列"), QStringLiteral("删"));
    Add(TGridCmd::EqualWidths, QStringLiteral("列宽相等"), QStringLiteral("宽"));
    Add(TGridCmd::EqualHeights, QStringLiteral("行高相等"), QStringLiteral("高"));
    addSeparator();
    Add(TGridCmd::CellType, QStringLiteral("单元格类型"), QStringLiteral("型"));
    Add(TGridCmd::SaveToPrtRec, QStringLiteral("保存打印记录"), QStringLiteral("存"));
    Add(TGridCmd::ReadOnly, QStringLiteral("设置或取消单元格只读选项"), QStringLiteral("读"));

    // The cell edit mode: five items as one radio group, then the range command of the mode.
    auto* menu = new QMenu(this);
    // The group makes the five mode items exclusive, so checking one unchecks the others.
    m_modeGroup = new QActionGroup(this);
    static const char* const modes[5] = {"编辑单元格文字", "编辑单元格别名", "编辑单元格数据源",
                                         "编辑单元格数据源分组标记", "编辑单元格存储选项"};
    // The index of each mode item is the CellEditMode value it stands for, 0 to 4.
    for (int i = 0; i < 5; ++i) {
        m_modes[i] = menu->addAction(QString::fromUtf8(modes[i]));
        m_modes[i]->setCheckable(true);
        m_modeGroup->addAction(m_modes[i]);
        connect(m_modes[i], &QAction::triggered, this, [this, i] { ChooseMode(i); });
    }
    menu->addSeparator();
    // Entry 0 of both tables is not used. The loop below starts at 1, so m_ranges[0] stays null
    // and mode 0 has no range command.
    static const char* const ranges[5] = {nullptr, "自动设置单元格别名", "批量设置单元格数据源",
                                          "自动设置单元格数据源分组标记", "批量设置单元格存储选项"};
    static const TGridCmd rangeCmds[5] = {TGridCmd::AutoAlias, TGridCmd::AutoAlias, TGridCmd::BatchDataSource,
                                          TGridCmd::AutoGroupFlag, TGridCmd::BatchStorage};
    for (int i = 1; i < 5; ++i) {
        m_ranges[i] = menu->addAction(QString::fromUtf8(ranges[i]));
        // Hidden until ChooseMode shows the one that belongs to the current mode.
        m_ranges[i]->setVisible(false);
        const TGridCmd cmd = rangeCmds[i];
        connect(m_ranges[i], &QAction::triggered, this, [this, cmd] { Run(cmd); });
        // Stored in m_actions so Action(cmd) finds range commands the same way as the buttons.
        m_actions[cmd] = m_ranges[i];
    }
    auto* modeButton = new QToolButton(this);
    modeButton->setIcon(GlyphIcon(QStringLiteral("模")));
    modeButton->setText(QStringLiteral("单元格编辑模式"));
    modeButton->setToolTip(QStringLiteral("设计期单元格编辑模式"));
    modeButton->setMenu(menu);
    // A click opens the menu at once instead of needing the arrow.
    modeButton->setPopupMode(QToolButton::InstantPopup);
    addWidget(modeButton);
    // setChecked does not emit triggered, so ChooseMode is not run here; all range items stay
    // hidden, as mode 0 needs.
    m_modes[0]->setChecked(true);
}

QAction* TGridToolbar::Add(TGridCmd cmd, const QString& caption, const QString& glyph)
{
    QAction* a = addAction(GlyphIcon(glyph), caption);
    connect(a, &QAction::triggered, this, [this, cmd] { Run(cmd); });
    m_actions[cmd] = a;
    return a;
}

QAction* TGridToolbar::AddPalette(TGridCmd cmd, const QString& caption, const QString& glyph)
{
    // A submenu holding a palette of colours; picking one runs the command with it.
    auto* menu = new QMenu(caption, this);
    auto* holder = new QWidget(menu);
    auto* grid = new QGridLayout(holder);
    grid->setSpacing(2);
    grid->setContentsMargins(4, 4, 4, 4);
    static const QRgb colours[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                                     0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    // The 16 swatches are laid out in two rows of 8: swatch i=9 goes to row 1, column 1.
    for (int i = 0; i < 16; ++i) {
        auto* b = new QToolButton(holder);
        const QColor c = QColor::fromRgb(colours[i]);
        b->setIcon(SwatchIcon(c));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, menu, cmd, c] {
            // A click on a widget inside a menu does not close the menu by itself. The menu is
            // closed before Run, so it is gone before any question the command asks.
            menu->close();
            // The colour goes to the command as 0x00BBGGRR: the palette's 0xFF0000 (red) becomes
            // 0x0000FF.
            Run(cmd, Bgr(c));
        });
        grid->addWidget(b, i / 8, i % 8);
    }
    auto* wa = new QWidgetAction(menu);
    wa->setDefaultWidget(holder);
    menu->addAction(wa);
    QAction* a = menu->menuAction();
    a->setIcon(GlyphIcon(glyph));
    a->setToolTip(caption);
    addAction(a);
    if (auto* b = qobject_cast<QToolButton*>(widgetForAction(a)))
        b->setPopupMode(QToolButton::InstantPopup);
    m_actions[cmd] = a;
    return a;
}

QAction* TGridToolbar::AddAlign()
{
    auto* menu = new QMenu(QStringLiteral("对齐"), this);
    auto* holder = new QWidget(menu);
    auto* grid = new QGridLayout(holder);
    grid->setSpacing(2);
    grid->setContentsMargins(4, 4, 4, 4);
    // Two rows of three: 0 to 2 are left, centre and right; 3 to 5 are top, middle and bottom. The
    // index itself is the command's argument, so the bottom button (row 1, column 2) passes 5.
    static const char* const glyphs[6] = {"左", "中", "右", "上", "中", "下"};
    static const char* const tips[6] = {"居左", "居中", "居右", "居上", "居中", "居下"};
    for (int i = 0; i < 6; ++i) {
        auto* b = new QToolButton(holder);
        b->setIcon(GlyphIcon(QString::fromUtf8(glyphs[i])));
        b->setToolTip(QString::fromUtf8(tips[i]));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, menu, i] {
            menu->close();
            Run(TGridCmd::Align, static_cast<quint32>(i));
        });
        grid->addWidget(b, i / 3, i % 3);
    }
    auto* wa = new QWidgetAction(menu);
    wa->setDefaultWidget(holder);
    menu->addAction(wa);
    QAction* a = menu->menuAction();
    a->setIcon(GlyphIcon(QStringLiteral("齐")));
    a->setToolTip(QStringLiteral("对齐"));
    addAction(a);
    if (auto* b = qobject_cast<QToolButton*>(widgetForAction(a)))
        b->setPopupMode(QToolButton::InstantPopup);
    m_actions[TGridCmd::Align] = a;
    return a;
}

void TGridToolbar::SetGrid(TZQGridEx* grid)
{
    m_grid = grid;
    // A null grid leaves the mode items as they were.
    if (grid)
        ChooseMode(grid->CellEditMode);
}

void TGridToolbar::ChooseMode(int mode)
{
    // Out-of-range modes are pinned to 0 to 4: 7 becomes 4 and -1 becomes 0.
    mode = std::clamp(mode, 0, 4);
    // Only the range command of the chosen mode is shown, and mode 0 hides all four.
    for (int i = 1; i < 5; ++i)
        m_ranges[i]->setVisible(i == mode);
    m_modes[mode]->setChecked(true);
    // The grid is written only when its mode differs, so the call from SetGrid, which passes the
    // grid's own mode, changes nothing in the document.
    if (m_grid && m_grid->CellEditMode != mode)
        SetCellEditMode(m_doc, *m_grid, mode);
}

void TGridToolbar::Run(TGridCmd cmd, quint32 arg)
{
    if (!m_grid)
        return;
    try {
        // LastFont points at m_ownFont unless the owner points it elsewhere, so a font is always
        // passed.
        if (!RunGridCommand(m_doc, *m_grid, cmd, m_ask, Hooks, *LastFont, arg))
            QApplication::beep();
    } catch (const zq::Error& e) {
        if (OnError)
            OnError(e.message());
    }
}
