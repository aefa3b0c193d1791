// No command of the designer is dead. Every action of its toolbars, of the
// palette and of the batch menu, every inspector row with a "..." button and
// every grid toolbar command runs on a page with the selection that enables
// it, and must open its dialog (answered at once), ask its question, or change
// the template (or what it stands for: the clipboard, the selection, the tool,
// the grid's edit mode). One that does nothing fails with its name, and so
// does a command these tables do not know.
#include "ScriptedDesignerQuestions.h"
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "designer/BatchCommands.h"
#include "designer/CreateItemTool.h"
#include "designer/PropertyRows.h"
#include "designer/ui/DesignerWindow.h"
#include "designer/ui/GridToolbar.h"
#include "designer/ui/PropertySheet.h"
#include "model/DataSources.h"
#include "model/ZqGrid.h"
#include "model/ZqSNEdit.h"
#include "model/ZqTemplate.h"
#include "tests/DialogCatcher.h"
#include "view/DesignDoc.h"
#include "view/ZqWnd.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <gtest/gtest.h>
#include <cstdint>
#include <map>
#include <set>

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

int argc = 1;
char arg0[] = "designer_commands_tests";
char* argv[] = {arg0, nullptr};
QApplication& app()
{
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

const int kKinds[] = {itLine,    itRect,     itLabel,         itEdit,  itCombobox,   itDate,   itCurrency, itBarcod,
                      itPicture, itPassword, itUpperCurrency, itCheck, itPostalCode, itSNEdit, itGrid};

// Item names: "k3" is the edit, "k3b" the second one.
QString nameOf(int kind, bool second = false)
{
    return QStringLiteral("k%1").arg(kind) + (second ? QStringLiteral("b") : QString());
}

// A designer window over a page with one item of each kind, a second label,
// edit and check box, all of different places and sizes, and a grid; the
// dialogs answered by closing them, the storage options event noted.
struct Page {
    struct AppFirst {
        AppFirst() { app(); }
    } appFirst; // the catcher's timer needs the application
    TZqDataSources sources;
    TScriptedDesignerQuestions q;
    TDialogCatcher dialogs;
    QStringList events; // the storage options event, each time it is raised
    std::unique_ptr<TfrmTempDesign> w;

    Page()
    {
        sources.AddTable(u8("客户"), {u8("名称"), u8("账号")});
        w = std::make_unique<TfrmTempDesign>(nullptr, &sources, &q);
        w->OnSetStorageOptions = [this](TZqWnd&) {
            events << u8("存储选项");
            return false;
        };
        w->resize(1280, 800);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        zqv::TZqDesignDoc& doc = w->Document();
        int i = 0;
        auto make = [&](int kind, bool second) {
            TZqItem* it = nullptr;
            if (kind == itGrid) {
                it = doc.CreateItem(kind, QPoint(20, 450), QPoint(320, 570));
            } else {
                const QPoint from(20 + (i / 10) * 240 + i, 20 + (i % 10) * 40);
                const QPoint to = kind == itLine ? from + QPoint(100, 0) : from + QPoint(120 + i * 3, 20 + i % 7);
                it = doc.CreateItem(kind, from, to);
                ++i;
            }
            doc.Edit(u8("命名"), [&] { it->SetName(nameOf(kind, second)); });
        };
        for (int k : kKinds)
            make(k, false);
        for (int k : {itLabel, itEdit, itCheck})
            make(k, true);
        doc.ClearSelection();
        doc.UndoStack().clear();
    }
    TZqItem* Item(const QString& name) { return w->Surface().Template().GetItemByName(name); }
    TZQGridEx* Grid() { return static_cast<TZQGridEx*>(Item(nameOf(itGrid))); }
    // Selects the items of these space-separated names ("k3 k3b").
    void Select(const char* names)
    {
        zqv::TZqDesignDoc& doc = w->Document();
        doc.ClearSelection();
        for (const QString& n : u8(names).split(u' ', Qt::SkipEmptyParts))
            doc.AddToSelection(Item(n));
    }
};

// What the page looked like before a command.
struct Before {
    explicit Before(Page& p)
        : bytes(p.w->Surface().Template().SaveToStream()), undo(p.w->Document().UndoStack().index()),
          asked(p.q.asked.size()), seen(p.dialogs.seen.size()), events(p.events.size()),
          selected(p.w->Surface().SelectedCount()), canPaste(p.w->Surface().CanPaste()),
          mode(p.Grid() ? p.Grid()->CellEditMode : -1)
    {
    }
    QByteArray bytes;
    int undo;
    qsizetype asked, seen, events;
    int selected;
    bool canPaste;
    int mode;
};

// Whether the command reached `expect` since `b`: "改" the template changed,
// "剪贴板" items were copied, "选择" the selection changed, "工具" a palette tool
// is armed, "模式" the grid's edit mode changed, "关闭" the window closed; else
// the caption or class of a dialog, the start of a question ("提示|..."), a
// question method's name ("PickFont") or the storage options event. The
// failure text says what happened instead.
::testing::AssertionResult Reached(Page& p, const Before& b, const QString& name, const QString& expect)
{
    const bool changed = p.w->Surface().Template().SaveToStream() != b.bytes
                         || p.w->Document().UndoStack().index() != b.undo;
    bool ok = false;
    if (expect == u8("改"))
        ok = changed;
    else if (expect == u8("剪贴板"))
        ok = !b.canPaste && p.w->Surface().CanPaste();
    else if (expect == u8("选择"))
        ok = p.w->Surface().SelectedCount() != b.selected;
    else if (expect == u8("工具"))
        ok = p.w->Surface().IsCreate();
    else if (expect == u8("模式"))
        ok = p.Grid() && p.Grid()->CellEditMode != b.mode;
    else if (expect == u8("关闭"))
        ok = !p.w->isVisible();
    else {
        ok = p.dialogs.Saw(expect, b.seen) || p.events.indexOf(expect, b.events) >= 0;
        for (qsizetype i = b.asked; i < p.q.asked.size(); ++i)
            ok = ok || p.q.asked[i].startsWith(expect);
        // A window of its own (not modal), shown.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != p.w.get() && top->isVisible() && top->windowTitle() == expect) {
                ok = true;
                top->close();
            }
    }
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name.toStdString() << " should reach " << expect.toStdString()
                                         << " but did nothing of it: "
                                         << (changed ? "the template changed; " : "the template did not change; ")
                                         << "dialogs " << p.dialogs.seen.mid(b.seen).join(u',').toStdString()
                                         << "; questions " << p.q.asked.mid(b.asked).join(u',').toStdString()
                                         << "; events " << p.events.mid(b.events).join(u',').toStdString();
}

