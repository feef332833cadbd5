/*
 * Paints model space through QPainter, for a caller's own painter, a PDF plot or an image. draw
 * fits the rotated window into the target with one scale, and walk then feeds primitives to a
 * PainterSink, which maps them to device units and sets pens, dashes and fonts. plot_pdf takes
 * window, sheet and style from the plot settings, paints into memory and saves the bytes after
 * their text map is corrected. picture derives the image height from the extents. The sink expects
 * a window that is already rotated, because it rotates each point before measuring it against that
 * window.
 */
#include "cad/render/render.h"

#include "cad/error.h"
#include "cad/model/geometry.h"
#include "cad/render/pdf_text.h"
#include "core/fonts.h"
#include "core/save_file.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <cmath>
#include <mutex>

namespace cad::render {

using namespace model;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Settles the font family once per process. The bundled font is tried only when a QGuiApplication
// exists and the file is found relative to the working directory; otherwise the fallback name
// stays for good, even if an application is created later.
QString text_family()
{
    static std::once_flag once;
    static QString family;
    std::call_once(once, [] {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())
            && QFileInfo::exists(QStringLiteral("fonts/SourceHanSansSC-Regular.otf")))
            if (std::optional<QString> f = core::load_fonts(QStringLiteral("r"))) family = *f;
        if (family.isEmpty()) family = QStringLiteral("Noto Sans CJK SC");
    });
    return family;
}

class PainterSink : public Sink {
public:
    PainterSink(const Drawing& dwg, QPainter& p, const Options& o, double s, double ox, double oy,
                const Extents& window)
        : dwg_(dwg), p_(p), o_(o), s_(s), ox_(ox), oy_(oy), w_(window)
    {
        font_ = QFont(text_family());
        // Text is always set at this one size and scaled by the painter, so the cap height needs
        // measuring only once. 70 stands in when the font reports none.
        font_.setPixelSize(100);
        QFontMetricsF fm(font_);
        cap_ = fm.capHeight() > 0 ? fm.capHeight() : 70;
    }

    QPointF map(Vec2 q) const
    {
        // Rotation comes first because w_ is the rotated window. Drawing y grows upwards and
        // device y downwards, hence the measure from max[1].
        Vec2 r = rotate(q);
        return {ox_ + (r.x - w_.min[0]) * s_, oy_ + (w_.max[1] - r.y) * s_};
    }
    Vec2 rotate(Vec2 q) const
    {
        switch (o_.rotation & 3) {
        case 1: return {-q.y, q.x};
        case 2: return {-q.x, -q.y};
        case 3: return {q.y, -q.x};
        default: return q;
        }
    }

    void polyline(const std::vector<Vec2>& pts, bool closed, const Pen& pen) override
    {
        if (pts.size() < 2) return;
        QPolygonF poly;
        poly.reserve(qsizetype(pts.size() + 1));
        for (Vec2 q : pts) poly << map(q);
        if (closed) poly << poly.front();
        set_pen(pen);
        const std::vector<double>* pattern = dashes(pen);
        if (!pattern) {
            p_.drawPolyline(poly);
            return;
        }
        dash(poly, *pattern);
    }

    void circle(Vec2 c, double r, const Pen& pen) override
    {
        // A dashed circle becomes 96 chords, so that the dash code for polylines can serve it. The
        // last point repeats the first, which is why it is passed as not closed.
        if (dashes(pen)) {
            std::vector<Vec2> pts;
            int n = 96;
            for (int i = 0; i <= n; ++i) pts.push_back({c.x + r * std::cos(2 * kPi * i / n), c.y + r * std::sin(2 * kPi * i / n)});
            polyline(pts, false, pen);
            return;
        }
        set_pen(pen);
        p_.setBrush(Qt::NoBrush);
        p_.drawEllipse(map(c), r * s_, r * s_);
    }

    void fill(const std::vector<Vec2>& pts, const Pen& pen) override
    {
        QPolygonF poly;
        for (Vec2 q : pts) poly << map(q);
        set_pen(pen);
        // The brush is cleared again afterwards, so that shapes drawn later are not filled by
        // accident.
        p_.setBrush(color(pen));
        p_.drawPolygon(poly);
        p_.setBrush(Qt::NoBrush);
    }

