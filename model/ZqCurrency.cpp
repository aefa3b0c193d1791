/*
 * Implements the two boxed amount items. The shared base turns typed text into a two-decimal
 * amount and checks it against the box count. Each kind then turns that amount into per-box texts,
 * which Draw, DisplayText and the fit checks all read. ValueCharacters yields the characters
 * rightmost first, BoxTexts places them and adds the currency sign or the seals, and Draw lays the
 * boxes out left to right with ShareWidths, so box k sits at width index n-1-k. IoRecord and
 * IoTail fix the order of fields in a stored record, and VisitProps exposes the same fields by
 * name.
 */
#include "ZqCurrency.h"

#include "ZqTemplate.h"
#include "base/Error.h"
#include "base/Gbk.h"
#include "base/NumberText.h"
#include "base/Rounding.h"
#include "draw/TextDraw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace zq;

namespace {

// IoTail compares the record version against this value. Only records past it read or write the
// TinyAdj widths, after everything else in the amount box record.
constexpr int kTinyAdj = 47875; // > : the amount box holds its twelve adjustments

// Indexed by digit place, from 0 for cents up to 11. The amount box prints these as its column
// captions.
const char16_t* const kPlaceNames[12] = {u"分", u"角", u"元", u"十", u"百", u"千",
                                         u"万", u"十", u"百", u"千", u"亿", u"十"};
// Uses the same indexing as kPlaceNames. The capital amount writes one of these after each
// numeral, on screen and in DisplayText.
const char16_t* const kCapitalUnits[12] = {u"分", u"角", u"元", u"拾", u"佰", u"仟",
                                           u"万", u"拾", u"佰", u"仟", u"亿", u"拾"};
// Indexed by digit value 0 to 9. BoxTexts picks the entry by subtracting '0' from the figure.
constexpr char16_t kCapitalDigits[] = u"零壹贰叁肆伍陆柒捌玖";

// Places outside 0 to 11 give the empty text, which drawCentred skips, so such a column gets no
// caption.
QString placeName(int place) { return place >= 0 && place < 12 ? QString::fromUtf16(kPlaceNames[place]) : QString(); }
QString capitalUnit(int place)
{
    return place >= 0 && place < 12 ? QString::fromUtf16(kCapitalUnits[place]) : QString();
}

// The amount with two decimals and without its point: "1234.5" -> "123450".
std::optional<QString> centsDigits(const QString& value)
{
    const std::optional<double> x = parseNumber(value);
    // A value that does not parse yields nullopt, so both ValueCharacters return an empty list and
    // the boxes stay blank.
    if (!x)
        return std::nullopt;
    // Rounding to two decimals happens in formatFixed before the point is dropped. A negative
    // amount keeps its minus sign, e.g. -1.5 gives "-150".
    return formatFixed(*x, 2).remove(u'.');
}

// The characters of a digit text from the right, the last `drop` ones left out.
QStringList fromRight(const QString& digits, int drop)
{
    QStringList out;
    // Starting `drop` characters from the end skips the lowest places. With Low 2, "123450" gives
    // 4, 3, 2, 1, so cents and tenths are cut, not rounded. A negative drop counts as 0, and a
    // drop past the length gives an empty list.
    for (qsizetype i = digits.size() - 1 - std::max(0, drop); i >= 0; --i)
        out.append(QString(digits[i]));
    return out;
}

// Maps a limitation name to the digit place it marks, 千 at 5 up to 十亿 at 11, in step with
// kPlaceNames. Any other text gives -1, which lies below every Low, so BoxTexts places no sign.
int limitationPlace(const QString& l)
{
    static const char16_t* const names[] = {u"千", u"万", u"十万", u"百万", u"千万", u"亿", u"十亿"};
    for (int i = 0; i < 7; ++i)
        if (l == QString::fromUtf16(names[i]))
            return 5 + i;
    return -1;
}

// Faces whose glyphs are symbols rather than letters. For these, the capital amount draws its seal
// as a shape instead of typesetting SealChar.
bool isSymbolFace(const QString& face)
{
    return face.startsWith(QStringLiteral("Wingdings"), Qt::CaseInsensitive)
           || face.startsWith(QStringLiteral("Webdings"), Qt::CaseInsensitive)
           || face.compare(QStringLiteral("Symbol"), Qt::CaseInsensitive) == 0;
}

void drawCentred(Canvas& dc, const QRect& r, const QString& text)
{
    // Empty text and zero-size rectangles are skipped before the text call.
    if (!text.isEmpty() && r.width() > 0 && r.height() > 0)
        DrawTextLine(dc, r, 2, text, 0, 1);
}

} // namespace

