// No command of the main window is dead: every action of its menus and of
// its toolbar runs with a bill open and must open its dialog or window
// (answered at once), tell or ask something, hand an address to the desktop,
// or change the settings, the library or the bill. And the loose ends the
// library and the related bills left: "常用票据" follows every change of the
// library, "生成 -> X" refreshes the tab already showing X when a template
// opens once, "打开选定的模板" always opens a tab of its own, and the
// designer's "存储选项" reach the sub-table options.
#include "BillFixture.h"
#include "ScriptedQuestions.h"
#include "tests/DialogCatcher.h"

#include "app/Login.h"
#include "app/MainActions.h"
#include "app/ui/MainWindow.h"
#include "base/AtomicFile.h"
#include "bills/RelatedBills.h"
#include "designer/ui/DesignerWindow.h"
#include "library/TemplateLibrary.h"
#include "library/ui/LibraryPanel.h"
#include "model/ZqCurrency.h"
#include "preset/PresetData.h"
#include "print/ZqPrinters.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "view/ZqBPInput.h"
#include "view/ZqWnd.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidgetAction>
#include <map>
#include <set>

using namespace zq;
using namespace apptest;

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }
const QString kAdmin = QString::fromUtf16(kFirstAdminName);

// A missing or unreadable file gives an empty array, so Seen and Reached treat a missing file and
// an empty one as equal.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bill of the fixture with an amount box, whose currency sign the bar sets.
void writeBillWithAmount(const QString& file)
{
    // Adds a currency item named 小写 to the fixture's bill and saves it back, so the currency-sign
    // commands have an amount box whose sign they can change.
    writeBill(file);
    TZqTemplate t;
    t.LoadFromFile(file);
    addItem<TZqCurrency>(t, itCurrency, u8("小写"), 180);
    t.SaveToFile(file);
}

// Template ids of the library's own form; 甲票 and 乙票 are their names.
constexpr const char* kJia = "__0000000000000000000000000000000A__";
constexpr const char* kYi = "__0000000000000000000000000000000B__";

// Each test gets a data folder holding two templates, filed under kJia and kYi and listed in one
// library group 组. This gives the library panel, the related bills and "常用票据" entries to work on.
class MainCommands : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The file name is the id plus .tpl, the same id the library entries below are given.
        for (const char* id : {kJia, kYi})
            writeBillWithAmount(file(u8(id) + QStringLiteral(".tpl")));
        TZqLibrary lib(folder);
        lib.Load();
        const TZqNode* g = lib.AddGroup(lib.Root(), u8("组"));
        lib.AddTemplate(g, u8("甲票"), u8(kJia), false);
        lib.AddTemplate(g, u8("乙票"), u8(kYi), false);
    }
    // The home page and email texts make HomePage and ContactUs visible; a window with default
    // branding hides them. Print is replaced by a counter that prints nothing and reports failure.
    // The window is shown because Seen and Reached compare visible top-level windows.
    std::unique_ptr<TfrmMain> window()
    {
        Branding branding;
        branding.Texts = QStringList(9, QString());
        branding.Texts[Branding::HomePage] = QStringLiteral("https://example.org");
        branding.Texts[Branding::Email] = QStringLiteral("office@example.org");
        // Logged in as the administrator, so commands guarded by a right run instead of refusing.
        auto w = std::make_unique<TfrmMain>(LoggedInUser{kAdmin, true}, branding, &q);
        w->Print = [this](zqp::TZqBPPrtPara&, const std::function<void(const QList<zqp::TZqPage>&)>&) {
            ++prints;
            return false;
        };
        w->show();
        return w;
    }
    // dynamic_cast gives null when the dock holds some other widget, so callers assert on the
    // result.
    TLibraryPanel* panel(TfrmMain& w) { return dynamic_cast<TLibraryPanel*>(w.LibraryDock()->widget()); }
    // The texts of the "常用票据" menu's entries in order, with separators dropped.
    static QStringList myMenu(TfrmMain& w)
    {
        QStringList out;
        for (QAction* a : w.MyTemplatesMenu()->actions())
            if (!a->isSeparator())
                out << a->text();
        return out;
    }
    // Shared by every window a test builds, so scripted answers and counts carry over from one
    // window to the next.
    ScriptedQuestions q;
    TDialogCatcher dialogs;
    int prints = 0;
};

