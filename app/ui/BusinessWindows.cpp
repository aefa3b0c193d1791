// The commands of the main window that open the business windows: bank
// accounts, cheque register, preset data, designer, saved and related bills,
// print records and batch printing.
#include "MainWindow.h"
#include "Questions.h"
#include "app/Login.h"
#include "base/AtomicFile.h"
#include "base/Error.h"
#include "batch/ui/BatchPrintWindow.h"
#include "batch/ui/ImportXlsWindow.h"
#include "bills/RelatedBills.h"
#include "bills/SavedBills.h"
#include "bills/ui/BillSaveAs.h"
#include "bills/ui/RelatedBillEditor.h"
#include "cheques/ui/ChequeWindows.h"
#include "designer/ui/DesignerWindow.h"
#include "library/TemplateLibrary.h"
#include "library/ui/LibraryQuestions.h"
#include "model/DataSources.h"
#include "model/ZqGrid.h"
#include "preset/CandidateLists.h"
#include "preset/PresetData.h"
#include "preset/PresetUse.h"
#include "preset/ui/PresetWindows.h"
#include "print/PrintRun.h"
#include "records/ui/PrtRecWindow.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "view/ZqBPInput.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTabWidget>

using namespace zq;

// Adds the business-window actions to m_actions at their MainAction index; BuildActions calls this
// after BuildCommandActions and then adds every action to the window. Unlike the actions made in
// BuildActions, each slot here runs inside Guarded, so a std::exception from any of them ends as
// an error message.
void TfrmMain::BuildWindowActions()
{
    auto make = [this](MainAction id, const QString& text, const QString& hint, auto&& slot) {
        auto* a = new QAction(text, this);
        a->setStatusTip(hint);
        // The slot is copied into the connection, so it outlives the call to make.
        connect(a, &QAction::triggered, this, [this, slot] { Guarded(slot); });
        m_actions[static_cast<int>(id)] = a;
        return a;
    };
    make(MainAction::BankAccounts, QStringLiteral("银行账户"), QStringLiteral("管理银行账户"),
         [this] { RunAccounts(this, m_dataFolder); });
    // The cheque book opens bills through OpenChequeBill with the cheque's id and field values,
    // and gets back its result.
    make(MainAction::ChequeBook, QStringLiteral("支票管理"), QStringLiteral("打开支票簿"), [this] {
        ShowChequeBook(this, m_dataFolder, [this](const QString& id, const QList<TZqItemValue>& values) {
            return OpenChequeBill(id, values);
        });
    });
    // canEdit comes from HasRight with the administrator flag and the EditPreData setting; the
    // spreadsheet import uses the same database connection as the preset window.
    make(MainAction::PresetData, QStringLiteral("预置数据"), QString(), [this] {
        Database& db = GetDataConnection();
        const bool canEdit = HasRight(IsAdmin(), Settings(), settings::EditPreData);
        ShowCustomData(this, db, m_dataFolder, canEdit,
                       [this, &db](const QString& table) { ShowImportXls(this, db, table); });
    });
    make(MainAction::Design, QStringLiteral("设计模板"), QStringLiteral("设计模板格式"), [this] {
        if (NeedBill())
            DesignActive();
    });
    make(MainAction::RelatedBills, QStringLiteral("设置关联票据"), QString(), [this] {
        if (!NeedBill())
            return;
        TOpenedTmpl* bill = ActiveBill();
        ShowRelatedBillEditor(m_dataFolder, bill->Node.FileName, bill->Input->Template(), *m_libraryQuestions, this);
    });
    // A cancelled file choice (empty path) or a failed OpenBill leaves the tab as it was; only a
    // loaded file marks the tab as coming from a saved bill and records which names arrived
    // already filled.
    make(MainAction::OpenSaved, QStringLiteral("打开"), QStringLiteral("打开已经另存的票据"), [this] {
        if (!NeedBill())
            return;
        TOpenedTmpl* bill = ActiveBill();
        const QString path = m_libraryQuestions->OpenFileName(QStringLiteral("打开"),
                                                              QString::fromUtf16(kBillFileFilter));
        if (path.isEmpty() || !::OpenBill(*bill->Input, path, *m_libraryQuestions, this))
            return;
        bill->FromSavedBill = true;
        bill->LoadedWithValue = PreFilledNames(bill->Input->Template());
        bill->Input->viewport()->update();
    });
    make(MainAction::SaveBill, QStringLiteral("保存"), QStringLiteral("保存票据内容"), [this] {
        if (!NeedBill())
            return;
        // The file takes a new version: nothing in it is replaced.
        const QString path = m_libraryQuestions->AppendFileName(
            QStringLiteral("保存"), QString::fromUtf16(kBillFileFilter), QString::fromUtf16(kBillFileSuffix));
        if (!path.isEmpty())
            SaveBillTo(*ActiveBill()->Input, path, *m_libraryQuestions);
    });
    make(MainAction::Records, QStringLiteral("记录"), QStringLiteral("查看已经打印过的票据"), [this] {
        if (!NeedBill())
            return;
        if (!HasBrowseRight(UserName())) {
            m_questions->ShowInfo(NoRightMessage());
            return;
        }
        TOpenedTmpl* bill = ActiveBill();
        // A read failure here gets its own message instead of the generic one of Guarded; choosing
        // a record puts its lines into the bill and repaints it.
        try {
            ShowPrintRecords(this, GetDataConnection(), bill->Input->Template(), bill->Node.FileName, bill->Node.Name,
                             [this, bill](const QString&, const QStringList& lines) {
                                 bill->Input->SetNameValues(lines);
                                 bill->Input->viewport()->update();
                             });
        } catch (const std::exception& e) {
            m_questions->ShowErrorText(QStringLiteral("读取打印记录失败！\r\n") + QString::fromUtf8(e.what()));
        }
    });
    make(MainAction::BatchPrint, QStringLiteral("批量打印"), QString(), [this] {
        if (!NeedBill())
            return;
        TOpenedTmpl* bill = ActiveBill();
        // A loose tab is refused; only templates of the library are batch printed.
        if (bill->Loose) {
            m_questions->ShowInfo(QStringLiteral("只能批量打印模板列表中的模板。"));
            return;
        }
        ShowBatchPrint(this, m_dataFolder, bill->Node.Name, bill->Node.FileName, UserName());
    });
}

