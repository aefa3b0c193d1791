/*
 * Builds the template design dialog: a QMainWindow embedded as a plain widget inside a QDialog,
 * holding two rulers and the design surface, a property inspector dock, the main and format
 * toolbars and a vertical palette of item kinds. The surface reports scrolling, selection, edits,
 * paste availability and item creation through callbacks. These repaint the rulers and refresh
 * which actions are enabled; changes to the undo stack's index do the same. Toolbar commands and
 * batch-menu entries run through Guarded, which turns thrown errors into a message. Import and
 * scan each replace the whole template inside one Edit call. TZqBPDesign is the entry point: it
 * loads a stream, runs the dialog modally and, on acceptance, writes the edited template back into
 * the stream.
 */
#include "designer/ui/DesignerWindow.h"

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "base/Rounding.h"
#include "designer/BatchCommands.h"
#include "designer/PropertyDialogs.h"
#include "designer/TemplateCheck.h"
#include "designer/ui/CreateItemToolWindow.h"
#include "designer/ui/FormulaDialog.h"
#include "designer/ui/GridToolbar.h"
#include "designer/ui/ItemDialogs.h"
#include "designer/ui/PropertySheet.h"
#include "designer/ui/ScanSourceDialog.h"
#include "designer/ui/WidgetQuestions.h"
#include "model/DataSources.h"
#include "model/ZqCurrency.h"
#include "model/ZqGrid.h"
#include "model/ZqTemplate.h"
#include "platform/QtCanvas.h"
#include "recognize/Scanner.h"
#include "view/ZqWnd.h"

#include <QActionGroup>
#include <QBuffer>
#include <QDockWidget>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The ruler tick spacing in screen pixels. The rulers count ticks of this size from page pixel 0.
constexpr double kTwoMm = 7.55905511811; // pixels
constexpr int kRulerDepth = 20;
const QString kMsg = QStringLiteral("消息");
const QString kTip = QStringLiteral("提示");
const QString kTemplateFilter = QStringLiteral("票据模板 (*.tpl)");
const QString kLossyQuestion = QStringLiteral(
    "模板中有些文字不能按GBK编码保存，保存后将显示为“?”。\n仍然保存吗？点“否”可返回修改。");

// A palette entry. Its hint is also the button's caption, and a negative kind marks the selection
// arrow rather than an item kind.
struct TToolButton {
    const char16_t* hint;
    int kind;
};
const TToolButton kTools[] = {
    {u"选择条目", -1},
    {u"直线", itLine},
    {u"矩形", itRect},
    {u"标签", itLabel},
    {u"序号", itSNEdit},
    {u"文本框", itEdit},
    {u"选择框", itCombobox},
    {u"日期", itDate},
    {u"金额明细", itCurrency},
    {u"条码", itBarcod},
    {u"图片", itPicture},
    {u"密码", itPassword},
    {u"大写金额", itUpperCurrency},
    {u"复选框", itCheck},
    {u"邮编框", itPostalCode},
    {u"表格", itGrid},
};

// A file name with the default extension when the user typed none.
QString withSuffix(const QString& name, const QString& suffix)
{
    // A suffix is added only when the name has none: "a" becomes "a.tpl", while "a.bmp" given as a
    // template name keeps its own suffix.
    return QFileInfo(name).suffix().isEmpty() ? name + u'.' + suffix : name;
}
} // namespace

// ---- rulers

TZqRuler::TZqRuler(TZqWnd& surface, bool horizontal, QWidget* parent)
    : QWidget(parent), m_surface(surface), m_horz(horizontal)
{
    // Only the thickness is fixed; the length follows the grid layout cell.
    if (m_horz)
        setFixedHeight(kRulerDepth);
    else
        setFixedWidth(kRulerDepth);
}

QSize TZqRuler::sizeHint() const { return {kRulerDepth, kRulerDepth}; }

void TZqRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const TZqTemplate& t = m_surface.Template();
    // Page pixel 0 lies at the viewport's edge less the scroll position.
    const QRect vp = m_surface.viewport()->geometry();
    // The ruler and the surface start at the same offset in the grid, so viewport coordinates
    // serve as ruler coordinates. For example, a viewport at x 2 scrolled by 50 puts page pixel 0
    // at -48.
    const int origin = m_horz ? vp.x() - m_surface.ScrollX() : vp.y() - m_surface.ScrollY();
    const int page = m_horz ? t.TempWidth : t.TempHeight;
    const int length = m_horz ? width() : height();
    auto band = [&](int along0, int along1, int d0, int d1) {
        return m_horz ? QRect(QPoint(along0, d0), QPoint(along1, d1)) : QRect(QPoint(d0, along0), QPoint(d1, along1));
    };
    // The white band covers only the page's extent, clipped to the ruler. Past the end of a short
    // page the ruler stays in the window colour.
    p.fillRect(band(std::max(0, origin), std::min(length, origin + page), 3, 13), Qt::white);
    p.setPen(Qt::gray);
    QFont f(QStringLiteral("MS Serif"));
    f.setPixelSize(8);
    p.setFont(f);
    // The tick count comes from the page length: a 756 pixel page gives round(756 / 7.559) = 100
    // ticks.
    const int ticks = zq::roundToInt(page / kTwoMm);
    for (int i = 1; i <= ticks; ++i) {
        const int at = origin + zq::roundToInt(i * kTwoMm);
        // Ticks more than 20 pixels outside the ruler are skipped. The margin lets a label centred
        // just past the edge still be drawn in part.
        if (at < -20 || at > length + 20)
            continue;
        // Every fifth tick reaches up to 13 and the others up to 15, all starting from 18.
        const int top = i % 5 == 0 ? 13 : 15;
        if (m_horz)
            p.drawLine(at, 18, at, top);
        else
            p.drawLine(18, at, top, at);
        // Only every tenth tick carries a label, and it shows i / 5: tick 10 reads 2 and tick 20
        // reads 4. This matches the 2 mm step named by kTwoMm and the "cm" unit box, since ten
        // ticks make 2 cm.
        if (i % 10 != 0)
            continue;
        const QString n = QString::number(i / 5);
        const int w = p.fontMetrics().horizontalAdvance(n);
        if (m_horz) {
            p.drawText(QRect(at - w / 2 - 4, 3, w + 8, 10), Qt::AlignCenter, n);
        } else {
            // The vertical ruler draws its numbers rotated a quarter turn at the tick. The
            // save/restore pair keeps later ticks on the unrotated transform.
            p.save();
            p.translate(3, at + 1);
            p.rotate(90);
            p.drawText(QRect(-w / 2 - 4, -10, w + 8, 10), Qt::AlignCenter, n);
            p.restore();
        }
    }
}

// ---- the window

TfrmTempDesign::TfrmTempDesign(QWidget* parent, const TZqDataSources* sources, TDesignerQuestions* questions)
    : QDialog(parent), m_sources(sources)
{
    // Without caller-supplied questions, the dialog owns widget-backed ones that live as long as
    // it does.
    if (!questions) {
        m_ownQuestions = std::make_unique<TWidgetDesignerQuestions>(this);
        questions = m_ownQuestions.get();
    }
    m_q = questions;
    setWindowTitle(QStringLiteral("模板设计"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QMainWindow(this);
    frame->setWindowFlags(Qt::Widget); // QMainWindow makes itself a window: here it is a part of the dialog
    outer->addWidget(frame);

    // The design panel: unit box, rulers and the surface.
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_surface = new TZqWnd(panel);
    auto* unit = new QLabel(QStringLiteral("cm"));
    unit->setFixedSize(kRulerDepth, kRulerDepth);
    unit->setAlignment(Qt::AlignCenter);
    QFont small = unit->font();
    small.setPixelSize(9);
    unit->setFont(small);
    m_hRuler = new TZqRuler(*m_surface, true, panel);
    m_vRuler = new TZqRuler(*m_surface, false, panel);
    grid->addWidget(unit, 0, 0);
    grid->addWidget(m_hRuler, 0, 1);
    grid->addWidget(m_vRuler, 1, 0);
    grid->addWidget(m_surface, 1, 1);
    frame->setCentralWidget(panel);

    // The inspector dock can be moved but not closed or floated.
    m_inspectorDock = new QDockWidget(QStringLiteral("属性"), frame);
    m_inspectorDock->setObjectName(QStringLiteral("InspectorDock"));
    m_inspectorDock->setFeatures(QDockWidget::DockWidgetMovable);
    m_inspectorDock->setMinimumWidth(240);
    m_inspector = new TframeInsp(m_surface->Document(), nullptr, m_inspectorDock);
    m_inspectorDock->setWidget(m_inspector);
    frame->addDockWidget(Qt::RightDockWidgetArea, m_inspectorDock);
    // WireInspector needs the inspector and the surface created above. BuildToolbars captures the
    // surface and its document by reference in its slots.
    WireInspector();
    BuildToolbars(frame);

    // Each ruler repaints only when its own axis scrolled.
    m_surface->OnLeftTopChanged = [this](int, int, int, int, bool horz, bool vert) {
        if (horz)
            m_hRuler->update();
        if (vert)
            m_vRuler->update();
    };
    // After an item is created, the palette falls back to the arrow and the surface leaves
    // creation mode. Each pick of a tool therefore creates one item.
    m_surface->OnCreated = [this](TZqItem*) {
        m_arrow->setChecked(true);
        m_surface->SetIsCreate(false);
    };
    m_surface->OnSelectedChanged = [this] { UpdateActions(); };
    // Edits can change the page size, so the rulers repaint along with the action states.
    m_surface->OnModified = [this] {
        m_hRuler->update();
        m_vRuler->update();
        UpdateActions();
    };
    m_surface->OnCanPaste = [this](bool can) {
        m_canPaste = can;
        UpdateActions();
    };
    m_surface->OnEditFormulas = [this](const QString& target) { EditFormulas(target); };
    // Undo and redo move the stack index, and this keeps the enabled state of the actions current
    // after them.
    connect(&Document().UndoStack(), &QUndoStack::indexChanged, this, [this] { UpdateActions(); });
    m_surface->viewport()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_surface->viewport(), &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        // No batch menu appears while an in-place editor is open. BatchMenu returns null when the
        // selection offers no menu, and the unique_ptr deletes the menu after exec returns.
        if (m_surface->Editing())
            return;
        std::unique_ptr<QMenu> menu(BatchMenu());
        if (menu)
            menu->exec(m_surface->viewport()->mapToGlobal(pos));
    });
    // Seeds the paste availability before the first UpdateActions.
    m_canPaste = m_surface->CanPaste();
    UpdateActions();
    resize(1280, 800);
}

