/*
 * Paints a stepped column calculation as an x-y diagram and stores it as PNG. staircase_series()
 * turns the solution into point lists in data coordinates, and draw_staircase() maps them through
 * figure_pixel() onto a fixed-size image and crops it. Painting order matters because later
 * strokes cover earlier ones: grid, data, then ticks and frame. plot_curve() runs the whole chain;
 * failures up to the save reach its caller as exceptions, while later ones come back as the
 * returned text.
 */
#include "stages/staircase_plot.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <stdexcept>

#include "core/desktop.h"
#include "core/logging.h"
#include "core/numbers.h"
#include "core/save_file.h"
#include "stages/column_model.h"

namespace stages {

namespace {

// 10 inches at 300 dpi give 3000 pixels across and 8 inches give 2400 down. The axes rectangle
// then spans x 375 to 2700 and y 288 to 2136.
constexpr int kWidthPx = int(kFigureWidthInch * kPlotDpi);
constexpr int kHeightPx = int(kFigureHeightInch * kPlotDpi);

// The axes take the usual share of the figure: 12.5 % .. 90 % across, 11 % .. 88 % up.
constexpr double kAxesLeft = 0.125 * kWidthPx;
constexpr double kAxesRight = 0.9 * kWidthPx;
// Image y grows downwards, so the shares measured from the bottom are subtracted from one.
constexpr double kAxesTop = (1.0 - 0.88) * kHeightPx;
constexpr double kAxesBottom = (1.0 - 0.11) * kHeightPx;

// Converts typographic points, 72 to the inch, to pixels: pt(1.5) = 1.5 × 300 / 72 = 6.25.
constexpr double pt(double points)
{
    return points * kPlotDpi / 72.0;
}

constexpr double kLineWidth = pt(1.5);
constexpr double kMarkerDiameter = pt(6.0);
constexpr double kFrameWidth = pt(0.8);
constexpr double kTickLength = pt(3.5);
constexpr double kTickPad = pt(3.5);
constexpr double kLabelPad = pt(4.0);
constexpr double kFontPt = 10.0;
constexpr int kCropPad = int(0.1 * kPlotDpi);
constexpr int kTickCount = 5; // 0.0, 0.2, ... 1.0

// Both vectors must have the same length, because the loop runs over xs and indexes ys with it.
QVector<QPointF> points(const QVector<double>& xs, const QVector<double>& ys)
{
    QVector<QPointF> out;
    out.reserve(xs.size());
    for (qsizetype i = 0; i < xs.size(); ++i)
        out.append(QPointF(xs[i], ys[i]));
    return out;
}

QVector<double> line_values(const QVector<double>& xs, double k, double b)
{
    QVector<double> ys;
    ys.reserve(xs.size());
    for (double x : xs)
        ys.append(k * x + b);
    return ys;
}

// The series as a polyline in pixels; a point without a finite value breaks the line.
QPainterPath polyline(const QVector<QPointF>& data)
{
    QPainterPath path;
    // False at the start and after a gap, so the next finite point begins a new subpath instead of
    // being joined across the gap.
    bool pen_down = false;
    for (const QPointF& p : data) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
            pen_down = false;
            continue;
        }
        const QPointF px = figure_pixel(p.x(), p.y());
        if (pen_down)
            path.lineTo(px);
        else
            path.moveTo(px);
        pen_down = true;
    }
    return path;
}

