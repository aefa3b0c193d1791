/*
 * Tests the barcode and picture template items. They read binary item records that are built by
 * hand for each file version, and round-trip items through save, the clipboard block and JSON.
 * They also check value handling through a counting host. Drawing is checked in two ways: by
 * inspecting the operations a RecordingCanvas records, or by painting onto a QImage and decoding
 * it with ZXing. Helpers in the anonymous namespaces write the version-dependent record parts,
 * wrap images as base64 files and measure or scan painted pixels. Each test builds its own
 * template or item, so the only thing the tests share is the QGuiApplication created once for the
 * suite.
 */
#include "base/Base64.h"
#include "base/ByteStream.h"
#include "model/ClipBlock.h"
#include "model/TemplateJson.h"
#include "model/TemplatePaint.h"
#include "model/ZqBarcode.h"
#include "model/ZqPicture.h"
#include "model/ZqTemplate.h"
#include "platform/Fonts.h"
#include "platform/QtCanvas.h"
#include "platform/RecordingCanvas.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

using namespace zq;
using Kind = RecordingCanvas::Kind;

namespace {

// The fixture exists so that one QGuiApplication is alive before any test decodes images, paints
// or sets up fonts.
class Items : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // argc and argv are static because QGuiApplication keeps referring to them for its whole
        // lifetime. The static application itself lives until the program exits.
        static int argc = 1;
        static char name[] = "barcode_picture_tests";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
        // Runs after the application object exists, in the same one-time suite setup.
        installFontSubstitutions();
    }
};

// A data-entry host that counts value notifications.
class CountingHost : public TZQBPCtrlBase {
public:
    // Incremented by each ItemValueChanged call. The value test expects exactly two for one reset
    // plus one new value.
    int changes = 0;
    // Reports a data-entry host. Invalidation and relayout are ignored so that only value
    // notifications are observed.
    TZqHostKind HostKind() const override { return TZqHostKind::DataEntry; }
    void InvalidateItemRect(const QRect&, bool) override {}
    void ItemValueChanged(TZqItem*, int, int) override { ++changes; }
    void Relayout() override {}
};

// Encodes the image into an in-memory file of the named format. If the writer fails, the returned
// array stays empty.
QByteArray imageFile(const QImage& img, const char* format)
{
    QByteArray b;
    // The buffer writes straight into b, so b holds the whole file once write returns.
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    QImageWriter(&buf, format).write(img);
    return b;
}

// Picture records carry their image file as MIME base64 text, so tests supply PicData in this
// form.
QByteArray base64Of(const QImage& img, const char* format) { return mimeBase64Encode(imageFile(img, format)); }

// The common item part as a file of that version holds it.
void writeItemPart(ByteWriter& w, int version, int x, int y, int wd, int h, int printSelf)
{
    // Position, size and the print flag come first in every version. Each later field is written
    // only above its version threshold. For example, 47874 stops after the print flag. 47880 adds
    // a string and byte, an empty string, then two zero bytes.
    w.i32(x);
    w.i32(y);
    w.i32(wd);
    w.i32(h);
    w.u8(static_cast<quint8>(printSelf));
    if (version > 47876) {
        w.str(QStringLiteral("提示"));
        w.u8(1);
    }
    if (version > 47877)
        w.str(QString());
    if (version > 47878)
        w.u8(0);
    // The only threshold here that uses >=, so version 47880 itself gets this byte but not the
    // next one.
    if (version >= 47880)
        w.u8(0);
    if (version > 47880)
        w.u8(0);
    // Above 47881, one byte is followed by exactly five byte-and-string pairs.
    if (version > 47881) {
        w.u8(0);
        for (int i = 0; i < 5; ++i) {
            w.u8(0);
            w.str(QString());
        }
    }
}

// Transparent 0, colour, borders left, top, right, bottom.
void writeRectPart(ByteWriter& w, quint32 bg, int l, int t, int r, int b)
{
    // The leading zero byte means records built here are never transparent. The colour is written
    // as a raw 32-bit value.
    w.u8(0);
    w.u32(bg);
    w.i32(l);
    w.i32(t);
    w.i32(r);
    w.i32(b);
}

// A template file holding one item, the item written by `item`.
QByteArray oneItemFile(int version, int kind, const std::function<void(ByteWriter&)>& item)
{
    // Writes the version as 16 bits, fixed header values, then 1 and the item's kind byte before
    // item appends the record. The zero counts that follow end the file.
    ByteWriter w;
    w.u16(static_cast<quint16>(version));
    w.i32(500);
    w.i32(300);
    w.u32(0xFFFFFF);
    w.u8(0);
    w.i32(1);
    w.u8(static_cast<quint8>(kind));
    item(w);
    w.i32(0); // old formula lines
    // The second zero count exists only for versions above 47879, matching what those versions
    // hold after the formula lines.
    if (version > 47879)
        w.i32(0);
    return w.take();
}

// Bounds are set after InitDefaults, so the position and size given here are the ones the item
// keeps. The test at 335 relies on the default data this leaves.
TZqBarcode newBarcode(int x, int y, int w, int h)
{
    TZqBarcode b;
    b.InitDefaults();
    b.SetBounds({x, y}, w, h);
    return b;
}

} // namespace

