/*
 * Implements the common item record and the boxed item base of a template: stream and clipboard
 * reading and writing, property visiting, range checks, value exchange and the drawing and hit
 * tests of rectangles. A stream read runs ReadRecord, which reads the common part through
 * ReadCommon (fields gated by version thresholds) and then the kind's part, followed by ReadTail
 * for the name. The clipboard form reads as the current version but leaves NoPrint out, and its
 * byte count comes from ClipSize plus the name's ClipStrSize. A value setter calls ValueChanged,
 * which notifies the data-entry host, runs the template's formula propagation and then repaints.
 * Range checking reuses the property visitor, so each field is tested by its visited name.
 */
#include "ZqItem.h"

#include "ZqTemplate.h"

#include <QStringList>
#include <limits>
#include <string_view>
#include "base/Error.h"
#include "base/Gbk.h"
#include "base/NumberText.h"
#include "base/Rounding.h"
#include "draw/TextDraw.h"
#include "platform/Fonts.h"
#include "platform/RecordingCanvas.h"

using namespace zq;

namespace {
// Versions from which the common fields are present.
constexpr int kHintVisible = 47876;   // > : Hint, Visible
constexpr int kAdditional = 47877;    // > : Additional
constexpr int kLocked = 47878;        // > : Locked
// Align and NotAllowEmpty share a threshold but differ in comparison: version 47880 itself carries
// Align and not NotAllowEmpty.
constexpr int kAlign = 47880;         // >=: Align
constexpr int kNotAllowEmpty = 47880; // > : NotAllowEmpty
constexpr int kNoPrintExt = 47881;    // > : NoPrint and the extension pairs
} // namespace

// For example, "AB" costs 6 bytes: a 4-byte length and two GBK bytes.
int ClipStrSize(const QString& s) { return 4 + gbkLength(s); }

LogFont ItemFont(const QString& face, double size, bool bold, bool italic)
{
    LogFont f;
    f.faceName = face;
    f.height = pointsToPixels(size);
    // A plain font gets weight 100, not 400 as DrawNote uses.
    f.weight = bold ? 700 : 100;
    f.italic = italic;
    // The same character set code that DrawNote marks as GB2312.
    f.charSet = 134;
    return f;
}

// ---------------------------------------------------------------- TZqItem

void TZqItem::InitDefaults() { Visible = 1; }

void TZqItem::SetName(const QString& name)
{
    // The old name is kept so RenameReferences gets both names; nothing is renamed when there is
    // no template or the name is unchanged.
    const QString old = m_name;
    m_name = name;
    if (Template && old != name)
        Template->RenameReferences(this, old, name);
}

void TZqItem::SetBounds(QPoint pos, int width, int height)
{
    XPos = pos.x();
    YPos = pos.y();
    Width = width;
    Height = height;
}

void TZqItem::ReadTail(ByteReader& r, int) { m_name = r.str(); }
void TZqItem::WriteTail(ByteWriter& w) const { w.str(m_name); }
void TZqItem::ReadClipTail(ByteReader& r) { m_name = r.str(); }
void TZqItem::WriteClipTail(ByteWriter& w) const { w.str(m_name); }
// The tail is only the name, so the full clipboard size is the kind's size plus that one string.
int TZqItem::ClipSizeFull() const { return ClipSize() + ClipStrSize(m_name); }

// The clipboard form is the stream form of the current version without NoPrint.
void TZqItem::ReadCommon(ByteReader& r, int version, bool withNoPrint)
{
    XPos = r.i32();
    YPos = r.i32();
    Width = r.i32();
    Height = r.i32();
    PrintSelf = r.u8();
    // Thresholds are strict except Align's: a version-47876 stream stops after PrintSelf in this
    // part.
    if (version > kHintVisible) {
        Hint = r.str();
        Visible = r.u8();
    }
    if (version > kAdditional)
        Additional = r.str();
    if (version > kLocked)
        Locked = r.u8();
    if (version >= kAlign)
        Align = r.u8();
    if (version > kNotAllowEmpty)
        NotAllowEmpty = r.u8();
    if (version > kNoPrintExt) {
        // The clipboard form has no NoPrint byte, so a pasted item always gets NoPrint 0; the five
        // extension pairs are still read.
        NoPrint = withNoPrint ? r.u8() : 0;
        for (int i = 0; i < 5; ++i) {
            ExtFlag[i] = r.u8();
            ExtText[i] = r.str();
        }
    }
}