// Everything a command may change or reach, before it runs.
struct Seen {
    // Records everything a command can affect, before it runs: the settings and library files as
    // bytes, a fingerprint of the shown bill, and how many messages, opened addresses, about
    // boxes, caught dialogs and prints there were. It also records which top-level windows were
    // visible.
    Seen(TfrmMain& w, const ScriptedQuestions& q, const TDialogCatcher& d, int prints, const QString& folder)
        : settings(fileBytes(Settings().fileName())), library(fileBytes(folder + QStringLiteral("/Templates.dat"))),
          bill(BillPrint(w)), told(q.Told.size()), opened(q.Opened.size()), about(q.AboutShown), dialogs(d.seen.size()),
          prints(prints)
    {
        // Visible windows are noted so that Reached can tell a window a command opens from one
        // that was already there.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                windows.insert(top);
    }
    // The tabs and the active bill as they are shown.
    static QString BillPrint(TfrmMain& w)
    {
        // Tab count, current tab and bill colour come first. For the active bill, its saved
        // template in base64, its name=value pairs and its zoom follow. Any change of layout,
        // value, zoom, colour or tabs therefore changes the string. With no tab open the string is
        // "0/-1/<colour>/", since QTabWidget reports index -1 when it is empty.
        QString s = QString::number(w.Tabs()->count()) + u'/' + QString::number(w.Tabs()->currentIndex()) + u'/'
                    + QString::number(w.BillColor) + u'/';
        if (TOpenedTmpl* b = w.ActiveBill())
            s += QString::fromLatin1(b->Input->Template().SaveToStream().toBase64()) + u'/'
                 + b->Input->Template().GetNameValues().join(u'|') + u'/' + QString::number(b->Input->Zoom());
        return s;
    }
    QByteArray settings, library;
    QString bill;
    qsizetype told, opened;
    int about;
    qsizetype dialogs;
    int prints;
    std::set<QWidget*> windows;
};

// "变": the settings, the library or the bill changed; "窗口": a dialog or a
// window of its own opened; "网址": an address went to the desktop; "关于";
// "打印"; else the caption or class of a dialog or the start of a message.
::testing::AssertionResult Reached(TfrmMain& w, const ScriptedQuestions& q, const TDialogCatcher& d, int prints,
                                   const QString& folder, const Seen& b, const QString& name, const QString& expect)
{
    // Each flag compares the present state with the snapshot b.
    const bool settings = fileBytes(Settings().fileName()) != b.settings;
    const bool library = fileBytes(folder + QStringLiteral("/Templates.dat")) != b.library;
    const bool bill = Seen::BillPrint(w) != b.bill;
    QStringList windows;
    // New visible top-level windows are collected by title and closed, so the next case does not
    // see them. Menus are top-level widgets while shown, so they are left out.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !b.windows.count(top) && !qobject_cast<QMenu*>(top)) {
            windows << top->windowTitle();
            top->close();
        }
    bool ok = false;
    // Each keyword tests one kind of effect against the snapshot. A dialog counts when the catcher
    // saw more than before; a window counts when one is new.
    if (expect == u8("变"))
        ok = settings || library || bill;
    else if (expect == u8("窗口"))
        ok = d.seen.size() > b.dialogs || !windows.isEmpty();
    else if (expect == u8("网址"))
        ok = q.Opened.size() > b.opened;
    else if (expect == u8("关于"))
        ok = q.AboutShown > b.about;
    else if (expect == u8("打印"))
        ok = prints > b.prints;
    else {
        // Any other expectation may match in three ways: a caption or class name the catcher saw
        // since the snapshot, the title of a new window, or the start of a message told since the
        // snapshot.
        ok = d.Saw(expect, b.dialogs) || windows.contains(expect);
        for (qsizetype i = b.told; i < q.Told.size(); ++i)
            ok = ok || q.Told[i].startsWith(expect);
    }
    if (ok)
        return ::testing::AssertionSuccess();
    // The failure lists what did change and every dialog, window and message seen since the
    // snapshot, so a wrong expectation can be read off the output.
    return ::testing::AssertionFailure() << name.toStdString() << " should reach " << expect.toStdString()
                                         << " but: settings " << (settings ? "changed" : "unchanged") << ", library "
                                         << (library ? "changed" : "unchanged") << ", bill "
                                         << (bill ? "changed" : "unchanged") << "; dialogs "
                                         << d.seen.mid(b.dialogs).join(u',').toStdString() << "; windows "
                                         << windows.join(u',').toStdString() << "; told "
                                         << q.Told.mid(b.told).join(u'|').toStdString();
}

