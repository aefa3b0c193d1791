/*
 * Runs the batch-print wizard: a guide tab, a sheet tab with row and column buttons, and a rule
 * tab listing the template's value items. Opening a workbook or switching sheets rebuilds the
 * rules for the active sheet and keeps the typed constants. Starting a print builds and checks
 * every page through TBatchPrint before the print window opens. It then connects the session's
 * progress, spooling and finish callbacks back to the run, so that printed pages are recorded.
 */
#include "BatchPrintWindow.h"

#include "SheetWidgets.h"
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "library/ui/LibraryQuestions.h"
#include "model/ZqTemplate.h"
#include "print/ui/PrintWindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zq {

namespace {

// Compared with the message BuildPages throws when no row is in range, so that case shows as
// information.
const QString kNoData = QStringLiteral("未发现需要打印的数据！");

QString guideText()
{
    return QStringLiteral(
        "批量套打操作提示\n"
        "\n"
        "1、套打数据来自Excel文件，在Excel里编辑好数据后，点下面的\n"
        "“打开数据”按钮引入数据；\n"
        "\n"
        "2、Excel文件里的列对应票据上的打印项目，具体的对应关系，在\n"
        "打印规则里设置；\n"
        "\n"
        "3、Excel文件里每一行打印一张票据；\n"
        "\n"
        "4、可以在Excel文件的第一列里插入“{BEGIN}”和“{END}”标记\n"
        "控制打印的起始结束行，如果没有这样的标记，所有表行都打印。");
}

// With auto-default off, Enter in the sheet or the rule table does not click a button; the
// connection uses parent as its context.
QPushButton* speedButton(const QString& text, QWidget* parent, std::function<void()> click)
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, parent, std::move(click));
    return b;
}

} // namespace