// Writes every field with no version tests, so the output must be read back as the current
// version.
void TZqItem::WriteCommon(ByteWriter& w, bool withNoPrint) const
{
    w.i32(XPos);
    w.i32(YPos);
    w.i32(Width);
    w.i32(Height);
    w.u8(PrintSelf);
    w.str(Hint);
    w.u8(Visible);
    w.str(Additional);
    w.u8(Locked);
    w.u8(Align);
    w.u8(NotAllowEmpty);
    if (withNoPrint)
        w.u8(NoPrint);
    for (int i = 0; i < 5; ++i) {
        w.u8(ExtFlag[i]);
        w.str(ExtText[i]);
    }
}

void TZqItem::ReadItemPart(ByteReader& r, int version) { ReadCommon(r, version, true); }
void TZqItem::WriteItemPart(ByteWriter& w) const { WriteCommon(w, true); }
void TZqItem::ReadItemClipPart(ByteReader& r) { ReadCommon(r, ZqVersion::kCurrent, false); }
void TZqItem::WriteItemClipPart(ByteWriter& w) const { WriteCommon(w, false); }

int TZqItem::ItemClipPartSize() const
{
    // 54 is the 26 fixed bytes (16 of geometry, 5 single-byte flags, 5 ExtFlag bytes) plus seven
    // 4-byte string lengths; 7 * 4 is taken off because each ClipStrSize adds its length bytes
    // again.
    int n = 54 - 7 * 4 + ClipStrSize(Hint) + ClipStrSize(Additional);
    for (const QString& t : ExtText)
        n += ClipStrSize(t);
    return n;
}

// The visiting order differs from the stream order; visitors receive references and may change the
// fields.
void TZqItem::VisitItemProps(TZqPropVisitor& v)
{
    v.i32("XPos", XPos);
    v.i32("YPos", YPos);
    v.i32("Width", Width);
    v.i32("Height", Height);
    v.u8("PrintSelf", PrintSelf);
    v.u8("NoPrint", NoPrint);
    v.u8("Visible", Visible);
    v.text("Hint", Hint);
    v.text("Additional", Additional);
    v.u8("Align", Align);
    v.u8("Locked", Locked);
    // Array index 0 to 4 is named 1 to 5.
    static const char* flags[5] = {"ExtFlag1", "ExtFlag2", "ExtFlag3", "ExtFlag4", "ExtFlag5"};
    static const char* texts[5] = {"ExtText1", "ExtText2", "ExtText3", "ExtText4", "ExtText5"};
    for (int i = 0; i < 5; ++i) {
        v.u8(flags[i], ExtFlag[i]);
        v.text(texts[i], ExtText[i]);
    }
    v.u8("NotAllowEmpty", NotAllowEmpty);
    v.text("Name", m_name);
}

void TZqItem::VisitProps(TZqPropVisitor& v) { VisitItemProps(v); }

void TZqItem::CheckRanges()
{
    // VisitProps is virtual, so a kind's own fields are checked too, under the item's quoted name.
    TZqRangeCheck check(QStringLiteral("“%1”").arg(m_name));
    VisitProps(check);
}

void TZqRangeCheck::check(const QString& field, double v, double lo, double hi) const
{
    // Written negated so that NaN, for which both comparisons are false, is refused.
    if (!(v >= lo && v <= hi)) // NaN fails too
        throw Error(QStringLiteral("项目%1的 %2 超出范围：%3（应在 %4 到 %5 之间）")
                        .arg(m_where, field, numberToText(v), numberToText(lo), numberToText(hi)));
}

void TZqRangeCheck::i32(const char* name, int& v)
{
    const std::string_view n(name);
    using namespace ZqLimits;
    // The field's name is spelled only for a value out of range (a grid checks every cell).
    auto in = [&](double lo, double hi) {
        if (!(v >= lo && v <= hi))
            check(QString::fromLatin1(name), v, lo, hi);
    };
    // The field is chosen by its visited name; a name matched by no branch is never checked.
    if (n == "XPos" || n == "YPos" || n == "Width" || n == "Height")
        in(-kMaxPos, kMaxPos);
    else if (n == "LineWidth" || n == "TopL" || n == "LeftL" || n == "BottomL" || n == "RightL" || n == "TextSpace"
             || n == "LineSpace" || n == "SpaceWidth" || n == "LabelWidth" || n.starts_with("ColWidth")
             || n.starts_with("TinyAdj"))
        in(-kMaxPage, kMaxPage);
    else if (n == "DigitCnt") // a serial number's digits (zero-padded); below 0 counts as 0
        in(std::numeric_limits<int>::min(), 10000);
}

