/*
 * Dialog models that hold a dialog's field values, check them on OK and turn them into item fields
 * or pixel sizes, reporting problems through TDesignerQuestions instead of widgets.
 * TAssociateModel lists the data sources and resolves either a table and column or an own source
 * name. TNumStyleModel maps list positions to stored codes. TSNRuleModel repairs typed digit and
 * step boxes and trims the stored affixes. TPageSettingsModel converts millimetres to pixels and
 * validates the page size. Only SetTinyAdjLive writes to the design document, as an undoable edit.
 */
#include "designer/PropertyDialogs.h"

#include "base/Error.h"
#include "base/Gbk.h"
#include "base/Rounding.h"
#include "designer/DesignerQuestions.h"
#include "model/DataSources.h"
#include "model/ZqCurrency.h"
#include "model/ZqEdit.h"
#include "model/ZqSNEdit.h"
#include "model/ZqTemplate.h"
#include "view/DesignDoc.h"

#include <algorithm>

namespace {
const QString kTip = QStringLiteral("提示");

// Trimmed base-10 parse: " 12 " gives 12, while "1.5", "" or "abc" give nothing.
std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}
} // namespace

// ---- association

TAssociateModel::TAssociateModel(const TZqDataSources& sources, const QString& table, const QString& field)
    : m_sources(sources)
{
    // Tables holds the source names in source order, so a position in Tables is also a position
    // for m_sources.Item.
    for (int i = 0; i < sources.Count(); ++i)
        Tables.append(sources.Item(i)->Name);
    // A preselection needs both a table and a field. A table found with no matching column leaves
    // ColumnIndex at -1. A table not found leaves nothing chosen and the own page closed.
    if (!table.isEmpty() && !field.isEmpty()) {
        for (int i = 0; i < Tables.size(); ++i)
            if (zq::asciiLower(Tables[i]) == zq::asciiLower(table)) {
                // ChooseTable fills Columns and resets ColumnIndex, so the column search must come
                // after it.
                ChooseTable(i);
                for (int c = 0; c < Columns.size(); ++c)
                    if (zq::asciiLower(Columns[c]) == zq::asciiLower(field)) {
                        ColumnIndex = c;
                        break;
                    }
                break;
            }
    } else if (!table.isEmpty()) {
        // A table without a field is taken as an own source name, even when the name matches a
        // listed table.
        OwnName = table;
        OwnPage = true;
    }
}

void TAssociateModel::ChooseTable(int index)
{
    // Out-of-range positions, -1 included, clear the choice and empty Columns.
    TableIndex = index >= 0 && index < Tables.size() ? index : -1;
    Columns = TableIndex >= 0 ? m_sources.Item(TableIndex)->Fields : QStringList();
    ColumnIndex = -1;
}

bool TAssociateModel::Associate(TDesignerQuestions& q)
{
    // A blank own name is not refused outright: the user's yes closes the dialog, and ResultTable
    // then gives an empty table.
    if (OwnPage) {
        if (!OwnName.trimmed().isEmpty())
            return true;
        return q.AskYesNo(kTip, QStringLiteral("不输入自定义数据源的名称将关联到模板的默认数据源，继续吗？"));
    }
    // Both positions must be valid. Columns is checked again because a caller may set ColumnIndex
    // directly.
    if (TableIndex < 0 || ColumnIndex < 0 || ColumnIndex >= Columns.size()) {
        q.ShowInfo(kTip, QStringLiteral("请选择关联表名和列名！"));
        return false;
    }
    return true;
}

QString TAssociateModel::ResultTable() const
{
    if (OwnPage)
        return OwnName.trimmed();
    return TableIndex >= 0 ? Tables[TableIndex] : QString();
}

QString TAssociateModel::ResultField() const
{
    // The own page never yields a field.
    if (OwnPage || ColumnIndex < 0 || ColumnIndex >= Columns.size())
        return {};
    return Columns[ColumnIndex];
}

// ---- numeric style

