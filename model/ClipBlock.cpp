/*
 * Serializes items to and from the clipboard block. The block is an item count, then for each item
 * a one-byte type, a byte length and that many bytes of its clip form and tail. Writing pads each
 * item's bytes with zeros up to its ClipSizeFull. Reading builds each item from its type with
 * CreateItem, reads the same two parts in the same order and range-checks the item. Any zq::Error
 * from reading is rewrapped as an invalid-clipboard error.
 */
#include "ClipBlock.h"

#include "ZqTemplate.h"
#include "base/Error.h"

using namespace zq;

QByteArray WriteClipBlock(const std::vector<const TZqItem*>& items)
{
    ByteWriter w;
    w.i32(static_cast<int>(items.size()));
    for (const TZqItem* it : items) {
        ByteWriter form;
        it->WriteClip(form);
        it->WriteClipTail(form);
        const int declared = it->ClipSizeFull();
        QByteArray bytes = form.take();
        // Output shorter than the declared full size is padded; longer output is stored as it is,
        // with its own length.
        if (bytes.size() < declared)
            bytes.append(QByteArray(declared - bytes.size(), '\0'));
        w.u8(static_cast<quint8>(ItemTypeOf(*it)));
        w.i32(static_cast<int>(bytes.size()));
        w.bytes(bytes);
    }
    return w.take();
}

std::vector<std::unique_ptr<TZqItem>> ReadClipBlock(QByteArrayView block)
{
    try {
        ByteReader r(block);
        const int n = r.count(5);
        std::vector<std::unique_ptr<TZqItem>> items;
        for (int i = 0; i < n; ++i) {
            const int kind = r.u8();
            const std::int32_t len = r.i32();
            const QByteArray form = r.bytes(len);
            // Each item reads from its own reader over exactly len bytes, so padding it leaves
            // unread does not shift where the next item starts.
            ByteReader fr(form);
            std::unique_ptr<TZqItem> item = CreateItem(kind, false);
            item->ReadClip(fr);
            item->ReadClipTail(fr);
            item->CheckRanges();
            items.push_back(std::move(item));
        }
        return items;
    } catch (const Error& e) {
        throw Error(QStringLiteral("剪贴板中的数据无效：%1").arg(e.message()));
    }
}