// The actions of a toolbar or menu with their captions, submenus and the
// menus of tool buttons opened, separators left out.
void Collect(const QList<QAction*>& actions, QWidget* owner, std::vector<QAction*>& out)
{
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        if (a->menu()) {
            // A palette held in a submenu runs through its buttons: the submenu is the command.
            const QList<QAction*> inner = a->menu()->actions();
            const bool palette = !inner.isEmpty() && qobject_cast<QWidgetAction*>(inner.front());
            if (palette)
                out.push_back(a);
            else
                Collect(inner, a->menu(), out);
            continue;
        }
        if (auto* bar = qobject_cast<QToolBar*>(owner))
            if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)); b && b->menu() && a->text().isEmpty()) {
                Collect(b->menu()->actions(), b->menu(), out);
                continue;
            }
        if (!a->text().isEmpty())
            out.push_back(a);
    }
}

// The designer's own toolbars: the template bar, the format bar and the palette.
std::vector<QAction*> WindowActions(TfrmTempDesign& w)
{
    std::vector<QAction*> out;
    for (QToolBar* bar : w.findChildren<QToolBar*>())
        if (bar != w.GridToolBar())
            Collect(bar->actions(), bar, out);
    return out;
}

std::vector<QAction*> GridActions(TfrmTempDesign& w)
{
    std::vector<QAction*> out;
    Collect(w.GridToolBar()->actions(), w.GridToolBar(), out);
    return out;
}

