#pragma once
// The distributor's branding file "zqbp.oi" beside the program: the product
// texts and a logo. A 32-bit length n and n scrambled bytes (each byte from
// the second on XOR the first), holding a 32-bit count and that many GBK
// texts; the rest of the file is the JPEG logo.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace zq {

struct Branding {
    enum Text { ProductTitle = 0, HomePage = 1, Email = 3, Telephone = 4, Copyright = 5, Supervisor = 6 };
    QStringList Texts; // always at least 9 entries
    QImage Logo;
    QString text(Text t) const { return Texts.value(t); }
    // The product title (else "票据打印"), a blank and the version: the caption
    // of the login and of the main window.
    QString caption() const;

    // A missing or damaged file gives empty texts and no logo.
    static Branding fromBytes(QByteArrayView data);
    static Branding load(const QString& file);
    QByteArray toBytes() const; // the file form (scrambled with a fixed first byte)
};

// "zqbp.oi" in the program's folder, else in its installed share folder.
QString brandingFile();

// The user manual's first page (installed under share/zqbp/doc/manual, or the
// source tree's docs/manual for a build that is not installed); empty when neither exists.
QString manualFile();

// The version shown after the product title.
inline constexpr char16_t kVersionText[] = u"Ver2014";

} // namespace zq
