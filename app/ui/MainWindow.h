#pragma once
// The main window: the docked template list, the opened bills in closable
// tabs, the menu bar, the main toolbar and the status bar. It runs the
// fill-in cycle of a bill: open, reset, type and pick, print, record.
#include "LibraryLink.h"
#include "app/Branding.h"
#include "app/MainActions.h"
#include "app/Startup.h"
#include "print/PrintRun.h"

#include <QHash>
#include <QMainWindow>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDockWidget;
class QFileSystemWatcher;
class QMenu;
class QUrl;
class QLabel;
class QTabWidget;
class QTimer;
class QToolBar;
class TMainQuestions;
class TZqBPInput;
class TZqCurrency;
namespace zq {
class TPendingPrint;
struct TPrintRecordContext;
} // namespace zq
class TZqDataSources;
class TZqItem;
struct TZqNameValueLine;
class TZqLibrary;
class TZqWnd;
class TLibraryQuestions;

// One opened bill: the i-th entry of the opened list belongs to the i-th tab.
struct TOpenedTmpl {
    TTemplateRef Node;
    QString FileName;         // the template file shown
    bool Loose = false;       // a file outside the library: never reopened, never recorded
    QWidget* Sheet = nullptr; // owned by the tab control
    TZqBPInput* Input = nullptr;
    bool FromSavedBill = false;
    QSet<QString> LoadedWithValue;         // items that had a value when a saved bill was loaded
    QHash<QString, QString> IssuedSerials; // serial numbers given out by the last reset
    bool Printed = false;                  // printed since the last reset
    QStringList Baseline;                  // the values when opened, cleared or printed: typed work differs
    std::optional<QStringList> AfterReset; // the values the last reset gave: equal, nothing was typed
};

