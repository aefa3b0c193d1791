/*
 * Three small field items that follow one pattern. A setter checks or normalises the value, stores
 * it, and calls ValueChanged only on a real change. Draw paints into DrawRect, with outlines,
 * dividers and captions only off paper. IoRecord and IoTail list the stored fields in file order,
 * with later fields gated by version. The password and postal items split their box into cells and
 * put one character per cell, taking the first characters that fit.
 */
#include "ZqSmallInputs.h"

#include "base/Error.h"
#include "base/Gbk.h"
#include "base/Rounding.h"
#include "draw/TextDraw.h"

#include <algorithm>

using namespace zq;

namespace {

// Postal codes read their data-source link and group only for versions strictly above this value.
constexpr int kPostalDataSource = 47874; // > : postal codes hold a data-source link and group
// More boxes than this only come from a damaged file; such an item shows no boxes.
constexpr int kMaxCells = 1000;
// Type 0 has two rows of six cells.
constexpr int kPasswordBoxes = 12;

void drawCentred(Canvas& dc, const QRect& r, const QString& text)
{
    // Empty text and a box with no area draw nothing.
    if (!text.isEmpty() && r.width() > 0 && r.height() > 0)
        DrawTextLine(dc, r, 2, text, 0, 1);
}

void blackPen(Canvas& dc)
{
    Pen p;
    p.color = kBlack;
    dc.setPen(p);
}

} // namespace

// ---------------------------------------------------------------- password

void TZqPassword::InitDefaults()
{
    TZqFieldItem::InitDefaults();
    Type = 0;
    FontName = QStringLiteral("宋体");
    Bold = Italic = 0;
    FontSize = -10;
    TextColor = 0;
    Value.clear();
    SaveToPrtRec = 1;
    ReadOnly = 0;
    TabOrder = -1;
    Transparent = 0;
    PrintSelf = 1;
    Visible = 1;
}

void TZqPassword::SetValue(const QString& value)
{
    // A payment password is digits; two rows of boxes hold twelve of them.
    QString text;
    // Each character is checked. ASCII digits pass, full-width digits map to ASCII ("１２3" becomes
    // "123"), and anything else throws before Value is touched.
    for (QChar c : value) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            text += c;
        else if (u >= 0xFF10 && u <= 0xFF19)
            text += QChar(u'0' + (u - 0xFF10));
        else
            throw Error(QStringLiteral("“%1”只能填写数字密码：%2").arg(Name(), value));
    }
    // The length limit applies to type 0 only; type 1 accepts any number of digits.
    if (Type == 0 && text.size() > kPasswordBoxes)
        throw Error(QStringLiteral("密码 %1 超出了“%2”的格子数（%3 位，只有 %4 格）")
                        .arg(value, Name())
                        .arg(text.size())
                        .arg(kPasswordBoxes));
    if (text == Value)
        return;
    Value = text;
    ValueChanged(-1, -1);
}

QString TZqPassword::PrintProblem() const
{
    // Values read from a file bypass SetValue, so an over-long type 0 password is reported here
    // rather than rejected.
    if (Type == 0 && characters(Value).size() > kPasswordBoxes)
        return QStringLiteral("密码 %1 超出了“%2”的格子数（只有 %3 格）").arg(Value, Name()).arg(kPasswordBoxes);
    return {};
}

// Type 1 shows the whole value; type 0 shows the first twelve characters, one per cell.
QString TZqPassword::DisplayText() const { return Type == 1 ? Value : FirstCharacters(Value, 12).join(QString()); }

