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
#include "designer/ui/DesignerWindow.h"
#include "library/TemplateLibrary.h"
#include "library/ui/LibraryPanel.h"
#include "library/ui/LibraryQuestions.h"
#include "model/ZqComboBox.h"
#include "model/ZqCurrency.h"
#include "model/ZqDate.h"
#include "model/ZqGrid.h"
#include "model/ZqSNEdit.h"
#include "platform/Fonts.h"
#include "print/ui/PrintWindows.h"
#include "records/PrintRecords.h"
#include "records/ui/PresetWindows.h"
#include "records/ui/SubTableDialog.h"
#include "store/DataFolder.h"
#include "store/Settings.h"
#include "view/ZqBPInput.h"
#include "view/ZqWnd.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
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
    "请在模版列表里打开您需要的票据模版再进行本操作！\r\n\r\n如果找不到模版列表，请点击工具条上的【模版列表】按钮！");
const QString kReady = QStringLiteral("就绪");

QDateTime nowDateTime() { return serialToDateTime(zq::clock().now()); }

QString companionFile(const QString& tplFile, const QString& ext)
{
    const QFileInfo f(tplFile);
    return f.path() + u'/' + f.completeBaseName() + ext;
}

} // namespace

// The bill colour on screen: the system colours of the settings file
// ("clBackground", "clAppWorkSpace", ...) as a light desktop shows them.
quint32 screenColorOf(quint32 c)
{
    if ((c & 0xFF000000u) == 0)
        return c;
    switch (c & 0xFF) {
    case 1: return 0x808080;  // desktop background
    case 12: return 0xABABAB; // application workspace
    case 5: return 0xFFFFFF;  // window
    default: return 0xF0F0F0; // button face and the rest
    }
}

