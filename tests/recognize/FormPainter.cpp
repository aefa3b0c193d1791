/*
 * Draws synthetic paper forms from JSON descriptions and records the truth about them: for every
 * fill-in place drawn, its kind, name and box in millimetres. DrawForm sizes a white RGB32 page
 * from the paper size and dpi. A Sheet converts millimetres to pixels, and a Painter draws each
 * element and appends TruthField entries to the FormTruth, unless the element is marked ignore.
 * TruthToJson and TruthFromJson round-trip those entries, and the loaders read description and
 * truth files from the forms folder. SimulateScan renders the page and turns it into clean, skewed
 * or degraded scan files, seeded from the form's name so every run produces the same bytes.
 */
#include "FormPainter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <cmath>

#ifndef ZQBP_SOURCE_DIR
#error "ZQBP_SOURCE_DIR names the source tree"
#endif

namespace zq::testforms {

namespace {

QRectF rectOf(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    return QRectF(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble());
}

QPointF pointOf(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    return QPointF(a[0].toDouble(), a[1].toDouble());
}

// Keeps only letters, digits and underscores, so "金额（大写）：" becomes "金额大写"; an empty label gives an
// empty name.
QString nameOf(const QString& label)
{
    QString out;
    for (const QChar c : label)
        if (c.isLetterOrNumber() || c == u'_')
            out += c;
    return out;
}

// Paints in millimetres on an image of a given resolution.
class Sheet {
public:
    // Sets up painting on the image for the Sheet's lifetime, with k as pixels per millimetre (300
    // dpi gives about 11.81). The description's "ink" sets the default colour, "font" equal to
    // "hei" picks the sans face and anything else the Ming face, and "line" gives the default rule
    // width in mm (0.25 when absent).
    Sheet(QImage& img, double dpi, const QJsonObject& d) : p(&img), k(dpi / 25.4)
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        ink = QColor(d.value(QStringLiteral("ink")).toString(QStringLiteral("#1b2a4a")));
        face = d.value(QStringLiteral("font")).toString() == u"hei" ? QStringLiteral("WenQuanYi Micro Hei")
                                                                    : QStringLiteral("AR PL UMing CN");
        lineW = d.value(QStringLiteral("line")).toDouble(0.25);
    }

    QPainter p;
    double k;
    QColor ink;
    QString face;
    double lineW;

    QPointF pt(QPointF mm) const { return mm * k; }
    QRectF rc(QRectF mm) const { return QRectF(mm.topLeft() * k, mm.size() * k); }
    QFont font(double sizeMm, bool bold = false) const
    {
        QFont f(face);
        // The pixel size is rounded and kept at least 1: 3.5 mm at 300 dpi gives 41 px.
        f.setPixelSize(std::max(1, int(std::lround(sizeMm * k))));
        f.setBold(bold);
        return f;
    }
    double textWidth(const QString& s, double sizeMm) const
    {
        // Measured in pixels, then divided by k to return millimetres.
        return QFontMetricsF(font(sizeMm)).horizontalAdvance(s) / k;
    }
    void pen(double w, QColor c = QColor())
    {
        // An invalid colour means ink. Widths under 0.6 px are raised so thin rules survive low
        // dpi: 0.25 mm at 50 dpi would be 0.49 px.
        QPen pn(c.isValid() ? c : ink, std::max(w * k, 0.6));
        pn.setCapStyle(Qt::SquareCap);
        p.setPen(pn);
        // No brush, so rect draws only outlines.
        p.setBrush(Qt::NoBrush);
    }
    void line(QPointF a, QPointF b, double w = -1)
    {
        // A negative width selects the sheet's default rule width.
        pen(w < 0 ? lineW : w);
        p.drawLine(pt(a), pt(b));
    }
    void rect(QRectF r, double w = -1, double radius = 0)
    {
        pen(w < 0 ? lineW : w);
        if (radius > 0)
            p.drawRoundedRect(rc(r), radius * k, radius * k);
        else
            p.drawRect(rc(r));
    }
    // Text with its em box's top-left corner at `at`.
    void text(QPointF at, const QString& s, double size, bool bold = false, QColor c = QColor())
    {
        p.setFont(font(size, bold));
        p.setPen(c.isValid() ? c : ink);
        // The box is one em wider than the measured text and 1.4 em tall, so top-left aligned
        // glyphs are not clipped.
        p.drawText(QRectF(pt(at), QSizeF(textWidth(s, size) * k + size * k, size * 1.4 * k)),
                   Qt::AlignLeft | Qt::AlignTop, s);
    }
    void textIn(QRectF r, const QString& s, double size, int align = Qt::AlignCenter, bool bold = false,
                QColor c = QColor())
    {
        p.setFont(font(size, bold));
        p.setPen(c.isValid() ? c : ink);
        p.drawText(rc(r), align, s);
    }
    // A label ending 1.5 mm left of x, its middle at y.
    void labelLeft(double x, double y, const QString& s, double size)
    {
        const double w = textWidth(s, size);
        // The box ends 1.5 mm left of x, has 1 mm of slack and is 2 × size tall around y; right
        // alignment puts the text's end at the box edge.
        textIn(QRectF(x - 1.5 - w - 1, y - size, w + 1, 2 * size), s, size, Qt::AlignRight | Qt::AlignVCenter);
    }
};

// Draws description elements onto the Sheet and appends their fill-in places to truth; size is the
// form-wide label size that elements may override.
struct Painter {
    Sheet& s;
    FormTruth& truth;
    double size;           // the form's label size, mm
    bool ignoring = false; // the element is drawn but is no fill-in place

