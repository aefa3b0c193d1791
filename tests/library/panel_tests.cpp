// The library panel and its dialogs driven through scripted questions: the
// checks in their order, the design right, and each command end to end.
#include "LibraryFixture.h"

#include "base/AtomicFile.h"
#include "base/Rounding.h"
#include "designer/ui/ScanSourceDialog.h"
#include "library/SampleLibrary.h"
#include "library/ui/LibraryDialogs.h"
#include "library/ui/LibraryPanel.h"
#include "library/ui/LibraryQuestions.h"
#include "library/ui/LibraryTree.h"
#include "view/Messages.h"
#include "view/ZqBPInput.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <deque>

namespace {

// Answers from a script; every question is logged as "kind:text".
class Script : public TLibraryQuestions {
public:
    // Every question the panel asks is appended here in the order it is asked, so tests compare
    // whole sequences. The fixture's message hook also appends here, with a "view:" prefix.
    QStringList log;
    // Answers for AskYesNo, taken front to back. Once the queue is empty, every further question
    // gets no.
    std::deque<bool> yes;
    // One queue of files serves both OpenFileName and SaveFileName. A command that opens and saves
    // must therefore have its paths queued in call order.
    std::deque<QString> inputs, files;
    // Stands in for the modal loop: the test drives the dialog inside it and returns the dialog's
    // result. When it is unset, every dialog counts as rejected.
    std::function<int(QDialog&)> onExec;

    void ShowInfo(const QString& t) override { log << u8("info:") + t; }
    void ShowError(const QString& t) override { log << u8("error:") + t; }
    bool AskYesNo(const QString& t) override
    {
        log << u8("ask:") + t;
        // The question is logged before it is answered, so a question answered by the empty-queue
        // default still shows in the log.
        return pop(yes, false);
    }
    bool InputText(const QString& caption, const QString& prompt, QString& text) override
    {
        // The caption is logged together with the text the box starts with. For example, renaming
        // a group just created as 增值税 logs "input:输入模板分组名称=增值税".
        log << u8("input:") + caption + u'=' + text;
        // An empty queue acts as a cancel: the text is left as it was and false is returned.
        if (inputs.empty())
            return false;
        text = pop(inputs, QString());
        return true;
    }
    QString OpenFileName(const QString&, const QString&) override { return pop(files, QString()); }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return pop(files, QString()); }
    int Exec(QDialog& d) override { return onExec ? onExec(d) : QDialog::Rejected; }

private:
    // Takes the front of a queue, or returns `none` when it is empty, so a script that has run out
    // acts like a user who declines or cancels.
    template <class T>
    static T pop(std::deque<T>& q, T none)
    {
        if (q.empty())
            return none;
        T v = q.front();
        q.pop_front();
        return v;
    }
};

// These expected messages already carry the "info:" prefix the script adds. kRight is the
// no-permission message, kGroup asks for a group to be selected and kTemplate asks for a template.
const QString kRight = u8("info:按目前的系统权限设定，您无法执行这些操作！");
const QString kGroup = u8("info:请在[模板列表]中选择[模板分组]后再进行本操作！");
const QString kTemplate = u8("info:请在[模板列表]中选择[模板]后再进行本操作！");

// Each test starts from a freshly installed sample library, a library object over that folder and
// a panel bound to both, with the design right switched on.
class PanelTest : public LibraryTest {
protected:
    void SetUp() override
    {
        // Messages the view shows on its own go into the same log, so their order relative to the
        // panel's questions can be checked.
        zqv::SetMessageHook([this](zqv::TZqMsgKind, const QString& t) { ask.log << u8("view:") + t; });
        InstallSampleLibrary(folder(), samplesDir());
        lib = std::make_unique<TZqLibrary>(folder());
        panel = std::make_unique<TLibraryPanel>(*lib, ask);
        // If loading fails, this assert stops the test here, so no test runs against an empty
        // tree.
        ASSERT_TRUE(panel->LoadLibrary());
        panel->SetDesignRight(true);
    }
    // Clearing the hook keeps later code from writing through a lambda that captured this fixture
    // after it is gone.
    void TearDown() override { zqv::SetMessageHook({}); }
    // Selects the node at a slash-separated path below the root, exactly as the library resolves
    // that path.
    void select(const char* path) { panel->Select(lib->FindByPath(u8(path))); }