// The actions of the menu bar and the main toolbar, submenus and the menus
// of tool buttons opened; palettes and separators left out.
void Collect(const QList<QAction*>& actions, QWidget* owner, std::vector<QAction*>& out)
{
    for (QAction* a : actions) {
        // Separators are skipped. Widget actions are skipped too, unless they sit directly on a
        // toolbar, where they go on to the tool-button check below.
        if (a->isSeparator() || (qobject_cast<QWidgetAction*>(a) && !qobject_cast<QToolBar*>(owner)))
            continue;
        // A submenu's own action is not a command. Its entries are collected instead, with the
        // submenu as their owner.
        if (a->menu()) {
            Collect(a->menu()->actions(), a->menu(), out);
            continue;
        }
        // On a toolbar, a tool button may show a default action other than a, or carry a menu of
        // its own; both are collected. An untitled action on a button is not added itself.
        if (auto* bar = qobject_cast<QToolBar*>(owner))
            if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) {
                if (b->defaultAction() && b->defaultAction() != a)
                    out.push_back(b->defaultAction());
                if (b->menu())
                    Collect(b->menu()->actions(), b->menu(), out);
                if (a->text().isEmpty())
                    continue;
            }
        if (!a->text().isEmpty())
            out.push_back(a);
    }
}

// Besides the menu bar, only the toolbar named MainToolbar is searched. An action reachable twice
// is listed twice, which does not matter because the list is only checked for membership.
std::vector<QAction*> AllActions(TfrmMain& w)
{
    std::vector<QAction*> out;
    Collect(w.menuBar()->actions(), w.menuBar(), out);
    for (QToolBar* bar : w.findChildren<QToolBar*>())
        if (bar->objectName() == u8("MainToolbar"))
            Collect(bar->actions(), bar, out);
    return out;
}

// prepare runs after the bill opens and before the snapshot. It puts the window where the command
// has something to change, and its own changes are not counted.
struct Case {
    MainAction action;
    const char* expect;
    std::function<void(TfrmMain&, ScriptedQuestions&)> prepare = {};
};

} // namespace