QPen solid_pen()
{
    QPen pen(Qt::black, kLineWidth, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
    return pen;
}

QFont plot_font()
{
    QFont font;
    font.setFamilies(kPlotSansSerif);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(kFontPt);
    return font;
}

void draw_axes_furniture(QPainter& p)
{
    const QRectF axes(QPointF(kAxesLeft, kAxesTop), QPointF(kAxesRight, kAxesBottom));
    p.setFont(plot_font());
    // The metrics are taken for the painter's device, so that label boxes match text drawn at the
    // image's resolution; 10 pt is about 42 pixels there.
    const QFontMetricsF fm(p.font(), p.device());

    // Ticks and their labels.
    p.setPen(QPen(Qt::black, kFrameWidth, Qt::SolidLine, Qt::FlatCap));
    double widest_y_label = 0;
    double x_labels_bottom = axes.bottom();
    for (int i = 0; i <= kTickCount; ++i) {
        const double v = double(i) / kTickCount;
        const QString label = core::number_text(v);
        const QRectF box = fm.boundingRect(label);
        const QPointF bx = figure_pixel(v, 0);
        p.drawLine(QPointF(bx.x(), axes.bottom()), QPointF(bx.x(), axes.bottom() + kTickLength));
        const QRectF xr(bx.x() - box.width() / 2, axes.bottom() + kTickLength + kTickPad,
                        box.width(), fm.height());
        p.drawText(xr, Qt::AlignCenter, label);
        x_labels_bottom = std::max(x_labels_bottom, xr.bottom());

        const QPointF ly = figure_pixel(0, v);
        p.drawLine(QPointF(axes.left() - kTickLength, ly.y()), QPointF(axes.left(), ly.y()));
        const QRectF yr(axes.left() - kTickLength - kTickPad - box.width(),
                        ly.y() - fm.height() / 2, box.width(), fm.height());
        p.drawText(yr, Qt::AlignRight | Qt::AlignVCenter, label);
        widest_y_label = std::max(widest_y_label, box.width());
    }

    // Axis labels.
    const QString xl = QStringLiteral("x");
    const QRectF xbox(axes.center().x() - fm.horizontalAdvance(xl), x_labels_bottom + kLabelPad,
                      2 * fm.horizontalAdvance(xl), fm.height());
    p.drawText(xbox, Qt::AlignCenter, xl);

    const QString yl = QStringLiteral("y");
    // Steps left from the axes past tick, padding and the widest number label, so the axis title
    // cannot run into the numbers.
    const double right = axes.left() - kTickLength - kTickPad - widest_y_label - kLabelPad;
    p.save();
    // The origin moves to the middle of the title before the turn. After the rotation the text
    // height runs horizontally, which is why half of fm.height() is taken off here.
    p.translate(right - fm.height() / 2, axes.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-fm.horizontalAdvance(yl), -fm.height() / 2, 2 * fm.horizontalAdvance(yl),
                      fm.height()),
               Qt::AlignCenter, yl);
    p.restore();

    // The frame goes over the data, as the spines of a plot do.
    p.setPen(QPen(Qt::black, kFrameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRect(axes);
}

// The bounding box of everything that is not white, padded and kept inside the figure.
QRect content_box(const QImage& img)
{
    // The bounds start inside out, so the first non-white pixel sets all four; if none is found,
    // right stays -1 and the whole image is returned.
    int left = img.width(), right = -1, top = img.height(), bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
        // Reading a row as QRgb needs 32-bit pixels, which the Format_RGB32 image from
        // draw_staircase() has.
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // The mask drops the top byte, so only red, green and blue decide whether a pixel is
            // white.
            if ((row[x] & 0xFFFFFF) != 0xFFFFFF) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return img.rect();
    // QRect built from two points includes both corners, so the last pixel found needs no extra
    // one added.
    return QRect(QPoint(left, top), QPoint(right, bottom))
        .adjusted(-kCropPad, -kCropPad, kCropPad, kCropPad)
        .intersected(img.rect());
}

} // namespace

QVector<double> linspace(double a, double b, int n)
{
    QVector<double> out;
    if (n <= 0)
        return out;
    out.reserve(n);
    // A single value has no interval; without this case the step would divide by zero.
    if (n == 1) {
        out.append(a);
        return out;
    }
    const double step = (b - a) / (n - 1);
    for (int i = 0; i < n; ++i)
        out.append(a + i * step);
    // Rounding in a + i * step can miss the end by a little, so the last value is set to b itself.
    out.back() = b;
    return out;
}

StaircaseSeries staircase_series(const CalSolution& s)
{
    StaircaseSeries out;
    const QVector<double> xr = linspace(s.xe, s.xd, kSamples);
    out.rectifying = points(xr, line_values(xr, s.distill_k, s.distill_b));
    const QVector<double> xs = linspace(s.xw, s.xe, kSamples);
    out.stripping = points(xs, line_values(xs, s.strip_k, s.strip_b));
    const QVector<double> xq = linspace(0.0, 1.0, kSamples);
    // The curve is computed here rather than with equilibrium_y(), which would round each y to
    // three places and throw on a zero divisor.
    QVector<double> yq;
    for (double x : xq)
        yq.append(s.alpha * x / (1.0 + (s.alpha - 1.0) * x)); // a zero divisor gives no point
    out.equilibrium = points(xq, yq);
    out.top_line = points(QVector<double>(kSamples, s.xd), linspace(0.0, s.xd, kSamples));
    out.bottom_line = points(QVector<double>(kSamples, s.xw), linspace(0.0, s.xw, kSamples));

    const auto& st = s.theoretical_steps;
    for (const auto& [x, y] : st)
        out.stage_points.append(QPointF(x, y));
    // Each inner corner joins a plate's x with the next plate's y, which is a point on an
    // operating line. With xd = 0.95 and plates (0.9, 0.95) and (0.8, 0.92), the corners are
    // (0.95, 0.95), (0.9, 0.92) and (0.8, 0.8). No plates means no staircase.
    if (!st.empty()) {
        out.staircase_corners.append(QPointF(s.xd, s.xd));
        for (size_t k = 0; k + 1 < st.size(); ++k)
            out.staircase_corners.append(QPointF(st[k].first, st[k + 1].second));
        out.staircase_corners.append(QPointF(st.back().first, st.back().first));
    }
    return out;
}

QVector<QPointF> step_path(const QVector<QPointF>& corners)
{
    QVector<QPointF> path;
    for (qsizetype i = 0; i < corners.size(); ++i) {
        // The added point takes the new x and the old y. Corners (0.95, 0.95) and (0.9, 0.92) give
        // (0.9, 0.95) between them, which is the stage point itself.
        if (i > 0)
            path.append(QPointF(corners[i].x(), corners[i - 1].y()));
        path.append(corners[i]);
    }
    return path;
}

QPointF figure_pixel(double x, double y)
{
    // Data 0 to 1 fills the axes rectangle, with y turned over: (0.5, 0.5) lands at 375 + 1162.5 =
    // 1537.5 across and 2136 - 924 = 1212 down. Values outside 0 to 1 are not limited here.
    return QPointF(kAxesLeft + x * (kAxesRight - kAxesLeft),
                   kAxesBottom - y * (kAxesBottom - kAxesTop));
}

StaircaseFigure draw_staircase(const StaircaseSeries& series)
{
    QImage img(kWidthPx, kHeightPx, QImage::Format_RGB32);
    // The resolution has to be set before the painter starts, because fonts sized in points are
    // scaled by it.
    img.setDotsPerMeterX(kPlotDotsPerMetre);
    img.setDotsPerMeterY(kPlotDotsPerMetre);
    img.fill(Qt::white);

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF axes(QPointF(kAxesLeft, kAxesTop), QPointF(kAxesRight, kAxesBottom));

    // Grid under the data.
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), kFrameWidth, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i <= kTickCount; ++i) {
        const double v = double(i) / kTickCount;
        p.drawLine(figure_pixel(v, 0), figure_pixel(v, 1));
        p.drawLine(figure_pixel(0, v), figure_pixel(1, v));
    }

    // Clipping keeps data outside 0 to 1 off the margins. It is switched off again before the
    // ticks and labels, which lie outside this rectangle.
    p.setClipRect(axes);
    p.setBrush(Qt::NoBrush);
    p.setPen(solid_pen());
    for (const auto* line : {&series.rectifying, &series.stripping, &series.equilibrium,
                             &series.top_line, &series.bottom_line})
        p.drawPath(polyline(*line));

    p.setPen(QPen(Qt::black, pt(1.0)));
    p.setBrush(Qt::black);
    for (const QPointF& s : series.stage_points) {
        if (std::isfinite(s.x()) && std::isfinite(s.y()))
            p.drawEllipse(figure_pixel(s.x(), s.y()), kMarkerDiameter / 2, kMarkerDiameter / 2);
    }
    p.setBrush(Qt::NoBrush);

    p.setPen(solid_pen());
    p.drawPath(polyline(step_path(series.staircase_corners)));

    QPen dashed(Qt::black, kLineWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::RoundJoin);
    // Dash lengths count in pen widths: at 6.25 pixels the dash is about 23 pixels and the gap 10.
    dashed.setDashPattern({3.7, 1.6});
    p.setPen(dashed);
    p.drawLine(figure_pixel(0, 0), figure_pixel(1, 1));
    p.setClipping(false);

    draw_axes_furniture(p);
    p.end();

    const QRect box = content_box(img);
    StaircaseFigure fig;
    fig.image = img.copy(box);
    fig.image.setDotsPerMeterX(kPlotDotsPerMetre);
    fig.image.setDotsPerMeterY(kPlotDotsPerMetre);
    fig.origin = box.topLeft();
    return fig;
}

