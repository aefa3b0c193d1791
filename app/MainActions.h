#pragma once
// Which commands of the main window are enabled and checked: one pure
// function of the window's state, applied to the actions in one place.
#include <array>

namespace zq {

enum class MainAction {
    Print,             // "打印"
    Reset,             // "清空"
    CloseBill,         // "关闭"
    ShowLibrary,       // "模版列表"
    Users,             // "用户管理"
    EditPassword,      // "修改密码"
    IterativeOpenTmpl, // "可重复打开票据模板"
    IterativeExec,     // "可重复启动本软件"
    MainToolbar,       // "主工具栏"
    StatusBar,         // "状态栏"
    Exit,              // "退出(&Q)"
    Count
};

struct MainWindowState {
    bool HasBill = false; // a tab is open
    bool Busy = false;    // a print or a dialog of a bill is running
    bool LibraryVisible = true;
    bool MainToolbarVisible = true;
    bool StatusBarVisible = true;
    bool IterativeOpenTmpl = false;
    bool IterativeExec = false;
};

struct ActionState {
    bool Enabled = true;
    bool Checked = false;
    bool operator==(const ActionState&) const = default;
};

using MainActionStates = std::array<ActionState, static_cast<int>(MainAction::Count)>;

// Commands that need a bill stay enabled without one: they then tell the user
// to open a bill from the library, which is more help than a grey button.
MainActionStates ComputeMainActions(const MainWindowState& s);

} // namespace zq
