// The designer window offscreen: designing a small template end to end
// through TZqBPDesign, the palette's one-shot tools, the rulers, enabling
// that follows mouse moves, the check before "确认", export refusals and the
// question before unsaved changes are dropped.
#include "ScriptedDesignerQuestions.h"
#include "base/Error.h"
#include "designer/ui/DesignerWindow.h"
#include "designer/ui/FormulaDialog.h"
#include "model/DataSources.h"
#include "model/ZqCurrency.h"
#include "model/ZqSmallInputs.h"
#include "model/ZqTemplate.h"
#include "view/ZqWnd.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Turns UTF-8 literals into QString so the Chinese texts compare equal with the window's own.
QString u8(const char* s) { return QString::fromUtf8(s); }

// Kept at namespace scope because QApplication keeps references to argc and argv for as long as it
// lives.
int argc = 1;
char arg0[] = "designer_window_tests";
char* argv[] = {arg0, nullptr};
// Never destroyed: widgets of the tests' statics may outlive it otherwise.
QApplication& app()
{
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// Draws one item of a kind with the palette and the mouse.
TZqItem* draw(TfrmTempDesign& w, int kind, QPoint from, QPoint to)
{
    // Arming the palette tool makes the next press on the viewport create an item of this kind.
    // The press, two moves and the release span the rectangle from `from` to `to` in viewport
    // coordinates.
    w.ToolAction(kind)->trigger();
    QWidget* vp = w.Surface().viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    QTest::mouseMove(vp, (from + to) / 2);
    QTest::mouseMove(vp, to);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    // The new item is expected to be the only selection after the drag. Any other count gives
    // nullptr, which the callers' ASSERT_NE catches.
    return w.Surface().SelectedCount() == 1 ? w.Surface().SelectedItem(0) : nullptr;
}

class Window : public ::testing::Test {
protected:
    // Each test gets a fresh window over its own data sources and scripted questions. The window
    // is shown and active before any mouse or key event is sent.
    void SetUp() override
    {
        // The application must exist before the first widget is made.
        app();
        w = std::make_unique<TfrmTempDesign>(nullptr, &sources, &q);
        w->resize(1100, 700);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    TZqDataSources sources;
    TScriptedDesignerQuestions q;
    // Declared after sources and q, so the window is destroyed first and never outlives the
    // objects it was given.
    std::unique_ptr<TfrmTempDesign> w;
};

} // namespace

TEST(DesignerEndToEnd, DesignsSavesAndTheFormulaWorks)
{
    app();
    TZqDataSources sources;
    TScriptedDesignerQuestions q;
    QByteArray stream; // a blank page
    bool driven = false;
    // TZqBPDesign runs the window modally and returns only when it closes. The test therefore
    // drives it from a zero-delay timer that fires inside that modal loop and finds the window as
    // the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* w = dynamic_cast<TfrmTempDesign*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        TZqItem* small = draw(*w, itEdit, QPoint(40, 40), QPoint(200, 70));
        ASSERT_NE(small, nullptr);
        // The palette tools act once: after one item the surface has left create mode, and the
        // tool at -1 is checked again.
        EXPECT_FALSE(w->Surface().IsCreate()); // one press, one item
        EXPECT_TRUE(w->ToolAction(-1)->isChecked());
        TZqItem* big = draw(*w, itUpperCurrency, QPoint(40, 100), QPoint(300, 130));
        ASSERT_NE(big, nullptr);
        ASSERT_NE(big, small);
        // Both names change in one undo step, and the formula below refers to the items by these
        // names.
        w->Document().Edit(u8("命名"), [&] {
            small->SetName(u8("小写"));
            big->SetName(u8("大写"));
        });
        {
            // Scoped so the dialog is gone before Confirm runs.
            TfrmDefExp d(w, w->Document(), q);
            d.edtExpTarget->setText(u8("大写"));
            d.InsertText(u8("小写"));
            // InsertText adds the item name to the expression followed by a space.
            EXPECT_EQ(d.mmExp->toPlainText(), u8("小写 "));
            d.btnAddExp->click();
            // Adding the expression clears the target field, which shows it was accepted.
            EXPECT_TRUE(d.edtExpTarget->text().isEmpty());
        }
        // On failure the recorded questions show why Confirm refused.
        EXPECT_TRUE(w->Confirm()) << q.shown.join(u'\n').toStdString();
        driven = true;
    });
    // A true result means the design was confirmed and stream now holds it. driven proves the
    // timer's checks ran at all.
    ASSERT_TRUE(TZqBPDesign(nullptr, stream, sources, &q));
    ASSERT_TRUE(driven);

    TZqTemplate t;
    t.LoadFromStream(stream);
    ASSERT_EQ(t.ExpressionCount(), 1);
    // The saved expression is live in a template loaded from the stream: setting the lower-case
    // amount fills the capital one with the same text.
    t.GetItemByName(u8("小写"))->SetValueText(QStringLiteral("123.45"));
    EXPECT_EQ(t.GetItemByName(u8("大写"))->GetValueText(), QStringLiteral("123.45"));
}

