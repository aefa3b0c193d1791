/*
 * Holds a print template: its page size and colour, an optional JPEG background, an ordered list
 * of owned items and a list of formulas, and reads and writes all of them in one binary stream.
 * LoadFromStream parses the whole stream into locals and commits them only at the end.
 * SaveToStream writes the same sections in the same order. The value setters run inside
 * HoldFormulas, so formulas are evaluated once after a bulk change rather than once per value. Any
 * call that hands out or edits formulas bumps the formula generation, and the reader index is
 * rebuilt from that.
 */
#include "ZqTemplate.h"

#include "ZqBarcode.h"
#include "ZqBasicItems.h"
#include "ZqComboBox.h"
#include "ZqCurrency.h"
#include "ZqDate.h"
#include "ZqEdit.h"
#include "ZqGrid.h"
#include "ZqPicture.h"
#include "ZqSNEdit.h"
#include "ZqSmallInputs.h"
#include "base/AtomicFile.h"
#include "base/Base64.h"
#include "base/Error.h"
#include "base/Gbk.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>

using namespace zq;

namespace {

constexpr int kFormulaSection = 47879; // > : the template holds its formulas
constexpr int kRowOffset = 47882;      // > : formula symbols hold RowOffset

// The smallest item record (a first-generation line) plus its kind byte.
constexpr int kMinItemBytes = 1 + 21;
// A symbol without RowOffset, and a formula: target plus its count.
constexpr int kMinSymbolBytes = 1 + 1 + 4 + 16 + 4;

// Indexed by kind code, so the order must follow the item kind codes from 0 up to itGrid;
// ItemKindName and ItemKindFromName both rely on this.
const char* const kKindNames[] = {
    "itLine",    "itRect",     "itLabel",         "itEdit",  "itCombobox",   "itDate",   "itCurrency", "itBarcod",
    "itPicture", "itPassword", "itUpperCurrency", "itCheck", "itPostalCode", "itSNEdit", "itGrid",
};

// Decodes from an in-memory buffer with the format forced to JPEG, so other image types are
// refused; a failed read throws with the reader's own message.
QImage decodeJpeg(const QByteArray& jpeg)
{
    QBuffer buf;
    buf.setData(jpeg);
    QImageReader reader(&buf, "jpeg");
    QImage img = reader.read();
    if (img.isNull())
        throw Error(QStringLiteral("背景图片不是有效的JPEG图像：%1").arg(reader.errorString()));
    return img;
}

} // namespace

// A function-local static, built on first use and shared by every caller in the process.
QStringList& SysVars()
{
    static QStringList vars;
    return vars;
}

QString ItemKindName(int kind)
{
    // Codes outside 0..itGrid would index past kKindNames, so they give an empty string.
    if (kind < 0 || kind > itGrid)
        return {};
    return QString::fromLatin1(kKindNames[kind]);
}

int ItemKindFromName(const QString& name)
{
    for (int k = 0; k <= itGrid; ++k)
        if (name == QLatin1String(kKindNames[k]))
            return k;
    return -1;
}

// Readers pass withDefaults false and then fill every field from the stream; the designer passes
// true to get InitDefaults.
std::unique_ptr<TZqItem> CreateItem(int kind, bool withDefaults)
{
    std::unique_ptr<TZqItem> item;
    switch (kind) {
    case itLine: item = std::make_unique<TZqLine>(); break;
    case itRect: item = std::make_unique<TZQRect>(); break;
    case itLabel: item = std::make_unique<TZqLabel>(); break;
    case itBarcod: item = std::make_unique<TZqBarcode>(); break;
    case itPicture: item = std::make_unique<TZqPicture>(); break;
    case itEdit: item = std::make_unique<TZqEdit>(); break;
    case itCombobox: item = std::make_unique<TZqComboBox>(); break;
    case itDate: item = std::make_unique<TZqDate>(); break;
    case itCurrency: item = std::make_unique<TZqCurrency>(); break;
    case itPassword: item = std::make_unique<TZqPassword>(); break;
    case itUpperCurrency: item = std::make_unique<TZqUpperCurrency>(); break;
    case itCheck: item = std::make_unique<TZqCheck>(); break;
    case itPostalCode: item = std::make_unique<TZqPostalCode>(); break;
    case itSNEdit: item = std::make_unique<TZqSNEdit>(); break;
    case itGrid: item = std::make_unique<TZQGridEx>(); break;
    default:
        if (kind >= 0 && kind <= itGrid)
            throw Error(QStringLiteral("不支持的项目类型：%1（%2）").arg(ItemKindName(kind)).arg(kind));
        throw Error(QStringLiteral("未知的项目类型代码：%1").arg(kind));
    }
    if (withDefaults)
        item->InitDefaults();
    return item;
}