    // Members are destroyed in reverse order, so the panel goes first, before the library and the
    // script it was built from.
    Script ask;
    std::unique_ptr<TZqLibrary> lib;
    std::unique_ptr<TLibraryPanel> panel;
};

TEST_F(PanelTest, TheTreeShowsTheSampleLibraryInOrder)
{
    QTreeWidgetItem* top = panel->Tree()->topLevelItem(0);
    ASSERT_TRUE(top);
    // After loading, the root is the single top-level item; it is expanded and it is the current
    // selection.
    EXPECT_EQ(NodeOf(top), lib->Root());
    EXPECT_TRUE(top->isExpanded());
    EXPECT_EQ(panel->Selected(), lib->Root());
    QStringList groups;
    for (int i = 0; i < top->childCount(); ++i)
        groups << top->child(i)->text(0);
    EXPECT_EQ(groups, QStringList({u8("银行票据"), u8("发票"), u8("收付款凭证"), u8("物流")}));
    // The second template of the fourth group, 物流.
    EXPECT_EQ(top->child(3)->child(1)->text(0), u8("商品标签"));
}

TEST_F(PanelTest, CommandsCheckTheSelectionAndTheRightInTheirOrder)
{
    // Taking the right away also turns off dragging in the tree, and granting it turns dragging
    // back on.
    panel->SetDesignRight(false);
    EXPECT_FALSE(panel->Tree()->dragEnabled());
    select("银行票据/转账支票");
    panel->NewGroup();       // a template selected: the group message first
    panel->DeleteTemplate(); // a template: then the right
    panel->Import();         // the right before the kind of node
    select("银行票据");
    panel->NewGroup();
    panel->TemplateProperties();
    panel->Export();
    panel->DeleteGroup();
    // With a template selected, NewGroup reports the group message before the right, while
    // DeleteTemplate and Import reach the right check. With a group selected, NewGroup and
    // DeleteGroup fail on the right, and TemplateProperties and Export fail on the kind of node.
    EXPECT_EQ(ask.log, QStringList({kGroup, kRight, kRight, kRight, kTemplate, kTemplate, kRight}));
    ask.log.clear();
    panel->SetDesignRight(true);
    EXPECT_TRUE(panel->Tree()->dragEnabled());
    panel->Select(lib->Root());
    panel->DeleteGroup(); // the root is no group to delete
    EXPECT_EQ(ask.log, QStringList{kGroup});
}

TEST_F(PanelTest, NewGroupAndRenameAskForTheName)
{
    select("发票");
    ask.inputs = {u8("增值税")};
    panel->NewGroup();
    ASSERT_TRUE(lib->FindByPath(u8("发票/增值税")));
    EXPECT_EQ(NodeOf(panel->Tree()->currentItem()), lib->FindByPath(u8("发票/增值税")));
    ask.inputs = {u8("专用发票")};
    panel->RenameGroup();
    EXPECT_TRUE(lib->FindByPath(u8("发票/专用发票")));
    // The first prompt starts empty. The rename prompt starts with the current name.
    EXPECT_EQ(ask.log, QStringList({u8("input:输入模板分组名称="), u8("input:输入模板分组名称=增值税")}));
    // A name GBK cannot hold is refused and nothing changes.
    ask.log.clear();
    ask.inputs = {u8("票😀")};
    panel->RenameGroup();
    // Two entries are logged: the input prompt, then the error naming the character that cannot be
    // stored.
    ASSERT_EQ(ask.log.size(), 2);
    EXPECT_TRUE(ask.log[1].startsWith(u8("error:名称中的字符“😀”")));
    EXPECT_TRUE(lib->FindByPath(u8("发票/专用发票")));
}