TEST_F(MainCommands, EveryMenuAndToolbarActionReachesSomething)
{
    using A = MainAction;
    // Gives Reset a typed value to clear.
    const auto typed = [](TfrmMain& w, ScriptedQuestions&) {
        w.ActiveBill()->Input->Template().GetItemByName(u8("备注"))->SetValueText(u8("写过"));
    };
    // Some cases prepare a state the command must move away from, so that each can show a change.
    // Zoom100 starts at 50, the two colour resets start from a custom colour, and the sign
    // commands start from a different sign.
    const std::vector<Case> cases = {
        {A::Print, "打印"},
        {A::Reset, "变", typed},
        {A::CloseBill, "变"},
        {A::ShowLibrary, "变"},
        {A::Users, "窗口"},
        {A::EditPassword, "窗口"},
        {A::IterativeOpenTmpl, "变"},
        {A::IterativeExec, "变"},
        {A::MainToolbar, "变"},
        {A::StatusBar, "变"},
        {A::Exit, "确实要退出本系统吗？", [](TfrmMain&, ScriptedQuestions& q) { q.YesNo = {false}; }},
        {A::OpenDataFolder, "网址"},
        {A::BankAccounts, "窗口"},
        {A::ChequeBook, "窗口"},
        {A::AutoSetBankName, "变"},
        {A::AutoUpdatePreset, "变"},
        {A::Upgrade, "本软件的新版本"},
        {A::Calibrate, "窗口"},
        {A::TmplToolbar, "变"},
        {A::Zoom100, "变", [](TfrmMain& w, ScriptedQuestions&) { w.SetZoom(50); }},
        {A::Zoom90, "变"},
        {A::Zoom80, "变"},
        {A::Zoom70, "变"},
        {A::Zoom60, "变"},
        {A::Zoom50, "变"},
        {A::DefaultColor, "变", [](TfrmMain& w, ScriptedQuestions&) { w.SetBillColor(0x123456); }},
        {A::ThemeColor, "变", [](TfrmMain& w, ScriptedQuestions&) { w.SetBillColor(0x123456); }},
        {A::CustomColor, "变", [](TfrmMain&, ScriptedQuestions& q) { q.Colors = {0x00FF00}; }},
        {A::Help, "网址"},
        {A::HomePage, "网址"},
        {A::ContactUs, "网址"},
        {A::About, "关于"},
        {A::PresetData, "窗口"},
        {A::Design, "模板设计"},
        {A::RelatedBills, "窗口"},
        {A::Calculate, "变",
         [](TfrmMain& w, ScriptedQuestions&) {
             // The formula sets 备注 from 金额, and 備注 holds "旧" meanwhile, so calculating turns it
             // into 5 and the bill fingerprint differs.
             TZqTemplate& t = w.ActiveBill()->Input->Template();
             t.GetItemByName(u8("金额"))->SetValueText(u8("5"));
             t.AddFormula(u8("备注"), u8("金额"));
             t.GetItemByName(u8("备注"))->SetValueText(u8("旧"));
         }},
        {A::OpenSaved, "QFileDialog"},
        {A::SaveBill, "QFileDialog"},
        {A::Records, "窗口"},
        {A::BatchPrint, "窗口"},
        {A::CapitalStyles, "变",
         [](TfrmMain&, ScriptedQuestions& q) {
             // A scripted answer for the capital-style dialog, so the command has a choice to save
             // instead of being cancelled.
             q.CapitalAnswers = {{1, 1}};
         }},
        {A::NoCurrencySymbol, "变", [](TfrmMain& w, ScriptedQuestions&) { w.SetCurrencySign(u8("￥")); }},
        {A::CurrencyRmb, "变", [](TfrmMain& w, ScriptedQuestions&) { w.SetCurrencySign(u8("$")); }},
        {A::CurrencyUsd, "变"},
        {A::CurrencyOther, "变", [](TfrmMain&, ScriptedQuestions& q) { q.Input = {u8("€")}; }},
    };
    // Adding a MainAction without a case fails here first.
    ASSERT_EQ(cases.size(), static_cast<size_t>(MainAction::Count));
    // The entries that are no command of their own: "常用票据"'s two, and the themes (each below).
    const std::map<QString, const char*> others = {
        {u8("管理常用票据"), "窗口"},
        {u8("将当前票据设置为常用"), "变"},
    };
    {
        // First pass: every collected action must be a MainAction, one of these entries or a
        // theme. A menu entry with no test is reported by its text.
        auto w = window();
        std::set<QAction*> known;
        for (int i = 0; i < static_cast<int>(MainAction::Count); ++i)
            known.insert(w->Action(static_cast<MainAction>(i)));
        const QList<QAction*> themes = w->ThemesMenu()->actions();
        for (QAction* a : AllActions(*w))
            EXPECT_TRUE(known.count(a) || others.count(a->text()) || themes.contains(a))
                << "no case for " << a->text().toStdString();
    }
    // Each case gets a fresh window with 甲 open, so no case sees another's effects. The failure
    // names the action by its caption.
    for (const Case& c : cases) {
        const QString name = u8("#") + QString::number(static_cast<int>(c.action));
        auto w = window();
        w->OpenTemplateById(u8(kJia));
        if (c.prepare)
            c.prepare(*w, q);
        QAction* a = w->Action(c.action);
        const QString caption = a->text();
        // A hidden action can't be reached by a user, so it is skipped, and only Calculate may be
        // hidden.
        if (!a->isVisible()) { // "计算" is hidden on the bar, as the bar is laid out
            EXPECT_EQ(c.action, A::Calculate) << caption.toStdString() << " is hidden";
            w->CloseWithoutQuestions();
            continue;
        }
        EXPECT_TRUE(a->isEnabled()) << caption.toStdString();
        // The snapshot is taken after prepare, so the changes prepare makes do not count.
        const Seen b(*w, q, dialogs, prints, folder);
        a->trigger();
        EXPECT_TRUE(Reached(*w, q, dialogs, prints, folder, b, caption, u8(c.expect)));
        // Closing without questions keeps the window from using up scripted answers while it
        // closes.
        w->CloseWithoutQuestions();
    }
    for (const auto& [caption, expect] : others) {
        auto w = window();
        w->OpenTemplateById(u8(kJia));
        q.Input = {u8("常用")};
        QAction* a = nullptr;
        // Looked up by text; if the text repeats, the last match is used.
        for (QAction* m : w->MyTemplatesMenu()->actions())
            if (m->text() == caption)
                a = m;
        ASSERT_NE(a, nullptr) << caption.toStdString();
        const Seen b(*w, q, dialogs, prints, folder);
        a->trigger();
        EXPECT_TRUE(Reached(*w, q, dialogs, prints, folder, b, caption, u8(expect)));
        w->CloseWithoutQuestions();
    }
    {
        auto w = window();
        const QList<QAction*> themes = w->ThemesMenu()->actions();
        ASSERT_GE(themes.size(), 2);
        for (QAction* a : themes) {
            // Separators, submenus and the theme already checked are skipped, as choosing the
            // current theme again may change nothing. Each other theme must change the settings,
            // the library or the bill.
            if (a->isSeparator() || a->menu() || a->isChecked())
                continue;
            const Seen b(*w, q, dialogs, prints, folder);
            a->trigger();
            EXPECT_TRUE(Reached(*w, q, dialogs, prints, folder, b, a->text(), u8("变")));
        }
        w->CloseWithoutQuestions();
    }
}