    void text(Vec2 origin, double rotation, double height, double width_factor, const QString& s, int,
              const Pen& pen) override
    {
        if (s.isEmpty() || height <= 0) return;
        double px = height * s_;
        // Text under a third of a device unit high would not be legible, so it costs nothing here.
        if (px < 0.3) return;
        p_.save();
        p_.translate(map(origin));
        // QPainter turns clockwise for positive angles, the drawing counter-clockwise, hence the
        // minus sign. The sheet's quarter turns are added to the text's own angle.
        p_.rotate(-(rotation + (o_.rotation & 3) * kPi / 2) * 180 / kPi);
        double k = px / cap_;
        // k makes the font's cap height come out as px; the width factor stretches only along the
        // baseline.
        p_.scale(k * (width_factor > 0 ? width_factor : 1), k);
        p_.setFont(font_);
        p_.setPen(QPen(color(pen)));
        const QStringList lines = s.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) p_.drawText(QPointF(0, i * cap_ * 5.0 / 3.0), lines[i]);
        p_.restore();
    }

private:
    QColor color(const Pen& pen) const
    {
        if (o_.monochrome) return Qt::black;
        return QColor::fromRgb(aci_rgb(pen.color));
    }

    void set_pen(const Pen& pen)
    {
        QPen qp(color(pen));
        double width = 0;
        if (o_.px_per_mm > 0) {
            int lw = dwg_.layers[std::size_t(pen.layer)].lineweight;
            // Line weights are hundredths of a millimetre: 25 at 600 dpi gives 0.25 × 23.62, about
            // 5.9 dots. Without weights, or for a layer whose weight is not positive, lines are
            // 0.18 mm wide.
            width = (o_.lineweights && lw > 0 ? lw / 100.0 : 0.18) * o_.px_per_mm;
        }
        qp.setWidthF(width);
        // Width 0 stays a hairline of one device pixel under every painter transform.
        qp.setCosmetic(width == 0);
        qp.setCapStyle(Qt::FlatCap);
        qp.setJoinStyle(Qt::MiterJoin);
        p_.setPen(qp);
    }

    // Returns the pattern to dash with, or null for a solid line: an index out of range, an empty
    // pattern, or a repeat shorter than 2 device units. That last test also guarantees that a
    // pattern reaching dash has some length, so its loop moves forward.
    const std::vector<double>* dashes(const Pen& pen) const
    {
        if (pen.linetype < 0 || pen.linetype >= int(dwg_.linetypes.size())) return nullptr;
        const std::vector<double>& pat = dwg_.linetypes[std::size_t(pen.linetype)].pattern;
        if (pat.empty()) return nullptr;
        double total = 0;
        for (double d : pat) total += std::abs(d);
        if (total * s_ < 2) return nullptr;   // too fine to show: draw it solid
        return &pat;
    }

    // Positive lengths are drawn, negative ones are gaps and zero is a dot. `k`, `left` and `run`
    // carry over from one segment to the next, so the pattern runs on around corners. With 12, -6,
    // 0, -6 at scale 1 a line gets 12 units of dash, a gap of 6, a dot and another gap of 6.
    void dash(const QPolygonF& poly, const std::vector<double>& pattern)
    {
        std::size_t k = 0;
        double left = std::abs(pattern[0]) * s_;
        QPolygonF run;
        bool on = pattern[0] >= 0;
        if (on) run << poly.front();
        for (qsizetype i = 1; i < poly.size(); ++i) {
            QPointF a = poly[i - 1], b = poly[i];
            double len = std::hypot(b.x() - a.x(), b.y() - a.y()), at = 0;
            while (len - at > left) {
                at += left;
                QPointF q = a + (b - a) * (at / len);
                if (on) {
                    run << q;
                    // Both ends coincide when the pattern starts with a zero length; a polyline of
                    // no length might show nothing, so a point is drawn.
                    if (run.size() == 2 && run[0] == run[1]) p_.drawPoint(q);
                    else p_.drawPolyline(run);
                    run.clear();
                }
                k = (k + 1) % pattern.size();
                on = pattern[k] >= 0;
                left = std::abs(pattern[k]) * s_;
                if (on) run << q;
                if (left <= 0 && on) {   // a dot
                    p_.drawPoint(q);
                    run.clear();
                    // A dot uses up no length, so the pattern steps on at once to the element
                    // after it.
                    k = (k + 1) % pattern.size();
                    on = pattern[k] >= 0;
                    left = std::abs(pattern[k]) * s_;
                    if (on) run << q;
                }
            }
            // What this segment used of the current element is taken off, and the corner joins the
            // run so that a dash can bend around it.
            left -= len - at;
            if (on) run << b;
        }
        if (on && run.size() >= 2) p_.drawPolyline(run);
    }

    const Drawing& dwg_;
    QPainter& p_;
    const Options& o_;
    double s_, ox_, oy_;
    Extents w_;
    QFont font_;
    double cap_ = 70;
};