// ---------------------------------------------------------------- shared

int TZqBoxedAmount::BoxCount() const { return std::max(0, High - Low + 1); }

void TZqBoxedAmount::SetValue(const QString& text)
{
    if (text.isEmpty()) {
        // An empty text clears the amount, also one that stands at 0.00.
        if (!Value.isEmpty()) {
            Value.clear();
            ValueChanged(-1, -1);
        }
        return;
    }
    // plainNumberInput screens the text first. If it rejects the text, parsing is not tried and
    // the same not-an-amount error is thrown.
    const std::optional<QString> plain = plainNumberInput(text);
    const std::optional<double> parsed = plain ? parseNumber(*plain) : std::nullopt;
    if (!parsed)
        throw Error(QStringLiteral("“%1”只能填写金额，“%2”不是金额").arg(Name(), text));
    // A minus sign would take a box that carries a unit: −12345.6 would read as 负拾壹万….
    if (*parsed < 0)
        throw Error(QStringLiteral("“%1”不能填写负数金额：%2").arg(Name(), text));
    const double x = *parsed;
    // An amount equal to the current one returns without storing or notifying, with an empty value
    // counting as 0. So entering 0 into an empty item leaves it empty.
    if (x == parseNumber(Value).value_or(0.0))
        return;
    const QString v = formatFixed(x, 2);
    // The width check runs on the formatted value through the kind's own ValueCharacters. The
    // amount box strips leading zeros, so 0.05 needs one box. The capital amount keeps them, so
    // with Low 0 it needs three.
    const qsizetype need = ValueCharacters(v).size();
    if (need > BoxCount())
        throw Error(QStringLiteral("金额 %1 超出了“%2”的格子数（%3 位，只有 %4 格）")
                        .arg(text, Name())
                        .arg(need)
                        .arg(BoxCount()));
    // Value is replaced only after every check has passed, so a throw leaves the old amount in
    // place and sends no change notice.
    Value = v;
    ValueChanged(-1, -1);
}

QString TZqBoxedAmount::PrintProblem() const
{
    // SetValue refuses these cases, so this catches amounts that reached Value another way, such
    // as a loaded record. An unparsable value counts as 0 and passes.
    if (parseNumber(Value).value_or(0.0) < 0)
        return QStringLiteral("“%1”不能填写负数金额：%2").arg(Name(), Value);
    if (!ValueFits())
        return QStringLiteral("金额 %1 超出了“%2”的格子数（只有 %3 格）").arg(Value, Name()).arg(BoxCount());
    return {};
}

std::vector<int> TZqBoxedAmount::ShareWidths(int total, int count)
{
    std::vector<int> w;
    if (count <= 0)
        return w;
    // Example: 100 pixels over 3 boxes gives 33 each with 1 left over, and the rightmost box takes
    // it: {33, 33, 34}. A count of 0 or less yields an empty vector.
    const int each = total / count, extra = total % count;
    w.resize(static_cast<size_t>(count), each);
    // Box k counted from the right sits at index count-1-k.
    for (int k = 0; k < extra; ++k)
        w[static_cast<size_t>(count - 1 - k)] += 1;
    return w;
}

// ---------------------------------------------------------------- amount box

