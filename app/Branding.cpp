/*
 * Reads and writes the branding file: a length-prefixed block whose bytes after the first are
 * XORed with that first byte, holding a count and that many strings, followed by the logo image.
 * fromBytes catches any Error from its readers and falls back to a default Branding. It then pads
 * the texts to nine entries either way, so text() lookups by the Text values find an entry.
 * brandingFile and manualFile locate the data file and the manual relative to the executable's
 * folder.
 */
#include "Branding.h"

#include "base/ByteStream.h"
#include "base/Error.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace zq {
namespace {

constexpr int kTextCount = 9;
// Caps the scrambled block at 1 << 20 = 1048576 bytes; a larger or non-positive length is treated
// as damage.
constexpr std::int32_t kMaxScrambled = 1 << 20;

void unscramble(QByteArray& b)
{
    // Starts at 1: the first byte is the key and stays unchanged, which is why reading skips it
    // with sliced(1).
    for (qsizetype i = 1; i < b.size(); ++i)
        b[i] = static_cast<char>(b[i] ^ b[0]);
}

} // namespace

Branding Branding::fromBytes(QByteArrayView data)
{
    Branding b;
    try {
        ByteReader r(data);
        const std::int32_t n = r.i32();
        if (n < 1 || n > kMaxScrambled)
            throw Error(QStringLiteral("bad length"));
        QByteArray block = r.bytes(n);
        unscramble(block);
        ByteReader t(QByteArrayView(block).sliced(1));
        const std::int32_t k = t.count(4);
        for (std::int32_t i = 0; i < k; ++i)
            b.Texts.append(t.str());
        // Everything after the block is decoded as JPEG; a failed decode leaves Logo null and
        // throws nothing.
        b.Logo.loadFromData(data.sliced(r.pos()).toByteArray(), "JPG");
    } catch (const Error&) {
        // Any read error also drops texts already read, so a damaged file never yields a partial
        // set.
        b = Branding();
    }
    while (b.Texts.size() < kTextCount)
        b.Texts.append(QString());
    return b;
}

Branding Branding::load(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return fromBytes({});
    return fromBytes(f.readAll());
}

QByteArray Branding::toBytes() const
{
    ByteWriter t;
    t.u8(0x5A);
    t.i32(static_cast<std::int32_t>(Texts.size()));
    for (const QString& s : Texts)
        t.str(s);
    QByteArray block = t.take();
    unscramble(block); // XOR is its own inverse
    ByteWriter w;
    w.i32(static_cast<std::int32_t>(block.size()));
    w.bytes(block);
    QByteArray out = w.take();
    // A null logo writes nothing after the block, so reading the bytes back gives a null Logo
    // again.
    if (!Logo.isNull()) {
        QBuffer buf(&out);
        buf.open(QIODevice::Append);
        Logo.save(&buf, "JPG", 90);
    }
    return out;
}

QString Branding::caption() const
{
    const QString title = text(ProductTitle);
    return (title.isEmpty() ? QStringLiteral("票据打印") : title) + u' ' + QString::fromUtf16(kVersionText);
}

QString brandingFile()
{
    const QString dir = QCoreApplication::applicationDirPath();
    const QString beside = dir + QStringLiteral("/zqbp.oi");
    if (QFileInfo::exists(beside))
        return beside;
    return QFileInfo(dir + QStringLiteral("/../share/zqbp/zqbp.oi")).absoluteFilePath();
}

QString manualFile()
{
    const QString installed = QFileInfo(QCoreApplication::applicationDirPath()
                                        + QStringLiteral("/../share/zqbp/doc/manual/index.html"))
                                  .absoluteFilePath();
    // The installed page takes precedence; the build-time source path is tried only when it is
    // absent.
    for (const QString& f : {installed, QStringLiteral(ZQBP_SOURCE_MANUAL)})
        if (QFileInfo::exists(f))
            return f;
    return {};
}

} // namespace zq
