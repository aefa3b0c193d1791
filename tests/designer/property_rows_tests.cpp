// The inspector's rows: the descriptor table against the item kinds, every
// row pattern from typed text to stored value, and the undo steps.
#include "base/Error.h"
#include "designer/PropertyRows.h"
#include "model/ZqCurrency.h"
#include "model/ZqEdit.h"
#include "model/ZqGrid.h"
#include "model/ZqPicture.h"
#include "view/DesignDoc.h"

#include <QGuiApplication>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zqd;

namespace {

// Wraps QString::fromUtf8 so the Chinese captions and texts in the source can be compared with the
// QStrings the row code returns.
QString u8(const char* s) { return QString::fromUtf8(s); }

// Every stored field of an item as text, by storage name.
class FieldTexts : public TZqPropVisitor {
public:
    // Holds the last text seen for each storage name, so a name visited twice keeps only its later
    // value.
    QMap<QString, QString> values;
    // Holds every visited name in visit order, repeats included; the coverage test walks this
    // list.
    QStringList order;
    void i32(const char* n, int& v) override { put(n, QString::number(v)); }
    void u8(const char* n, quint8& v) override { put(n, QString::number(v)); }
    void color(const char* n, quint32& v) override { put(n, QString::number(v)); }
    void real(const char* n, double& v) override { put(n, QString::number(v)); }
    void text(const char* n, QString& v) override { put(n, v); }

private:
    // Feeds both containers from every typed visitor callback, so every field kind ends up as
    // text.
    void put(const char* n, const QString& v)
    {
        values[QString::fromLatin1(n)] = v;
        order << QString::fromLatin1(n);
    }
};

// Returns an empty string when the item never visits the named field, because QMap::value falls
// back to a default QString.
QString Stored(TZqItem& item, const char* field)
{
    FieldTexts f;
    item.VisitProps(f);
    return f.values.value(QString::fromLatin1(field));
}

// These are the same fifteen kinds the row table test lists in its expected map, used here to
// build one item of each.
const TZqItemType kKinds[] = {itLine,          itRect,     itLabel,      itEdit,    itCombobox,
                              itDate,          itCurrency, itBarcod,     itPicture, itPassword,
                              itUpperCurrency, itCheck,    itPostalCode, itSNEdit,  itGrid};

// Each test gets a fresh design document, and every item made by Make is created inside it.
class Rows : public ::testing::Test {
protected:
    TZqItem* Make(TZqItemType kind)
    {
        // A line spans 100 px horizontally at y 10; every other kind gets a 200 by 50 px box at
        // (10, 10). The width case below therefore expects 200 to remain after a refused "abc".
        return doc.CreateItem(kind, QPoint(10, 10), kind == itLine ? QPoint(110, 10) : QPoint(210, 60));
    }
    zqv::TZqDesignDoc doc;
};

} // namespace

// Each kind shows the groups and rows its table lists, and no row is left unused.
TEST(RowTable, RowsPerKindAndInAll)
{
    // Expected number of rows per kind, counted over all of that kind's groups.
    const std::map<TZqItemType, int> expected = {
        {itLine, 11},     {itRect, 16},     {itLabel, 23},    {itEdit, 39},          {itSNEdit, 28},
        {itCombobox, 30}, {itDate, 26},     {itCurrency, 26}, {itUpperCurrency, 24}, {itBarcod, 18},
        {itPicture, 22},  {itPassword, 19}, {itCheck, 19},    {itPostalCode, 22},    {itGrid, 11}};
    QSet<QString> used;
    for (const auto& [kind, count] : expected) {
        int n = 0;
        const std::vector<TPropGroupDef> groups = GroupsOfKind(kind);
        // The position group must come first in every kind's sheet, and it starts collapsed.
        ASSERT_EQ(groups.front().caption, u8("位置(mm)"));
        EXPECT_FALSE(groups.front().expanded);
        for (const TPropGroupDef& g : groups) {
            // Only the position and border groups start collapsed; every other group of every kind
            // starts expanded.
            EXPECT_EQ(g.expanded, g.caption != u8("位置(mm)") && g.caption != u8("边框")) << kind;
            for (const TPropDef* d : g.rows) {
                // A row class shared by several kinds adds to each of those kinds' counts, while
                // this set keeps each class only once for the totals below.
                used.insert(QString::fromLatin1(d->cls));
                ++n;
            }
        }
        EXPECT_EQ(n, count) << "kind " << kind;
    }
    EXPECT_EQ(AllRows().size(), 154u); // distinct row classes
    EXPECT_EQ(used.size(), 154);       // every one shown by some kind
}

