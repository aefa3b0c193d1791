/*
 * Keeps an INI file as its list of lines, each tagged as a section header, a key line or other
 * text, so saving writes comments, blank lines and unrecognised lines back as they were read.
 * Bytes are GBK, decoded before parsing and encoded on output, and saving goes through
 * writeFileAtomic. Lookups scan the lines in order and compare section and key names
 * ASCII-case-insensitively, so the first of several duplicates wins. setValue edits or inserts
 * single lines; the typed readers return the default when a key is missing or its text does not
 * parse, and the writers format values as text for setValue.
 */
#include "IniFile.h"

#include "AtomicFile.h"
#include "Error.h"
#include "Gbk.h"
#include "NumberText.h"

#include <QFile>
#include <QFileInfo>

namespace zq {
namespace {

struct NamedColor {
    const char* name;
    quint32 value;
};

// The standard colour names of the stored files; the first name of a value is
// the one written.
constexpr NamedColor kColors[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", 0xFF000000},
    {"clBackground", 0xFF000001},
    {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003},
    {"clMenu", 0xFF000004},
    {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006},
    {"clMenuText", 0xFF000007},
    {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009},
    {"clActiveBorder", 0xFF00000A},
    {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C},
    {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E},
    {"clBtnFace", 0xFF00000F},
    {"clBtnShadow", 0xFF000010},
    {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012},
    {"clInactiveCaptionText", 0xFF000013},
    {"clBtnHighlight", 0xFF000014},
    {"cl3DDkShadow", 0xFF000015},
    {"cl3DLight", 0xFF000016},
    {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018},
    {"clHotLight", 0xFF00001A},
    {"clGradientActiveCaption", 0xFF00001B},
    {"clGradientInactiveCaption", 0xFF00001C},
    {"clMenuHighlight", 0xFF00001D},
    {"clMenuBar", 0xFF00001E},
};

// Integer text as the stored files write it: decimal, or "$"/"0x" followed by
// up to eight hexadecimal digits (taken as a 32-bit pattern).
std::optional<qint64> parseIntegerText(QStringView text)
{
    QStringView t = text.trimmed();
    bool negative = false;
    if (!t.isEmpty() && (t[0] == u'-' || t[0] == u'+')) {
        negative = t[0] == u'-';
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t = t.mid(1);
    } else if (t.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    }
    // Length limits keep v within qint64: at most ten decimal or eight hex digits, e.g.
    // "$FFFFFFFF" is 4294967295 before the fold below.
    if (t.isEmpty() || (base == 16 && t.size() > 8) || (base == 10 && t.size() > 10))
        return std::nullopt;
    qint64 v = 0;
    for (QChar c : t) {
        // 99 marks a non-digit so the base check rejects it; letters also fail in base 10 because
        // they map to 10..15.
        const int d = c >= u'0' && c <= u'9'   ? c.unicode() - u'0'
                      : c >= u'a' && c <= u'f' ? c.unicode() - u'a' + 10
                      : c >= u'A' && c <= u'F' ? c.unicode() - u'A' + 10
                                               : 99;
        if (d >= base)
            return std::nullopt;
        v = v * base + d;
    }
    // Hex is folded as a 32-bit pattern: "$FFFFFFFF" becomes -1 and "$80000000" becomes
    // -2147483648, while decimal keeps its full value.
    if (base == 16)
        v = static_cast<qint32>(static_cast<quint32>(v));
    // The sign applies after the fold, so "-$FFFFFFFF" gives 1.
    return negative ? -v : v;
}

std::optional<int> parseInt32(QStringView text)
{
    const auto v = parseIntegerText(text);
    // Decimal text beyond 32 bits, e.g. "9999999999", is rejected here instead of wrapping.
    if (!v || *v < std::numeric_limits<qint32>::min() || *v > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<int>(*v);
}

QString unquote(QStringView v)
{
    // Only a matching pair of the same quote character is removed; a lone quote or a mismatched
    // pair stays as it is.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2).toString();
    return v.toString();
}

void checkName(const QString& name, bool isKey)
{
    const QString t = name.trimmed();
    // Newlines are looked for in the untrimmed name; a key may not contain "=" or start with "["
    // or ";", since such a line would read back as a section, a comment or a different key.
    const bool bad = t.isEmpty() || name.contains(u'\n') || name.contains(u'\r')
                     || (isKey && (t.contains(u'=') || t.startsWith(u'[') || t.startsWith(u';')));
    if (bad)
        throw Error(QStringLiteral("无效的设置名称“%1”").arg(name));
}

} // namespace

QString colorToText(quint32 color)
{
    for (const auto& c : kColors)
        if (c.value == color)
            return QString::fromLatin1(c.name);
    // A value without a name is written as "$" and eight uppercase hex digits, e.g. 0x123456 as
    // "$00123456".
    return QStringLiteral("$%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<quint32> colorFromText(QStringView text)
{
    const QStringView t = text.trimmed();
    for (const auto& c : kColors)
        if (sameTextAscii(t, QString::fromLatin1(c.name)))
            return c.value;
    // Both signed and unsigned 32-bit ranges are accepted, so "-1", "$FFFFFFFF" and "4294967295"
    // all give 0xFFFFFFFF.
    if (const auto v = parseIntegerText(t);
        v && *v >= std::numeric_limits<qint32>::min() && *v <= std::numeric_limits<quint32>::max())
        return static_cast<quint32>(*v);
    return std::nullopt;
}

IniDocument IniDocument::load(const QString& path, bool strict)
{
    QFile f(path);
    // A missing file is an empty document even in strict mode; only an existing file that cannot
    // be opened throws, and only when strict.
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly)) {
        if (strict)
            throw Error(QStringLiteral("无法打开文件“%1”：%2").arg(path, f.errorString()));
        return {};
    }
    return fromBytes(f.readAll());
}

IniDocument IniDocument::fromBytes(const QByteArray& gbk)
{
    IniDocument doc;
    // Decode first: "[", "]" and "=" can be trail bytes of GBK characters.
    const QString text = fromGbk(gbk);
    // Any CRLF anywhere in the text, or an empty file, selects CRLF for every line written back.
    doc.m_crlf = text.isEmpty() || text.contains(u"\r\n");
    QStringList lines = text.split(u'\n');
    // A final newline leaves an empty last piece, dropped because toBytes appends the ending after
    // every line, including the last.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QString& raw : lines) {
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        Line line;
        line.text = raw;
        const QStringView t = QStringView(raw).trimmed();
        // lastIndexOf lets a section name contain "]"; text after the last "]" is ignored, and
        // "[]" gives an empty name.
        const qsizetype close = t.lastIndexOf(u']');
        const qsizetype eq = t.indexOf(u'=');
        if (t.startsWith(u'[') && close > 0) {
            line.kind = Line::Section;
            line.name = t.mid(1, close - 1).trimmed().toString();
        } else if (!t.startsWith(u';') && eq > 0) {
            line.kind = Line::Key;
            line.name = t.left(eq).trimmed().toString();
            line.value = unquote(t.mid(eq + 1).trimmed());
        }
        doc.m_lines.append(line);
    }
    return doc;
}

QByteArray IniDocument::toBytes() const
{
    const QString eol = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString out;
    // Lines are written from their stored text, never rebuilt from name and value, so unchanged
    // lines keep their spacing and quoting.
    for (const Line& l : m_lines)
        out += l.text + eol;
    return toGbk(out);
}

// Saving through writeFileAtomic means a failed save throws and leaves the previous file in place.
void IniDocument::save(const QString& path) const { writeFileAtomic(path, toBytes()); }

qsizetype IniDocument::findSection(QStringView section) const
{
    const QStringView s = section.trimmed();
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Line::Section && sameTextAscii(m_lines[i].name, s))
            return i;
    return -1;
}

