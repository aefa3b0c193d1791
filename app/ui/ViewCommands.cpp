// The commands of the main window's menus and toolbar beyond the fill-in
// cycle: folders and addresses, toggles, zoom, themes and the bill colour,
// capital styles, currency signs, my templates, help and about.
#include "MainWindow.h"
#include "Questions.h"
#include "app/BillLogic.h"
#include "app/Login.h"
#include "base/Error.h"
#include "base/Rounding.h"
#include "library/TemplateLibrary.h"
#include "library/ui/LibraryPanel.h"
#include "model/ZqCurrency.h"
#include "platform/Fonts.h"
#include "print/ui/PrintWindows.h"
#include "store/DataFolder.h"
#include "store/Settings.h"
#include "view/ZqBPInput.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

using namespace zq;

namespace {

// The system colour of the application workspace: the default bill colour.
constexpr quint32 kAppWorkSpace = 0xFF00000C;

} // namespace

void TfrmMain::BuildCommandActions()
{
    // make creates one action and stores it in m_actions at its MainAction index. It connects the
    // action to a copy of slot, run inside Guarded, and passes the checked state as `on`.
    // Checkable actions are opt-in.
    auto make = [this](MainAction id, const QString& text, const QString& hint, auto&& slot, bool checkable = false) {
        auto* a = new QAction(text, this);
        a->setStatusTip(hint);
        a->setCheckable(checkable);
        connect(a, &QAction::triggered, this, [this, slot](bool on) { Guarded([&] { slot(on); }); });
        m_actions[static_cast<int>(id)] = a;
        return a;
    };
    make(MainAction::OpenDataFolder, QStringLiteral("打开本软件所在的文件夹"), QString(),
         [this](bool) { OpenAddress(QUrl::fromLocalFile(m_dataFolder)); });
    make(
        MainAction::AutoSetBankName, QStringLiteral("自动填写开户行账号"), QStringLiteral("自动填写开户行和账号"),
        [this](bool) { ToggleSetting(MainAction::AutoSetBankName, settings::AutoSetBankName); }, true);
    make(
        MainAction::AutoUpdatePreset, QStringLiteral("自动更新预置数据"), QString(),
        [this](bool) { ToggleSetting(MainAction::AutoUpdatePreset, settings::AutoUpdCstmD); }, true);
    make(MainAction::Upgrade, QStringLiteral("在线升级"), QString(), [this](bool) {
        m_questions->ShowInfo(QStringLiteral("本软件的新版本随系统的软件包一起发布，请用系统的软件更新安装新版本。"));
    });
    make(MainAction::Calibrate, QStringLiteral("校准打印机"), QString(),
         [this](bool) { TZqBPPrint().Calibrate(Settings().fileName(), this); });
    make(
        MainAction::TmplToolbar, QStringLiteral("模板工具栏"), QString(),
        [this](bool on) {
            // The template toolbars live inside the dock's widget. Every QToolBar found there is
            // shown or hidden, and the choice is saved even when the dock has no widget.
            if (QWidget* panel = m_dock->widget())
                for (QToolBar* bar : panel->findChildren<QToolBar*>())
                    bar->setVisible(on);
            Settings().set(settings::ShowTmplToolbar, on);
        },
        true);
    // The captions match kZoomPercents by index. Action i gets MainAction::Zoom100 + i, so the six
    // zoom ids must be consecutive in the enum. The action group makes them exclusive, and only
    // the first has a hint.
    static const char16_t* const zoomCaptions[] = {u"实际大小", u"90%", u"80%", u"70%", u"60%", u"50%"};
    auto* zoomGroup = new QActionGroup(this);
    for (int i = 0; i < 6; ++i) {
        const int percent = kZoomPercents[i];
        QAction* a = make(
            static_cast<MainAction>(static_cast<int>(MainAction::Zoom100) + i), QString::fromUtf16(zoomCaptions[i]),
            i == 0 ? QStringLiteral("以实际大小显示票据(显示比例和打印无关)") : QString(),
            [this, percent](bool) { SetZoom(percent); }, true);
        zoomGroup->addAction(a);
    }
    make(MainAction::DefaultColor, QStringLiteral("用默认颜色"), QStringLiteral("设置票据窗口背景颜色"),
         [this](bool) { SetBillColor(kAppWorkSpace); });
    make(MainAction::ThemeColor, QStringLiteral("用当前主题颜色"), QStringLiteral("设置票据窗口背景颜色"),
         [this](bool) { SetBillColor(fromQColor(QApplication::palette().window().color())); });
    make(MainAction::CustomColor, QStringLiteral("自定义颜色"), QStringLiteral("设置票据窗口背景颜色"), [this](bool) {
        // A colour with any bit of the high byte set is not a plain 0x00BBGGRR value, so the
        // picker starts at white. For example, 0xFF00000C opens at 0xFFFFFF, while 0x00C0E0F0
        // opens at itself.
        if (const std::optional<quint32> c = m_questions->PickColor(BillColor & 0xFF000000u ? 0xFFFFFF : BillColor))
            SetBillColor(*c);
    });
    make(MainAction::Help, QStringLiteral("帮助"), QStringLiteral("打开软件使用说明文档"), [this](bool) {
        const QString manual = manualFile();
        // manualFile() returns an empty string when no manual is found.
        if (manual.isEmpty())
            m_questions->ShowInfo(QStringLiteral("找不到软件使用说明文档。"));
        else
            OpenAddress(QUrl::fromLocalFile(manual));
    })->setShortcut(QKeySequence::HelpContents);
    make(MainAction::HomePage, QStringLiteral("官方网站"), QStringLiteral("浏览软件主页"),
         [this](bool) { OpenAddress(QUrl::fromUserInput(m_branding.text(Branding::HomePage))); });
    make(MainAction::ContactUs, QStringLiteral("联系我们"), QStringLiteral("给软件开发者写信"),
         [this](bool) { OpenAddress(QUrl(QStringLiteral("mailto:") + m_branding.text(Branding::Email))); });
    make(MainAction::About, QStringLiteral("关于"), QStringLiteral("显示软件版权信息"),
         [this](bool) { m_questions->ShowAbout(m_branding); });
    make(MainAction::Calculate, QStringLiteral("计算"), QStringLiteral("重算当前模板上的所有公式"), [this](bool) {
        if (!NeedBill())
            return;
        // This recalculates every formula in the template and then repaints, because the values
        // change in the template rather than in the widget.
        ActiveBill()->Input->Template().EvaluateAll();
        ActiveBill()->Input->viewport()->update();
    });
    make(MainAction::CapitalStyles, QStringLiteral("大写格式"), QString(), [this](bool) {
        const Settings settings;
        // The dialog starts from the stored settings, not from the DateStyle and AmountStyle
        // members.
        int date = settings.get(settings::DateStyle), amount = settings.get(settings::AmountStyle);
        if (m_questions->EditCapitalStyles(date, amount))
            SetCapitalStyles(date, amount);
    });
    make(MainAction::NoCurrencySymbol, QStringLiteral("不使用货币符号"), QString(),
         [this](bool) { SetCurrencySign(QString()); });
    make(MainAction::CurrencyRmb, QStringLiteral("人民币"), QString(),
         [this](bool) { SetCurrencySign(QStringLiteral("￥")); });
    make(MainAction::CurrencyUsd, QStringLiteral("美元"), QString(),
         [this](bool) { SetCurrencySign(QStringLiteral("$")); });
    make(MainAction::CurrencyOther, QStringLiteral("其他货币符号..."), QString(), [this](bool) {
        // With no active bill nothing is asked. A blank answer changes nothing, and the sign is
        // stored trimmed.
        if (!ActiveBill())
            return;
        QString sign;
        if (m_questions->InputValue(QStringLiteral("需要其他货币符号请在右侧输入: "), sign)
            && !sign.trimmed().isEmpty())
            SetCurrencySign(sign.trimmed());
    });
}