void TZqPassword::Draw(Canvas& dc, int mode, const QRect&, int dy, int dx)
{
    if (mode == dmPrint && PrintSelf == 0)
        return;
    CanvasSaver keep(dc);
    const QRect r = DrawRect(mode, dy, dx);
    const int L = r.left(), T = r.top(), R = r.left() + r.width(), B = r.top() + r.height();
    dc.setClipRect(r);
    if (Transparent == 0 && mode != dmPrint)
        dc.fillSolid(r, BgColor);
    dc.setFont(ItemFont(FontName, FontSize, Bold, Italic));
    dc.setTextColor(TextColor);
    dc.setBkTransparent(true);
    blackPen(dc);
    const bool screen = mode != dmPrint;
    // The outline, dividers and captions are drawn only off paper; printing shows just the
    // characters.
    if (screen)
        dc.drawPolyline({{L, B - 1}, {L, T}, {R - 1, T}, {R - 1, B - 1}, {L, B - 1}});
    if (Type == 1) {
        // Type 1 splits the box at half height, with the caption above and the value below.
        const int mid = T + (B - T) / 2;
        if (screen) {
            dc.drawLine({L, mid}, {R - 1, mid});
            drawCentred(dc, QRect(L, T, R - L, mid - T), QStringLiteral("须填密码"));
        }
        drawCentred(dc, QRect(L, mid, R - L, B - mid), Value);
    } else {
        // Each row is a third of the height, so the two rows fill the top two thirds. The six
        // cells are Width/7 wide, and the caption column takes the rest: Width 75 gives cells of
        // 10 and a caption column of 15.
        const int h = (B - T) / 3, c = Width / 7, f = Width - 6 * c;
        const QStringList chars = FirstCharacters(Value, 12);
        for (int row = 0; row < 2; ++row) {
            const int top = T + row * h;
            if (screen) {
                drawCentred(dc, QRect(L, top, f, h), row == 0 ? QStringLiteral("密") : QStringLiteral("码"));
                dc.drawLine({L + f, top}, {L + f, top + h});
            }
            for (int col = 0; col < 6; ++col) {
                const int left = L + f + col * c;
                // Cells fill left to right, first row then second, so character i sits in row i/6,
                // column i%6.
                const int i = row * 6 + col;
                if (i < chars.size())
                    drawCentred(dc, QRect(left, top, c, h), chars[i]);
                if (screen && col < 5)
                    dc.drawLine({left + c, top}, {left + c, top + h});
            }
        }
        if (screen) {
            // The line between the rows starts after the caption column, so the two caption
            // characters share one undivided column. The lower line spans the full width.
            dc.drawLine({L + f, T + h}, {R - 1, T + h});
            dc.drawLine({L, T + 2 * h}, {R - 1, T + 2 * h});
        }
    }
    dc.clearClip();
    DrawSelection(dc, mode);
}

