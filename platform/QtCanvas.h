#pragma once
// The canvas over a QPainter: the same drawing goes to a widget, a QImage, a
// QPrinter or a PDF. Logical units are mapped to the device by the mapping.
//
// A print run draws thousands of small primitives, so the canvas keeps the
// painter's state between them and changes only what differs (transform, clip,
// composition, pen, brush, font), keeps one QFont and its metrics per logical
// font, remembers the extents it measured and, on PDF devices, the shaped
// glyphs of the texts it draws. The painter is saved when the canvas is made
// and restored when it goes, so while a canvas lives its painter must be drawn
// on through it only.
#include "platform/Canvas.h"

#include <QBrush>
#include <QPen>
#include <QTransform>
#include <memory>
#include <optional>

class QPainter;

namespace zq {

struct QtFontEntry;

class QtCanvas : public Canvas {
public:
    explicit QtCanvas(QPainter& painter);
    ~QtCanvas() override;
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    void drawLine(QPoint from, QPoint to) override;
    void drawPolyline(const std::vector<QPoint>& points) override;
    void fillRect(const QRect& r) override;
    void fillPolygon(const std::vector<QPoint>& points) override;
    void textOut(int x, int y, const QString& text) override;
    // On PDF pages a line's characters go out as one run of glyphs.
    void textOutChars(const QStringList& chars, const std::vector<QPoint>& at) override;
    QSize textExtent(const QString& text) override;
    void drawImage(const QRect& target, const QImage& image) override;

    // Canvases made while this is on draw the plain way: every primitive
    // inside its own painter save/restore with the whole state applied, and a
    // fresh QFont for every text, nothing remembered. It is the reference the
    // tests hold the fast way against.
    static void setPlainDrawing(bool plain);

    // A transform after the mapping, from the page as drawn to the device: a
    // landscape page turned onto upright paper. Identity by default.
    void setPageTransform(const QTransform& t);

private:
    // Brings the painter to the canvas state for one primitive: in the plain
    // way a save and everything applied; otherwise only what changed.
    void begin(bool smoothImages);
    void end();
    void setTransform(const QTransform& t);
    void usePen(const QPen& pen);
    void useBrush(const QBrush& brush);
    void fill(const QRectF& r, const QBrush& brush);
    QtFontEntry& currentFont();

    struct ClipKey {
        bool on;
        QRect rect;
        Mapping mapping;
        bool operator==(const ClipKey&) const = default;
    };

    QPainter& m_p;
    const bool m_plain;
    const bool m_pdf;            // glyphs shaped once and drawn as glyph runs
    const bool m_extendedEngine; // its fillRect leaves pen and brush alone
    const bool m_initialSmooth;

    // What the painter holds now; empty when not known.
    std::optional<Mapping> m_baseFor;
    QTransform m_base;
    QTransform m_page;
    std::optional<QTransform> m_transform;
    std::optional<ClipKey> m_clip;
    std::optional<int> m_composition;
    bool m_antialiasOff = false;
    std::optional<bool> m_smooth;
    std::optional<QPen> m_pen;
    std::optional<QBrush> m_brush;
    std::shared_ptr<QtFontEntry> m_painterFont;

    std::shared_ptr<QtFontEntry> m_font;
    LogFont m_fontKey;
    int m_fontGeneration = -1;
};

} // namespace zq