void TfrmMain::OpenAddress(const QUrl& url)
{
    // The default OpenUrl of the interface returns false, so a question object that does not
    // override it always leads to this message.
    if (!m_questions->OpenUrl(url))
        m_questions->ShowInfo(QStringLiteral("无法打开“%1”。").arg(url.toDisplayString(QUrl::PreferLocalFile)));
}

void TfrmMain::SetZoom(int percent)
{
    // Zoom applies to every open bill, not just the active one. For example, 90 becomes a factor
    // of 0.9. UpdateActions then refreshes the actions.
    for (const auto& b : m_opened)
        b->Input->SetZoom(percent / 100.0);
    UpdateActions();
}

void TfrmMain::FillThemesMenu()
{
    // The menu is rebuilt from scratch. "Default" always comes first, followed by each style key
    // except a case-insensitive duplicate of "Default". The stored theme is checked, ignoring
    // case.
    m_themeMenu->clear();
    auto* group = new QActionGroup(m_themeMenu);
    const QString current = Settings().get(settings::Theme);
    QStringList names{QStringLiteral("Default")};
    for (const QString& key : QStyleFactory::keys())
        if (key.compare(u"Default", Qt::CaseInsensitive) != 0)
            names.append(key);
    for (const QString& name : names) {
        QAction* a = m_themeMenu->addAction(name);
        a->setCheckable(true);
        a->setChecked(name.compare(current, Qt::CaseInsensitive) == 0);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, name] {
            Guarded([&] {
                // The theme is saved only after ApplyTheme returns, so a throw inside Guarded
                // leaves the old setting in place.
                ApplyTheme(name);
                Settings().set(settings::Theme, name);
            });
        });
    }
    m_themeMenu->addSeparator();
    m_themeMenu->addMenu(m_colorMenu);
}

