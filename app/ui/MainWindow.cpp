#include "MainWindow.h"

#include "Questions.h"
#include "app/BillLogic.h"
#include "app/Login.h"
#include "app/SerialCounters.h"
#include "app/ui/UserWindows.h"
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "base/Rounding.h"
#include "bills/ui/SubTableDialog.h"
#include "designer/ui/DesignerWindow.h"
#include "library/SampleLibrary.h"
#include "library/TemplateLibrary.h"
#include "library/ui/LibraryPanel.h"
#include "library/ui/LibraryQuestions.h"
#include "model/ZqComboBox.h"
#include "model/ZqCurrency.h"
#include "model/ZqDate.h"
#include "model/ZqGrid.h"
#include "model/ZqSNEdit.h"
#include "platform/Fonts.h"
#include "preset/ui/PresetWindows.h"
#include "print/ZqPrinters.h"
#include "print/ui/PrintWindows.h"
#include "records/PrintRecords.h"
#include "store/DataFolder.h"
#include "store/Settings.h"
#include "view/ZqBPInput.h"
#include "view/ZqWnd.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDockWidget>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

using namespace zq;

namespace {

const QString kOpenBillFirst = QStringLiteral(
    "请在模板列表里打开您需要的票据模板再进行本操作！\r\n\r\n如果找不到模板列表，请点击工具条上的【模板列表】按钮！");
const QString kReady = QStringLiteral("就绪");

} // namespace

// Anything derived from std::exception thrown by f ends as an error message with its text, so the
// slot returns normally; other exceptions are not caught.
void TfrmMain::Guarded(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        m_questions->ShowErrorText(QStringLiteral("出现错误！\r\n") + QString::fromUtf8(e.what()));
    }
}

// When no questions object is given, the window makes and owns TWidgetQuestions; all dialogs go
// through m_questions either way.
TfrmMain::TfrmMain(const LoggedInUser& user, const Branding& branding, TMainQuestions* questions, QWidget* parent)
    : QMainWindow(parent), m_user(user), m_branding(branding), m_questions(questions)
{
    if (!m_questions) {
        m_ownQuestions = std::make_unique<TWidgetQuestions>(this);
        m_questions = m_ownQuestions.get();
    }
    m_dataFolder = dataFolder();
    m_library = std::make_unique<TZqLibrary>(m_dataFolder);
    m_libraryQuestions = std::make_unique<TLibraryWidgetQuestions>(this);
    const Settings settings;
    // [RecentlyPrinter] Name, when that printer is installed, is where printing starts.
    zqp::ZqPrinter().SetCurrentPrinter(settings.get(settings::RecentlyPrinter));
    // Date and amount styles and the bill colour are read once here; BkClr is written back by
    // SaveOnClose.
    DateStyle = settings.get(settings::DateStyle);
    AmountStyle = settings.get(settings::AmountStyle);
    BillColor = settings.get(settings::BkClr);

    setWindowTitle(m_branding.caption());
    setObjectName(QStringLiteral("TfrmMain"));

    m_tabs = new QTabWidget(this);
    m_tabs->setTabsClosable(true);
    m_tabs->setDocumentMode(true);
    m_tabs->setElideMode(Qt::ElideRight);
    // Closing a tab goes through AskCloseBill, and every change of tab updates the actions.
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, [this](int i) { AskCloseBill(i); });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { UpdateActions(); });
    setCentralWidget(m_tabs);
    m_draftTimer = new QTimer(this);
    m_draftTimer->setSingleShot(true);
    m_draftTimer->setInterval(700); // a moment after the last key, not at every key
    connect(m_draftTimer, &QTimer::timeout, this, [this] { WriteDrafts(); });
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this,
            [this](const QString& path) { TemplateFileChanged(path); });

    m_dock = new QDockWidget(QStringLiteral("模板列表"), this);
    m_dock->setObjectName(QStringLiteral("TmplLst"));
    m_dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    m_dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    addDockWidget(Qt::LeftDockWidgetArea, m_dock);
    m_dock->installEventFilter(this); // its close button

    m_hint = new QLabel(kReady, this);
    m_userPanel = new QLabel(m_user.Name, this);
    m_userPanel->setFixedWidth(145);
    auto* copyright = new QLabel(m_branding.text(Branding::Copyright), this);
    copyright->setFixedWidth(300);
    statusBar()->addWidget(m_hint, 1);
    statusBar()->addPermanentWidget(m_userPanel);
    statusBar()->addPermanentWidget(copyright);

    BuildActions();
    BuildMenusAndBars();
    connect(m_dock, &QDockWidget::visibilityChanged, this, [this] { UpdateActions(); });

    // A new TZqBPPrint is made for each print, with the finish callback and m_onSpooling attached.
    Print = [this](zqp::TZqBPPrtPara& para, const std::function<void(const QList<zqp::TZqPage>&)>& onFinish) {
        TZqBPPrint p;
        p.OnPrintFinish = onFinish;
        p.OnSpooling = m_onSpooling;
        p.BillName = para.BillName;
        return p.Print(para.IniFileName, para.TemplateFileName, para.FormatFileName, para.Pages, para.DateStyle,
                       para.AmountStyle, this);
    };
    StorageOptions = [this](TZqWnd& surface) {
        return RunSubTableOptions(surface, *m_libraryQuestions, surface.window());
    };
    // std::exchange hands DesignSelection to the designer and empties it, so a selection serves
    // one design run only.
    Design = [this](QByteArray& stream, const TZqDataSources& sources) {
        return TZqBPDesign(this, stream, sources, nullptr, StorageOptions, std::exchange(DesignSelection, {}));
    };
    // resize gives the size for a first start; restoreGeometry leaves it as it is when the stored
    // value is empty or unreadable.
    resize(1100, 760);
    // Where the clerk left it last time; a screen that is gone moves it back into view.
    restoreGeometry(QByteArray::fromBase64(settings.get(settings::MainGeometry).toLatin1()));
    UpdateActions();
}