// Returns the next header's index or the line count, so the section's lines are [header + 1, end).
qsizetype IniDocument::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != Line::Section)
        ++i;
    return i;
}

// Accepts findSection's -1 and returns -1, so callers can chain the two without checking.
qsizetype IniDocument::findKey(qsizetype header, QStringView key) const
{
    if (header < 0)
        return -1;
    const QStringView k = key.trimmed();
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Key && sameTextAscii(m_lines[i].name, k))
            return i;
    return -1;
}

std::optional<QString> IniDocument::value(QStringView section, QStringView key) const
{
    const qsizetype i = findKey(findSection(section), key);
    if (i < 0)
        return std::nullopt;
    return m_lines[i].value;
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    checkName(section, false);
    checkName(key, true);
    QString v = value;
    // Line breaks become spaces so the value stays on one line; CRLF is replaced first so it
    // yields one space, not two.
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    // Reading trims blanks and strips one pair of quotes; quote the value
    // when that would change it.
    const bool quote = v != v.trimmed()
                       || (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front());
    Line line;
    line.kind = Line::Key;
    line.name = key.trimmed();
    line.value = v;
    // e.g. the value " a" is written as key=" a", and reading trims then strips the quotes back to
    // " a".
    line.text = line.name + u'=' + (quote ? u'"' + v + u'"' : v);

    qsizetype h = findSection(section);
    if (h < 0) {
        // A blank line is added before the new header only when the last line has content; an
        // empty document gets none.
        if (!m_lines.isEmpty() && !m_lines.back().text.trimmed().isEmpty())
            m_lines.append(Line{});
        Line head;
        head.kind = Line::Section;
        head.name = section.trimmed();
        head.text = u'[' + head.name + u']';
        m_lines.append(head);
        m_lines.append(line);
        return;
    }
    if (const qsizetype k = findKey(h, key); k >= 0) {
        // The key keeps the spelling it has in the file.
        line.text.replace(0, line.name.size(), m_lines[k].name);
        line.name = m_lines[k].name;
        m_lines[k] = line;
        return;
    }
    // After the section's last non-blank line, so trailing blank lines keep
    // separating it from the next section.
    qsizetype at = sectionEnd(h);
    while (at > h + 1 && m_lines[at - 1].kind == Line::Other && m_lines[at - 1].text.trimmed().isEmpty())
        --at;
    m_lines.insert(at, line);
}