void TZqCurrency::InitDefaults()
{
    TZqFieldItem::InitDefaults();
    // High 10 and Low 0 give eleven boxes, from 分 up to 亿. TinyAdj is zeroed, so every place
    // starts with its plain share of the width.
    High = 10;
    Low = 0;
    SpareByte1 = 0;
    CurrencySign = QStringLiteral("￥");
    ShowCurrencySign = 1;
    ShowCurrencyColumn = 1;
    ShowLimitation = 0;
    Limitation.clear();
    FontName = QStringLiteral("宋体");
    Bold = Italic = 0;
    FontSize = -10;
    TextColor = 0;
    Value.clear();
    SaveToPrtRec = 1;
    ReadOnly = 0;
    TabOrder = -1;
    SpareByte2 = 0;
    FullPrint = 0;
    std::fill(std::begin(TinyAdj), std::end(TinyAdj), 0);
    Transparent = 0;
    PrintSelf = 1;
    Visible = 1;
}

void TZqCurrency::SetTinyAdj(int place, int pixels)
{
    // Places outside 0 to 11 are ignored, in step with TinyAdjOf, which reads them as 0.
    if (place >= 0 && place < 12)
        TinyAdj[place] = pixels;
}

QStringList TZqCurrency::ValueCharacters(const QString& value) const
{
    const std::optional<QString> d = centsDigits(value);
    if (!d)
        return {};
    // Leading zeros are stripped so that no zero stands left of the highest digit. With Low 0,
    // 0.05 becomes a single 5 in the cents box. 0.00 yields no characters at all, which BoxTexts
    // treats as an empty amount.
    qsizetype i = 0;
    while (i < d->size() && (*d)[i] == u'0')
        ++i;
    return fromRight(d->mid(i), Low);
}

QStringList TZqCurrency::BoxTexts() const
{
    const int n = BoxCount();
    QStringList boxes(n);
    const QStringList digits = ValueCharacters(Value);
    if (digits.size() > n)
        return boxes; // never printed cut
    for (qsizetype k = 0; k < digits.size(); ++k)
        boxes[k] = digits[k];
    // Writes the sign characters last-first into boxes from `from` leftwards, so a multi-character
    // sign reads correctly left to right. Characters that run past the leftmost box are dropped.
    auto putSign = [&](qsizetype from) {
        const QStringList sign = characters(CurrencySign);
        for (qsizetype s = sign.size() - 1, k = from; s >= 0 && k < n; --s, ++k)
            boxes[k] = sign[s];
    };
    // With digits, the sign goes straight left of the highest one: 123.45 with Low 0 fills boxes 0
    // to 4 and puts the sign in box 5. With no digits, a shown limitation puts the sign at its
    // place instead, e.g. 万 (place 6) goes in box 6 when Low is 0. Nothing is placed if that place
    // lies outside Low to High.
    if (!digits.isEmpty()) {
        if (ShowCurrencySign)
            putSign(digits.size());
    } else if (ShowLimitation) {
        const int p = limitationPlace(Limitation);
        if (p >= Low && p <= High)
            putSign(p - Low);
    }
    return boxes;
}

QString TZqCurrency::DisplayText() const
{
    // Boxes are joined leftmost first, and empty ones add nothing. So 123.45 with a one-character
    // sign reads as the sign followed by 12345.
    const QStringList boxes = BoxTexts();
    QString s;
    for (qsizetype k = boxes.size() - 1; k >= 0; --k)
        s += boxes[k];
    return s;
}