TEST_F(PanelTest, NewTemplateCreatesTheFileAndOpensTheDesigner)
{
    QString designed;
    panel->OnDesignTemplate = [&](const QString& id) { designed = id; };
    select("物流");
    ask.onExec = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmNewTemp&>(d);
        EXPECT_EQ(dlg.windowTitle(), u8("新建模板"));
        // The name is padded with spaces and the width is not a number, so the first OK is refused
        // and the dialog stays open with result 0.
        dlg.SetFields({u8(" 托运单 "), true, u8("abc"), u8("100"), {}});
        dlg.btnOKClick(); // refused: the width
        EXPECT_EQ(d.result(), 0);
        dlg.edtWidth->setText(u8("200"));
        dlg.btnOKClick();
        return d.result();
    };
    panel->NewTemplate();
    EXPECT_EQ(ask.log, QStringList{u8("info:请输入模板宽度！")});
    // The node is found without the padding, so the name was trimmed before the template was
    // added.
    const TZqNode* t = lib->FindByPath(u8("物流/托运单"));
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->IsChequeTemplate);
    // The designer callback receives the template's file name as its id.
    EXPECT_EQ(designed, t->FileName);
    EXPECT_TRUE(QFileInfo::exists(lib->TemplatePath(t->FileName)));
    EXPECT_EQ(panel->Selected(), t);
}

TEST_F(PanelTest, ARefillKeepsOpenGroupsAndFollowsChangesMadeElsewhere)
{
    ItemOf(panel->Tree(), lib->FindByPath(u8("物流")))->setExpanded(true);
    select("发票/商业销售统一发票");
    ask.inputs = {u8("新分组")};
    panel->Select(lib->Root());
    panel->NewGroup();
    // Refilling the tree after NewGroup keeps both the group expanded by hand and the group
    // holding the previous selection open.
    EXPECT_TRUE(ItemOf(panel->Tree(), lib->FindByPath(u8("物流")))->isExpanded());
    EXPECT_TRUE(ItemOf(panel->Tree(), lib->FindByPath(u8("发票")))->isExpanded());

    // The main window marks a my-template; another copy adds a group: the
    // panel's entries then name nodes of an older tree and are refilled.
    select("物流/快递运单");
    lib->SetMyTemplate(lib->FindByPath(u8("物流/快递运单")), u8("运单"));
    // A second library over the same folder writes a new group to disk. Refresh then reloads lib,
    // and the panel must rebuild from the new nodes.
    TZqLibrary other(folder());
    other.Load();
    other.AddGroup(other.Root(), u8("他人的分组"));
    lib->Refresh();
    // The selection is restored by finding the same path in the reloaded tree.
    EXPECT_EQ(panel->Selected(), lib->FindByPath(u8("物流/快递运单")));
    EXPECT_TRUE(ItemOf(panel->Tree(), lib->FindByPath(u8("他人的分组"))));
}

TEST_F(PanelTest, PropertiesRenameAndTellTheTabs)
{
    QString renamed;
    panel->OnTemplateRenamed = [&](const QString& id, const QString& name) { renamed = id + u'=' + name; };
    select("收付款凭证/收款收据");
    const QString id = panel->Selected()->FileName;
    ask.onExec = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmNewTemp&>(d);
        EXPECT_EQ(dlg.windowTitle(), u8("设置模板属性"));
        EXPECT_EQ(dlg.edtName->text(), u8("收款收据"));
        // The width of an existing template cannot be changed from the properties dialog.
        EXPECT_FALSE(dlg.edtWidth->isEnabled());
        dlg.edtName->setText(u8("收据"));
        dlg.btnOKClick();
        return d.result();
    };
    panel->TemplateProperties();
    EXPECT_EQ(renamed, id + u8("=收据"));
    EXPECT_EQ(lib->FindById(id)->Name, u8("收据"));
}