// The create tool has this dialog as its parent but is deleted here explicitly. Its destructor,
// which saves its settings, therefore runs before the child widgets, the surface among them, are
// destroyed.
TfrmTempDesign::~TfrmTempDesign() { delete m_createTool; }

zqv::TZqDesignDoc& TfrmTempDesign::Document() { return m_surface->Document(); }

// Runs a command. A zq::Error is reported with its own message and any other std::exception behind
// a generic prefix; other exception types pass through. The command stops at the throw, so the
// steps after it do not run.
template <class F>
void TfrmTempDesign::Guarded(F&& f)
{
    try {
        f();
    } catch (const zq::Error& e) {
        m_q->ShowInfo(kMsg, e.message());
    } catch (const std::exception& e) {
        m_q->ShowInfo(kMsg, QStringLiteral("出现错误！\n") + QString::fromLocal8Bit(e.what()));
    }
}

void TfrmTempDesign::BuildToolbars(QMainWindow* frame)
{
    // Each action added here runs its slot through Guarded. An empty hint falls back to the
    // caption as the tooltip.
    auto add = [this](QToolBar* bar, const QString& caption, const QString& hint, auto&& slot) {
        QAction* a = bar->addAction(caption);
        a->setToolTip(hint.isEmpty() ? caption : hint);
        connect(a, &QAction::triggered, this, [this, slot] { Guarded(slot); });
        return a;
    };
    auto* main = new QToolBar(QStringLiteral("模板"), frame);
    main->setMovable(false);
    frame->addToolBar(Qt::TopToolBarArea, main);
    add(main, QStringLiteral("导入模板"), QStringLiteral("打开计算机上存储的模板文件(修改为需要的模板)"),
        [this] { ImportTemplate(); });
    add(main, QStringLiteral("从扫描件创建"), QStringLiteral("从空白表格的扫描件识别出字段，创建模板"),
        [this] { FromScan(); });
    auto* exportButton = new QToolButton(main);
    exportButton->setText(QStringLiteral("导出"));
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto* exportMenu = new QMenu(exportButton);
    connect(exportMenu->addAction(QStringLiteral("导出模板")), &QAction::triggered, this,
            [this] { Guarded([this] { ExportTemplate(); }); });
    connect(exportMenu->addAction(QStringLiteral("保存为图片格式")), &QAction::triggered, this,
            [this] { Guarded([this] { SaveAsPicture(); }); });
    exportButton->setMenu(exportMenu);
    main->addWidget(exportButton);
    add(main, QStringLiteral("模板页面设置"), QStringLiteral("设置模板尺寸和背景"), [this] { PageSettings(); });
    main->addSeparator();
    // The slots capture doc and s by reference. Both come from m_surface, which is set once in the
    // constructor.
    zqv::TZqDesignDoc& doc = Document();
    m_actions[daUndo] = add(main, QStringLiteral("撤销"), QStringLiteral("撤销 (Ctrl+Z)"),
                            [&doc] { doc.UndoStack().undo(); });
    m_actions[daUndo]->setShortcut(QKeySequence::Undo);
    m_actions[daRedo] = add(main, QStringLiteral("重做"), QStringLiteral("重做 (Ctrl+Y)"),
                            [&doc] { doc.UndoStack().redo(); });
    // Ctrl+Y on every platform, besides the platform's own redo keys (which may hold it already).
    QList<QKeySequence> redoKeys{QKeySequence(Qt::CTRL | Qt::Key_Y)};
    // Keys already in the list are skipped, so a platform that binds Ctrl+Y for redo does not
    // register it twice.
    for (const QKeySequence& k : QKeySequence::keyBindings(QKeySequence::Redo))
        if (!redoKeys.contains(k))
            redoKeys.append(k);
    m_actions[daRedo]->setShortcuts(redoKeys);
    main->addSeparator();
    TZqWnd& s = *m_surface;
    m_actions[daCopy] = add(main, QStringLiteral("复制"), {}, [&s] { s.CopySelection(); });
    m_actions[daCut] = add(main, QStringLiteral("剪切"), {}, [&s] { s.CutSelection(); });
    m_actions[daPaste] = add(main, QStringLiteral("粘贴"), {}, [&s] { s.Paste(); });
    m_actions[daDelete] = add(main, QStringLiteral("删除"), {}, [&s] { s.DeleteSelection(); });
    main->addSeparator();
    add(main, QStringLiteral("输入顺序"), {}, [&s] { s.EditInputOrder(); });
    add(main, QStringLiteral("公式"), QStringLiteral("定义公式"), [&s] { s.EditFormulas(); });
    add(main, QStringLiteral("更多"), QStringLiteral("创建元素"), [this] { ShowCreateTool(); });
    // Asks first, then names the unnamed items, then confirms that it is done.
    QAction* name = add(main, QStringLiteral("命名"), QStringLiteral("给没有名称的item命名"), [this, &s] {
        if (!m_q->AskYesNo(kTip, QStringLiteral("确定给没有名称的item设置默认名称吗？")))
            return;
        s.NameUnnamedItems();
        m_q->ShowInfo(kTip, QStringLiteral("已设置默认名称！"));
    });
    name->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
    main->addSeparator();
    add(main, QStringLiteral("确认"), QStringLiteral("确认这次模板编辑工作"), [this] { Confirm(); });
    add(main, QStringLiteral("放弃"), QStringLiteral("放弃这次模板编辑工作"), [this] { reject(); });

    frame->addToolBarBreak();
    auto* format = new QToolBar(QStringLiteral("格式"), frame);
    format->setMovable(false);
    frame->addToolBar(Qt::TopToolBarArea, format);
    m_actions[daAlignLeft] = add(format, QStringLiteral("左对齐"), {}, [&s] { s.AlignLeft(); });
    m_actions[daAlignRight] = add(format, QStringLiteral("右对齐"), {}, [&s] { s.AlignRight(); });
    m_actions[daAlignTop] = add(format, QStringLiteral("上对齐"), {}, [&s] { s.AlignTop(); });
    m_actions[daAlignBottom] = add(format, QStringLiteral("下对齐"), {}, [&s] { s.AlignBottom(); });
    format->addSeparator();
    m_actions[daSameWidth] = add(format, QStringLiteral("宽度相等"), {}, [&s] { s.SameWidth(); });
    m_actions[daSameHeight] = add(format, QStringLiteral("高度相等"), {}, [&s] { s.SameHeight(); });
    m_actions[daSameSize] = add(format, QStringLiteral("尺寸相等"), {}, [&s] { s.SameSize(); });
    format->addSeparator();
    // Ordering acts only when exactly one item is selected; any other count does nothing.
    m_actions[daToFront] = add(format, QStringLiteral("置前"), {}, [&s] {
        if (s.SelectedCount() == 1)
            s.BringToFront(s.SelectedItem(0));
    });
    m_actions[daToBack] = add(format, QStringLiteral("置后"), {}, [&s] {
        if (s.SelectedCount() == 1)
            s.SendToBack(s.SelectedItem(0));
    });
    format->addSeparator();
    m_actions[daLock] = add(format, QStringLiteral("锁定"), {}, [&doc] { doc.SetSelectedLocked(true); });
    m_actions[daUnlock] = add(format, QStringLiteral("解锁"), {}, [&doc] { doc.SetSelectedLocked(false); });
    m_actions[daPrintOn] = add(format, QStringLiteral("打印"), QStringLiteral("打印时输出所选项目"),
                               [&s] { s.SetSelectedPrintSelf(true); });
    m_actions[daPrintOff] = add(format, QStringLiteral("不打印"), QStringLiteral("打印时不输出所选项目"),
                                [&s] { s.SetSelectedPrintSelf(false); });
    format->addSeparator();
    // The font and colour buttons use the same batch code as the context menu.
    m_actions[daFont] = add(format, QStringLiteral("字体"), {}, [this] { RunBatch(beSetFont); });
    m_actions[daTextColor] = add(format, QStringLiteral("文字颜色"), {}, [this] { RunBatch(beSetTextColor); });
    m_actions[daBgColor] = add(format, QStringLiteral("背景颜色"), {}, [this] { RunBatch(beSetBgColor); });

    auto* palette = new QToolBar(QStringLiteral("工具"), frame);
    palette->setMovable(false);
    palette->setOrientation(Qt::Vertical);
    frame->addToolBar(Qt::LeftToolBarArea, palette);
    // The group is exclusive, so checking one kind unchecks the rest. Each action's data holds its
    // kind, which ToolAction looks up.
    m_tools = new QActionGroup(this);
    m_tools->setExclusive(true);
    for (const TToolButton& t : kTools) {
        QAction* a = palette->addAction(QString::fromUtf16(t.hint));
        a->setCheckable(true);
        a->setData(t.kind);
        m_tools->addAction(a);
        // A negative kind (the arrow) turns creation off; any other kind turns it on and sets what
        // is created.
        connect(a, &QAction::triggered, this, [this, kind = t.kind] {
            m_surface->SetIsCreate(kind >= 0);
            if (kind >= 0)
                m_surface->SetCreateKind(kind);
        });
        // The arrow starts checked, and a separator divides it from the item kinds.
        if (t.kind < 0) {
            m_arrow = a;
            a->setChecked(true);
            palette->addSeparator();
        }
    }
}