void TZqCurrency::Draw(Canvas& dc, int mode, const QRect&, int dy, int dx)
{
    if (mode == dmPrint && (PrintSelf == 0 || NoPrint))
        return;
    CanvasSaver keep(dc);
    const QRect r = DrawRect(mode, dy, dx);
    const int L = r.left(), T = r.top(), R = r.left() + r.width(), B = r.top() + r.height();
    dc.setClipRect(r);
    if (Transparent == 0 && mode != dmPrint)
        dc.fillSolid(r, BgColor);
    const LogFont font = Font();
    dc.setFont(font);
    dc.setTextColor(TextColor);
    dc.setBkTransparent(true);
    dc.setPen(Pen{});
    // Box lines and place captions always appear on screen, but on paper only with FullPrint.
    // Digits are drawn in every mode.
    const bool lines = mode != dmPrint || FullPrint;
    // The caption row is the font height tall. When ShowCurrencyColumn is set, the digits go below
    // it.
    const int fh = std::abs(font.height);
    const int n = BoxCount();
    // Widths are shared out of Width, not out of the clip rectangle, and then each place adds its
    // TinyAdj. The row may end up wider or narrower than the item, and the clip set above cuts any
    // overflow.
    std::vector<int> widths = ShareWidths(Width, n);
    for (int k = 0; k < n; ++k)
        widths[static_cast<size_t>(n - 1 - k)] += TinyAdjOf(Low + k);
    const QStringList boxes = BoxTexts();
    int x = L;
    // Columns run left to right, so i counts down from the highest place: k = n-1-i is the box
    // index and Low+k its digit place.
    for (int i = 0; i < n; ++i) {
        const int k = n - 1 - i, place = Low + k;
        const int w = widths[static_cast<size_t>(i)];
        QRect digitArea(x, T, w, B - T);
        if (ShowCurrencyColumn) {
            const QRect caption(x, T + 1, w, fh + 1);
            if (lines)
                drawCentred(dc, caption, placeName(place));
            digitArea = QRect(x, T + fh + 2, w, B - (T + fh + 2));
        }
        drawCentred(dc, digitArea, boxes[k]);
        // Each separator sits at the right edge of its box. The rightmost box gets none because
        // the outline closes it.
        if (lines && k > 0)
            dc.drawLine({x + w, T}, {x + w, B - 1});
        x += w;
    }
    if (lines) {
        if (ShowCurrencyColumn)
            dc.drawLine({L, T + fh + 1}, {R - 1, T + fh + 1});
        // The outline is a closed polyline one pixel inside the right and bottom edges, so it
        // stays within the clip.
        dc.drawPolyline({{L, B - 1}, {L, T}, {R - 1, T}, {R - 1, B - 1}, {L, B - 1}});
    }
    if ((mode == dmDesign || mode == dmInput) && ShowLimitation) {
        // The limitation marker: a small triangle in the bottom-right corner.
        Brush b;
        b.color = kBlack;
        dc.setBrush(b);
        dc.fillPolygon({{R - 1, B - 8}, {R - 1, B - 1}, {R - 8, B - 1}});
    }
    DrawNoPrintMark(dc, mode, r);
    dc.clearClip();
    DrawSelection(dc, mode);
}

void TZqCurrency::ResetValue()
{
    // Clearing goes through SetValue, so the change notice fires. The limitation name is cleared
    // too, but ShowLimitation keeps its setting.
    SetValue(QString());
    if (ShowLimitation)
        Limitation.clear();
}

void TZqCurrency::AppendValues(QList<TZqItemValue>& out) const
{
    TZqItemValue rec = MakeValueRecord();
    // The limitation travels in Extra only while it is shown. ApplyValues turns it back on when it
    // finds a non-empty Extra.
    if (ShowLimitation)
        rec.Extra = Limitation;
    out.append(rec);
}

void TZqCurrency::ApplyValues(const QList<TZqItemValue>& records)
{
    // Only the first record with this item's name is used. If SetValue throws on a bad amount, the
    // limitation is not applied.
    for (const TZqItemValue& v : records)
        if (v.Name == Name()) {
            SetValue(v.Value);
            if (!v.Extra.isEmpty()) {
                ShowLimitation = 1;
                Limitation = v.Extra;
            }
            return;
        }
}

void TZqCurrency::IoRecord(TZqFieldIO& io)
{
    // The order of these calls is the stored record layout. Moving one shifts every later field in
    // the record.
    io.u8(High);
    io.u8(Low);
    io.u8(SpareByte1);
    io.str(CurrencySign);
    io.u8(ShowCurrencySign);
    io.u8(ShowCurrencyColumn);
    io.u8(ShowLimitation);
    io.str(Limitation);
    io.str(FontName);
    io.u8(Bold);
    io.u8(Italic);
    io.ext80(FontSize);
    io.u32(TextColor);
    IoName(io);
    io.str(Value);
    io.u8(SaveToPrtRec);
    io.u8(ReadOnly);
    io.i32(TabOrder);
}