// Skips lines without '=', splits at the first '=' and returns the first match; for example
// "a=b=c" gives "b=c" for name "a".
std::optional<QString> NameValueLookup(const QStringList& lines, const QString& name)
{
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (sameTextAscii(QStringView(line).first(eq), name))
            return line.mid(eq + 1);
    }
    return std::nullopt;
}

void CheckPageSize(int width, int height)
{
    // Both bounds are inclusive: 1 and ZqLimits::kMaxPage are accepted, while 0 or kMaxPage + 1
    // throws.
    if (width < 1 || height < 1 || width > ZqLimits::kMaxPage || height > ZqLimits::kMaxPage)
        throw Error(QStringLiteral("模板的页面大小超出范围：%1 x %2（宽和高应在 1 到 %3 像素之间）")
                        .arg(width)
                        .arg(height)
                        .arg(ZqLimits::kMaxPage));
}

// ---------------------------------------------------------------- symbols

void ReadExpSym(ByteReader& r, int version, TZqWndExpSym& s)
{
    s.IsItem = r.u8();
    s.ItemType = r.u8();
    s.CtrlName = r.str();
    s.Col1 = r.i32();
    s.Row1 = r.i32();
    s.Col2 = r.i32();
    s.Row2 = r.i32();
    s.Text = r.str();
    // RowOffset is present only in versions above kRowOffset; older files read 0.
    s.RowOffset = version > kRowOffset ? r.i32() : 0;
    // RefError is not stored, so every loaded symbol starts without a reference error.
    s.RefError = 0;
}

void WriteExpSym(ByteWriter& w, const TZqWndExpSym& s)
{
    w.u8(s.IsItem);
    w.u8(s.ItemType);
    w.str(s.CtrlName);
    w.i32(s.Col1);
    w.i32(s.Row1);
    w.i32(s.Col2);
    w.i32(s.Row2);
    w.str(s.Text);
    // RowOffset is always written, while ReadExpSym takes it only for versions above kRowOffset.
    w.i32(s.RowOffset);
}

// ---------------------------------------------------------------- TZqTemplate

#include "expr/ExpCalc.h"

TZqTemplate::TZqTemplate() = default;
TZqTemplate::~TZqTemplate() = default;

void TZqTemplate::Clear()
{
    m_items.clear();
    m_expressions.clear();
    // Bumps the generation, so the reader index is rebuilt against the now empty formula list.
    FormulasChanged();
    m_formulaCycle = false;
    OldVerExps.clear();
    ClearBkPic();
}

TZqItem* TZqTemplate::Item(int i) const
{
    return i >= 0 && i < ItemCount() ? m_items[static_cast<size_t>(i)].get() : nullptr;
}

