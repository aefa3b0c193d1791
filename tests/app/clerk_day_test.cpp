// A clerk's whole day against the real program: a fresh data folder with the
// sample library, the real start-up and login, the real main window and the
// real windows it opens. Only the questions are scripted: message boxes and
// file dialogs are answered as they come up (ModalDriver), "now" is fixed.
// With ZQBP_SHOTS naming a folder, every step leaves a picture there.
#include "BillFixture.h"
#include "ScriptedQuestions.h"
#include "tests/PdfPlaces.h"

#include "app/Login.h"
#include "app/Startup.h"
#include "app/Users.h"
#include "app/ui/Application.h"
#include "app/ui/LoginWindow.h"
#include "app/ui/MainWindow.h"
#include "app/ui/UserWindows.h"
#include "base/AtomicFile.h"
#include "batch/ui/BatchPrintWindow.h"
#include "bills/RelatedBills.h"
#include "bills/SavedBills.h"
#include "bills/ui/BillSaveAs.h"
#include "bills/ui/RelatedBillEditor.h"
#include "cheques/ui/ChequeWindows.h"
#include "designer/ui/DesignerWindow.h"
#include "library/TemplateLibrary.h"
#include "library/ui/LibraryDialogs.h"
#include "library/ui/LibraryPanel.h"
#include "model/DataSources.h"
#include "preset/ui/PresetWindows.h"
#include "print/Calibration.h"
#include "print/ZqPrinters.h"
#include "print/ui/PrintWindows.h"
#include "records/ui/PrtRecWindow.h"
#include "sheets/GridExport.h"
#include "sheets/ui/GridExportDialog.h"
#include "store/Settings.h"
#include "view/DesignDoc.h"
#include "view/Messages.h"
#include "view/ZqBPInput.h"
#include "view/ZqWnd.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <deque>

using namespace zq;
using namespace apptest;