void TZqRangeCheck::real(const char* name, double& v)
{
    const std::string_view n(name);
    auto in = [&](double lo, double hi) {
        if (!(v >= lo && v <= hi))
            check(QString::fromLatin1(name), v, lo, hi);
    };
    // The suffix test covers every field whose name ends in FontSize.
    if (n.ends_with("FontSize"))
        in(-ZqLimits::kMaxFontPoints, ZqLimits::kMaxFontPoints);
    else if (n == "Modul")
        in(0, ZqLimits::kMaxModul);
}

TZqItemValue TZqItem::MakeValueRecord() const
{
    TZqItemValue v;
    v.Kind = static_cast<quint8>(Kind());
    v.Name = m_name;
    v.Value = GetValueText();
    v.SubTblName = SubTblName;
    v.SubTblFldName = SubTblFldName;
    v.SubTblRowNo = SubTblRowNo;
    v.SaveToPrtRec = SaveFlag();
    v.DataType = ValueDataType();
    return v;
}

void TZqItem::AppendValues(QList<TZqItemValue>& out) const
{
    if (IsInput())
        out.append(MakeValueRecord());
}

// When no record matches, the value is left as it was, unlike ApplyNameValues, which empties it.
void TZqItem::ApplyValues(const QList<TZqItemValue>& records)
{
    if (!IsInput())
        return;
    for (const TZqItemValue& v : records)
        if (v.Name == m_name) {
            SetValueText(v.Value);
            return;
        }
}

void TZqItem::AppendNameValues(QStringList& out) const
{
    // One "name=value" line per input item.
    if (IsInput())
        out.append(m_name + u'=' + GetValueText());
}

void TZqItem::ApplyNameValues(const std::function<std::optional<QString>(const QString&)>& lookup)
{
    // A name without a line sets the empty text.
    if (IsInput())
        SetValueText(lookup(m_name).value_or(QString()));
}

TZQBPCtrlBase* TZqItem::OwnerControl() const { return Template ? Template->Owner : nullptr; }

void TZqItem::Invalidate() const
{
    if (TZQBPCtrlBase* owner = OwnerControl())
        owner->InvalidateItemRect(GetBounds().adjusted(-1, -1, 1, 1), false);
}

void TZqItem::Refresh() const
{
    // Passes an empty rectangle with erase set instead of the item's bounds.
    if (TZQBPCtrlBase* owner = OwnerControl())
        owner->InvalidateItemRect(QRect(), true);
}

void TZqItem::ValueChanged(int col, int row)
{
    TZQBPCtrlBase* owner = OwnerControl();
    // A non-data-entry host stops everything here; with no host at all, the template's propagation
    // still runs.
    if (owner && owner->HostKind() != TZqHostKind::DataEntry)
        return; // design and calibration surfaces run no formulas
    // The host hears of the change before dependent formulas run, and the repaint comes last.
    if (owner)
        owner->ItemValueChanged(this, col, row);
    if (Template)
        Template->PropagateItemChange(this, col, row);
    if (owner)
        Invalidate();
}

void TZqItem::DrawBox(Canvas& dc, const QRect& r, Color fill, Color pen)
{
    dc.fillSolid(r, fill);
    Pen p;
    p.color = pen;
    dc.setPen(p);
    // R and B are the last pixels inside: r = (0, 0, 10, 10) gives R = B = 9, and the polyline
    // closes back on (L, T).
    const int L = r.left(), T = r.top(), R = r.left() + r.width() - 1, B = r.top() + r.height() - 1;
    dc.drawPolyline({{L, T}, {R, T}, {R, B}, {L, B}, {L, T}});
}

// ---------------------------------------------------------------- TZQRect

void TZQRect::InitDefaults()
{
    TZqItem::InitDefaults();
    // A white background that stays unpainted until Transparent is cleared, and one-pixel borders
    // on all four sides.
    BgColor = 0xFFFFFF;
    Transparent = 1;
    TopL = LeftL = BottomL = RightL = 1;
    PrintSelf = 1;
    Visible = 1;
}

void TZQRect::ReadRectPart(ByteReader& r, int)
{
    Transparent = r.u8();
    // The stream order puts Transparent before BgColor; the clipboard order swaps them, so each
    // reader must pair with its own writer.
    BgColor = r.u32();
    LeftL = r.i32();
    TopL = r.i32();
    RightL = r.i32();
    BottomL = r.i32();
}

void TZQRect::WriteRectPart(ByteWriter& w) const
{
    w.u8(Transparent);
    w.u32(BgColor);
    w.i32(LeftL);
    w.i32(TopL);
    w.i32(RightL);
    w.i32(BottomL);
}