// ---------------------------------------------------------------- streams

TEST_F(Items, BarcodeRecordsOfEveryGenerationAreRead)
{
    // Writes the barcode's own fields after the common parts, in the order the assertions below
    // read them: type, checksum, a spare byte, angle, another spare byte, the module width in
    // ext80 form, then name, data, two flag bytes and tab order. c is auto so the unnamed case
    // struct can be passed.
    auto barcodeRecord = [](ByteWriter& w, const auto& c) {
        writeItemPart(w, c.version, 10, 20, 200, 80, 1);
        writeRectPart(w, 0x00C0FFEE, 1, 2, 3, 4);
        w.u8(bcCode128B);
        w.u8(1); // Checksum
        w.u8(7); // SpareByte1
        w.i32(90);
        w.u8(9); // SpareByte2
        w.ext80(1.5);
        w.str(QStringLiteral("条码1"));
        w.str(QStringLiteral("ZQ-2026"));
        w.u8(1);
        w.u8(1);
        w.i32(3);
    };
    const struct {
        int version;
        bool tail;
        bool storage;
    } cases[] = {
        {43521, false, false}, // first generation: the record alone
        {47873, true, false},  // storage options not yet present
        {47874, true, true},
    };
    // Each case builds a one-item file, loads it and checks every field that was read.
    for (const auto& c : cases) {
        const QByteArray file = oneItemFile(c.version, itBarcod, [&](ByteWriter& w) {
            barcodeRecord(w, c);
            // Only version 47874 appends the two storage strings and row number. The earlier
            // versions must leave them empty and zero, which the assertions on SubTblName and
            // SubTblRowNo check.
            if (c.version == 47874) {
                w.str(QStringLiteral("明细"));
                w.str(QStringLiteral("条码"));
                w.i32(5);
            }
        });
        TZqTemplate t;
        t.LoadFromStream(file);
        ASSERT_EQ(t.ItemCount(), 1) << c.version;
        // A null result means the kind byte produced some class other than TZqBarcode.
        const auto* b = dynamic_cast<const TZqBarcode*>(t.Item(0));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Name(), QStringLiteral("条码1"));
        EXPECT_EQ(b->XPos, 10);
        EXPECT_EQ(b->BgColor, 0x00C0FFEEu);
        EXPECT_EQ(b->TopL, 2);
        EXPECT_EQ(b->Typ, bcCode128B);
        EXPECT_EQ(b->Checksum, 1);
        EXPECT_EQ(b->SpareByte1, 7);
        EXPECT_EQ(b->Angle, 90);
        EXPECT_EQ(b->SpareByte2, 9);
        EXPECT_EQ(b->Modul, 1.5);
        EXPECT_EQ(b->Data, QStringLiteral("ZQ-2026"));
        EXPECT_EQ(b->ReadOnly, 1);
        EXPECT_EQ(b->TabOrder, 3);
        EXPECT_EQ(b->Visible, 0); // absent before 47877: zero, not a new item's default
        EXPECT_EQ(b->SubTblName, c.storage ? QStringLiteral("明细") : QString());
        EXPECT_EQ(b->SubTblRowNo, c.storage ? 5 : 0);

        // Saved again in full and read back: nothing changes.
        const QByteArray saved = t.SaveToStream();
        // The hand-built file is not compared with the save. The check is that saving a reload of
        // the first save gives identical bytes.
        TZqTemplate again;
        again.LoadFromStream(saved);
        EXPECT_EQ(again.SaveToStream(), saved);
    }
}

TEST_F(Items, PictureRecordsOfEveryGenerationAreRead)
{
    // A 6 by 4 JPEG whose base64 text must come back unchanged in PicData and decode to the same
    // size for every version.
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QByteArray jpeg = base64Of(img, "jpeg");
    // flag adds a byte after the name, tail adds three bytes after the picture flag byte, storage
    // adds two strings and a row number, and source adds three strings. For example, 47880 has
    // storage but not source.
    const struct {
        int version;
        bool tail;
        bool flag;
        bool storage;
        bool source;
    } cases[] = {
        {43521, false, false, false, false}, {47873, true, false, false, false}, {47880, true, false, true, false},
        {47883, true, false, true, true},    {47884, true, true, true, true},
    };
    for (const auto& c : cases) {
        const QByteArray file = oneItemFile(c.version, itPicture, [&](ByteWriter& w) {
            writeItemPart(w, c.version, 5, 6, 100, 50, 1);
            writeRectPart(w, 0xFFFFFF, 0, 0, 0, 0);
            w.str(QStringLiteral("图片1"));
            if (c.flag)
                w.u8(0);
            // The base64 text is written with rawStr, unlike the name, which is written with str.
            w.rawStr(jpeg);
            // This byte is checked as SaveToPrtRec in every case. When tail is present, its first
            // two bytes are checked as Stretch and HorzAlign. Without it, both read as zero.
            w.u8(1);
            if (c.tail) {
                w.u8(1);
                w.u8(2);
                w.u8(1);
            }
            if (c.storage) {
                w.str(QStringLiteral("T"));
                w.str(QStringLiteral("F"));
                w.i32(2);
            }
            if (c.source) {
                w.str(QStringLiteral("客户"));
                w.str(QStringLiteral("标志"));
                w.str(QStringLiteral("G1"));
            }
        });
        TZqTemplate t;
        t.LoadFromStream(file);
        const auto* p = dynamic_cast<const TZqPicture*>(t.Item(0));
        ASSERT_NE(p, nullptr) << c.version;
        EXPECT_EQ(p->Name(), QStringLiteral("图片1"));
        EXPECT_EQ(p->PicData, jpeg);
        EXPECT_EQ(p->Picture().size(), QSize(6, 4)) << c.version;
        EXPECT_EQ(p->SaveToPrtRec, 1);
        EXPECT_EQ(p->Stretch, c.tail ? 1 : 0);
        EXPECT_EQ(p->HorzAlign, c.tail ? 2 : 0);
        EXPECT_EQ(p->SubTblRowNo, c.storage ? 2 : 0);
        EXPECT_EQ(p->DataSourceTable, c.source ? QStringLiteral("客户") : QString());
        EXPECT_EQ(p->Group, c.source ? QStringLiteral("G1") : QString());
        const QByteArray saved = t.SaveToStream();
        TZqTemplate again;
        again.LoadFromStream(saved);
        EXPECT_EQ(again.SaveToStream(), saved);
    }
}