void TfrmTempDesign::WireInspector()
{
    // These hooks open this dialog's sub-dialogs for the inspector. The hooks that return a result
    // give false on cancel and write their reference arguments only after OK.
    zqd::TPropHooks& h = m_inspector->Hooks;
    h.DataSource = [this](const QString& table, const QString& field) { return PickDataSource(table, field); };
    h.RowsAndFit = [this](quint8& singleLine, quint8& fitMode) {
        TRowCountModel model;
        model.Preset(singleLine, fitMode);
        if (!RunRowCountDialog(this, model, *m_q))
            return false;
        // Converts the model back into the byte fields; a cancelled dialog leaves them untouched.
        singleLine = model.SingleLine ? 1 : 0;
        fitMode = static_cast<quint8>(model.FitMode);
        return true;
    };
    h.SerialRule = [this](zqd::TSerialRule& rule) {
        TSNRuleModel model;
        model.Prefix = rule.prefix;
        model.Suffix = rule.suffix;
        model.DigitText = QString::number(rule.digits);
        model.StepText = QString::number(rule.step);
        model.NewForDay = rule.newForDay;
        if (!RunSNRuleDialog(this, model, *m_q))
            return false;
        // The rule is replaced with the model's stored values only after OK.
        rule = {model.StoredPrefix(), model.StoredSuffix(), model.DigitCount(), model.StepValue(), model.NewForDay};
        return true;
    };
    // Only amount items have a cell-width dialog; for other kinds this hook does nothing.
    h.TinyAdjust = [this](TZqItem& item) {
        if (auto* amount = dynamic_cast<TZqCurrency*>(&item))
            RunCellWidthDialog(this, *m_surface, *amount);
    };
    h.StorageOptions = [this](TZqItem&) {
        if (OnSetStorageOptions)
            OnSetStorageOptions(*m_surface);
    };
    // The grid toolbar shares the data-source hook and the storage callback. Its font dialog
    // starts from the same m_batchFont as the batch font command.
    TGridToolbar& bar = *m_inspector->GridBar();
    bar.Hooks.DataSource = h.DataSource;
    bar.Hooks.StorageOptions = [this](TZQGridEx&) {
        if (OnSetStorageOptions)
            OnSetStorageOptions(*m_surface);
    };
    bar.LastFont = &m_batchFont;
}