void TZqCurrency::IoTail(TZqFieldIO& io, int version)
{
    // SpareByte2 is present at every version. Storage data and FullPrint come only past kStorage,
    // and the twelve adjustments only past kTinyAdj, in place order 0 to 11.
    io.u8(SpareByte2);
    if (version > ZqVersion::kStorage) {
        IoStorage(io);
        io.u8(FullPrint);
    }
    if (version > kTinyAdj)
        for (int& a : TinyAdj)
            io.i32(a);
}

void TZqCurrency::VisitProps(TZqPropVisitor& v)
{
    // The property names match the field names. The adjustments are listed as TinyAdj0 to
    // TinyAdj11 by digit place.
    VisitItemProps(v);
    VisitRectProps(v);
    v.u8("High", High);
    v.u8("Low", Low);
    v.u8("SpareByte1", SpareByte1);
    v.text("CurrencySign", CurrencySign);
    v.u8("ShowCurrencySign", ShowCurrencySign);
    v.u8("ShowCurrencyColumn", ShowCurrencyColumn);
    v.u8("ShowLimitation", ShowLimitation);
    v.text("Limitation", Limitation);
    v.text("FontName", FontName);
    v.u8("Bold", Bold);
    v.u8("Italic", Italic);
    v.real("FontSize", FontSize);
    v.color("TextColor", TextColor);
    v.text("Value", Value);
    v.u8("SaveToPrtRec", SaveToPrtRec);
    v.u8("ReadOnly", ReadOnly);
    v.i32("TabOrder", TabOrder);
    v.u8("SpareByte2", SpareByte2);
    v.u8("FullPrint", FullPrint);
    static const char* const names[12] = {"TinyAdj0", "TinyAdj1", "TinyAdj2", "TinyAdj3", "TinyAdj4",  "TinyAdj5",
                                          "TinyAdj6", "TinyAdj7", "TinyAdj8", "TinyAdj9", "TinyAdj10", "TinyAdj11"};
    for (int i = 0; i < 12; ++i)
        v.i32(names[i], TinyAdj[i]);
    VisitStorageProps(v);
}

// ---------------------------------------------------------------- capital amount

const QString TZqUpperCurrency::kSeal = QStringLiteral("⊗");

void TZqUpperCurrency::InitDefaults()
{
    TZqFieldItem::InitDefaults();
    // High 8 and Low 0 give nine boxes, from 分 up to place 8, the 百万 place.
    High = 8;
    Low = 0;
    FontName = QStringLiteral("宋体");
    Bold = Italic = 0;
    FontSize = -10;
    TextColor = 0;
    Value.clear();
    SaveToPrtRec = 1;
    ReadOnly = 0;
    TabOrder = -1;
    HideZero = 1;
    SealMode = 0;
    // The default seal face starts with Wingdings, so by default Draw paints the seal with
    // DrawSealMark rather than typesetting SealChar.
    SealFontName = QStringLiteral("Wingdings 2");
    SealFontSize = 14;
    SealChar = QStringLiteral("U");
    Transparent = 0;
    TopL = LeftL = BottomL = RightL = 0;
    PrintSelf = 1;
    Visible = 1;
}

QStringList TZqUpperCurrency::ValueCharacters(const QString& value) const
{
    const std::optional<QString> d = centsDigits(value);
    if (!d)
        return {};
    // Unlike the amount box, leading zeros stay, so every place below the highest figure is
    // written. With Low 0, 12.30 gives 0, 3, 2, 1, and 0.05 gives 5, 0, 0.
    return fromRight(*d, Low);
}