TEST_F(Items, ClipboardKeepsEveryFieldAndDeclaresItsLength)
{
    // NoPrint is set so the test can show that it is the one field the clipboard does not carry.
    TZqBarcode b = newBarcode(1, 2, 300, 90);
    b.SetNameRaw(QStringLiteral("Barcode1"));
    b.Typ = bcCode39;
    b.Checksum = 1;
    b.Angle = 270;
    b.Modul = 2.25;
    b.Data = QStringLiteral("AB-12");
    b.SubTblName = QStringLiteral("子表");
    b.SubTblRowNo = 4;
    b.ExtText[2] = QStringLiteral("x");
    b.NoPrint = 1;

    TZqPicture p;
    p.InitDefaults();
    p.SetNameRaw(QStringLiteral("Picture1"));
    QImage img(3, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    p.SetPicture(true, base64Of(img, "bmp"));
    p.Stretch = 1;
    p.VertAlign = 2;
    p.Group = QStringLiteral("组");
    p.DataSourceField = QStringLiteral("字段");

    // The clipboard form declares its length, so ClipSize must equal the bytes WriteClip produces.
    // ClipSizeFull must equal those bytes plus WriteClipTail, for both kinds.
    for (const TZqItem* item : std::initializer_list<const TZqItem*>{&b, &p}) {
        ByteWriter form;
        item->WriteClip(form);
        EXPECT_EQ(form.size(), item->ClipSize()) << item->Kind();
        item->WriteClipTail(form);
        EXPECT_EQ(form.size(), item->ClipSizeFull()) << item->Kind();
    }
    // Both items go through one block and come back in the same order. That order is what the
    // index loop below depends on.
    const auto pasted = ReadClipBlock(WriteClipBlock({&b, &p}));
    ASSERT_EQ(pasted.size(), 2u);
    // Everything but NoPrint survives: compare the stream forms.
    b.NoPrint = 0;
    // The original's NoPrint was cleared above, so each pasted item's full stream must now match
    // byte for byte.
    const TZqItem* originals[] = {&b, &p};
    for (size_t i = 0; i < 2; ++i) {
        ByteWriter original, copy;
        originals[i]->WriteStreamFull(original);
        pasted[i]->WriteStreamFull(copy);
        EXPECT_EQ(copy.data(), original.data()) << i;
    }
    // The pasted picture decodes its copied data again, rather than only holding the bytes.
    EXPECT_EQ(dynamic_cast<const TZqPicture&>(*pasted[1]).Picture().size(), QSize(3, 3));
}

TEST_F(Items, JsonFormCarriesBothKinds)
{
    TZqTemplate t;
    auto b = std::make_unique<TZqBarcode>(newBarcode(10, 10, 200, 80));
    b->SetNameRaw(QStringLiteral("Barcode1"));
    b->Modul = 1.25;
    t.AddItem(std::move(b));
    auto p = std::make_unique<TZqPicture>();
    p->InitDefaults();
    p->SetNameRaw(QStringLiteral("Picture1"));
    QImage img(5, 5, QImage::Format_RGB32);
    img.fill(Qt::green);
    p->SetPicture(false, base64Of(img, "jpeg"));
    t.AddItem(std::move(p));
    // The binary save is taken before the JSON trip. Equal bytes afterwards show that JSON carries
    // every saved field of both kinds, including the module width and picture data.
    const QByteArray bytes = t.SaveToStream();
    TZqTemplate back;
    TemplateFromJson(TemplateToJson(t), back);
    EXPECT_EQ(back.SaveToStream(), bytes);
    // The picture read from JSON decodes to the original 5 by 5 size.
    EXPECT_EQ(dynamic_cast<const TZqPicture&>(*back.Item(1)).Picture().size(), QSize(5, 5));
}

// ---------------------------------------------------------------- barcode values

TEST_F(Items, BarcodeIsAnInputKindNotifyingOnChange)
{
    // With the host as Owner, value changes on the template's items are reported to the counter.
    CountingHost host;
    TZqTemplate t;
    t.Owner = &host;
    // AddItem takes ownership and returns the stored item. The cast is safe to use because the
    // kind is known here.
    auto* b = static_cast<TZqBarcode*>(t.AddItem(std::make_unique<TZqBarcode>(newBarcode(0, 0, 100, 50))));
    b->SetNameRaw(QStringLiteral("Code"));
    auto* p = static_cast<TZqPicture*>(t.AddItem(std::make_unique<TZqPicture>()));
    p->SetNameRaw(QStringLiteral("Logo"));

    b->SetValue(QStringLiteral("9787302101994")); // the data it already has
    EXPECT_EQ(host.changes, 0);
    // The lowercase key still reaches the item named Code. Logo is a picture and takes no value,
    // so both counted changes come from the barcode.
    t.SetNameValues({QStringLiteral("code=123"), QStringLiteral("Logo=x")});
    EXPECT_EQ(b->Data, QStringLiteral("123"));
    EXPECT_EQ(host.changes, 2); // reset to empty, then the value
    // Pictures produce no entry, so the single value is the barcode's, carrying its kind, current
    // data and print flag.
    const QList<TZqItemValue> values = t.GetItemValues();
    ASSERT_EQ(values.size(), 1); // nothing for the picture
    EXPECT_EQ(values[0].Kind, itBarcod);
    EXPECT_EQ(values[0].Value, QStringLiteral("123"));
    EXPECT_EQ(values[0].DataType, 2);
    EXPECT_EQ(values[0].SaveToPrtRec, 1);
    // Resetting empties the barcode's data.
    t.ResetValues();
    EXPECT_TRUE(b->Data.isEmpty());
}

// ---------------------------------------------------------------- barcode drawing

TEST_F(Items, SymbolIsCentredWithItsQuietZones)
{
    // EAN-13: 95 modules. w = round(103 x 1 + 0.5) = 104, left = L + 4 + (200 - 104) div 2.
    const struct {
        // Expected symbol rectangles across the bars: the 95 modules plus four quiet modules on
        // each side give 103. The rectangle is inset by one across the bars' height, so 20 gives
        // 21 and 80 gives 78.
        int angle;
        QRect box;
        double modul;
        QRect symbol;
    } cases[] = {
        {0, QRect(10, 20, 200, 80), 1.0, QRect(62, 21, 95, 78)},
        {180, QRect(10, 20, 200, 80), 1.0, QRect(62, 21, 95, 78)},
        {90, QRect(10, 20, 80, 200), 1.0, QRect(11, 72, 78, 95)},
        {-90, QRect(10, 20, 80, 200), 1.0, QRect(11, 72, 78, 95)},
        // w = round(206.5) = 206; left = 10 + 8 + (300 - 206) div 2
        {0, QRect(10, 20, 300, 80), 2.0, QRect(65, 21, 190, 78)},
        // wider than its box: (100 - 206) div 2 = -53 (truncated toward zero)
        {0, QRect(10, 20, 100, 80), 2.0, QRect(-35, 21, 190, 78)},
    };
    for (const auto& c : cases) {
        TZqBarcode b = newBarcode(c.box.x(), c.box.y(), c.box.width(), c.box.height());
        b.Angle = c.angle;
        b.Modul = c.modul;
        // 95 is the EAN-13 module count, and SymbolRect is given the item's own box.
        EXPECT_EQ(b.SymbolRect(c.box, 95), c.symbol) << c.angle << " " << c.modul;

        // With the item transparent, no background fill of the item is recorded, so fills[0] is
        // the encoder's.
        b.Transparent = 1;
        RecordingCanvas dc;
        b.Draw(dc, dmInput, {}, 0, 0);
        const auto fills = dc.ops(Kind::Fill);
        ASSERT_FALSE(fills.empty());
        // The encoder's first fill is the background of the bars, inside the symbol.
        EXPECT_TRUE(c.symbol.contains(fills[0].rect)) << c.angle << " " << c.modul;
        // Every fill is clipped to the item box. This is what cuts the too-wide symbol in the last
        // case back to its box.
        EXPECT_EQ(fills[0].state.clip, c.box);
        EXPECT_TRUE(fills[0].state.clipped);
    }
}

TEST_F(Items, BarcodeModesShiftAndSkip)
{
    TZqBarcode b = newBarcode(10, 20, 200, 80);
    b.Transparent = 1;
    RecordingCanvas shifted;
    // In print mode the offsets shift the item: the clip becomes (10 + 5, 20 + 7). The first
    // offset argument moves y and the second moves x.
    b.Draw(shifted, dmPrint, {}, 7, 5);
    ASSERT_FALSE(shifted.ops(Kind::Fill).empty());
    EXPECT_EQ(shifted.ops(Kind::Fill)[0].state.clip, QRect(15, 27, 200, 80));
    b.PrintSelf = 0;
    RecordingCanvas none;
    b.Draw(none, dmPrint, {}, 0, 0);
    // With PrintSelf cleared, a print draw records no operation at all.
    EXPECT_TRUE(none.ops().empty());
    RecordingCanvas screen;
    // The input draw still runs with PrintSelf cleared, and it ignores the offsets: the clip stays
    // at the item box.
    b.Draw(screen, dmInput, {}, 7, 5);
    EXPECT_EQ(screen.ops(Kind::Fill)[0].state.clip, QRect(10, 20, 200, 80));
}

TEST_F(Items, UnencodableDataShowsTheMessageOnScreenNothingOnPaper)
{
    const struct {
        quint8 typ;
        const char* data;
        double modul;
    } cases[] = {
        {bcCodeEAN13, "12a", 1.0},      // not numeric
        {bcCodeEAN8, "123456789", 1.0}, // too long without a check digit
        {bcCode128C, "12A4", 1.0},
        {23, "1", 1.0},                      // no such symbology
        {bcCodeEAN13, "9787302101994", 0.0}, // no module width
        {bcCodeEAN13, "9787302101994", -2.0},
        {bcCodeEAN13, "9787302101994", std::numeric_limits<double>::quiet_NaN()},
        {bcCodeEAN13, "9787302101994", 1e300},
    };
    // Every bad input is tried in both modes, and each must leave a non-empty PrintProblem.
    for (const auto& c : cases)
        for (int mode : {dmInput, dmPrint}) {
            TZqBarcode b = newBarcode(0, 0, 200, 80);
            b.Typ = c.typ;
            b.Data = QString::fromLatin1(c.data);
            b.Modul = c.modul;
            RecordingCanvas dc;
            b.Draw(dc, mode, {}, 0, 0);
            EXPECT_FALSE(b.PrintProblem().isEmpty());
            if (mode == dmPrint) {
                // Paper gets neither the note nor bars: the print run refuses the item.
                EXPECT_TRUE(dc.ops(Kind::Text).empty());
                EXPECT_TRUE(dc.ops(Kind::Fill).empty() && dc.ops(Kind::Polygon).empty());
                continue;
            }
            // On screen, the fixed message is shown in the fixed font with a transparent
            // background. 72 is six characters of 12 units, so the text starts at (64, 34).
            EXPECT_EQ(dc.texts(), QStringLiteral("条码参数错误")) << int(c.typ) << " " << c.data << " " << c.modul;
            const auto texts = dc.ops(Kind::Text);
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts[0].state.font.faceName, QStringLiteral("宋体"));
            EXPECT_EQ(texts[0].state.font.height, -12);
            EXPECT_EQ(texts[0].state.font.charSet, 134);
            EXPECT_TRUE(texts[0].state.bkTransparent);
            // Centred: six full-em characters of 12 units in 200 x 80.
            EXPECT_EQ(texts[0].points[0], QPoint((200 - 72) / 2, (80 - 12) / 2));
        }
    // No data: no symbol and no message.
    TZqBarcode empty = newBarcode(0, 0, 200, 80);
    // Transparent, so an empty operation list proves nothing was drawn, not even a background.
    empty.Transparent = 1;
    empty.Data.clear();
    RecordingCanvas dc;
    empty.Draw(dc, dmPrint, {}, 0, 0);
    EXPECT_TRUE(dc.ops().empty());
}