void TfrmMain::Guarded(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        m_questions->ShowErrorText(QStringLiteral("出现错误！\r\n") + QString::fromUtf8(e.what()));
    }
}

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
    DateStyle = settings.get(settings::DateStyle);
    AmountStyle = settings.get(settings::AmountStyle);
    BillColor = settings.get(settings::BkClr);

    QString title = m_branding.text(Branding::ProductTitle);
    if (title.isEmpty())
        title = QStringLiteral("票据打印");
    setWindowTitle(title + u' ' + QString::fromUtf16(kVersionText));
    setObjectName(QStringLiteral("TfrmMain"));

    m_tabs = new QTabWidget(this);
    m_tabs->setTabsClosable(true);
    m_tabs->setDocumentMode(true);
    m_tabs->setElideMode(Qt::ElideRight);
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, [this](int i) { CloseBill(i); });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { UpdateActions(); });
    setCentralWidget(m_tabs);
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this,
            [this](const QString& path) { TemplateFileChanged(path); });

    m_dock = new QDockWidget(QStringLiteral("模版列表"), this);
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

    Print = [this](zqp::TZqBPPrtPara& para, const std::function<void(const QList<zqp::TZqPage>&)>& onFinish) {
        TZqBPPrint p;
        p.OnPrintFinish = onFinish;
        return p.Print(para.IniFileName, para.TemplateFileName, para.FormatFileName, para.Pages, para.DateStyle,
                       para.AmountStyle, this);
    };
    Design = [this](QByteArray& stream, const TZqDataSources& sources) {
        return TZqBPDesign(this, stream, sources, nullptr, {}, std::exchange(DesignSelection, {}));
    };
    resize(1100, 760);
    UpdateActions();
}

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
            Guarded([this] { ResetBill(*ActiveBill()); });
    });
    make(MainAction::CloseBill, QStringLiteral("关闭"), QStringLiteral("关闭当前票据"), [this] {
        if (NeedBill())
            CloseBill(m_tabs->currentIndex());
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    make(
        MainAction::ShowLibrary, QStringLiteral("模版列表"), QStringLiteral("打开模版列表"),
        [this](bool on) {
            m_dock->setVisible(on);
            Guarded([on] { Settings().set(settings::ShowTmplLst, on); });
        },
        true);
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
    for (quint32 c : kBillPalette) {
        auto* b = new QToolButton(palette);
        b->setFixedSize(20, 20);
        b->setAutoRaise(true);
        b->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:1px solid #888}").arg(toQColor(c).name()));
        connect(b, &QToolButton::clicked, this, [this, c] {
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

void TfrmMain::ToggleSetting(MainAction a, const BoolSetting& s)
{
    Guarded([&] { Settings().set(s, Action(a)->isChecked()); });
    UpdateActions();
}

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
    if (m_firstShow) {
        m_firstShow = false;
        FirstShow();
    }
}

void TfrmMain::FirstShow()
{
    SysVars().append(QStringLiteral("%1=%2").arg(QStringLiteral("@当前用户姓名@"), UserName()));
    Guarded([this] { ApplyTheme(Settings().get(settings::Theme)); });
    LoadLibrary();

    const Settings settings;
    m_mainBar->setVisible(settings.get(settings::ShowMainToolbar));
    statusBar()->setVisible(settings.get(settings::ShowStatusBar));
    m_dock->setVisible(settings.get(settings::ShowTmplLst));
    resizeDocks({m_dock}, {qMax(80, settings.get(settings::ShowTmplLstWidth))}, Qt::Horizontal);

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

bool TfrmMain::OpenBill(std::unique_ptr<TOpenedTmpl> bill, const QList<TZqItemValue>* values, const QStringList* lines)
{
    TOpenedTmpl* b = bill.get();
    m_opened.push_back(std::move(bill));
    try {
        b->Sheet = new QWidget;
        auto* layout = new QVBoxLayout(b->Sheet);
        layout->setContentsMargins(0, 3, 0, 0);
        b->Input = new TZqBPInput(b->Sheet);
        b->Input->Color = screenColorOf(BillColor);
        layout->addWidget(b->Input);
        m_tabs->setCurrentIndex(m_tabs->addTab(b->Sheet, u' ' + b->Node.Name + u' '));

        b->Input->LoadFromStream(readWholeFile(b->FileName));
        zqp::ApplyCapitalStyles(b->Input->Template(), DateStyle, AmountStyle);
        if (values)
            b->Input->SetItemValues(*values);
        if (lines)
            b->Input->SetNameValues(*lines);
        if (!values && !lines)
            ResetBill(*b);

        TZqBPInput* input = b->Input;
        input->OnItemButtonClick = [this, input](TZqItem* item, int col, int row, QString& text) {
            Guarded([&] { ItemButton(item, col, row, text); });
        };
        input->OnCurrencyLimitFlagClick = [this, input](TZqCurrency* c, QPoint) {
            Guarded([&] {
                if (const std::optional<QString> v = m_questions->PickLimit(c->Limitation)) {
                    c->Limitation = *v;
                    input->viewport()->update();
                }
            });
        };
        input->OnItemCanInput = [this, b](bool& canInput, QObject*, TZqItem* item, int, int) {
            canInput = CanInputItem(*item, IsAdmin(), b->FromSavedBill, b->LoadedWithValue.contains(item->Name()));
        };
    } catch (const std::exception& e) {
        CloseBill(static_cast<int>(m_opened.size()) - 1);
        m_questions->ShowInfo(QStringLiteral("打开模板失败: ") + QString::fromUtf8(e.what()));
        return false;
    }
    WatchTemplateFiles();
    UpdateActions();
    return true;
}

bool TfrmMain::OpenTemplate(const TTemplateRef& node, const QList<TZqItemValue>* values, const QStringList* lines)
{
    const QString file = m_dataFolder + u'/' + node.FileName + QStringLiteral(".tpl");
    if (!QFileInfo::exists(file))
        return false;
    auto bill = std::make_unique<TOpenedTmpl>();
    bill->Node = node;
    bill->FileName = file;
    return OpenBill(std::move(bill), values, lines);
}

bool TfrmMain::OpenTemplateById(const QString& id, const QList<TZqItemValue>* values)
{
    const std::optional<TTemplateRef> node = FindTemplateById(*m_library, id);
    if (!node) {
        m_questions->ShowInfo(QStringLiteral("打开模板失败，可能是模板文件已被删除！"));
        return false;
    }
    return OpenTemplate(*node, values);
}

void TfrmMain::OpenFromLibrary(const QString& id)
{
    const std::optional<TTemplateRef> node = FindTemplateById(*m_library, id);
    if (!node)
        return;
    if (!Settings().get(settings::IterativeOpenTmpl)) {
        for (size_t i = 0; i < m_opened.size(); ++i)
            if (!m_opened[i]->Loose && m_opened[i]->Node.FileName == node->FileName) {
                m_tabs->setCurrentIndex(static_cast<int>(i));
                return;
            }
    }
    OpenTemplate(*node);
}

bool TfrmMain::OpenTemplateFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        m_questions->ShowInfo(QStringLiteral("打开模板失败: 找不到文件“%1”").arg(path));
        return false;
    }
    if (info.absolutePath() == QFileInfo(m_dataFolder).absoluteFilePath()) { // already in the library
        OpenFromLibrary(info.completeBaseName());
        return true;
    }
    auto bill = std::make_unique<TOpenedTmpl>();
    bill->Node = {info.completeBaseName(), info.completeBaseName(), false};
    bill->FileName = info.absoluteFilePath();
    bill->Loose = true;
    TOpenedTmpl* b = bill.get();
    if (!OpenBill(std::move(bill), nullptr, nullptr))
        return false;
    if (m_questions->AskYesNo(QStringLiteral("模板“%1”不在模版列表中，是否导入到模版列表？").arg(b->Node.Name))) {
        Guarded([&] {
            const TTemplateRef node = ImportTemplate(*m_library, b->FileName);
            b->Node = node;
            b->FileName = m_dataFolder + u'/' + node.FileName + QStringLiteral(".tpl");
            b->Loose = false;
            m_tabs->setTabText(m_tabs->currentIndex(), u' ' + node.Name + u' ');
            LoadLibrary();
        });
    }
    return true;
}

// The single place the library panel is made.
void TfrmMain::LoadLibrary()
{
    QWidget* old = m_dock->widget();
    TLibraryPanel* panel = CreateLibraryPanel(
        *m_library, *m_libraryQuestions, HasDesignRight(UserName()), [this](const QString& id) { OpenFromLibrary(id); },
        m_dock);
    panel->IsTemplateOpen = [this](const QString& id) {
        for (const auto& b : m_opened)
            if (!b->Loose && b->Node.FileName == id)
                return true;
        return false;
    };
    panel->AnyTemplateOpen = [this] { return !m_opened.empty(); };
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
    const bool bars = Settings().get(settings::ShowTmplToolbar);
    for (QToolBar* bar : panel->findChildren<QToolBar*>())
        bar->setVisible(bars);
    m_dock->setWidget(panel);
    delete old;
    FillMyTemplatesMenu();
}

TOpenedTmpl* TfrmMain::ActiveBill() const
{
    const int i = m_tabs ? m_tabs->currentIndex() : -1;
    return i >= 0 && i < static_cast<int>(m_opened.size()) ? m_opened[i].get() : nullptr;
}

void TfrmMain::CloseBill(int index)
{
    if (index < 0 || index >= static_cast<int>(m_opened.size()))
        return;
    std::unique_ptr<TOpenedTmpl> bill = std::move(m_opened[index]);
    m_opened.erase(m_opened.begin() + index);
    if (bill->Sheet) {
        m_tabs->removeTab(m_tabs->indexOf(bill->Sheet));
        delete bill->Sheet;
    }
    WatchTemplateFiles();
    UpdateActions();
}

void TfrmMain::WatchTemplateFiles()
{
    QStringList files;
    for (const auto& b : m_opened)
        if (QFileInfo::exists(b->FileName) && !files.contains(b->FileName))
            files.append(b->FileName);
    QStringList gone;
    for (const QString& f : m_watcher->files())
        if (!files.contains(f))
            gone.append(f);
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    QStringList added;
    for (const QString& f : files)
        if (!m_watcher->files().contains(f))
            added.append(f);
    if (!added.isEmpty())
        m_watcher->addPaths(added);
}

// What the tab shows is what prints: the print run reads the template file,
// so a tab must not keep showing a layout that is no longer there.
void TfrmMain::TemplateFileChanged(const QString& path)
{
    if (m_busy) { // a print of a tab is running on its template: after it
        QTimer::singleShot(200, this, [this, path] { TemplateFileChanged(path); });
        return;
    }
    Guarded([&] {
        for (const auto& b : m_opened)
            if (b->FileName == path && QFileInfo::exists(path))
                ReloadKeepingValues(*b);
    });
    // A file replaced by renaming another onto it is watched anew.
    WatchTemplateFiles();
}

// ---------------------------------------------------------------- the fill-in cycle

void TfrmMain::ResetBill(TOpenedTmpl& bill)
{
    bill.Input->ResetValues();
    bill.IssuedSerials = zq::ResetBill(
        bill.Input->Template(),
        SerialCounters(GetDataConnection(), companionFile(bill.FileName, QStringLiteral(".ini"))), nowDateTime());
    bill.Input->viewport()->update();
    bill.FromSavedBill = false;
    bill.LoadedWithValue.clear();
    bill.Printed = false;
}

void TfrmMain::ItemButton(TZqItem* item, int col, int row, QString& text)
{
    if (PickFromPresetOrList(item, col, row, text))
        return;
    bool date = false, withTime = false;
    if (item->Kind() == itDate) {
        date = true;
        withTime = static_cast<TZqDate*>(item)->IncludeTime;
    } else if (item->Kind() == itGrid) {
        if (const TZqGridCell* cell = static_cast<TZQGridEx*>(item)->Cell(col, row);
            cell && cell->Block()->CellType == ctDate) {
            date = true;
            withTime = cell->Block()->IncludeTime;
        }
    }
    if (!date)
        return;
    if (const std::optional<QString> v = m_questions->PickDate(text, withTime))
        text = *v;
}

void TfrmMain::PrintActive()
{
    if (!NeedBill() || m_busy)
        return;
    TOpenedTmpl* bill = ActiveBill();
    m_busy = true;
    UpdateActions();
    Guarded([&] {
        TZqTemplate& t = bill->Input->Template();
        const SerialCounters counters(GetDataConnection(), companionFile(bill->FileName, QStringLiteral(".ini")));
        const QDate today = nowDateTime().date();
        if (!bill->Printed && !bill->Loose) {
            const QStringList renumbered = RenumberTakenSerials(t, counters, bill->IssuedSerials, today);
            if (!renumbered.isEmpty()) {
                bill->Input->viewport()->update();
                m_questions->ShowInfo(QStringLiteral("流水号已被另一张票据打印，本票据改用下一个号码。"));
            }
        }
        zqp::TZqBPPrtPara para;
        para.IniFileName = Settings().fileName();
        para.TemplateFileName = bill->FileName;
        para.FormatFileName = companionFile(bill->FileName, QStringLiteral(".sch"));
        para.Pages = {t.GetItemValues()};
        para.DateStyle = DateStyle;
        para.AmountStyle = AmountStyle;
        // A run cancelled before its first page put nothing on paper: no
        // record, no preset update, and the bill keeps its serial numbers.
        qsizetype onPaper = 0;
        const bool printed = Print(para, [this, bill, &onPaper](const QList<zqp::TZqPage>& pages) {
            onPaper = pages.size();
            if (!bill->Loose && !pages.isEmpty())
                RecordPrint(*bill, pages);
        });
        if (printed && onPaper > 0) {
            bill->Printed = true;
            if (!bill->Loose)
                counters.RecordPrinted(t, today);
        }
    });
    m_busy = false;
    UpdateActions();
    if (m_closeWhenIdle)
        QTimer::singleShot(0, this, [this] { CloseWithoutQuestions(); });
}

void TfrmMain::RecordPrint(TOpenedTmpl& bill, const QList<zqp::TZqPage>& pages)
{
    try {
        const TPrintRecordContext ctx{bill.Node.FileName, bill.Node.Name, bill.Node.IsChequeTemplate, UserName(),
                                      ComputerName()};
        // What became of pages kept by an earlier failure, if there were any.
        const QString notice = SavePrintRecords(m_dataFolder, GetDataConnection(), ctx, pages);
        if (!notice.isEmpty())
            m_questions->ShowInfo(notice);
        // The values printed that the preset tables lack are offered for adding.
        UpdatePresetAfterPrint(this, GetDataConnection(), bill.Input->Template(), Settings());
    } catch (const std::exception& e) {
        // The pages are on paper; the message says where their records are kept.
        m_questions->ShowInfo(QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------- later starts and closing

void TfrmMain::Activate(const QStringList& args)
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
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
    m_noQuestions = true;
    close();
}

bool TfrmMain::AskToClose()
{
    if (!m_questions->AskYesNo(QStringLiteral("确实要退出本系统吗？")))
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
    SaveOnClose();
    e->accept();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_dock && e->type() == QEvent::Close)
        Guarded([] { Settings().set(settings::ShowTmplLst, false); });
    return QMainWindow::eventFilter(watched, e);
}

void TfrmMain::SaveOnClose()
{
    if (m_saved)
        return;
    m_saved = true;
    QStringList ids;
    for (const auto& b : m_opened)
        if (!b->Loose)
            ids.append(b->Node.FileName);
    try {
        const Settings s;
        s.set(settings::BkClr, BillColor);
        s.setRecentTemplates(ids);
        if (!m_dock->isHidden())
            s.set(settings::ShowTmplLstWidth, m_dock->width());
    } catch (const std::exception& e) {
        if (!m_noQuestions)
            m_questions->ShowErrorText(QStringLiteral("出现错误！\r\n") + QString::fromUtf8(e.what()));
    }
}