void TfrmMain::ApplyTheme(const QString& name)
{
    // The desktop's own style is recorded before any theme replaces it, so "Default" can later
    // restore it.
    if (m_desktopStyle.isEmpty())
        m_desktopStyle = QApplication::style()->name();
    const QString style = name.compare(u"Default", Qt::CaseInsensitive) == 0 ? m_desktopStyle : name;
    // For an unknown name create() returns null and the current style stays, but the check marks
    // below still move to that name.
    if (QStyle* s = QStyleFactory::create(style))
        QApplication::setStyle(s);
    // Only checkable entries are touched, so the colour submenu entry keeps its state.
    for (QAction* a : m_themeMenu->actions())
        if (a->isCheckable())
            a->setChecked(a->text().compare(name, Qt::CaseInsensitive) == 0);
    UpdateColorIcon();
}

void TfrmMain::SetBillColor(quint32 color)
{
    BillColor = color;
    for (const auto& b : m_opened) {
        // Each open bill gets the screen colour, while BillColor keeps the stored value.
        b->Input->Color = screenColorOf(color);
        b->Input->viewport()->update();
    }
    UpdateColorIcon();
}

// The "颜色" entry shows a bar of the current bill colour.
void TfrmMain::UpdateColorIcon()
{
    QPixmap bar(16, 16);
    bar.fill(Qt::transparent);
    QPainter p(&bar);
    // The icon is a 16x16 transparent pixmap with its bottom six rows filled. The outline is drawn
    // as 15x5 because a drawn rectangle covers one extra pixel each way, so it frames exactly the
    // 16x6 bar.
    p.fillRect(QRect(0, 10, 16, 6), toQColor(screenColorOf(BillColor)));
    p.setPen(Qt::gray);
    p.drawRect(QRect(0, 10, 15, 5));
    p.end();
    m_colorMenu->setIcon(QIcon(bar));
}

void TfrmMain::SetCapitalStyles(int dateStyle, int amountStyle)
{
    const Settings settings;
    // The settings are written first, then the members, and then each open bill is reloaded with
    // its values kept so the capitals render in the new styles.
    settings.set(settings::DateStyle, dateStyle);
    settings.set(settings::AmountStyle, amountStyle);
    DateStyle = dateStyle;
    AmountStyle = amountStyle;
    for (const auto& b : m_opened)
        ReloadKeepingValues(*b);
}

void TfrmMain::SetCurrencySign(const QString& sign)
{
    TOpenedTmpl* bill = ActiveBill();
    if (!bill)
        return;
    TZqTemplate& t = bill->Input->Template();
    // Only the active bill changes: every currency item of its template gets the sign, and an
    // empty sign means none.
    for (int i = 0; i < t.ItemCount(); ++i)
        if (t.Item(i)->Kind() == itCurrency)
            static_cast<TZqCurrency*>(t.Item(i))->CurrencySign = sign;
    bill->Input->viewport()->update();
}

void TfrmMain::FillMyTemplatesMenu()
{
    m_myMenu->clear();
    m_myMenu->addAction(QStringLiteral("管理常用票据"), this, [this] {
        if (auto* panel = dynamic_cast<TLibraryPanel*>(m_dock->widget()))
            panel->ManageMyTemplates();
    });
    m_myMenu->addAction(QStringLiteral("将当前票据设置为常用"), this,
                        [this] { Guarded([this] { SetActiveAsMyTemplate(); }); });
    const std::vector<const TZqNode*> mine = m_library->MyTemplates();
    // The separator appears only when at least one template of mine exists.
    if (!mine.empty())
        m_myMenu->addSeparator();
    for (const TZqNode* n : mine) {
        // The file name is captured by value, and the entry opens the template by that id later.
        // The menu shows the alias when it is set, otherwise the name.
        const QString id = n->FileName;
        m_myMenu->addAction(n->Alias.isEmpty() ? n->Name : n->Alias, this, [this, id] { OpenFromLibrary(id); });
    }
}

void TfrmMain::SetActiveAsMyTemplate()
{
    if (!NeedBill())
        return;
    TOpenedTmpl* bill = ActiveBill();
    // The library is refreshed before the lookup. A Loose bill is never looked up, so it gets the
    // same message as a template that has gone.
    m_library->Refresh();
    const TZqNode* node = bill->Loose ? nullptr : m_library->FindById(bill->Node.FileName);
    if (!node) {
        m_questions->ShowInfo(QStringLiteral("打开模板失败，可能是模板文件已被删除！"));
        return;
    }
    if (node->IsMyTemplate) {
        m_questions->ShowInfo(QStringLiteral("当前票据已经设为常用票据了，别名是：") + node->Alias);
        return;
    }
    QString alias = node->Alias;
    // The current alias is offered as the default. A cancel or a blank answer changes nothing;
    // otherwise the trimmed alias is stored and the menu is rebuilt.
    if (!m_questions->InputValue(QStringLiteral("请输入票据别名"), alias) || alias.trimmed().isEmpty())
        return;
    m_library->SetMyTemplate(node, alias.trimmed());
    FillMyTemplatesMenu();
}