namespace {

// Whether ZXing found a valid symbol, and its text.
struct Scan {
    bool ok = false;
    QString text;
};

// An EAN-13 number with a leading zero is a UPC-A number: readers report it so, without the zero.
using ZXing::operator|;

// Converts to 8-bit grayscale so the view can be declared Lum. Try-harder and try-rotate let
// vertical symbols read, and the format set limits what is accepted.
Scan scan(const QImage& rgb, ZXing::BarcodeFormats format)
{
    const QImage img = rgb.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setFormats(format);
    // bytesPerLine is passed because Qt pads each grayscale row to four bytes. For example, a
    // width of 6 has 8 bytes per row.
    const ZXing::ImageView view(img.constBits(), img.width(), img.height(), ZXing::ImageFormat::Lum,
                                int(img.bytesPerLine()));
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    QString text = QString::fromStdWString(r.text());
    // Restores the leading zero a UPC-A read drops when EAN-13 was asked for. For example,
    // 012345678905 becomes 0012345678905, matching the table.
    if (r.format() == ZXing::BarcodeFormat::UPCA && format.testFlag(ZXing::BarcodeFormat::EAN13))
        text.prepend(u'0');
    // When nothing is found, isValid is false and the text is empty.
    return {r.isValid(), text};
}

// The dark run along the middle of the box, across the bars: first and one past the last dark pixel.
std::pair<int, int> barExtent(const QImage& img, const QRect& box, bool vertical)
{
    // first stays -1 when no pixel along the line is darker than gray 128. Indexes count from the
    // box edge, and the gaps between bars lie inside the span.
    int first = -1, last = -1;
    const int n = vertical ? box.height() : box.width();
    for (int i = 0; i < n; ++i) {
        // Halfway across the bars keeps clear of the text band on either side.
        const QPoint p = vertical ? QPoint(box.left() + box.width() / 2, box.top() + i)
                                  : QPoint(box.left() + i, box.top() + box.height() / 2);
        if (qGray(img.pixel(p)) < 128) {
            if (first < 0)
                first = i;
            last = i + 1;
        }
    }
    return {first, last};
}

} // namespace