// Every stored field has a row or is deliberately hidden; nothing is both, and no hidden name is stale.
TEST_F(Rows, EveryStoredFieldHasARowOrIsHidden)
{
    // Three checks per kind: every visited field is covered, hidden names and row fields never
    // overlap, and every hidden or row field name still exists on the item.
    for (TZqItemType kind : kKinds) {
        TZqItem* item = Make(kind);
        FieldTexts f;
        item->VisitProps(f);
        QSet<QString> rowFields;
        // Collects every storage name that any row of this kind writes. A single row can write
        // several fields.
        for (const TPropGroupDef& g : GroupsOfKind(kind))
            for (const TPropDef* d : g.rows)
                for (const char* name : d->fields)
                    rowFields.insert(QString::fromLatin1(name));
        const QStringList hidden = HiddenFields(kind);
        for (const QString& name : f.order)
            EXPECT_TRUE(rowFields.contains(name) || hidden.contains(name))
                << "kind " << kind << ": " << name.toStdString() << " has no row";
        // A hidden name must not also have a row, and it must still be a field the item visits, so
        // renamed fields cannot linger in the hidden list.
        for (const QString& name : hidden) {
            EXPECT_FALSE(rowFields.contains(name)) << "kind " << kind << ": " << name.toStdString();
            EXPECT_TRUE(f.values.contains(name)) << "kind " << kind << ": stale " << name.toStdString();
        }
        // A row naming a field the item does not visit would write nothing.
        for (const QString& name : rowFields)
            EXPECT_TRUE(f.values.contains(name)) << "kind " << kind << ": row writes no field " << name.toStdString();
    }
}

// One row edit: the kind of item to make, the row class, the text typed, and the expected outcome.
struct Case {
    TZqItemType kind;
    const char* cls;
    const char* typed;
    const char* field; // the stored field looked at
    // A null stored value means the field must keep the value it had before the edit.
    const char* stored;
    // A null shown text means the row must show what it showed before the edit.
    const char* shown;
    // Expected repaint flag from ApplyText, which tells whether the surface must be redrawn.
    bool repaint;
};

