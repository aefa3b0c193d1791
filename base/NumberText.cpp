/*
 * Converts doubles to and from locale-free decimal text. Every rounding path starts from
 * toDecimal, which takes the shortest round-trip digits from std::to_chars. roundDigits then
 * rounds those digits as a string and plainFromScaled places the point, so roundDecimal and
 * formatFixed never round the binary value itself. numberToText lays the same digits out in plain
 * or E notation. parseNumber checks a strict grammar before calling std::from_chars, and
 * plainNumberInput normalises typed input before handing it to parseNumber.
 */
#include "NumberText.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <string>

namespace zq {
namespace {

// Shortest decimal digits of |x| and the exponent of the first digit:
// |x| = 0.d1d2d3... * 10^(exp10 + 1).
struct Decimal {
    bool negative = false;
    std::string digits; // no leading zeros; "0" for zero
    int exp10 = 0;      // power of ten of the first digit
};

// For example, 2.675 gives "2.675e+00", so digits is "2675" and exp10 is 0. The sign is dropped
// through fabs and kept in negative, where -0.0 counts as not negative.
Decimal toDecimal(double x)
{
    Decimal d;
    d.negative = std::signbit(x) && x != 0.0;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
    std::string s(buf, res.ptr);
    const auto e = s.find('e');
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            d.digits += s[i];
    d.exp10 = std::stoi(s.substr(e + 1));
    // Trailing zeros carry no value. Zero collapses to digits "0" with exponent 0, so callers can
    // test digits == "0".
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits == "0")
        d.exp10 = 0;
    return d;
}

// Rounds the decimal to keep digits down to 10^-decimals; returns digits as an
// integer string scaled by 10^decimals (may be "0").
std::string roundDigits(const Decimal& d, int decimals, HalfRule rule)
{
    // Number of digits that stay: those at powers >= -decimals.
    const long keep = static_cast<long>(d.exp10) + decimals + 1;
    // With keep < 0, every digit lies below the kept places, so the result is zero. keep == 0
    // falls through so a leading 5 or more can still round up to 1: 0.5 at 0 places gives 1 away
    // from zero, and 0 with Even because an empty kept counts as even.
    if (d.digits == "0" || keep < 0)
        return "0";
    std::string kept = d.digits.substr(0, static_cast<size_t>(std::min<long>(keep, d.digits.size())));
    while (static_cast<long>(kept.size()) < keep)
        kept += '0';
    bool up = false;
    if (keep < static_cast<long>(d.digits.size())) {
        const char first = d.digits[static_cast<size_t>(keep)];
        const bool restNonZero = d.digits.find_first_not_of('0', static_cast<size_t>(keep) + 1) != std::string::npos;
        // A tie is only a first dropped digit of 5 with nothing nonzero after it. Under Even the
        // last kept digit decides: 2.665 keeps "266" and stays, while 2.675 keeps "267" and rises
        // to 268.
        if (first > '5' || (first == '5' && restNonZero))
            up = true;
        else if (first == '5') {
            if (rule == HalfRule::AwayFromZero)
                up = true;
            else
                up = !kept.empty() && ((kept.back() - '0') % 2 == 1);
        }
    }
    if (kept.empty())
        kept = "0";
    // The carry runs through trailing 9s, and an all-9 string gains a leading 1. For 9.99 at one
    // place, "99" becomes "100", which reads as 10.0.
    if (up) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<size_t>(i)] == '9') {
            kept[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[static_cast<size_t>(i)];
    }
    const auto nz = kept.find_first_not_of('0');
    return nz == std::string::npos ? "0" : kept.substr(nz);
}

// Places the point into a scaled integer string. With decimals 2, "5" is padded to "005" and
// becomes "0.05". With decimals -2, "12" becomes "1200", and "0" stays "0".
std::string plainFromScaled(const std::string& scaled, int decimals)
{
    std::string s = scaled;
    if (decimals <= 0) {
        if (s != "0")
            s.append(static_cast<size_t>(-decimals), '0');
        return s;
    }
    if (static_cast<int>(s.size()) <= decimals)
        s.insert(0, static_cast<size_t>(decimals - static_cast<int>(s.size()) + 1), '0');
    s.insert(s.size() - static_cast<size_t>(decimals), 1, '.');
    return s;
}

} // namespace

QString numberToText(double x)
{
    if (std::isnan(x))
        return QStringLiteral("NAN");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const Decimal d = toDecimal(x);
    std::string out = d.negative ? "-" : "";
    if (d.digits == "0")
        return QStringLiteral("0");
    // E notation is used for exp10 below -5 or from 15 on: 1e-6 gives "1E-6" and 1.5e20 gives
    // "1.5E+20", while 0.00001 and 999999999999999 stay plain.
    if (d.exp10 < -5 || d.exp10 >= 15) {
        out += d.digits.substr(0, 1);
        if (d.digits.size() > 1)
            out += "." + d.digits.substr(1);
        out += d.exp10 < 0 ? "E-" : "E+";
        out += std::to_string(std::abs(d.exp10));
        return QString::fromLatin1(out.c_str());
    }
    // In plain notation, 0.0123 (digits "123", exp10 -2) gets one zero after "0.". 1000000 (digits
    // "1", exp10 6) is padded with six zeros, and 12.5 (digits "125", exp10 1) splits after two
    // digits.
    if (d.exp10 < 0) {
        out += "0." + std::string(static_cast<size_t>(-d.exp10 - 1), '0') + d.digits;
    } else if (static_cast<int>(d.digits.size()) <= d.exp10 + 1) {
        out += d.digits + std::string(static_cast<size_t>(d.exp10 + 1 - static_cast<int>(d.digits.size())), '0');
    } else {
        out += d.digits.substr(0, static_cast<size_t>(d.exp10 + 1)) + "."
               + d.digits.substr(static_cast<size_t>(d.exp10 + 1));
    }
    return QString::fromLatin1(out.c_str());
}