// Each symbology is drawn at all four quarter turns, scanned, and its bar span measured.
TEST_F(Items, ItemDrawnAtEveryQuarterTurnScansAsShown)
{
    using F = ZXing::BarcodeFormat;
    const struct {
        quint8 typ;
        const char* data;
        quint8 checksum;
        double modul;
        ZXing::BarcodeFormats format;
        const char* shown;
    } cases[] = {
        // Checksum 1 adds the modulo-10 digit; 0 takes the digits as they stand (padded).
        {bcCodeEAN13, "690123456789", 1, 1.0, F::EAN13, "6901234567892"},
        {bcCodeEAN13, "12345678905", 0, 2.0, F::EAN13 | F::UPCA, "0012345678905"}, // padded, digits kept
        {bcCodeEAN13, "9787302101994", 0, 3.0, F::EAN13, "9787302101994"},
        {bcCodeEAN8, "1234567", 1, 2.0, F::EAN8, "12345670"},
        {bcCodeUPC_A, "03600029145", 1, 2.0, F::UPCA, "036000291452"},
        {bcCode128B, "ZQ-2026/12", 0, 1.0, F::Code128, "ZQ-2026/12"},
        {bcCode128B, "ZQ-2026/12", 1, 2.0, F::Code128, "ZQ-2026/12"}, // no check digit to add
        {bcCode128C, "12345", 0, 2.0, F::Code128, "012345"},
        {bcCodeEAN128C, "1234", 1, 2.0, F::Code128, "012348"},
        {bcCode39, "WAYBILL-7", 0, 2.0, F::Code39, "WAYBILL-7"},
        {bcCode_2_5_interleaved, "1234567", 0, 2.0, F::ITF, "01234567"},
        {bcCodeCodabar, "31117013206375", 0, 2.0, F::Codabar, "31117013206375"},
    };
    for (const auto& c : cases)
        for (int angle : {0, 90, 180, 270}) {
            const bool vertical = angle % 180 != 0;
            // The bounds start empty because the box size depends on the module count, which is
            // known only at 535.
            TZqBarcode b = newBarcode(0, 0, 0, 0);
            b.Typ = c.typ;
            b.Data = QString::fromLatin1(c.data);
            b.Checksum = c.checksum;
            b.Angle = angle;
            b.Modul = c.modul;
            // m is the symbol's width in modules, with the same checksum choice the item uses.
            const int m =
                encodeBarcode(TzqBarcodType(c.typ), b.Data, c.checksum != 0, c.checksum ? csmModulo10 : csmNone).width;
            // The box leaves room for the text beside the bars and some margin.
            const int length = int((m + 40) * c.modul), thick = int(60 * c.modul);
            const QRect box = vertical ? QRect(30, 30, thick, length) : QRect(30, 30, length, thick);
            b.SetBounds(box.topLeft(), box.width(), box.height());
            // The image is 60 larger and the box sits at (30, 30), leaving a white margin of 30
            // all round.
            QImage img(box.width() + 60, box.height() + 60, QImage::Format_RGB32);
            img.fill(Qt::white);
            {
                // The painter ends at the closing brace, before the image is scanned.
                QPainter painter(&img);
                QtCanvas dc(painter);
                b.Draw(dc, dmPrint, {}, 0, 0);
            }
            const Scan s = scan(img, c.format);
            const QString what = QStringLiteral("%1 %2 at %3").arg(int(c.typ)).arg(QLatin1String(c.data)).arg(angle);
            EXPECT_TRUE(s.ok) << what.toStdString();
            EXPECT_EQ(s.text, QString::fromLatin1(c.shown)) << what.toStdString();

            // The bars are m modules long and centred in the box.
            const auto [first, last] = barExtent(img, box, vertical);
            const int n = vertical ? box.height() : box.width();
            // The dark span must be m modules long to within a pixel.
            EXPECT_NEAR(last - first, m * c.modul, 1.0) << what.toStdString();
            // A centred span has first + last close to n. For example, 190 bars in a box of 200
            // give 5 + 195. The tolerance allows for rounding at larger modules.
            EXPECT_NEAR(first + last, n, 2.0 + c.modul) << what.toStdString();
        }
}