const QStringList& TNumStyleModel::CurrencySymbols()
{
    static const QStringList s = {
        QStringLiteral("(无)"), QStringLiteral("￥"),   QStringLiteral("$"),    QStringLiteral("€"),
        QStringLiteral("RMB"),  QStringLiteral("USD"),  QStringLiteral("EUR"),  QStringLiteral("GPY"),
        QStringLiteral("HKD"),  QStringLiteral("AUD"),  QStringLiteral("$A"),   QStringLiteral("人民币"),
        QStringLiteral("美元"), QStringLiteral("欧元"), QStringLiteral("日元"), QStringLiteral("港币"),
        QStringLiteral("英镑"), QStringLiteral("法郎"), QStringLiteral("澳元")};
    return s;
}

const QStringList& TNumStyleModel::UpperStyles()
{
    static const QStringList s = {
        QStringLiteral("不大写"),        QStringLiteral("人民币(元)"),    QStringLiteral("人民币(圆)"),
        QStringLiteral("英文(样1)"),     QStringLiteral("英文(样2)"),     QStringLiteral("英文(样3)"),
        QStringLiteral("美元中文(样1)"), QStringLiteral("美元中文(样2)"), QStringLiteral("大写数字")};
    return s;
}

const QStringList& TNumStyleModel::Decimals()
{
    static const QStringList s = {QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                  QStringLiteral("3"),  QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")};
    return s;
}

int TNumStyleModel::UpperCode(int index)
{
    // Maps list positions to AutoUpper codes that are not in list order: position 2 ("人民币(圆)")
    // stores 8, and positions 3 to 8 store 2 to 7. Positions outside the list give 0.
    static const int codes[] = {0, 1, 8, 2, 3, 4, 5, 6, 7};
    return index >= 0 && index < int(std::size(codes)) ? codes[index] : 0;
}

void TNumStyleModel::ApplyTo(TZqEdit& edit) const
{
    edit.OnlyDigit = OnlyDigit ? 1 : 0;
    // Position 0 "(无)" and positions outside the list store an empty symbol.
    edit.CurrencySymbol = CurrencyIndex > 0 && CurrencyIndex < CurrencySymbols().size()
                              ? CurrencySymbols()[CurrencyIndex]
                              : QString();
    edit.AutoUpper = static_cast<quint8>(UpperCode(UpperIndex));
    // The Decimals list starts at "-1", so the stored count is the position less one: position 3
    // stores 2. Outside the list gives -1.
    edit.Decimal = DecimalIndex >= 0 && DecimalIndex < Decimals().size() ? DecimalIndex - 1 : -1;
    edit.ThousandSplit = ThousandSplit ? 1 : 0;
    edit.HideZero = HideZero ? 1 : 0;
}

// ---- row count

void TRowCountModel::Preset(quint8 singleLine, quint8 fitMode)
{
    SingleLine = singleLine != 0;
    // Any stored mode above 1 becomes 2, so 7 shows as 不缩小.
    FitMode = fitMode <= 1 ? fitMode : 2;
}

bool TRowCountModel::Accept(TDesignerQuestions& q)
{
    // Several lines with width shrinking (mode 1) are refused; the other five combinations pass.
    if (!SingleLine && FitMode == 1) {
        q.ShowInfo(kTip, QStringLiteral("多行时不允许按宽度缩小！"));
        return false;
    }
    return true;
}

// ---- fine adjustment

QStringList TinyAdjCaptions()
{
    return {QStringLiteral("十亿："), QStringLiteral("亿："), QStringLiteral("千万："), QStringLiteral("百万："),
            QStringLiteral("十万："), QStringLiteral("万："), QStringLiteral("千："),   QStringLiteral("百："),
            QStringLiteral("拾："),   QStringLiteral("元："), QStringLiteral("角："),   QStringLiteral("分：")};
}

void SetTinyAdjLive(zqv::TZqDesignDoc& doc, TZqCurrency& item, int place, int pixels)
{
    // A fixed merge key passed to Edit, so that successive spins join one undo step.
    constexpr int kTinyAdjMerge = 0x5A01;
    doc.Edit(
        QStringLiteral("单元格宽度微调"),
        [&] {
            // Repainting both before and after the change covers the old cell positions as well as
            // the new ones.
            doc.RepaintItem(&item);
            // Offsets are held to -9..9 pixels, so 12 becomes 9.
            item.SetTinyAdj(place, std::clamp(pixels, -9, 9));
            doc.RepaintItem(&item);
        },
        kTinyAdjMerge);
}

// ---- serial-number rule

bool TSNRuleModel::DigitsChanged(TDesignerQuestions& q)
{
    const std::optional<int> n = wholeNumber(DigitText);
    // A non-number resets the box to "4". An out-of-range count is set to the nearer bound: 1
    // becomes "2" and 15 becomes "8".
    if (!n) {
        q.ShowInfo(QString(), QStringLiteral("位数输入错误！"));
        DigitText = QStringLiteral("4");
        return false;
    }
    if (*n < 2 || *n > 8) {
        q.ShowInfo(QString(), QStringLiteral("位数必须在2~8之间！"));
        DigitText = *n < 2 ? QStringLiteral("2") : QStringLiteral("8");
        return false;
    }
    return true;
}

void TSNRuleModel::StepChanged(TDesignerQuestions& q)
{
    // Any whole number passes, 0 and negatives included; anything else resets the box to "1".
    if (!wholeNumber(StepText)) {
        q.ShowInfo(QString(), QStringLiteral("步长输入错误！"));
        StepText = QStringLiteral("1");
    }
}

// These are the fallbacks when the text is not a whole number: 4 digits and step 1.
int TSNRuleModel::DigitCount() const { return wholeNumber(DigitText).value_or(4); }
int TSNRuleModel::StepValue() const { return wholeNumber(StepText).value_or(1); }

QString TSNRuleModel::StoredPrefix() const
{
    qsizetype i = 0;
    // Only leading blanks are dropped, so "  No. " is stored as "No. ".
    while (i < Prefix.size() && Prefix[i].isSpace())
        ++i;
    return Prefix.mid(i);
}

QString TSNRuleModel::StoredSuffix() const
{
    qsizetype n = Suffix.size();
    while (n > 0 && Suffix[n - 1].isSpace())
        --n;
    return Suffix.left(n);
}

QString TSNRuleModel::Preview(double today) const
{
    // A throwaway serial item, built from the trimmed affixes, shows what counter 1 prints. Step
    // and NewForDay play no part in this preview.
    TZqSNEdit sn;
    sn.Prefix = StoredPrefix();
    sn.Suffix = StoredSuffix();
    sn.DigitCnt = DigitCount();
    sn.Value = QStringLiteral("1");
    return sn.GetTextOn(today);
}

QString TSNRuleModel::InsertMark(const QString& text, int start, int length, const QString& mark)
{
    // Start is clamped into the text and length into what remains. For "AB", start 5 and length 3
    // become 2 and 0, so the mark is appended.
    start = std::clamp(start, 0, int(text.size()));
    length = std::clamp(length, 0, int(text.size()) - start);
    return text.left(start) + mark + text.mid(start + length);
}

// ---- page settings

int TPageSettingsModel::PixelsToMm(int pixels) { return zq::roundToInt(pixels / 3.779527559055); }
// Both conversions use the same factor and round to the nearest whole number: 100 mm gives 377.95,
// stored as 378 pixels.
int TPageSettingsModel::MmToPixels(int mm) { return zq::roundToInt(mm * 3.779527559055); }

std::optional<std::pair<int, int>> TPageSettingsModel::Accept(TDesignerQuestions& q)
{
    const std::optional<int> w = wholeNumber(WidthText), h = wholeNumber(HeightText);
    // A page of no size cannot be designed or printed: refused like a non-number.
    if (w && h && *w > 0 && *h > 0) {
        // CheckPageSize may refuse sizes the template cannot take. Its message is then shown and
        // the typed text is kept, unlike the non-number case below.
        const int pw = MmToPixels(*w), ph = MmToPixels(*h);
        try {
            CheckPageSize(pw, ph);
            return std::make_pair(pw, ph);
        } catch (const zq::Error& e) {
            q.ShowInfo(kTip, e.message());
            return std::nullopt;
        }
    }
    // Non-numbers and sizes of zero or less empty both boxes before the message is shown.
    WidthText.clear();
    HeightText.clear();
    q.ShowInfo(kTip, QStringLiteral("模板的宽度和高度必须是整数类型！"));
    return std::nullopt;
}
