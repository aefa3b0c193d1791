/*
 * Turns text into a reading per character. PinyinParts encodes each character to GBK, and
 * doubleByte maps the double-byte codes either through the small symbol tables here or through the
 * reading table. PyHeadOf and THzSpell keep the first character of each part. THzSpell caches its
 * spelling and initials, and Compute rebuilds them only after SetHzText changed the text.
 */
#include "Pinyin.h"

#include "preset/PinyinTable.h"

#include <QStringEncoder>
#include <array>

namespace zq {
namespace {

// Lead byte 0xA2: the numbered symbols (⒈ ⑴ ① ㈠ Ⅰ and friends), by trail - 0xA1.
const std::array<quint8, 94>& numberedSymbols()
{
    // Built once. run(n) writes 1..n into the next n entries and gap(n) skips n entries, leaving
    // them zero. A zero entry gives no number.
    static const std::array<quint8, 94> table = [] {
        std::array<quint8, 94> t{};
        int i = 0;
        auto run = [&](int n) {
            for (int k = 1; k <= n; ++k)
                t[i++] = static_cast<quint8>(k);
        };
        auto gap = [&](int n) { i += n; };
        run(10);
        gap(6);
        run(20);
        run(20);
        run(10);
        gap(2);
        run(10);
        gap(2);
        run(12);
        gap(2);
        return t;
    }();
    return table;
}

const char* const kGreek[24] = {"a", "b", "g", "d", "e", "z", "e", "th", "i",  "k",  "l",  "m",
                                "n", "x", "o", "p", "r", "s", "t", "u",  "ph", "kh", "ps", "o"};

QString doubleByte(int lead, int trail)
{
    if (lead == 0xA2) {
        // Keeps the index in 0..93, the table's range.
        if (trail > 0xA0 && trail - 0xA1 < 94)
            if (const int n = numberedSymbols()[trail - 0xA1])
                return QString::number(n);
        return {};
    }
    if (lead == 0xA3) {
        const bool ascii = trail == 0xA8 || trail == 0xA9 || (trail >= 0xB0 && trail <= 0xB9)
                           || (trail >= 0xC1 && trail <= 0xDB) || trail == 0xDD || (trail >= 0xE1 && trail <= 0xFA);
        // Subtracting 0x80 gives the ASCII code, so 0xB0 becomes '0' and 0xC1 becomes 'A'.
        return ascii ? QString(QChar(trail - 0x80)) : QString();
    }
    if (lead == 0xA6) {
        // Both 24-code ranges index the same kGreek entries.
        if (trail >= 0xA1 && trail <= 0xB8)
            return QString::fromLatin1(kGreek[trail - 0xA1]);
        if (trail >= 0xC1 && trail <= 0xD8)
            return QString::fromLatin1(kGreek[trail - 0xC1]);
        return {};
    }
    if (lead < pinyin::kLeadFirst || lead > pinyin::kLeadLast || trail < pinyin::kTrailFirst
        || trail > pinyin::kTrailLast)
        return {};
    // The row is the lead's offset and the column the trail's, so lead 0x82 and trail 0x41 give 1
    // * 191 + 1 = 192.
    const int code = pinyin::kCodes[(lead - pinyin::kLeadFirst) * pinyin::kRowLength + trail - pinyin::kTrailFirst];
    // An index of 0 or one past the syllable list gives nothing.
    return code > 0 && code < pinyin::kSyllableCount ? QString::fromLatin1(pinyin::kSyllables[code]) : QString();
}

} // namespace

QStringList PinyinParts(QStringView text)
{
    // One encoder per thread. Stateless keeps one character's encoding from depending on the one
    // before.
    thread_local QStringEncoder gbk("GBK", QStringConverter::Flag::Stateless);
    QStringList parts;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one character. A high surrogate at the very end is taken
        // alone.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView ch = text.mid(i, n);
        i += n;
        const char16_t c = ch[0].unicode();
        if (n == 1 && c < 0x80) {
            // Printable ASCII stands for itself; control characters give nothing.
            if (c >= 0x20 && c < 0x7F)
                parts.append(ch.toString());
            continue;
        }
        // A character GBK cannot hold comes back as a single substitute byte
        // (or a four-byte code of the wider standard) and gives nothing.
        const QByteArray b = gbk.encode(ch);
        if (b.size() == 2 && static_cast<quint8>(b[0]) > 0x80)
            if (QString p = doubleByte(static_cast<quint8>(b[0]), static_cast<quint8>(b[1])); !p.isEmpty())
                parts.append(std::move(p));
    }
    return parts;
}

QString PyHeadOf(QStringView text)
{
    QString head;
    // p[0] always exists because PinyinParts leaves out empty parts.
    for (const QString& p : PinyinParts(text))
        head.append(p[0]);
    return head;
}

void THzSpell::SetHzText(const QString& text)
{
    // Unchanged text keeps the cached spelling and initials.
    if (text == m_text)
        return;
    m_text = text;
    m_fresh = true;
}

void THzSpell::Compute() const
{
    // m_fresh starts true, so the first read computes even for empty text.
    if (!m_fresh)
        return;
    const QStringList parts = PinyinParts(m_text);
    m_spell = parts.join(u' ');
    m_head.clear();
    for (const QString& p : parts)
        m_head.append(p[0]);
    m_fresh = false;
}

const QString& THzSpell::HzSpell() const
{
    Compute();
    return m_spell;
}

const QString& THzSpell::PyHead() const
{
    Compute();
    return m_head;
}

} // namespace zq