QStringList TZqUpperCurrency::BoxTexts() const
{
    const int n = BoxCount();
    QStringList boxes(n);
    // With HideZero, a zero amount leaves every box blank, seal included. An unparsable value
    // reads as 0 here.
    if (Value.isEmpty() || (HideZero && parseNumber(Value).value_or(0.0) == 0))
        return boxes;
    const QStringList digits = ValueCharacters(Value);
    if (digits.size() > n)
        return boxes; // never printed cut
    for (qsizetype k = 0; k < digits.size(); ++k) {
        const QChar c = digits[k][0];
        // A figure maps to its capital numeral. Any other character, such as the minus sign of a
        // negative amount, is shown as 负.
        boxes[k] = c.isDigit() ? QString(QChar(kCapitalDigits[c.unicode() - u'0'])) : QStringLiteral("负");
    }
    // The first free box left of the amount always gets a seal, and with SealMode 1 every free box
    // does. For 12.30 in nine boxes, box 4 is sealed, or boxes 4 to 8 in mode 1. A full row leaves
    // no box for a seal.
    for (qsizetype k = digits.size(); k < n; ++k) {
        boxes[k] = kSeal;
        if (SealMode != 1)
            break;
    }
    return boxes;
}

QString TZqUpperCurrency::DisplayText() const
{
    const QStringList boxes = BoxTexts();
    QString s;
    // Each numeral is followed by the unit of its place, while a seal stands alone. 12.30 in nine
    // boxes gives ⊗壹拾贰元叁角零分.
    for (qsizetype k = boxes.size() - 1; k >= 0; --k) {
        if (boxes[k].isEmpty())
            continue;
        s += boxes[k];
        if (boxes[k] != kSeal)
            s += capitalUnit(Low + static_cast<int>(k));
    }
    return s;
}

void DrawSealMark(Canvas& dc, const QRect& box, Color color, int size)
{
    // The diameter is capped by both box sides less two pixels. Below 4 pixels nothing is drawn.
    const int d = std::min({size, box.width() - 2, box.height() - 2});
    if (d < 4)
        return;
    CanvasSaver keep(dc);
    const double cx = box.left() + box.width() / 2.0, cy = box.top() + box.height() / 2.0, rad = d / 2.0;
    Pen p;
    p.color = color;
    // The stroke grows with the mark, at about one eleventh of its diameter and at least one
    // pixel.
    p.width = std::max(1, roundToInt(d / 11.0));
    p.cap = Pen::Cap::Round;
    dc.setPen(p);
    std::vector<QPoint> ring;
    constexpr int kSteps = 36;
    // 37 points over 36 steps: the last one repeats the first at angle 2π, so the polyline closes.
    for (int i = 0; i <= kSteps; ++i) {
        const double a = 2 * std::numbers::pi * i / kSteps;
        ring.push_back(QPoint(roundToInt(cx + rad * std::cos(a)), roundToInt(cy + rad * std::sin(a))));
    }
    dc.drawPolyline(ring);
    // s is the offset of a point at 45° on the circle, so both strokes end on the ring.
    const double s = rad * std::numbers::sqrt2 / 2;
    dc.drawLine(QPoint(roundToInt(cx - s), roundToInt(cy - s)), QPoint(roundToInt(cx + s), roundToInt(cy + s)));
    dc.drawLine(QPoint(roundToInt(cx - s), roundToInt(cy + s)), QPoint(roundToInt(cx + s), roundToInt(cy - s)));
}