// (kind, row, typed text) -> stored value, shown text and repaint flag, over every pattern.
TEST_F(Rows, TypedTextToStoredValueShownTextAndRepaint)
{
    // Millimetre rows round through whole pixels at 3.78 px per mm. For example, a height of 5 mm
    // becomes 18.9 px, stored as 19, which shows as 19 / 3.78 = 5.03. Postal spacing of 3.5 mm
    // becomes 13.23 px, stored as 13, which shows as 3.44.
    const Case cases[] = {
        // millimetres: 10 mm = 37.8 px -> 38 -> 10.05 mm; 2.5 mm = 9.449 px -> 9 -> 2.38 mm
        {itRect, "TProp_Item_LeftMargin", "10", "XPos", "38", "10.05", true},
        {itRect, "TProp_Item_LeftMargin", "2.5", "XPos", "9", "2.38", true},
        {itRect, "TProp_Item_LeftMargin", "１０", "XPos", "38", "10.05", true},
        {itRect, "TProp_Item_Width", "abc", "Width", "200", "abc", false}, // kept as typed, item unchanged
        {itLine, "TProp_Item_Height", "5", "Height", "19", "5.03", true},
        // integers: "abc" shows the old width again
        {itLine, "TProp_Line_Width", "abc", "LineWidth", "1", "1", false},
        {itLine, "TProp_Line_Width", "3", "LineWidth", "3", "3", true},
        {itRect, "TProp_Rect_TopBorderWidth", "2.5", "TopL", "1", "1", false},
        {itPostalCode, "TProp_PostalCode_CellCount", " 7 ", "CellCount", "7", "7", true},
        // postal spacing: cut at "(", millimetres to pixels, shown again
        {itPostalCode, "TProp_PostalCode_SpaceWidth", "3.5(mm", "SpaceWidth", "13", "3.44", true},
        {itPostalCode, "TProp_PostalCode_SpaceWidth", "x", "SpaceWidth", nullptr, nullptr, false},
        // yes/no
        {itEdit, "TProp_Item_PrintSelf", "否", "PrintSelf", "0", "否", false},
        {itRect, "TProp_Item_Locked", "是", "Locked", "1", "是", true},
        {itEdit, "TProp_Edit_ReadOnly", "随便", "ReadOnly", "0", "否", false},
        {itCheck, "TProp_Check_Checked", "否", "Checked", "0", "否", true}, // through SetChecked
        {itGrid, "TProp_Grid_AllowAdjustColWidth", "否", "AllowAdjustColWidth", "0", "否", false},
        // lists: codes, texts, and "anything else is the second choice"
        {itRect, "TProp_Item_Align", "下", "Align", "1", "下", false},
        {itLabel, "TProp_Text_TextOrie", "斜着", "TextOrie", "1", "垂直", true},
        {itEdit, "TProp_Edit_TextOrie", "斜着", "TextOrie", "0", "水平", false},
        {itEdit, "TProp_Edit_HorzAlign", "居右", "HorzAlign", "1", "居右", true},
        {itEdit, "TProp_Edit_CurrencySymbol", "(无)", "CurrencySymbol", "", "(无)", false},
        {itEdit, "TProp_Edit_CurrencySymbol", "￥", "CurrencySymbol", "￥", "￥", true},
        {itEdit, "TProp_Edit_AutoUpper", "人民币圆(样2)", "AutoUpper", "8", "人民币圆(样2)", true},
        {itEdit, "TProp_Edit_Decimal", "-1", "Decimal", "-1", "-1", true},
        {itCurrency, "TProp_Currency_CurrencySign", "全零", "CurrencySign", "000000000000", "全零", true},
        {itCurrency, "TProp_Currency_High", "千万", "High", "9", "千万", true},
        {itUpperCurrency, "TProp_UpperCurrency_SealMode", "whatever", "SealMode", "1", "全封口", true},
        {itCheck, "TProp_Check_SignStyle", "类型1", "SignStyle", "0", "类型1", false},
        {itDate, "TProp_Date_Format", "贰零零肆-叁-零壹拾(支票格式2)", "Format", "12", "贰零零肆-叁-零壹拾(支票格式2)",
         true},
        {itBarcod, "TProp_BarCode_Typ", "Code128B", "Typ", "6", "Code128B", true},
        // names and texts
        {itEdit, "TProp_Edit_Name", "收款人", "Name", "收款人", "收款人", false},
        {itEdit, "TProp_Edit_Prefix", "No.", "Prefix", "No.", "No.", false},
        {itCheck, "TProp_Check_Group", "A组", "CheckGroup", "A组", "A组", false},
        {itBarcod, "TProp_BarCode_Data", "12345", "Data", "12345", "12345", true},
        // dialog rows take the text they show
        {itRect, "TProp_Rect_BGColor", "#0000FF", "BgColor", "255", "#0000FF", true},
        {itEdit, "TProp_Edit_Font", "黑体(14pt)", "FontName", "黑体", "黑体(14pt)", true},
        {itEdit, "TProp_Edit_RowCntAndFitMode", "多行,不缩小", "FitMode", "2", "(多行,不缩小)", true},
        {itEdit, "TProp_Edit_DataSource", "客户|名称", "DataSourceField", "名称", "客户|名称", false},
        {itPostalCode, "TProp_PostalCode_DataSource", "(默认数据源)", "DataSourceTable", "", "(默认数据源)", false},
        {itEdit, "TProp_Item_Hint", "请填写全称", "Hint", "请填写全称", "请填写全称", false},
        {itLine, "TProp_Item_Additional", "x=1", "Additional", "x=1", "x=1", false},
        {itEdit, "TProp_Edit_SubTblName", "(...)", "SubTblName", "", "(...)", false},
    };
    // Every case makes a new item, so earlier cases never change the values a later case starts
    // from.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " <- " + c.typed);
        TZqItem* item = Make(c.kind);
        const TPropDef* def = FindRow(c.cls);
        ASSERT_TRUE(def);
        // Captures the field and the shown text before the edit; the null expectations are
        // compared against these.
        const QString before = Stored(*item, c.field);
        const QString shownBefore = ShownText(*def, *item);
        // ApplyText parses the text, writes the item, and returns the text to show and whether a
        // repaint is needed; the cases below check all three.
        const TPropResult r = ApplyText(*def, *item, u8(c.typed));
        EXPECT_EQ(Stored(*item, c.field), c.stored ? u8(c.stored) : before);
        EXPECT_EQ(r.shown, c.shown ? u8(c.shown) : shownBefore);
        EXPECT_EQ(r.repaint, c.repaint);
    }
}

