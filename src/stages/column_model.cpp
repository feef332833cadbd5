/*
 * Steps a binary column plate by plate and writes each step out as Chinese text. The constructor
 * fixes the intersection (xe, ye); cal() then starts at xd and alternates an operating line, x to
 * y, with the equilibrium relation, y to x. It uses the rectifying line until x falls below xe,
 * then the stripping line until x falls below xw. Each composition is rounded before the next step
 * uses it, so the written working can be followed by hand. cal() appends to cal_text and
 * theoretical_steps without clearing them, so a second call on one object would add to the first
 * run's results.
 */
#include "stages/column_model.h"

#include "core/numbers.h"

namespace stages {

namespace {

// IEEE division would give an infinity or a NaN here; the model wants no value instead.
double divide(double dividend, double divisor)
{
    // Negative zero also compares equal to 0.0, so both signs end here; a tiny non-zero divisor
    // still divides.
    if (divisor == 0.0)
        throw DivisionByZero("除数为零");
    return dividend / divisor;
}

QString num(double v)
{
    return core::number_text(v);
}

} // namespace

double round3(double v)
{
    return core::round_to(v, 3);
}

std::pair<double, double> operating_lines_intersection(double distill_k, double distill_b,
                                                       double strip_k, double strip_b)
{
    // Equating the two lines gives x = (distill_b - strip_b) / (strip_k - distill_k). For
    // 0.75x+0.2 and 1.5x-0.025 that is 0.225 / 0.75 = 0.3, and ye = 0.75 × 0.3 + 0.2 = 0.425.
    // Parallel lines make the divisor zero and throw.
    const double dividend = distill_b - strip_b;
    const double divisor = strip_k - distill_k;
    const double xe = round3(divide(dividend, divisor));
    const double ye = round3(distill_k * xe + distill_b);
    return {xe, ye};
}

double equilibrium_y(double alpha, double x)
{
    const double numerator = alpha * x;
    const double divisor = 1.0 + (alpha - 1.0) * x;
    return round3(divide(numerator, divisor));
}

double equilibrium_x(double alpha, double y)
{
    // This is y = αx / (1 + (α-1)x) solved for x. With α = 2.5 and y = 0.95 the divisor is 2.5 -
    // 1.425 = 1.075, and x rounds to 0.884.
    const double divisor = alpha - (alpha - 1.0) * y;
    return round3(divide(y, divisor));
}

CalSolution::CalSolution(double xf_, double xd_, double xw_, double alpha_, double distill_k_,
                         double distill_b_, double strip_k_, double strip_b_)
    : xf(xf_), xd(xd_), xw(xw_), alpha(alpha_), distill_k(distill_k_), distill_b(distill_b_),
      strip_k(strip_k_), strip_b(strip_b_)
{
    // Parallel operating lines throw here, so no object is ever built without an intersection.
    const auto [e_x, e_y] = cal_intersection();
    xe = e_x;
    ye = e_y;
}

double CalSolution::cal_y_from_distill_eq(double current_x) const
{
    return round3(distill_k * current_x + distill_b);
}

double CalSolution::cal_y_from_strip_eq(double current_x) const
{
    return round3(strip_k * current_x + strip_b);
}

double CalSolution::cal_x_from_phase_equilibrium_curve(double current_y) const
{
    return equilibrium_x(alpha, current_y);
}

double CalSolution::cal_y_from_phase_equilibrium_curve(double current_x) const
{
    return equilibrium_y(alpha, current_x);
}

std::pair<double, double> CalSolution::cal_intersection() const
{
    return operating_lines_intersection(distill_k, distill_b, strip_k, strip_b);
}

QString CalSolution::rectifying_part(int n, double x, double y) const
{
    // The rectifying text keeps its "+" even before a negative intercept.
    return QStringLiteral("块板，带入精馏线，y") + plate_subscript(n) + "=" + num(distill_k) + "x" +
           plate_subscript(n - 1) + "+" + num(distill_b) + "=" + num(distill_k) + "×" + num(x) +
           "+" + num(distill_b) + "=" + num(y);
}

QString CalSolution::stripping_part(int n, double x, double y) const
{
    // A negative intercept brings its own minus sign, so the plus is dropped to avoid "+-" in the
    // text.
    const QString plus = strip_b < 0 ? QString() : QStringLiteral("+");
    return QStringLiteral("块板，带入提馏线，y") + plate_subscript(n) + "=" + num(strip_k) + "x" +
           plate_subscript(n - 1) + plus + num(strip_b) + "=" + num(strip_k) + "×" + num(x) + plus +
           num(strip_b) + "=" + num(y);
}

QString CalSolution::equilibrium_part(int n, double v, double x_next) const
{
    const QString s = plate_subscript(n);
    return QStringLiteral(";代入相平衡方程求x") + s + ":" + num(v) + "=" + num(alpha) + "x" + s +
           "/(1+(" + num(alpha) + "-1)x" + s + ")⇒x" + s + "=" + num(x_next);
}

int CalSolution::cal()
{
    double x_current = xd;
    int steps = 0;
    // Says where the stepping stood when it ran out of plates: the section, the x reached and the
    // target it did not pass.
    auto check_limit = [&](int n, bool rectifying) {
        if (n <= kMaxPlates)
            return;
        const QString where =
            rectifying ? QStringLiteral("精馏段，x=%1仍未低于操作线交点xe=%2").arg(num(x_current), num(xe))
                       : QStringLiteral("提馏段，x=%1仍未低于塔底组成xw=%2").arg(num(x_current), num(xw));
        throw PlateLimitExceeded(
            QStringLiteral("逐板计算已达到%1块板的上限：第%1块板在%2。常见原因是夹点"
                           "（操作线与相平衡线相交或相切）或回流比过小")
                .arg(QString::number(kMaxPlates), where)
                .toStdString());
    };

    // An x exactly equal to xe still takes one more rectifying plate; the switch needs x strictly
    // below it.
    while (x_current >= xe) {
        const int n = steps + 1;
        const double y_current = cal_y_from_distill_eq(x_current);
        const double x_next = cal_x_from_phase_equilibrium_curve(y_current);
        // The check stands before the text and the point are stored, so plate 62 throws while the
        // 61 finished plates stay readable.
        check_limit(n, true);
        if (steps == 0) {
            cal_text += QStringLiteral("\n第") + QString::number(n) + "块板，y" + plate_subscript(n) +
                        "=xd=" + num(xd) + equilibrium_part(n, xd, x_next) + "。\n";
        } else if (x_next < xe) {
            cal_text += QStringLiteral("\n第") + QString::number(n) +
                        rectifying_part(n, x_current, y_current) +
                        equilibrium_part(n, y_current, x_next) + "<" + num(xe) +
                        "(操作线交点x坐标)，该板为进料板。\n";
        } else {
            cal_text += QStringLiteral("\n第") + QString::number(n) +
                        rectifying_part(n, x_current, y_current) +
                        equilibrium_part(n, y_current, x_next) + "。\n";
        }
        ++steps;
        x_current = x_next;
        theoretical_steps.emplace_back(x_current, y_current);
    }
    // The last rectifying plate is the feed plate; it counts to the stripping section.
    distill_stages = steps - 1;

    // Plate number and x carry on from the loop above, so the first stripping step starts from the
    // liquid of the feed plate.
    while (x_current >= xw) {
        const int n = steps + 1;
        const double y_current = cal_y_from_strip_eq(x_current);
        const double x_next = cal_x_from_phase_equilibrium_curve(y_current);
        check_limit(n, false);
        QString text = QStringLiteral("\n第") + QString::number(n) +
                       stripping_part(n, x_current, y_current) +
                       equilibrium_part(n, y_current, x_next);
        // This is the same condition that ends the loop, so the closing sentence is written once.
        // Its n - 1 equals the value returned below.
        if (x_next < xw)
            text += "<=" + num(xw) + "。\n\n故理论板数为" + QString::number(n - 1) +
                    "块（不包括再沸器）。\n";
        else
            text += QStringLiteral("。\n");
        cal_text += text;
        ++steps;
        x_current = x_next;
        theoretical_steps.emplace_back(x_current, y_current);
    }
    // The last plate is the reboiler.
    strip_stages = steps - distill_stages - 1;
    // With 5 passes of the first loop and 10 in all, distill_stages is 4, strip_stages is 10 - 4 -
    // 1 = 5, and the result is 9: all plates but the reboiler.
    return distill_stages + strip_stages;
}

} // namespace stages