    // Records one fill-in place; cells counts the character or digit boxes and stays 0 for plain
    // fields. Nothing is recorded for ignored elements.
    void add(const QString& kind, const QString& name, QRectF box, int cells = 0)
    {
        if (ignoring)
            return;
        TruthField f;
        f.kind = kind;
        f.name = name;
        f.box = box;
        f.cells = cells;
        truth.fields.append(f);
    }

    // Dispatches on "t"; an unknown type draws and records nothing. An explicit "name" wins over
    // the label-derived one, "kind" defaults to edit, and a w of -1 means the sheet's rule width.
    void element(const QJsonObject& e)
    {
        const QString t = e.value(QStringLiteral("t")).toString();
        // Read from every element, so an ignore flag never carries over to the next one.
        ignoring = e.value(QStringLiteral("ignore")).toBool();
        const double sz = e.value(QStringLiteral("size")).toDouble(size);
        const QString label = e.value(QStringLiteral("label")).toString();
        const QString name = e.contains(QStringLiteral("name")) ? e.value(QStringLiteral("name")).toString()
                                                                : nameOf(label);
        const QString kind = e.value(QStringLiteral("kind")).toString(QStringLiteral("edit"));
        const double w = e.value(QStringLiteral("w")).toDouble(-1);
        if (t == u"text") {
            // A missing colour string gives an invalid QColor, which the Sheet replaces with ink.
            const QColor c(e.value(QStringLiteral("color")).toString());
            if (e.contains(QStringLiteral("box")))
                s.textIn(rectOf(e[QStringLiteral("box")]), e[QStringLiteral("text")].toString(), sz, Qt::AlignCenter,
                         e[QStringLiteral("bold")].toBool(), c);
            else
                s.text(pointOf(e[QStringLiteral("at")]), e[QStringLiteral("text")].toString(), sz,
                       e[QStringLiteral("bold")].toBool(), c);
        } else if (t == u"line") {
            s.line(pointOf(e[QStringLiteral("from")]), pointOf(e[QStringLiteral("to")]), w);
        } else if (t == u"rect") {
            s.rect(rectOf(e[QStringLiteral("box")]), w, e[QStringLiteral("radius")].toDouble());
        } else if (t == u"bar") {
            const QRectF r = rectOf(e[QStringLiteral("box")]);
            // A solid band in the given colour, or in ink when none is given, with bold white
            // text.
            s.p.fillRect(s.rc(r), QColor(e.value(QStringLiteral("color")).toString()).isValid()
                                      ? QColor(e.value(QStringLiteral("color")).toString())
                                      : s.ink);
            s.textIn(r, e[QStringLiteral("text")].toString(), sz, Qt::AlignCenter, true, Qt::white);
        } else if (t == u"logo") {
            logo(rectOf(e[QStringLiteral("box")]), e[QStringLiteral("text")].toString());
        } else if (t == u"barcode") {
            barcode(rectOf(e[QStringLiteral("box")]), quint32(e[QStringLiteral("seed")].toInt(7)));
        } else if (t == u"pattern") {
            pattern(rectOf(e[QStringLiteral("box")]), QColor(e[QStringLiteral("color")].toString()));
        } else if (t == u"stamp") {
            const QRectF r = rectOf(e[QStringLiteral("box")]);
            s.rect(r, w);
            // A stamp frame carries its label at 0.8 size in the top-left corner and is no fill-in
            // place.
            s.text(r.topLeft() + QPointF(1.2, 1.0), label, sz * 0.8);
        } else if (t == u"box") {
            box(e, rectOf(e[QStringLiteral("box")]), label, name, kind, sz, w);
        } else if (t == u"underline") {
            const QPointF at = pointOf(e[QStringLiteral("at")]);
            const double len = e[QStringLiteral("length")].toDouble();
            s.line(at, at + QPointF(len, 0), w);
            const double lw = s.textWidth(label, sz);
            s.text(QPointF(at.x() - 1 - lw, at.y() - sz * 1.25), label, sz);
            // The label ends 1 mm before the rule and sits 1.25 em above it; the truth box is the
            // rule's length and 6 mm tall, resting on the rule.
            add(kind, name, QRectF(at.x(), at.y() - 6, len, 6));
        } else if (t == u"date") {
            const QPointF at = pointOf(e[QStringLiteral("at")]);
            const QJsonArray widths = e[QStringLiteral("widths")].toArray();
            const QString parts = e.value(QStringLiteral("parts")).toString(QStringLiteral("年月日"));
            if (!label.isEmpty()) {
                const double lw = s.textWidth(label, sz);
                s.text(QPointF(at.x() - 1 - lw, at.y() - sz * 1.25), label, sz);
            }
            double x = at.x();
            // Each part is a rule of its width, 0.6 mm, the character, then 0.6 mm more; the loop
            // stops at the shorter of parts and widths.
            for (int i = 0; i < parts.size() && i < widths.size(); ++i) {
                const double bw = widths[i].toDouble();
                s.line(QPointF(x, at.y()), QPointF(x + bw, at.y()), w);
                x += bw + 0.6;
                s.text(QPointF(x, at.y() - sz * 1.25), parts.mid(i, 1), sz);
                x += s.textWidth(parts.mid(i, 1), sz) + 0.6;
            }
            // An explicit name wins, then 日期 when there is no label, else the label's name. The
            // width drops the last 0.6 mm gap: with widths 10, 6 and 6, and characters measuring
            // 3.5 mm, x ends 36.1 mm along, so the box is 35.5 mm wide.
            add(QStringLiteral("date"),
                e.contains(QStringLiteral("name")) ? name : (label.isEmpty() ? QStringLiteral("日期") : name),
                QRectF(at.x(), at.y() - 6, x - 0.6 - at.x(), 6));
        } else if (t == u"amount") {
            amount(e, rectOf(e[QStringLiteral("box")]), label, name, sz, w);
        } else if (t == u"chars") {
            const QRectF r = rectOf(e[QStringLiteral("box")]);
            const int n = e[QStringLiteral("count")].toInt();
            const double gap = e[QStringLiteral("gap")].toDouble();
            // Equal boxes share the gaps: 50 mm, 6 boxes and a 1 mm gap give (50 − 5) / 6 = 7.5 mm
            // each.
            const double bw = (r.width() - gap * (n - 1)) / n;
            for (int i = 0; i < n; ++i)
                s.rect(QRectF(r.x() + i * (bw + gap), r.y(), bw, r.height()), w);
            if (!label.isEmpty())
                s.labelLeft(r.x(), r.center().y(), label, sz);
            add(kind, name, r, n);
        } else if (t == u"check") {
            const QPointF at = pointOf(e[QStringLiteral("at")]);
            const double side = e.value(QStringLiteral("side")).toDouble(3.5);
            // The square defaults to 3.5 mm; the truth box is the square alone, not its label.
            s.rect(QRectF(at, QSizeF(side, side)), w < 0 ? 0.25 : w);
            s.text(QPointF(at.x() + side + 1.2, at.y() + side / 2 - sz * 0.55), label, sz);
            add(QStringLiteral("check"), name, QRectF(at, QSizeF(side, side)));
        } else if (t == u"table") {
            table(e, sz, w);
        } else if (t == u"kv") {
            kv(e, sz, w);
        }
    }