zqd::TDataSourceAnswer TfrmTempDesign::PickDataSource(const QString& table, const QString& field)
{
    // Without sources, the dialog is given an empty set.
    static const TZqDataSources none;
    TAssociateModel model(m_sources ? *m_sources : none, table, field);
    // Ok links the chosen table and field, and Cancel unlinks with empty names. Ignore returns a
    // default-constructed answer.
    switch (RunAssociateDialog(this, model, *m_q)) {
    case TAssociateResult::Ok: return {zqd::TDataSourceAnswer::Link, model.ResultTable(), model.ResultField()};
    case TAssociateResult::Cancel: return {zqd::TDataSourceAnswer::Unlink, {}, {}};
    case TAssociateResult::Ignore: break;
    }
    return {};
}

// Finds the palette action whose data holds this kind; returns null when no entry has that kind.
QAction* TfrmTempDesign::ToolAction(int kind) const
{
    for (QAction* a : m_tools->actions())
        if (a->data().toInt() == kind)
            return a;
    return nullptr;
}

void TfrmTempDesign::UpdateActions()
{
    // Actions that were not created stay null and are skipped. The others take their enabled state
    // from ComputeActions at the same index.
    const TActionStates s = ComputeActions(Document(), m_canPaste);
    for (int i = 0; i < daActionCount; ++i)
        if (m_actions[size_t(i)])
            m_actions[size_t(i)]->setEnabled(s[size_t(i)]);
}

QToolBar* TfrmTempDesign::GridToolBar() const { return m_inspector->GridBar(); }

// Modified means the undo stack has left its clean index, so undoing every change counts as
// unmodified.
bool TfrmTempDesign::Modified() const { return !m_surface->Document().UndoStack().isClean(); }

void TfrmTempDesign::reject()
{
    // Both Cancel and the 放弃 button come here. A modified template asks before the dialog closes.
    if (Modified() && !m_q->AskYesNo(kTip, QStringLiteral("模板已经修改，放弃所做的修改吗？")))
        return;
    QDialog::reject();
}

bool TfrmTempDesign::Confirm()
{
    // Ends in-place editing before the template is checked and saved.
    m_surface->CloseEditor();
    std::vector<int> select;
    try {
        // A false result stops without a message. When the check throws, the items it listed in
        // select are selected so that the user can see which ones to fix.
        if (!RunTemplateCheck(m_surface->Template(), *m_q, &select))
            return false;
    } catch (const zq::Error& e) {
        if (!select.empty()) {
            m_surface->ClearSelection();
            for (int i : select)
                m_surface->AddToSelection(m_surface->Template().Item(i));
        }
        m_q->ShowInfo(kMsg, QStringLiteral("模板有错误，无法继续。请处理！\n") + e.message());
        return false;
    }
    // Template files hold GBK text: what it cannot hold would come back as "?".
    const TZqTemplate& t = m_surface->Template();
    // Saved only to learn whether GBK encoding lost characters: the bytes are discarded, and
    // LastSaveLossy reports the result.
    t.SaveToStream();
    if (t.LastSaveLossy() && !m_q->AskYesNo(kTip, kLossyQuestion))
        return false;
    accept();
    return true;
}