TEST_F(PanelTest, DeleteRefusesAnOpenTemplateThenAsks)
{
    select("物流/快递运单");
    const QString id = panel->Selected()->FileName;
    bool open = true;
    // This check runs before any question is asked, so the first attempt logs only the refusal.
    panel->IsTemplateOpen = [&](const QString& t) { return open && t == id; };
    panel->DeleteTemplate();
    EXPECT_EQ(ask.log, QStringList{u8("info:当前模板已被打开，无法删除！")});
    open = false;
    ask.log.clear();
    ask.yes = {false};
    panel->DeleteTemplate();
    EXPECT_TRUE(lib->FindById(id));
    ask.yes = {true};
    panel->DeleteTemplate();
    EXPECT_FALSE(lib->FindById(id));
    EXPECT_FALSE(QFileInfo::exists(lib->TemplatePath(id)));
    EXPECT_EQ(ask.log.first(), u8("ask:确实要删除当前选择的模板[快递运单]吗？"));
    // After a deletion the selection moves to the group that held the template, and the template's
    // file is gone from the folder.
    EXPECT_EQ(panel->Selected(), lib->FindByPath(u8("物流")));
}

TEST_F(PanelTest, DeleteGroupNeedsEveryTabClosed)
{
    select("发票");
    bool anyOpen = true;
    panel->AnyTemplateOpen = [&] { return anyOpen; };
    QStringList deleted;
    panel->OnTemplateDeleted = [&](const QString& id) { deleted << id; };
    panel->DeleteGroup();
    EXPECT_EQ(ask.log, QStringList{u8("info:删除模板分组需要关闭打开的全部模板，请先关闭模板再进行此操作！")});
    anyOpen = false;
    ask.yes = {true};
    panel->DeleteGroup();
    EXPECT_FALSE(lib->FindByPath(u8("发票")));
    // After consent, the group and both of its templates are removed, and OnTemplateDeleted fires
    // once for each template.
    EXPECT_EQ(deleted.size(), 2);
}

TEST_F(PanelTest, ImportChecksTheChequeFieldsThenAddsTheTemplate)
{
    const QString bad = file(u8("bad.tpl")), good = file(u8("good.tpl"));
    // The second argument selects whether the fixture writes a file that passes the cheque checks.
    // The bad file fails on the payee part.
    writeTemplateFile(bad, false);
    writeTemplateFile(good, true);
    select("银行票据");
    ask.files = {bad};
    ask.onExec = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmImportTemp&>(d);
        dlg.ckbCheque->setChecked(true);
        dlg.btnOKClick(); // no name
        dlg.edtName->setText(u8("现金支票"));
        // Pressing OK with no file pulls the next entry from ask.files, so the bad file is shown
        // and then checked on the third OK.
        dlg.btnOKClick(); // no file: the file dialog opens again and gives one, shown first
        EXPECT_EQ(dlg.FileName(), bad);
        EXPECT_EQ(d.result(), 0);
        dlg.btnOKClick(); // it fails the check
        return d.result();
    };
    panel->Import();
    EXPECT_EQ(ask.log, QStringList({u8("info:请输入模板名称！"), u8("info:请选择模板文件！"),
                                    u8("info:收款人部件必须是组合框，无法导入！")}));
    EXPECT_FALSE(lib->FindByPath(u8("银行票据/现金支票")));

    ask.log.clear();
    ask.files = {good};
    ask.onExec = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmImportTemp&>(d);
        EXPECT_TRUE(dlg.btnBrowseClick());
        // Browsing loads the good file into the preview, which holds six items.
        EXPECT_EQ(dlg.Preview->Template().ItemCount(), 6);
        dlg.edtName->setText(u8("现金支票"));
        dlg.ckbCheque->setChecked(true);
        dlg.btnOKClick();
        return d.result();
    };
    panel->Import();
    EXPECT_EQ(ask.log, QStringList{u8("info:导入成功！")});
    const TZqNode* t = lib->FindByPath(u8("银行票据/现金支票"));
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->IsChequeTemplate);
    EXPECT_EQ(panel->Selected(), t);
}

TEST_F(PanelTest, ExportCopiesTheTemplateFile)
{
    select("发票/商业销售统一发票");
    const QString target = file(u8("exported.tpl"));
    ask.files = {target};
    panel->Export();
    EXPECT_EQ(ask.log, QStringList{u8("info:导出成功！")});
    // The export is a byte-for-byte copy of the template file in the library folder.
    EXPECT_EQ(zq::readWholeFile(target), zq::readWholeFile(lib->TemplatePath(panel->Selected()->FileName)));
}