// "设计模板" and the library's "设计模板": a template file in the designer
// with the preset tables as data sources; saved back, the tabs showing it
// reload and keep their values.
void TfrmMain::DesignActive() { DesignFile(ActiveBill()->FileName); }

// Needs the design right; without it only the no-right message shows. A failure to read the preset
// tables is shown, but the designer still opens with the sources built so far. Design edits the
// stream in place and reports whether it was saved. Only then is the file replaced atomically and
// every open tab of the same file reloaded with its values kept.
void TfrmMain::DesignFile(const QString& file, const QStringList& select)
{
    if (!HasDesignRight(UserName())) {
        m_questions->ShowInfo(NoRightMessage());
        return;
    }
    TZqDataSources sources;
    try {
        BuildDesignerDataSources(GetDataConnection(), sources);
    } catch (const std::exception& e) {
        m_questions->ShowInfo(QStringLiteral("错误:\r\n") + QString::fromUtf8(e.what()));
    }
    QByteArray stream = readWholeFile(file);
    // DesignSelection is set only around this one run of Design and is empty again after it.
    DesignSelection = select;
    const bool saved = Design(stream, sources);
    DesignSelection.clear();
    if (!saved)
        return;
    writeFileAtomic(file, stream);
    // Tabs are matched with QFileInfo comparison rather than a string comparison of their paths.
    for (const auto& b : m_opened)
        if (QFileInfo(b->FileName) == QFileInfo(file))
            ReloadKeepingValues(*b);
}

// Rebuilt each time the related menu is about to show, so it follows the active tab and the
// library's current relations. The editor action always comes first; a missing or loose bill gets
// nothing more.
void TfrmMain::FillRelatedMenu()
{
    m_relatedMenu->clear();
    m_relatedMenu->addAction(Action(MainAction::RelatedBills));
    TOpenedTmpl* bill = ActiveBill();
    if (!bill || bill->Loose)
        return;
    Guarded([&] {
        m_library->Refresh();
        const TRelatedBillList list = RelatedBillsForMenu(*m_library, bill->Node.FileName);
        const QStringList texts = RelatedBillMenuTexts(list);
        if (!texts.isEmpty())
            m_relatedMenu->addSeparator();
        // texts[i] is the menu text of list.Bills[i]; each entry keeps a copy of its related-bill
        // entry.
        for (int i = 0; i < texts.size(); ++i) {
            const TRelatedBill related = list.Bills[i];
            m_relatedMenu->addAction(texts[i], this, [this, related] {
                Guarded([&] {
                    // The source is the bill active at click time, which may differ from the one
                    // the menu was built for; with no bill the click does nothing.
                    TOpenedTmpl* source = ActiveBill();
                    if (!source)
                        return;
                    GenerateRelatedBill(
                        related, *m_library, source->Input->Template(), *m_libraryQuestions,
                        [this](const QString& targetId, const QStringList& lines) {
                            // The target is looked up by id again at click time, so a template
                            // deleted in the meantime gives the message instead of an error.
                            if (const std::optional<TTemplateRef> node = FindTemplateById(*m_library, targetId))
                                ShowRelatedBill(*node, lines);
                            else
                                m_questions->ShowInfo(QStringLiteral("打开模板失败，可能是模板文件已被删除！"));
                        });
                });
            });
        }
    });
}

void TfrmMain::ShowRelatedBill(const TTemplateRef& target, const QStringList& lines)
{
    // Unless the same template may be open more than once, the first library tab of the target is
    // reused; its index in m_opened is taken as its tab index.
    if (!Settings().get(settings::IterativeOpenTmpl))
        for (size_t i = 0; i < m_opened.size(); ++i) {
            TOpenedTmpl& b = *m_opened[i];
            if (b.Loose || b.Node.FileName != target.FileName)
                continue;
            // The tab becomes what a new one would be: the template as saved with the generated values.
            m_tabs->setCurrentIndex(static_cast<int>(i));
            b.Input->LoadFromStream(readWholeFile(b.FileName));
            zqp::ApplyCapitalStyles(b.Input->Template(), DateStyle, AmountStyle);
            b.Input->SetNameValues(lines);
            b.FromSavedBill = false;
            b.LoadedWithValue.clear();
            b.IssuedSerials.clear();
            b.Printed = false;
            b.Input->viewport()->update();
            return;
        }
    // With no such tab, or with repeated opening allowed, a new tab opens carrying the generated
    // lines.
    OpenTemplate(target, nullptr, &lines);
}

void TfrmMain::TemplateDeleted(const QString&)
{
    // A failure to update the related bills is reported, and the my-templates menu is rebuilt
    // regardless.
    Guarded([this] { SyncAllRelatedBills(*m_library); });
    FillMyTemplatesMenu();
}
