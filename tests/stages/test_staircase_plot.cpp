/*
 * Checks the plotting side of a plate-by-plate calculation along its whole path: a CalSolution
 * becomes data series, the series are drawn into a cropped picture, and the picture is saved as
 * PNG. The series tests compare points with worked figures. The picture tests sample grey values
 * at data coordinates, using the figure's origin to undo the crop. Fonts are loaded once before
 * the first test, because the plot carries text. The worked example is built afresh on each call,
 * so the tests share no calculation.
 */
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include "core/fonts.h"
#include "stages/column_model.h"
#include "stages/staircase_plot.h"

using Points = QVector<QPointF>;

namespace {

stages::CalSolution worked()
{
    stages::CalSolution s(0.5, 0.95, 0.05, 2.5, 0.7, 0.285, 1.3, -0.015);
    s.cal();
    return s;
}

// The colour of the figure at a data point, in the cropped picture.
int grey_at(const stages::StaircaseFigure& fig, double x, double y)
{
    // figure_pixel counts from the corner of the uncropped figure, so the crop's origin comes off
    // first. The point must lie inside the crop, as pixel() has no meaningful value outside it.
    // The result runs from 0 for black to 255 for white.
    const QPointF px = stages::figure_pixel(x, y) - QPointF(fig.origin);
    return qGray(fig.image.pixel(qRound(px.x()), qRound(px.y())));
}

} // namespace

class StaircasePlotTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void linspace();
    void series_of_the_worked_example();
    void single_stage();
    void staircase_starts_at_xd_off_the_line();
    void picture_resolution_and_crop();
    void picture_content();
    void each_picture_holds_one_diagram();
    void png_whatever_the_suffix();
    void unwritable_path();
};

void StaircasePlotTest::initTestCase()
{
    // The plot names "SimHei", which the loaded CJK family stands in for.
    const QString here = QDir::currentPath();
    // load_fonts is called from inside the run folder, and the old folder is put back so that
    // later tests do not depend on the change.
    QDir::setCurrent(QStringLiteral(TESMORAK_RUN_DIR));
    QVERIFY(core::load_fonts(QStringLiteral("r")).has_value());
    QDir::setCurrent(here);
}

void StaircasePlotTest::linspace()
{
    const QVector<double> v = stages::linspace(0.05, 0.5, 100);
    QCOMPARE(v.size(), 100);
    QCOMPARE(v.first(), 0.05);
    QCOMPARE(v.last(), 0.5);
    // 100 points leave 99 gaps, so the step is 0.45 / 99 and both ends are hit.
    QCOMPARE(v[1], 0.05 + (0.5 - 0.05) / 99);
    // A single point has no gap to divide by; the result is just the start.
    QCOMPARE(stages::linspace(0.0, 1.0, 1), QVector<double>{0.0});
}