TEST(DesignerEndToEnd, GivingUpLeavesTheStreamAlone)
{
    app();
    TZqDataSources sources;
    TScriptedDesignerQuestions q;
    TZqTemplate t;
    t.TempWidth = 300;
    QByteArray stream = t.SaveToStream();
    const QByteArray before = stream;
    QTimer::singleShot(0, [&] {
        auto* w = dynamic_cast<TfrmTempDesign*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Surface().Template().TempWidth, 300);
        draw(*w, itLabel, QPoint(30, 30), QPoint(90, 60));
        // The two answers are used in order. The first reject is answered no and the window stays;
        // the second is answered yes and the window closes.
        q.yesNo = {false, true};
        w->reject(); // unsaved: asks, "否" keeps the window
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(q.shown.back(), u8("提示|模板已经修改，放弃所做的修改吗？"));
        w->reject();
    });
    // Giving up returns false, and the caller's stream keeps the bytes it had, including the 300
    // width the window opened with.
    EXPECT_FALSE(TZqBPDesign(nullptr, stream, sources, &q));
    EXPECT_EQ(stream, before);
}

TEST_F(Window, RulersSitBesideTheSurfaceAndPlacesAreLeftForTheInspector)
{
    QApplication::processEvents();
    QList<TZqRuler*> rulers;
    for (QWidget* c : w->findChildren<QWidget*>())
        if (auto* r = dynamic_cast<TZqRuler*>(c))
            rulers.append(r);
    ASSERT_EQ(rulers.size(), 2);
    // findChildren gives no fixed order, so the horizontal ruler is told apart as the one 20
    // pixels high.
    const TZqRuler* h = rulers[0]->height() == 20 ? rulers[0] : rulers[1];
    const TZqRuler* v = h == rulers[0] ? rulers[1] : rulers[0];
    // Each ruler matches the surface along its length and lines up with the surface's edge.
    EXPECT_EQ(h->width(), w->Surface().width());
    EXPECT_EQ(h->x(), w->Surface().x());
    EXPECT_EQ(v->width(), 20);
    EXPECT_EQ(v->height(), w->Surface().height());
    EXPECT_NE(w->InspectorDock(), nullptr);
    EXPECT_TRUE(w->InspectorDock()->isVisible());
    // The grid toolbar is shown only while a grid is selected, and a fresh page has none.
    EXPECT_FALSE(w->GridToolBar()->isVisible());
}