// ---------------------------------------------------------------- pictures

TEST_F(Items, PictureBase64RoundTripKeepsTheFile)
{
    QImage img(7, 5, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QByteArray file = imageFile(img, "bmp");
    TZqPicture p;
    p.InitDefaults();
    // true marks the data as a bitmap, which the reload below keeps as IsBitmap 1.
    p.SetPicture(true, mimeBase64Encode(file));
    EXPECT_EQ(p.Picture().size(), QSize(7, 5));
    TZqTemplate t;
    t.AddItem(std::make_unique<TZqPicture>(p));
    TZqTemplate back;
    back.LoadFromStream(t.SaveToStream());
    const auto& q = dynamic_cast<const TZqPicture&>(*back.Item(0));
    // The saved and reloaded base64 decodes to the very BMP file that was given.
    EXPECT_EQ(mimeBase64Decode(q.PicData), file);
    EXPECT_EQ(q.IsBitmap, 1);
    EXPECT_EQ(q.Picture().size(), QSize(7, 5));
}

// Every pixel exactly equal to the top-left colour loses its alpha, including the far corner (3,
// 2).
TEST_F(Items, BitmapIsTransparentWhereItHasItsTopLeftColour)
{
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(qRgb(255, 0, 0));
    img.setPixel(1, 1, qRgb(0, 0, 255));
    img.setPixel(2, 1, qRgb(254, 0, 0)); // close is not equal
    TZqPicture p;
    p.InitDefaults();
    p.SetBounds({0, 0}, 4, 3);
    p.SetPicture(true, base64Of(img, "bmp"));
    const QImage& pic = p.Picture();
    EXPECT_EQ(qAlpha(pic.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(pic.pixel(3, 2)), 0);
    EXPECT_EQ(pic.pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(pic.pixel(2, 1), qRgb(254, 0, 0));

    // Drawn over green, the keyed colour lets the green through.
    QImage page(4, 3, QImage::Format_RGB32);
    page.fill(qRgb(0, 255, 0));
    {
        QPainter painter(&page);
        QtCanvas dc(painter);
        p.Draw(dc, dmPrint, {}, 0, 0);
    }
    // The keyed corner shows the green page, while the blue pixel is drawn as it is.
    EXPECT_EQ(page.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(page.pixel(1, 1), qRgb(0, 0, 255));

    // A JPEG has no transparent colour.
    p.SetPicture(false, base64Of(img, "jpeg"));
    // The same image set as a non-bitmap is fully opaque.
    EXPECT_EQ(qAlpha(p.Picture().pixel(0, 0)), 255);
}

// The cases show the stretch and alignment rules. Stretch fits the image to the box keeping its
// proportions, centred, and can enlarge: 200 by 100 in 100 by 100 becomes 100 by 50 at y = 25.
// Without stretch, horizontal 0, 1 and 2 give left, right and centre, and vertical 0, 1 and 2 give
// top, centre and bottom. For example, (85, 95) = (5 + 80, 5 + 90).
TEST_F(Items, PicturePlacement)
{
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    QImage small(20, 10, QImage::Format_RGB32);
    small.fill(Qt::gray);
    const struct {
        const QImage* img;
        int stretch, horz, vert;
        QRect box;
        QRect drawn;
    } cases[] = {
        {&wide, 1, 0, 0, QRect(0, 0, 100, 100), QRect(0, 25, 100, 50)},
        {&wide, 1, 2, 2, QRect(10, 10, 400, 100), QRect(110, 10, 200, 100)}, // alignment plays no part
        {&small, 1, 0, 0, QRect(0, 0, 100, 100), QRect(0, 25, 100, 50)},     // enlarged as well
        {&small, 0, 0, 0, QRect(5, 5, 100, 100), QRect(5, 5, 20, 10)},
        {&small, 0, 1, 2, QRect(5, 5, 100, 100), QRect(85, 95, 20, 10)},
        {&small, 0, 2, 1, QRect(5, 5, 100, 100), QRect(45, 50, 20, 10)},  // centred by its own size
        {&wide, 0, 2, 1, QRect(0, 0, 100, 100), QRect(-50, 0, 200, 100)}, // -50 div 2 toward zero, clipped
        {&wide, 1, 0, 0, QRect(0, 0, 0, 0), QRect(0, 0, 0, 0)},           // a box of no size
    };
    for (const auto& c : cases) {
        TZqPicture p;
        p.InitDefaults();
        p.SetBounds(c.box.topLeft(), c.box.width(), c.box.height());
        p.SetPicture(false, base64Of(*c.img, "jpeg"));
        p.Stretch = static_cast<quint8>(c.stretch);
        p.HorzAlign = static_cast<quint8>(c.horz);
        p.VertAlign = static_cast<quint8>(c.vert);
        RecordingCanvas dc;
        p.Draw(dc, dmInput, {}, 0, 0);
        const auto images = dc.ops(Kind::Image);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].rect, c.drawn) << c.box.width() << " " << c.stretch << c.horz << c.vert;
        // Only unstretched images are clipped, since a stretched one already fits inside the box.
        EXPECT_EQ(images[0].state.clipped, c.stretch == 0);
        // Pictures record no fill.
        EXPECT_TRUE(dc.ops(Kind::Fill).empty()); // pictures get no background fill
    }
}

// Each case is data the picture cannot decode: base64 text with no image in it, a cut-short file,
// a format other than the one declared, or bytes that are no text.
TEST_F(Items, UnreadablePictureIsKeptAndShowsThePlaceholder)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::black);
    const QByteArray cases[] = {
        QByteArray("not base64 at all!"),
        mimeBase64Encode(QByteArray("GIF89a is not a picture we read")),
        mimeBase64Encode(imageFile(img, "jpeg").left(40)), // cut short
        base64Of(img, "png"),                              // not the kind it says it is
        QByteArray("\xB2\xE2\xCA\xD4\xFF\x01", 6),         // bytes that are no text
    };
    for (const QByteArray& data : cases) {
        TZqPicture p;
        p.InitDefaults();
        p.SetBounds({0, 0}, 100, 40);
        p.SetNameRaw(QStringLiteral("Pic"));
        p.SetPicture(false, data);
        // The decoded image is null, yet PicData keeps the bytes exactly as given.
        EXPECT_TRUE(p.Picture().isNull());
        EXPECT_EQ(p.PicData, data);
        for (int mode : {dmInput, dmPrint}) {
            RecordingCanvas dc;
            p.Draw(dc, mode, {}, 0, 0);
            // Both modes draw the fixed placeholder text and no image.
            EXPECT_EQ(dc.texts(), QStringLiteral("未设置图片")) << mode;
            EXPECT_TRUE(dc.ops(Kind::Image).empty());
        }
        // The next save writes the bytes back unchanged.
        TZqTemplate t;
        // Saving and reloading keeps the undecodable bytes, and a second save matches the first.
        t.AddItem(std::make_unique<TZqPicture>(p));
        TZqTemplate back;
        back.LoadFromStream(t.SaveToStream());
        EXPECT_EQ(dynamic_cast<const TZqPicture&>(*back.Item(0)).PicData, data);
        EXPECT_EQ(back.SaveToStream(), t.SaveToStream());
    }
}