// Password records store font and colour before the name, unlike the other two kinds. Changing
// this order would misread existing files.
void TZqPassword::IoRecord(TZqFieldIO& io)
{
    io.u8(Type);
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

void TZqPassword::IoTail(TZqFieldIO& io, int version)
{
    if (version > ZqVersion::kStorage)
        IoStorage(io);
}

void TZqPassword::VisitProps(TZqPropVisitor& v)
{
    VisitItemProps(v);
    VisitRectProps(v);
    v.u8("Type", Type);
    v.text("FontName", FontName);
    v.u8("Bold", Bold);
    v.u8("Italic", Italic);
    v.real("FontSize", FontSize);
    v.color("TextColor", TextColor);
    v.text("Value", Value);
    v.u8("SaveToPrtRec", SaveToPrtRec);
    v.u8("ReadOnly", ReadOnly);
    v.i32("TabOrder", TabOrder);
    VisitStorageProps(v);
}

// ---------------------------------------------------------------- check

void TZqCheck::InitDefaults()
{
    TZqFieldItem::InitDefaults();
    SignStyle = 0;
    Checked = 1;
    CheckGroup.clear();
    SaveToPrtRec = 1;
    TabOrder = -1;
    Transparent = 0;
    PrintSelf = 1;
    Visible = 1;
}

bool TZqCheck::IsCheckedText(const QString& text)
{
    // The two Chinese words must match exactly, and the rest match in any ASCII letter case. Any
    // other text, empty included, unchecks the box.
    if (text == QStringLiteral("勾选") || text == QStringLiteral("是"))
        return true;
    const QString u = asciiUpper(text);
    return u == u"Y" || u == u"YES" || u == u"TRUE";
}

void TZqCheck::SetChecked(bool flag)
{
    if ((Checked != 0) == flag)
        return;
    Checked = flag ? 1 : 0;
    ValueChanged(-1, -1);
}

QString TZqCheck::GetValueText() const { return Checked ? QStringLiteral("True") : QStringLiteral("False"); }

QString TZqCheck::DisplayText() const
{
    if (!Checked)
        return {};
    return SignStyle == 1 ? QStringLiteral("×") : QStringLiteral("√");
}

void DrawCheckSign(Canvas& dc, const QRect& sq, int signStyle, bool onWhite)
{
    if (sq.width() <= 0)
        return;
    CanvasSaver keep(dc);
    if (onWhite)
        dc.fillSolid(sq, kWhite);
    const double s = sq.width();
    // Points are fractions of the square's side, so the sign scales with it. Only the width is
    // read, so callers pass a square.
    auto at = [&](double x, double y) { return QPoint(sq.left() + roundToInt(x * s), sq.top() + roundToInt(y * s)); };
    Brush b;
    b.color = kBlack;
    dc.setBrush(b);
    if (signStyle == 1)
        dc.fillPolygon({at(0.12, 0.24), at(0.24, 0.12), at(0.5, 0.38), at(0.76, 0.12), at(0.88, 0.24), at(0.62, 0.5),
                        at(0.88, 0.76), at(0.76, 0.88), at(0.5, 0.62), at(0.24, 0.88), at(0.12, 0.76), at(0.38, 0.5)});
    else
        dc.fillPolygon(
            {at(0.08, 0.52), at(0.22, 0.38), at(0.40, 0.56), at(0.78, 0.14), at(0.92, 0.28), at(0.40, 0.86)});
}

void TZqCheck::Draw(Canvas& dc, int mode, const QRect&, int dy, int dx)
{
    if (mode == dmPrint && PrintSelf == 0)
        return;
    CanvasSaver keep(dc);
    const QRect r = DrawRect(mode, dy, dx);
    if (Checked) {
        // Inset by one pixel, then the largest centred square. A box under 2 pixels in either
        // direction gives side 0, and DrawCheckSign returns at once.
        const QRect in = r.adjusted(1, 1, -1, -1);
        const int side = std::max(0, std::min(in.width(), in.height()));
        const QRect sq(in.left() + (in.width() - side) / 2, in.top() + (in.height() - side) / 2, side, side);
        DrawCheckSign(dc, sq, SignStyle);
    }
    DrawInputOutline(dc, mode, r);
    DrawSelection(dc, mode);
}

void TZqCheck::IoRecord(TZqFieldIO& io)
{
    IoName(io);
    io.u8(SignStyle);
    io.u8(Checked);
    io.str(CheckGroup);
    io.u8(SaveToPrtRec);
    io.i32(TabOrder);
}

void TZqCheck::IoTail(TZqFieldIO& io, int version)
{
    if (version > ZqVersion::kStorage)
        IoStorage(io);
}

void TZqCheck::VisitProps(TZqPropVisitor& v)
{
    VisitItemProps(v);
    VisitRectProps(v);
    v.u8("SignStyle", SignStyle);
    v.u8("Checked", Checked);
    v.text("CheckGroup", CheckGroup);
    v.u8("SaveToPrtRec", SaveToPrtRec);
    v.i32("TabOrder", TabOrder);
    VisitStorageProps(v);
}

// ---------------------------------------------------------------- postal code

void TZqPostalCode::InitDefaults()
{
    TZqFieldItem::InitDefaults();
    Value.clear();
    SaveToPrtRec = 1;
    FontName = QStringLiteral("宋体");
    Bold = Italic = 0;
    FontSize = -10;
    TextColor = 0;
    CellCount = 6;
    SpaceWidth = 0;
    ReadOnly = 0;
    TabOrder = -1;
    Transparent = 0;
    PrintSelf = 1;
    Visible = 1;
}

void TZqPostalCode::SetValue(const QString& text)
{
    if (text == Value)
        return;
    Value = text;
    ValueChanged(-1, -1);
}

std::vector<std::pair<int, int>> TZqPostalCode::Boxes() const
{
    std::vector<std::pair<int, int>> out;
    // A negative SpaceWidth counts as 0. The 64-bit values keep (n - 1) * s from overflowing.
    const qint64 n = CellCount, s = std::max(0, SpaceWidth);
    // Every box needs three pixels; this also bounds the count by the width.
    if (n <= 0 || n > kMaxCells || Width < (n - 1) * s + 3 * n)
        return out;
    const qint64 free = Width - (n - 1) * s;
    // The spare width is split evenly, and the remainder goes one pixel each to the first boxes.
    // Width 62, 6 boxes and gap 2 leave 52, so b = 8 and wider = 4, giving box widths 9, 9, 9, 9,
    // 8, 8.
    const qint64 b = free / n, wider = free % n;
    // Box edges are in item coordinates starting at XPos; Draw shifts them onto the drawn rect.
    qint64 left = XPos;
    for (qint64 i = 0; i < n; ++i) {
        const qint64 w = b + (i < wider ? 1 : 0);
        out.emplace_back(static_cast<int>(left), static_cast<int>(w));
        left += w + s;
    }
    return out;
}

QString TZqPostalCode::DisplayText() const
{
    return FirstCharacters(Value, static_cast<int>(Boxes().size())).join(QString());
}

void TZqPostalCode::Draw(Canvas& dc, int mode, const QRect&, int dy, int dx)
{
    if (mode == dmPrint && PrintSelf == 0)
        return;
    CanvasSaver keep(dc);
    const QRect r = DrawRect(mode, dy, dx);
    const int L = r.left(), T = r.top(), R = r.left() + r.width(), B = r.top() + r.height();
    dc.setClipRect(r);
    if (Transparent == 0 && mode != dmPrint)
        dc.fillSolid(r, BgColor);
    dc.setFont(ItemFont(FontName, FontSize, Bold, Italic));
    dc.setTextColor(TextColor);
    dc.setBkTransparent(true);
    blackPen(dc);
    const bool screen = mode != dmPrint;
    const std::vector<std::pair<int, int>> boxes = Boxes();
    if (boxes.empty()) {
        drawCentred(dc, r, QStringLiteral("宽度不足"));
    } else {
        const QStringList chars = FirstCharacters(Value, static_cast<int>(boxes.size()));
        // Converts the XPos-based box edges from Boxes into the coordinates of r.
        const int shift = r.left() - XPos;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const int left = boxes[i].first + shift, right = left + boxes[i].second;
            if (static_cast<qsizetype>(i) < chars.size())
                drawCentred(dc, QRect(left, T, right - left, B - T), chars[static_cast<qsizetype>(i)]);
            if (!screen)
                continue;
            // With a gap, each box gets its own outline. Without one, single lines between the
            // boxes and one outer frame share edges.
            if (SpaceWidth > 0)
                dc.drawPolyline({{left, T}, {right - 1, T}, {right - 1, B - 1}, {left, B - 1}, {left, T}});
            else if (i + 1 < boxes.size())
                dc.drawLine({right, T}, {right, B});
        }
        if (screen && SpaceWidth <= 0)
            dc.drawPolyline({{L, B - 1}, {L, T}, {R - 1, T}, {R - 1, B - 1}, {L, B - 1}});
    }
    dc.clearClip();
    DrawSelection(dc, mode);
}