// Turns the corners and collects them into a new box, since a turn swaps which corner is the
// minimum. One quarter turn takes 0..420 by 0..297 to -297..0 by 0..420. The cases must match
// PainterSink::rotate, or the drawing would leave its window.
Extents rotated(const Extents& e, int rotation)
{
    Extents r;
    for (double x : {e.min[0], e.max[0]})
        for (double y : {e.min[1], e.max[1]}) {
            switch (rotation & 3) {
            case 1: r.add(-y, x); break;
            case 2: r.add(-x, -y); break;
            case 3: r.add(y, -x); break;
            default: r.add(x, y); break;
            }
        }
    return r;
}

} // namespace

unsigned int aci_rgb(int index)
{
    static const unsigned int base[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                          0x0000FF, 0xFF00FF, 0x000000, 0x808080, 0xC0C0C0};
    if (index >= 0 && index <= 9) return base[index];
    if (index >= 250 && index <= 255) {
        static const int grey[6] = {0x33, 0x50, 0x69, 0x82, 0xBE, 0xFF};
        int g = grey[index - 250];
        return unsigned(g << 16 | g << 8 | g);
    }
    if (index < 10 || index > 249) return 0;
    // 24 hues in steps of 15 degrees, each in five shades, full and half saturation.
    int i = index - 10;
    double hue = (i / 10) * 15.0;
    int shade = (i % 10) / 2;
    bool half = (i % 2) == 1;
    static const double value[5] = {1.0, 0.8, 0.6, 0.5, 0.3};
    QColor c = QColor::fromHsvF(hue / 360.0, half ? 0.5 : 1.0, value[shade]);
    return c.rgb() & 0xFFFFFF;
}

void draw(const Drawing& dwg, QPainter& painter, const QRectF& target, const Extents& window, const Options& options)
{
    if (!window.valid() || target.isEmpty()) return;
    Extents w = rotated(window, options.rotation);
    // The floor avoids a division by zero when the window has no width or height, as with a single
    // horizontal line.
    double ww = std::max(w.max[0] - w.min[0], 1e-9), wh = std::max(w.max[1] - w.min[1], 1e-9);
    // The smaller ratio fits both directions; the offsets below share out the space left over in
    // the other one.
    double s = std::min(target.width() / ww, target.height() / wh);
    double ox = target.x() + (target.width() - ww * s) / 2;
    double oy = target.y() + (target.height() - wh * s) / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    PainterSink sink(dwg, painter, options, s, ox, oy, w);
    walk(dwg, Drawing::kModel, Transform{}, sink);
    painter.restore();
}