// A deleted template, or a deleted group's, leaves "常用票据" at once.
TEST_F(MainCommands, MyTemplatesMenuFollowsDeletes)
{
    {
        // Aliases are set through a separate library object, in a scope that ends before the
        // window is built, so the window finds them in the folder.
        TZqLibrary lib(folder);
        lib.Load();
        lib.SetMyTemplate(lib.FindById(u8(kJia)), u8("常用甲"));
        lib.SetMyTemplate(lib.FindById(u8(kYi)), u8("常用乙"));
    }
    auto w = window();
    EXPECT_TRUE(myMenu(*w).contains(u8("常用甲")));
    TLibraryPanel* p = panel(*w);
    ASSERT_NE(p, nullptr);
    // Confirmation boxes with a Yes button are answered yes, and any other dialog is rejected.
    dialogs.answer = [](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d); box && box->button(QMessageBox::Yes))
            box->button(QMessageBox::Yes)->click();
        else
            d.reject();
    };
    // Each matching item becomes current in turn, so the last match is the one deleted.
    for (QTreeWidgetItem* it : p->Tree()->findItems(u8("甲票"), Qt::MatchRecursive))
        p->Tree()->setCurrentItem(it);
    p->DeleteTemplate();
    EXPECT_FALSE(myMenu(*w).contains(u8("常用甲")));
    EXPECT_TRUE(myMenu(*w).contains(u8("常用乙")));
    for (QTreeWidgetItem* it : p->Tree()->findItems(u8("组"), Qt::MatchRecursive))
        p->Tree()->setCurrentItem(it);
    // Deleting the group takes 乙票 with it, and its alias leaves the menu too.
    p->DeleteGroup();
    EXPECT_FALSE(myMenu(*w).contains(u8("常用乙")));
}

