/*
 * Turns a login password into a salted PBKDF2-HMAC-SHA256 string, and checks a password against
 * such a string or against plain text. hashPassword draws a 16-byte system-random salt, runs
 * pbkdf2 with 100000 iterations and joins scheme, count, salt and hash with '$'. verifyPassword
 * and isPlainPassword both split the trimmed stored value on '$' and let hashIterations decide
 * whether it is a hash. Only a nonzero count sends verifyPassword through pbkdf2 and sameBytes;
 * otherwise it compares trimmed text.
 */
#include "Password.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace zq {
namespace {

constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
const QString kScheme = QStringLiteral("pbkdf2-sha256");

// PBKDF2-HMAC-SHA256 with one output block (32 bytes).
QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    // The big-endian block index 1 follows the salt in the first round; only this block is
    // computed, so the key is exactly the 32 bytes of one SHA-256 result.
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray out = u;
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int j = 0; j < out.size(); ++j)
            out[j] = static_cast<char>(out[j] ^ u[j]);
    }
    return out;
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Every byte pair is XORed into diff with no early exit, so the loop runs the full length
    // whichever byte differs first.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString hashPassword(const QString& password)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    const QByteArray hash = pbkdf2(password.trimmed().toUtf8(), salt, kIterations);
    // Base64 never yields '$', so the result splits back into exactly four parts: the 16-byte salt
    // as 24 characters and the 32-byte hash as 44.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

namespace {

// The iteration count of a stored hash; 0 when the value is no hash of ours.
int hashIterations(const QStringList& parts)
{
    bool ok = false;
    const int iterations = parts.size() == 4 ? parts[1].toInt(&ok) : 0;
    // A count outside 1..10000000 or one that is not a number marks the value as plain text, so
    // "pbkdf2-sha256$0$a$b" verifies only against that literal string.
    return parts.size() == 4 && parts[0] == kScheme && ok && iterations >= 1 && iterations <= 10000000 ? iterations : 0;
}

} // namespace

bool isPlainPassword(const QString& stored) { return hashIterations(stored.trimmed().split(u'$')) == 0; }

bool verifyPassword(const QString& password, const QString& stored)
{
    const QString s = stored.trimmed();
    const QStringList parts = s.split(u'$');
    const int iterations = hashIterations(parts);
    if (iterations == 0)
        return password.trimmed() == s;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray want = QByteArray::fromBase64(parts[3].toLatin1());
    return sameBytes(pbkdf2(password.trimmed().toUtf8(), salt, iterations), want);
}

} // namespace zq