void TfrmTempDesign::ImportTemplate()
{
    const std::optional<QString> file = m_q->OpenFileName(kTemplateFilter);
    if (!file)
        return;
    // A .zqx file is refused by its suffix before anything is read.
    if (QFileInfo(*file).suffix() == u"zqx") {
        m_q->ShowInfo(kMsg, QStringLiteral("不能读取票据模板(2.0)格式的文件。"));
        return;
    }
    // The file is loaded into a separate template first, so a bad file throws before the document
    // is touched. Its saved bytes are then loaded into the document.
    TZqTemplate check;
    try {
        check.LoadFromFile(*file);
    } catch (const zq::Error& e) {
        throw zq::Error(QStringLiteral("打开文件失败：\n") + e.message());
    }
    const QByteArray bytes = check.SaveToStream();
    zqv::TZqDesignDoc& doc = Document();
    m_surface->CloseEditor(false);
    // One undo step, so that an import over a day's work can be taken back.
    doc.Edit(QStringLiteral("导入模板"), [&] {
        doc.ClearSelection();
        doc.ItemsGoing();
        doc.Template().LoadFromStream(bytes);
        doc.Template().FitGridRows();
        doc.RepaintNeeded(QRect());
    });
}

void TfrmTempDesign::FromScan()
{
    TfrmScanSource dlg(this, false);
    dlg.BrowseFile = [this] { return m_q->OpenFileName(kScanFileFilter); };
    dlg.ListDevices = [] { return zq::rec::ListScanners(); };
    dlg.ShowError = [this](const QString& text) { m_q->ShowInfo(kMsg, text); };
    if (dlg.exec() == QDialog::Accepted)
        FromScanWith(dlg.Fields());
}

void TfrmTempDesign::FromScanWith(const TScanSourceFields& source)
{
    zqv::TZqDesignDoc& doc = Document();
    // Only a page that already has items asks before it is replaced.
    if (doc.Template().ItemCount() > 0
        && !m_q->AskYesNo(QStringLiteral("提示"),
                          QStringLiteral("从扫描件创建将替换当前页面上的全部内容（可以撤销），继续吗？")))
        return;
    TZqTemplate recognized;
    QString notice;
    QStringList names;
    {
        // The Restore guard puts the cursor back even when recognition throws.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore {
            ~Restore() { QGuiApplication::restoreOverrideCursor(); }
        } restore;
        // names lists the recognized items, which are selected afterwards. notice, when it is not
        // empty, is shown after the page has been replaced.
        names = TemplateFromScan(source, recognized, notice);
    }
    const QByteArray bytes = recognized.SaveToStream();
    m_surface->CloseEditor(false);
    doc.Edit(QStringLiteral("从扫描件创建"), [&] {
        doc.ClearSelection();
        doc.ItemsGoing();
        doc.Template().LoadFromStream(bytes);
        doc.Template().FitGridRows();
        doc.RepaintNeeded(QRect());
    });
    SelectItems(names);
    if (!notice.isEmpty())
        m_q->ShowInfo(kMsg, notice);
}

void TfrmTempDesign::SelectItems(const QStringList& names)
{
    zqv::TZqDesignDoc& doc = Document();
    doc.ClearSelection();
    // Names with no matching item are skipped.
    for (const QString& n : names)
        if (TZqItem* item = doc.Template().GetItemByName(n))
            doc.AddToSelection(item);
    doc.RepaintNeeded(QRect());
}

void TfrmTempDesign::ExportTemplate()
{
    std::optional<QString> file = m_q->SaveFileName(kTemplateFilter, QStringLiteral("新模板"), QStringLiteral("tpl"));
    if (!file)
        return;
    if (QFileInfo(*file).suffix() == u"zqx") {
        m_q->ShowInfo(kMsg, QStringLiteral("不能保存为票据模板(2.0)格式的文件。"));
        return;
    }
    const TZqTemplate& t = m_surface->Template();
    // Saved only to test for GBK loss before the file is written.
    t.SaveToStream();
    if (t.LastSaveLossy() && !m_q->AskYesNo(kTip, kLossyQuestion))
        return;
    // withSuffix adds .tpl only when the typed name has no suffix.
    m_surface->SaveToFile(withSuffix(*file, QStringLiteral("tpl")));
}