QStringList IniDocument::sections() const
{
    QStringList out;
    // A header is listed only where findSection finds it first, so duplicate sections under
    // ASCII-case-insensitive names appear once; keys below follow the same rule within a section.
    for (const Line& l : m_lines)
        if (l.kind == Line::Section && findSection(l.name) == &l - m_lines.constData())
            out.append(l.name);
    return out;
}

QStringList IniDocument::keys(QStringView section) const
{
    QStringList out;
    const qsizetype h = findSection(section);
    if (h < 0)
        return out;
    const qsizetype end = sectionEnd(h);
    for (qsizetype i = h + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Key && findKey(h, m_lines[i].name) == i)
            out.append(m_lines[i].name);
    return out;
}

bool IniDocument::hasSection(QStringView section) const { return findSection(section) >= 0; }

// Each pass removes a header and its lines up to the next header, then searches again from the
// start.
void IniDocument::eraseSection(QStringView section)
{
    // Every section of the name: a later duplicate would otherwise surface.
    for (qsizetype h = findSection(section); h >= 0; h = findSection(section))
        m_lines.remove(h, sectionEnd(h) - h);
}

void IniDocument::eraseKey(QStringView section, QStringView key)
{
    const qsizetype h = findSection(section);
    // A missing section makes findKey return -1, so nothing happens; every duplicate of the key in
    // the first matching section is removed.
    for (qsizetype k = findKey(h, key); k >= 0; k = findKey(h, key))
        m_lines.remove(k);
}

QString IniDocument::readString(QStringView section, QStringView key, const QString& def) const
{
    return value(section, key).value_or(def);
}

int IniDocument::readInt(QStringView section, QStringView key, int def) const
{
    const auto v = value(section, key);
    // Text parseInt32 rejects, including numbers outside 32 bits, gives def.
    const auto n = v ? parseInt32(*v) : std::nullopt;
    return n.value_or(def);
}

bool IniDocument::readBool(QStringView section, QStringView key, bool def) const
{
    const auto v = value(section, key);
    const auto n = v ? parseInt32(*v) : std::nullopt;
    // Any nonzero integer is true; text such as "true" is not a number and gives def.
    return n ? *n != 0 : def;
}

double IniDocument::readDouble(QStringView section, QStringView key, double def) const
{
    const auto v = value(section, key);
    const auto n = v ? parseNumber(*v) : std::nullopt;
    return n.value_or(def);
}

quint32 IniDocument::readColor(QStringView section, QStringView key, quint32 def) const
{
    const auto v = value(section, key);
    const auto c = v ? colorFromText(*v) : std::nullopt;
    return c.value_or(def);
}

void IniDocument::writeString(const QString& section, const QString& key, const QString& value)
{
    setValue(section, key, value);
}

void IniDocument::writeInt(const QString& section, const QString& key, int value)
{
    setValue(section, key, QString::number(value));
}

void IniDocument::writeBool(const QString& section, const QString& key, bool value)
{
    // Booleans are stored as 1 and 0, which readBool reads back through parseInt32.
    setValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniDocument::writeDouble(const QString& section, const QString& key, double value)
{
    setValue(section, key, numberToText(value));
}

void IniDocument::writeColor(const QString& section, const QString& key, quint32 value)
{
    setValue(section, key, colorToText(value));
}

} // namespace zq