TZqItem* TZqTemplate::AddItem(std::unique_ptr<TZqItem> item)
{
    // Sets the back-pointer that items use to reach the template, for example for formula hooks.
    item->Template = this;
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

std::unique_ptr<TZqItem> TZqTemplate::RemoveItem(int i)
{
    if (i < 0 || i >= ItemCount())
        return nullptr;
    std::unique_ptr<TZqItem> it = std::move(m_items[static_cast<size_t>(i)]);
    m_items.erase(m_items.begin() + i);
    // The caller now owns the item, so its link to this template is cut.
    it->Template = nullptr;
    return it;
}

void TZqTemplate::SwapItems(int a, int b)
{
    // Out-of-range indices leave the order unchanged without any error.
    if (a >= 0 && b >= 0 && a < ItemCount() && b < ItemCount())
        std::swap(m_items[static_cast<size_t>(a)], m_items[static_cast<size_t>(b)]);
}

TZqItem* TZqTemplate::GetItemByName(const QString& name) const
{
    for (const auto& it : m_items)
        if (sameTextAscii(it->Name(), name))
            return it.get();
    return nullptr;
}

TZqWndExpression* TZqTemplate::Expression(int i) const
{
    // Callers may edit the returned formula through the non-const pointer, so the reader index is
    // marked stale first.
    FormulasChanged();
    return i >= 0 && i < ExpressionCount() ? m_expressions[static_cast<size_t>(i)].get() : nullptr;
}

void TZqTemplate::SetBkPic(const QImage& image)
{
    m_bkPic = image;
    // Dropping the kept bytes makes SaveToStream re-encode this image.
    m_bkJpeg.clear();
}

void TZqTemplate::SetBkJpeg(const QByteArray& jpeg)
{
    // Decoding comes first, so a bad JPEG throws before either member changes.
    m_bkPic = decodeJpeg(jpeg);
    m_bkJpeg = jpeg;
}

void TZqTemplate::ClearBkPic()
{
    m_bkPic = QImage();
    m_bkJpeg.clear();
}

void TZqTemplate::LoadFromStream(QByteArrayView data)
{
    // Clearing first means a throw anywhere below leaves the template empty.
    Clear();
    ByteReader r(data);
    const int version = r.u16();
    if (version < ZqVersion::kFirst || version > ZqVersion::kCurrent)
        throw Error(QStringLiteral("不兼容的版本!"));

    const int width = r.i32();
    const int height = r.i32();
    CheckPageSize(width, height);
    const quint32 color = r.u32();
    const quint8 hasPic = r.u8();
    QByteArray jpeg;
    QImage pic;
    if (hasPic) {
        // The picture is a length-prefixed byte block, decoded at once so a damaged picture fails
        // the whole load.
        jpeg = r.bytes(r.i64());
        pic = decodeJpeg(jpeg);
    }

    // Everything is parsed into locals here; the members are assigned only after the last section
    // has been read.
    std::vector<std::unique_ptr<TZqItem>> items;
    // count is given the smallest record size (1 kind byte + 21 bytes).
    const int n = r.count(kMinItemBytes);
    items.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int kind = r.u8();
        // Grids did not exist in the first version, so such a code is reported as unknown.
        if (version == ZqVersion::kFirst && kind == itGrid)
            throw Error(QStringLiteral("未知的项目类型代码：%1").arg(kind));
        std::unique_ptr<TZqItem> item = CreateItem(kind, false);
        if (version == ZqVersion::kFirst)
            item->ReadRecord(r, version);
        else
            item->ReadStreamFull(r, version);
        // Checks the fields of each item as soon as it is read.
        item->CheckRanges();
        item->Template = this;
        items.push_back(std::move(item));
    }

    QStringList old;
    // Each old formula is one string, so its smallest record is the 4 bytes of the string prefix.
    const int m = r.count(4);
    for (int i = 0; i < m; ++i)
        old.append(r.str());

    std::vector<std::unique_ptr<TZqWndExpression>> exprs;
    // Only versions above kFormulaSection carry formulas; older templates load with none.
    if (version > kFormulaSection) {
        // The smallest formula is a 26-byte symbol (1+1+4+16+4) plus its 4-byte symbol count, 30
        // bytes in all.
        const int k = r.count(kMinSymbolBytes + 4);
        for (int i = 0; i < k; ++i) {
            auto e = std::make_unique<TZqWndExpression>();
            ReadExpSym(r, version, e->Target);
            const int t = r.count(kMinSymbolBytes);
            e->Symbols.resize(static_cast<size_t>(t));
            for (TZqWndExpSym& s : e->Symbols)
                ReadExpSym(r, version, s);
            exprs.push_back(std::move(e));
        }
    }

    TempWidth = width;
    TempHeight = height;
    BkColor = color;
    m_bkJpeg = std::move(jpeg);
    m_bkPic = std::move(pic);
    m_items = std::move(items);
    OldVerExps = std::move(old);
    m_expressions = std::move(exprs);
    FormulasChanged();
    // A file may hold formulas that read their own targets; they are found
    // once here, and evaluation stops at a formula already being evaluated.
    m_formulaCycle = StoredFormulasCycle();
}