TEST_F(PanelTest, TidyListsTheFilesAndAsksFirst)
{
    // Files that no node refers to. Only the .tpl file is offered for deletion, and the .sch file
    // stays.
    touch(file(u8("old.tpl")));
    touch(file(u8("old.sch")));
    ask.yes = {false};
    panel->DeleteRedundant();
    ASSERT_EQ(ask.log.size(), 1);
    EXPECT_TRUE(ask.log[0].startsWith(u8("ask:")) && ask.log[0].contains(u8("old.tpl")));
    EXPECT_TRUE(QFileInfo::exists(file(u8("old.tpl"))));
    ask.yes = {true};
    panel->DeleteRedundant();
    EXPECT_FALSE(QFileInfo::exists(file(u8("old.tpl"))));
    EXPECT_TRUE(QFileInfo::exists(file(u8("old.sch"))));
    EXPECT_EQ(ask.log.last(), u8("info:处理完成！"));
    ask.log.clear();
    // With nothing left to remove, no question is asked, but completion is still reported.
    panel->DeleteRedundant(); // nothing left: nothing asked
    EXPECT_EQ(ask.log, QStringList{u8("info:处理完成！")});
}

TEST_F(PanelTest, DropAsksAndMoves)
{
    const TZqNode* cheque = lib->FindByPath(u8("银行票据/转账支票"));
    ask.yes = {true};
    // Calling DropOn directly asks and moves at once. The question names both the dragged node and
    // the target group.
    panel->DropOn(cheque, lib->FindByPath(u8("发票")));
    EXPECT_EQ(ask.log, QStringList{u8("ask:确实将模板<转账支票>及其包含的模板移动到分组<发票>吗？")});
    EXPECT_TRUE(lib->FindByPath(u8("发票/转账支票")));
    // From the tree: asked once the drag has ended.
    ask.log.clear();
    ask.yes = {true};
    // DropLater only queues the move. The question appears when the event loop next runs, which is
    // after the drag has returned.
    panel->DropLater(lib->FindByPath(u8("物流")), lib->FindByPath(u8("发票")));
    EXPECT_TRUE(ask.log.isEmpty());
    QApplication::processEvents();
    EXPECT_EQ(ask.log, QStringList{u8("ask:确实将分组<物流>及其包含的模板移动到分组<发票>吗？")});
    EXPECT_TRUE(lib->FindByPath(u8("发票/物流/商品标签")));
    // A refused target asks nothing.
    ask.log.clear();
    // A group dropped onto a template inside itself is refused before any question is asked.
    panel->DropOn(lib->FindByPath(u8("发票")), lib->FindByPath(u8("发票/转账支票")));
    EXPECT_TRUE(ask.log.isEmpty());
}

TEST_F(PanelTest, EnterOnATemplateOpensIt)
{
    QString opened;
    panel->OnOpenTemplate = [&](const QString& id) { opened = id; };
    select("物流/商品标签");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return pressed on the tree opens the current template through OnOpenTemplate, using its file
    // name as the id.
    QApplication::sendEvent(panel->Tree(), &enter);
    EXPECT_EQ(opened, lib->FindByPath(u8("物流/商品标签"))->FileName);
}