// "生成 -> 乙票" twice: with a template opening once, the tab of 乙 takes the
// new values; with repeated opening on, each generation is a tab of its own.
TEST_F(MainCommands, RelatedBillRefreshesTheOpenTab)
{
    // The related list of 甲 generates 乙票 and carries 备注 across through the mapping 备注=备注.
    TRelatedBillList list;
    list.TemplateId = u8(kJia);
    list.Bills.push_back({u8("乙票"), u8(kYi), {u8("备注=备注")}});
    SaveRelatedBills(list, folder);
    auto w = window();
    w->OpenTemplateById(u8(kJia));
    QToolButton* related = nullptr;
    for (QToolButton* b : w->findChildren<QToolButton*>())
        if (b->text() == u8("关联票据"))
            related = b;
    ASSERT_NE(related, nullptr);
    // Each generation starts from tab 0, 甲, and types the value to carry. It emits aboutToShow, as
    // a menu about to be shown would, so the entries are built before they are searched. The last
    // entry starting with 生成 is triggered.
    const auto generate = [&](const char* value) {
        w->Tabs()->setCurrentIndex(0);
        w->ActiveBill()->Input->Template().GetItemByName(u8("备注"))->SetValueText(u8(value));
        Q_EMIT related->menu()->aboutToShow();
        QAction* entry = nullptr;
        for (QAction* a : related->menu()->actions())
            if (a->text().startsWith(u8("生成")))
                entry = a;
        ASSERT_NE(entry, nullptr);
        entry->trigger();
    };
    // The first generation opens 乙 in a second tab and makes it active.
    generate("一");
    ASSERT_EQ(w->OpenedTmpls().size(), 2u);
    TOpenedTmpl* target = w->OpenedTmpls()[1].get();
    EXPECT_EQ(w->ActiveBill(), target);
    // Typed into the target so the second generation can show the tab was rebuilt: 金额 comes back
    // empty while 备注 takes the new value.
    target->Input->Template().GetItemByName(u8("金额"))->SetValueText(u8("9"));
    generate("二");
    ASSERT_EQ(w->OpenedTmpls().size(), 2u);
    EXPECT_EQ(w->ActiveBill(), target);
    EXPECT_EQ(str(target->Input->Template().GetItemByName(u8("备注"))->GetValueText()), "二");
    EXPECT_EQ(str(target->Input->Template().GetItemByName(u8("金额"))->GetValueText()), ""); // as generated anew

    // With repeated opening on, the third generation opens a third tab and leaves the target as it
    // was.
    Settings().set(settings::IterativeOpenTmpl, true);
    generate("三");
    EXPECT_EQ(w->OpenedTmpls().size(), 3u);
    EXPECT_EQ(str(target->Input->Template().GetItemByName(u8("备注"))->GetValueText()), "二");
}

// The search window's "打开选定的模板" opens a new tab even where a double-click would switch.
TEST_F(MainCommands, FoundTemplateOpensInANewTab)
{
    auto w = window();
    w->OpenTemplateById(u8(kJia));
    TLibraryPanel* p = panel(*w);
    ASSERT_NE(p, nullptr);
    // The window sets this callback. Calling it with 甲, which is already open, must still add a
    // tab.
    ASSERT_TRUE(p->OnOpenTemplateInNewTab);
    p->OnOpenTemplateInNewTab(u8(kJia));
    EXPECT_EQ(w->OpenedTmpls().size(), 2u);
}

// "设计模板" to the designer, an item selected, its "存储选项" "...": the sub-table options dialog.
TEST_F(MainCommands, StorageOptionsOfTheDesignerOpenTheSubTableOptions)
{
    auto w = window();
    w->OpenTemplateById(u8(kJia));
    bool driven = false;
    // The designer runs as a caught dialog. The hook selects 备注, runs the storage batch and
    // rejects the designer. The options dialog that the batch opens comes back through the same
    // hook, is rejected by the last line, and is recorded in dialogs.seen.
    dialogs.answer = [&](QDialog& d) {
        if (auto* designer = dynamic_cast<TfrmTempDesign*>(&d)) {
            designer->SelectItems({u8("备注")});
            designer->RunBatch(beSetStorage);
            driven = true;
            designer->reject();
            return;
        }
        d.reject();
    };
    w->Action(MainAction::Design)->trigger();
    EXPECT_TRUE(driven);
    EXPECT_TRUE(dialogs.Saw(u8("设置子表选项"))) << str(dialogs.seen.join(u','));
}