// Plots in three stages: choose the window, choose the sheet, then paint and save. Nothing reaches
// `path` until the whole PDF exists in memory, so a painting failure throws before any file is
// touched.
void plot_pdf(const Drawing& dwg, const QString& path)
{
    const PlotSettings& ps = dwg.plot;
    Options o;
    o.monochrome = ps.style_sheet.contains(QLatin1String("monochrome"), Qt::CaseInsensitive);
    o.lineweights = ps.with_lineweights;
    o.rotation = ps.rotation;
    Extents window;
    if (ps.type == 2) {
        window.add(dwg.limits_min[0], dwg.limits_min[1]);
        window.add(dwg.limits_max[0], dwg.limits_max[1]);
    } else {
        window = extents(dwg);
    }
    // Extents are not valid when there is nothing to measure; the limits then give the page its
    // shape.
    if (!window.valid()) {
        window = Extents{};
        window.add(dwg.limits_min[0], dwg.limits_min[1]);
        window.add(dwg.limits_max[0], dwg.limits_max[1]);
    }
    Extents w = rotated(window, ps.rotation);
    double ww = w.max[0] - w.min[0], wh = w.max[1] - w.min[1];
    double longer = std::max(ww, wh), shorter = std::min(ww, wh);
    // The smallest ISO A sheet that holds the drawing at 1:1 in millimetres, A0 at most.
    const QPageSize::PageSizeId sizes[] = {QPageSize::A4, QPageSize::A3, QPageSize::A2, QPageSize::A1, QPageSize::A0};
    QPageSize page(QPageSize::A0);
    for (QPageSize::PageSizeId id : sizes) {
        QSizeF mm = QPageSize(id).size(QPageSize::Millimeter);
        // QPageSize gives sheets upright, so the longer side is compared with the height. A
        // drawing of 400 by 250 is too long for A4 (297) and lands on A3 (420 by 297). If none
        // fits, A0 stays and draw scales down.
        if (longer <= mm.height() + 1 && shorter <= mm.width() + 1) {   // a sheet-sized frame fits its sheet
            page = QPageSize(id);
            break;
        }
    }
    QBuffer buffer;   // the text map is mended before the file is written
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(600);
        pdf.setPageSize(page);
        pdf.setPageOrientation(ww >= wh ? QPageLayout::Landscape : QPageLayout::Portrait);
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        pdf.setCreator(QStringLiteral("Tesmorak"));
        // Must agree with the resolution set above, as line widths and the margin are computed
        // from it.
        o.px_per_mm = 600 / 25.4;
        QPainter painter;
        if (!painter.begin(&pdf))
            throw Error("the PDF of " + path.toStdString() + " could not be painted");
        QRectF full(0, 0, pdf.width(), pdf.height());
        double margin = 5 * o.px_per_mm;
        QRectF target = full.adjusted(margin, margin, -margin, -margin);
        if (!ps.center) {
            // Not centred: the drawing sits in the lower left corner of the printable area.
            double s = std::min(target.width() / std::max(ww, 1e-9), target.height() / std::max(wh, 1e-9));
            // The target shrinks to the drawing's own proportions, which leaves draw no spare
            // space to centre in.
            target = QRectF(target.left(), target.bottom() - wh * s, ww * s, wh * s);
        }
        draw(dwg, painter, target, window, o);
        // Ending the painter completes the PDF in the buffer, so it has to happen before the bytes
        // are read below.
        painter.end();
    }
    try {
        core::save_file(path, prefer_ideographs(buffer.data()));
    } catch (const core::SaveError& e) {
        throw Error(ErrorKind::Save, path, e.what());
    }
}

QImage picture(const Drawing& dwg, int width, const Options& options)
{
    Extents e = extents(dwg);
    // An empty drawing gets a unit square and so yields a blank white picture.
    if (!e.valid()) e.add(0, 0), e.add(1, 1);
    Extents r = rotated(e, options.rotation);
    double ww = std::max(r.max[0] - r.min[0], 1e-9), wh = std::max(r.max[1] - r.min[1], 1e-9);
    int margin = std::max(4, width / 50);
    // For 1000 pixels and a drawing of 420 by 297 the margin is 20, so the height is 960 × 297 /
    // 420, rounded up to 679, plus 40: 719.
    int height = std::max(1, int(std::ceil((width - 2 * margin) * wh / ww)) + 2 * margin);
    // Bounds the memory for very tall, narrow drawings; draw then fits the drawing to the height
    // and centres it across.
    height = std::min(height, 20000);
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    draw(dwg, p, QRectF(margin, margin, width - 2 * margin, height - 2 * margin), e, options);
    p.end();
    return img;
}

} // namespace cad::render
