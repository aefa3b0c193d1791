/*
 * Shows the dialog that imports a sheet into a preset table: a rule table of the table's
 * importable columns beside a sheet view. Opening a workbook or switching sheets replaces only the
 * rules' pick list. Importing hands the active sheet and the rules to ImportSheet, reports the
 * outcome through ShowInfo and then calls OnImported.
 */
#include "ImportXlsWindow.h"

#include "SheetWidgets.h"
#include "base/Error.h"
#include "library/ui/LibraryQuestions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace zq {

namespace {

// Errors get the "错误:" prefix and a CRLF, and are shown through ShowInfo rather than ShowError.
QString errorText(const QString& message) { return QStringLiteral("错误:\r\n") + message; }

QPushButton* button(const QString& text, QWidget* parent, std::function<void()> click)
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    // With auto-default off, Enter in the rule table or sheet does not click a button; the
    // connection's context is parent.
    QObject::connect(b, &QPushButton::clicked, parent, std::move(click));
    return b;
}

} // namespace

TfImportXls::TfImportXls(Database& db, const QString& table, TLibraryQuestions& questions, QWidget* parent)
    : QDialog(parent), m_db(db), m_table(table), m_questions(questions)
{
    setWindowTitle(QStringLiteral("从Excel导入数据"));
    auto* left = new QWidget(this);
    m_rules = new TRuleTable(QStringLiteral("列"), left);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(QStringLiteral("导入规则"), left));
    leftLayout->addWidget(m_rules, 1);

    auto* right = new QWidget(this);
    m_sheet = new TSheetView(right);
    // A sheet change only replaces the pick list; the rule rows stay the table's columns.
    m_sheet->OnActiveSheetChanged = [this] { m_rules->SetPickList(SheetPickList(m_sheet->ActiveSheet())); };
    auto* speed = new QHBoxLayout;
    speed->addWidget(new QLabel(QStringLiteral("准备好的数据"), right), 1);
    speed->addWidget(button(QStringLiteral("删除列"), right, [this] { m_sheet->RemoveColumns(); }));
    speed->addWidget(button(QStringLiteral("插入列"), right, [this] { m_sheet->InsertColumns(); }));
    speed->addWidget(button(QStringLiteral("删除行"), right, [this] { m_sheet->RemoveRows(); }));
    speed->addWidget(button(QStringLiteral("插入行"), right, [this] { m_sheet->InsertRows(); }));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(speed);
    rightLayout->addWidget(m_sheet, 1);

    auto* split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    // Starting widths are 260 for the rules and 500 for the sheet; only the sheet grows with the
    // window.
    split->setSizes({260, 500});

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("打开数据"), this, [this] { OpenDataClick(); }));
    buttons->addStretch(1);
    buttons->addWidget(button(QStringLiteral("导入数据"), this, [this] { ImportClick(); }));
    buttons->addWidget(button(QStringLiteral("退出"), this, [this] { reject(); }));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    resize(800, 520);

    // A table that is not preset data is reported here. The dialog still opens without rules, and
    // ImportSheet would refuse the table again.
    try {
        m_rules->SetRules(ImportColumnNames(m_db, m_table), {});
    } catch (const Error& e) {
        m_questions.ShowInfo(errorText(e.message()));
    }
}

void TfImportXls::OpenDataClick()
{
    const QString path = m_questions.OpenFileName(QStringLiteral("打开数据"),
                                                  QStringLiteral("表格文件 (*.xls *.xlsx *.csv);;excel (*.xls)"));
    if (!path.isEmpty())
        OpenData(path);
}

bool TfImportXls::OpenData(const QString& path)
{
    try {
        m_sheet->SetWorkbook(ReadWorkbook(path));
    } catch (const Error& e) {
        m_questions.ShowInfo(errorText(e.message()));
        return false;
    }
    m_rules->SetPickList(SheetPickList(m_sheet->ActiveSheet()));
    return true;
}

void TfImportXls::ImportClick()
{
    try {
        // The count of added records is not shown; a failure's message already says how many went
        // in.
        ImportSheet(m_db, m_table, m_sheet->ActiveSheet(), m_rules->Rules());
        m_questions.ShowInfo(QStringLiteral("数据导入完毕！"));
    } catch (const Error& e) {
        m_questions.ShowInfo(errorText(e.message()));
    }
    // The rows before a failing one are in as well.
    if (OnImported)
        OnImported();
}

void ShowImportXls(QWidget* parent, Database& db, const QString& table, std::function<void()> onImported)
{
    TLibraryWidgetQuestions questions(parent);
    TfImportXls w(db, table, questions, parent);
    // Set before exec, so it is in place for every import click.
    w.OnImported = std::move(onImported);
    w.exec();
}

} // namespace zq
