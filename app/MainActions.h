#pragma once
// Which commands of the main window are enabled and checked: one pure
// function of the window's state, applied to the actions in one place.
#include <array>

namespace zq {

enum class MainAction {
    Print,             // "打印"
    Reset,             // "清空"
    CloseBill,         // "关闭"
    ShowLibrary,       // "模板列表"
    Users,             // "用户管理"
    EditPassword,      // "修改密码"
    IterativeOpenTmpl, // "可重复打开票据模板"
    IterativeExec,     // "可重复启动本软件"
    MainToolbar,       // "主工具栏"
    StatusBar,         // "状态栏"
    Exit,              // "退出(&Q)"
    OpenDataFolder,    // "打开本软件所在的文件夹"
    BankAccounts,      // "银行账户"
    ChequeBook,        // "支票管理"
    AutoSetBankName,   // "自动填写开户行账号"
    AutoUpdatePreset,  // "自动更新预置数据"
    Upgrade,           // "在线升级"
    Calibrate,         // "校准打印机"
    TmplToolbar,       // "模板工具栏"
    Zoom100,           // "实际大小"
    Zoom90,            // "90%"
    Zoom80,            // "80%"
    Zoom70,            // "70%"
    Zoom60,            // "60%"
    Zoom50,            // "50%"
    DefaultColor,      // "用默认颜色"
    ThemeColor,        // "用当前主题颜色"
    CustomColor,       // "自定义颜色"
    Help,              // "帮助"
    HomePage,          // "官方网站"
    ContactUs,         // "联系我们"
    About,             // "关于"
    PresetData,        // "预置数据"
    Design,            // "设计模板"
    RelatedBills,      // "设置关联票据"
    Calculate,         // "计算"
    OpenSaved,         // "打开"
    SaveBill,          // "保存"
    Records,           // "记录"
    BatchPrint,        // "批量打印"
    CapitalStyles,     // "大写格式"
    NoCurrencySymbol,  // "不使用货币符号"
    CurrencyRmb,       // "人民币"
    CurrencyUsd,       // "美元"
    CurrencyOther,     // "其他货币符号..."
    Count
};

// The zoom commands' scales, in the order of the actions from Zoom100.
inline constexpr int kZoomPercents[] = {100, 90, 80, 70, 60, 50};

struct MainWindowState {
    bool HasBill = false; // a tab is open
    bool Busy = false;    // a print or a dialog of a bill is running
    bool LibraryVisible = true;
    bool MainToolbarVisible = true;
    bool StatusBarVisible = true;
    bool IterativeOpenTmpl = false;
    bool IterativeExec = false;
    bool AutoSetBankName = false;
    bool AutoUpdatePreset = false;
    bool TmplToolbarVisible = true;
    int ZoomPercent = 100;
    bool HasHomePage = false; // the branding names a web site
    bool HasEmail = false;    // ... and an e-mail address
};

struct ActionState {
    bool Enabled = true;
    bool Checked = false;
    bool operator==(const ActionState&) const = default;
};

using MainActionStates = std::array<ActionState, static_cast<int>(MainAction::Count)>;

// Commands that need a bill stay enabled without one: they then tell the user
// to open a bill from the library, which is more help than a grey button.
// "官方网站" and "联系我们" are disabled without their branding texts (the
// window hides them then).
MainActionStates ComputeMainActions(const MainWindowState& s);

} // namespace zq