void StaircasePlotTest::series_of_the_worked_example()
{
    const stages::StaircaseSeries s = stages::staircase_series(worked());
    // A corner pairs a plate's x with the next plate's y. From y = 0.95 the curve gives x = 0.95 /
    // (2.5 - 1.5 * 0.95) = 0.884, then the rectifying line gives 0.7 * 0.884 + 0.285 = 0.904,
    // rounded to three decimals. Once x falls below 0.5 the stripping line takes over: 1.3 * 0.452
    // - 0.015 = 0.573. The last x, 0.035, is below xw = 0.05, so that step ends on the diagonal.
    const Points corners = {{0.95, 0.95},  {0.884, 0.904}, {0.79, 0.838},  {0.674, 0.757},
                            {0.555, 0.673}, {0.452, 0.573}, {0.349, 0.439}, {0.238, 0.294},
                            {0.143, 0.171}, {0.076, 0.084}, {0.035, 0.035}};
    QCOMPARE(s.staircase_corners, corners);
    QCOMPARE(s.stage_points.size(), 10);
    QCOMPARE(s.stage_points.first(), QPointF(0.884, 0.95));

    // Each step goes across at the old y, then down at the new x. Ten steps of two points plus the
    // start make 21.
    const Points path = stages::step_path(corners);
    QCOMPARE(path.size(), 21);
    QCOMPARE(path.mid(0, 4), (Points{{0.95, 0.95}, {0.884, 0.95}, {0.884, 0.904}, {0.79, 0.904}}));
    QCOMPARE(path.last(), QPointF(0.035, 0.035));

    // Operating lines only between their ends; the curve over the whole range.
    QCOMPARE(s.rectifying.size(), 100);
    QCOMPARE(s.rectifying.first().x(), 0.5);
    QCOMPARE(s.rectifying.last().x(), 0.95);
    QCOMPARE(s.rectifying.last().y(), 0.7 * 0.95 + 0.285);
    QCOMPARE(s.stripping.first().x(), 0.05);
    QCOMPARE(s.stripping.last().x(), 0.5);
    QCOMPARE(s.stripping.first().y(), 1.3 * 0.05 - 0.015);
    QCOMPARE(s.equilibrium.first(), QPointF(0, 0));
    QCOMPARE(s.equilibrium.last(), QPointF(1, 1));
    // An inner point is needed here, because the ends (0, 0) and (1, 1) fit whatever alpha is.
    QCOMPARE(s.equilibrium[50].y(), 2.5 * s.equilibrium[50].x() / (1 + 1.5 * s.equilibrium[50].x()));
    QCOMPARE(s.top_line.size(), 100);
    QCOMPARE(s.top_line.first(), QPointF(0.95, 0));
    QCOMPARE(s.top_line.last(), QPointF(0.95, 0.95));
    QCOMPARE(s.bottom_line.last(), QPointF(0.05, 0.05));
    for (const QPointF& p : s.bottom_line)
        QCOMPARE(p.x(), 0.05);
}

void StaircasePlotTest::single_stage()
{
    stages::CalSolution s(0.5, 0.95, 0.05, 2.5, 0.7, 0.285, 1.3, -0.015);
    // The steps are set by hand in place of cal(). With no second plate to supply a next y, the
    // one step drops to the diagonal.
    s.theoretical_steps = {{0.884, 0.95}};
    s.cal_text = QStringLiteral("x");
    const stages::StaircaseSeries series = stages::staircase_series(s);
    QCOMPARE(series.staircase_corners, (Points{{0.95, 0.95}, {0.884, 0.884}}));
    QCOMPARE(stages::step_path(series.staircase_corners),
             (Points{{0.95, 0.95}, {0.884, 0.95}, {0.884, 0.884}}));
    QCOMPARE(series.stage_points, Points{QPointF(0.884, 0.95)});
}

void StaircasePlotTest::staircase_starts_at_xd_off_the_line()
{
    // A rectifying line that misses (xd, xd): the first run still lies at xd.
    stages::CalSolution s(0.5, 0.95, 0.05, 2.5, 0.7, 0.25, 1.3, -0.015);
    // At xd this line gives 0.7 * 0.95 + 0.25 = 0.915, so the first plate's y and the height of
    // the first run differ.
    s.cal();
    const stages::StaircaseSeries series = stages::staircase_series(s);
    QCOMPARE(series.staircase_corners.first(), QPointF(0.95, 0.95));
    QCOMPARE(stages::step_path(series.staircase_corners)[1], QPointF(series.stage_points[0].x(), 0.95));
    QVERIFY(series.stage_points[0].y() != 0.95);
}

void StaircasePlotTest::picture_resolution_and_crop()
{
    const stages::StaircaseFigure fig = stages::draw_staircase(stages::staircase_series(worked()));
    // 300 dots per inch: 300 / 0.0254 = 11811 per metre.
    QCOMPARE(fig.image.dotsPerMeterX(), 11811);
    QCOMPARE(fig.image.dotsPerMeterY(), 11811);
    // Cropped inside the 3000 x 2400 figure, yet holding the axes and their labels.
    QVERIFY(fig.image.width() < 3000 && fig.image.height() < 2400);
    QVERIFY(fig.origin.x() > 0 && fig.origin.y() > 0);
    // Pixel y grows downwards, so room for the labels below the axes shows as a y well short of
    // the height.
    const QPointF bottom_left = stages::figure_pixel(0, 0) - QPointF(fig.origin);
    const QPointF top_right = stages::figure_pixel(1, 1) - QPointF(fig.origin);
    QVERIFY(bottom_left.x() > 100 && bottom_left.y() < fig.image.height() - 100);
    QVERIFY(top_right.x() < fig.image.width() - 20 && top_right.y() > 20);
    // A white margin around the content.
    for (int x = 0; x < fig.image.width(); x += 7)
        QCOMPARE(fig.image.pixel(x, 0) & 0xFFFFFF, 0xFFFFFFu);
}

