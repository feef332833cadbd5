#pragma once
// The McCabe-Thiele picture of one calculation: a 10 x 8 inch x-y diagram at 300 dpi with the
// operating lines, the equilibrium curve, the composition lines, the stage points, the staircase
// and the dashed diagonal, cropped to its content.

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace stages {

class CalSolution;

// The plot's sans-serif families; "SimHei" is mapped to the loaded CJK family by load_fonts.
inline const QStringList kPlotSansSerif = {QStringLiteral("SimHei")};

inline constexpr double kPlotDpi = 300.0;
inline constexpr int kPlotDotsPerMetre = 11811; // 300 dpi
inline constexpr double kFigureWidthInch = 10.0;
inline constexpr double kFigureHeightInch = 8.0;
inline constexpr int kSamples = 100;

// `n` evenly spaced values from `a` to `b`, both ends included.
QVector<double> linspace(double a, double b, int n);

// The diagram's series in data coordinates, in drawing order.
struct StaircaseSeries {
    QVector<QPointF> rectifying;  // xe .. xd
    QVector<QPointF> stripping;   // xw .. xe
    QVector<QPointF> equilibrium; // 0 .. 1
    QVector<QPointF> top_line;    // x = xd, y 0 .. xd
    QVector<QPointF> bottom_line; // x = xw, y 0 .. xw
    QVector<QPointF> stage_points;
    QVector<QPointF> staircase_corners; // (xd, xd), (x_k, y_k+1) ..., (x_n, x_n)
};
StaircaseSeries staircase_series(const CalSolution& s);

// The polyline through the corners that steps after each one: across first, then down.
QVector<QPointF> step_path(const QVector<QPointF>& corners);

struct StaircaseFigure {
    QImage image;  // cropped to the content, 300 dpi
    QPoint origin; // top-left of the crop within the whole figure
};
// Where a data point lands in the whole (uncropped) figure, in pixels.
QPointF figure_pixel(double x, double y);
StaircaseFigure draw_staircase(const StaircaseSeries& series);

// Writes `image` as PNG, whatever the suffix, through the save road: the whole file or the old
// one. Throws core::SaveError with the cause.
void save_png(const QImage& image, const QString& path);

} // namespace stages