// With ExtFlag[0] set and no picture, ExtText[0] names a shape drawn as lines and polylines. The
// expected counts are per shape name.
TEST_F(Items, PipeShapesWithoutAPicture)
{
    const struct {
        const char* name;
        int lines;
    } cases[] = {
        {"topleft", 6},    // one polyline per pipe line
        {"topcenter", 12}, // run and branch
        {"horization", 6},
        {"diagonal", 0}, // unknown: nothing
    };
    for (const auto& c : cases) {
        TZqPicture p;
        p.InitDefaults();
        p.SetBounds({0, 0}, 60, 40);
        p.BgColor = 0x000080;
        p.ExtFlag[0] = 1;
        p.ExtText[0] = QString::fromLatin1(c.name);
        RecordingCanvas dc;
        p.Draw(dc, dmPrint, {}, 0, 0);
        const size_t drawn = dc.ops(Kind::Line).size() + dc.ops(Kind::Polyline).size();
        EXPECT_EQ(drawn, size_t(c.lines)) << c.name;
        // Even the unknown shape that draws nothing shows no placeholder text.
        EXPECT_TRUE(dc.texts().isEmpty()) << c.name;
    }
    // ShapeCode maps a shape name to a fixed number. These two names are checked against their
    // numbers.
    EXPECT_EQ(TZqPicture::ShapeCode(QStringLiteral("vertical")), 200);
    EXPECT_EQ(TZqPicture::ShapeCode(QStringLiteral("middlecenter")), 9);
}