QByteArray TZqTemplate::SaveToStream() const
{
    ByteWriter w;
    w.u16(ZqVersion::kCurrent);
    w.i32(TempWidth);
    w.i32(TempHeight);
    w.u32(BkColor);
    w.u8(HasBkPic() ? 1 : 0);
    if (HasBkPic()) {
        // The JPEG bytes as loaded or set are written back unchanged; an image set by SetBkPic
        // leaves them empty and is encoded here at quality 90.
        QByteArray jpeg = m_bkJpeg;
        if (jpeg.isEmpty()) {
            QBuffer buf(&jpeg);
            buf.open(QIODevice::WriteOnly);
            QImageWriter writer(&buf, "jpeg");
            writer.setQuality(90);
            if (!writer.write(m_bkPic))
                throw Error(QStringLiteral("无法保存背景图片：%1").arg(writer.errorString()));
        }
        w.i64(jpeg.size());
        w.bytes(jpeg);
    }
    w.i32(ItemCount());
    for (const auto& it : m_items) {
        // The kind byte comes before each record, because LoadFromStream reads it to pick the
        // class through CreateItem.
        w.u8(static_cast<quint8>(ItemTypeOf(*it)));
        it->WriteStreamFull(w);
    }
    w.i32(static_cast<int>(OldVerExps.size()));
    for (const QString& s : OldVerExps)
        w.str(s);
    w.i32(ExpressionCount());
    for (const auto& e : m_expressions) {
        WriteExpSym(w, e->Target);
        w.i32(static_cast<int>(e->Symbols.size()));
        for (const TZqWndExpSym& s : e->Symbols)
            WriteExpSym(w, s);
    }
    // Mutable because saving is const; it reports whether the writer had to replace characters.
    m_lastSaveLossy = w.lossy();
    return w.take();
}

void TZqTemplate::LoadFromFile(const QString& path) { LoadFromStream(readWholeFile(path)); }

void TZqTemplate::SaveToFile(const QString& path) const { writeFileAtomic(path, SaveToStream()); }

// ---------------------------------------------------------------- values

void TZqTemplate::ResetValues()
{
    // Held so that resetting many inputs triggers at most one EvaluateAll.
    HoldFormulas([this] {
        for (const auto& it : m_items)
            if (it->IsInput())
                it->ResetValue();
    });
}

QList<TZqItemValue> TZqTemplate::GetItemValues() const
{
    QList<TZqItemValue> list;
    for (const auto& it : m_items)
        it->AppendValues(list);
    return list;
}

void TZqTemplate::SetItemValues(const QList<TZqItemValue>& list)
{
    // Each item gets only the records of the names it answers to (its own, or
    // one per grid cell), so a page of many grids stays linear in its records.
    QHash<QString, qsizetype> first; // a name's first record wins
    // For example, if "A" appears at indices 0 and 3, first maps "A" to 0 and the record at 3 is
    // ignored.
    first.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i)
        if (!first.contains(list[i].Name))
            first.insert(list[i].Name, i);
    HoldFormulas([&] {
        // Inputs with no record in the list keep their reset value, not their previous one; this
        // nested hold only adds depth.
        ResetValues();
        QList<TZqItemValue> own, names;
        for (const auto& it : m_items) {
            if (!it->IsInput())
                continue;
            own.clear();
            names.clear();
            // AppendValues gives the names this item answers to; only those names are looked up in
            // the hash.
            it->AppendValues(names);
            for (const TZqItemValue& n : names)
                if (const qsizetype i = first.value(n.Name, -1); i >= 0)
                    own.append(list[i]);
            if (!own.isEmpty())
                it->ApplyValues(own);
        }
    });
}

QStringList TZqTemplate::GetNameValues() const
{
    QStringList lines;
    for (const auto& it : m_items)
        it->AppendNameValues(lines);
    return lines;
}

void TZqTemplate::SetNameValues(const QStringList& lines)
{
    // The first line of a name wins, as NameValueLookup finds it; hashed, as a
    // grid looks up every one of its cells.
    QHash<QString, QString> byName;
    // Walks backward so that an earlier line overwrites a later one, for example "x=1" then "X=2"
    // leaves x mapped to 1; keys are ASCII-lowercased so names compare without case.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const qsizetype eq = lines[i].indexOf(u'=');
        if (eq >= 0)
            byName.insert(asciiLower(QStringView(lines[i]).first(eq)), lines[i].mid(eq + 1));
    }
    SetNameValuesBy([&byName](const QString& name) -> std::optional<QString> {
        const auto it = byName.constFind(asciiLower(name));
        if (it == byName.cend())
            return std::nullopt;
        return *it;
    });
}