void TZqPostalCode::IoRecord(TZqFieldIO& io)
{
    IoName(io);
    io.str(Value);
    io.u8(SaveToPrtRec);
    io.str(FontName);
    io.u8(Bold);
    io.u8(Italic);
    io.ext80(FontSize);
    io.u32(TextColor);
    io.i32(CellCount);
    io.i32(SpaceWidth);
    io.u8(ReadOnly);
    io.i32(TabOrder);
}

void TZqPostalCode::IoTail(TZqFieldIO& io, int version)
{
    if (version > ZqVersion::kStorage)
        IoStorage(io);
    // Each tail part is read only when its own version gate passes; otherwise those fields keep
    // their current values.
    if (version > kPostalDataSource)
        IoDataSource(io);
}

void TZqPostalCode::VisitProps(TZqPropVisitor& v)
{
    VisitItemProps(v);
    VisitRectProps(v);
    v.text("Value", Value);
    v.u8("SaveToPrtRec", SaveToPrtRec);
    v.text("FontName", FontName);
    v.u8("Bold", Bold);
    v.u8("Italic", Italic);
    v.real("FontSize", FontSize);
    v.color("TextColor", TextColor);
    v.i32("CellCount", CellCount);
    v.i32("SpaceWidth", SpaceWidth);
    v.u8("ReadOnly", ReadOnly);
    v.i32("TabOrder", TabOrder);
    VisitStorageProps(v);
    VisitDataSourceProps(v);
}
