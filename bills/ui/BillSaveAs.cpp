/*
 * A dialog lists a bill file's versions by save time; OpenBill and SaveBillTo connect the bill
 * file functions to an input control and report errors through TLibraryQuestions. In the dialog,
 * Open records the chosen row and Delete only removes the version from the list and remembers it
 * in m_deleted. Save passes the remembered versions to RemoveBillDocs and shows the file as it is
 * now. Closing asks first when deletions are unsaved.
 */
#include "bills/ui/BillSaveAs.h"

#include "base/Error.h"
#include "library/ui/LibraryQuestions.h"
#include "view/ZqBPInput.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zq;

TfrmBillSaveAs::TfrmBillSaveAs(const QString& path, std::vector<TZqBillDoc> docs, TLibraryQuestions& ask,
                               QWidget* parent)
    : QDialog(parent), m_path(path), m_docs(std::move(docs)), m_ask(ask)
{
    setWindowTitle(QStringLiteral("票据记录"));
    lstTimes = new QListWidget(this);
    // The save times flow down and then across, in columns.
    lstTimes->setFlow(QListView::TopToBottom);
    lstTimes->setWrapping(true);
    lstTimes->setResizeMode(QListView::Adjust);
    lstTimes->setUniformItemSizes(true);
    // Five columns of equal width, each wide enough for a whole save time.
    const QFontMetrics fm = lstTimes->fontMetrics();
    // Each cell's width is that of a full "0000-00-00 00:00:00" plus 16 pixels, so every save time
    // fits in one column.
    const QSize cell(fm.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16, fm.height() + 6);
    lstTimes->setGridSize(cell);
    // The minimum size holds five cells across, plus the frame, and eight rows down.
    lstTimes->setMinimumSize(5 * cell.width() + 2 * lstTimes->frameWidth() + 4, 8 * cell.height());

    auto button = [this](const QString& text, void (TfrmBillSaveAs::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button(QStringLiteral("打开"), &TfrmBillSaveAs::OpenClick));
    buttons->addWidget(button(QStringLiteral("删除"), &TfrmBillSaveAs::DeleteClick));
    buttons->addWidget(button(QStringLiteral("保存"), &TfrmBillSaveAs::SaveClick));
    // Close is routed through reject, so closing by this button also asks about unsaved deletions.
    buttons->addWidget(button(QStringLiteral("关闭"), &TfrmBillSaveAs::reject));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("保存时间:"), this));
    layout->addWidget(lstTimes, 1);
    layout->addLayout(buttons);
    connect(lstTimes, &QListWidget::itemDoubleClicked, this, &TfrmBillSaveAs::OpenClick);
    Fill();
}

void TfrmBillSaveAs::Fill()
{
    lstTimes->clear();
    for (const TZqBillDoc& d : m_docs) {
        QString text = BillSaveTimeText(d.SaveTime);
        if (!d.Reserved.isEmpty())
            text += u' ' + d.Reserved;
        lstTimes->addItem(text);
    }
}

void TfrmBillSaveAs::OpenClick()
{
    const int row = lstTimes->currentRow();
    // A row can be current without being selected, so both conditions are required before opening.
    if (row < 0 || !lstTimes->currentItem()->isSelected()) {
        m_ask.ShowInfo(QStringLiteral("请选择要打开的票据！"));
        return;
    }
    if (CheckVersion) {
        // m_docs and the list rows are kept in step (Fill fills both in the same order and
        // DeleteClick erases the same row in both), so the row indexes m_docs directly.
        if (const QString problem = CheckVersion(m_docs[static_cast<size_t>(row)]); !problem.isEmpty()) {
            m_ask.ShowInfo(problem);
            return;
        }
    }
    m_chosen = row;
    accept();
}

void TfrmBillSaveAs::DeleteClick()
{
    const int row = lstTimes->currentRow();
    if (row < 0 || !lstTimes->currentItem()->isSelected()) {
        m_ask.ShowInfo(QStringLiteral("请选择要打开的票据！"));
        return;
    }
    // The deleted version is remembered so that Save can remove it from the file as it is then;
    // nothing is written yet.
    m_deleted.push_back(m_docs[static_cast<size_t>(row)]);
    m_docs.erase(m_docs.begin() + row);
    delete lstTimes->takeItem(row);
    m_modified = true;
}

void TfrmBillSaveAs::SaveClick()
{
    try {
        // The file as it is now less the deleted versions: what others saved
        // since the list was read stays, and shows.
        m_docs = RemoveBillDocs(m_path, m_deleted);
        // On error m_deleted is kept and m_modified stays true, so a later Save retries and
        // closing still asks.
        m_deleted.clear();
        Fill();
    } catch (const Error& e) {
        m_ask.ShowError(e.message());
        return;
    }
    m_modified = false;
    m_ask.ShowInfo(QStringLiteral("已保存到“%1”！").arg(QDir::toNativeSeparators(m_path)));
}

void TfrmBillSaveAs::reject()
{
    if (m_modified && !m_ask.AskYesNo(QStringLiteral("数据已修改而且未保存，直接退出吗？")))
        return;
    // QDialog also calls reject for Escape and the window's close button, so those paths ask the
    // same question.
    QDialog::reject();
}

bool SaveBillTo(TZqBPInput& control, const QString& path, TLibraryQuestions& ask)
{
    try {
        SaveBill(control.Template(), path);
        return true;
    } catch (const Error& e) {
        ask.ShowError(e.message());
        return false;
    }
}

bool OpenBill(TZqBPInput& control, const QString& path, TLibraryQuestions& ask, QWidget* parent)
{
    std::vector<TZqBillDoc> docs;
    try {
        docs = LoadBillFile(path);
    } catch (const Error& e) {
        ask.ShowError(e.message());
        return false;
    }
    if (docs.empty()) {
        ask.ShowInfo(QStringLiteral("没找到曾经保存过的票据！"));
        return false;
    }
    // With one version there is no dialog, and the version is checked directly.
    TZqBillDoc doc = docs.front();
    if (docs.size() > 1) {
        TfrmBillSaveAs w(path, std::move(docs), ask, parent);
        // The dialog checks a version before accepting it, so a version that cannot load keeps the
        // dialog open.
        w.CheckVersion = [&control](const TZqBillDoc& d) { return BillDocProblem(control.Template(), d); };
        if (ask.Exec(w) != QDialog::Accepted || w.Chosen() < 0)
            return false;
        // Chosen indexes the dialog's own list, which deletions may have shortened, so the version
        // is taken from w.Docs() and not from docs.
        doc = w.Docs()[static_cast<size_t>(w.Chosen())];
    } else if (const QString problem = BillDocProblem(control.Template(), doc); !problem.isEmpty()) {
        ask.ShowInfo(problem);
        return false;
    }
    try {
        control.SetItemValues(DecodeBillValues(doc));
    } catch (const Error& e) {
        ask.ShowError(e.message());
        return false;
    }
    return true;
}
