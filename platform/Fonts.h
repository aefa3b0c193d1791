#pragma once
// Templates name Windows faces; these are mapped once to the Debian fonts that
// stand in for them, and logical fonts become QFonts in one place.
#include "platform/Canvas.h"

#include <QColor>
#include <QFont>
#include <QStringList>
#include <optional>

namespace zq {

// Installs the face substitutions (宋体 -> AR PL UMing CN, ...). Call once after
// the application object exists; later calls do nothing.
void installFontSubstitutions();

// Changes with every event that may map a logical font to another QFont (the
// substitutions installed or changed, fonts added to or removed from the font
// database): whatever keeps QFonts or metrics per logical font starts over.
int fontGeneration();
// Replaces the faces that stand in for a face name, and moves the generation on.
void setFontSubstitutes(const QString& face, const QStringList& substitutes);

// The QFont for a logical font; sizes are in logical units (pixels).
QFont toQFont(const LogFont& f);

// The first character of the text that neither the font the logical font maps
// to nor any fallback font of the system can draw (it would come out as an
// empty box); nullopt when every character has a glyph. Spaces and line
// breaks need none.
std::optional<char32_t> MissingGlyph(const LogFont& f, const QString& text);

inline QColor toQColor(Color c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

inline Color fromQColor(const QColor& c)
{
    return static_cast<Color>(c.red()) | static_cast<Color>(c.green()) << 8 | static_cast<Color>(c.blue()) << 16;
}

} // namespace zq