void StaircasePlotTest::picture_content()
{
    const stages::CalSolution s = worked();
    const stages::StaircaseFigure fig = stages::draw_staircase(stages::staircase_series(s));
    for (const auto& [x, y] : s.theoretical_steps)
        QVERIFY2(grey_at(fig, x, y) < 60, qPrintable(QStringLiteral("marker at %1 %2").arg(x).arg(y)));
    // Solid lines: rectifying, stripping, equilibrium, the xd line, a staircase run.
    QVERIFY(grey_at(fig, 0.8, 0.7 * 0.8 + 0.285) < 60);
    QVERIFY(grey_at(fig, 0.3, 1.3 * 0.3 - 0.015) < 60);
    QVERIFY(grey_at(fig, 0.3, 2.5 * 0.3 / (1 + 1.5 * 0.3)) < 60);
    QVERIFY(grey_at(fig, 0.95, 0.4) < 60);
    // The line at xw ends on the diagonal at y = 0.05, hence the low sample.
    QVERIFY(grey_at(fig, 0.05, 0.02) < 60);
    // The first run spans x = 0.95 to 0.884 at y = 0.95.
    QVERIFY(grey_at(fig, 0.92, 0.95) < 60);
    // Grey grid at the ticks, white between.
    const int grid = grey_at(fig, 0.2, 0.9);
    QVERIFY2(grid > 140 && grid < 210, qPrintable(QString::number(grid)));
    QCOMPARE(grey_at(fig, 0.1, 0.7), 255);
    // The diagonal is dashed: black and white along a clear stretch of it.
    int dark = 0, light = 0;
    // About a hundred samples. A solid line would give no light ones and a missing line no dark
    // ones; the greys at the edges of a dash count for neither.
    for (double t = 0.61; t < 0.66; t += 0.0005) {
        const int g = grey_at(fig, t, t);
        dark += g < 60;
        light += g > 240;
    }
    QVERIFY2(dark > 20 && light > 10, qPrintable(QStringLiteral("%1 %2").arg(dark).arg(light)));
}

void StaircasePlotTest::each_picture_holds_one_diagram()
{
    (void)stages::draw_staircase(stages::staircase_series(worked()));
    stages::CalSolution other(0.5, 0.95, 0.05, 3.5, 0.6, 0.38, 1.4, -0.02);
    other.cal();
    // Here the first plate is at x = 0.95 / (3.5 - 2.5 * 0.95) = 0.844 and the next y is 0.6 *
    // 0.844 + 0.38 = 0.886, so this staircase passes below the sampled point.
    const stages::StaircaseFigure fig = stages::draw_staircase(stages::staircase_series(other));
    // The first calculation's marker at (0.79, 0.904) is not in the second picture.
    QCOMPARE(grey_at(fig, 0.79, 0.904), 255);
}

void StaircasePlotTest::png_whatever_the_suffix()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("阶梯图.jpg"));
    const stages::StaircaseFigure fig = stages::draw_staircase(stages::staircase_series(worked()));
    stages::save_png(fig.image, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The eight-byte signature that opens a PNG file.
    QCOMPARE(f.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    f.close();
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage back = reader.read();
    QCOMPARE(back.size(), fig.image.size());
    // PNG stores the resolution in whole pixels per metre, so it comes back unrounded.
    QCOMPARE(back.dotsPerMeterX(), 11811);
    QCOMPARE(back.dotsPerMeterY(), 11811);
}

void StaircasePlotTest::unwritable_path()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/阶梯图.png"));
    // The missing folder is not created for the caller; the failure comes back as an exception.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, stages::save_png(QImage(4, 4, QImage::Format_RGB32), path));
    QVERIFY(!QFile::exists(path));
}

QTEST_MAIN(StaircasePlotTest)
#include "test_staircase_plot.moc"