    // Frames r and places the label by "at": left, above, inside, in a separate cell, or with 年月日
    // units inside. An unknown "at" draws no label. The truth box is always r, even when a label
    // cell is added to its left.
    void box(const QJsonObject& e, QRectF r, const QString& label, const QString& name, const QString& kind, double sz,
             double w)
    {
        s.rect(r, w);
        const QString at = e.value(QStringLiteral("at")).toString(QStringLiteral("left"));
        if (at == u"left") {
            s.labelLeft(r.x(), r.center().y(), label, sz);
        } else if (at == u"above") {
            s.text(QPointF(r.x() + 0.5, r.y() - 1.2 - sz * 1.15), label, sz);
        } else if (at == u"inside") {
            s.text(QPointF(r.x() + 1.2, r.y() + 0.8), label, sz * 0.75);
        } else if (at == u"cell") {
            const double lw = e[QStringLiteral("labelWidth")].toDouble();
            const QRectF cell(r.x() - lw, r.y(), lw, r.height());
            s.rect(cell, w);
            s.textIn(cell, label, sz);
        } else if (at == u"ymd") {
            // 年 月 日 printed inside the box at given offsets.
            const QJsonArray xs = e[QStringLiteral("units")].toArray();
            const QString units = QStringLiteral("年月日");
            // At most three units are printed, in 年月日 order, at the x offsets given.
            for (int i = 0; i < xs.size() && i < 3; ++i)
                s.text(QPointF(r.x() + xs[i].toDouble(), r.center().y() - sz * 0.6), units.mid(i, 1), sz);
            if (!label.isEmpty())
                s.labelLeft(r.x(), r.center().y(), label, sz);
        }
        add(kind, name, r);
    }