void TZQRect::ReadRectClipPart(ByteReader& r)
{
    BgColor = r.u32();
    Transparent = r.u8();
    LeftL = r.i32();
    TopL = r.i32();
    RightL = r.i32();
    BottomL = r.i32();
}

void TZQRect::WriteRectClipPart(ByteWriter& w) const
{
    w.u32(BgColor);
    w.u8(Transparent);
    w.i32(LeftL);
    w.i32(TopL);
    w.i32(RightL);
    w.i32(BottomL);
}

void TZQRect::ReadRecord(ByteReader& r, int version)
{
    ReadItemPart(r, version);
    ReadRectPart(r, version);
}

void TZQRect::WriteRecord(ByteWriter& w) const
{
    WriteItemPart(w);
    WriteRectPart(w);
}

void TZQRect::ReadClip(ByteReader& r)
{
    ReadItemClipPart(r);
    ReadRectClipPart(r);
}

void TZQRect::WriteClip(ByteWriter& w) const
{
    WriteItemClipPart(w);
    WriteRectClipPart(w);
}

// The rectangle's clipboard part is 21 bytes: a 4-byte colour, 1 byte of Transparent and four
// 4-byte border widths.
int TZQRect::ClipSize() const { return ItemClipPartSize() + kRectClipPartSize; }

void TZQRect::VisitRectProps(TZqPropVisitor& v)
{
    v.color("BgColor", BgColor);
    v.u8("Transparent", Transparent);
    v.i32("TopL", TopL);
    v.i32("LeftL", LeftL);
    v.i32("BottomL", BottomL);
    v.i32("RightL", RightL);
}

void TZQRect::VisitProps(TZqPropVisitor& v)
{
    VisitItemProps(v);
    VisitRectProps(v);
}

QRect TZQRect::DrawRect(int mode, int dy, int dx) const
{
    QRect r = GetBounds();
    // Design and input modes draw at the stored position.
    if (mode == dmExport || mode == dmPrint)
        r.translate(dx, dy);
    return r;
}

void TZQRect::DrawFrame(Canvas& dc, int mode, const QRect& r, bool fill) const
{
    // The background is painted only for an opaque box and never in print mode.
    if (fill && Transparent == 0 && mode != dmPrint)
        dc.fillSolid(r, BgColor);
    // R and B are one past the box; each border is drawn on the last pixel row or column inside,
    // and a width of 0 or less skips that side.
    const int L = r.left(), T = r.top(), R = r.left() + r.width(), B = r.top() + r.height();
    auto side = [&](int w, QPoint a, QPoint b) {
        if (w <= 0)
            return;
        Pen p;
        p.width = w;
        p.color = kBlack;
        p.cap = Pen::Cap::Square;
        dc.setPen(p);
        dc.drawLine(a, b);
    };
    side(LeftL, {L, T}, {L, B - 1});
    side(TopL, {L, T}, {R - 1, T});
    side(RightL, {R - 1, T}, {R - 1, B - 1});
    side(BottomL, {L, B - 1}, {R - 1, B - 1});
}

void TZQRect::DrawSelection(Canvas& dc, int mode) const
{
    if (mode != dmDesign || !Selected)
        return;
    const QRect b = GetBounds();
    const int L = b.left(), T = b.top(), R = b.left() + b.width(), B = b.top() + b.height();
    CanvasSaver keep(dc);
    dc.setTextColor(kBlack);
    dc.setBkColor(kWhite);
    // Four 5-pixel checker bands just outside the bounds; the top and bottom ones run from L - 5
    // and are R - L + 10 wide, covering the corners.
    FillChecker(dc, L - 5, T - 5, 5, R - L + 10);
    FillChecker(dc, L - 5, B, 5, R - L + 10);
    FillChecker(dc, L - 5, T, B - T, 5);
    FillChecker(dc, R, T, B - T, 5);
    const TZQBPCtrlBase* owner = OwnerControl();
    // Handles appear only on a design host that allows editing, red on the current item.
    if (owner && owner->HostKind() == TZqHostKind::Design && owner->AllowEdit()) {
        const Color pen = owner->CurrentItem() == this ? kRed : kBlack;
        for (int code = 0; code < 8; ++code)
            DrawBox(dc, HandleRect(code), kWhite, pen);
    }
}

void TZQRect::DrawNoPrintMark(Canvas& dc, int mode, const QRect& r) const
{
    if (!NoPrint || mode == dmPrint)
        return;
    Pen p;
    p.style = Pen::Style::Dash;
    p.color = kRed;
    dc.setPen(p);
    // One diagonal from the top-left corner to the point one past the bottom-right.
    dc.drawLine(r.topLeft(), QPoint(r.left() + r.width(), r.top() + r.height()));
}