double roundDecimal(double x, int decimals, HalfRule rule)
{
    if (!std::isfinite(x))
        return x;
    const Decimal d = toDecimal(x);
    const std::string scaled = roundDigits(d, decimals, rule);
    // The result goes through text and std::from_chars, so it is the double nearest the rounded
    // decimal. The sign is applied last, so a negative input that rounds to zero returns -0.0.
    std::string text = plainFromScaled(scaled, decimals);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return d.negative ? -v : v;
}

QString formatFixed(double x, int decimals, HalfRule rule)
{
    if (!std::isfinite(x))
        return numberToText(x);
    // Negative decimals become 0 here, unlike in roundDecimal.
    decimals = std::max(0, decimals);
    const Decimal d = toDecimal(x);
    const std::string scaled = roundDigits(d, decimals, rule);
    std::string text = plainFromScaled(scaled, decimals);
    // The sign is added only when something nonzero survives, so -0.004 at two places prints
    // "0.00".
    if (d.negative && scaled != "0")
        text.insert(0, 1, '-');
    return QString::fromLatin1(text.c_str());
}

QString groupThousands(const QString& numberText)
{
    qsizetype start = (numberText.startsWith(u'-') || numberText.startsWith(u'+')) ? 1 : 0;
    qsizetype end = numberText.indexOf(u'.');
    if (end < 0)
        end = numberText.size();
    QString out = numberText;
    // Commas are inserted from the right so earlier positions stay valid, and i > start keeps a
    // comma off the front and off a sign: "-1234567.89" becomes "-1,234,567.89".
    for (qsizetype i = end - 3; i > start; i -= 3)
        out.insert(i, u',');
    return out;
}

std::optional<double> parseNumber(QStringView text)
{
    QStringView t = text.trimmed();
    // Over 400 characters or any non-ASCII character is refused before parsing.
    if (t.isEmpty() || t.size() > 400)
        return std::nullopt;
    std::string s;
    s.reserve(static_cast<size_t>(t.size()));
    for (QChar c : t) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        s += static_cast<char>(c.unicode());
    }
    // The grammar is checked by hand because from_chars would also take forms such as "inf" and
    // "nan". A mantissa digit is needed on either side of the point, so ".5" and "5." pass but "."
    // and "-" do not, and an 'e' needs exponent digits.
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-')
        ++i;
    size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t ed = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            ++i;
            ++ed;
        }
        if (ed == 0)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    const char* b = s.data();
    // std::from_chars rejects a leading '+', so it is skipped; the scan above allowed at most one
    // sign.
    if (*b == '+')
        ++b;
    double v = 0;
    auto r = std::from_chars(b, s.data() + s.size(), v);
    // Values beyond the double range, such as "1e400", give nullopt, not a clamped value.
    if (r.ec == std::errc::result_out_of_range)
        return std::nullopt;
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

} // namespace zq

namespace zq {

std::optional<QString> plainNumberInput(QStringView text)
{
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Full-width digits, point, comma, plus and minus, U+2212 and U+3000 map to ASCII before
        // trimming, so full-width spaces around the number are trimmed as well.
        if (u >= 0xFF10 && u <= 0xFF19)
            s += QChar(u'0' + (u - 0xFF10));
        else if (u == 0xFF0E)
            s += u'.';
        else if (u == 0xFF0C)
            s += u',';
        else if (u == 0xFF0B)
            s += u'+';
        else if (u == 0xFF0D || u == 0x2212)
            s += u'-';
        else if (u == 0x3000)
            s += u' ';
        else
            s += c;
    }
    s = s.trimmed();
    // Separators only between whole groups of three in the integer part.
    qsizetype i = s.startsWith(u'+') || s.startsWith(u'-') ? 1 : 0;
    qsizetype end = s.indexOf(u'.');
    if (end < 0)
        end = s.size();
    // A comma after the point is refused. Every integer group needs three digits except a first
    // group of one or two: "12,345" passes, but "1234,567", ",345" and "1,23" fail.
    if (s.indexOf(u',', end) >= 0)
        return std::nullopt;
    if (s.indexOf(u',') >= 0) {
        const QStringList groups = s.mid(i, end - i).split(u',');
        for (qsizetype g = 0; g < groups.size(); ++g)
            if (groups[g].size() != 3 && !(g == 0 && !groups[g].isEmpty() && groups[g].size() < 3))
                return std::nullopt;
        s.remove(u',');
    }
    // Only ASCII digits, points and signs may remain. parseNumber then checks their order, and the
    // normalised text is returned, not the value.
    for (QChar c : s)
        if (!(c.isDigit() && c.unicode() < 0x80) && c != u'.' && c != u'+' && c != u'-')
            return std::nullopt; // an exponent, hex or a word
    if (!parseNumber(s))
        return std::nullopt;
    return s;
}

} // namespace zq