    // r is the digit row; a band "head" mm tall (5 by default) above it carries the place names,
    // and the frame encloses both. For example, 88 mm with the default 11 places gives 8 mm per
    // digit, and place names at min(size, 3.5) mm. The truth is the digit row with one cell per
    // place.
    void amount(const QJsonObject& e, QRectF r, const QString& label, const QString& name, double sz, double w)
    {
        const QString places = e.value(QStringLiteral("places")).toString(QStringLiteral("亿千百十万千百十元角分"));
        const double head = e.value(QStringLiteral("head")).toDouble(5);
        const int n = int(places.size());
        const double bw = r.width() / n;
        const QRectF all(r.x(), r.y() - head, r.width(), r.height() + head);
        s.rect(all, w);
        s.line(QPointF(r.x(), r.y()), QPointF(r.right(), r.y()), w);
        for (int i = 1; i < n; ++i) {
            const double x = r.x() + i * bw;
            // The yuan and the wan boundaries are drawn heavier on many forms.
            const bool heavy = places[i - 1] == u'元' || places[i - 1] == u'万';
            // The rule just right of 元 or 万 is twice the given or default width.
            s.line(QPointF(x, all.y()), QPointF(x, all.bottom()), heavy ? (w < 0 ? s.lineW : w) * 2 : w);
        }
        for (int i = 0; i < n; ++i)
            s.textIn(QRectF(r.x() + i * bw, all.y(), bw, head), places.mid(i, 1), std::min(sz, head * 0.7));
        const QString at = e.value(QStringLiteral("at")).toString(QStringLiteral("left"));
        if (at == u"cell") {
            const double lw = e[QStringLiteral("labelWidth")].toDouble();
            const QRectF cell(all.x() - lw, all.y(), lw, all.height());
            s.rect(cell, w);
            s.textIn(cell, label, sz);
        } else if (!label.isEmpty()) {
            s.labelLeft(r.x(), all.center().y(), label, sz);
        }
        add(QStringLiteral("amount"), name, r, n);
    }

