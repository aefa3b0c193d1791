/*
 * Derives every main-window action's enabled and checked flags from a MainWindowState in one pass.
 * The result is an array indexed by the MainAction value. Most commands are blocked only while
 * Busy, toggles stay enabled and mirror their state flag, and the zoom group checks the entry
 * equal to the current percentage.
 */
#include "MainActions.h"

namespace zq {

MainActionStates ComputeMainActions(const MainWindowState& s)
{
    // ActionState's defaults start each entry enabled and unchecked; all 45 actions are then set
    // explicitly below.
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
    set(MainAction::OpenDataFolder, true);
    // None of these needs a bill to be enabled; each is blocked only by Busy.
    for (MainAction id : {MainAction::BankAccounts, MainAction::ChequeBook, MainAction::Upgrade, MainAction::Calibrate,
                          MainAction::PresetData, MainAction::Design, MainAction::RelatedBills, MainAction::Calculate,
                          MainAction::OpenSaved, MainAction::SaveBill, MainAction::Records, MainAction::BatchPrint,
                          MainAction::CapitalStyles, MainAction::NoCurrencySymbol, MainAction::CurrencyRmb,
                          MainAction::CurrencyUsd, MainAction::CurrencyOther})
        set(id, !s.Busy);
    set(MainAction::AutoSetBankName, true, s.AutoSetBankName);
    set(MainAction::AutoUpdatePreset, true, s.AutoUpdatePreset);
    set(MainAction::TmplToolbar, true, s.TmplToolbarVisible);
    // Relies on Zoom100 to Zoom50 being consecutive and in kZoomPercents order. A percentage not
    // in the list, such as 75, leaves all six unchecked.
    for (int i = 0; i < 6; ++i)
        set(static_cast<MainAction>(static_cast<int>(MainAction::Zoom100) + i), true,
            s.ZoomPercent == kZoomPercents[i]);
    set(MainAction::DefaultColor, true);
    set(MainAction::ThemeColor, true);
    set(MainAction::CustomColor, true);
    set(MainAction::Help, true);
    set(MainAction::HomePage, s.HasHomePage);
    set(MainAction::ContactUs, s.HasEmail);
    set(MainAction::About, true);
    return a;
}

} // namespace zq