TfrmBathPrt::TfrmBathPrt(const QString& dataFolder, const QString& templateName, const QString& templateId,
                         const QString& userName, TLibraryQuestions& questions, QWidget* parent)
    : QDialog(parent), m_dataFolder(dataFolder), m_templateId(templateId), m_userName(userName), m_questions(questions)
{
    setWindowTitle(templateName.isEmpty() ? QStringLiteral("批量打印向导")
                                          : QStringLiteral("批量打印向导 - %1").arg(templateName));
    // The items the rules list come from the template itself.
    try {
        TZqTemplate t;
        t.LoadFromFile(QDir(dataFolder).filePath(templateId + QStringLiteral(".tpl")));
        m_items = BatchItemNames(t);
    } catch (const Error& e) {
        m_loadError = QStringLiteral("打开文件失败：\n%1").arg(e.message());
    }

    m_tabs = new QTabWidget(this);
    auto* guide = new QPlainTextEdit(guideText(), m_tabs);
    guide->setReadOnly(true);
    m_tabs->addTab(guide, QStringLiteral("说明"));

    auto* data = new QWidget(m_tabs);
    m_sheet = new TSheetView(data);
    // Switching sheets rebuilds the rules for the new sheet's columns.
    m_sheet->OnActiveSheetChanged = [this] { BuildRules(); };
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(speedButton(QStringLiteral("插入行"), data, [this] { m_sheet->InsertRows(); }));
    rowButtons->addWidget(speedButton(QStringLiteral("删除行"), data, [this] { m_sheet->RemoveRows(); }));
    rowButtons->addWidget(speedButton(QStringLiteral("插入列"), data, [this] { m_sheet->InsertColumns(); }));
    rowButtons->addWidget(speedButton(QStringLiteral("删除列"), data, [this] { m_sheet->RemoveColumns(); }));
    rowButtons->addStretch(1);
    auto* dataLayout = new QVBoxLayout(data);
    dataLayout->addLayout(rowButtons);
    dataLayout->addWidget(m_sheet, 1);
    m_tabs->addTab(data, QStringLiteral("数据"));

    auto* rulesPage = new QWidget(m_tabs);
    m_rules = new TRuleTable(QStringLiteral("打印项目"), rulesPage);
    auto* ruleButtons = new QHBoxLayout;
    ruleButtons->addWidget(
        new QLabel(QStringLiteral("每个项目填入的数据：选一列（“列号|标题”），或直接输入固定的文字"), rulesPage), 1);
    ruleButtons->addWidget(speedButton(QStringLiteral("按标题匹配"), rulesPage, [this] { MatchHeadingsClick(); }));
    auto* rulesLayout = new QVBoxLayout(rulesPage);
    rulesLayout->addLayout(ruleButtons);
    rulesLayout->addWidget(m_rules, 1);
    m_tabs->addTab(rulesPage, QStringLiteral("打印规则"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(speedButton(QStringLiteral("打开数据(Excel格式)"), this, [this] { OpenDataClick(); }));
    buttons->addStretch(1);
    buttons->addWidget(speedButton(QStringLiteral("开始批量打印"), this, [this] { StartPrintClick(); }));
    buttons->addWidget(speedButton(QStringLiteral("关闭"), this, [this] { reject(); }));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    resize(760, 540);
}

void TfrmBathPrt::OpenDataClick()
{
    const QString path = m_questions.OpenFileName(QStringLiteral("打开数据"),
                                                  QStringLiteral("表格文件 (*.xls *.xlsx *.csv);;Excel文件 (*.xls)"));
    if (!path.isEmpty())
        OpenData(path);
}

bool TfrmBathPrt::OpenData(const QString& path)
{
    try {
        m_sheet->SetWorkbook(ReadWorkbook(path));
    } catch (const Error& e) {
        m_questions.ShowError(e.message());
        return false;
    }
    BuildRules();
    // Index 1 is the "数据" tab.
    m_tabs->setCurrentIndex(1);
    return true;
}

void TfrmBathPrt::BuildRules()
{
    // The current rules are read before SetRules replaces them, so constants typed for the old
    // sheet can carry over.
    const QList<TRule> before = m_rules->Rules();
    m_rules->SetRules(m_items, SheetPickList(m_sheet->ActiveSheet()));
    QList<TRule> after = m_rules->Rules();
    KeepConstantRules(before, after);
    // Only non-empty values are written back; the others keep what SetRules gave them.
    for (int r = 0; r < after.size(); ++r)
        if (!after[r].Value.isEmpty())
            m_rules->SetValue(r, after[r].Value);
}

void TfrmBathPrt::MatchHeadingsClick()
{
    QList<TRule> rules = m_rules->Rules();
    // Nothing changes when no heading matched. Otherwise every row is rewritten, and unmatched
    // rules keep their old value; index 2 is the rule tab.
    if (MatchHeadings(rules, m_sheet->ActiveSheet()) == 0) {
        m_questions.ShowInfo(QStringLiteral("没有与项目名称相同的列标题（表格第一行）"));
        return;
    }
    for (int r = 0; r < rules.size(); ++r)
        m_rules->SetValue(r, rules[r].Value);
    m_tabs->setCurrentIndex(2);
}

void TfrmBathPrt::StartPrintClick()
{
    // A template that failed to load is reported again instead of building pages.
    if (!m_loadError.isEmpty()) {
        m_questions.ShowError(m_loadError);
        return;
    }
    // The run date comes from zq::clock(), converted from its serial date-time form.
    TBatchPrint batch(m_dataFolder, m_templateId, m_userName, serialToDateTime(zq::clock().now()).date());
    try {
        // Db when it is set, else the shared connection; Finished makes the same choice.
        batch.BuildPages(Db ? *Db : GetDataConnection(), m_sheet->ActiveSheet(), m_rules->Rules());
    } catch (const Error& e) {
        if (e.message() == kNoData)
            m_questions.ShowInfo(kNoData);
        else
            m_questions.ShowError(e.message());
        return;
    }
    TfrmZqPrt w(batch.Para(), this);
    // A long run shows its progress and can be stopped; what is spooled by
    // then is finished, recorded and counted, nothing else.
    std::unique_ptr<QProgressDialog> progress;
    QElapsedTimer clock;
    clock.start();
    w.Session().OnPagePrinted = [&](int done, int total) {
        // A run of one page gets no progress dialog; returning true lets printing go on.
        if (total < 2)
            return true;
        if (!progress) {
            // Created on the first printed page of a longer run and parented to the print window;
            // the 500 ms minimum keeps short runs from flashing it.
            progress = std::make_unique<QProgressDialog>(QStringLiteral("正在打印……"), QStringLiteral("取消"), 0, total,
                                                         &w);
            progress->setWindowTitle(QStringLiteral("批量打印"));
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(500);
        }
        progress->setValue(done);
        progress->setLabelText(BatchProgressText(done, total, clock.elapsed()));
        // Returning false stops the session after this page.
        return !progress->wasCanceled();
    };
    w.Session().OnSpooling = [&](const QList<zqp::TZqPage>& pages) { batch.Spooling(pages); };
    w.OnPrintFinish = [&](const QList<zqp::TZqPage>& printed) {
        // Read before the reset, which destroys the dialog.
        const bool cancelled = progress && progress->wasCanceled();
        progress.reset();
        // Records the pages actually printed; notes from recording are shown as information.
        batch.Finished(Db ? *Db : GetDataConnection(), printed,
                       [&](const QString& note) { m_questions.ShowInfo(note); });
        // For example, 10 pages built and 4 printed before cancelling reports 4 recorded and 6 not
        // printed.
        if (cancelled)
            m_questions.ShowInfo(QStringLiteral("批量打印已取消：已打印并记录 %1 张，其余 %2 张未打印")
                                     .arg(printed.size())
                                     .arg(batch.Para().Pages.size() - printed.size()));
    };
    // The callbacks capture locals by reference, so the print window must run here, within this
    // method.
    if (w.Prepare())
        m_questions.Exec(w);
}

void ShowBatchPrint(QWidget* parent, const QString& dataFolder, const QString& templateName, const QString& templateId,
                    const QString& userName)
{
    TLibraryWidgetQuestions questions(parent);
    TfrmBathPrt w(dataFolder, templateName, templateId, userName, questions, parent);
    // A template load failure is shown and the dialog never opens.
    if (!w.LoadError().isEmpty()) {
        questions.ShowError(w.LoadError());
        return;
    }
    w.exec();
}

} // namespace zq