    // Sums the column widths for the frame, and rules the head, each body row, and an optional
    // tail row under the body. The grid's truth box covers head and body but not the tail. heads
    // is indexed per column, so it needs an entry for each column.
    void table(const QJsonObject& e, double sz, double w)
    {
        const QPointF at = pointOf(e[QStringLiteral("at")]);
        const QJsonArray cols = e[QStringLiteral("cols")].toArray();
        const QJsonArray heads = e[QStringLiteral("heads")].toArray();
        const double headH = e.value(QStringLiteral("headH")).toDouble(7),
                     rowH = e.value(QStringLiteral("rowH")).toDouble(7);
        const int rows = e[QStringLiteral("rows")].toInt();
        const QString tail = e.value(QStringLiteral("tail")).toString();
        double total = 0;
        for (const QJsonValue& c : cols)
            total += c.toDouble();
        const double bodyBottom = at.y() + headH + rows * rowH;
        // With headH 7, 5 rows of 7 and a tail, the body ends 42 mm below the top and the frame 49
        // mm below it.
        const double bottom = bodyBottom + (tail.isEmpty() ? 0 : rowH);
        s.rect(QRectF(at.x(), at.y(), total, bottom - at.y()), e.value(QStringLiteral("frame")).toDouble(w));
        s.line(QPointF(at.x(), at.y() + headH), QPointF(at.x() + total, at.y() + headH), w);
        for (int i = 1; i <= rows; ++i)
            s.line(QPointF(at.x(), at.y() + headH + i * rowH), QPointF(at.x() + total, at.y() + headH + i * rowH), w);
        double x = at.x();
        QStringList names;
        for (int i = 0; i < cols.size(); ++i) {
            const double cw = cols[i].toDouble();
            s.textIn(QRectF(x, at.y(), cw, headH), heads[i].toString(), sz, Qt::AlignCenter,
                     e[QStringLiteral("boldHead")].toBool());
            if (i > 0) {
                // The tail row keeps only the last column's rule.
                const double end = (!tail.isEmpty() && i < cols.size() - 1) ? bodyBottom : bottom;
                s.line(QPointF(x, at.y()), QPointF(x, end), w);
            }
            names << nameOf(heads[i].toString());
            x += cw;
        }
        const QString label = e.value(QStringLiteral("label")).toString();
        if (!label.isEmpty())
            s.text(QPointF(at.x(), at.y() - 1.5 - sz * 1.15), label, sz);
        TruthField f;
        f.kind = QStringLiteral("grid");
        f.name = e.contains(QStringLiteral("name")) ? e[QStringLiteral("name")].toString() : nameOf(label);
        f.box = QRectF(at.x(), at.y(), total, headH + rows * rowH);
        f.columns = names;
        f.bodyRows = rows;
        truth.fields.append(f);
        if (!tail.isEmpty()) {
            const double last = cols.last().toDouble();
            s.textIn(QRectF(at.x(), bodyBottom, total - last, rowH), tail, sz);
            // The tail's text spans all columns but the last, and the last column's cell is
            // recorded as an edit field named after the tail text.
            add(QStringLiteral("edit"), nameOf(tail), QRectF(at.x() + total - last, bodyBottom, last, rowH));
        }
    }

    // Rows of cells across widths from "cols": string cells are drawn as labels, and any other
    // cell becomes a fill-in place named after the last label to its left in the same row. An
    // object cell supplies its own kind, and one without "kind" gives an empty kind. A value cell
    // before any label gets an empty name. cols needs at least as many entries as the widest row.
    void kv(const QJsonObject& e, double sz, double w)
    {
        const QPointF at = pointOf(e[QStringLiteral("at")]);
        const QJsonArray cols = e[QStringLiteral("cols")].toArray();
        const double rowH = e.value(QStringLiteral("rowH")).toDouble(8);
        double total = 0;
        for (const QJsonValue& c : cols)
            total += c.toDouble();
        double y = at.y();
        for (const QJsonValue& rv : e[QStringLiteral("rows")].toArray()) {
            const QJsonArray row = rv.toArray();
            double x = at.x();
            QString label;
            for (int i = 0; i < row.size(); ++i) {
                double cw = cols[i].toDouble();
                // For example, cols 20, 30, 40 and a two-cell row give a second cell of 70 mm.
                if (i == row.size() - 1) // the last cell reaches the right edge
                    cw = at.x() + total - x;
                const QRectF cell(x, y, cw, rowH);
                s.rect(cell, w);
                if (row[i].isString()) {
                    label = row[i].toString();
                    s.textIn(cell, label, sz);
                } else {
                    const QString kind = row[i].isObject() ? row[i].toObject()[QStringLiteral("kind")].toString()
                                                           : QStringLiteral("edit");
                    add(kind, nameOf(label), cell);
                }
                x += cw;
            }
            y += rowH;
        }
    }