TEST_F(Window, ActionsFollowSelectionMovesAndUndo)
{
    EXPECT_FALSE(w->Action(daUndo)->isEnabled());
    TZqItem* grid = draw(*w, itGrid, QPoint(40, 40), QPoint(300, 160));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Kind(), itGrid);
    EXPECT_TRUE(w->GridToolBar()->isVisible());
    EXPECT_TRUE(w->Action(daUndo)->isEnabled());
    // Alignment stays disabled while only the grid is selected.
    EXPECT_FALSE(w->Action(daAlignLeft)->isEnabled());
    TZqItem* edit = draw(*w, itEdit, QPoint(400, 40), QPoint(500, 60));
    ASSERT_NE(edit, nullptr);
    // Selecting the new edit hides the grid toolbar again.
    EXPECT_FALSE(w->GridToolBar()->isVisible());

    // Undo everything by the toolbar; the actions follow.
    w->Action(daUndo)->trigger();
    w->Action(daUndo)->trigger();
    EXPECT_EQ(w->Surface().Template().ItemCount(), 0);
    EXPECT_FALSE(w->Action(daUndo)->isEnabled());
    EXPECT_TRUE(w->Action(daRedo)->isEnabled());
    // Undoing back to the state the window opened with leaves it unmodified.
    EXPECT_FALSE(w->Modified());
    // Ctrl+Y on the surface redoes one step, the same as the redo action.
    QTest::keyClick(&w->Surface(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w->Surface().Template().ItemCount(), 1);

    // A move by mouse is an undo step the toolbar learns of at once.
    w->Action(daRedo)->trigger();
    // Marking the stack clean here makes Modified test the drag alone.
    w->Document().UndoStack().setClean();
    w->Surface().SelectOnly(w->Surface().Template().Item(1));
    EXPECT_FALSE(w->Modified());
    QWidget* vp = w->Surface().viewport();
    const TZqItem* it = w->Surface().Template().Item(1);
    // Page coordinates are turned into viewport coordinates so the press lands inside the edit, 30
    // across and 10 down from its corner.
    const QPoint inside = w->Surface().ToDevice(QPoint(it->XPos + 30, it->YPos + 10));
    QTest::mousePress(vp, Qt::LeftButton, {}, inside);
    QTest::mouseMove(vp, inside + QPoint(10, 5));
    QTest::mouseMove(vp, inside + QPoint(20, 10));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, inside + QPoint(20, 10));
    EXPECT_TRUE(w->Modified());
    // The edit drawn from x 400 is dragged 20 device pixels to the right and ends at 420.
    EXPECT_EQ(it->XPos, 420);
    EXPECT_TRUE(w->Action(daUndo)->isEnabled());
}