class TfrmMain : public QMainWindow {
public:
    // `questions` null: the real message boxes and dialogs. Not owned otherwise.
    TfrmMain(const zq::LoggedInUser& user, const zq::Branding& branding, TMainQuestions* questions = nullptr,
             QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The state read from the settings when the window is made.
    const QString& UserName() const { return m_user.Name; }
    bool IsAdmin() const { return m_user.IsAdmin; }
    int DateStyle = 0;
    int AmountStyle = 0;
    bool ExitNeedsPassword = false;
    quint32 BillColor = 0;

    // Opening bills. OpenTemplate gives the bill the values when there are
    // some, else resets it; false when nothing was opened.
    bool OpenTemplate(const TTemplateRef& node, const QList<TZqItemValue>* values = nullptr,
                      const QStringList* lines = nullptr);
    // "打开模板失败，可能是模板文件已被删除！" when the library has no such id.
    bool OpenTemplateById(const QString& id, const QList<TZqItemValue>* values = nullptr);
    // A double-click in the library: the tab already showing it is activated
    // unless a template may be open several times.
    void OpenFromLibrary(const QString& id);
    // "套打支票": the cheque's values in the tab already showing its template
    // (unless a template may be open several times; typed values there are
    // replaced only after a question), else in a new tab.
    bool OpenChequeBill(const QString& id, const QList<TZqItemValue>& values);
    // A template file outside the library, in a tab; importing it is offered.
    bool OpenTemplateFile(const QString& path, bool offerImport = true);

    // Values given from outside (the command line's --values): checked
    // strictly, a name that matches nothing is an error naming the line.
    void FillBill(TOpenedTmpl& bill, const std::vector<TZqNameValueLine>& lines);

    TOpenedTmpl* ActiveBill() const;
    const std::vector<std::unique_ptr<TOpenedTmpl>>& OpenedTmpls() const { return m_opened; }
    void ResetBill(TOpenedTmpl& bill);
    void CloseBill(int index);
    // Whether the bill holds values typed since it was opened, cleared or printed.
    static bool HoldsTypedWork(const TOpenedTmpl& bill);
    // "关闭" and the tab's close button: a bill with typed work asks first.
    bool AskCloseBill(int index);
    // "清空": a bill with typed work asks first.
    void AskResetBill(TOpenedTmpl& bill);
    // The open bills and their typed values, written aside and renamed now
    // (the timer writes them a moment after each change).
    void WriteDrafts();
    // "打印" on the active bill.
    void PrintActive();
    // A later start handed over its command line.
    void Activate(const QStringList& args);
    // The session ends: close without the questions, settings written.
    void CloseWithoutQuestions();
    // The system asks the program to stop (logout, shutdown), maybe while a
    // dialog waits for an answer: the typed values are written at once, every
    // dialog is cancelled as its own "取消" would, then the window closes
    // without questions.
    void EndSession();

    // Commands of the menus and the main toolbar (ViewCommands.cpp).
    void SetZoom(int percent);                             // every open tab
    void ApplyTheme(const QString& name);                  // "Default": the desktop's own style
    void SetBillColor(quint32 color);                      // every open tab; saved on closing
    void SetCapitalStyles(int dateStyle, int amountStyle); // tabs reloaded keeping their values
    void SetCurrencySign(const QString& sign);             // every amount box of the active bill
    void SetActiveAsMyTemplate();
    QMenu* MyTemplatesMenu() const { return m_myMenu; }
    QMenu* ThemesMenu() const { return m_themeMenu; }

    // The print window. Tests put the print run there without a window.
    using PrintFn =
        std::function<bool(zqp::TZqBPPrtPara& para, const std::function<void(const QList<zqp::TZqPage>&)>& onFinish)>;
    PrintFn Print;
    // The designer on a template in memory: true when the user saved it into
    // `stream`. Tests put a scripted designer there.
    std::function<bool(QByteArray& stream, const TZqDataSources& sources)> Design;
    // The items the next designer selects when it opens (read once by Design).
    QStringList DesignSelection;
    // The designer's "存储选项" commands: the sub-table options dialog over its surface.
    std::function<bool(TZqWnd& surface)> StorageOptions;

    QTabWidget* Tabs() const { return m_tabs; }
    QDockWidget* LibraryDock() const { return m_dock; }
    QAction* Action(zq::MainAction a) const { return m_actions[static_cast<int>(a)]; }
    zq::MainWindowState State() const;
    // Applies the enabling function to the actions.
    void UpdateActions();
    bool FirstShowDone() const { return !m_firstShow; }
    // The templates of the library as the panel shows them.
    int LibraryTemplateCount() const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildActions();
    void BuildCommandActions();
    // The commands that open the business windows (BusinessWindows.cpp).
    void BuildWindowActions();
    void FillRelatedMenu();
    // "生成 -> X": the generated values in a new tab, or in the tab already
    // showing the target when a template opens only once.
    void ShowRelatedBill(const TTemplateRef& target, const QStringList& lines);
    void TemplateDeleted(const QString& id);
    void DesignActive();
    // `select` names the items the designer selects at first (a scan's proposals).
    void DesignFile(const QString& file, const QStringList& select = {});
    bool PickFromPresetOrList(TZqItem* item, int col, int row, QString& text);
    void ReloadKeepingValues(TOpenedTmpl& bill);
    // A template file of open tabs was written (by the designer here or by
    // another copy of the program): those tabs reload, keeping their values.
    void TemplateFileChanged(const QString& path);
    void WatchTemplateFiles();
    void BuildMenusAndBars();
    void FillMyTemplatesMenu();
    void FillThemesMenu();
    void UpdateColorIcon();
    void OpenAddress(const QUrl& url);
    void FirstShow();
    void SaveOnClose();
    bool AskToClose();
    bool OpenBill(std::unique_ptr<TOpenedTmpl> bill, const QList<TZqItemValue>* values, const QStringList* lines);
    void LoadLibrary();
    void OfferLibraryFromTemplates();
    // The bills of the last session (with the values typed into them when it
    // ended without printing them); false when there was no such file.
    bool ReopenDrafts();
    void ScheduleDrafts();
    void RecordPrint(TOpenedTmpl& bill, const QList<zqp::TZqPage>& pages, zq::TPendingPrint* pending);
    zq::TPrintRecordContext RecordContext(const TOpenedTmpl& bill) const;
    // While a bill prints: keeps the run's record before its pages spool.
    std::function<void(const QList<zqp::TZqPage>&)> m_onSpooling;
    void ItemButton(TZqItem* item, int col, int row, QString& text);
    bool NeedBill();
    void ToggleSetting(zq::MainAction a, const zq::BoolSetting& s);
    // Runs a command; an error is shown in the error window, never passed into the event loop.
    void Guarded(const std::function<void()>& f);

    zq::LoggedInUser m_user;
    zq::Branding m_branding;
    std::unique_ptr<TMainQuestions> m_ownQuestions;
    TMainQuestions* m_questions;
    QString m_dataFolder;
    std::unique_ptr<TZqLibrary> m_library;
    std::unique_ptr<TLibraryQuestions> m_libraryQuestions;
    std::vector<std::unique_ptr<TOpenedTmpl>> m_opened;
    QTabWidget* m_tabs = nullptr;
    QDockWidget* m_dock = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_draftTimer = nullptr;
    QToolBar* m_mainBar = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_userPanel = nullptr;
    QMenu* m_myMenu = nullptr;
    QMenu* m_relatedMenu = nullptr;
    QMenu* m_themeMenu = nullptr;
    QMenu* m_colorMenu = nullptr;
    QString m_desktopStyle; // the style the program started with: theme "Default"
    QAction* m_actions[static_cast<int>(zq::MainAction::Count)] = {};
    bool m_firstShow = true;
    bool m_busy = false;
    bool m_noQuestions = false;
    bool m_closeWhenIdle = false;
    bool m_saved = false;
    int m_endTries = 0; // EndSession's rounds of cancelling dialogs
};