QAction* Find(const std::vector<QAction*>& actions, const QString& caption)
{
    for (QAction* a : actions)
        if (a->text() == caption)
            return a;
    return nullptr;
}

// Runs a palette submenu's command through one of its buttons.
void ClickPalette(QAction* a, int button)
{
    auto* holder = qobject_cast<QWidgetAction*>(a->menu()->actions().front())->defaultWidget();
    const QList<QToolButton*> buttons = holder->findChildren<QToolButton*>();
    ASSERT_GT(buttons.size(), button);
    buttons[button]->click();
}

struct Case {
    const char* name;
    const char* select; // item names
    const char* expect; // see Reached
    std::function<void(Page&)> prepare = {};
};

void Delete(Page& p) { p.w->Action(daDelete)->trigger(); }
// Another item over k3: a front and a back to change places with.
void overlap(Page& p, const char* name)
{
    const TZqItem* k3 = p.Item(QStringLiteral("k3"));
    p.w->Document().SetItemBounds(p.Item(u8(name)), k3->XPos + 5, k3->YPos + 5, 40, 10);
}

void RunCases(const std::vector<Case>& cases, const std::function<std::vector<QAction*>(Page&)>& actionsOf,
              const std::function<void(Page&, QAction*)>& run)
{
    for (const Case& c : cases) {
        Page p;
        p.Select(c.select);
        if (c.prepare)
            c.prepare(p);
        QAction* a = Find(actionsOf(p), u8(c.name));
        if (!a) {
            ADD_FAILURE() << c.name << ": no such command";
            continue;
        }
        EXPECT_TRUE(a->isEnabled()) << c.name << " is disabled with " << c.select;
        const Before b(p);
        run(p, a);
        EXPECT_TRUE(Reached(p, b, u8(c.name), u8(c.expect)));
    }
}

// Every caption of `actions` has a case, and every case a caption.
void ExpectCovered(const std::vector<QAction*>& actions, const std::vector<Case>& cases, const char* where)
{
    std::set<QString> named;
    for (const Case& c : cases)
        named.insert(u8(c.name));
    std::set<QString> present;
    for (QAction* a : actions) {
        present.insert(a->text());
        EXPECT_TRUE(named.count(a->text())) << where << ": no case for " << a->text().toStdString();
    }
    for (const QString& n : named)
        EXPECT_TRUE(present.count(n)) << where << ": no command " << n.toStdString();
}

} // namespace