TEST_F(PanelTest, TheSearchWindowFindsMarksAndOpens)
{
    TfrmFindTmpl dlg(*lib, ask);
    dlg.btnOpenClick();
    dlg.btnFindClick();
    // Open with no result and Find with an empty box each give a message, in that order.
    EXPECT_EQ(ask.log, QStringList({u8("info:请先查找并选择模板！"), u8("info:请输入查找条件!")}));
    dlg.edtFind->setText(u8(" 发票  快递"));
    dlg.show();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dlg.edtFind, &enter); // Enter in the box searches, nothing else
    EXPECT_EQ(ask.log.size(), 2);
    // Three templates match the space-separated terms; each result is shown as group->name.
    ASSERT_EQ(dlg.lstResult->count(), 3);
    EXPECT_EQ(dlg.lstResult->item(2)->text(), u8("物流->快递运单"));
    EXPECT_EQ(dlg.lblCount->text(), u8("符合条件的模板有3个。"));
    dlg.lstResult->setCurrentRow(2);
    dlg.ResultClicked();
    EXPECT_GT(dlg.Preview->Template().ItemCount(), 0);
    ask.inputs = {u8("运单")};
    ask.log.clear();
    dlg.btnAddMyClick();
    // The alias prompt uses the caption 提示 and starts with the group->name text of the chosen
    // result.
    EXPECT_EQ(ask.log, QStringList{u8("input:提示=物流->快递运单")});
    // Results already in the my-template list are drawn bold. Only the one just added changes.
    EXPECT_TRUE(dlg.lstResult->item(2)->font().bold());
    EXPECT_FALSE(dlg.lstResult->item(0)->font().bold());
    dlg.btnAddMyClick();
    // Adding the same template a second time reports the alias it already has instead of asking
    // again.
    EXPECT_EQ(ask.log.last(), u8("info:所选模板已经在我的模板列表中，别名是：运单"));
    dlg.btnOpenClick();
    EXPECT_EQ(dlg.SelectedId, lib->FindByPath(u8("物流/快递运单"))->FileName);
    // Open stores the chosen template's file name and accepts the window.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(PanelTest, ManageMyTemplatesAddsAndRemoves)
{
    TfrmManageMyTemp dlg(*lib, ask);
    dlg.btnAddClick(); // the root is selected
    dlg.btnRemoveClick();
    // With the root selected, Add asks for a template. With the list empty, Remove asks for an
    // entry.
    EXPECT_EQ(ask.log, QStringList({kTemplate, u8("info:请在我的模板列表中选择一项！")}));
    dlg.tvTmpl->setCurrentItem(ItemOf(dlg.tvTmpl, lib->FindByPath(u8("银行票据/转账支票"))));
    ask.inputs = {u8("支票")};
    dlg.btnAddClick();
    ASSERT_EQ(dlg.lstMyTemp->count(), 1);
    EXPECT_EQ(dlg.lstMyTemp->item(0)->text(), u8("支票"));
    dlg.lstMyTemp->setCurrentRow(0);
    dlg.btnRemoveClick();
    EXPECT_EQ(dlg.lstMyTemp->count(), 0);
    // Removing from the dialog also removes the entry from the library's my-template list.
    EXPECT_TRUE(lib->MyTemplates().empty());
}

TEST_F(PanelTest, TheChequeChooserTakesOnlyChequeTemplates)
{
    TfrmSelChequeTemp dlg(folder());
    EXPECT_FALSE(dlg.OKEnabled()); // the root
    // This is the first template of the second group, 发票, which is not a cheque template, so OK
    // stays off.
    dlg.tvTmpl->setCurrentItem(ItemOf(dlg.tvTmpl, NodeOf(dlg.tvTmpl->topLevelItem(0)->child(1)->child(0))));
    EXPECT_FALSE(dlg.OKEnabled()); // an invoice
    // SetAnyTemplate lifts the cheque-only rule, and turning it off restores the rule.
    dlg.SetAnyTemplate(true);
    EXPECT_TRUE(dlg.OKEnabled());
    dlg.SetAnyTemplate(false);
    // The first template of the first group, 银行票据, is a cheque template.
    dlg.tvTmpl->setCurrentItem(dlg.tvTmpl->topLevelItem(0)->child(0)->child(0));
    ASSERT_TRUE(dlg.OKEnabled());
    // A damaged library leaves the chooser empty, without a question.
    touch(file(u8("Templates.dat")), "broken");
    TfrmSelChequeTemp broken(folder());
    EXPECT_EQ(broken.tvTmpl->topLevelItem(0)->childCount(), 0);
}

TEST_F(PanelTest, ADamagedLibraryIsShownAndNotOverwritten)
{
    touch(file(u8("Templates.dat")), "broken");
    // A broken Templates.dat makes loading fail with one message naming the file as damaged.
    EXPECT_FALSE(panel->LoadLibrary());
    ASSERT_EQ(ask.log.size(), 1);
    EXPECT_TRUE(ask.log[0].contains(u8("已损坏")));
    panel->Select(lib->Root());
    ask.inputs = {u8("新分组")};
    panel->NewGroup();
    // A command run after the failed load leaves the damaged file exactly as it was.
    EXPECT_EQ(zq::readWholeFile(file(u8("Templates.dat"))), QByteArray("broken"));
}

} // namespace