    // Decoration only, recorded as no field: the disc's diameter is the box's shorter side, the
    // white ring is inset by 12 %, and the curve runs from beside the disc to the box's right
    // edge.
    void logo(QRectF r, const QString& letters)
    {
        // A disc with a ring and the firm's initials, a swoosh under it.
        const double d = std::min(r.width(), r.height());
        const QRectF disc(r.x(), r.y(), d, d);
        s.p.setPen(Qt::NoPen);
        s.p.setBrush(s.ink);
        s.p.drawEllipse(s.rc(disc));
        s.pen(0.5, Qt::white);
        s.p.drawEllipse(s.rc(disc.adjusted(d * 0.12, d * 0.12, -d * 0.12, -d * 0.12)));
        s.textIn(disc, letters, d * 0.35, Qt::AlignCenter, true, Qt::white);
        QPainterPath swoosh;
        swoosh.moveTo(s.pt(QPointF(r.x() + d * 1.1, r.y() + d * 0.8)));
        swoosh.cubicTo(s.pt(QPointF(r.x() + d * 1.6, r.y() + d * 0.2)),
                       s.pt(QPointF(r.right() - d * 0.5, r.y() + d * 1.1)), s.pt(QPointF(r.right(), r.y() + d * 0.3)));
        s.pen(0.9);
        s.p.drawPath(swoosh);
    }

    void barcode(QRectF r, quint32 seed)
    {
        QRandomGenerator g(seed);
        double x = r.x();
        s.p.setPen(Qt::NoPen);
        s.p.setBrush(Qt::black);
        bool bar = true;
        while (x < r.right()) {
            // Bars and spaces alternate with widths of 0.25, 0.5 or 0.75 mm drawn from the seeded
            // generator, so a given seed always gives the same code; the last bar is cut at the
            // box edge.
            const double wdt = 0.25 * (1 + g.bounded(3));
            if (bar)
                s.p.drawRect(s.rc(QRectF(x, r.y(), std::min(wdt, r.right() - x), r.height())));
            x += wdt;
            bar = !bar;
        }
    }

    void pattern(QRectF r, QColor c)
    {
        // Guilloche waves of pale ink: what security paper carries.
        s.p.save();
        // Save and restore keep the clip and pen from leaking into later elements.
        s.p.setClipRect(s.rc(r));
        QPen pn(c, std::max(0.15 * s.k, 0.6));
        s.p.setPen(pn);
        // Waves every 1.6 mm, starting 4 mm above the box and ending 4 mm below it, so the clipped
        // edges are filled too; points are sampled every 0.5 mm.
        for (double y0 = r.y() - 4; y0 < r.bottom() + 4; y0 += 1.6) {
            QPainterPath path;
            for (double x = r.x(); x <= r.right() + 0.5; x += 0.5) {
                const double y = y0 + 1.2 * std::sin(x / 3.0) + 0.6 * std::sin(x / 1.3 + y0);
                if (x == r.x())
                    path.moveTo(s.pt(QPointF(x, y)));
                else
                    path.lineTo(s.pt(QPointF(x, y)));
            }
            s.p.drawPath(path);
        }
        s.p.restore();
    }
};

} // namespace

QJsonObject TruthToJson(const FormTruth& t)
{
    QJsonArray fields;
    for (const TruthField& f : t.fields) {
        QJsonObject o;
        o[QStringLiteral("kind")] = f.kind;
        o[QStringLiteral("name")] = f.name;
        // Boxes are rounded to 0.01 mm (12.3456 becomes 12.35). cells is written only when
        // nonzero, and columns with bodyRows only for grids.
        auto r = [](double v) { return std::round(v * 100) / 100; };
        o[QStringLiteral("box")] = QJsonArray{r(f.box.x()), r(f.box.y()), r(f.box.width()), r(f.box.height())};
        if (f.cells)
            o[QStringLiteral("cells")] = f.cells;
        if (!f.columns.isEmpty()) {
            o[QStringLiteral("columns")] = QJsonArray::fromStringList(f.columns);
            o[QStringLiteral("bodyRows")] = f.bodyRows;
        }
        fields.append(o);
    }
    return QJsonObject{{QStringLiteral("form"), t.form},
                       {QStringLiteral("paper"), QJsonArray{t.paper.width(), t.paper.height()}},
                       {QStringLiteral("fields"), fields}};
}