TEST(DesignerCommands, EveryToolbarAndPaletteActionReachesSomething)
{
    const auto lock = [](Page& p) { p.w->Action(daLock)->trigger(); };
    const auto noPrint = [](Page& p) { p.w->Action(daPrintOff)->trigger(); };
    const std::vector<Case> cases = {
        {"导入模板", "", "OpenFileName"},
        {"从扫描件创建", "", "从扫描件创建"},
        {"导出模板", "", "SaveFileName"},
        {"保存为图片格式", "", "SaveFileName"},
        {"模板页面设置", "", "模板设置"},
        {"撤销", "k3", "改", Delete},
        {"重做", "k3", "改",
         [](Page& p) {
             Delete(p);
             p.w->Action(daUndo)->trigger();
         }},
        {"复制", "k3", "剪贴板", [](Page&) { QApplication::clipboard()->clear(); }},
        {"剪切", "k3", "改"},
        {"粘贴", "k3", "改", [](Page& p) { p.w->Surface().CopySelection(); }},
        {"删除", "k3", "改"},
        {"输入顺序", "", "输入顺序"},
        {"公式", "", "定义公式"},
        {"更多", "", "创建元素"},
        {"命名", "", "提示|确定给没有名称的item设置默认名称吗？"},
        {"确认", "", "关闭"},
        {"放弃", "k3", "提示|模板已经修改，放弃所做的修改吗？", Delete},
        {"左对齐", "k3 k4", "改"},
        {"右对齐", "k3 k4", "改"},
        {"上对齐", "k3 k4", "改"},
        {"下对齐", "k3 k4", "改"},
        {"宽度相等", "k3 k4", "改"},
        {"高度相等", "k3 k4", "改"},
        {"尺寸相等", "k3 k4", "改"},
        {"置前", "k3", "改", [](Page& p) { overlap(p, "k4"); }},
        {"置后", "k3", "改", [](Page& p) { overlap(p, "k2"); }},
        {"锁定", "k3", "改"},
        {"解锁", "k3", "改", lock},
        {"打印", "k3", "改", noPrint},
        {"不打印", "k3", "改"},
        {"字体", "k3", "PickFont"},
        {"文字颜色", "k3", "PickColor"},
        {"背景颜色", "k3", "PickColor"},
        {"选择条目", "", "选择", [](Page& p) { p.w->ToolAction(itLabel)->trigger(); }},
    };
    std::vector<Case> all = cases;
    static const char* const tools[] = {"直线", "矩形", "标签", "序号",     "文本框", "选择框", "日期", "金额明细",
                                        "条码", "图片", "密码", "大写金额", "复选框", "邮编框", "表格"};
    for (const char* t : tools)
        all.push_back({t, "", "改"});
    {
        Page p;
        ExpectCovered(WindowActions(*p.w), all, "designer toolbars");
    }
    RunCases(
        all, [](Page& p) { return WindowActions(*p.w); },
        [](Page& p, QAction* a) {
            a->trigger();
            if (a->text() == u8("选择条目")) {
                // The arrow after a tool: a drag over items selects them, it draws nothing.
                QWidget* vp = p.w->Surface().viewport();
                QTest::mouseClick(vp, Qt::LeftButton, {}, p.w->Surface().ToDevice(QPoint(40, 70))); // inside k1
                return;
            }
            if (!p.w->Surface().IsCreate())
                return;
            // A palette tool: drawn on an empty place of the page.
            QWidget* vp = p.w->Surface().viewport();
            const QPoint from = p.w->Surface().ToDevice(QPoint(600, 200)),
                         to = p.w->Surface().ToDevice(QPoint(700, 240));
            QTest::mousePress(vp, Qt::LeftButton, {}, from);
            QTest::mouseMove(vp, (from + to) / 2);
            QTest::mouseMove(vp, to);
            QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
        });
}

TEST(DesignerCommands, EveryBatchMenuEntryReachesSomething)
{
    const auto setRight = [](Page& p) {
        SetSelectedProp(p.w->Document(), u8("对齐"), "HorzAlign", std::int64_t(1));
        SetSelectedProp(p.w->Document(), u8("对齐"), "VertAlign", std::int64_t(2));
    };
    const std::vector<Case> cases = {
        {"选择同类项目", "k3", "选择"},
        {"重命名", "k3 k3b", "改"},
        {"设置是否打印", "k3 k3b", "提示|打印时是否输出当前选择的这些打印项？"},
        {"设置是否保存", "k3 k3b", "提示|打印时是否记录当前选择的这些打印项？"},
        {"左对齐", "k2 k3", "改", setRight},
        {"水平居中", "k2 k3", "改"},
        {"右对齐", "k2 k3", "改"},
        {"顶端对齐", "k2 k3", "改", setRight},
        {"垂直居中", "k2 k3", "改", setRight},
        {"底端对齐", "k2 k3", "改"},
        {"设置文字颜色", "k3 k3b", "PickColor"},
        {"设置背景透明", "k3 k3b", "提示|当前选择项目背景透明？"},
        {"设置背景颜色", "k3 k3b", "PickColor"},
        {"设置字体", "k3 k3b", "PickFont"},
        {"设置数据源", "k3 k3b", "关联数据源"},
        {"设置数据源编组", "k3 k3b", "设置数据源编组"},
        {"设置存储选项", "k3 k3b", "存储选项"},
        {"清除存储选项", "k3 k3b", "改",
         [](Page& p) { SetSelectedProp(p.w->Document(), u8("存储"), "SubTblName", u8("明细")); }},
        {"设置编辑框数字处理方式", "k3 k3b", "设置编辑框数字处理方式"},
        {"设置复选框编组", "k11 k11b", "InputText"},
        {"设置复选框选择状态", "k11 k11b", "提示|将检查框初始状态设置为选中？"},
    };
    const auto menuOf = [](Page& p) {
        std::vector<QAction*> out;
        QMenu* m = p.w->BatchMenu();
        if (m) {
            m->setParent(p.w.get(), Qt::Popup); // freed with the window
            Collect(m->actions(), m, out);
        }
        return out;
    };
    {
        Page p;
        p.Select("k3 k3b");
        ExpectCovered(menuOf(p), cases, "batch menu");
    }
    RunCases(cases, menuOf, [](Page&, QAction* a) { a->trigger(); });
}