void TZqUpperCurrency::Draw(Canvas& dc, int mode, const QRect&, int dy, int dx)
{
    if (mode == dmPrint && PrintSelf == 0)
        return;
    CanvasSaver keep(dc);
    const QRect r = DrawRect(mode, dy, dx);
    const int L = r.left(), T = r.top(), B = r.top() + r.height();
    dc.setClipRect(r);
    if (Transparent == 0 && mode != dmPrint)
        dc.fillSolid(r, BgColor);
    const LogFont font = Font();
    dc.setFont(font);
    dc.setTextColor(TextColor);
    dc.setBkTransparent(true);
    const int n = BoxCount();
    // u is the width of one CJK character, used as the width of every unit column.
    const int u = dc.textExtent(QStringLiteral("啊")).width();
    // When the item cannot give each box its unit column, it shows a width warning instead of the
    // amount.
    if (Width < n * u) {
        drawCentred(dc, r.adjusted(1, 1, -1, -1), QStringLiteral("宽度不足"));
    } else if (n > 0) {
        // Only the width left after the unit columns is shared among the digit boxes.
        const std::vector<int> widths = ShareWidths(Width - n * u, n);
        const QStringList boxes = BoxTexts();
        int x = L;
        for (int i = 0; i < n; ++i) {
            const int k = n - 1 - i;
            const QRect digit(x, T, widths[static_cast<size_t>(i)], B - T);
            // Each unit column follows its digit box, so the row alternates digit and unit from
            // the highest place down.
            const QRect unit(digit.left() + digit.width(), T, u, B - T);
            if (boxes[k] == kSeal) {
                if (isSymbolFace(SealFontName) || SealChar.isEmpty()) {
                    // Symbol fonts are not at hand everywhere: the mark is drawn, not typeset.
                    DrawSealMark(dc, digit, TextColor, std::abs(pointsToPixels(SealFontSize)));
                } else {
                    CanvasSaver keepFont(dc);
                    // The seal face takes the item's Bold setting but is never italic.
                    dc.setFont(ItemFont(SealFontName, SealFontSize, Bold, false));
                    QRect at = digit;
                    // A seal character more than two pixels shorter than the box is moved down 2
                    // pixels before centring.
                    if (dc.textExtent(SealChar).height() < digit.height() - 2)
                        at.translate(0, 2);
                    drawCentred(dc, at, SealChar);
                }
            } else {
                drawCentred(dc, digit, boxes[k]);
            }
            // Unit columns are filled and captioned only on screen. On paper their space is left
            // blank.
            if (mode != dmPrint) {
                dc.fillSolid(unit, kButtonFace);
                drawCentred(dc, unit, capitalUnit(Low + k));
            }
            x = unit.left() + unit.width();
        }
    }
    DrawInputOutline(dc, mode, r);
    dc.clearClip();
    DrawSelection(dc, mode);
}

void TZqUpperCurrency::IoRecord(TZqFieldIO& io)
{
    // As in the amount box, this call order is the record layout.
    io.u8(High);
    io.u8(Low);
    io.str(FontName);
    io.u8(Bold);
    io.u8(Italic);
    io.ext80(FontSize);
    io.u32(TextColor);
    IoName(io);
    io.str(Value);
    io.u8(SaveToPrtRec);
    io.u8(ReadOnly);
    io.i32(TabOrder);
}

void TZqUpperCurrency::IoTail(TZqFieldIO& io, int version)
{
    // HideZero is present at every version. Storage data and the four seal settings come only past
    // kStorage.
    io.u8(HideZero);
    if (version > ZqVersion::kStorage) {
        IoStorage(io);
        io.u8(SealMode);
        io.str(SealFontName);
        io.ext80(SealFontSize);
        io.str(SealChar);
    }
}

void TZqUpperCurrency::VisitProps(TZqPropVisitor& v)
{
    VisitItemProps(v);
    VisitRectProps(v);
    v.u8("High", High);
    v.u8("Low", Low);
    v.text("FontName", FontName);
    v.u8("Bold", Bold);
    v.u8("Italic", Italic);
    v.real("FontSize", FontSize);
    v.color("TextColor", TextColor);
    v.text("Value", Value);
    v.u8("SaveToPrtRec", SaveToPrtRec);
    v.u8("ReadOnly", ReadOnly);
    v.i32("TabOrder", TabOrder);
    v.u8("HideZero", HideZero);
    v.u8("SealMode", SealMode);
    v.text("SealFontName", SealFontName);
    v.real("SealFontSize", SealFontSize);
    v.text("SealChar", SealChar);
    VisitStorageProps(v);
}