void TfrmTempDesign::SaveAsPicture()
{
    const std::optional<QString> file = m_q->SaveFileName(QStringLiteral("*.bmp (*.bmp)"), {}, QStringLiteral("bmp"));
    if (!file)
        return;
    const TZqTemplate& t = m_surface->Template();
    // The image is page-sized and white-filled, and the surface paints into it from 0,0.
    QImage image(t.TempWidth, t.TempHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        zq::QtCanvas dc(p);
        m_surface->PaintTo(dc, 0, 0);
    }
    // Encoded into memory first, so a failed encode throws before any file is written.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        throw zq::Error(QStringLiteral("无法生成图片。"));
    zq::writeFileAtomic(withSuffix(*file, QStringLiteral("bmp")), bytes);
}

void TfrmTempDesign::PageSettings() { RunPageSettingsDialog(this, *m_surface, *m_q); }

void TfrmTempDesign::EditFormulas(const QString& target)
{
    TfrmDefExp d(this, Document(), *m_q, target);
    d.exec();
}

void TfrmTempDesign::ShowCreateTool()
{
    // Created on first use and reused afterwards, so its settings stay in memory until the
    // destructor deletes it.
    if (!m_createTool)
        m_createTool = new TfrmCreateItemTool(this, *m_surface, *m_q);
    m_createTool->show();
    m_createTool->raise();
}

QMenu* TfrmTempDesign::BatchMenu()
{
    // No menu is built when BatchMenuEnabled gives no states for the selection. Otherwise each
    // entry is enabled by its own state.
    const std::optional<TBatchStates> states = BatchMenuEnabled(SelectedKinds(Document()));
    if (!states)
        return nullptr;
    // Parented to this dialog, but the caller's unique_ptr deletes it.
    auto* menu = new QMenu(this);
    auto entry = [&](QMenu* m, TBatchEntry e, const QString& caption) {
        QAction* a = m->addAction(caption);
        a->setEnabled((*states)[e]);
        connect(a, &QAction::triggered, this, [this, e] { Guarded([this, e] { RunBatch(e); }); });
    };
    entry(menu, beSelSameClass, QStringLiteral("选择同类项目"));
    entry(menu, beRename, QStringLiteral("重命名"));
    menu->addSeparator();
    entry(menu, beSetPrint, QStringLiteral("设置是否打印"));
    entry(menu, beSetSave, QStringLiteral("设置是否保存"));
    QMenu* align = menu->addMenu(QStringLiteral("设置对齐方式"));
    align->setEnabled((*states)[beSetAlign]);
    // Each entry holds a field, a caption and a value: horizontal left 0, centre 2, right 1;
    // vertical top 0, centre 1, bottom 2. The separator goes before index 3, between the two
    // groups.
    const std::pair<const char*, std::pair<const char16_t*, int>> aligns[] = {
        {"HorzAlign", {u"左对齐", 0}},   {"HorzAlign", {u"水平居中", 2}}, {"HorzAlign", {u"右对齐", 1}},
        {"VertAlign", {u"顶端对齐", 0}}, {"VertAlign", {u"垂直居中", 1}}, {"VertAlign", {u"底端对齐", 2}}};
    for (size_t i = 0; i < std::size(aligns); ++i) {
        if (i == 3)
            align->addSeparator();
        const auto& [field, choice] = aligns[i];
        connect(align->addAction(QString::fromUtf16(choice.first)), &QAction::triggered, this,
                [this, field = field, value = choice.second] {
                    // Alignment entries set the field directly and do not go through RunBatch.
                    SetSelectedProp(Document(), QStringLiteral("设置对齐方式"), field, std::int64_t(value));
                });
    }
    entry(menu, beSetTextColor, QStringLiteral("设置文字颜色"));
    entry(menu, beSetTransparent, QStringLiteral("设置背景透明"));
    entry(menu, beSetBgColor, QStringLiteral("设置背景颜色"));
    entry(menu, beSetFont, QStringLiteral("设置字体"));
    menu->addSeparator();
    entry(menu, beSetDataSource, QStringLiteral("设置数据源"));
    entry(menu, beSetDataSourceGroup, QStringLiteral("设置数据源编组"));
    entry(menu, beSetStorage, QStringLiteral("设置存储选项"));
    entry(menu, beClearStorage, QStringLiteral("清除存储选项"));
    entry(menu, beSetNumStyle, QStringLiteral("设置编辑框数字处理方式"));
    entry(menu, beSetCheckGroup, QStringLiteral("设置复选框编组"));
    entry(menu, beSetChecked, QStringLiteral("设置复选框选择状态"));
    return menu;
}