TEST(DesignerCommands, EveryGridToolbarCommandReachesSomething)
{
    const auto range = [](int c1, int r1, int c2, int r2) {
        return [=](Page& p) { p.Grid()->SelectRange(c1, r1, c2, r2, false); };
    };
    const auto mode = [](int m) {
        return [=](Page& p) {
            p.Grid()->SelectRange(0, 0, 1, 0, false);
            static_cast<TGridToolbar*>(p.w->GridToolBar())->ChooseMode(m);
        };
    };
    const std::vector<Case> cases = {
        {"字体", "k14", "QFontDialog", range(0, 0, 1, 0)},
        {"背景色", "k14", "改", range(0, 0, 1, 0)},
        {"文字色", "k14", "改", range(0, 0, 1, 0)},
        {"对齐", "k14", "改", range(0, 0, 1, 0)},
        {"合并单元格", "k14", "改", range(0, 0, 1, 0)},
        {"拆分单元格", "k14", "改",
         [](Page& p) {
             p.Grid()->SelectRange(0, 0, 1, 0, false);
             static_cast<TGridToolbar*>(p.w->GridToolBar())->Run(zqd::TGridCmd::Merge);
         }},
        {"表头行数", "k14", "QInputDialog", range(0, 0, 0, 0)},
        {"表体行数", "k14", "QInputDialog", range(0, 0, 0, 0)},
        {"表尾行数", "k14", "QInputDialog", range(0, 0, 0, 0)},
        {"插入列", "k14", "改", range(1, 0, 1, 0)},
        {"追加列", "k14", "改", range(1, 0, 1, 0)},
        {"删除列", "k14", "改", range(1, 0, 1, 0)},
        {"列宽相等", "k14", "改",
         [](Page& p) {
             p.w->Document().Edit(u8("列宽"), [&] { p.Grid()->ColWidths[0] += 20; });
             p.Grid()->SelectRange(0, 0, 1, 1, false);
         }},
        {"行高相等", "k14", "改",
         [](Page& p) {
             p.w->Document().Edit(u8("行高"), [&] { p.Grid()->RowHeights[0] += 10; });
             p.Grid()->SelectRange(0, 0, 1, 1, false);
         }},
        {"单元格类型", "k14", "单元格类型", range(0, 1, 1, 1)},
        {"保存打印记录", "k14", "QMessageBox", range(0, 1, 1, 1)},
        {"设置或取消单元格只读选项", "k14", "QMessageBox", range(0, 1, 1, 1)},
        {"编辑单元格文字", "k14", "模式", mode(1)},
        {"编辑单元格别名", "k14", "模式"},
        {"编辑单元格数据源", "k14", "模式"},
        {"编辑单元格数据源分组标记", "k14", "模式"},
        {"编辑单元格存储选项", "k14", "模式"},
        {"自动设置单元格别名", "k14", "改", mode(1)},
        {"批量设置单元格数据源", "k14", "关联数据源", mode(2)},
        {"自动设置单元格数据源分组标记", "k14", "QInputDialog", mode(3)},
        {"批量设置单元格存储选项", "k14", "存储选项", mode(4)},
    };
    {
        Page p;
        p.Select("k14");
        ExpectCovered(GridActions(*p.w), cases, "grid toolbar");
    }
    RunCases(
        cases, [](Page& p) { return GridActions(*p.w); },
        [](Page&, QAction* a) {
            if (a->menu())
                ClickPalette(a, a->text() == u8("对齐") ? 2 : 9); // right; red
            else
                a->trigger();
        });
}

