// The fill-in cycle of the main window: a bill opened in its tab (from the
// library, by id or as a loose file), followed when its template file is
// rewritten, reset, filled through the item buttons and preset data, printed
// and recorded, and closed.
#include "MainWindow.h"
#include "Questions.h"
#include "app/BillDrafts.h"
#include "app/BillLogic.h"
#include "app/Login.h"
#include "app/SerialCounters.h"
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "library/TemplateLibrary.h"
#include "library/ui/LibraryQuestions.h"
#include "model/NameValues.h"
#include "model/ZqComboBox.h"
#include "model/ZqCurrency.h"
#include "model/ZqDate.h"
#include "model/ZqGrid.h"
#include "model/ZqSNEdit.h"
#include "preset/CandidateLists.h"
#include "preset/PresetData.h"
#include "preset/PresetUse.h"
#include "preset/ui/PresetWindows.h"
#include "print/ui/PrintWindows.h"
#include "records/PrintRecords.h"
#include "store/DataFolder.h"
#include "store/Settings.h"
#include "view/ZqBPInput.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace zq;

namespace {

QDateTime nowDateTime() { return serialToDateTime(zq::clock().now()); }

QString companionFile(const QString& tplFile, const QString& ext)
{
    const QFileInfo f(tplFile);
    return f.path() + u'/' + f.completeBaseName() + ext;
}

} // namespace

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
        b->Baseline = b->Input->Template().GetNameValues();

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
        input->OnItemValueChanged = [this](TZqItem*, int, int) { ScheduleDrafts(); };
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
    ScheduleDrafts();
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

bool TfrmMain::OpenChequeBill(const QString& id, const QList<TZqItemValue>& values)
{
    if (!Settings().get(settings::IterativeOpenTmpl))
        for (size_t i = 0; i < m_opened.size(); ++i) {
            TOpenedTmpl& bill = *m_opened[i];
            if (bill.Loose || bill.Node.FileName != id)
                continue;
            m_tabs->setCurrentIndex(static_cast<int>(i));
            if (HoldsTypedWork(bill)
                && !m_questions->AskYesNo(
                    QStringLiteral("票据“%1”中填写的内容尚未打印，用所选支票的内容替换吗？").arg(bill.Node.Name)))
                return false;
            bill.Input->SetItemValues(values);
            bill.FromSavedBill = false;
            bill.Printed = false;
            bill.AfterReset.reset();
            bill.IssuedSerials.clear();
            bill.Baseline = bill.Input->Template().GetNameValues();
            ScheduleDrafts();
            return true;
        }
    return OpenTemplateById(id, &values);
}