// ---------------------------------------------------------------- samples

TEST_F(Items, SampleBarcodesScanOnThePrintedPage)
{
    using F = ZXing::BarcodeFormat;
    // Each sample template is loaded from JSON under the source directory, its values file is
    // applied line by line, and the whole page is painted for print.
    const struct {
        const char* sample;
        const char* item;
        ZXing::BarcodeFormats format;
        const char* text;
    } cases[] = {
        {"waybill", "运单号", F::Code128, "SD2026121100018"}, {"waybill", "运单号竖", F::Code128, "SD2026121100018"},
        {"waybill", "订单号", F::Code128, "20261211004512"},  {"label", "商品条码", F::EAN13, "6901234567892"},
        {"label", "批号", F::Code39, "LOT-2612-07"},
    };
    for (const auto& c : cases) {
        const QString base = QStringLiteral(ZQBP_SOURCE_DIR "/samples/") + QLatin1String(c.sample);
        QFile json(base + QStringLiteral(".json")), values(base + QStringLiteral(".values"));
        ASSERT_TRUE(json.open(QIODevice::ReadOnly)) << c.sample;
        ASSERT_TRUE(values.open(QIODevice::ReadOnly)) << c.sample;
        TZqTemplate t;
        TemplateFromJson(json.readAll(), t);
        // Blank lines in the values file are skipped. Each remaining line is a name=value pair, as
        // in the value test above.
        t.SetNameValues(QString::fromUtf8(values.readAll()).split(u'\n', Qt::SkipEmptyParts));
        QImage page(t.TempWidth, t.TempHeight, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            QtCanvas dc(painter);
            PaintTemplate(t, dc, dmPrint);
        }
        const TZqItem* item = t.GetItemByName(QString::fromUtf8(c.item));
        ASSERT_NE(item, nullptr) << c.item;
        // The page is cropped to the named item's bounds, so the other barcodes on the page cannot
        // be read in its place.
        const Scan s = scan(page.copy(item->GetBounds()), c.format);
        EXPECT_TRUE(s.ok) << c.sample << " " << c.item;
        EXPECT_EQ(s.text, QString::fromLatin1(c.text)) << c.sample << " " << c.item;
    }
}
