/*
 * Edits a template as a whole: class names by kind, the next input order, deleting items with
 * their formula references, and pasting clipboard items. Deleting drops each formula whose target
 * is a deleted item and marks symbols naming one with RefError, then removes the items. Pasting
 * reads and range-checks every item before adding any, so a bad block or position leaves the
 * template as it was. Offsets are computed in 64 bits and clamped to int.
 */
#include "model/TemplateEdit.h"

#include "base/Error.h"
#include "base/Gbk.h"
#include "model/ClipBlock.h"
#include "model/TemplateChecks.h"

#include <algorithm>
#include <climits>

using zq::Error;

QString ItemClassName(int kind)
{
    // Indexed by item kind, in the same order as kNamePrefix.
    static const char* const names[] = {"TZqLine",          "TZQRect",     "TZqLabel",      "TZqEdit",    "TZqComboBox",
                                        "TZqDate",          "TZqCurrency", "TZqBarcode",    "TZqPicture", "TZqPassword",
                                        "TZqUpperCurrency", "TZqCheck",    "TZqPostalCode", "TZqSNEdit",  "TZQGridEx"};
    if (kind < 0 || kind >= int(std::size(names)))
        return {};
    return QString::fromLatin1(names[kind]);
}

int NextInputOrder(const TZqTemplate& tpl)
{
    int highest = -1;
    for (int i = 0; i < tpl.ItemCount(); ++i)
        if (tpl.Item(i)->HasInputOrder())
            highest = std::max(highest, tpl.Item(i)->InputOrder());
    // Starting at -1 makes a template without ordered items give 0; at INT_MAX the result stays
    // INT_MAX instead of overflowing.
    return highest == INT_MAX ? INT_MAX : highest + 1;
}

void DeleteItems(TZqTemplate& tpl, const std::vector<TZqItem*>& items)
{
    auto& list = tpl.Expressions();
    for (const TZqItem* item : items) {
        // A symbol names the item when it is an item reference of the same kind whose name matches
        // with ASCII case ignored.
        auto names = [item](const TZqWndExpSym& s) {
            return s.IsItem && s.ItemType == item->Kind() && zq::sameTextAscii(s.CtrlName, item->Name());
        };
        for (auto& e : list) {
            if (!e)
                continue;
            if (names(e->Target)) {
                // Reset here and erased after the loop, so the list keeps its size while it is
                // walked.
                e.reset();
                continue;
            }
            for (TZqWndExpSym& s : e->Symbols)
                if (names(s))
                    s.RefError = 1;
        }
    }
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    // Items are found by pointer identity; an item not in the template is skipped.
    for (TZqItem* item : items)
        for (int i = 0; i < tpl.ItemCount(); ++i)
            if (tpl.Item(i) == item) {
                tpl.RemoveItem(i);
                break;
            }
}

QPoint ItemOrigin(const TZqItem& item)
{
    if (item.Kind() != itLine)
        return {item.XPos, item.YPos};
    // A line's width and height may be negative, so its origin is the smaller end: XPos 100 with
    // Width -30 gives 70, and the sum is floored at INT_MIN.
    auto low = [](int p, int size) {
        return static_cast<int>(std::max<qint64>(std::min<qint64>(p, qint64(p) + size), INT_MIN));
    };
    return {low(item.XPos, item.Width), low(item.YPos, item.Height)};
}

std::vector<TZqItem*> PasteClipBlock(TZqTemplate& tpl, QByteArrayView block, const std::optional<QPoint>& at)
{
    std::vector<std::unique_ptr<TZqItem>> read = ReadClipBlock(block); // throws before anything changes
    qint64 dx = 0, dy = 0;
    if (at && !read.empty()) {
        // The offset moves the smallest origin to `at`: origins (10,20) and (5,40) with `at`
        // (100,100) give left 5, top 20, dx 95 and dy 80.
        qint64 left = INT_MAX, top = INT_MAX;
        for (const auto& it : read) {
            const QPoint o = ItemOrigin(*it);
            left = std::min<qint64>(left, o.x());
            top = std::min<qint64>(top, o.y());
        }
        dx = at->x() - left;
        dy = at->y() - top;
    }
    auto shifted = [](int v, qint64 d) { return static_cast<int>(std::clamp<qint64>(v + d, INT_MIN, INT_MAX)); };
    // Every item placed where the template reader accepts it, before any is
    // added: a template saved after the paste must open again.
    for (auto& it : read) {
        it->XPos = shifted(it->XPos, dx);
        it->YPos = shifted(it->YPos, dy);
        try {
            it->CheckRanges();
        } catch (const Error& e) {
            throw Error(QStringLiteral("粘贴的位置超出模板范围：%1").arg(e.message()));
        }
    }
    std::vector<TZqItem*> added;
    // Orders continue after the template's highest, and once INT_MAX is reached each further item
    // gets INT_MAX.
    int order = NextInputOrder(tpl);
    for (auto& it : read) {
        it->SetSelected(false);
        // The copied name may be an existing item's: storing the fresh name
        // directly keeps the formulas of that item pointing at it.
        it->SetNameRaw(NewItemName(tpl, it->Kind()));
        if (it->HasInputOrder())
            it->SetInputOrder(order == INT_MAX ? order : order++);
        // Ownership passes to the template; the returned pointers are those AddItem gives back, in
        // block order.
        added.push_back(tpl.AddItem(std::move(it)));
    }
    return added;
}