// Each row with a "..." button, for every item kind alone: the button is
// there and opens the row's dialog. ("附加数据" is typed: the host program
// has no editor of its own for it.)
TEST(DesignerCommands, EveryInspectorEllipsisOpensItsDialog)
{
    using P = zqd::TPropPattern;
    const std::map<P, const char*> expect = {
        {P::Font, "QFontDialog"},        {P::Colour, "QColorDialog"},       {P::Hint, "QInputDialog"},
        {P::PictureFile, "QFileDialog"}, {P::DataSource, "关联数据源"},     {P::RowsAndFit, "行数及缩小模式"},
        {P::SerialRule, "序号生成规则"}, {P::TinyAdjust, "单元格宽度微调"}, {P::Storage, "存储选项"},
    };
    int rows = 0;
    for (int kind : kKinds) {
        Page p;
        p.Select(nameOf(kind).toUtf8().constData());
        TframeInsp& insp = p.w->Inspector();
        // Every group opened.
        for (int l = 0; l < insp.LineCount(); ++l)
            if (insp.LineAt(l).row < 0 && !insp.GroupExpanded(insp.LineAt(l).group))
                insp.ListPress(QPoint(2, l * insp.RowHeight() + 2));
        for (int l = 0; l < insp.LineCount(); ++l) {
            const zqd::TPropDef* def = insp.RowDef(l);
            if (!def || !expect.count(def->pattern))
                continue;
            const QString name = nameOf(kind) + u' ' + def->caption;
            insp.ListPress(QPoint(insp.SplitterPos() + 10, l * insp.RowHeight() + 2));
            ASSERT_EQ(insp.SelectedLine(), l) << name.toStdString();
            EXPECT_TRUE(insp.EllipsisButton()->isVisible()) << name.toStdString() << " has no \"...\"";
            const Before b(p);
            insp.EllipsisButton()->click();
            EXPECT_TRUE(Reached(p, b, name, u8(expect.at(def->pattern))));
            ++rows;
        }
    }
    EXPECT_GT(rows, 60);
}

// Escape with changes asks as "放弃" does (answered no: the window stays); without, it closes.
TEST(DesignerCommands, EscapeAsksBeforeChangesAreDropped)
{
    Page p;
    p.Select("k3");
    Delete(p);
    p.w->Surface().setFocus();
    QTest::keyClick(&p.w->Surface(), Qt::Key_Escape);
    ASSERT_FALSE(p.q.asked.isEmpty()) << "Escape did not reach the window";
    EXPECT_EQ(p.q.asked.back(), u8("提示|模板已经修改，放弃所做的修改吗？"));
    EXPECT_TRUE(p.w->isVisible());
    p.w->Document().UndoStack().undo();
    QTest::keyClick(&p.w->Surface(), Qt::Key_Escape);
    EXPECT_FALSE(p.w->isVisible());
}

// The serial-number rule's preview dates by the program's clock, in the window's own questions.
TEST(DesignerCommands, SerialRulePreviewUsesTheProgramsClock)
{
    app();
    zq::FixedClock clock(zq::encodeDate(2031, 7, 9));
    zq::setClock(&clock);
    TDialogCatcher dialogs;
    QString preview;
    dialogs.answer = [&](QDialog& d) {
        for (QLineEdit* e : d.findChildren<QLineEdit*>())
            if (e->isReadOnly())
                preview = e->text();
        d.reject();
    };
    TfrmTempDesign w(nullptr);
    w.show();
    TZqItem* sn = w.Document().CreateItem(itSNEdit, QPoint(10, 10), QPoint(200, 40));
    w.Document().Edit(u8("前缀"), [&] { static_cast<TZqSNEdit*>(sn)->Prefix = u8("[年][月]-"); });
    w.Document().SelectOnly(sn);
    TframeInsp& insp = w.Inspector();
    const int line = insp.LineOf(u8("显示"), u8("序号生成规则"));
    ASSERT_GE(line, 0);
    insp.ListPress(QPoint(insp.SplitterPos() + 10, line * insp.RowHeight() + 2));
    insp.EllipsisButton()->click();
    zq::setClock(nullptr);
    EXPECT_TRUE(preview.startsWith(u8("203107-"))) << preview.toStdString();
}