namespace {

// Turns a UTF-8 literal into a QString. Every Chinese item name, table name and expected text in
// the test goes through it, so the literals are read as UTF-8 whatever the compiler's execution
// character set.
QString u8(const char* s) { return QString::fromUtf8(s); }

// Answers the modal windows the program opens, in the order they come up: a
// handler per expected window. A window nobody expected is noted and closed,
// so a stray question fails the test instead of hanging it.
class ModalDriver : public QObject {
public:
    using Handler = std::function<void(QWidget*)>;
    // Polling starts as soon as the driver exists. Handlers can be added at any time afterwards,
    // because each tick looks at the queue afresh.
    ModalDriver() { schedule(); }
    // A tick that is already scheduled sees this flag and returns without scheduling another,
    // which ends the chain. The single-shot is also parented to this object.
    ~ModalDriver() override { m_stopped = true; }
    // Handlers are used in the order they were queued. A handler may queue more handlers for
    // windows its own clicks will open: the user-manager handler expects the name dialog before it
    // clicks add, because that click blocks in a nested modal loop.
    void Expect(Handler h) { m_handlers.push_back(std::move(h)); }
    // Checked after each action that should have raised windows. It stays false if an expected
    // window never came up.
    bool Done() const { return m_handlers.empty(); }
    // Holds the text of each message box, or the title/class of any other window, that arrived
    // with no handler waiting, plus "left open:" notes for windows a handler did not close.
    QStringList Unexpected;

private:
    // A fresh single-shot each time: a timer does not fire again inside its
    // own handler, and handlers run nested modal loops.
    void schedule()
    {
        // Checks every 15 ms. Because the timer's context is this object, the call is dropped if
        // the driver has been destroyed before it fires.
        QTimer::singleShot(15, this, [this] { poll(); });
    }
    // Reschedules before running any handler. A handler usually blocks inside a nested modal loop
    // (a click that execs a dialog), and the next tick must still fire inside that loop to answer
    // the inner window.
    void poll()
    {
        if (m_stopped)
            return;
        schedule();
        QWidget* m = QApplication::activeModalWidget();
        // Does nothing when there is no modal, when the modal is not visible yet, or when it is a
        // progress dialog; the next tick looks again. Progress dialogs are left to run and close
        // on their own.
        if (!m || !m->isVisible() || qobject_cast<QProgressDialog*>(m))
            return;
        // m_busy lists windows whose handler is still on the stack further down. When an inner
        // dialog closes, the outer window becomes the active modal again; this check keeps it from
        // being handled a second time from the nested loop.
        for (const QPointer<QWidget>& b : m_busy)
            if (b == m)
                return;
        m_busy.append(m);
        // The QPointer goes null if the handler's actions delete the window, so the visibility
        // check after the handler does not touch a destroyed widget.
        QPointer<QWidget> guard(m);
        // No handler is waiting: the window is recorded and rejected or closed, so the modal call
        // that opened it returns and the test goes on to fail instead of hanging.
        if (m_handlers.empty()) {
            const auto* box = qobject_cast<QMessageBox*>(m);
            Unexpected << (box ? box->text()
                               : m->windowTitle() + u'/' + QString::fromUtf8(m->metaObject()->className()));
            if (auto* d = qobject_cast<QDialog*>(m))
                d->reject();
            else
                m->close();
        } else {
            // The handler is taken off the queue before it runs. Any Expect calls it makes go
            // behind the remaining handlers, and the next window to appear is given the next
            // handler in line even if this one returns early after a failed check.
            Handler h = std::move(m_handlers.front());
            m_handlers.pop_front();
            h(m);
            // A window still showing after its handler ran is recorded and rejected. Otherwise its
            // modal loop would never end.
            if (guard && guard->isVisible()) { // a handler must close its window
                Unexpected << QStringLiteral("left open: ") + m->windowTitle();
                if (auto* d = qobject_cast<QDialog*>(guard.data()))
                    d->reject();
            }
        }
        // Removes this window now that its handler is done, and then removes any entries whose
        // windows were deleted in the meantime (null pointers).
        m_busy.removeAll(guard);
        m_busy.removeAll(QPointer<QWidget>());
    }
    // Front is the handler for the next modal window to appear.
    std::deque<Handler> m_handlers;
    QList<QPointer<QWidget>> m_busy;
    bool m_stopped = false;
};

// Pictures for the manual, only when ZQBP_SHOTS names a folder.
void shot(QWidget* w, const char* name, QWidget* front = nullptr)
{
    // Without the variable, or without a widget, nothing is grabbed or written. A normal test run
    // pays nothing for the pictures.
    const QString dir = qEnvironmentVariable("ZQBP_SHOTS");
    if (dir.isEmpty() || !w)
        return;
    // mkpath creates any missing parent folders and succeeds if the folder already exists.
    QDir().mkpath(dir);
    // Lets pending layouts and paints finish so the grab shows the state the test just set up,
    // such as typed values or a resized window.
    QApplication::processEvents();
    QPixmap pm = w->grab();
    // The front window is centred on the back one. Example: with a 1200×800 back and a 360×300
    // front, the front is drawn at (420,250), a translucent shadow is drawn at (426,256) and a
    // grey frame at (419,249) of 361×301.
    if (front) { // the window in front, centred over the other as a desktop shows it
        const QPixmap f = front->grab();
        QPainter p(&pm);
        p.fillRect(QRect(QPoint((pm.width() - f.width()) / 2 + 6, (pm.height() - f.height()) / 2 + 6), f.size()),
                   QColor(0, 0, 0, 60));
        p.drawPixmap((pm.width() - f.width()) / 2, (pm.height() - f.height()) / 2, f);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawRect(QRect(QPoint((pm.width() - f.width()) / 2, (pm.height() - f.height()) / 2), f.size())
                       .adjusted(-1, -1, 0, 0));
    }
    // EXPECT rather than ASSERT: a picture that cannot be saved fails the test but does not stop
    // the day's remaining steps.
    EXPECT_TRUE(pm.save(dir + u'/' + QString::fromUtf8(name) + QStringLiteral(".png")));
}

// A missing item gives the placeholder text "(no item …)" instead of a null dereference. The
// failing comparison then shows which name was wrong.
QString valueOf(TOpenedTmpl* b, const QString& name)
{
    const TZqItem* item = b->Input->Template().GetItemByName(name);
    return item ? item->GetValueText() : QStringLiteral("(no item %1)").arg(name);
}

// The scripted questions of the cheque windows.
class NoExport : public TExportQuestions {
public:
    // Every export question is turned down: no file name, Cancel as the mode, no to yes/no and no
    // file opened.
    void ShowInfo(const QString&) override {}
    void ShowError(const QString&) override {}
    bool AskYesNo(const QString&, bool) override { return false; }
    Mode AskMode() override { return Mode::Cancel; }
    QString AskSaveFile(const QString&, const QStringList&, int&) override { return {}; }
    bool Progress(int, int) override { return true; }
    void EndProgress() override {}
    bool OpenFile(const QString&) override { return false; }
};
class ChequeScript : public TChequeQuestions {
public:
    QStringList Told;
    std::optional<TAccount> Account;
    std::optional<TChequeSeries> Series;
    NoExport Export;
    QDate Day;
    // The comma operator records the question, then answers no.
    bool AskYesNo(const QString& t) override { return Told << t, false; }
    void ShowWarning(const QString& t) override { Told << t; }
    void ShowErrorText(const QString& t) override { Told << t; }
    // Gives the cheque windows a fixed date; the test sets it to the same day as the fixed clock.
    QDate Today() override { return Day; }
    // Ignores the account the window proposes and returns whatever the test put in Account
    // beforehand, so Account must be set before accounts.New().
    std::optional<TAccount> AskAccount(const TAccount&) override { return Account; }
    // Likewise, Series must be filled in before AddCheques; if it is left empty, the window gets
    // no series.
    std::optional<TChequeSeries> AskSeries() override { return Series; }
    // Editing and searching cheques are turned down, so only the scripted steps change the
    // register.
    std::optional<TChequeEdit> AskEdit(const TCheque&) override { return std::nullopt; }
    std::optional<TChequeSearch> AskSearch() override { return std::nullopt; }
    TExportQuestions* ExportQuestions() override { return &Export; }
};

// The designer's questions: every question answered yes, nothing else asked.
class DesignerScript : public TDesignerQuestions {
public:
    QStringList Told;
    double Day = 0;
    void ShowInfo(const QString&, const QString& text) override { Told << text; }
    // Records the question, then answers yes, so a design the test confirms is saved without a
    // stop.
    bool AskYesNo(const QString&, const QString& text, bool) override { return Told << text, true; }
    TYesNoCancel AskYesNoCancel(const QString&, const QString& text) override
    {
        return Told << text, TYesNoCancel::Yes;
    }
    std::optional<QString> OpenFileName(const QString&) override { return std::nullopt; }
    std::optional<QString> SaveFileName(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<quint32> PickColor(quint32) override { return std::nullopt; }
    std::optional<TFontChoice> PickFont(const TFontChoice&) override { return std::nullopt; }
    std::optional<QString> InputText(const QString&, const QString&) override { return std::nullopt; }
    // The designer's notion of now; step 5 fills it from the fixed clock.
    double Now() override { return Day; }
};

// Values typed into a bill, item by item: each one recalculates what depends on it.
void type(TOpenedTmpl* b, const QStringList& lines)
{
    // Each line is "name=value". It is split at the first '=', so "数量3=" sets an empty value and
    // clears the item. Values go in one at a time and in the given order, and each assignment
    // recalculates the items that depend on it.
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        TZqItem* item = b->Input->Template().GetItemByName(line.left(eq));
        // ASSERT inside a void helper returns from type only: the rest of the lines are skipped
        // and the test records the failure with the offending line.
        ASSERT_NE(item, nullptr) << str(line);
        item->SetValueText(line.mid(eq + 1));
    }
    // Values set from code do not repaint by themselves; this makes the next screenshot show them.
    b->Input->viewport()->update();
}

template <class T>
T* as(QWidget* w)
{
    // The EXPECT names the class actually in front, so a wrong window reads clearly in the
    // failure. The caller gets null back and its handler returns without acting.
    T* t = dynamic_cast<T*>(w);
    EXPECT_NE(t, nullptr) << "in front: " << (w ? w->metaObject()->className() : "nothing");
    return t;
}

// A file dialog in front: the file chosen.
ModalDriver::Handler chooseFile(const QString& path)
{
    return [path](QWidget* w) {
        // Returns a handler that points the file dialog at the path's folder and fills in the file
        // name; the choice is checked and then accepted.
        if (auto* d = as<QFileDialog>(w)) {
            // The dialog's own checks would race with its folder being read in
            // the background: the answer is given as the name typed.
            // The name goes into the name box as typed: selecting a file that
            // exists waits for the folder to be read.
            d->setDirectory(QFileInfo(path).path());
            // "fileNameEdit" is the object name of the name box in Qt's own widget-based file
            // dialog. If it is not found, only the folder is set and the check below reports the
            // mismatch.
            if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(QFileInfo(path).fileName());
            // Checks that the dialog resolves to exactly the intended file before it is accepted.
            // Comparing QFileInfo objects avoids differences in path spelling.
            EXPECT_EQ(QFileInfo(d->selectedFiles().value(0)), QFileInfo(path));
            // Calls done directly instead of accept, so the checks accept makes on the typed name
            // are not run against a folder that is still being read.
            static_cast<QDialog*>(d)->done(QDialog::Accepted);
        }
    };
}

QAction* actionNamed(QWidget* w, const QString& text)
{
    // Searches every QAction below the widget and returns the first whose text matches exactly, or
    // null.
    for (QAction* a : w->findChildren<QAction*>())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Runs the event loop in slices of up to 50 ms, with 10 ms sleeps in between, until the condition
// holds or the time runs out (8 s by default).
bool waitFor(const std::function<bool()>& done, int ms = 8000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    // Checks once more at the end, so a condition that became true during the last slice still
    // counts.
    return done();
}

class ClerkDay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The folder itself is not created here. The test relies on the program's first start to
        // make it and fill it with the sample library.
        folder = dir.path() + QStringLiteral("/Data"); // the first start makes it
        // Points the program's data at the temporary folder; TearDown removes the variable again.
        qputenv("ZQBP_DATA", folder.toUtf8());
        // Closed both here and in TearDown, so no database connection carries over from or into
        // another test.
        closeDataConnection();
        // Every time the program reads in this test comes from the fixed clock, until TearDown
        // unhooks it.
        setClock(&clock);
        // Message boxes from the view layer are recorded in told instead of being shown; the test
        // compares told with the exact texts it expects.
        zqv::SetMessageHook([this](zqv::TZqMsgKind, const QString& t) { told.append(t); });
    }
    void TearDown() override
    {
        zqv::SetMessageHook(nullptr);
        setClock(nullptr);
        closeDataConnection();
        qunsetenv("ZQBP_DATA");
    }
    QString templateId(const char* path)
    {
        // Reads the library fresh from the data folder on each call. An empty id means the path
        // was not found, and the test asserts against that.
        TZqLibrary lib(folder);
        lib.Load();
        const TZqNode* n = lib.FindByPath(u8(path));
        return n ? n->FileName : QString();
    }
    int count(const QString& sql, const QVariantList& args = {})
    {
        // The first column of the first row as an int; used for count(*) queries.
        return GetDataConnection().scalar(sql, args).toInt();
    }
    QString content(qint64 infoId, const char* part, const char* column = "StringValue")
    {
        // Only the column name is put into the SQL text. The record id and part name are bound as
        // parameters.
        return GetDataConnection()
            .scalar(QStringLiteral("SELECT %1 FROM PrtContent WHERE InfoID = ? AND PartName = ?")
                        .arg(QString::fromUtf8(column)),
                    {infoId, u8(part)})
            .toString();
    }
    qint64 counter(const QString& id, const char* item)
    {
        return GetDataConnection()
            .scalar(QStringLiteral("SELECT [Value] FROM SerialCounter WHERE TmpName = ? AND ItemName = ?"),
                    {id, u8(item)})
            .toLongLong();
    }
    // The print run behind "打印", to the PDF target, its places checked.
    void printToPdf(TfrmMain& w, const QString& pdf, zqtest::PlaceReport* report)
    {
        // Replaces the main window's print step: a real print session whose output goes to the PDF
        // file. The callback reports whether anything was printed.
        w.Print = [this, pdf, report](zqp::TZqBPPrtPara& para,
                                      const std::function<void(const QList<zqp::TZqPage>&)>& done) {
            zqp::TZqPrintSession s(para);
            s.Prepare();
            // The output file is set on the parameters after Prepare has run on the session.
            para.OutputFile = pdf;
            s.OnPrintFinish = done;
            s.Print();
            // Places are checked only for a run that actually printed and only when the caller
            // asked for a report. The offsets come from the same printer calibration settings the
            // parameters name.
            if (report && s.Printed()) {
                const Settings settings(para.IniFileName);
                const zqp::TZqOffsets off = zqp::ComputeOffsets(
                    s.Surface().Template().TempWidth, s.Surface().Template().TempHeight, 794, 1123, para.Orientation,
                    para.FeedPosition, 0, settings.calibration(para.PrinterName));
                *report = zqtest::checkPlaces(pdf, s.Surface(), off.dx, off.dy, dir.path());
            }
            return s.Printed();
        };
    }