// Keys that TruthToJson leaves out read back as 0 or empty, matching the values it skipped.
FormTruth TruthFromJson(const QJsonObject& o)
{
    FormTruth t;
    t.form = o[QStringLiteral("form")].toString();
    const QJsonArray p = o[QStringLiteral("paper")].toArray();
    t.paper = QSizeF(p[0].toDouble(), p[1].toDouble());
    for (const QJsonValue& v : o[QStringLiteral("fields")].toArray()) {
        const QJsonObject f = v.toObject();
        TruthField tf;
        tf.kind = f[QStringLiteral("kind")].toString();
        tf.name = f[QStringLiteral("name")].toString();
        tf.box = rectOf(f[QStringLiteral("box")]);
        tf.cells = f[QStringLiteral("cells")].toInt();
        for (const QJsonValue& c : f[QStringLiteral("columns")].toArray())
            tf.columns << c.toString();
        tf.bodyRows = f[QStringLiteral("bodyRows")].toInt();
        t.fields.append(tf);
    }
    return t;
}

QString FormsFolder() { return QStringLiteral(ZQBP_SOURCE_DIR "/tests/recognize/forms"); }

QStringList FormNames()
{
    QStringList names;
    // Sorted by file name, with the suffix cut: "bill.form.json" gives "bill".
    for (const QString& f : QDir(FormsFolder()).entryList({QStringLiteral("*.form.json")}, QDir::Files, QDir::Name))
        names << f.chopped(int(QStringLiteral(".form.json").size()));
    return names;
}

static QJsonObject readJson(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty object, and unparsable text gives one as well,
    // since fromJson returns a null document.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QJsonObject LoadDescription(const QString& name)
{
    return readJson(FormsFolder() + u'/' + name + QStringLiteral(".form.json"));
}
FormTruth LoadTruth(const QString& name)
{
    return TruthFromJson(readJson(FormsFolder() + u'/' + name + QStringLiteral(".truth.json")));
}

DrawnForm DrawForm(const QJsonObject& d, double dpi)
{
    DrawnForm out;
    const QJsonArray paper = d[QStringLiteral("paper")].toArray();
    out.truth.form = d[QStringLiteral("name")].toString();
    out.truth.paper = QSizeF(paper[0].toDouble(), paper[1].toDouble());
    // Millimetres to pixels: 210 mm at 300 dpi is 210 / 25.4 × 300 ≈ 2480 px.
    const QSize px(int(std::lround(out.truth.paper.width() * dpi / 25.4)),
                   int(std::lround(out.truth.paper.height() * dpi / 25.4)));
    out.page = QImage(px, QImage::Format_RGB32);
    out.page.fill(Qt::white);
    {
        Sheet sheet(out.page, dpi, d);
        Painter painter{sheet, out.truth, d.value(QStringLiteral("size")).toDouble(3.5)};
        for (const QJsonValue& e : d[QStringLiteral("elements")].toArray())
            painter.element(e.toObject());
    }
    // Dots per metre: 300 dpi gives 300 / 0.0254 ≈ 11811.
    const int dpm = int(std::lround(dpi / 0.0254));
    out.page.setDotsPerMeterX(dpm);
    out.page.setDotsPerMeterY(dpm);
    return out;
}

const char* ScanKindName(ScanKind k)
{
    switch (k) {
    case ScanKind::Clean: return "clean";
    case ScanKind::Skewed: return "skewed";
    case ScanKind::Noisy: return "noisy";
    }
    // Reached only for a value outside the three listed kinds.
    return "";
}

QByteArray EncodeScan(const QImage& image, double dpi, const char* format, int quality)
{
    // Works on a copy, so the caller's image keeps its own resolution; the bytes are encoded in
    // memory.
    QImage img = image;
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format, quality);
    return bytes;
}