// The QApplication must exist before any test builds widgets. The offscreen platform is used only
// when no platform was chosen.
int main(int argc, char** argv)
{
    // Listing the tests happens without a display too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST_F(PanelTest, NewFromScanAddsTheRecognisedTemplateAndOpensItsProposals)
{
    // A blank form of two labelled boxes, scanned at 200 dpi.
    QImage scan(1200, 600, QImage::Format_RGB32);
    scan.fill(Qt::white);
    {
        QPainter p(&scan);
        QFont font(u8("WenQuanYi Micro Hei"));
        font.setPixelSize(30);
        p.setFont(font);
        p.setPen(QPen(Qt::black, 2));
        p.drawText(QPoint(60, 112), u8("收款人"));
        p.drawRect(220, 70, 800, 60);
        p.drawText(QPoint(60, 242), u8("用途"));
        p.drawRect(220, 200, 800, 60);
    }
    // 7874 dots per metre is 200 dots per inch (200 / 0.0254 ≈ 7874), the resolution the template
    // width is later derived from.
    scan.setDotsPerMeterX(7874);
    scan.setDotsPerMeterY(7874);
    ASSERT_TRUE(scan.save(file(QStringLiteral("scan.png"))));
    touch(file(QStringLiteral("bad.png")), "\x89PNG\r\n\x1a\n damaged");
    QString designed;
    QStringList selected;
    panel->OnDesignProposals = [&](const QString& id, const QStringList& names) {
        designed = id;
        selected = names;
    };
    // The .tpl files are counted here so the test can show that the failed attempt leaves no new
    // file behind.
    const int files = QDir(folder()).entryList({QStringLiteral("*.tpl")}).size();

    // A damaged scan: said in words, nothing added.
    select("物流");
    ask.files = {file(QStringLiteral("bad.png"))};
    ask.onExec = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TfrmScanSource&>(d);
        EXPECT_EQ(dlg.windowTitle(), u8("从扫描件创建"));
        // Accepting without a name is refused and logged as an error; the dialog stays open.
        dlg.accept(); // refused: no name
        EXPECT_EQ(d.result(), 0);
        dlg.edtName->setText(u8("托运单"));
        // BrowseFile takes the next path from ask.files, which here is the damaged image.
        dlg.edtFile->setText(dlg.BrowseFile().value_or(QString()));
        dlg.accept();
        return d.result();
    };
    panel->NewFromScan();
    ASSERT_EQ(ask.log.size(), 2);
    EXPECT_EQ(ask.log[0], u8("error:请输入模板名称！"));
    // The damaged image is reported in words, and no node, file or designer call follows.
    EXPECT_TRUE(ask.log[1].startsWith(u8("error:图片文件已损坏"))) << ask.log[1].toStdString();
    EXPECT_FALSE(lib->FindByPath(u8("物流/托运单")));
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("*.tpl")}).size(), files);
    EXPECT_TRUE(designed.isEmpty());

    // The scan itself: a template in the group, opened with its proposals.
    ask.log.clear();
    ask.files = {file(QStringLiteral("scan.png"))};
    panel->NewFromScan();
    const TZqNode* node = lib->FindByPath(u8("物流/托运单"));
    ASSERT_TRUE(node) << ask.log.join(u'\n').toStdString();
    EXPECT_EQ(designed, node->FileName);
    TZqTemplate t;
    t.LoadFromFile(lib->TemplatePath(designed));
    EXPECT_TRUE(t.HasBkPic());
    // 1200 pixels at 200 dpi is 6 inches, or 152.4 mm, which is converted back to screen pixels
    // for the template width.
    EXPECT_EQ(t.TempWidth, zq::mmToPixels(1200 / 200.0 * 25.4));
    ASSERT_EQ(t.ItemCount(), 2);
    // The two boxes become two items, and the proposals handed to the designer name exactly those
    // items.
    ASSERT_EQ(selected.size(), 2);
    for (const QString& n : selected)
        EXPECT_NE(t.GetItemByName(n), nullptr) << n.toStdString();
}