namespace {
// Two installed printers, the system's default the first.
class TwoPrinters : public zqp::TZqPrinterSource {
public:
    // Only the two names and the default matter to the test below; the other answers are empty or
    // fixed.
    QStringList PrinterNames() override { return {u8("前台"), u8("Kitchen")}; }
    QString DefaultPrinterName() override { return u8("前台"); }
    QList<zqp::TZqForm> Forms(const QString&) override { return {}; }
    QStringList PaperNames(const QString&) override { return {}; }
    QList<int> PaperCodes(const QString&) override { return {}; }
    int OrientationAngle(const QString&) override { return 90; }
    bool CustomSizes(const QString&) override { return false; }
};
} // namespace

// [RecentlyPrinter] Name picks the printer printing starts with, when it is installed.
TEST_F(MainCommands, TheRecentPrinterIsTheCurrentOneWhenInstalled)
{
    // Puts the global printer source back to none when the test leaves, even after a failed
    // assertion.
    struct Restore {
        ~Restore() { zqp::SetZqPrinterSource(nullptr); }
    } restore;
    zqp::SetZqPrinterSource(std::make_unique<TwoPrinters>());
    // Stored in lower case; the result shows the name is matched against the installed Kitchen
    // regardless of case.
    Settings().set(settings::RecentlyPrinter, u8("kitchen"));
    // Building the window applies the setting, and the window is closed at once.
    window()->CloseWithoutQuestions();
    EXPECT_EQ(str(zqp::ZqPrinter().GetDefaultPrinterName()), "Kitchen");

    // A fresh source each round, since the previous one was handed over as a unique_ptr.
    zqp::SetZqPrinterSource(std::make_unique<TwoPrinters>());
    // A name that is not installed leaves the system's default, 前台.
    Settings().set(settings::RecentlyPrinter, u8("已拆除"));
    window()->CloseWithoutQuestions();
    EXPECT_EQ(str(zqp::ZqPrinter().GetDefaultPrinterName()), "前台");
}

// A template opened as a loose file offers its printed values to the preset tables too.
TEST_F(MainCommands, ALooseFilePrintedUpdatesThePresetTables)
{
    // A preset table Bank with a Name column, and automatic updating of preset data switched on.
    Database& db = GetDataConnection();
    CreatePresetTable(db, u8("Bank"));
    AddPresetColumn(db, u8("Bank"), u8("Name"), TPresetColumnType::Text);
    Settings().set(settings::AutoUpdCstmD, true);
    const QString loose = dir.path() + u8("/外来.tpl");
    {
        TZqTemplate t;
        t.TempWidth = 600;
        t.TempHeight = 300;
        TZqEdit* e = addItem<TZqEdit>(t, itEdit, u8("银行"), 20);
        // The edit draws on Bank.Name, so printing its value should add that value to the table.
        e->DataSourceTable = u8("Bank");
        e->DataSourceField = u8("Name");
        t.SaveToFile(loose);
    }
    auto w = window();
    // This hook reports every page as printed and returns success, so the steps that follow a
    // print run.
    w->Print = [](zqp::TZqBPPrtPara& para, const std::function<void(const QList<zqp::TZqPage>&)>& done) {
        done(para.Pages);
        return true;
    };
    q.YesNo = {false}; // not imported into the library
    ASSERT_TRUE(w->OpenTemplateFile(loose));
    ASSERT_TRUE(w->ActiveBill()->Loose);
    w->ActiveBill()->Input->Template().GetItemByName(u8("银行"))->SetValueText(u8("新银行"));
    w->PrintActive();
    // The value must be in the table exactly once. On failure, the messages that were told are
    // shown.
    EXPECT_EQ(db.scalar(u8("SELECT COUNT(*) FROM [Bank] WHERE [Name] = ?"), {u8("新银行")}).toInt(), 1)
        << str(q.Told.join(u'|'));
}

int main(int argc, char** argv)
{
    // Runs without a display unless a platform is set. QApplication is built before Google Test
    // parses its flags and before any test creates a widget.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