bool TfrmMain::OpenTemplateFile(const QString& path, bool offerImport)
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
    if (offerImport
        && m_questions->AskYesNo(QStringLiteral("模板“%1”不在模板列表中，是否导入到模板列表？").arg(b->Node.Name))) {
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

void TfrmMain::ReloadKeepingValues(TOpenedTmpl& bill)
{
    const QStringList lines = bill.Input->Template().GetNameValues();
    const bool typed = HoldsTypedWork(bill);
    if (QFileInfo::exists(bill.FileName)) // a template deleted meanwhile keeps what the tab shows
        bill.Input->LoadFromStream(readWholeFile(bill.FileName));
    bill.Input->SetNameValues(lines);
    zqp::ApplyCapitalStyles(bill.Input->Template(), DateStyle, AmountStyle);
    bill.Input->viewport()->update();
    if (!typed) // a new layout of an untouched bill is still untouched
        bill.Baseline = bill.Input->Template().GetNameValues();
}

void TfrmMain::FillBill(TOpenedTmpl& bill, const std::vector<TZqNameValueLine>& lines)
{
    bill.Input->CloseEditor();
    // Items the lines leave out keep what the reset gave them (the date, the number).
    std::vector<TZqNameValueLine> merged;
    for (const QString& kept : bill.Input->Template().GetNameValues()) {
        const QString name = kept.section(u'=', 0, 0);
        if (std::none_of(lines.begin(), lines.end(),
                         [&](const TZqNameValueLine& l) { return l.Name.compare(name, Qt::CaseInsensitive) == 0; }))
            merged.push_back({0, name, kept.section(u'=', 1)});
    }
    merged.insert(merged.end(), lines.begin(), lines.end());
    ApplyNameValueLines(bill.Input->Template(), merged);
    bill.Input->Template().EvaluateAll();
    bill.Input->viewport()->update();
    ScheduleDrafts();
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
    ScheduleDrafts();
}

bool TfrmMain::HoldsTypedWork(const TOpenedTmpl& bill)
{
    return bill.Input && billHoldsTypedWork(bill.Input->Template().GetNameValues(), bill.Baseline);
}

bool TfrmMain::AskCloseBill(int index)
{
    if (index < 0 || index >= static_cast<int>(m_opened.size()))
        return false;
    const TOpenedTmpl& bill = *m_opened[index];
    if (HoldsTypedWork(bill)
        && !m_questions->AskYesNo(
            QStringLiteral("票据“%1”中填写的内容尚未打印，关闭后将不再保留。\r\n确实要关闭吗？").arg(bill.Node.Name)))
        return false;
    CloseBill(index);
    return true;
}

void TfrmMain::AskResetBill(TOpenedTmpl& bill)
{
    if (HoldsTypedWork(bill)
        && !m_questions->AskYesNo(QStringLiteral("确实要清空票据“%1”中填写的内容吗？").arg(bill.Node.Name)))
        return;
    ResetBill(bill);
}

void TfrmMain::ScheduleDrafts()
{
    if (!m_saved)
        m_draftTimer->start();
}

void TfrmMain::WriteDrafts()
{
    // The file exists only while some bill holds typed work: otherwise the
    // last session's list in the settings file says what reopens.
    QList<BillDraft> drafts;
    bool typed = false;
    for (const auto& b : m_opened) {
        BillDraft d;
        (b->Loose ? d.File : d.Id) = b->Loose ? b->FileName : b->Node.FileName;
        d.Name = b->Node.Name;
        if (HoldsTypedWork(*b)) {
            // Serial numbers stay out: the bill brought back takes a fresh one as
            // any bill opened does, so the print's check against numbers other
            // bills printed meanwhile still holds and no number prints twice.
            const TZqTemplate& t = b->Input->Template();
            for (const QString& line : t.GetNameValues()) {
                const TZqItem* item = t.GetItemByName(line.section(u'=', 0, 0));
                if (!item || item->Kind() != itSNEdit)
                    d.Values.append(line);
            }
            typed = true;
        }
        drafts.append(d);
    }
    const QString file = billDraftsFile(m_dataFolder, UserName());
    try {
        if (typed)
            writeFileAtomic(file, writeBillDrafts(drafts));
        else if (QFileInfo::exists(file) && !QFile::remove(file))
            throw Error(QStringLiteral("无法删除文件“%1”").arg(file));
    } catch (const std::exception& e) {
        // No window here: the timer may fire while the user types.
        statusBar()->showMessage(QStringLiteral("填写的内容未能暂存：") + QString::fromUtf8(e.what()), 10000);
    }
}

bool TfrmMain::ReopenDrafts()
{
    const QString file = billDraftsFile(m_dataFolder, UserName());
    if (!QFileInfo::exists(file))
        return false;
    QList<BillDraft> drafts;
    try {
        drafts = readBillDrafts(readWholeFile(file));
    } catch (const std::exception& e) {
        m_questions->ShowInfo(QString::fromUtf8(e.what()) + QStringLiteral("，上次填写的内容无法恢复。"));
        return false;
    }
    for (const BillDraft& d : drafts) {
        bool opened = false;
        if (!d.Id.isEmpty()) {
            if (const std::optional<TTemplateRef> node = FindTemplateById(*m_library, d.Id))
                opened = OpenTemplate(*node, nullptr, d.Values.isEmpty() ? nullptr : &d.Values);
        } else if (QFileInfo(d.File).isFile()) {
            opened = OpenTemplateFile(d.File, false);
            if (opened && !d.Values.isEmpty())
                m_opened.back()->Input->SetNameValues(d.Values);
        }
        if (opened && !d.Values.isEmpty())
            m_opened.back()->Baseline.clear(); // brought back: still typed work until printed or cleared
    }
    return true;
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
    bill.Baseline = bill.Input->Template().GetNameValues();
    bill.AfterReset = bill.Baseline;
    ScheduleDrafts();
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

// The pick button of an item bound to a preset table chooses a record and
// fills the item's group; a combo box without one picks from its candidate
// list. False when the item is neither (dates and the rest are asked elsewhere).
bool TfrmMain::PickFromPresetOrList(TZqItem* item, int col, int row, QString& text)
{
    QString table, field, group;
    if (item->Kind() == itGrid) {
        const TZqGridCell* cell = static_cast<TZQGridEx*>(item)->Cell(col, row);
        if (!cell)
            return false;
        table = cell->Block()->DataSourceTable;
        field = cell->Block()->DataSourceField;
        group = cell->Block()->Group;
    } else {
        table = item->DataSourceTable;
        field = item->DataSourceField;
        group = item->Group;
    }
    TOpenedTmpl* bill = ActiveBill();
    if (!bill)
        return false;
    Database& db = GetDataConnection();
    if (!table.isEmpty() && IsPresetTable(db, table)) {
        const bool canEdit = HasRight(IsAdmin(), Settings(), settings::EditPreData);
        TWidgetPresetQuestions questions(this);
        SelectFromPreset(
            PresetTableNames(db), bill->Input->Template(), {item, col, row}, table, field, group, text,
            [&](const QString& t) { return ChooseFromPreset(this, db, m_dataFolder, t, canEdit); }, m_dataFolder,
            questions);
        bill->Input->viewport()->update();
        return true;
    }
    if (item->Kind() != itCombobox)
        return false;
    // The template's own choices come first; the list's lines are the clerk's additions.
    if (const std::optional<QString> v = SelectItemFromList(this, m_dataFolder, bill->Node.FileName,
                                                            CandidateListName(table),
                                                            static_cast<const TZqComboBox*>(item)->Items))
        text = *v;
    return true;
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
        // A required item left empty would print a bill that is no use; nothing goes to paper.
        if (const QString missing = EmptyRequiredMessage(EmptyRequiredItems(t)); !missing.isEmpty()) {
            m_questions->ShowInfo(missing);
            return;
        }
        if (bill->AfterReset && t.GetNameValues() == *bill->AfterReset
            && !m_questions->AskYesNo(
                QStringLiteral("票据“%1”还没有填写任何内容，确实要打印吗？").arg(bill->Node.Name)))
            return;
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
        para.BillName = bill->Node.Name;
        para.FormatFileName = companionFile(bill->FileName, QStringLiteral(".sch"));
        para.Pages = {t.GetItemValues()};
        para.DateStyle = DateStyle;
        para.AmountStyle = AmountStyle;
        // A run cancelled before its first page put nothing on paper: no
        // record, no preset update, and the bill keeps its serial numbers.
        qsizetype onPaper = 0;
        std::unique_ptr<TPendingPrint> pending;
        if (!bill->Loose)
            m_onSpooling = [&](const QList<zqp::TZqPage>& pages) {
                pending.reset(); // a run printed again: the earlier one is recorded already
                pending = std::make_unique<TPendingPrint>(m_dataFolder, RecordContext(*bill), pages);
            };
        const auto spooled = qScopeGuard([this] { m_onSpooling = nullptr; });
        const bool printed = Print(para, [this, bill, &onPaper, &pending](const QList<zqp::TZqPage>& pages) {
            onPaper = pages.size();
            if (pages.isEmpty())
                return;
            if (!bill->Loose)
                RecordPrint(*bill, pages, pending.get());
            else // a file outside the library keeps no records, but its values may still go to the preset tables
                Guarded(
                    [&] { UpdatePresetAfterPrint(this, GetDataConnection(), bill->Input->Template(), Settings()); });
        });
        if (printed && onPaper > 0) {
            bill->Printed = true;
            bill->Baseline = t.GetNameValues(); // on paper now: nothing left to lose
            ScheduleDrafts();
            if (!bill->Loose)
                counters.RecordPrinted(t, today);
        }
    });
    m_busy = false;
    UpdateActions();
    if (m_closeWhenIdle)
        QTimer::singleShot(0, this, [this] { CloseWithoutQuestions(); });
}

TPrintRecordContext TfrmMain::RecordContext(const TOpenedTmpl& bill) const
{
    return {bill.Node.FileName, bill.Node.Name, bill.Node.IsChequeTemplate, UserName(), ComputerName()};
}

void TfrmMain::RecordPrint(TOpenedTmpl& bill, const QList<zqp::TZqPage>& pages, TPendingPrint* pending)
{
    try {
        // What became of pages kept by an earlier failure, if there were any.
        const QString notice = SavePrintRecords(m_dataFolder, GetDataConnection(), RecordContext(bill), pages, pending);
        if (!notice.isEmpty())
            m_questions->ShowInfo(notice);
        // The values printed that the preset tables lack are offered for adding.
        UpdatePresetAfterPrint(this, GetDataConnection(), bill.Input->Template(), Settings());
    } catch (const std::exception& e) {
        // The pages are on paper; the message says where their records are kept.
        m_questions->ShowInfo(QString::fromUtf8(e.what()));
    }
}