TEST_F(Window, ConfirmRefusesClashingNamesAndSelectsBoth)
{
    TZqItem* a = draw(*w, itEdit, QPoint(40, 40), QPoint(200, 70));
    TZqItem* b = draw(*w, itEdit, QPoint(40, 100), QPoint(200, 130));
    // "a" and "A" differ only in case yet clash, so the name check ignores case.
    w->Document().Edit(u8("命名"), [&] {
        a->SetName(QStringLiteral("a"));
        b->SetName(QStringLiteral("A"));
    });
    // Clearing the selection first shows that Confirm itself selects both clashing items.
    w->Surface().ClearSelection();
    EXPECT_FALSE(w->Confirm());
    EXPECT_EQ(q.shown.back(), u8("消息|模板有错误，无法继续。请处理！\nItem名称冲突"));
    EXPECT_EQ(w->Surface().SelectedCount(), 2);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(Window, ExportsAndImports)
{
    QTemporaryDir dir;
    draw(*w, itEdit, QPoint(40, 40), QPoint(200, 70));
    // ".zqx" writes nothing; a name without extension gets ".tpl".
    q.files = {dir.filePath(QStringLiteral("a.zqx")), dir.filePath(QStringLiteral("b"))};
    w->ExportTemplate();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a.zqx"))));
    w->ExportTemplate();
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("b.tpl"))));

    q.files = {dir.filePath(QStringLiteral("page"))};
    w->SaveAsPicture();
    QImage img(dir.filePath(QStringLiteral("page.bmp")));
    // The picture is a .bmp of the whole default page, 794 by 1123 pixels.
    EXPECT_EQ(img.size(), QSize(794, 1123));

    // Importing replaces the page as one undo step; a damaged file changes nothing.
    QFile bad(dir.filePath(QStringLiteral("bad.tpl")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a template");
    bad.close();
    // The label makes the page differ from b.tpl, which holds only the first edit, so the import
    // and its undo can be told apart by item count.
    draw(*w, itLabel, QPoint(300, 40), QPoint(400, 70));
    q.files = {bad.fileName()};
    // The damaged file throws, and the page keeps both items.
    EXPECT_THROW(w->ImportTemplate(), zq::Error);
    EXPECT_EQ(w->Surface().Template().ItemCount(), 2);
    q.files = {dir.filePath(QStringLiteral("b.tpl"))};
    w->ImportTemplate();
    EXPECT_EQ(w->Surface().Template().ItemCount(), 1);
    w->Document().UndoStack().undo();
    EXPECT_EQ(w->Surface().Template().ItemCount(), 2);
}

TEST_F(Window, BatchRenameFromTheMenu)
{
    TZqItem* a = draw(*w, itEdit, QPoint(40, 40), QPoint(200, 70));
    TZqItem* b = draw(*w, itEdit, QPoint(40, 100), QPoint(200, 130));
    TZqItem* c = draw(*w, itEdit, QPoint(40, 160), QPoint(200, 190));
    // Only a is named, and after the rename the third item, c, comes out as 金额3.
    w->Document().Edit(u8("命名"), [&] { a->SetName(u8("金额")); });
    w->Surface().ClearSelection();
    for (TZqItem* it : {a, b, c})
        w->Surface().AddToSelection(it);
    // BatchMenu hands over a new menu that the caller deletes, here through unique_ptr. With
    // nothing selected it returns nullptr.
    std::unique_ptr<QMenu> menu(w->BatchMenu());
    ASSERT_NE(menu, nullptr);
    QAction* rename = nullptr;
    // The rename entry is found by its text.
    for (QAction* act : menu->actions())
        if (act->text() == u8("重命名"))
            rename = act;
    ASSERT_NE(rename, nullptr);
    ASSERT_TRUE(rename->isEnabled());
    rename->trigger();
    EXPECT_EQ(q.shown.back(), u8("消息|批量重命名完成！"));
    EXPECT_EQ(w->Surface().Template().Item(2)->Name(), u8("金额3"));
    w->Surface().ClearSelection();
    EXPECT_EQ(w->BatchMenu(), nullptr);
}

TEST_F(Window, TheSurfacesFormulaCommandOpensTheDialogWithTheTarget)
{
    TZqItem* e = draw(*w, itEdit, QPoint(40, 40), QPoint(200, 70));
    ASSERT_NE(e, nullptr);
    QString preset, caption;
    // EditFormulas opens the dialog modally. A zero-delay timer reads its caption and target from
    // inside the modal loop, then rejects it so the call returns. If no dialog is found, both
    // strings stay empty and the checks fail.
    QTimer::singleShot(0, [&] {
        if (auto* d = dynamic_cast<TfrmDefExp*>(QApplication::activeModalWidget())) {
            preset = d->edtExpTarget->text();
            caption = d->windowTitle();
            d->reject();
        }
    });
    w->Surface().EditFormulas();
    EXPECT_EQ(caption, u8("定义公式"));
    EXPECT_EQ(preset, e->Name());
}

TEST_F(Window, ThePickerWorksOnALockedCopy)
{
    TZqItem* e = draw(*w, itEdit, QPoint(40, 40), QPoint(200, 70));
    ASSERT_NE(e, nullptr);
    const QRect before(e->XPos, e->YPos, e->Width, e->Height);
    // The picker is shown over its own surface, built from the window's template.
    TfrmSelCtrl sel(w.get(), w->Surface().Template(), true, q);
    sel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sel));
    // Confirming with nothing picked shows a message and keeps the picker open.
    sel.ConfirmClicked();
    EXPECT_EQ(q.shown.back(), u8("提示|必须选择一个控件!"));
    EXPECT_TRUE(sel.isVisible());
    // A drag over the copy's item selects it and moves nothing.
    QWidget* vp = sel.Surface().viewport();
    const QPoint inside = sel.Surface().ToDevice(QPoint(e->XPos + 20, e->YPos + 10));
    QTest::mousePress(vp, Qt::LeftButton, {}, inside);
    QTest::mouseMove(vp, inside + QPoint(30, 30));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, inside + QPoint(30, 30));
    const TZqItem* copy = sel.Surface().Template().Item(0);
    EXPECT_EQ(QRect(copy->XPos, copy->YPos, copy->Width, copy->Height), before);
    sel.ConfirmClicked();
    // The picked item is returned by its name.
    EXPECT_EQ(sel.Result(), e->Name());
    EXPECT_EQ(e->Locked, 0); // the real template is not touched
}