void TZqTemplate::SetNameValuesBy(const std::function<std::optional<QString>(const QString&)>& lookup)
{
    HoldFormulas([&] {
        ResetValues();
        for (const auto& it : m_items)
            it->ApplyNameValues(lookup);
    });
}

void TZqTemplate::WriteItemValueRecords(ByteWriter& w, const QList<TZqItemValue>& list)
{
    w.i32(static_cast<int>(list.size()));
    for (const TZqItemValue& v : list) {
        w.u8(v.Kind);
        w.str(v.Name);
        w.str(v.Value);
        w.str(v.Extra);
        w.str(v.SubTblName);
        w.str(v.SubTblFldName);
        w.i32(v.SubTblRowNo);
        w.u8(v.SaveToPrtRec);
        w.i32(v.DataType);
    }
}

QList<TZqItemValue> TZqTemplate::ReadItemValueRecords(ByteReader& r)
{
    QList<TZqItemValue> list;
    // The smallest record has 30 bytes: 1 kind byte, five 4-byte string prefixes, a 4-byte row, 1
    // flag byte and a 4-byte type.
    const int n = r.count(1 + 5 * 4 + 4 + 1 + 4);
    for (int i = 0; i < n; ++i) {
        TZqItemValue v;
        v.Kind = r.u8();
        v.Name = r.str();
        v.Value = r.str();
        v.Extra = r.str();
        v.SubTblName = r.str();
        v.SubTblFldName = r.str();
        v.SubTblRowNo = r.i32();
        v.SaveToPrtRec = r.u8();
        v.DataType = r.i32();
        list.append(v);
    }
    return list;
}

QString TZqTemplate::ItemValuesToText() const
{
    ByteWriter w;
    WriteItemValueRecords(w, GetItemValues());
    return QString::fromLatin1(mimeBase64Encode(w.data()));
}

void TZqTemplate::ItemValuesFromText(const QString& text)
{
    QList<TZqItemValue> list;
    const auto bytes = mimeBase64Decode(text.toLatin1());
    // Fewer than 4 bytes cannot hold the record count, so that text counts as an empty list.
    if (bytes && bytes->size() >= 4) {
        try {
            ByteReader r(*bytes);
            list = ReadItemValueRecords(r);
        } catch (const Error&) {
            list.clear(); // a damaged record list leaves every item at its reset value
        }
    }
    // Runs even with an empty list, so bad text still resets every input.
    SetItemValues(list);
}

void TZqTemplate::FitGridRows()
{
    // d is the total change in height of the items that report a row height; for example, a grid
    // going from 100 to 160 makes d = 60.
    int d = 0;
    for (const auto& it : m_items)
        if (const auto h = it->RowsHeight()) {
            d += *h - it->Height;
            it->Height = *h;
        }
    // The page grows or shrinks by d, and items with Align 1 move by d, so they keep their
    // distance to the changed grids.
    TempHeight += d;
    for (const auto& it : m_items)
        if (it->Align == 1)
            it->YPos += d;
    // The owner, when set, lays itself out again for the new sizes.
    if (Owner)
        Owner->Relayout();
}

// ---------------------------------------------------------------- formulas

void TZqTemplate::RenameReferences(TZqItem* item, const QString& oldName, const QString& newName)
{
    const int kind = ItemTypeOf(*item);
    // Names are index keys, so the index must be rebuilt after the renaming.
    FormulasChanged();
    for (const auto& e : m_expressions) {
        auto rename = [&](TZqWndExpSym& s) {
            // Only item symbols of the same kind whose name matches without ASCII case are
            // renamed; text tokens are left as they are.
            if (s.IsItem && s.ItemType == kind && sameTextAscii(s.CtrlName, oldName))
                s.CtrlName = newName;
        };
        rename(e->Target);
        for (TZqWndExpSym& s : e->Symbols)
            rename(s);
    }
}