    QTemporaryDir dir;
    QString folder;
    // Dates are day numbers with the time as a fraction of a day: 9.5/24 is 09:30 on 14 December
    // 2026. Step 7 moves the clock to 10.0/24 (10:00) and 11.25/24 (11:15).
    FixedClock clock{encodeDate(2026, 12, 14) + 9.5 / 24};
    QStringList told; // the view layer's message boxes
};

TEST_F(ClerkDay, FromLoginToRelatedBill)
{
    const QString admin = QString::fromUtf16(kFirstAdminName), clerkName = u8("张三");
    // A single driver serves the whole day. Each step queues handlers just before the action that
    // raises its windows.
    ModalDriver modal;

    // ------------------------------------------------ 1. the administrator adds a clerk, the clerk logs in
    std::optional<LoggedInUser> user = StartSession([](Database& db, Settings& s) { return RunLogin(db, s); });
    ASSERT_TRUE(user);
    EXPECT_EQ(user->Name, admin);
    EXPECT_TRUE(user->IsAdmin);
    // Both templates must exist in the sample library that the first start copied into the data
    // folder.
    const QString chequeId = templateId("银行票据/转账支票"), invoiceId = templateId("发票/商业销售统一发票");
    ASSERT_FALSE(chequeId.isEmpty());
    ASSERT_FALSE(invoiceId.isEmpty());
    {
        // The printer: the PDF target, portrait, fed at the left edge.
        PrintScheme scheme;
        scheme.PrinterName = QString::fromUtf16(zqp::kPdfTarget);
        scheme.Orientation = 1;
        scheme.FeedPosition = 0;
        // The print scheme is saved before any main window is built, for the prints later in the
        // day.
        Settings().setPrintScheme(scheme);

        ScriptedQuestions qa;
        TfrmMain w(*user, Branding(), &qa);
        w.show();
        // Users is triggered below and blocks until this dialog closes. The handler queues the
        // answer to the name question before clicking add, because the click opens that question
        // in a nested loop.
        modal.Expect([&](QWidget* m) {
            auto* um = as<TfrmUserManage>(m);
            if (!um)
                return;
            modal.Expect([&](QWidget* in) {
                if (auto* d = as<QInputDialog>(in)) {
                    d->setTextValue(clerkName);
                    d->accept();
                }
            });
            um->btnAdd()->click();
            // Option 0 unchecked is seen in the settings below as BrowsePrtRec = "AllUsers".
            um->ckbOption(0)->setChecked(false); // "仅系统管理员能查询打印记录": clerks see the records
            um->ckbOption(3)->setChecked(false); // "默认为系统管理员登录": everyone logs in
            // Accepting stores the options. DeignTmpl stays "OnlyAdmin", which step 2 depends on.
            um->accept();
        });
        w.Action(MainAction::Users)->trigger();
        EXPECT_TRUE(modal.Done());
        // The only message the view layer showed is the notice that the user was added with an
        // empty password.
        EXPECT_EQ(told, QStringList{u8("增加用户成功，初始密码为空！")});
        const std::optional<TUserRow> row = FindUser(GetDataConnection(), clerkName);
        ASSERT_TRUE(row);
        EXPECT_FALSE(row->IsAdmin);
        EXPECT_EQ(str(Settings().get(settings::BrowsePrtRec)), "AllUsers");
        EXPECT_EQ(str(Settings().get(settings::DeignTmpl)), "OnlyAdmin");
        EXPECT_FALSE(Settings().get(settings::DefaultAdminLogin));
        // The close question gets one scripted yes; without it, close would be refused and the
        // EXPECT would fail.
        qa.YesNo = {true};
        EXPECT_TRUE(w.close()); // the administrator logs out
    }
    told.clear();
    // Closing the connection makes the second start open the database again.
    closeDataConnection();
    modal.Expect([&](QWidget* m) {
        auto* login = as<TfrmSysLogin>(m);
        if (!login)
            return;
        // The list holds the administrator and the new clerk. The clerk's password is empty, so OK
        // is enough.
        EXPECT_EQ(login->cmbUser()->count(), 2);
        login->cmbUser()->setCurrentText(clerkName);
        shot(login, "01-login");
        login->btnOkClick();
    });
    // The same start-up path again. This time DefaultAdminLogin is off, so the login window
    // appears and the handler above answers it.
    user = StartSession([](Database& db, Settings& s) { return RunLogin(db, s); });
    ASSERT_TRUE(user);
    EXPECT_EQ(user->Name, clerkName);
    EXPECT_FALSE(user->IsAdmin);
    EXPECT_TRUE(told.isEmpty()) << str(told.join(u'|'));
    // The clerk is remembered as the last user.
    EXPECT_EQ(Settings().get(settings::LastUser), clerkName);

    ScriptedQuestions q;
    TfrmMain clerk(*user, Branding(), &q);
    clerk.resize(1200, 800);
    clerk.show();
    const QString chequePdf = dir.filePath(QStringLiteral("cheque.pdf"));
    zqtest::PlaceReport places;
    printToPdf(clerk, chequePdf, &places);
    int designs = 0;
    // Counts calls to the design step and never saves anything. A count of 0 later shows that both
    // refusals stopped before design.
    clerk.Design = [&](QByteArray&, const TZqDataSources&) { return ++designs, false; };

    // ------------------------------------------------ 2. design is refused
    clerk.OpenFromLibrary(chequeId);
    ASSERT_NE(clerk.ActiveBill(), nullptr);
    clerk.Action(MainAction::Design)->trigger();
    // The main window's refusal goes through ScriptedQuestions (q.Told), not through a modal box.
    EXPECT_EQ(q.Told, QStringList{NoRightMessage()});
    EXPECT_EQ(str(NoRightMessage()), "按目前的系统权限设定，您无法执行这些操作！");
    auto* panel = dynamic_cast<TLibraryPanel*>(clerk.LibraryDock()->widget());
    ASSERT_NE(panel, nullptr);
    const QList<QTreeWidgetItem*> invoiceRows = panel->Tree()->findItems(u8("商业销售统一发票"),
                                                                         Qt::MatchRecursive | Qt::MatchExactly);
    ASSERT_EQ(invoiceRows.size(), 1);
    panel->Tree()->setCurrentItem(invoiceRows[0]);
    QString refused;
    // The library panel's refusal is a real QMessageBox, so the modal driver answers it.
    modal.Expect([&](QWidget* m) {
        if (auto* box = as<QMessageBox>(m)) {
            refused = box->text();
            shot(&clerk, "02-design-refused", box);
            box->accept();
        }
    });
    panel->Action(u8("设计模板"))->trigger();
    EXPECT_TRUE(modal.Done());
    EXPECT_EQ(refused, NoRightMessage());
    EXPECT_EQ(designs, 0);
    q.Told.clear();

    // ------------------------------------------------ 3. the cheque: registered, filled, printed
    ChequeScript cq;
    cq.Day = QDate(2026, 12, 14);
    {
        // Kept in its own scope so the window is destroyed once the account row is stored. New
        // takes its values from cq.Account.
        TfrmAccount accounts(GetDataConnection(), folder, &cq);
        cq.Account = TAccount{0,
                              u8("基本户"),
                              u8("日常支付"),
                              u8("1001 2345 0987 6543 210"),
                              u8("示例商业银行上海浦东支行"),
                              u8("上海浦江贸易有限公司")};
        accounts.New();
        ASSERT_EQ(accounts.Model().rowCount(), 1);
    }
    // Lets the cheque register open a template in the clerk's main window, with values filled in.
    const auto openById = [&](const QString& id, const QList<TZqItemValue>& values) {
        return clerk.OpenTemplateById(id, &values);
    };
    {
        TfrmChequeBook book(GetDataConnection(), folder, openById, &cq);
        book.ChooseAccount(0);
        // The series starts at 10203344 and holds 10 cheques. Each cheque starts with status "00".
        cq.Series = TChequeSeries{QString(), QStringLiteral("10203344"), QStringLiteral("10"), u8("转账支票"),
                                  chequeId};
        book.AddCheques();
        ASSERT_EQ(book.Model().Cheques().size(), 10);
        EXPECT_EQ(str(book.Model().Cheques()[0].Number), "10203344");
        EXPECT_EQ(str(book.Model().Cheques()[0].Status), "00");
    }
    EXPECT_TRUE(cq.Told.isEmpty()) << str(cq.Told.join(u'|'));

    TOpenedTmpl* cheque = clerk.ActiveBill();
    // The issue date comes from the fixed date, so the cheque opens already dated.
    EXPECT_EQ(str(valueOf(cheque, u8("出票日期"))), "2026-12-14");
    type(cheque, {u8("支票号码=10203344"), u8("收款人=杭州西湖文具有限公司"), u8("金额小写=12345.60"), u8("用途=货款"),
                  u8("密码=835022164471")});
    // The capital-amount item's value reads back as the same number, 12345.6; its Chinese text is
    // what the print draws, as checked below.
    EXPECT_DOUBLE_EQ(valueOf(cheque, u8("金额大写")).toDouble(), 12345.6); // the capital amount follows the figures
    shot(&clerk, "03-cheque-filled");
    // The print goes through the hook set by printToPdf and fills places with the measured text
    // positions.
    clerk.Action(MainAction::Print)->trigger();
    EXPECT_TRUE(q.Told.isEmpty()) << str(q.Told.join(u'|'));
    ASSERT_GT(QFileInfo(chequePdf).size(), 0);
    EXPECT_TRUE(places.problems.isEmpty()) << str(places.problems.join(u'\n'));
    // No drawn text is more than 0.1 mm from where the template places it.
    EXPECT_LE(places.worst, 0.1);
    // Records the worst error in the test's XML output next to the printed line.
    RecordProperty("largest_error_mm", std::to_string(places.worst));
    std::printf("cheque: %zu texts, largest position error %.4f mm (%d word starts)\n", places.texts.size(),
                places.worst, places.wordStarts);
    EXPECT_GE(places.wordStarts, 4);
    QStringList drawn;
    for (const zqtest::TextOp& t : places.texts)
        drawn << t.text;
    const QString all = drawn.join(QString());
    EXPECT_TRUE(all.contains(u8("壹万贰仟叁佰肆拾伍元陆角整"))) << str(drawn.join(u'|'));
    EXPECT_TRUE(all.contains(u8("杭州西湖文具有限公司")));
    QString pdfError;
    QString pdfText;
    for (const zqtest::PdfWord& w : zqtest::pdfWords(chequePdf, pdfError))
        pdfText += w.text;
    EXPECT_TRUE(pdfError.isEmpty()) << str(pdfError);
    EXPECT_TRUE(pdfText.contains(u8("壹万贰仟叁佰肆拾伍元陆角整"))) << str(pdfText);
    // The template's own form label is not printed, only the filled-in values.
    EXPECT_FALSE(pdfText.contains(u8("转账支票"))); // the form's own print stays off the paper

    // Exactly one print record exists: the cheque, by the clerk, not in the trash.
    Rows header = GetDataConnection().query(
        QStringLiteral("SELECT ID, TmpName, UserName, Trash FROM PrtInfo ORDER BY ID"));
    ASSERT_TRUE(header.next());
    const qint64 chequeRecord = header.integer(u"ID");
    EXPECT_EQ(header.text(u"TmpName"), chequeId);
    EXPECT_EQ(header.text(u"UserName"), clerkName);
    EXPECT_FALSE(header.boolean(u"Trash"));
    EXPECT_FALSE(header.next());
    // Each printed item's value is stored per record, under the item's name.
    EXPECT_EQ(str(content(chequeRecord, "收款人")), "杭州西湖文具有限公司");
    EXPECT_EQ(str(content(chequeRecord, "支票号码")), "10203344");

    // ------------------------------------------------ 4. the record, the register and the serial number
    modal.Expect([&](QWidget* m) {
        auto* rec = as<TfrmPrtRecEx>(m);
        if (!rec)
            return;
        // Limits the search to today, which the fixed clock makes 14 December. The text filter
        // matches the payee with a pattern that contains the wildcards.
        rec->rbToday->setChecked(true);
        rec->Texts[0].cmbField->setCurrentIndex(rec->Texts[0].cmbField->findText(u8("收款人")));
        rec->Texts[0].cmbOp->setCurrentIndex(rec->Texts[0].cmbOp->findText(u8("包含")));
        rec->Texts[0].edtValue->setText(u8("%西湖%")); // "包含" takes the pattern as typed
        rec->btnApplyClick();
        EXPECT_TRUE(rec->ShowingSheet());
        TRecordSheet* sheet = rec->Sheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->foundRecords(), 1);
        QHash<QString, QString> row;
        ASSERT_GE(sheet->rowCount(), 1);
        // Row 0 is a value row: the first record's header lives in the grid's own header, so the
        // header labels name the columns.
        EXPECT_EQ(sheet->rowKind(0), TRecordSheet::TRowKind::Values); // the first record's header is the grid's
        // Maps each column header to row 0's value, so the checks below do not depend on column
        // order.
        for (int c = 0; c < sheet->columnCount(); ++c)
            row.insert(sheet->headerData(c, Qt::Horizontal).toString(), sheet->index(0, c).data().toString());
        EXPECT_EQ(str(row.value(u8("收款人"))), "杭州西湖文具有限公司");
        EXPECT_EQ(str(row.value(u8("支票号码"))), "10203344");
        EXPECT_EQ(str(row.value(u8("用途"))), "货款");
        // startsWith allows for any formatting of the stored amount after "12345.6".
        EXPECT_TRUE(row.value(u8("金额小写")).startsWith(QStringLiteral("12345.6"))) << str(row.value(u8("金额小写")));
        rec->resize(1100, 420);
        shot(rec, "04-record-browser");
        rec->reject();
    });
    clerk.Action(MainAction::Records)->trigger();
    EXPECT_TRUE(modal.Done());
    EXPECT_TRUE(q.Told.isEmpty()) << str(q.Told.join(u'|'));
    {
        // A fresh register reads the state the print left behind.
        TfrmChequeBook book(GetDataConnection(), folder, openById, &cq);
        book.ChooseAccount(0);
        const QList<TCheque>& cheques = book.Model().Cheques();
        const auto issued = std::find_if(cheques.begin(), cheques.end(),
                                         [](const TCheque& c) { return c.Number == u"10203344"; });
        ASSERT_NE(issued, cheques.end());
        // The printed cheque has moved from "00" to "01", and its payee, amount, purpose and date
        // are filled in from the bill.
        EXPECT_EQ(str(issued->Status), "01");
        EXPECT_EQ(str(StatusWord(issued->Status)), "领用");
        EXPECT_EQ(str(issued->Payee), "杭州西湖文具有限公司");
        EXPECT_DOUBLE_EQ(issued->Amount.value_or(0), 12345.6);
        EXPECT_EQ(str(issued->Purpose), "货款");
        EXPECT_EQ(issued->Date, QDate(2026, 12, 14))
            << str(issued->Date.toString()) << str(content(chequeRecord, "出票日期", "DatetimeValue"));
        // The other nine cheques of the series are still "00".
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ChequeBook WHERE [状态] = '00'")), 9);
        Rows issuedRow = GetDataConnection().query(
            QStringLiteral("SELECT [状态], [收款人], [金额], [用途] FROM ChequeBook WHERE [支票号码] = ?"),
            {QStringLiteral("10203344")});
        ASSERT_TRUE(issuedRow.next());
        EXPECT_EQ(str(issuedRow.text(u"状态")), "01");
        EXPECT_EQ(str(issuedRow.text(u"收款人")), "杭州西湖文具有限公司");
        EXPECT_EQ(str(issuedRow.text(u"用途")), "货款");
        book.resize(1200, 800);
        book.show();
        shot(&book, "05-cheque-register");
    }

    // The invoice numbers itself: printing one advances its counter.
    clerk.OpenFromLibrary(invoiceId);
    TOpenedTmpl* invoice = clerk.ActiveBill();
    ASSERT_NE(invoice, cheque);
    const QString firstNumber = valueOf(invoice, u8("发票号码"));
    // The first invoice's number is 1, and the shown text ends with 000001.
    EXPECT_EQ(str(firstNumber), "1");
    EXPECT_TRUE(
        invoice->Input->Template().GetItemByName(u8("发票号码"))->DisplayText().endsWith(QStringLiteral("000001")))
        << str(invoice->Input->Template().GetItemByName(u8("发票号码"))->DisplayText());
    // Same print hook, now writing invoice.pdf with no place check.
    printToPdf(clerk, dir.filePath(QStringLiteral("invoice.pdf")), nullptr);
    type(invoice, {u8("购货单位=宁波海曙办公用品商店"), u8("合计=86")});
    // The buyer is new to the 客户 table the first run brought: adding it is offered, and declined.
    QString offered;
    // Printing offers to add the unknown buyer to the customer table; rejecting the offer still
    // lets the print finish.
    modal.Expect([&](QWidget* m) {
        auto* update = as<TfrmUpdateCustomData>(m);
        if (!update)
            return;
        offered = update->memMessage->toPlainText();
        update->reject();
    });
    clerk.Action(MainAction::Print)->trigger();
    EXPECT_TRUE(modal.Done());
    EXPECT_TRUE(offered.contains(u8("宁波海曙办公用品商店"))) << str(offered);
    // The counter is stored as 1 after one print. Reset then gives the next number, 2, and clears
    // the buyer without asking, because the invoice was printed.
    EXPECT_EQ(counter(invoiceId, "发票号码"), 1);
    clerk.Action(MainAction::Reset)->trigger();
    const QString secondNumber = valueOf(invoice, u8("发票号码"));
    EXPECT_EQ(str(secondNumber), "2");
    EXPECT_EQ(str(valueOf(invoice, u8("购货单位"))), "");
    // Only one invoice record exists: the reset did not print again.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo WHERE TmpName = ?"), {invoiceId}), 1);

    // ------------------------------------------------ 5. the administrator designs the invoice the clerk is filling
    const QStringList typed{u8("购货单位=杭州西湖文具有限公司"),
                            u8("品名1=办公用纸 A4 70g"),
                            u8("数量1=20"),
                            u8("单价1=128.5"),
                            u8("金额1=2570"),
                            u8("品名2=中性笔"),
                            u8("数量2=150"),
                            u8("单价2=2.8"),
                            u8("金额2=420"),
                            u8("合计=2990"),
                            u8("合计大写=2990"),
                            u8("备注=十二月第一批"),
                            u8("开票单位=上海浦江贸易有限公司")};
    // The values go into the clerk's tab before the administrator changes the template; step 5
    // checks that they survive the reload.
    type(invoice, typed);
    {
        ScriptedQuestions qa;
        // A second main window in the same process, logged in as the administrator, so design is
        // allowed.
        TfrmMain adminWindow(LoggedInUser{admin, true}, Branding(), &qa);
        adminWindow.resize(1200, 800);
        adminWindow.show();
        DesignerScript dq;
        dq.Day = clock.now();
        QStringList sources;
        // The design step builds a real designer on the template stream. It adds an edit item
        // named "数量合计" with a formula summing 数量1 to 数量4, confirms, and writes the stream back;
        // returning true saves it.
        adminWindow.Design = [&](QByteArray& stream, const TZqDataSources& ds) {
            for (int i = 0; i < ds.Count(); ++i)
                sources << ds.Item(i)->Name;
            TfrmTempDesign d(&adminWindow, &ds, &dq);
            d.Surface().LoadFromStream(stream);
            zqv::TZqDesignDoc& doc = d.Document();
            TZqItem* item = doc.CreateItem(itEdit, QPoint(660, 430), QPoint(750, 456));
            // Returning false means nothing is saved, and the ASSERT on the saved file below
            // fails.
            if (!item)
                return false;
            doc.Edit(u8("命名"), [&] { item->SetNameRaw(u8("数量合计")); });
            doc.Edit(u8("公式"), [&] { doc.Template().AddFormula(u8("数量合计"), u8("数量1+数量2+数量3+数量4")); });
            d.resize(1200, 800);
            d.show();
            shot(&d, "06-invoice-designed");
            if (!d.Confirm())
                return false;
            stream = d.Surface().SaveToStream();
            return true;
        };
        adminWindow.OpenFromLibrary(invoiceId);
        adminWindow.Action(MainAction::Design)->trigger();
        EXPECT_TRUE(qa.Told.isEmpty()) << str(qa.Told.join(u'|'));
        EXPECT_TRUE(dq.Told.isEmpty()) << str(dq.Told.join(u'|'));
        // The first run's only preset table: the sample customers.
        EXPECT_EQ(sources, QStringList{u8("客户")}) << str(sources.join(u'|'));
        TZqTemplate saved;
        // Reads the saved template back from the data folder, id + ".tpl", to prove the new item
        // was written.
        saved.LoadFromFile(folder + u'/' + invoiceId + QStringLiteral(".tpl"));
        ASSERT_NE(saved.GetItemByName(u8("数量合计")), nullptr);
        adminWindow.CloseWithoutQuestions();
    }
    // The clerk's tab follows the saved template and keeps what was typed.
    ASSERT_TRUE(waitFor([&] { return invoice->Input->Template().GetItemByName(u8("数量合计")) != nullptr; }));
    // 170 = 20 + 150, from the typed quantities: the new formula runs on the values that were
    // kept.
    EXPECT_EQ(str(valueOf(invoice, u8("数量合计"))), "170");
    EXPECT_EQ(str(valueOf(invoice, u8("购货单位"))), "杭州西湖文具有限公司");
    EXPECT_EQ(str(valueOf(invoice, u8("品名1"))), "办公用纸 A4 70g");
    EXPECT_EQ(valueOf(invoice, u8("发票号码")), secondNumber)
        << str(invoice->Input->Template().GetNameValues().join(u'|'));
    // Adding 5 as the third quantity gives 175. Clearing it afterwards puts the bill back to the
    // values step 7 saves.
    type(invoice, {u8("数量3=5")});
    EXPECT_EQ(str(valueOf(invoice, u8("数量合计"))), "175");
    type(invoice, {u8("数量3=")});
    shot(&clerk, "07-tab-kept-values");

    // ------------------------------------------------ 6. twenty invoices from a spreadsheet
    QString csv = u8("购货单位,品名1,数量1,单价1,金额1,合计\n{BEGIN}\n");
    for (int i = 1; i <= 20; ++i)
        csv += u8("客户%1,纸,%1,10,%2,%2\n").arg(i).arg(i * 10);
    const QString csvFile = dir.filePath(QStringLiteral("invoices.csv"));
    writeFileAtomic(csvFile, csv.toUtf8());
    const QString batchPdf = dir.filePath(QStringLiteral("batch.pdf"));
    // Print records are counted before and after, so exactly twenty new ones can be checked.
    const int headersBefore = count(QStringLiteral("SELECT count(*) FROM PrtInfo"));
    int pagesToPrint = 0;
    zqtest::PlaceReport batchPlaces;
    modal.Expect([&](QWidget* m) {
        auto* wizard = as<TfrmBathPrt>(m);
        if (!wizard)
            return;
        // The batch window reads the CSV and maps its headings to the invoice's items. Starting
        // the print opens the print preview modally, and the preview's print button then opens the
        // file dialog; each handler queues the next.
        ASSERT_TRUE(wizard->OpenData(csvFile));
        wizard->MatchHeadingsClick();
        shot(wizard, "08-batch-print");
        modal.Expect([&](QWidget* p) {
            auto* print = as<TfrmZqPrt>(p);
            if (!print)
                return;
            pagesToPrint = print->Session().PageCount();
            modal.Expect(chooseFile(batchPdf));
            actionNamed(print, u8("打印票据"))->trigger();
            // The last bill of the run, drawn again, against the PDF's last page.
            zqp::TZqPrintSession& session = print->Session();
            // Pages count from 0, so 19 is the twentieth and last bill. checkPlaces compares it
            // with page 20 of the PDF.
            session.ShowPage(19);
            const Settings settings(session.Para().IniFileName);
            const zqp::TZqOffsets off = zqp::ComputeOffsets(session.Surface().Template().TempWidth,
                                                            session.Surface().Template().TempHeight, 794, 1123,
                                                            session.Para().Orientation, session.Para().FeedPosition, 0,
                                                            settings.calibration(session.Para().PrinterName));
            batchPlaces = zqtest::checkPlaces(batchPdf, session.Surface(), off.dx, off.dy, dir.path(), 20);
            print->accept();
        });
        wizard->StartPrintClick();
        wizard->accept();
    });
    clerk.Action(MainAction::BatchPrint)->trigger();
    EXPECT_TRUE(modal.Done());
    EXPECT_EQ(pagesToPrint, 20);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")) - headersBefore, 20);
    // 21 = the one invoice printed in step 4 plus the twenty from the batch.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo WHERE TmpName = ? AND UserName = ?"),
                    {invoiceId, clerkName}),
              21);
    EXPECT_EQ(zqtest::pdfPageCount(batchPdf), 20);
    EXPECT_TRUE(batchPlaces.problems.isEmpty()) << str(batchPlaces.problems.join(u'\n'));
    EXPECT_GE(batchPlaces.texts.size(), 6u);
    std::printf("batch page 20: %zu texts, largest position error %.4f mm\n", batchPlaces.texts.size(),
                batchPlaces.worst);
    QString lastPage;
    for (const zqtest::PdfWord& w : zqtest::pdfWords(batchPdf, pdfError, 20))
        lastPage += w.text + u' ';
    EXPECT_TRUE(lastPage.contains(u8("客户20"))) << str(lastPage);
    // The number on the last page comes from the counter. After the batch the counter stands at
    // 21.
    EXPECT_TRUE(lastPage.contains(QStringLiteral("202612000021"))) << str(lastPage); // numbered from the counter
    EXPECT_EQ(counter(invoiceId, "发票号码"), 21);

    // ------------------------------------------------ 7. a saved bill reopens with its values
    // Saved twice into one file: the first version is chosen back in "票据记录".
    const QString billFile = dir.filePath(u8("西湖文具.") + QString::fromUtf16(kBillFileSuffix));
    // Each save is stamped with the clock's time: 10:00 for the first save here, 11:15 for the
    // second.
    clock.set(encodeDate(2026, 12, 14) + 10.0 / 24);
    modal.Expect(chooseFile(billFile));
    clerk.Action(MainAction::SaveBill)->trigger();
    EXPECT_TRUE(modal.Done());
    ASSERT_TRUE(QFileInfo::exists(billFile));
    type(invoice, {u8("备注=十二月第二批")});
    clock.set(encodeDate(2026, 12, 14) + 11.25 / 24);
    modal.Expect(chooseFile(billFile));
    clerk.Action(MainAction::SaveBill)->trigger();
    EXPECT_TRUE(modal.Done());
    // Both saves went into one file and are kept as two versions.
    EXPECT_EQ(LoadBillFile(billFile).size(), 2u) << str(modal.Unexpected.join(u'|')) << str(q.Told.join(u'|'));
    // The bill was typed into and not printed, so Reset asks first; ScriptedQuestions answers yes
    // and the values are cleared.
    clerk.Action(MainAction::Reset)->trigger(); // typed and not printed: asked first, answered yes
    EXPECT_EQ(q.Told, QStringList{u8("确实要清空票据“商业销售统一发票”中填写的内容吗？")});
    q.Told.clear();
    EXPECT_EQ(str(valueOf(invoice, u8("购货单位"))), "");
    EXPECT_FALSE(invoice->FromSavedBill);
    QStringList versions;
    // Opening a saved bill asks for the file and then for the version, in that order.
    modal.Expect(chooseFile(billFile));
    modal.Expect([&](QWidget* m) {
        auto* list = as<TfrmBillSaveAs>(m);
        if (!list)
            return;
        for (int i = 0; i < list->lstTimes->count(); ++i)
            versions << list->lstTimes->item(i)->text();
        // Row 0 is the 10:00 version, the one saved before the remark was changed.
        list->lstTimes->setCurrentRow(0);
        list->resize(360, 300);
        shot(&clerk, "09-saved-bill", list);
        list->OpenClick();
    });
    clerk.Action(MainAction::OpenSaved)->trigger();
    EXPECT_TRUE(modal.Done()) << str(modal.Unexpected.join(u'|'));
    EXPECT_EQ(versions, (QStringList{QStringLiteral("2026-12-14 10:00:00"), QStringLiteral("2026-12-14 11:15:00")}));
    EXPECT_TRUE(invoice->FromSavedBill);
    EXPECT_EQ(str(valueOf(invoice, u8("购货单位"))), "杭州西湖文具有限公司");
    EXPECT_EQ(str(valueOf(invoice, u8("备注"))), "十二月第一批");
    EXPECT_EQ(str(valueOf(invoice, u8("数量合计"))), "170");
    // The reopened bill keeps the invoice number the tab already had; the saved version does not
    // bring back an older one.
    EXPECT_EQ(valueOf(invoice, u8("发票号码")), secondNumber);

    // ------------------------------------------------ 8. the cheque that pays the invoice, generated from it
    modal.Expect([&](QWidget* m) {
        auto* editor = as<TfrmRelatedBill>(m);
        if (!editor)
            return;
        // AddClick opens the template chooser modally inside this handler, so its answer is queued
        // first.
        modal.Expect([&](QWidget* c) {
            auto* chooser = as<TfrmSelChequeTemp>(c);
            if (!chooser)
                return;
            chooser->tvTmpl->setCurrentItem(
                chooser->tvTmpl->findItems(u8("转账支票"), Qt::MatchRecursive | Qt::MatchExactly).value(0));
            chooser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        editor->AddClick();
        ASSERT_EQ(editor->lstBills->count(), 1);
        editor->SelectBill(0);
        // Each pair is the cheque item to fill and the invoice item it takes its value from. They
        // are stored as "target=source" rules.
        const std::pair<const char*, const char*> rules[] = {
            {"出票日期", "开票日期"}, {"收款人", "开票单位"}, {"金额小写", "合计"}, {"用途", "备注"}};
        for (const auto& [target, source] : rules) {
            QTreeWidgetItem* rule = editor->RowOfKey(u8(target));
            ASSERT_NE(rule, nullptr) << target;
            // As a user does: the row's box opens, the source is chosen in it.
            editor->tvRules->setCurrentItem(rule, 1);
            editor->tvRules->editItem(rule, 1);
            QWidget* box = editor->tvRules->indexWidget(editor->tvRules->currentIndex());
            if (auto* combo = qobject_cast<QComboBox*>(box))
                combo->setCurrentText(u8(source));
            else if (auto* line = qobject_cast<QLineEdit*>(box))
                line->setText(u8(source));
            else
                rule->setText(1, u8(source));
        }
        // Closing the editor leaves the rules saved under the invoice's template, as
        // LoadRelatedBills shows below.
        editor->CloseClick();
    });
    clerk.Action(MainAction::RelatedBills)->trigger();
    EXPECT_TRUE(modal.Done());
    TRelatedBillList saved;
    saved.TemplateId = invoiceId;
    LoadRelatedBills(saved, folder);
    ASSERT_EQ(saved.Bills.size(), 1u);
    EXPECT_EQ(saved.Bills[0].TemplateId, chequeId);
    for (const char* rule : {"出票日期=开票日期", "收款人=开票单位", "金额小写=合计", "用途=备注"})
        EXPECT_TRUE(saved.Bills[0].Rules.contains(u8(rule))) << rule;
    QMenu* related = nullptr;
    for (QToolButton* b : clerk.findChildren<QToolButton*>())
        if (b->text() == u8("关联票据"))
            related = b->menu();
    ASSERT_NE(related, nullptr);
    // Emitting aboutToShow builds the menu's actions just as opening the menu would.
    related->aboutToShow(); // what opening the menu does
    QAction* generate = nullptr;
    for (QAction* a : related->actions())
        if (a->text() == u8("生成 -> 转账支票"))
            generate = a;
    ASSERT_NE(generate, nullptr);
    // Notes the number of tabs and whether a cheque tab is already open, so the check after
    // generate holds either way.
    const size_t tabs = clerk.OpenedTmpls().size();
    bool chequeOpen = false;
    for (const auto& b : clerk.OpenedTmpls())
        chequeOpen = chequeOpen || b->Node.FileName == chequeId;
    generate->trigger();
    // A template opens once unless 可重复打开 is on: the open cheque's tab is refreshed.
    ASSERT_EQ(clerk.OpenedTmpls().size(), chequeOpen ? tabs : tabs + 1);
    TOpenedTmpl* payment = clerk.ActiveBill();
    EXPECT_EQ(payment->Node.FileName, chequeId);
    // Payee, purpose and amount come from the invoice's 开票单位, 备注 and 合计 through the rules. The
    // capital amount is then recalculated by the cheque's own formula.
    EXPECT_EQ(str(valueOf(payment, u8("收款人"))), "上海浦江贸易有限公司");
    EXPECT_EQ(str(valueOf(payment, u8("用途"))), "十二月第一批");
    EXPECT_TRUE(valueOf(payment, u8("金额小写")).startsWith(QStringLiteral("2990")))
        << str(valueOf(payment, u8("金额小写")));
    EXPECT_DOUBLE_EQ(valueOf(payment, u8("金额大写")).toDouble(), 2990); // by the cheque's formula
    EXPECT_EQ(str(valueOf(payment, u8("出票日期"))), "2026-12-14");
    shot(&clerk, "10-related-bill");

    // The day ends with no unanswered question and no unexpected window.
    EXPECT_TRUE(q.Told.isEmpty()) << str(q.Told.join(u'|'));
    EXPECT_TRUE(modal.Unexpected.isEmpty()) << str(modal.Unexpected.join(u'|'));
    clerk.CloseWithoutQuestions();
}

} // namespace

int main(int argc, char** argv)
{
    // Without a display the test runs offscreen. A platform set by the caller is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own application object is created before gtest parses the arguments, so the
    // whole run uses its setup.
    TZqApplication app(argc, argv); // the program's own: Qt's texts in Chinese, errors shown
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