TEST_F(Window, PageSettingsRefuseEmptyPagesAndApplyAsOneStep)
{
    bool driven = false;
    // PageSettings runs the 模板设置 dialog modally. The timer finds it, checks that it opens on 210
    // by 297, and drives its OK button.
    QTimer::singleShot(0, [&] {
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), u8("模板设置"));
        const auto edits = d->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 2);
        EXPECT_EQ(edits[0]->text(), QStringLiteral("210"));
        EXPECT_EQ(edits[1]->text(), QStringLiteral("297"));
        QPushButton* ok = nullptr;
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == u8("确定(&O)"))
                ok = b;
        ASSERT_NE(ok, nullptr);
        // A zero width is refused: the dialog stays open, shows the message and empties both
        // fields.
        edits[0]->setText(QStringLiteral("0"));
        ok->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(q.shown.back(), u8("提示|模板的宽度和高度必须是整数类型！"));
        EXPECT_TRUE(edits[0]->text().isEmpty() && edits[1]->text().isEmpty());
        edits[0]->setText(QStringLiteral("100"));
        edits[1]->setText(QStringLiteral("50"));
        ok->click();
        driven = true;
    });
    w->PageSettings();
    ASSERT_TRUE(driven);
    // The typed sizes are scaled into page units, 100 to 378 and 50 to 189. This is the same
    // factor that maps the preset 210 to the 794 that an undo restores.
    EXPECT_EQ(w->Surface().Template().TempWidth, 378);
    EXPECT_EQ(w->Surface().Template().TempHeight, 189);
    // One undo reverts the page size, so the settings were applied as one step.
    w->Action(daUndo)->trigger();
    EXPECT_EQ(w->Surface().Template().TempWidth, 794);
}

TEST_F(Window, TextGbkCannotHoldIsNotSavedWithoutAsking)
{
    TZqItem* a = draw(*w, itEdit, QPoint(40, 40), QPoint(200, 70));
    // The emoji has no GBK code, so Confirm asks before saving. Answering no refuses and keeps the
    // window; answering yes lets Confirm succeed.
    w->Document().Edit(u8("命名"), [&] { a->SetName(u8("金额\U0001F600")); });
    q.yesNo = {false};
    EXPECT_FALSE(w->Confirm());
    EXPECT_TRUE(q.shown.back().startsWith(u8("提示|模板中有些文字不能按GBK编码保存")));
    EXPECT_TRUE(w->isVisible());
    q.yesNo = {true};
    EXPECT_TRUE(w->Confirm());
}

TEST_F(Window, BatchQuestionsSetClearOrLeaveTheFlags)
{
    // Two check boxes are selected together, and the batch commands below apply to both.
    TZqItem* a = draw(*w, itCheck, QPoint(40, 40), QPoint(60, 60));
    TZqItem* b = draw(*w, itCheck, QPoint(80, 40), QPoint(100, 60));
    w->Surface().ClearSelection();
    w->Surface().AddToSelection(a);
    w->Surface().AddToSelection(b);
    struct Case {
        TBatchEntry entry;
        TYesNoCancel answer;
        const char* question;
        int printSelf, transparent, checked;
    };
    // The rows run in order and their effects add up, so each row's expected flags include what
    // earlier rows set. No clears PrintSelf, Cancel then leaves it cleared, and Yes sets it. A
    // later No clears Checked, which until then was 1.
    const Case cases[] = {
        {beSetPrint, TYesNoCancel::No, "提示|打印时是否输出当前选择的这些打印项？", 0, 0, 1},
        {beSetPrint, TYesNoCancel::Cancel, "提示|打印时是否输出当前选择的这些打印项？", 0, 0, 1},
        {beSetPrint, TYesNoCancel::Yes, "提示|打印时是否输出当前选择的这些打印项？", 1, 0, 1},
        {beSetTransparent, TYesNoCancel::Yes, "提示|当前选择项目背景透明？", 1, 1, 1},
        {beSetChecked, TYesNoCancel::No, "提示|将检查框初始状态设置为选中？", 1, 1, 0},
        {beSetChecked, TYesNoCancel::Cancel, "提示|将检查框初始状态设置为选中？", 1, 1, 0},
    };
    for (const Case& c : cases) {
        // Each run gets exactly one scripted answer.
        q.ync = {c.answer};
        w->RunBatch(c.entry);
        EXPECT_EQ(q.shown.back(), u8(c.question));
        for (TZqItem* it : {a, b}) {
            EXPECT_EQ(it->PrintSelf, c.printSelf) << c.question;
            // The casts rely on these check items also being TZQRect and TZqCheck objects.
            EXPECT_EQ(static_cast<TZQRect*>(it)->Transparent, c.transparent) << c.question;
            EXPECT_EQ(static_cast<TZqCheck*>(it)->Checked, c.checked) << c.question;
        }
    }
    // The group name is read from a text input rather than a yes/no question.
    q.inputs = {u8("组1")};
    w->RunBatch(beSetCheckGroup);
    EXPECT_EQ(static_cast<TZqCheck*>(b)->CheckGroup, u8("组1"));
}
