/*
 * Defines the designer's property sheet: a static table of rows and a grouping of those rows for
 * each item kind. Each row names the item fields it shows, how it shows them, and its choices.
 * Fields are reached by name through the item's property visitor, so one row definition serves
 * every kind that stores a field of that name. ShownText turns fields into a row's text, and
 * ApplyText parses typed text back and validates it. SetRowText and EditRow apply a change to
 * every selected item inside one doc.Edit undo step, and SheetOf narrows a multiple selection's
 * groups to the rows that all its kinds share.
 */
#include "designer/PropertyRows.h"

#include "base/Base64.h"
#include "base/Error.h"
#include "base/NumberText.h"
#include "base/Rounding.h"
#include "model/ZqBarcode.h"
#include "model/ZqCurrency.h"
#include "model/ZqGrid.h"
#include "model/ZqPicture.h"
#include "model/ZqSmallInputs.h"
#include "view/DesignDoc.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <cmath>
#include <cstring>

using namespace zq;

namespace zqd {

namespace {

using P = TPropPattern;

// Stores each code as decimal text, so list rows compare stored codes as strings: {"居右", 1} stores
// "1".
std::vector<TPropChoice> Codes(std::initializer_list<std::pair<const char*, int>> list)
{
    std::vector<TPropChoice> out;
    for (const auto& [caption, code] : list)
        out.push_back({QString::fromUtf8(caption), QString::number(code)});
    return out;
}

// Used for rows whose field is text: the stored string is saved as it is, so "(无)" stores an empty
// symbol.
std::vector<TPropChoice> Texts(std::initializer_list<std::pair<const char*, const char*>> list)
{
    std::vector<TPropChoice> out;
    for (const auto& [caption, stored] : list)
        out.push_back({QString::fromUtf8(caption), QString::fromUtf8(stored)});
    return out;
}

// A barcode type is stored as its position in this list: "Code39" is 3 and "CodeEAN128C" is 22.
std::vector<TPropChoice> BarcodeTypes()
{
    static const char* const names[] = {"Code_2_5_interleaved",
                                        "Code_2_5_industrial",
                                        "Code_2_5_matrix",
                                        "Code39",
                                        "Code39Extended",
                                        "Code128A",
                                        "Code128B",
                                        "Code128C",
                                        "Code93",
                                        "Code93Extended",
                                        "CodeMSI",
                                        "CodePostNet",
                                        "CodeCodabar",
                                        "CodeEAN8",
                                        "CodeEAN13",
                                        "CodeUPC_A",
                                        "CodeUPC_E0",
                                        "CodeUPC_E1",
                                        "CodeUPC_Supp2",
                                        "CodeUPC_Supp5",
                                        "CodeEAN128A",
                                        "CodeEAN128B",
                                        "CodeEAN128C"};
    std::vector<TPropChoice> out;
    // The bound matches the 23 names above, so adding a name means raising it as well.
    for (int i = 0; i < 23; ++i)
        out.push_back({QString::fromLatin1(names[i]), QString::number(i)});
    return out;
}

// Each row gives a class name that GroupsOfKind looks up, a caption, a pattern that decides how
// the row is shown and parsed, and the stored field names it reads. List rows also give their
// caption-to-code choices. Rows of different kinds that name the same fields are matched by
// SameRow when several items are selected.
std::vector<TPropDef> BuildRows()
{
    // Captions and codes run in different orders. For horizontal alignment 居右 stores 1 and 居中
    // stores 2, while vertical 居中 stores 1.
    const auto horz = Codes({{"居左", 0}, {"居中", 2}, {"居右", 1}});
    const auto vert = Codes({{"居上", 0}, {"居中", 1}, {"居下", 2}});
    const auto orie = Codes({{"水平", 0}, {"垂直", 1}});
    // Digit places are stored as codes: the highest place runs from 十 (3) to 十亿 (11), and the
    // lowest from 分 (0) to 万 (6). ApplyText refuses any pair whose high code falls below the low
    // one.
    const auto high = Codes(
        {{"十", 3}, {"百", 4}, {"千", 5}, {"万", 6}, {"十万", 7}, {"百万", 8}, {"千万", 9}, {"亿", 10}, {"十亿", 11}});
    const auto low = Codes({{"分", 0}, {"角", 1}, {"元", 2}, {"十", 3}, {"百", 4}, {"千", 5}, {"万", 6}});
    const auto types = Codes({{"类型1", 0}, {"类型2", 1}});
    // A font row reads name and size first, then bold and italic. EditRow offers style choices
    // only when all four fields are listed, so the two-field seal font gets none.
    const std::vector<const char*> font = {"FontName", "FontSize", "Bold", "Italic"};
    const std::vector<const char*> rowsFit = {"SingleLine", "FitMode"};
    const std::vector<const char*> source = {"DataSourceTable", "DataSourceField"};
    const std::vector<const char*> storage = {"SubTblName", "SubTblFldName", "SubTblRowNo"};
    const std::vector<const char*> name = {"Name"};
    // Turns the UTF-8 captions of this source into QString.
    const auto S = [](const char* s) { return QString::fromUtf8(s); };
    std::vector<TPropDef> t = {
        // Every kind.
        {"TProp_Item_LeftMargin", S("左边距"), P::Millimetre, {"XPos"}},
        {"TProp_Item_TopMargin", S("上边距"), P::Millimetre, {"YPos"}},
        {"TProp_Item_Width", S("宽度"), P::Millimetre, {"Width"}},
        {"TProp_Item_Height", S("高度"), P::Millimetre, {"Height"}},
        {"TProp_Item_Align", S("定位方式"), P::List, {"Align"}, Codes({{"上", 0}, {"下", 1}}), false},
        {"TProp_Item_Locked", S("锁定"), P::YesNo, {"Locked"}},
        {"TProp_Item_PrintSelf", S("打印"), P::YesNo, {"PrintSelf"}, {}, false},
        {"TProp_Item_Visible", S("显示"), P::YesNo, {"Visible"}, {}, false},
        {"TProp_Item_NotAllowEmpty", S("必填"), P::YesNo, {"NotAllowEmpty"}, {}, false},
        {"TProp_Item_Hint", S("屏幕提示"), P::Hint, {"Hint"}, {}, false},
        {"TProp_Item_Additional", S("附加数据"), P::Additional, {"Additional"}, {}, false},
        // Boxed items.
        {"TProp_Rect_BGColor", S("背景色"), P::Colour, {"BgColor"}},
        {"TProp_Rect_Transparent", S("背景透明"), P::YesNo, {"Transparent"}},
        {"TProp_Rect_TopBorderWidth", S("上边框"), P::Integer, {"TopL"}},
        {"TProp_Rect_LeftBorderWidth", S("左边框"), P::Integer, {"LeftL"}},
        {"TProp_Rect_RightBorderWidth", S("右边框"), P::Integer, {"RightL"}},
        {"TProp_Rect_BottomBorderWidth", S("下边框"), P::Integer, {"BottomL"}},
        {"TProp_Rect_Name", S("名称"), P::Name, name, {}, false},
        // Line.
        {"TProp_Line_Width", S("粗细"), P::Integer, {"LineWidth"}},
        {"TProp_Line_Name", S("名称"), P::Name, name, {}, false},
        // Label.
        {"TProp_Text_TextColor", S("文本色"), P::Colour, {"TextColor"}},
        {"TProp_Text_HorzAlign", S("水平对齐"), P::List, {"HorzAlign"}, horz},
        {"TProp_Text_VertAlign", S("垂直对齐"), P::List, {"VertAlign"}, vert},
        {"TProp_Text_TextSpace", S("字间距(0.1mm)"), P::Integer, {"TextSpace"}},
        {"TProp_Text_LineSpace", S("行间距(0.1mm)"), P::Integer, {"LineSpace"}},
        {"TProp_Text_Font", S("字体"), P::Font, font},
        {"TProp_Text_TextOrie", S("文字方向"), P::List, {"TextOrie"}, orie, true, true},
        {"TProp_Label_Name", S("名称"), P::Name, name, {}, false},
        // Edit.
        {"TProp_Edit_Name", S("名称"), P::Name, name, {}, false},
        {"TProp_Edit_TextColor", S("文本色"), P::Colour, {"TextColor"}},
        {"TProp_Edit_TextOrie", S("文字方向"), P::List, {"TextOrie"}, orie},
        {"TProp_Edit_HorzAlign", S("水平对齐"), P::List, {"HorzAlign"}, horz},
        {"TProp_Edit_VertAlign", S("垂直对齐"), P::List, {"VertAlign"}, vert},
        {"TProp_Edit_TextSpace", S("字间距(0.1mm)"), P::Integer, {"TextSpace"}},
        {"TProp_Edit_LineSpace", S("行间距(0.1mm)"), P::Integer, {"LineSpace"}},
        {"TProp_Edit_Font", S("字体"), P::Font, font},
        {"TProp_Edit_RowCntAndFitMode", S("行数及缩小"), P::RowsAndFit, rowsFit},
        {"TProp_Edit_Prefix", S("前缀"), P::Text, {"Prefix"}, {}, false},
        {"TProp_Edit_Suffix", S("后缀"), P::Text, {"Suffix"}, {}, false},
        {"TProp_Edit_ReadOnly", S("只读"), P::YesNo, {"ReadOnly"}, {}, false},
        {"TProp_Edit_OnlyDigit", S("仅数字"), P::YesNo, {"OnlyDigit"}},
        {"TProp_Edit_DataSource", S("关联数据源"), P::DataSource, source, {}, false},
        {"TProp_Edit_Group", S("数据源编组"), P::Text, {"Group"}, {}, false},
        {"TProp_Edit_CurrencySymbol",
         S("货币符号"),
         P::List,
         {"CurrencySymbol"},
         Texts({{"(无)", ""},
                {"￥", "￥"},
                {"$", "$"},
                {"€", "€"},
                {"RMB", "RMB"},
                {"USD", "USD"},
                {"EUR", "EUR"},
                {"GPY", "GPY"},
                {"HKD", "HKD"},
                {"AUD", "AUD"},
                {"$A", "$A"},
                {"人民币", "人民币"},
                {"美元", "美元"},
                {"欧元", "欧元"},
                {"日元", "日元"},
                {"港币", "港币"},
                {"英镑", "英镑"},
                {"法郎", "法郎"},
                {"澳元", "澳元"}})},
        {"TProp_Edit_AutoUpper",
         S("金额大写"),
         P::List,
         {"AutoUpper"},
         Codes({{"不大写", 0},
                {"人民币元(样1)", 1},
                {"人民币圆(样2)", 8},
                {"人民币元(样3)", 9},
                {"人民币圆(样4)", 10},
                {"英文(样1)", 2},
                {"英文(样2)", 3},
                {"英文(样3)", 4},
                {"美元中文(样1)", 5},
                {"美元中文(样2)", 6},
                {"大写数字", 7}})},
        {"TProp_Edit_Decimal",
         S("小数位"),
         P::List,
         {"Decimal"},
         Codes({{"-1", -1}, {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"6", 6}})},
        {"TProp_Edit_ThousandSplit", S("千分位分隔"), P::YesNo, {"ThousandSplit"}},
        {"TProp_Edit_HideZero", S("隐藏零"), P::YesNo, {"HideZero"}},
        {"TProp_Edit_SaveToPrtRec", S("保存"), P::YesNo, {"SaveToPrtRec"}, {}, false},
        {"TProp_Edit_SubTblName", S("存储选项"), P::Storage, storage, {}, false},
        {"TProp_Edit_DefValue", S("默认值"), P::Text, {"DefValue"}, {}, false},
        // Serial-number edit.
        {"TProp_SNEdit_Name", S("名称"), P::Name, name, {}, false},
        {"TProp_SNEdit_TextColor", S("文本色"), P::Colour, {"TextColor"}},
        {"TProp_SNEdit_TextOrie", S("文字方向"), P::List, {"TextOrie"}, orie},
        {"TProp_SNEdit_HorzAlign", S("水平对齐"), P::List, {"HorzAlign"}, horz},
        {"TProp_SNEdit_VertAlign", S("垂直对齐"), P::List, {"VertAlign"}, vert},
        {"TProp_SNEdit_TextSpace", S("字间距(0.1mm)"), P::Integer, {"TextSpace"}},
        {"TProp_SNEdit_Font", S("字体"), P::Font, font},
        {"TProp_SNEdit_RowCntAndFitMode", S("行数及缩小"), P::RowsAndFit, rowsFit},
        {"TProp_SNEdit_SNStyle",
         S("序号生成规则"),
         P::SerialRule,
         {"Prefix", "Suffix", "DigitCnt", "Step", "NewForDay"}},
        {"TProp_SNEdit_ReadOnly", S("只读"), P::YesNo, {"ReadOnly"}, {}, false},
        {"TProp_SNEdit_SaveToPrtRec", S("保存"), P::YesNo, {"SaveToPrtRec"}, {}, false},
        {"TProp_SNEdit_SubTblName", S("存储选项"), P::Storage, storage, {}, false},
        // Combo box.
        {"TProp_ComboBox_Name", S("名称"), P::Name, name, {}, false},
        {"TProp_ComboBox_TextColor", S("文本色"), P::Colour, {"TextColor"}},
        {"TProp_ComboBox_HorzAlign", S("水平对齐"), P::List, {"HorzAlign"}, horz},
        {"TProp_ComboBox_VertAlign", S("垂直对齐"), P::List, {"VertAlign"}, vert},
        {"TProp_ComboBox_TextSpace", S("字间距(0.1mm)"), P::Integer, {"TextSpace"}},
        {"TProp_ComboBox_LineSpace", S("行间距(0.1mm)"), P::Integer, {"LineSpace"}},
        {"TProp_ComboBox_Font", S("字体"), P::Font, font},
        {"TProp_ComboBox_RowCntAndFitMode", S("行数及缩小"), P::RowsAndFit, rowsFit},
        {"TProp_ComboBox_ReadOnly", S("只读"), P::YesNo, {"ReadOnly"}, {}, false},
        {"TProp_ComboBox_DataSource", S("关联数据源"), P::DataSource, source, {}, false},
        {"TProp_ComboBox_Group", S("数据源编组"), P::Text, {"Group"}, {}, false},
        {"TProp_ComboBox_SaveToPrtRec", S("保存"), P::YesNo, {"SaveToPrtRec"}, {}, false},
        {"TProp_ComboBox_SubTblName", S("存储选项"), P::Storage, storage, {}, false},
        {"TProp_ComboBox_DefValue", S("默认值"), P::Text, {"DefValue"}, {}, false},
        // Date.
        {"TProp_Date_Name", S("名称"), P::Name, name, {}, false},
        {"TProp_Date_TextColor", S("文本色"), P::Colour, {"TextColor"}},
        {"TProp_Date_Font", S("字体"), P::Font, font},
        {"TProp_Date_Type",
         S("类型"),
         P::List,
         {"Type"},
         Codes({{"____年__月__日", 0}, {"____年__月", 1}, {"____年", 2}, {"__月__日", 3}})},
        // The two cheque formats first.
        {"TProp_Date_Format",
         S("格式"),
         P::List,
         {"Format"},
         Codes({{"贰零零肆-零叁-零壹拾(支票格式1)", 0},
                {"贰零零肆-叁-零壹拾(支票格式2)", 12},
                {"贰零零肆-零叁-壹拾", 8},
                {"贰零零肆-零叁-壹拾(新)", 9},
                {"贰零零肆-叁-壹拾", 1},
                {"2004-03-10", 2},
                {"2004-03-10(新)", 11},
                {"2004-3-10", 3},
                {"04-03-10", 6},
                {"04-3-10", 7},
                {"二○○四-○三-一十○", 4},
                {"二○○四-三-一十○", 5},
                {"二○○四-○三-一十○(新)", 10}})},
        {"TProp_Date_IncludeTime", S("包括时间"), P::YesNo, {"IncludeTime"}},
        {"TProp_Date_ReadOnly", S("只读"), P::YesNo, {"ReadOnly"}, {}, false},
        {"TProp_Date_PrintColumn", S("打印栏名"), P::YesNo, {"PrintColumn"}, {}, false},
        {"TProp_Date_SaveToPrtRec", S("保存"), P::YesNo, {"SaveToPrtRec"}, {}, false},
        {"TProp_Date_SubTblName", S("存储选项"), P::Storage, storage, {}, false},
        // Amount boxes.
        {"TProp_Currency_Name", S("名称"), P::Name, name, {}, false},
        {"TProp_Currency_TextColor", S("文本色"), P::Colour, {"TextColor"}},
        {"TProp_Currency_Font", S("字体"), P::Font, font},
        {"TProp_Currency_TinyAdj",
         S("单元格微调"),
         P::TinyAdjust,
         {"TinyAdj0", "TinyAdj1", "TinyAdj2", "TinyAdj3", "TinyAdj4", "TinyAdj5", "TinyAdj6", "TinyAdj7", "TinyAdj8",
          "TinyAdj9", "TinyAdj10", "TinyAdj11"}},
        {"TProp_Currency_ShowCurrencyColumn", S("显示金额栏"), P::YesNo, {"ShowCurrencyColumn"}},
        {"TProp_Currency_ShowCurrencySign", S("显示货币符号"), P::YesNo, {"ShowCurrencySign"}},
        {"TProp_Currency_CurrencySign",
         S("货币符号"),
         P::List,
         {"CurrencySign"},
         Texts({{"人民币￥", "￥"},
                {"美元$", "$"},
                {"欧元€", "€"},
                {"英镑￡", "￡"},
                {"法郎￠", "￠"},
                {"美元USD", "USD"},
                {"日元JPY", "JPY"},
                {"港元HKD", "HKD"},
                {"欧元EUR", "EUR"},
                {"人民币RMB", "RMB"},
                {"瑞士法郎CHF", "CHF"},
                {"新加坡元SGD", "SGD"},
                {"瑞典克朗SEK", "SEK"},
                {"挪威克朗NOK", "NOK"},
                {"丹麦克朗DKK", "DKK"},
                {"加拿大元CAD", "CAD"},
                {"澳元AUD", "AUD"},
                {"澳元$A", "$A"},
                {"全零", "000000000000"}})},
        {"TProp_Currency_High", S("最高位"), P::List, {"High"}, high},
        {"TProp_Currency_Low", S("最低位"), P::List, {"Low"}, low},
        {"TProp_Currency_ShowLimitation", S("显示限额栏"), P::YesNo, {"ShowLimitation"}},
        {"TProp_Currency_ReadOnly", S("只读"), P::YesNo, {"ReadOnly"}, {}, false},
        {"TProp_Currency_FullPrint", S("完全打印"), P::YesNo, {"FullPrint"}},
        {"TProp_Currency_SaveToPrtRec", S("保存"), P::YesNo, {"SaveToPrtRec"}, {}, false},
        {"TProp_Currency_SubTblName", S("存储选项"), P::Storage, storage, {}, false},
        // Capital amount.
        {"TProp_UpperCurrency_Name", S("名称"), P::Name, name, {}, false},
        {"TProp_UpperCurrency_TextColor", S("文本色"), P::Colour, {"TextColor"}},
        {"TProp_UpperCurrency_Font", S("字体"), P::Font, font},
        {"TProp_UpperCurrency_High", S("最高位"), P::List, {"High"}, high},
        {"TProp_UpperCurrency_Low", S("最低位"), P::List, {"Low"}, low},
        {"TProp_UpperCurrency_HideZero", S("隐藏零"), P::YesNo, {"HideZero"}},
        {"TProp_UpperCurrency_SealMode",
         S("封口模式"),
         P::List,
         {"SealMode"},
         Codes({{"末位封口", 0}, {"全封口", 1}}),
         true,
         true},
        {"TProp_UpperCurrency_SealFont", S("封口字体"), P::Font, {"SealFontName", "SealFontSize"}},
        {"TProp_UpperCurrency_SealChar", S("封口字符"), P::Text, {"SealChar"}, {}, false},
        {"TProp_UpperCurrency_ReadOnly", S("只读"), P::YesNo, {"ReadOnly"}, {}, false},
        {"TProp_UpperCurrency_SaveToPrtRec", S("保存"), P::YesNo, {"SaveToPrtRec"}, {}, false},
        {"TProp_UpperCurrency_SubTblName", S("存储选项"), P::Storage, storage, {}, false},
        // Barcode.
        {"TProp_BarCode_Name", S("名称"), P::Name, name, {}, false},
        {"TProp_BarCode_Data", S("数据"), P::Text, {"Data"}},
        {"TProp_BarCode_Typ", S("类型"), P::List, {"Typ"}, BarcodeTypes()},
        {"TProp_Barcode_ReadOnly", S("只读"), P::YesNo, {"ReadOnly"}, {}, false},
        {"TProp_BarCode_SaveToPrtRec", S("保存"), P::YesNo, {"SaveToPrtRec"}, {}, false},
        {"TProp_Barcode_SubTblName", S("存储选项"), P::Storage, storage, {}, false},
        // Picture.
        {"TProp_Picture_Name", S("名称"), P::Name, name, {}, false},
        {"TProp_Picture_Stretch", S("缩放"), P::YesNo, {"Stretch"}},
        {"TProp_Picture_HorzAlign", S("水平对齐"), P::List, {"HorzAlign"}, horz},
        {"TProp_Picture_VertAlign", S("垂直对齐"), P::List, {"VertAlign"}, vert},
        {"TProp_Picture_FileName", S("文件"), P::PictureFile, {"PicData", "IsBitmap"}},
        {"TProp_Picture_DataSource", S("关联数据源"), P::DataSource, source, {}, false},
        {"TProp_Picture_Group", S("数据源编组"), P::Text, {"Group"}, {}, false},
        {"TProp_Picture_SaveToPrtRec", S("保存"), P::YesNo, {"SaveToPrtRec"}, {}, false},
        {"TProp_Picture_SubTblName", S("存储选项"), P::Storage, storage, {}, false},
        // Password.
        {"TProp_Password_Name", S("名称"), P::Name, name, {}, false},
        {"TProp_Password_Font", S("字体"), P::Font, font},
        {"TProp_Password_TextColor", S("文本色"), P::Colour, {"TextColor"}},
        {"TProp_Password_Type", S("类型"), P::List, {"Type"}, types},
        {"TProp_Password_ReadOnly", S("只读"), P::YesNo, {"ReadOnly"}, {}, false},
        {"TProp_Password_SaveToPrtRec", S("保存"), P::YesNo, {"SaveToPrtRec"}, {}, false},
        {"TProp_Password_SubTblName", S("存储选项"), P::Storage, storage, {}, false},
        // Check box.
        {"TProp_Check_Name", S("名称"), P::Name, name, {}, false},
        {"TProp_Check_SignStyle", S("标记类型"), P::List, {"SignStyle"}, types, true, true},
        {"TProp_Check_Group", S("编组"), P::Text, {"CheckGroup"}, {}, false},
        {"TProp_Check_Checked", S("选中状态"), P::YesNo, {"Checked"}},
        {"TProp_Check_SaveToPrtRec", S("保存"), P::YesNo, {"SaveToPrtRec"}, {}, false},
        {"TProp_Check_SubTblName", S("存储选项"), P::Storage, storage, {}, false},
        // Postal code.
        {"TProp_PostalCode_Name", S("名称"), P::Name, name, {}, false},
        {"TProp_PostalCode_TextColor", S("文本色"), P::Colour, {"TextColor"}},
        {"TProp_PostalCode_Font", S("字体"), P::Font, font},
        {"TProp_PostalCode_CellCount", S("单元格个数"), P::Integer, {"CellCount"}},
        {"TProp_PostalCode_SpaceWidth", S("格子间距(mm)"), P::PostalSpace, {"SpaceWidth"}},
        {"TProp_PostalCode_ReadOnly", S("只读"), P::YesNo, {"ReadOnly"}, {}, false},
        {"TProp_PostalCode_DataSource", S("关联数据源"), P::DataSource, source, {}, false},
        {"TProp_PostalCode_Group", S("数据源编组"), P::Text, {"Group"}, {}, false},
        {"TProp_PostalCode_SaveToPrtRec", S("保存"), P::YesNo, {"SaveToPrtRec"}, {}, false},
        {"TProp_PostalCode_SubTblName", S("存储选项"), P::Storage, storage, {}, false},
        // Grid.
        {"TProp_Grid_Name", S("名称"), P::Name, name, {}, false},
        {"TProp_Grid_AllowAdjustColWidth", S("列宽可调"), P::YesNo, {"AllowAdjustColWidth"}, {}, false},
        {"TProp_Grid_AllowAdjustRowHeight", S("行高可调"), P::YesNo, {"AllowAdjustRowHeight"}, {}, false},
    };
    return t;
}

// ---- stored fields by name, through the items' storage visitor

struct TFieldRef {
    // Points into the item at the field found by name. Only the pointer for the type the visitor
    // reported is set; the rest stay null.
    int* i = nullptr;
    quint8* u = nullptr;
    quint32* c = nullptr;
    double* r = nullptr;
    QString* t = nullptr;
};

// Receives every stored field of an item, by name and type, from VisitProps, and records the
// address of the one named in want.
class TFieldFinder : public TZqPropVisitor {
public:
    explicit TFieldFinder(const char* want) : m_want(want) {}
    void i32(const char* n, int& v) override { hit(n, ref.i, v); }
    void u8(const char* n, quint8& v) override { hit(n, ref.u, v); }
    void color(const char* n, quint32& v) override { hit(n, ref.c, v); }
    void real(const char* n, double& v) override { hit(n, ref.r, v); }
    void text(const char* n, QString& v) override { hit(n, ref.t, v); }
    TFieldRef ref;

private:
    template <class T>
    void hit(const char* n, T*& slot, T& v)
    {
        // Names compare exactly, letter case included. A later field of the same name and type
        // replaces an earlier hit.
        if (std::strcmp(n, m_want) == 0)
            slot = &v;
    }
    const char* m_want;
};

// Every row operation goes through here. A row naming a field the item does not store therefore
// throws an Error naming both, rather than reading nothing.
TFieldRef Field(TZqItem& item, const char* name)
{
    TFieldFinder f(name);
    item.VisitProps(f);
    if (!f.ref.i && !f.ref.u && !f.ref.c && !f.ref.r && !f.ref.t)
        throw Error(QStringLiteral("“%1”没有属性%2").arg(item.Name(), QString::fromLatin1(name)));
    return f.ref;
}

// Checks int, then byte, then colour; a real or text field reads as 0.
qint64 IntOf(const TFieldRef& f)
{
    if (f.i)
        return *f.i;
    if (f.u)
        return *f.u;
    if (f.c)
        return *f.c;
    return 0;
}

// The narrowing casts keep only the low bits, so 300 written to a byte field stores 44. Real and
// text fields are left as they are.
void SetInt(const TFieldRef& f, qint64 v)
{
    if (f.i)
        *f.i = static_cast<int>(v);
    else if (f.u)
        *f.u = static_cast<quint8>(v);
    else if (f.c)
        *f.c = static_cast<quint32>(v);
}

qint64 IntField(TZqItem& item, const char* name) { return IntOf(Field(item, name)); }
// Only valid for text fields, so callers must pass names they know hold text.
QString& TextField(TZqItem& item, const char* name) { return *Field(item, name).t; }

// An integer as typed; nothing for any other text.
std::optional<int> ParseInt(const QString& text)
{
    bool ok = false;
    // A plain base-10 integer after trimming: " 12 " gives 12, while "1.5" gives nothing.
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// A number as a user types it (full-width digits and separators allowed), locale-free.
std::optional<double> ParseNumber(const QString& text)
{
    // Full-width input is first brought to plain digits and separators. Input that cannot be
    // brought to that form gives nothing.
    const std::optional<QString> plain = plainNumberInput(text.trimmed());
    if (!plain)
        return std::nullopt;
    return parseNumber(*plain);
}

// Pixels are shown as millimetres with two decimals, the form that Millimetre and PostalSpace rows
// parse back.
QString MmText(int pixels) { return formatFixed(pixelsToMm(pixels), 2); }

const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");
// The text of dialog-only rows, which ApplyText accepts back only unchanged.
const QString kDots = QStringLiteral("(...)");
// Shown when an item has no source, and accepted back as a request to clear it.
const QString kDefaultSource = QStringLiteral("(默认数据源)");
// The picture row's fixed text; typing it back leaves the picture alone.
const QString kJpeg = QStringLiteral("JPEG图片");

// The six strings built from SingleLine 0 or 1 and FitMode 0 to 2 are the only texts a RowsAndFit
// row accepts. (1, 0) gives "单行,按比例缩小", and a mode outside 0..2 shows its number, as in "多行,5".
QString RowsFitText(int singleLine, int fitMode)
{
    static const char* const fits[] = {"按比例缩小", "字体变窄", "不缩小"};
    return (singleLine ? QStringLiteral("单行,") : QStringLiteral("多行,"))
           + (fitMode >= 0 && fitMode < 3 ? QString::fromUtf8(fits[fitMode]) : QString::number(fitMode));
}

QString FontText(const QString& name, double size)
{
    // The size is shown as its absolute value, so a stored negative size reads as positive.
    // ApplyText accepts only unsigned sizes, so writing the row back stores it positive.
    return name + u'(' + numberToText(std::fabs(size)) + QStringLiteral("pt)");
}

// A change that the item refuses (CheckRanges) is undone before the error goes on.
template <class Apply, class Undo>
void Guarded(TZqItem& item, Apply apply, Undo undo)
{
    // The change is applied first so that CheckRanges judges the new value. On any exception the
    // undo lambda restores the old value, and the same exception goes on to the caller.
    apply();
    try {
        item.CheckRanges();
    } catch (...) {
        undo();
        throw;
    }
}

// Only edit items lose their Group when the source changes; other kinds keep theirs.
void SetDataSource(TZqItem& item, const QString& table, const QString& field)
{
    item.DataSourceTable = table;
    item.DataSourceField = field;
    if (item.Kind() == itEdit)
        item.Group.clear();
}

// Gives "table|field", the table alone, or kDefaultSource. ApplyText's DataSource case splits the
// same form at '|'.
QString DataSourceText(const TZqItem& item)
{
    if (!item.DataSourceField.isEmpty())
        return QStringLiteral("%1|%2").arg(item.DataSourceTable, item.DataSourceField);
    if (!item.DataSourceTable.isEmpty())
        return item.DataSourceTable;
    return kDefaultSource;
}

// Reads a JPEG file for a picture item; refuses what is not one, so a picture
// that cannot be drawn never reaches the template.
QByteArray ReadJpeg(const QString& fileName)
{
    // A failure to open carries the system's error text. The whole file is read, an attempt to
    // decode it as JPEG decides whether it is accepted, and the bytes are returned unchanged.
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件“%1”：%2").arg(fileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    QImage probe;
    if (!probe.loadFromData(bytes, "JPEG"))
        throw Error(QStringLiteral("“%1”不是JPEG图片").arg(fileName));
    return bytes;
}

} // namespace

// Yes/no and list rows pick from PickList, plain value rows are typed, and every other pattern
// opens a dialog.
TPropEditor EditorOf(TPropPattern p)
{
    switch (p) {
    case P::YesNo:
    case P::List: return pePickList;
    case P::Name:
    case P::Text:
    case P::Millimetre:
    case P::Integer:
    case P::PostalSpace: return peTyped;
    default: return peDialog;
    }
}

const std::vector<TPropDef>& AllRows()
{
    // Built on the first call and kept for the life of the program, so the row pointers that
    // FindRow and GroupsOfKind hand out stay valid.
    static const std::vector<TPropDef> rows = BuildRows();
    return rows;
}

// A linear search by exact class name. The first match wins, and nullptr means there is no such
// row.
const TPropDef* FindRow(const char* cls)
{
    for (const TPropDef& d : AllRows())
        if (std::strcmp(d.cls, cls) == 0)
            return &d;
    return nullptr;
}

// Builds one kind's sheet: position first, then the border group for kinds that have one, then the
// kind's own groups. Every class name listed must exist in AllRows, which Q_ASSERT checks.
std::vector<TPropGroupDef> GroupsOfKind(TZqItemType kind)
{
    const auto rows = [](std::initializer_list<const char*> classes) {
        std::vector<const TPropDef*> out;
        for (const char* c : classes) {
            const TPropDef* d = FindRow(c);
            Q_ASSERT(d);
            out.push_back(d);
        }
        return out;
    };
    // Groups open expanded unless false is passed, as it is for position and borders.
    const auto G = [](const char* caption, std::vector<const TPropDef*> r, bool expanded = true) {
        return TPropGroupDef{QString::fromUtf8(caption), expanded, std::move(r)};
    };
    std::vector<TPropGroupDef> g;
    g.push_back(G("位置(mm)",
                  rows({"TProp_Item_LeftMargin", "TProp_Item_TopMargin", "TProp_Item_Width", "TProp_Item_Height",
                        "TProp_Item_Align", "TProp_Item_Locked"}),
                  false));
    // Called right after the position group, so borders is always the second group in any kind
    // that has it.
    const auto borders = [&] {
        g.push_back(G("边框",
                      rows({"TProp_Rect_LeftBorderWidth", "TProp_Rect_TopBorderWidth", "TProp_Rect_RightBorderWidth",
                            "TProp_Rect_BottomBorderWidth"}),
                      false));
    };
    // These rows are shared by several kinds. Because the kinds use the same TPropDef objects,
    // SameRow finds them equal at once by address.
    const char* bg = "TProp_Rect_BGColor";
    const char* tr = "TProp_Rect_Transparent";
    const char* print = "TProp_Item_PrintSelf";
    const char* visible = "TProp_Item_Visible";
    const char* required = "TProp_Item_NotAllowEmpty";
    const char* hint = "TProp_Item_Hint";
    const char* extra = "TProp_Item_Additional";
    switch (kind) {
    // Lines show neither border nor background rows.
    case itLine:
        g.push_back(G("线宽", rows({"TProp_Line_Width"})));
        g.push_back(G("杂项", rows({"TProp_Line_Name", print, visible, extra})));
        break;
    case itLabel:
        borders();
        g.push_back(G(
            "显示", rows({bg, tr, "TProp_Text_TextColor", "TProp_Text_HorzAlign", "TProp_Text_VertAlign",
                          "TProp_Text_TextSpace", "TProp_Text_LineSpace", "TProp_Text_Font", "TProp_Text_TextOrie"})));
        g.push_back(G("杂项", rows({"TProp_Label_Name", print, visible, extra})));
        break;
    case itEdit:
        borders();
        g.push_back(
            G("显示", rows({bg, tr, "TProp_Edit_TextColor", "TProp_Edit_TextOrie", "TProp_Edit_HorzAlign",
                            "TProp_Edit_VertAlign", "TProp_Edit_TextSpace", "TProp_Edit_LineSpace", "TProp_Edit_Font",
                            "TProp_Edit_RowCntAndFitMode", "TProp_Edit_Prefix", "TProp_Edit_Suffix"})));
        g.push_back(G("输入", rows({required, "TProp_Edit_ReadOnly", "TProp_Edit_OnlyDigit", "TProp_Edit_DataSource",
                                    "TProp_Edit_Group"})));
        g.push_back(G("数字处理方式", rows({"TProp_Edit_CurrencySymbol", "TProp_Edit_AutoUpper", "TProp_Edit_Decimal",
                                            "TProp_Edit_ThousandSplit", "TProp_Edit_HideZero"})));
        g.push_back(G("杂项", rows({"TProp_Edit_Name", print, "TProp_Edit_SaveToPrtRec", "TProp_Edit_SubTblName", hint,
                                    extra, "TProp_Edit_DefValue"})));
        break;
    case itSNEdit:
        borders();
        g.push_back(G("显示", rows({bg, tr, "TProp_SNEdit_TextColor", "TProp_SNEdit_TextOrie", "TProp_SNEdit_HorzAlign",
                                    "TProp_SNEdit_VertAlign", "TProp_SNEdit_TextSpace", "TProp_SNEdit_Font",
                                    "TProp_SNEdit_RowCntAndFitMode", "TProp_SNEdit_SNStyle"})));
        g.push_back(G("输入", rows({required, "TProp_SNEdit_ReadOnly"})));
        g.push_back(G("杂项", rows({"TProp_SNEdit_Name", print, "TProp_SNEdit_SaveToPrtRec", "TProp_SNEdit_SubTblName",
                                    hint, extra})));
        break;
    case itCombobox:
        borders();
        g.push_back(G("显示", rows({bg, tr, "TProp_ComboBox_TextColor", "TProp_ComboBox_HorzAlign",
                                    "TProp_ComboBox_VertAlign", "TProp_ComboBox_TextSpace", "TProp_ComboBox_LineSpace",
                                    "TProp_ComboBox_Font", "TProp_ComboBox_RowCntAndFitMode"})));
        g.push_back(G(
            "输入", rows({required, "TProp_ComboBox_ReadOnly", "TProp_ComboBox_DataSource", "TProp_ComboBox_Group"})));
        g.push_back(G("杂项", rows({"TProp_ComboBox_Name", print, "TProp_ComboBox_SaveToPrtRec",
                                    "TProp_ComboBox_SubTblName", hint, extra, "TProp_ComboBox_DefValue"})));
        break;
    case itDate:
        borders();
        g.push_back(G("显示", rows({bg, tr, "TProp_Date_TextColor", "TProp_Date_Font", "TProp_Date_Type",
                                    "TProp_Date_Format", "TProp_Date_IncludeTime"})));
        g.push_back(G("输入", rows({required, "TProp_Date_ReadOnly"})));
        g.push_back(G("杂项", rows({"TProp_Date_Name", print, "TProp_Date_PrintColumn", "TProp_Date_SaveToPrtRec",
                                    "TProp_Date_SubTblName", hint, extra})));
        break;
    // Amount boxes, capital amounts, barcodes, pictures, passwords and postal codes skip the
    // border group; HiddenFields hides their border widths.
    case itCurrency:
        g.push_back(G("显示", rows({bg, tr, "TProp_Currency_TextColor", "TProp_Currency_Font", "TProp_Currency_TinyAdj",
                                    "TProp_Currency_ShowCurrencyColumn", "TProp_Currency_ShowCurrencySign",
                                    "TProp_Currency_CurrencySign", "TProp_Currency_High", "TProp_Currency_Low",
                                    "TProp_Currency_ShowLimitation"})));
        g.push_back(G("输入", rows({required, "TProp_Currency_ReadOnly"})));
        g.push_back(G("杂项", rows({"TProp_Currency_Name", print, "TProp_Currency_FullPrint",
                                    "TProp_Currency_SaveToPrtRec", "TProp_Currency_SubTblName", hint, extra})));
        break;
    case itUpperCurrency:
        g.push_back(G("显示", rows({bg, tr, "TProp_UpperCurrency_TextColor", "TProp_UpperCurrency_Font",
                                    "TProp_UpperCurrency_High", "TProp_UpperCurrency_Low",
                                    "TProp_UpperCurrency_HideZero", "TProp_UpperCurrency_SealMode",
                                    "TProp_UpperCurrency_SealFont", "TProp_UpperCurrency_SealChar"})));
        g.push_back(G("输入", rows({required, "TProp_UpperCurrency_ReadOnly"})));
        g.push_back(G("杂项", rows({"TProp_UpperCurrency_Name", print, "TProp_UpperCurrency_SaveToPrtRec",
                                    "TProp_UpperCurrency_SubTblName", hint, extra})));
        break;
    case itBarcod:
        g.push_back(G("显示", rows({bg, tr})));
        g.push_back(G("条码", rows({"TProp_BarCode_Data", "TProp_BarCode_Typ"})));
        g.push_back(G("输入", rows({required, "TProp_Barcode_ReadOnly"})));
        g.push_back(G("杂项", rows({"TProp_BarCode_Name", print, "TProp_BarCode_SaveToPrtRec",
                                    "TProp_Barcode_SubTblName", hint, extra})));
        break;
    case itPicture:
        g.push_back(
            G("显示", rows({bg, tr, "TProp_Picture_Stretch", "TProp_Picture_HorzAlign", "TProp_Picture_VertAlign"})));
        g.push_back(G("图片", rows({"TProp_Picture_FileName"})));
        g.push_back(G("输入", rows({required, "TProp_Picture_DataSource", "TProp_Picture_Group"})));
        g.push_back(G("杂项", rows({"TProp_Picture_Name", print, visible, "TProp_Picture_SaveToPrtRec",
                                    "TProp_Picture_SubTblName", hint, extra})));
        break;
    case itPassword:
        g.push_back(
            G("显示", rows({bg, tr, "TProp_Password_Font", "TProp_Password_TextColor", "TProp_Password_Type"})));
        g.push_back(G("输入", rows({required, "TProp_Password_ReadOnly"})));
        g.push_back(G("杂项", rows({"TProp_Password_Name", print, "TProp_Password_SaveToPrtRec",
                                    "TProp_Password_SubTblName", hint, extra})));
        break;
    case itCheck:
        borders();
        g.push_back(G("显示", rows({"TProp_Check_SignStyle"})));
        g.push_back(G("输入", rows({"TProp_Check_Group", "TProp_Check_Checked"})));
        g.push_back(G("杂项", rows({"TProp_Check_Name", print, "TProp_Check_SaveToPrtRec", "TProp_Check_SubTblName",
                                    hint, extra})));
        break;
    case itPostalCode:
        g.push_back(G("显示", rows({bg, tr, "TProp_PostalCode_TextColor", "TProp_PostalCode_Font",
                                    "TProp_PostalCode_CellCount", "TProp_PostalCode_SpaceWidth"})));
        g.push_back(G("输入", rows({required, "TProp_PostalCode_ReadOnly", "TProp_PostalCode_DataSource",
                                    "TProp_PostalCode_Group"})));
        g.push_back(G("杂项", rows({"TProp_PostalCode_Name", print, "TProp_PostalCode_SaveToPrtRec",
                                    "TProp_PostalCode_SubTblName", hint, extra})));
        break;
    case itGrid:
        // Besides its name and print flag, the grid shows only transparency and its two adjust
        // rows.
        g.push_back(G("显示", rows({tr})));
        g.push_back(G("布局", rows({"TProp_Grid_AllowAdjustColWidth", "TProp_Grid_AllowAdjustRowHeight"})));
        g.push_back(G("杂项", rows({"TProp_Grid_Name", print})));
        break;
    default: // the rectangle and any other boxed item
        borders();
        g.push_back(G("显示", rows({bg, tr})));
        g.push_back(G("杂项", rows({"TProp_Rect_Name", print, visible, extra})));
        break;
    }
    return g;
}

// Gathers the stored field names that have no row in a kind's sheet, in three passes: fields
// hidden for every kind, common rows this kind leaves out, and kind-specific fields. A grid, for
// example, adds Visible, Hint, Additional and NotAllowEmpty, then TabOrder, BgColor and the four
// border widths.
QStringList HiddenFields(TZqItemType kind)
{
    // Every kind: the cross-out mark (a designer menu command), the reserved
    // extension fields, and the input order (the input order dialog).
    QStringList h = {QStringLiteral("NoPrint"),  QStringLiteral("ExtFlag1"), QStringLiteral("ExtFlag2"),
                     QStringLiteral("ExtFlag3"), QStringLiteral("ExtFlag4"), QStringLiteral("ExtFlag5"),
                     QStringLiteral("ExtText1"), QStringLiteral("ExtText2"), QStringLiteral("ExtText3"),
                     QStringLiteral("ExtText4"), QStringLiteral("ExtText5")};
    // Rows a kind does not show for the common fields.
    switch (kind) {
    case itLine:
    case itRect:
    case itLabel: h << QStringLiteral("Hint") << QStringLiteral("NotAllowEmpty"); break;
    // Pictures show every common row, Visible included.
    case itPicture: break;
    case itGrid:
        h << QStringLiteral("Visible") << QStringLiteral("Hint") << QStringLiteral("Additional")
          << QStringLiteral("NotAllowEmpty");
        break;
    case itCheck: h << QStringLiteral("Visible") << QStringLiteral("NotAllowEmpty"); break;
    // The remaining kinds show Hint and NotAllowEmpty but not Visible.
    default: h << QStringLiteral("Visible"); break;
    }
    // Kinds without the border group keep the border widths they were created with.
    switch (kind) {
    case itCurrency:
    case itUpperCurrency:
    case itBarcod:
    case itPicture:
    case itPassword:
    case itPostalCode:
        h << QStringLiteral("TopL") << QStringLiteral("LeftL") << QStringLiteral("BottomL") << QStringLiteral("RightL");
        break;
    case itCheck: // a check mark has no background of its own
        h << QStringLiteral("BgColor") << QStringLiteral("Transparent");
        break;
    default: break;
    }
    switch (kind) {
    case itLabel:
        h << QStringLiteral("Caption"); // typed on the page itself
        break;
    case itEdit: h << QStringLiteral("Value") << QStringLiteral("AutoZero") << QStringLiteral("TabOrder"); break;
    case itSNEdit: h << QStringLiteral("Value") << QStringLiteral("TabOrder"); break;
    case itCombobox:
        h << QStringLiteral("Value") << QStringLiteral("TabOrder") << QStringLiteral("SpareText")
          << QStringLiteral("Items"); // the choices: the designer's choice list command
        break;
    case itDate:
        // The column widths follow the mouse on the page; the caption width is measured.
        h << QStringLiteral("DateValue") << QStringLiteral("TabOrder") << QStringLiteral("ColWidth1")
          << QStringLiteral("ColWidth2") << QStringLiteral("ColWidth3") << QStringLiteral("LabelWidth");
        break;
    case itCurrency:
        h << QStringLiteral("Value") << QStringLiteral("TabOrder") << QStringLiteral("SpareByte1")
          << QStringLiteral("SpareByte2") << QStringLiteral("Limitation"); // the limit is picked in data entry
        break;
    case itUpperCurrency: h << QStringLiteral("Value") << QStringLiteral("TabOrder"); break;
    case itBarcod:
        // Check digit, angle and module width come from the creation defaults.
        h << QStringLiteral("TabOrder") << QStringLiteral("Checksum") << QStringLiteral("SpareByte1")
          << QStringLiteral("SpareByte2") << QStringLiteral("Angle") << QStringLiteral("Modul");
        break;
    case itPassword: h << QStringLiteral("Value") << QStringLiteral("TabOrder"); break;
    case itCheck: h << QStringLiteral("TabOrder"); break;
    case itPostalCode: h << QStringLiteral("Value") << QStringLiteral("TabOrder"); break;
    case itGrid:
        // The grid's own box is drawn by its cells; the toolbar edits them.
        h << QStringLiteral("TabOrder") << QStringLiteral("BgColor") << QStringLiteral("TopL")
          << QStringLiteral("LeftL") << QStringLiteral("BottomL") << QStringLiteral("RightL");
        break;
    default: break;
    }
    return h;
}

// Rows of different kinds are separate objects with their own class names, so equality is judged
// by content: caption, pattern, field names, choices and otherIsSecond. TProp_Edit_TextColor and
// TProp_SNEdit_TextColor therefore compare equal. The repaint flag is not compared.
bool SameRow(const TPropDef& a, const TPropDef& b)
{
    if (&a == &b)
        return true;
    if (a.caption != b.caption || a.pattern != b.pattern || a.fields.size() != b.fields.size()
        || a.choices.size() != b.choices.size() || a.otherIsSecond != b.otherIsSecond)
        return false;
    for (size_t i = 0; i < a.fields.size(); ++i)
        if (std::strcmp(a.fields[i], b.fields[i]) != 0)
            return false;
    for (size_t i = 0; i < a.choices.size(); ++i)
        if (a.choices[i].caption != b.choices[i].caption || a.choices[i].stored != b.choices[i].stored)
            return false;
    return true;
}

// Starts from the first item's groups. For each further item, a row is kept only if a group with
// the same caption in that item's kind holds a SameRow match. Name rows always go once there are
// two items, even of one kind, and groups left empty are dropped. A check box with a label keeps
// 位置, 边框 and the print row of 杂项, and loses 显示 and 输入.
std::vector<TPropGroupDef> SheetOf(const std::vector<TZqItem*>& items)
{
    if (items.empty())
        return {};
    std::vector<TPropGroupDef> sheet = GroupsOfKind(items.front()->Kind());
    if (items.size() == 1)
        return sheet;
    for (size_t k = 1; k < items.size(); ++k) {
        const std::vector<TPropGroupDef> other = GroupsOfKind(items[k]->Kind());
        for (TPropGroupDef& g : sheet) {
            std::erase_if(g.rows, [&](const TPropDef* d) {
                if (d->pattern == P::Name)
                    return true; // one name for several items makes no sense
                for (const TPropGroupDef& og : other)
                    if (og.caption == g.caption)
                        for (const TPropDef* od : og.rows)
                            if (SameRow(*d, *od))
                                return false;
                return true;
            });
        }
    }
    std::erase_if(sheet, [](const TPropGroupDef& g) { return g.rows.empty(); });
    return sheet;
}

QString ShownText(const TPropDef& def, TZqItem& item)
{
    // Reads the item's current fields; a field the item lacks throws from Field.
    switch (def.pattern) {
    case P::YesNo: return IntField(item, def.fields[0]) ? kYes : kNo;
    case P::Name: return item.Name();
    case P::Text:
    case P::Hint:
    case P::Additional: return TextField(item, def.fields[0]);
    case P::Millimetre:
    // Millimetre and postal-spacing rows store pixels and show millimetres.
    case P::PostalSpace: return MmText(static_cast<int>(IntField(item, def.fields[0])));
    case P::Integer: return QString::number(IntField(item, def.fields[0]));
    case P::Font: return FontText(TextField(item, def.fields[0]), *Field(item, def.fields[1]).r);
    case P::Colour:
        // Only the low 24 bits show, upper-case and zero-padded, so 0xFF00FF12 shows "#00FF12".
        return QStringLiteral("#%1").arg(IntField(item, def.fields[0]) & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
    case P::List: {
        const TFieldRef f = Field(item, def.fields[0]);
        // Text fields are compared as stored, numeric fields by their decimal code.
        const QString stored = f.t ? *f.t : QString::number(IntOf(f));
        for (const TPropChoice& c : def.choices)
            if (c.stored == stored)
                return c.caption;
        return stored; // a code no choice names (an old file): shown as it is
    }
    case P::DataSource: return DataSourceText(item);
    // Shown inside brackets; ApplyText accepts the text with or without them.
    case P::RowsAndFit: return u'(' + RowsFitText(IntField(item, "SingleLine"), IntField(item, "FitMode")) + u')';
    case P::Storage:
    case P::SerialRule:
    case P::TinyAdjust: return kDots;
    case P::PictureFile: return kJpeg;
    }
    return {};
}

QStringList PickList(const TPropDef& def)
{
    // Yes/no rows offer 是 and 否, list rows offer their captions in table order, and other patterns
    // get an empty list.
    if (def.pattern == P::YesNo)
        return {kYes, kNo};
    QStringList out;
    for (const TPropChoice& c : def.choices)
        out << c.caption;
    return out;
}

TPropResult ApplyText(const TPropDef& def, TZqItem& item, const QString& text)
{
    TPropResult res;
    // The text shown before any change. Patterns that skip unchanged input compare the typed text
    // with it.
    const QString before = ShownText(def, item);
    bool touched = false; // the row wrote something (the item may still be equal)
    switch (def.pattern) {
    case P::YesNo: {
        // Only the exact text 是 turns the field on; any other text, 否 included, turns it off.
        const bool on = text == kYes;
        const TFieldRef f = Field(item, def.fields[0]);
        // The field is written only when the on/off state differs, so retyping the shown value
        // changes nothing.
        if ((IntOf(f) != 0) != on) {
            if (auto* check = dynamic_cast<TZqCheck*>(&item); check && !std::strcmp(def.fields[0], "Checked"))
                check->SetChecked(on); // the value setter: groups and formulas follow
            else
                SetInt(f, on ? 1 : 0);
            touched = true;
        }
        break;
    }
    case P::Name:
        // Retyping the current name changes nothing.
        if (text != item.Name()) {
            item.SetName(text);
            touched = true;
        }
        break;
    case P::Text:
    case P::Hint:
    case P::Additional: {
        QString& field = TextField(item, def.fields[0]);
        if (field != text) {
            if (auto* bar = dynamic_cast<TZqBarcode*>(&item); bar && !std::strcmp(def.fields[0], "Data"))
                bar->SetValue(text); // refuses data its symbology cannot draw
            else
                field = text;
            touched = true;
        }
        break;
    }
    case P::Millimetre: {
        // Typed millimetres become pixels, and the field is written only when the pixel value
        // changes. Two texts that round to the same pixel leave the item untouched.
        const std::optional<double> mm = ParseNumber(text);
        if (!mm) {
            res.shown = text; // kept as typed; the item is unchanged
            return res;
        }
        const TFieldRef f = Field(item, def.fields[0]);
        const int old = *f.i, px = mmToPixels(*mm);
        if (px != old) {
            Guarded(
                item,
                [&] {
                    *f.i = px;
                    // SetBounds is called with the item's own fields, the new value included, so
                    // the item's placement follows the changed field. A CheckRanges refusal
                    // restores only the field.
                    item.SetBounds(QPoint(item.XPos, item.YPos), item.Width, item.Height);
                },
                [&] { *f.i = old; });
            touched = true;
        }
        break;
    }
    case P::PostalSpace:
    case P::Integer: {
        QString t = text;
        // Postal spacing may be typed with a bracketed note, so the text is cut at the first '(':
        // "2.00(mm)" parses as 2.00.
        if (def.pattern == P::PostalSpace && t.contains(u'('))
            t.truncate(t.indexOf(u'('));
        std::optional<int> v;
        // Integer rows take a whole number as typed; postal spacing is read as millimetres and
        // converted to pixels.
        if (def.pattern == P::Integer)
            v = ParseInt(t);
        else if (const std::optional<double> mm = ParseNumber(t))
            v = mmToPixels(*mm);
        const TFieldRef f = Field(item, def.fields[0]);
        const qint64 old = IntOf(f);
        // Unparsable text or an unchanged value writes nothing, and the row shows the current
        // value again.
        if (v && *v != old) {
            Guarded(
                item, [&] { SetInt(f, *v); }, [&] { SetInt(f, old); });
            touched = true;
        }
        break; // otherwise the current value is shown again
    }
    case P::List: {
        const TPropChoice* chosen = nullptr;
        // The last choice whose caption equals the text wins.
        for (const TPropChoice& c : def.choices)
            if (c.caption == text)
                chosen = &c;
        // Rows marked otherIsSecond take any unmatched text as the second choice, so such a row
        // needs at least two choices.
        if (!chosen && def.otherIsSecond)
            chosen = &def.choices[1];
        if (!chosen)
            break; // matches no choice: nothing changes
        const TFieldRef f = Field(item, def.fields[0]);
        // Amount boxes cannot be cut from a highest digit below the lowest: refused here rather than at printing.
        if (auto* amount = dynamic_cast<TZqBoxedAmount*>(&item)) {
            // The new bound is checked against the item's other bound before anything is written:
            // High 3 (十) with Low 4 (百) is refused.
            const bool high = !std::strcmp(def.fields[0], "High"), low = !std::strcmp(def.fields[0], "Low");
            const int code = chosen->stored.toInt();
            if ((high && code < amount->Low) || (low && code > amount->High))
                throw Error(QStringLiteral("最高位不能低于最低位"));
        }
        // Text fields take the stored string; numeric fields take its integer value.
        if (f.t) {
            if (*f.t != chosen->stored) {
                *f.t = chosen->stored;
                touched = true;
            }
        } else if (IntOf(f) != chosen->stored.toInt()) {
            SetInt(f, chosen->stored.toInt());
            touched = true;
        }
        break;
    }
    case P::Font: {
        // Font text must read name(sizept) with an unsigned size. "宋体(10.5pt)" sets the name 宋体
        // and the size 10.5, while "宋体(-9pt)" and "(9pt)" are refused.
        if (text == before)
            break;
        static const QRegularExpression re(QStringLiteral("^(.*)\\(([0-9]+(?:\\.[0-9]+)?)pt\\)$"));
        const QRegularExpressionMatch m = re.match(text.trimmed());
        if (!m.hasMatch() || m.captured(1).trimmed().isEmpty())
            throw Error(QStringLiteral("“%1”的格式应为 字体名(字号pt)").arg(def.caption));
        QString& name = TextField(item, def.fields[0]);
        double& size = *Field(item, def.fields[1]).r;
        const QString oldName = name;
        const double oldSize = size;
        // CheckRanges may refuse the new size, in which case both name and size go back.
        Guarded(
            item,
            [&] {
                name = m.captured(1).trimmed();
                size = m.captured(2).toDouble();
            },
            [&] {
                name = oldName;
                size = oldSize;
            });
        touched = true;
        break;
    }
    case P::Colour: {
        // Unchanged text skips even the format check, so an item whose colour shows as before is
        // left alone.
        if (text == before)
            break;
        static const QRegularExpression re(QStringLiteral("^#([0-9A-Fa-f]{6})$"));
        const QRegularExpressionMatch m = re.match(text.trimmed());
        if (!m.hasMatch())
            throw Error(QStringLiteral("“%1”的格式应为 #六位十六进制数").arg(def.caption));
        quint32& c = *Field(item, def.fields[0]).c;
        // The six typed digits replace the low 24 bits; the top byte of the stored colour is kept.
        c = (c & 0xFF000000u) | m.captured(1).toUInt(nullptr, 16);
        touched = true;
        break;
    }
    case P::DataSource: {
        const QString t = text.trimmed();
        // The trimmed text is compared with the shown text, so retyping the current source does
        // nothing.
        if (t == before)
            break;
        // Blank text or kDefaultSource clears both fields. "T | F" sets table T and field F, and
        // text without '|' sets the table alone.
        if (t.isEmpty() || t == kDefaultSource)
            SetDataSource(item, {}, {});
        else if (const qsizetype bar = t.indexOf(u'|'); bar >= 0)
            SetDataSource(item, t.left(bar).trimmed(), t.mid(bar + 1).trimmed());
        else
            SetDataSource(item, t, {});
        touched = true;
        break;
    }
    case P::RowsAndFit: {
        QString t = text.trimmed();
        // Brackets are stripped only when both are present.
        if (t.startsWith(u'(') && t.endsWith(u')'))
            t = t.mid(1, t.size() - 2);
        if (t == RowsFitText(IntField(item, "SingleLine"), IntField(item, "FitMode")))
            break;
        int single = -1, fit = -1;
        // The text is tried against all six combinations from RowsFitText, and text that matches
        // none is refused.
        for (int s = 0; s < 2; ++s)
            for (int f = 0; f < 3; ++f)
                if (t == RowsFitText(s, f)) {
                    single = s;
                    fit = f;
                }
        if (single < 0)
            throw Error(QStringLiteral("“%1”应为 单行或多行,按比例缩小、字体变窄或不缩小").arg(def.caption));
        // Several lines cannot narrow their glyphs to one line's width: the dialog refuses it too.
        if (single == 0 && fit == 1)
            throw Error(QStringLiteral("多行时不允许按宽度缩小！"));
        // Both fields are written directly, without CheckRanges.
        SetInt(Field(item, "SingleLine"), single);
        SetInt(Field(item, "FitMode"), fit);
        touched = true;
        break;
    }
    case P::Storage:
    case P::SerialRule:
    case P::TinyAdjust:
        // These rows can be set only in their dialogs. The text kDots is accepted back and changes
        // nothing.
        if (text != kDots)
            throw Error(QStringLiteral("“%1”只能在它的对话框中设置").arg(def.caption));
        break;
    case P::PictureFile: {
        if (text == kJpeg)
            break;
        auto* pic = dynamic_cast<TZqPicture*>(&item);
        // Items other than pictures ignore this row.
        if (!pic)
            break;
        // Anything else names a JPEG file to take (the command line's way of the open dialog).
        pic->SetPicture(false, mimeBase64Encode(ReadJpeg(text)));
        touched = true;
        break;
    }
    }
    // changed means the row wrote something, even if the value ended up the same. repaint is set
    // only when the row's own flag is set too. shown is read again so the caller sees the stored
    // value.
    res.changed = touched;
    res.repaint = touched && def.repaint;
    res.shown = ShownText(def, item);
    return res;
}

// The same text goes to every selected item inside one doc.Edit step, so a single undo restores
// all of them together.
TPropResult SetRowText(zqv::TZqDesignDoc& doc, const TPropDef& def, const std::vector<TZqItem*>& items,
                       const QString& text)
{
    TPropResult first;
    doc.Edit(def.caption, [&] {
        std::vector<QString> olds;
        for (size_t i = 0; i < items.size(); ++i) {
            TZqItem* it = items[i];
            // The old shown texts are what a failure types back into the items already done.
            olds.push_back(ShownText(def, *it));
            if (def.repaint)
                doc.RepaintItem(it); // the old place
            TPropResult r;
            try {
                // ApplyText may throw for any item; items after the failing one are never reached.
                r = ApplyText(def, *it, text);
            } catch (...) {
                // All or none: the items done so far take their old values back.
                for (size_t k = 0; k < i; ++k)
                    ApplyText(def, *items[k], olds[k]);
                throw;
            }
            if (r.repaint)
                doc.RepaintItem(it);
            // The result returned is the first item's, whose shown text the row displays.
            if (i == 0)
                first = r;
        }
    });
    return first;
}

TPropEditor EditorWith(const TPropDef& def, const TPropHooks& hooks)
{
    // Data-source, rows-and-fit and additional rows fall back to typed text when the host supplies
    // no hook for them.
    switch (def.pattern) {
    case P::DataSource: return hooks.DataSource ? peDialog : peTyped;
    case P::RowsAndFit: return hooks.RowsAndFit ? peDialog : peTyped;
    case P::Additional: return hooks.AdditionalData ? peDialog : peTyped;
    default: return EditorOf(def.pattern);
    }
}

// Opens the row's dialog once, preset from the first item, and on OK writes the answer into every
// item. Nothing is returned when the list is empty, the dialog is cancelled or the hook is
// missing.
std::optional<QString> EditRow(zqv::TZqDesignDoc& doc, const TPropDef& def, const std::vector<TZqItem*>& items,
                               TPropQuestions& ask, const TPropHooks& hooks)
{
    if (items.empty())
        return std::nullopt;
    TZqItem& first = *items.front();
    // Runs f on every item as one undoable step, repainting each.
    const auto forAll = [&](const std::function<void(TZqItem&)>& f) {
        doc.Edit(def.caption, [&] {
            for (TZqItem* it : items) {
                f(*it);
                if (def.repaint)
                    doc.RepaintItem(it);
            }
        });
        // The returned text is the first item's, read after the change.
        return std::optional<QString>(ShownText(def, first));
    };
    switch (def.pattern) {
    case P::Font: {
        // Only four-field font rows carry bold and italic.
        const bool styles = def.fields.size() > 2;
        TFontChoice start;
        start.name = TextField(first, def.fields[0]);
        // The dialog gets a whole, positive point size, so a stored 9.6 opens as 10. The chosen
        // size is held to 1..kMaxFontPoints when written.
        start.size = roundToInt(std::fabs(*Field(first, def.fields[1]).r));
        if (styles) {
            start.bold = IntField(first, def.fields[2]) != 0;
            start.italic = IntField(first, def.fields[3]) != 0;
        }
        const std::optional<TFontChoice> c = ask.ChooseFont(start, styles);
        if (!c)
            return std::nullopt;
        return forAll([&](TZqItem& it) {
            TextField(it, def.fields[0]) = c->name;
            *Field(it, def.fields[1]).r = std::clamp(c->size, 1, static_cast<int>(ZqLimits::kMaxFontPoints));
            if (styles) {
                SetInt(Field(it, def.fields[2]), c->bold ? 1 : 0);
                SetInt(Field(it, def.fields[3]), c->italic ? 1 : 0);
            }
        });
    }
    case P::Colour: {
        // The chosen value is stored as given, replacing all 32 bits, whereas typed colours keep
        // the top byte.
        const std::optional<quint32> c = ask.ChooseColor(static_cast<quint32>(IntField(first, def.fields[0])));
        if (!c)
            return std::nullopt;
        return forAll([&](TZqItem& it) { *Field(it, def.fields[0]).c = *c; });
    }
    case P::Hint: {
        QString text = first.Hint;
        if (!ask.InputText(QStringLiteral("请输入屏幕提示"), QString(), text))
            return std::nullopt;
        return forAll([&](TZqItem& it) { it.Hint = text; });
    }
    case P::Additional: {
        if (!hooks.AdditionalData)
            return std::nullopt;
        QString text = first.Additional;
        // The hook edits text in place and returns false when cancelled.
        if (!hooks.AdditionalData(first, text))
            return std::nullopt;
        // The returned text is kept in the item, not only shown.
        return forAll([&](TZqItem& it) { it.Additional = text; });
    }
    case P::DataSource: {
        if (!hooks.DataSource)
            return std::nullopt;
        // The dialog is preset from the first item's source. Link stores the chosen pair, Own
        // stores a trimmed table with no field, Unlink clears both, and Close changes nothing.
        const TDataSourceAnswer a = hooks.DataSource(first.DataSourceTable, first.DataSourceField);
        switch (a.action) {
        case TDataSourceAnswer::Close: return std::nullopt;
        case TDataSourceAnswer::Link: return forAll([&](TZqItem& it) { SetDataSource(it, a.table, a.field); });
        case TDataSourceAnswer::Own: return forAll([&](TZqItem& it) { SetDataSource(it, a.table.trimmed(), {}); });
        case TDataSourceAnswer::Unlink: return forAll([&](TZqItem& it) { SetDataSource(it, {}, {}); });
        }
        // Reached only for an action outside the four handled above.
        return std::nullopt;
    }
    case P::RowsAndFit: {
        if (!hooks.RowsAndFit)
            return std::nullopt;
        // The hook edits both bytes in place, preset from the first item; every item then gets the
        // same pair.
        quint8 single = static_cast<quint8>(IntField(first, "SingleLine"));
        quint8 fit = static_cast<quint8>(IntField(first, "FitMode"));
        if (!hooks.RowsAndFit(single, fit))
            return std::nullopt;
        forAll([&](TZqItem& it) {
            SetInt(Field(it, "SingleLine"), single);
            SetInt(Field(it, "FitMode"), fit);
        });
        return RowsFitText(single, fit); // after an edit the row shows it without brackets
    }
    case P::SerialRule: {
        if (!hooks.SerialRule)
            return std::nullopt;
        // Preset from the first item; every item then receives the same rule.
        TSerialRule rule{TextField(first, "Prefix"), TextField(first, "Suffix"),
                         static_cast<int>(IntField(first, "DigitCnt")), static_cast<int>(IntField(first, "Step")),
                         IntField(first, "NewForDay") != 0};
        if (!hooks.SerialRule(rule))
            return std::nullopt;
        // The prefix loses leading whitespace and the suffix trailing whitespace, matching how
        // TSNRuleModel stores them.
        static const QRegularExpression lead(QStringLiteral("^\\s+")), trail(QStringLiteral("\\s+$"));
        return forAll([&](TZqItem& it) {
            TFieldRef digits = Field(it, "DigitCnt");
            const int oldDigits = *digits.i;
            TextField(it, "Prefix") = QString(rule.prefix).remove(lead);
            TextField(it, "Suffix") = QString(rule.suffix).remove(trail);
            SetInt(Field(it, "Step"), rule.step);
            SetInt(Field(it, "NewForDay"), rule.newForDay ? 1 : 0);
            // Only the digit count passes through CheckRanges. A refused count is put back to the
            // item's old value before the error goes on.
            Guarded(
                it, [&] { *digits.i = rule.digits; }, [&] { *digits.i = oldDigits; });
        });
    }
    case P::TinyAdjust:
        // The dialog stores every spin at once, as undo steps of its own.
        if (!hooks.TinyAdjust)
            return std::nullopt;
        // Only the first item is adjusted, by the hook itself; no forAll step is opened here.
        hooks.TinyAdjust(first);
        return ShownText(def, first);
    case P::Storage:
        // The storage dialog works on the whole selection: asked once, not once per item.
        if (!hooks.StorageOptions)
            return std::nullopt;
        // Only the first item is passed to the hook; what it changes, and how it records undo, is
        // the hook's own.
        hooks.StorageOptions(first);
        return ShownText(def, first);
    case P::PictureFile: {
        // The file is read and encoded once, before any edit, so an unreadable or non-JPEG file
        // throws before any item changes. Items in the selection that are not pictures are
        // skipped.
        const QString file = ask.OpenFile(QStringLiteral("jpg 文件 (*.jpg);;jpeg 文件 (*.jpeg)"));
        if (file.isEmpty())
            return std::nullopt;
        const QByteArray data = mimeBase64Encode(ReadJpeg(file));
        return forAll([&](TZqItem& it) {
            if (auto* pic = dynamic_cast<TZqPicture*>(&it))
                pic->SetPicture(false, data);
        });
    }
    // Yes/no, list and typed patterns have no dialog here.
    default: return std::nullopt;
    }
}

} // namespace zqd