// The "其他" page of the create-item tool offers the installed stock pictures, each one a picture item.
TEST(DesignerCommands, StockPicturesAreInstalledAndBecomeItems)
{
    app();
    QTemporaryDir share;
    ASSERT_TRUE(QDir().mkpath(share.filePath(QStringLiteral("zqbp"))));
    ASSERT_TRUE(QFile::link(QStringLiteral(ZQBP_SOURCE_DIR "/apps/zqbp/resource"),
                            share.filePath(QStringLiteral("zqbp/resource"))));
    const QByteArray old = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", share.path().toUtf8());
    const QStringList pictures = StockPictures();
    qputenv("XDG_DATA_DIRS", old);
    ASSERT_GE(pictures.size(), 6);
    zqv::TZqDesignDoc doc;
    for (const QString& file : pictures) {
        const TZqItem* it = AddStockPicture(doc, file);
        ASSERT_NE(it, nullptr) << file.toStdString();
        EXPECT_EQ(it->Kind(), itPicture);
        EXPECT_GT(it->Width, 20);
    }
}

// The font dialogs offer only what is kept: items no effects at all, grid cells underline (and keep it).
TEST(DesignerCommands, FontDialogsOfferOnlyTheEffectsKept)
{
    app();
    TDialogCatcher dialogs;
    int shown = -1;
    dialogs.answer = [&](QDialog& d) {
        shown = 0;
        QCheckBox* last = nullptr;
        for (QCheckBox* c : d.findChildren<QCheckBox*>())
            if (c->isVisibleTo(&d)) {
                ++shown;
                last = c;
            }
        if (last)
            last->click(); // as a user would: the dialog follows clicks
        d.accept();
    };
    TInspDialogs ask(nullptr);
    const auto item = ask.ChooseFont(zqd::TFontChoice{u8("宋体"), 12}, true);
    EXPECT_EQ(shown, 0);
    ASSERT_TRUE(item);
    shown = -1;
    const auto cell = ask.ChooseFont(zqd::TFontChoice{u8("宋体"), 12});
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->underline);
}

// At 1600 pixels wide (and at the smallest) the row buttons lie inside the inspector's visible width.
TEST(DesignerCommands, RowButtonsStayInsideTheInspector)
{
    for (const int width : {1600, 1024}) {
        Page p;
        p.w->resize(width, 900);
        QApplication::processEvents();
        p.Select("k3");
        TframeInsp& insp = p.w->Inspector();
        for (int l = 0; l < insp.LineCount(); ++l)
            if (insp.LineAt(l).row < 0 && !insp.GroupExpanded(insp.LineAt(l).group))
                insp.ListPress(QPoint(2, l * insp.RowHeight() + 2));
        for (const char* row : {"水平对齐", "字体"}) {
            const int line = insp.LineOf(u8("显示"), u8(row));
            ASSERT_GE(line, 0) << row;
            insp.ListPress(QPoint(insp.SplitterPos() + 10, line * insp.RowHeight() + 2));
            QToolButton* b = insp.DropButton()->isVisible() ? insp.DropButton() : insp.EllipsisButton();
            ASSERT_TRUE(b->isVisible()) << row;
            const QRect shown(b->mapTo(&insp, QPoint(0, 0)), b->size());
            EXPECT_TRUE(insp.rect().contains(shown))
                << width << " " << row << ": " << shown.x() << "+" << shown.width() << " in " << insp.width();
            EXPECT_GE(b->width(), b->minimumSizeHint().width()) << width << " " << row;
        }
    }
}