void TfrmTempDesign::RunBatch(TBatchEntry entry)
{
    zqv::TZqDesignDoc& doc = Document();
    // In every yes/no entry, Cancel leaves the selection unchanged.
    auto yesNo = [this](const QString& text) { return m_q->AskYesNoCancel(kTip, text); };
    switch (entry) {
    case beSelSameClass: SelectSameClass(doc); break;
    case beRename:
        BatchRename(doc);
        m_q->ShowInfo(kMsg, QStringLiteral("批量重命名完成！"));
        break;
    case beSetPrint:
        if (const TYesNoCancel a = yesNo(QStringLiteral("打印时是否输出当前选择的这些打印项？"));
            a != TYesNoCancel::Cancel)
            doc.SetSelectedPrintSelf(a == TYesNoCancel::Yes);
        break;
    case beSetSave:
        if (const TYesNoCancel a = yesNo(QStringLiteral("打印时是否记录当前选择的这些打印项？"));
            a != TYesNoCancel::Cancel)
            SetSelectedProp(doc, QStringLiteral("设置是否保存"), "SaveToPrtRec", std::int64_t(a == TYesNoCancel::Yes));
        break;
    case beSetAlign: break; // its palette sets the fields directly
    case beSetTextColor:
        // The text colour picker starts from 0 and the background picker from 0xFFFFFF.
        if (const auto c = m_q->PickColor(0))
            SetSelectedProp(doc, QStringLiteral("设置文字颜色"), "TextColor", std::int64_t(*c));
        break;
    case beSetTransparent:
        if (const TYesNoCancel a = yesNo(QStringLiteral("当前选择项目背景透明？")); a != TYesNoCancel::Cancel)
            SetSelectedProp(doc, QStringLiteral("设置背景透明"), "Transparent", std::int64_t(a == TYesNoCancel::Yes));
        break;
    case beSetBgColor:
        if (const auto c = m_q->PickColor(0xFFFFFF))
            SetSelectedProp(doc, QStringLiteral("设置背景颜色"), "BgColor", std::int64_t(*c));
        break;
    case beSetFont: {
        // Starts from the last batch font. The first selected item that has font fields replaces
        // it, with its size taken through std::abs.
        TFontChoice initial{m_batchFont.name, double(m_batchFont.size), m_batchFont.bold, m_batchFont.italic};
        const TZqTemplate& t = doc.Template();
        for (int i = 0; i < t.ItemCount(); ++i)
            if (doc.IsSelected(t.Item(i)))
                if (const TZqFontFields f = t.Item(i)->FontFields()) {
                    initial = {*f.name, std::abs(*f.size), *f.bold != 0, *f.italic != 0};
                    break;
                }
        if (const auto f = m_q->PickFont(initial)) {
            // The remembered size is rounded and kept at least 1, so 10.4 becomes 10 and anything
            // that rounds below 1 becomes 1.
            doc.SetSelectedFont(f->name, f->size, f->bold, f->italic);
            // The grid's "字体" starts from here next time.
            m_batchFont = {f->name, std::max(1, zq::roundToInt(f->size)), f->bold, f->italic, m_batchFont.underline};
        }
        break;
    }
    case beSetDataSource: {
        // The dialog opens on the first selected item's link. Any answer other than Close is
        // applied.
        const TZqItem* first = doc.SelectedCount() ? doc.SelectedItem(0) : nullptr;
        const zqd::TDataSourceAnswer a = PickDataSource(first ? first->DataSourceTable : QString(),
                                                        first ? first->DataSourceField : QString());
        if (a.action != zqd::TDataSourceAnswer::Close)
            SetSelectedDataSource(doc, a.table, a.field);
        break;
    }
    case beSetDataSourceGroup: {
        QString group;
        bool increment = false;
        if (RunDataSourceGroupDialog(this, group, increment))
            SetSelectedDataSourceGroup(doc, group, increment);
        break;
    }
    // Without an OnSetStorageOptions callback, this entry does nothing.
    case beSetStorage:
        if (OnSetStorageOptions)
            OnSetStorageOptions(*m_surface);
        break;
    case beClearStorage: ClearSelectedStorage(doc); break;
    case beSetNumStyle: {
        TNumStyleModel model;
        if (RunNumStyleDialog(this, model))
            SetSelectedNumStyle(doc, model);
        break;
    }
    case beSetCheckGroup:
        if (const auto text = m_q->InputText(QStringLiteral("输入复选框编组"), {}))
            SetSelectedProp(doc, QStringLiteral("设置复选框编组"), "CheckGroup", *text);
        break;
    case beSetChecked:
        if (const TYesNoCancel a = yesNo(QStringLiteral("将检查框初始状态设置为选中？")); a != TYesNoCancel::Cancel)
            SetSelectedChecked(doc, a == TYesNoCancel::Yes);
        break;
    // The count sentinel has nothing to run.
    case beBatchCount: break;
    }
}

// An empty stream starts a blank template. The stream is overwritten only on acceptance, and the
// return value reports whether that happened.
bool TZqBPDesign(QWidget* parent, QByteArray& stream, const TZqDataSources& sources, TDesignerQuestions* questions,
                 std::function<bool(TZqWnd&)> storageOptions, const QStringList& select)
{
    TfrmTempDesign w(parent, &sources, questions);
    w.OnSetStorageOptions = std::move(storageOptions);
    if (!stream.isEmpty())
        w.Surface().LoadFromStream(stream);
    // Pre-selects the items named by the caller; names with no matching item are ignored.
    w.SelectItems(select);
    w.setWindowState(Qt::WindowMaximized);
    if (w.exec() != QDialog::Accepted)
        return false;
    stream = w.Surface().SaveToStream();
    return true;
}