QImage PlaceOnBed(const QImage& page, double degrees, double marginMm, double dpi, quint32 seed)
{
    const double k = dpi / 25.4;
    const int m = int(std::lround(marginMm * k));
    // The bed adds the margin on every side: 15 mm at 200 dpi is 118 px each way.
    QImage bed(page.width() + 2 * m, page.height() + 2 * m, QImage::Format_RGB32);
    // A grey lid, darker towards one corner, with the sheet's shadow.
    {
        QPainter p(&bed);
        QLinearGradient g(0, 0, bed.width(), bed.height());
        g.setColorAt(0, QColor(128, 128, 126));
        g.setColorAt(1, QColor(96, 97, 100));
        p.fillRect(bed.rect(), g);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        // The sheet is drawn rotated about a point slightly right of and above the bed's centre.
        // Its shadow is drawn first, offset 3 px right and 4 px down.
        p.translate(bed.width() / 2.0 + m * 0.2, bed.height() / 2.0 - m * 0.15);
        p.rotate(degrees);
        p.fillRect(QRectF(-page.width() / 2.0 + 3, -page.height() / 2.0 + 4, page.width(), page.height()),
                   QColor(70, 70, 70));
        p.drawImage(QPointF(-page.width() / 2.0, -page.height() / 2.0), page);
    }
    QRandomGenerator g(seed);
    for (int y = 0; y < bed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bed.scanLine(y));
        for (int x = 0; x < bed.width(); ++x) {
            // bounded(7) gives 0 to 6, so every channel moves by −3 to +3, the same amount for all
            // three.
            const int n = int(g.bounded(7)) - 3;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return bed;
}

namespace {

// Blur, uneven light, a yellowed sheet and sensor noise, as a cheap scanner gives.
QImage degrade(const QImage& page, quint32 seed)
{
    // RGB32 lets each scan line be read as QRgb values.
    QImage img = page.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    // A 3x3 blur (about 0.8 px), twice.
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass reads from a copy, so blurred pixels never feed their neighbours within the
        // pass; the one-pixel border stays unblurred.
        QImage src = img;
        for (int y = 1; y < h - 1; ++y) {
            auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
            const auto* a = reinterpret_cast<const QRgb*>(src.constScanLine(y - 1));
            const auto* b = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            const auto* c = reinterpret_cast<const QRgb*>(src.constScanLine(y + 1));
            for (int x = 1; x < w - 1; ++x) {
                int r = 0, gg = 0, bb = 0;
                // 1-2-1 weights in both directions sum to 16, the divisor below.
                const int wts[3] = {1, 2, 1};
                for (int i = -1; i <= 1; ++i) {
                    const int wx = wts[i + 1];
                    r += wx * (qRed(a[x + i]) + 2 * qRed(b[x + i]) + qRed(c[x + i]));
                    gg += wx * (qGreen(a[x + i]) + 2 * qGreen(b[x + i]) + qGreen(c[x + i]));
                    bb += wx * (qBlue(a[x + i]) + 2 * qBlue(b[x + i]) + qBlue(c[x + i]));
                }
                out[x] = qRgb(r / 16, gg / 16, bb / 16);
            }
        }
    }
    QRandomGenerator g(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Light falls off from the top-left corner to 72 % at the bottom right.
            const double light = 1.0 - 0.28 * (0.6 * x / w + 0.4 * y / h)
                                 - 0.05 * std::pow(std::abs(2.0 * x / w - 1), 4);
            // Three uniform draws summed and centred give bell-shaped noise within ±21 levels,
            // shared by all channels of a pixel.
            const double n = (g.generateDouble() + g.generateDouble() + g.generateDouble() - 1.5) * 14;
            const QRgb c = line[x];
            auto ch = [&](int v, double tint) { return std::clamp(int(v * tint * light + n), 0, 255); };
            // Blue is dimmed most, then green, which yellows the white paper.
            line[x] = qRgb(ch(qRed(c), 0.985), ch(qGreen(c), 0.97), ch(qBlue(c), 0.93));
        }
    }
    return img;
}

} // namespace

QByteArray SimulateScan(const QJsonObject& d, ScanKind kind)
{
    // A seed from the form's name (FNV-1a): the same scan on every run.
    quint32 seed = 2166136261u;
    for (const QChar c : d[QStringLiteral("name")].toString())
        seed = (seed ^ c.unicode()) * 16777619u;
    switch (kind) {
    // Clean is a 300 dpi PNG; skewed is turned 1.2° on a 15 mm bed at 200 dpi; noisy is degraded
    // and saved as JPEG at quality 75. The name seed drives both the bed noise and the
    // degradation.
    case ScanKind::Clean: return EncodeScan(DrawForm(d, 300).page, 300, "PNG");
    case ScanKind::Skewed: return EncodeScan(PlaceOnBed(DrawForm(d, 200).page, 1.2, 15, 200, seed), 200, "PNG");
    case ScanKind::Noisy: return EncodeScan(degrade(DrawForm(d, 300).page, seed), 300, "JPEG", 75);
    }
    return {};
}

} // namespace zq::testforms
