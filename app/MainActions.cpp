#include "MainActions.h"

namespace zq {

MainActionStates ComputeMainActions(const MainWindowState& s)
{
    MainActionStates a{};
    auto set = [&](MainAction id, bool enabled, bool checked = false) { a[static_cast<int>(id)] = {enabled, checked}; };
    set(MainAction::Print, !s.Busy);
    set(MainAction::Reset, !s.Busy);
    set(MainAction::CloseBill, s.HasBill && !s.Busy);
    set(MainAction::ShowLibrary, true, s.LibraryVisible);
    set(MainAction::Users, !s.Busy);
    set(MainAction::EditPassword, !s.Busy);
    set(MainAction::IterativeOpenTmpl, true, s.IterativeOpenTmpl);
    set(MainAction::IterativeExec, true, s.IterativeExec);
    set(MainAction::MainToolbar, true, s.MainToolbarVisible);
    set(MainAction::StatusBar, true, s.StatusBarVisible);
    set(MainAction::Exit, !s.Busy);
    return a;
}

} // namespace zq