void save_png(const QImage& image, const QString& path)
{
    core::save_file(path, [&image](QIODevice& out) {
        // The format is named because a bare device has no file suffix from which the writer could
        // choose one.
        QImageWriter writer(&out, "png");
        if (!writer.write(image))
            throw std::runtime_error(writer.errorString().toStdString());
    });
}

QString CalSolution::plot_curve(const QString& file_path) const
{
    // Drawing and saving stay outside the try block, so their exceptions leave this function and
    // nothing is opened.
    const StaircaseFigure fig = draw_staircase(staircase_series(*this));
    const QString path = QFileInfo(file_path).absoluteFilePath();
    save_png(fig.image, path);
    try {
        // Read the picture back before handing it on, so a broken file is not shown.
        QImageReader reader(path, "png");
        if (reader.read().isNull())
            throw std::runtime_error(reader.errorString().toStdString());
        core::hand_to_desktop(path);
        return QStringLiteral("打开成功");
    } catch (const std::exception& e) {
        // By now the picture is already on disk; a failed read-back or opening is logged and
        // returned as text, and the file stays.
        const QString said = QStringLiteral("打开图片时出错: ") + QString::fromStdString(e.what());
        core::get_logger(QStringLiteral("moudule_cal_tn")).warning(said);
        return said;
    }
}

} // namespace stages
