/*
 * Builds the stay-on-top tool window: a six-column grid of pipe-shape buttons plus an "其他" menu of
 * stock pictures, a sixteen-cell colour palette, and a switch square with its caption. The
 * settings are loaded from the path once in the constructor, changed in place by the colour cells
 * and the switch, and written back together with the window position in the destructor. Shape and
 * colour clicks pass the chosen colour index and the switch state to the surface's document.
 * ShowSwitch repaints both the switch and the palette from the settings, so each change to the
 * settings is followed by a call to it.
 */
#include "designer/ui/CreateItemToolWindow.h"

#include "base/Error.h"
#include "designer/DesignerQuestions.h"
#include "designer/ui/WidgetQuestions.h"
#include "view/ZqWnd.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A label that reports clicks (the switch square and its caption).
class TClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Set after construction; while it is empty, presses are ignored.
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // Only a left-button press calls the handler.
        if (OnClick && e->button() == Qt::LeftButton)
            OnClick();
    }
};
} // namespace

TfrmCreateItemTool::TfrmCreateItemTool(QWidget* parent, TZqWnd& surface, TDesignerQuestions& q, QString settingsPath)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_surface(surface), m_q(q), m_path(std::move(settingsPath))
{
    setWindowTitle(QStringLiteral("创建元素"));
    m_settings = TCreateToolSettings::Load(m_path);
    auto* v = new QVBoxLayout(this);
    auto* shapes = new QGridLayout;
    shapes->setSpacing(2);
    // Button i takes glyph i and reads the names list at the same index for its tooltip. At six
    // buttons per row, glyph 7 lands at row 1, column 1.
    const QStringList glyphs = PipeShapeGlyphs();
    for (int i = 0; i < glyphs.size(); ++i) {
        auto* b = new QToolButton;
        b->setText(glyphs[i]);
        b->setFixedSize(28, 28);
        b->setToolTip(PipeShapeNames()[i]);
        connect(b, &QToolButton::clicked, this, [this, i] { ShapeClicked(i); });
        shapes->addWidget(b, i / 6, i % 6);
    }
    auto* other = new QToolButton;
    other->setText(QStringLiteral("其他"));
    other->setFixedHeight(28);
    other->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(other);
    // Each stock picture file becomes a menu entry captioned by its base name. A zq::Error from
    // adding the picture is shown as a notice and does not escape the slot.
    for (const QString& file : StockPictures()) {
        connect(menu->addAction(QFileInfo(file).completeBaseName()), &QAction::triggered, this, [this, file] {
            try {
                AddStockPicture(m_surface.Document(), file);
            } catch (const zq::Error& e) {
                m_q.ShowInfo(QStringLiteral("提示"), e.message());
            }
        });
    }
    // An empty menu would open as nothing, so a disabled entry says there are no pictures.
    if (menu->isEmpty())
        menu->addAction(QStringLiteral("(没有图片)"))->setEnabled(false);
    other->setMenu(menu);
    // The 其他 button is fixed at row 1, column 5 of the shape grid.
    shapes->addWidget(other, 1, 5);
    v->addLayout(shapes);

    auto* colors = new QGridLayout;
    colors->setSpacing(2);
    // Sixteen palette cells, eight per row. Cell i stands for colour index i, which ColorClicked
    // stores as PipeColor.
    for (int i = 0; i < 16; ++i) {
        auto* cell = new TClickLabel;
        cell->setFixedSize(16, 16);
        cell->OnClick = [this, i] { ColorClicked(i); };
        m_colorCells.append(cell);
        colors->addWidget(cell, i / 8, i % 8);
    }
    v->addLayout(colors);

    auto* switchRow = new QHBoxLayout;
    auto* square = new TClickLabel;
    square->setFixedSize(12, 12);
    m_switch = square;
    auto* caption = new TClickLabel(QStringLiteral("可编辑已选项"));
    // The square and the caption share one toggle, so clicking either one flips PriorityEditItem
    // and redraws the switch.
    auto toggle = [this] {
        m_settings.PriorityEditItem = !m_settings.PriorityEditItem;
        ShowSwitch();
    };
    square->OnClick = toggle;
    caption->OnClick = toggle;
    switchRow->addWidget(square);
    switchRow->addWidget(caption);
    switchRow->addStretch();
    v->addLayout(switchRow);
    // Paints the switch and the palette from the loaded settings before the window is first shown.
    ShowSwitch();
    // Restores the saved position. The fixed-size constraint then keeps the window at its layout's
    // size hint.
    move(m_settings.Left, m_settings.Top);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TfrmCreateItemTool::~TfrmCreateItemTool()
{
    // The position is read at destruction, so the saved settings hold where the window was last
    // left.
    m_settings.Left = pos().x();
    m_settings.Top = pos().y();
    try {
        m_settings.Save(m_path);
    } catch (const zq::Error&) {
        // The tool's position and colour are a convenience: a read-only configuration folder loses them.
    }
}

void TfrmCreateItemTool::ShowSwitch()
{
    // A red fill marks the switch as on, a white fill as off.
    m_switch->setStyleSheet(m_settings.PriorityEditItem ? QStringLiteral("background: red; border: 1px solid gray;")
                                                        : QStringLiteral("background: white; border: 1px solid gray;"));
    // The selected colour cell gets a 2px red border and the others a 1px gray one. For example,
    // with PipeColor 3 only cell 3 is outlined in red. Each fill comes from PipeColors at the same
    // index.
    for (int i = 0; i < m_colorCells.size(); ++i)
        m_colorCells[i]->setStyleSheet(
            QStringLiteral("background: %1; border: %2px solid %3;")
                .arg(ColorOf(PipeColors()[size_t(i)]).name())
                .arg(i == m_settings.PipeColor ? 2 : 1)
                .arg(i == m_settings.PipeColor ? QStringLiteral("red") : QStringLiteral("gray")));
}

void TfrmCreateItemTool::ShapeClicked(int shape)
{
    // Hands the shape, the current colour and the switch state to the document.
    PipeShapeClicked(m_surface.Document(), shape, m_settings.PipeColor, m_settings.PriorityEditItem);
}

void TfrmCreateItemTool::ColorClicked(int index)
{
    // The choice is stored and repainted before the document is told, so the highlight follows the
    // click.
    m_settings.PipeColor = index;
    ShowSwitch();
    PipeColorClicked(m_surface.Document(), index, m_settings.PriorityEditItem);
}
