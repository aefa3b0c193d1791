/*
 * Maps Windows face names once to installed substitute faces and turns logical fonts into QFonts.
 * A global generation counter moves on whenever a face's substitutes are replaced or the
 * application's font database changes. The per-family metric caches here, and anything else keyed
 * on fontGeneration, drop their contents when the counter differs from the value they last saw.
 * toQFont installs the substitutions first, then derives pixel size and stretch from the logical
 * height and width using those cached ratios. MissingGlyph builds its font through toQFont.
 */
#include "Fonts.h"

#include "base/Rounding.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <atomic>
#include <mutex>

namespace zq {

namespace {
// Relaxed ordering is enough because the counter only tells caches they are stale.
std::atomic<int> g_generation{0};
}

int fontGeneration() { return g_generation.load(std::memory_order_relaxed); }

void setFontSubstitutes(const QString& face, const QStringList& substitutes)
{
    QFont::removeSubstitutions(face);
    QFont::insertSubstitutions(face, substitutes);
    // Moving the generation on makes cached QFonts and metrics rebuild under the new substitutes.
    ++g_generation;
}

void installFontSubstitutions()
{
    static std::once_flag once;
    // call_once makes repeated and concurrent calls install only once. The fontDatabaseChanged
    // connection is made only if a QGuiApplication exists at that first call, so an earlier call
    // leaves it unconnected.
    std::call_once(once, [] {
        if (qGuiApp)
            QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, [] { ++g_generation; });
        const QString uming = QStringLiteral("AR PL UMing CN");
        const QString ukai = QStringLiteral("AR PL UKai CN");
        const QString hei = QStringLiteral("WenQuanYi Micro Hei");
        const struct {
            const char16_t* from;
            QString to;
        } map[] = {
            {u"宋体", uming},
            {u"新宋体", uming},
            {u"SimSun", uming},
            {u"NSimSun", uming},
            {u"仿宋", uming},
            {u"仿宋_GB2312", uming},
            {u"FangSong", uming},
            {u"楷体", ukai},
            {u"楷体_GB2312", ukai},
            {u"KaiTi", ukai},
            {u"黑体", hei},
            {u"SimHei", hei},
            {u"微软雅黑", hei},
            {u"Microsoft YaHei", hei},
            {u"Arial", QStringLiteral("Liberation Sans")},
            {u"Times New Roman", QStringLiteral("Liberation Serif")},
            {u"Courier New", QStringLiteral("Liberation Mono")},
        };
        for (const auto& m : map)
            setFontSubstitutes(QString::fromUtf16(m.from), {m.to, hei});
    });
}

namespace {

// A per-family cache that starts over with the font generation.
QHash<QString, double>& perFamily(QHash<QString, double>& cache, int& generation)
{
    // Callers start their generation at -1, which the counter (0 upward) never equals, so the
    // first call always records the current value.
    if (generation != fontGeneration()) {
        cache.clear();
        generation = fontGeneration();
    }
    return cache;
}

// Ratio of cell height (ascent + descent) to em size, per family.
double cellPerEm(const QFont& base)
{
    static QHash<QString, double> store;
    static int generation = -1;
    QHash<QString, double>& cache = perFamily(store, generation);
    const QString key = base.family() + (base.bold() ? QStringLiteral("|b") : QStringLiteral("|n"));
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    QFont f(base);
    // Measuring at 1000 pixels and dividing gives a per-pixel ratio with little rounding. A
    // non-positive result falls back to 1.0.
    f.setPixelSize(1000);
    QFontMetricsF m(f);
    const double r = (m.ascent() + m.descent()) / 1000.0;
    cache.insert(key, r > 0 ? r : 1.0);
    return r > 0 ? r : 1.0;
}

double averageWidthPerEm(const QFont& base)
{
    static QHash<QString, double> store;
    static int generation = -1;
    QHash<QString, double>& cache = perFamily(store, generation);
    const QString key = base.family();
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    QFont f(base);
    f.setPixelSize(1000);
    f.setStretch(QFont::Unstretched);
    // A non-positive average width falls back to 0.5.
    const double r = QFontMetricsF(f).averageCharWidth() / 1000.0;
    cache.insert(key, r > 0 ? r : 0.5);
    return r > 0 ? r : 0.5;
}

} // namespace

QFont toQFont(const LogFont& lf)
{
    installFontSubstitutions();
    // An empty face name uses 宋体, which the substitutions map.
    QFont f(lf.faceName.isEmpty() ? QStringLiteral("宋体") : lf.faceName);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferOutline);
    // Only bold (>= 600) and normal exist for the templates' faces; the stored
    // "non-bold" weight 100 must not pick a thin face.
    f.setWeight(lf.weight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(lf.italic);
    f.setUnderline(lf.underline);
    f.setStrikeOut(lf.strikeOut);
    int px;
    // A negative height is the pixel size itself. A positive height is the cell height, divided by
    // the cell-per-em ratio: 20 with ratio 1.25 gives 16 px. Zero gives 13.
    if (lf.height < 0)
        px = -lf.height;
    else if (lf.height > 0)
        px = std::max(1, roundToInt(lf.height / cellPerEm(f)));
    else
        px = 13;
    f.setPixelSize(std::max(1, px));
    if (lf.width > 0) {
        // Stretch is the requested width as a percentage of the natural average width: width 8,
        // ratio 0.5 and 16 px give natural 8 and stretch 100. It is clamped to 1..4000.
        const double natural = averageWidthPerEm(f) * px;
        const int stretch = std::clamp(roundToInt(lf.width * 100.0 / natural), 1, 4000);
        f.setStretch(stretch);
    }
    return f;
}

std::optional<char32_t> MissingGlyph(const LogFont& f, const QString& text)
{
    QFont font = toQFont(f);
    font.setPixelSize(16); // whether a glyph exists does not depend on the size
    const QFontMetrics fm(font);
    // Control characters and spaces are skipped, so empty or all-space text returns nullopt.
    for (char32_t c : text.toUcs4()) {
        if (c < 0x20 || QChar::isSpace(c))
            continue;
        // Asks the font's whole fallback chain, as drawing does.
        if (!fm.inFontUcs4(c))
            return c;
    }
    return std::nullopt;
}

} // namespace zq