void TZQRect::DrawNote(Canvas& dc, const QRect& r, const QString& text)
{
    CanvasSaver keep(dc);
    LogFont f;
    f.faceName = QStringLiteral("宋体");
    f.height = -pointsToPixels(9);
    f.weight = 400;
    f.charSet = 134; // GB2312
    dc.setFont(f);
    dc.setTextColor(kBlack);
    dc.setBkTransparent(true);
    DrawTextLine(dc, r, 2, text, 0, 1);
}

void TZQRect::Draw(Canvas& dc, int mode, const QRect&, int dy, int dx)
{
    // Print mode skips items whose PrintSelf is 0; paintRect is not used.
    if (mode == dmPrint && PrintSelf == 0)
        return;
    CanvasSaver keep(dc);
    DrawFrame(dc, mode, DrawRect(mode, dy, dx));
    DrawSelection(dc, mode);
}

QRect TZQRect::HandleRect(int code) const
{
    const QRect b = GetBounds();
    const int L = b.left(), T = b.top(), R = b.left() + b.width(), B = b.top() + b.height();
    // Offsets that centre a 5-pixel handle: a height of 25 gives h = 10, so an edge handle spans T
    // + 10 to T + 15.
    const int h = idiv(B - T - 5, 2), w = idiv(R - L - 5, 2);
    QPoint c;
    switch (code) {
    // Codes 0 to 3 are the left, top, right and bottom mid-edge handles; 4 to 7 are the corners.
    case 0: c = {L - 5, T + h}; break;
    case 1: c = {L + w, T - 5}; break;
    case 2: c = {R, T + h}; break;
    case 3: c = {L + w, B}; break;
    case 4: c = {L - 5, T - 5}; break;
    case 5: c = {L - 5, B}; break;
    case 6: c = {R, T - 5}; break;
    case 7: c = {R, B}; break;
    default: {
        QRect body(L, T, R - L, B - T);
        // A zero-width or zero-height body is widened to 2 pixels so it can still be hit.
        if (body.width() == 0)
            body.adjust(-1, 0, 1, 0);
        if (body.height() == 0)
            body.adjust(0, -1, 0, 1);
        return body;
    }
    }
    return QRect(c, QSize(5, 5));
}

namespace {
// [left, right) x [top, bottom), as the platform's point-in-rectangle test.
bool inRect(const QRect& r, QPoint p)
{
    return p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top() && p.y() < r.top() + r.height();
}
} // namespace

bool TZQRect::HitTest(QPoint pt, int& code) const
{
    // A locked or unselected item never hits, and code is left unchanged.
    if (Locked || !Selected)
        return false;
    // Maps a handle index to a drag code: left and right edges 4, top and bottom 3, top-left and
    // bottom-right 5, the other two corners 6.
    static const int codes[8] = {4, 3, 4, 3, 5, 6, 6, 5};
    for (int h = 0; h < 8; ++h)
        if (inRect(HandleRect(h), pt)) {
            code = codes[h];
            return true;
        }
    // Handles are tested before the body, so a point on both counts as a handle; the body gives
    // code 1.
    if (inRect(HandleRect(8), pt)) {
        code = 1;
        return true;
    }
    return false;
}

// The 5-pixel margin takes in the checker bands and the handles.
bool TZQRect::PtInFrame(QPoint pt) const { return inRect(GetBounds().adjusted(-5, -5, 5, 5), pt); }
bool TZQRect::PtInShape(QPoint pt) const { return inRect(GetBounds(), pt); }

QString GlyphProblem(TZqItem& item)
{
    RecordingCanvas rc;
    // Spans -2^28 to 2^28 on both axes, so no drawn text falls outside the paint rectangle.
    const QRect everywhere(-(1 << 28), -(1 << 28), 1 << 29, 1 << 29);
    // Print mode with no shift, so only what would reach paper is tested.
    item.Draw(rc, dmPrint, everywhere, 0, 0);
    for (const RecordingCanvas::Op& op : rc.ops(RecordingCanvas::Kind::Text)) {
        if (const std::optional<char32_t> c = MissingGlyph(op.state.font, op.text)) {
            const char32_t ch = *c;
            // The code point is upper-case hex padded to at least four digits: 0x41 gives "0041".
            return QStringLiteral("“%1”中的字“%2”（U+%3）在字体“%4”及其替代字体中都没有字形，打印出来会是空框")
                .arg(item.Name(), QString::fromUcs4(&ch, 1), QString::number(ch, 16).toUpper().rightJustified(4, u'0'),
                     op.state.font.faceName);
        }
    }
    return {};
}
