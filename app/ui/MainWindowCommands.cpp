// The commands of the main window that open the business windows: bank
// accounts, cheque register, preset data, designer, saved and related bills,
// print records and batch printing.
#include "MainWindow.h"
#include "Questions.h"

#include <QAction>
#include <QMenu>

using namespace zq;

// Builds the commands that open the business windows and stores each in the action table. A local
// helper creates every action with the window as its parent, so the actions live as long as the
// window. Each action triggers an information message through m_questions. FillRelatedMenu
// rebuilds the related-bills menu from the stored action.
void TfrmMain::BuildWindowActions()
{
    // Stores the action at its MainAction index, the slot Action() and the enabling code read. The
    // returned pointer is not used by the calls below.
    auto make = [this](MainAction id, const QString& text, const QString& hint) {
        auto* a = new QAction(text, this);
        a->setStatusTip(hint);
        connect(a, &QAction::triggered, this, [this] { m_questions->ShowInfo(QStringLiteral("此功能尚未提供。")); });
        m_actions[static_cast<int>(id)] = a;
        return a;
    };
    make(MainAction::BankAccounts, QStringLiteral("银行账户"), QStringLiteral("管理银行账户"));
    make(MainAction::ChequeBook, QStringLiteral("支票管理"), QStringLiteral("打开支票簿"));
    // An empty status tip shows no hint in the status bar for this command.
    make(MainAction::PresetData, QStringLiteral("预置数据"), QString());
    make(MainAction::Design, QStringLiteral("设计模版"), QStringLiteral("设计模版格式"));
    make(MainAction::RelatedBills, QStringLiteral("设置关联票据"), QString());
    make(MainAction::OpenSaved, QStringLiteral("打开"), QStringLiteral("打开已经另存的票据"));
    make(MainAction::SaveBill, QStringLiteral("保存"), QStringLiteral("保存票据内容"));
    make(MainAction::Records, QStringLiteral("记录"), QStringLiteral("查看已经打印过的票据"));
    make(MainAction::BatchPrint, QStringLiteral("批量打印"), QString());
}

void TfrmMain::FillRelatedMenu()
{
    // Clearing first lets the menu be rebuilt any number of times without repeated entries. The
    // action survives the clear because the window, not the menu, owns it.
    m_relatedMenu->clear();
    m_relatedMenu->addAction(Action(MainAction::RelatedBills));
}

void TfrmMain::TemplateDeleted(const QString&) {}