// What a row refuses leaves the whole item as it was.
TEST_F(Rows, RefusedTextsLeaveTheItemUnchanged)
{
    // Each of these texts must make ApplyText throw zq::Error.
    const struct {
        TZqItemType kind;
        const char* cls;
        const char* typed;
    } cases[] = {
        {itRect, "TProp_Item_LeftMargin", "100000"},          // beyond every page
        {itRect, "TProp_Rect_LeftBorderWidth", "2000000000"}, // wider than a page
        {itEdit, "TProp_Edit_Font", "宋体"},                  // no size
        {itEdit, "TProp_Edit_Font", "宋体(5000pt)"},
        {itEdit, "TProp_Edit_TextColor", "red"},
        {itEdit, "TProp_Edit_RowCntAndFitMode", "三行"},
        {itEdit, "TProp_Edit_RowCntAndFitMode", "多行,字体变窄"}, // the dialog refuses it too
        {itSNEdit, "TProp_SNEdit_SNStyle", "前缀"},
        {itCurrency, "TProp_Currency_TinyAdj", "1,2,3"},
        {itBarcod, "TProp_BarCode_Data", "ABC"},   // letters in the default numeric symbology
        {itCurrency, "TProp_Currency_High", "十"}, // below the lowest digit
        {itUpperCurrency, "TProp_UpperCurrency_Low", "万"},
        {itPicture, "TProp_Picture_FileName", "/nonexistent.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " <- " + c.typed);
        TZqItem* item = Make(c.kind);
        // Gives any boxed amount item a known High of 5 and Low of 4, so the High and Low cases
        // are judged against a fixed pair rather than against the defaults.
        if (auto* amount = dynamic_cast<TZqBoxedAmount*>(item)) {
            amount->High = 5;
            amount->Low = 4;
        }
        // Snapshots every field, not only the row's own, so a refused edit that half-wrote the
        // item would fail the comparison below.
        FieldTexts before;
        item->VisitProps(before);
        EXPECT_THROW(ApplyText(*FindRow(c.cls), *item, u8(c.typed)), zq::Error);
        FieldTexts after;
        item->VisitProps(after);
        EXPECT_EQ(after.values, before.values);
    }
}

TEST(RowTable, PickListsInDisplayOrder)
{
    // Pick lists come back in the order the user sees them. The date format list has 13 entries,
    // and its first two are checked by text.
    const QStringList formats = PickList(*FindRow("TProp_Date_Format"));
    ASSERT_EQ(formats.size(), 13);
    EXPECT_EQ(formats[0], u8("贰零零肆-零叁-零壹拾(支票格式1)"));
    EXPECT_EQ(formats[1], u8("贰零零肆-叁-零壹拾(支票格式2)"));
    EXPECT_EQ(PickList(*FindRow("TProp_Item_Visible")), (QStringList{u8("是"), u8("否")}));
    EXPECT_EQ(PickList(*FindRow("TProp_Edit_AutoUpper"))[2], u8("人民币圆(样2)"));
    EXPECT_EQ(PickList(*FindRow("TProp_BarCode_Typ")).size(), 23);
    // EditorOf maps a row pattern to its editor: colours open a dialog, lists use a pick list, and
    // millimetres are typed.
    EXPECT_EQ(EditorOf(TPropPattern::Colour), peDialog);
    EXPECT_EQ(EditorOf(TPropPattern::List), pePickList);
    EXPECT_EQ(EditorOf(TPropPattern::Millimetre), peTyped);
}

// A row edit is one undo step on the document; with several items, one step for all.
TEST_F(Rows, EditsAreUndoableStepsAndSharedBySeveralItems)
{
    // Clears the undo stack after creating the two items, so the counts below start at zero.
    TZqItem* edit = Make(itEdit);
    TZqItem* combo = Make(itCombobox);
    doc.UndoStack().clear();
    // SheetOf builds the sheet for the whole selection. It keeps only rows both items share, and
    // it drops per-item rows such as the name.
    const std::vector<TPropGroupDef> sheet = SheetOf({edit, combo});
    QStringList captions;
    for (const TPropGroupDef& g : sheet)
        for (const TPropDef* d : g.rows)
            captions << g.caption + u'/' + d->caption;
    EXPECT_TRUE(captions.contains(u8("显示/文本色")));
    EXPECT_TRUE(captions.contains(u8("输入/只读")));
    EXPECT_FALSE(captions.contains(u8("杂项/名称")));           // never one name for several
    EXPECT_FALSE(captions.contains(u8("数字处理方式/小数位"))); // the edit's own

    // One SetRowText over two items must push exactly one step, and undoing it must restore both
    // items.
    SetRowText(doc, *FindRow("TProp_Edit_ReadOnly"), {edit, combo}, u8("是"));
    EXPECT_EQ(doc.UndoStack().count(), 1);
    // The items are read back through the template rather than through edit and combo, since an
    // edit or undo step may replace the stored item objects.
    EXPECT_EQ(Stored(*doc.Template().Item(0), "ReadOnly"), u8("1"));
    EXPECT_EQ(Stored(*doc.Template().Item(1), "ReadOnly"), u8("1"));
    doc.UndoStack().undo();
    EXPECT_EQ(Stored(*doc.Template().Item(0), "ReadOnly"), u8("0"));
    EXPECT_EQ(Stored(*doc.Template().Item(1), "ReadOnly"), u8("0"));

    // A refused text changes nothing and leaves no step.
    TZqItem* e = doc.Template().Item(0);
    // 99999 mm is refused with zq::Error. The index stays at 0 after the undo above, so no new
    // step was pushed.
    EXPECT_THROW(SetRowText(doc, *FindRow("TProp_Item_LeftMargin"), {e}, u8("99999")), zq::Error);
    EXPECT_EQ(doc.UndoStack().index(), 0);
    EXPECT_EQ(doc.Template().Item(0)->XPos, 10);
}

namespace {

// Answers every question from fields set by the test. An empty optional or an unset input counts
// as a cancelled dialog.
class ScriptedAsk : public TPropQuestions {
public:
    std::optional<TFontChoice> font;
    std::optional<quint32> colour;
    QString file;
    std::optional<QString> input;
    QString lastCaption;
    TFontChoice fontStart;
    // Records the start value the font dialog was opened with, so the test can check the size
    // conversion.
    std::optional<TFontChoice> ChooseFont(const TFontChoice& start, bool) override
    {
        fontStart = start;
        return font;
    }
    std::optional<quint32> ChooseColor(quint32) override { return colour; }
    QString OpenFile(const QString&) override { return file; }
    // Records the caption of the last text prompt and returns false, as a cancel, when no input is
    // scripted.
    bool InputText(const QString& caption, const QString&, QString& text) override
    {
        lastCaption = caption;
        if (!input)
            return false;
        text = *input;
        return true;
    }
    void ShowError(const QString&) override {}
};

} // namespace

TEST_F(Rows, DialogRowsAskAndStore)
{
    TZqItem* edit = Make(itEdit);
    ScriptedAsk ask;
    TPropHooks hooks;

    // Font: opened with the size in whole points, stored in whole points.
    static_cast<TZqEdit*>(edit)->FontSize = -10.5;
    // The chosen font is 16 pt with its third member set; that member turns on Bold, as checked
    // just below.
    ask.font = TFontChoice{u8("黑体"), 16, true, false};
    EXPECT_EQ(EditRow(doc, *FindRow("TProp_Edit_Font"), {edit}, ask, hooks), u8("黑体(16pt)"));
    EXPECT_EQ(ask.fontStart.size, 10);
    // Re-reads the item from the template after the step instead of reusing the old pointer.
    edit = doc.Template().Item(0);
    EXPECT_EQ(Stored(*edit, "Bold"), u8("1"));
    // Cancelled: nothing.
    ask.font.reset();
    const int steps = doc.UndoStack().count();
    // A cancelled font dialog returns an empty result and pushes no undo step.
    EXPECT_FALSE(EditRow(doc, *FindRow("TProp_Edit_Font"), {edit}, ask, hooks));
    EXPECT_EQ(doc.UndoStack().count(), steps);

    ask.input = u8("请输入全称");
    EXPECT_EQ(EditRow(doc, *FindRow("TProp_Item_Hint"), {edit}, ask, hooks), u8("请输入全称"));
    EXPECT_EQ(ask.lastCaption, u8("请输入屏幕提示"));

    // The additional data event's text is kept in the item.
    hooks.AdditionalData = [](TZqItem&, QString& text) {
        text = u8("税号=123");
        return true;
    };
    EXPECT_EQ(EditorWith(*FindRow("TProp_Item_Additional"), hooks), peDialog);
    EXPECT_EQ(EditRow(doc, *FindRow("TProp_Item_Additional"), {edit}, ask, hooks), u8("税号=123"));
    EXPECT_EQ(doc.Template().Item(0)->Additional, u8("税号=123"));

    // Data source: the edit's group goes with a new link.
    doc.Template().Item(0)->Group = u8("g1");
    // The hook returns an owned data source with a padded table name. The stored name comes back
    // trimmed, and the edit's group is cleared.
    hooks.DataSource = [](const QString&, const QString&) {
        return TDataSourceAnswer{TDataSourceAnswer::Own, u8("  客户表  "), {}};
    };
    EXPECT_EQ(EditRow(doc, *FindRow("TProp_Edit_DataSource"), {doc.Template().Item(0)}, ask, hooks), u8("客户表"));
    EXPECT_TRUE(doc.Template().Item(0)->Group.isEmpty());

    // Serial-number rule: blanks trimmed on the outer sides.
    TZqItem* sn = Make(itSNEdit);
    // The prefix and suffix are trimmed only on their outer sides: "  NO. " becomes "NO. " and " 号
    // " becomes " 号". The digit count of 6 and the final true, which becomes NewForDay 1, are
    // stored as given.
    hooks.SerialRule = [](TSerialRule& r) {
        r = {u8("  NO. "), u8(" 号  "), 6, 2, true};
        return true;
    };
    EditRow(doc, *FindRow("TProp_SNEdit_SNStyle"), {sn}, ask, hooks);
    // The serial-number item is the one created last, so it is the template's last item.
    sn = doc.Template().Item(doc.Template().ItemCount() - 1);
    EXPECT_EQ(Stored(*sn, "Prefix"), u8("NO. "));
    EXPECT_EQ(Stored(*sn, "Suffix"), u8(" 号"));
    EXPECT_EQ(Stored(*sn, "DigitCnt"), u8("6"));
    EXPECT_EQ(Stored(*sn, "NewForDay"), u8("1"));
    // The storage options event works on the whole selection: raised once for three items.
    int raised = 0;
    hooks.StorageOptions = [&](TZqItem&) { ++raised; };
    // Three fresh edits are selected, but the storage-options hook must be called once for the
    // whole selection, and the row still shows "(...)".
    EXPECT_EQ(EditRow(doc, *FindRow("TProp_Edit_SubTblName"), {Make(itEdit), Make(itEdit), Make(itEdit)}, ask, hooks),
              u8("(...)"));
    EXPECT_EQ(raised, 1);
    // Without their dialogs the rows are typed in place or do nothing.
    EXPECT_EQ(EditorWith(*FindRow("TProp_Edit_RowCntAndFitMode"), TPropHooks{}), peTyped);
    EXPECT_FALSE(EditRow(doc, *FindRow("TProp_Currency_TinyAdj"), {Make(itCurrency)}, ask, TPropHooks{}));
}

TEST_F(Rows, PictureFileTakesOnlyAJpeg)
{
    QTemporaryDir dir;
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    // The second file is named .jpg on purpose, so only its PNG content can make the row refuse
    // it.
    const QString jpg = dir.filePath(QStringLiteral("a.jpg")), png = dir.filePath(QStringLiteral("b.jpg"));
    ASSERT_TRUE(img.save(jpg, "JPEG"));
    ASSERT_TRUE(img.save(png, "PNG")); // a PNG named .jpg
    auto* pic = static_cast<TZqPicture*>(Make(itPicture));
    ScriptedAsk ask;
    ask.file = png;
    // Refusing the PNG throws zq::Error and leaves the picture data empty.
    EXPECT_THROW(EditRow(doc, *FindRow("TProp_Picture_FileName"), {pic}, ask, {}), zq::Error);
    EXPECT_TRUE(static_cast<TZqPicture*>(doc.Template().Item(0))->PicData.isEmpty());
    ask.file = jpg;
    // A real JPEG is accepted; the row shows "JPEG图片" and the item can decode the picture.
    EXPECT_EQ(EditRow(doc, *FindRow("TProp_Picture_FileName"), {doc.Template().Item(0)}, ask, {}), u8("JPEG图片"));
    EXPECT_FALSE(static_cast<TZqPicture*>(doc.Template().Item(0))->Picture().isNull());
}

int main(int argc, char** argv)
{
    // Defaults to the offscreen platform unless the environment already names one, so the tests
    // run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A QGuiApplication exists before the tests run, since they create images and documents that
    // need it.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