// Signals from the dock, tabs and watcher are cut first, so that deleting the tabs cannot call
// back into UpdateActions, AskCloseBill or TemplateFileChanged.
TfrmMain::~TfrmMain()
{
    // The tabs' controls go before the bills that point at them; the window's
    // state is gone by the time the base class hides the children.
    QObject::disconnect(m_dock, nullptr, this, nullptr);
    QObject::disconnect(m_tabs, nullptr, this, nullptr);
    QObject::disconnect(m_watcher, nullptr, this, nullptr);
    delete m_tabs;
    m_tabs = nullptr;
}

// Makes the window's own actions, then those of BuildCommandActions and BuildWindowActions. These
// slots are connected directly, so each one that can throw wraps its work in Guarded itself.
// Checkable actions receive the new checked state.
void TfrmMain::BuildActions()
{
    auto make = [this](MainAction id, const QString& text, const QString& hint, auto&& slot, bool checkable = false) {
        auto* a = new QAction(text, this);
        a->setStatusTip(hint);
        a->setCheckable(checkable);
        connect(a, &QAction::triggered, this, slot);
        m_actions[static_cast<int>(id)] = a;
        return a;
    };
    make(MainAction::Print, QStringLiteral("打印"), QStringLiteral("打印当前票据"), [this] {
        PrintActive();
    })->setShortcut(QKeySequence::Print);
    make(MainAction::Reset, QStringLiteral("清空"), QStringLiteral("清除已输入内容"), [this] {
        if (NeedBill())
            Guarded([this] { AskResetBill(*ActiveBill()); });
    });
    make(MainAction::CloseBill, QStringLiteral("关闭"), QStringLiteral("关闭当前票据"), [this] {
        if (NeedBill())
            AskCloseBill(m_tabs->currentIndex());
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // The dock follows the new check state even when remembering it in the settings fails.
    make(
        MainAction::ShowLibrary, QStringLiteral("模板列表"), QStringLiteral("打开模板列表"),
        [this](bool on) {
            m_dock->setVisible(on);
            Guarded([on] { Settings().set(settings::ShowTmplLst, on); });
        },
        true);
    // The administrator test reads the database at each use, so a changed role counts at once.
    make(MainAction::Users, QStringLiteral("用户管理"), QStringLiteral("增加、删除可登录系统的用户"), [this] {
        Guarded([this] {
            if (!IsAdminUser(GetDataConnection(), UserName())) {
                m_questions->ShowInfo(QStringLiteral("您不是系统管理员，无法执行这些操作！"));
                return;
            }
            RunUserManage(GetDataConnection(), Settings(), UserName(), this);
        });
    });
    make(MainAction::EditPassword, QStringLiteral("修改密码"), QStringLiteral("修改当前用户的密码"),
         [this] { Guarded([this] { RunEditPassword(GetDataConnection(), UserName(), this); }); });
    make(
        MainAction::IterativeOpenTmpl, QStringLiteral("可重复打开票据模板"), QStringLiteral("可重复打开一个票据模板"),
        [this] { ToggleSetting(MainAction::IterativeOpenTmpl, settings::IterativeOpenTmpl); }, true);
    make(
        MainAction::IterativeExec, QStringLiteral("可重复启动本软件"), QStringLiteral("可以同时启动本软件的多个副本"),
        [this] { ToggleSetting(MainAction::IterativeExec, settings::IterativeExec); }, true);
    make(
        MainAction::MainToolbar, QStringLiteral("主工具栏"), QStringLiteral("显示或隐藏工具栏"),
        [this](bool on) {
            m_mainBar->setVisible(on);
            Guarded([on] { Settings().set(settings::ShowMainToolbar, on); });
        },
        true);
    make(
        MainAction::StatusBar, QStringLiteral("状态栏"), QStringLiteral("显示或隐藏状态栏"),
        [this](bool on) {
            statusBar()->setVisible(on);
            Guarded([on] { Settings().set(settings::ShowStatusBar, on); });
        },
        true);
    make(MainAction::Exit, QStringLiteral("退出(&Q)"), QStringLiteral("关闭本软件"), [this] {
        close();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    BuildCommandActions();
    BuildWindowActions();
    for (QAction* a : m_actions)
        addAction(a); // short cuts work with the bars hidden
}

// Menus and bars only place actions from m_actions, so a command has the same state wherever it
// appears.
void TfrmMain::BuildMenusAndBars()
{
    auto add = [this](QWidget* to, std::initializer_list<MainAction> ids) {
        for (MainAction id : ids)
            to->addAction(Action(id));
    };
    QMenu* sys = menuBar()->addMenu(QStringLiteral("系统(&S)"));
    add(sys, {MainAction::OpenDataFolder, MainAction::Users, MainAction::BankAccounts, MainAction::ChequeBook,
              MainAction::EditPassword});
    sys->addSeparator();
    add(sys, {MainAction::AutoSetBankName, MainAction::AutoUpdatePreset, MainAction::IterativeOpenTmpl,
              MainAction::IterativeExec});
    sys->addSeparator();
    add(sys, {MainAction::Upgrade, MainAction::Calibrate});
    sys->addSeparator();
    add(sys, {MainAction::Exit});
    QMenu* view = menuBar()->addMenu(QStringLiteral("视图(&V)"));
    add(view, {MainAction::MainToolbar, MainAction::TmplToolbar, MainAction::StatusBar, MainAction::ShowLibrary});
    view->addSeparator();
    QMenu* zoom = view->addMenu(QStringLiteral("显示比例"));
    // The six zoom actions are taken as consecutive MainAction values starting at Zoom100.
    for (int i = 0; i < 6; ++i)
        zoom->addAction(Action(static_cast<MainAction>(static_cast<int>(MainAction::Zoom100) + i)));
    m_themeMenu = menuBar()->addMenu(QStringLiteral("皮肤(&K)"));
    m_colorMenu = new QMenu(QStringLiteral("颜色"), this);
    m_colorMenu->setStatusTip(QStringLiteral("设置票据窗口背景颜色"));
    add(m_colorMenu, {MainAction::DefaultColor, MainAction::ThemeColor});
    m_colorMenu->addSeparator();
    auto* palette = new QWidget(m_colorMenu);
    auto* grid = new QGridLayout(palette);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setSpacing(3);
    int cell = 0;
    // Palette colours become 20-pixel buttons in rows of eight: the tenth colour, cell 9, lands in
    // row 1, column 1.
    for (quint32 c : kBillPalette) {
        auto* b = new QToolButton(palette);
        b->setFixedSize(20, 20);
        b->setAutoRaise(true);
        b->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:1px solid #888}").arg(toQColor(c).name()));
        connect(b, &QToolButton::clicked, this, [this, c] {
            // The menu is closed by hand, since the button is a widget inside it rather than an
            // action.
            m_colorMenu->close();
            SetBillColor(c);
        });
        grid->addWidget(b, cell / 8, cell % 8);
        ++cell;
    }
    auto* paletteAction = new QWidgetAction(m_colorMenu);
    paletteAction->setDefaultWidget(palette);
    m_colorMenu->addAction(paletteAction);
    m_colorMenu->addSeparator();
    add(m_colorMenu, {MainAction::CustomColor});
    FillThemesMenu();
    UpdateColorIcon();
    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    add(help, {MainAction::Help, MainAction::HomePage, MainAction::ContactUs});
    help->addSeparator();
    add(help, {MainAction::About});
    // Without the distributor's texts there is no site to visit or write to.
    Action(MainAction::HomePage)->setVisible(!m_branding.text(Branding::HomePage).isEmpty());
    Action(MainAction::ContactUs)->setVisible(!m_branding.text(Branding::Email).isEmpty());

    m_mainBar = addToolBar(QStringLiteral("主工具栏"));
    m_mainBar->setObjectName(QStringLiteral("MainToolbar"));
    m_mainBar->setMovable(false);
    m_mainBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The bar's own show/hide entry is hidden; MainToolbar shows and hides the bar and remembers
    // its state.
    m_mainBar->toggleViewAction()->setVisible(false);
    auto addMenuButton = [this](const QString& caption, const QString& hint, QMenu* menu) {
        auto* b = new QToolButton(m_mainBar);
        b->setText(caption);
        b->setStatusTip(hint);
        b->setToolTip(hint);
        b->setMenu(menu);
        b->setPopupMode(QToolButton::InstantPopup);
        m_mainBar->addWidget(b);
    };
    add(m_mainBar, {MainAction::PresetData, MainAction::ShowLibrary, MainAction::Design});
    m_myMenu = new QMenu(this);
    addMenuButton(QStringLiteral("常用票据"), QStringLiteral("经常使用的票据"), m_myMenu);
    m_relatedMenu = new QMenu(this);
    addMenuButton(QStringLiteral("关联票据"), QStringLiteral("基于当前票据的内容自动生成其他票据"), m_relatedMenu);
    // The related menu is refilled each time it opens.
    connect(m_relatedMenu, &QMenu::aboutToShow, this, [this] { FillRelatedMenu(); });
    m_mainBar->addSeparator();
    add(m_mainBar, {MainAction::Reset, MainAction::OpenSaved, MainAction::SaveBill, MainAction::Records});
    m_mainBar->addSeparator();
    // "打印" with its drop-down "批量打印".
    auto* printButton = new QToolButton(m_mainBar);
    printButton->setDefaultAction(Action(MainAction::Print));
    auto* printMenu = new QMenu(printButton);
    printMenu->addAction(Action(MainAction::BatchPrint));
    printButton->setMenu(printMenu);
    // A click on the button prints; its arrow opens the menu with batch printing.
    printButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_mainBar->addWidget(printButton);
    add(m_mainBar, {MainAction::CapitalStyles});
    auto* currency = new QMenu(this);
    currency->addAction(Action(MainAction::NoCurrencySymbol));
    QMenu* pick = currency->addMenu(QStringLiteral("选择货币符号"));
    add(pick, {MainAction::CurrencyRmb, MainAction::CurrencyUsd, MainAction::CurrencyOther});
    addMenuButton(QStringLiteral("货币符号"), QString(), currency);
    m_mainBar->addSeparator();
    add(m_mainBar, {MainAction::Help, MainAction::Exit});
    // "计算" and "关闭" are on the bar but hidden, as the short cuts and tab buttons do their work.
    Action(MainAction::Calculate)->setVisible(false);
}

// Settings are read afresh on each call. Zoom is the active bill's factor in whole percent, so
// 1.25 gives 125, and it is 100 when no bill is open.
MainWindowState TfrmMain::State() const
{
    MainWindowState s;
    s.HasBill = ActiveBill() != nullptr;
    s.Busy = m_busy;
    s.LibraryVisible = !m_dock->isHidden();
    s.MainToolbarVisible = !m_mainBar->isHidden();
    s.StatusBarVisible = !statusBar()->isHidden();
    const Settings settings;
    s.IterativeOpenTmpl = settings.get(settings::IterativeOpenTmpl);
    s.IterativeExec = settings.get(settings::IterativeExec);
    s.AutoSetBankName = settings.get(settings::AutoSetBankName);
    s.AutoUpdatePreset = settings.get(settings::AutoUpdCstmD);
    s.TmplToolbarVisible = settings.get(settings::ShowTmplToolbar);
    s.ZoomPercent = ActiveBill() ? roundToInt(ActiveBill()->Input->Zoom() * 100) : 100;
    s.HasHomePage = !m_branding.text(Branding::HomePage).isEmpty();
    s.HasEmail = !m_branding.text(Branding::Email).isEmpty();
    return s;
}

// Every index up to Count is used, so all actions must exist before the first call. Signals are
// blocked while the check mark is set, so syncing it with State() is not taken as a user change.
void TfrmMain::UpdateActions()
{
    const MainActionStates states = ComputeMainActions(State());
    for (int i = 0; i < static_cast<int>(MainAction::Count); ++i) {
        m_actions[i]->setEnabled(states[i].Enabled);
        if (m_actions[i]->isCheckable()) {
            const QSignalBlocker block(m_actions[i]);
            m_actions[i]->setChecked(states[i].Checked);
        }
    }
}

// Qt has already flipped the check mark when this runs, and that mark is stored. UpdateActions
// then shows the stored value again, so a failed write puts the mark back.
void TfrmMain::ToggleSetting(MainAction a, const BoolSetting& s)
{
    Guarded([&] { Settings().set(s, Action(a)->isChecked()); });
    UpdateActions();
}

// Returns true when a bill is active; otherwise it tells the user to open a template first and
// returns false.
bool TfrmMain::NeedBill()
{
    if (ActiveBill())
        return true;
    m_questions->ShowInfo(kOpenBillFirst);
    return false;
}

// ---------------------------------------------------------------- first show

void TfrmMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // FirstShow runs on the first show only, not when the window is shown again after hiding or
    // minimising.
    if (m_firstShow) {
        m_firstShow = false;
        FirstShow();
    }
}

// The user's name becomes the system variable "@当前用户姓名@". The library is offered from loose
// templates before it is loaded, so a library built now appears in the panel.
void TfrmMain::FirstShow()
{
    SysVars().append(QStringLiteral("%1=%2").arg(QStringLiteral("@当前用户姓名@"), UserName()));
    Guarded([this] { ApplyTheme(Settings().get(settings::Theme)); });
    OfferLibraryFromTemplates();
    LoadLibrary();

    const Settings settings;
    m_mainBar->setVisible(settings.get(settings::ShowMainToolbar));
    statusBar()->setVisible(settings.get(settings::ShowStatusBar));
    m_dock->setVisible(settings.get(settings::ShowTmplLst));
    // The dock is never narrower than 80 pixels, even with a smaller or missing stored width.
    resizeDocks({m_dock}, {qMax(80, settings.get(settings::ShowTmplLstWidth))}, Qt::Horizontal);

    // Drafts take precedence. Only when none reopen are the recent templates opened, in stored
    // order, skipping any whose .tpl file is gone.
    if (!ReopenDrafts())
        for (const QString& id : settings.recentTemplates())
            if (QFileInfo::exists(m_dataFolder + u'/' + id + QStringLiteral(".tpl")))
                OpenTemplateById(id);
    if (m_tabs->count() > 0)
        m_tabs->setCurrentIndex(0);
    ExitNeedsPassword = settings.get(settings::ExitCtrl);
    m_hint->setText(kReady);
    UpdateActions();
}

// ---------------------------------------------------------------- opening

// Templates put into the data folder without a library file would leave the
// list empty: they are offered once, and the answer is written either way.
void TfrmMain::OfferLibraryFromTemplates()
{
    Guarded([this] {
        const QStringList found = TemplatesWithoutLibrary(m_dataFolder);
        if (found.isEmpty())
            return;
        // The question names at most six templates and adds "…" when there are more, so nine found
        // give six names and the ellipsis.
        const bool take = m_questions->AskYesNo(
            QStringLiteral("数据文件夹中有 %1 个模板（%2），但还没有模板列表。\r\n是否用这些模板建立模板列表？")
                .arg(found.size())
                .arg(found.mid(0, 6).join(u'、') + (found.size() > 6 ? QStringLiteral("…") : QString())));
        // The count in the status message is of the templates BuildLibraryFromTemplates listed,
        // and the message stays for ten seconds.
        const QStringList listed = BuildLibraryFromTemplates(m_dataFolder, take);
        if (take)
            statusBar()->showMessage(QStringLiteral("模板列表已建立，共 %1 个模板。").arg(listed.size()), 10000);
    });
}

// The single place the library panel is made.
void TfrmMain::LoadLibrary()
{
    // The old panel is kept until the new one is in the dock, then deleted.
    QWidget* old = m_dock->widget();
    TLibraryPanel* panel = CreateLibraryPanel(
        *m_library, *m_libraryQuestions, HasDesignRight(UserName()), [this](const QString& id) { OpenFromLibrary(id); },
        m_dock);
    // Loose tabs have no library id and never count as showing a library template.
    panel->IsTemplateOpen = [this](const QString& id) {
        for (const auto& b : m_opened)
            if (!b->Loose && b->Node.FileName == id)
                return true;
        return false;
    };
    panel->AnyTemplateOpen = [this] { return !m_opened.empty(); };
    // Every tab of the renamed template is updated, since one template may be open several times.
    // m_opened indices are tab indices, and the tab text keeps a space on each side.
    panel->OnTemplateRenamed = [this](const QString& id, const QString& name) {
        for (size_t i = 0; i < m_opened.size(); ++i)
            if (!m_opened[i]->Loose && m_opened[i]->Node.FileName == id) {
                m_opened[i]->Node.Name = name;
                m_tabs->setTabText(static_cast<int>(i), u' ' + name + u' ');
            }
    };
    panel->OnMyTemplatesChanged = [this] { FillMyTemplatesMenu(); };
    panel->OnDesignTemplate = [this](const QString& id) {
        Guarded([&] { DesignFile(m_dataFolder + u'/' + id + QStringLiteral(".tpl")); });
    };
    panel->OnDesignProposals = [this](const QString& id, const QStringList& select) {
        Guarded([&] { DesignFile(m_dataFolder + u'/' + id + QStringLiteral(".tpl"), select); });
    };
    panel->OnTemplateDeleted = [this](const QString& id) { TemplateDeleted(id); };
    // "打开选定的模板" of the search window opens a tab of its own, whatever the setting.
    panel->OnOpenTemplateInNewTab = [this](const QString& id) { OpenTemplateById(id); };
    // The template toolbar setting applies to each toolbar inside the panel.
    const bool bars = Settings().get(settings::ShowTmplToolbar);
    for (QToolBar* bar : panel->findChildren<QToolBar*>())
        bar->setVisible(bars);
    m_dock->setWidget(panel);
    delete old;
    FillMyTemplatesMenu();
}

int TfrmMain::LibraryTemplateCount() const
{
    // The count is 0 while the library has no root.
    return m_library->Root() ? static_cast<int>(TemplatesInOrder(*m_library->Root()).size()) : 0;
}

// ---------------------------------------------------------------- the fill-in cycle

// ---------------------------------------------------------------- later starts and closing

void TfrmMain::Activate(const QStringList& args)
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    // The first argument is the program itself and arguments starting with '-' are options, so
    // only the rest open as template files.
    for (const QString& a : args.mid(1))
        if (!a.startsWith(u'-'))
            OpenTemplateFile(a);
}

void TfrmMain::CloseWithoutQuestions()
{
    if (m_busy) { // a print window is up: close when it is done
        m_closeWhenIdle = true;
        return;
    }
    // m_noQuestions makes closeEvent skip AskToClose.
    m_noQuestions = true;
    close();
}

void TfrmMain::EndSession()
{
    // Drafts are written at once rather than after the timer, unless SaveOnClose has already run.
    m_draftTimer->stop();
    if (!m_saved)
        WriteDrafts();
    m_noQuestions = true;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && ++m_endTries < 200) {
        // A dialog's own loop returns first; whatever follows it may open
        // another, so this repeats until none is left (a window that refuses
        // to close for ten seconds is left to the system).
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QTimer::singleShot(50, this, [this] { EndSession(); });
        return;
    }
    CloseWithoutQuestions();
}

// Returns whether to close. Tabs with typed work are named in the question. When the exit password
// is on, a cancelled entry keeps the window, and a wrong one shows a message and keeps it too.
bool TfrmMain::AskToClose()
{
    QStringList filled;
    for (const auto& b : m_opened)
        if (HoldsTypedWork(*b))
            filled.append(QStringLiteral("“%1”").arg(b->Node.Name));
    // Typed values are kept as drafts, so ending loses nothing; the question says so.
    const QString kept =
        filled.isEmpty() ? QString()
                         : QStringLiteral("票据%1中填写的内容尚未打印，下次启动时会恢复。\r\n").arg(filled.join(u'、'));
    if (!m_questions->AskYesNo(kept + QStringLiteral("确实要退出本系统吗？")))
        return false;
    if (!ExitNeedsPassword)
        return true;
    QString password;
    if (!m_questions->InputValue(QStringLiteral("请输入退出密码！"), password, true))
        return false;
    if (CheckExitPassword(GetDataConnection(), UserName(), password))
        return true;
    m_questions->ShowInfo(QStringLiteral("密码错误，无法退出本系统！"));
    return false;
}

void TfrmMain::closeEvent(QCloseEvent* e)
{
    // While a print window is up the window cannot close; CloseWithoutQuestions instead marks it
    // to close when idle.
    if (m_busy) {
        e->ignore();
        return;
    }
    bool ok = true;
    if (!m_noQuestions)
        Guarded([&] { ok = AskToClose(); });
    if (!ok) {
        e->ignore();
        return;
    }
    // An accepted close saves drafts and settings; SaveOnClose does its work only once.
    SaveOnClose();
    e->accept();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* e)
{
    // The dock's close button only hides it. This remembers that, so the dock stays hidden at the
    // next start, and the event still goes on to Qt.
    if (watched == m_dock && e->type() == QEvent::Close)
        Guarded([] { Settings().set(settings::ShowTmplLst, false); });
    return QMainWindow::eventFilter(watched, e);
}

void TfrmMain::SaveOnClose()
{
    // m_saved makes this run once, whether it is reached from closeEvent or after EndSession.
    if (m_saved)
        return;
    m_saved = true;
    m_draftTimer->stop();
    WriteDrafts();
    // Only library tabs are remembered, by id; loose tabs are not reopened at the next start.
    QStringList ids;
    for (const auto& b : m_opened)
        if (!b->Loose)
            ids.append(b->Node.FileName);
    try {
        const Settings s;
        s.set(settings::BkClr, BillColor);
        s.setRecentTemplates(ids);
        s.set(settings::MainGeometry, QString::fromLatin1(saveGeometry().toBase64()));
        // The dock width is stored only while the dock is shown; otherwise the last stored width
        // stays.
        if (!m_dock->isHidden())
            s.set(settings::ShowTmplLstWidth, m_dock->width());
    } catch (const std::exception& e) {
        // Setting errors are shown only when questions are allowed, so an end of session raises no
        // dialog here.
        if (!m_noQuestions)
            m_questions->ShowErrorText(QStringLiteral("出现错误！\r\n") + QString::fromUtf8(e.what()));
    }
}
