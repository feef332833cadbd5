// The stepping of the graphical solution on tabulated equilibrium data and the two table lookups
// it rests on: the worked examples, the bracketing rules and every way the stepping stops.

#include "core/numbers.h"
#include "graphical/fig_stepping.h"
#include "graphical/fig_window.h"
#include "support_figui.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

using graphical::CalculationError;
using graphical::EquilibriumData;
using graphical::FigCalSolution;
using graphical::FigMainWindow;
using graphical::FigPar;

Q_DECLARE_METATYPE(EquilibriumData)
Q_DECLARE_METATYPE(FigPar)

namespace {

const EquilibriumData kT{{0, 0}, {0.25, 0.5}, {0.5, 0.75}, {1, 1}};

// The worked example: seven pairs, xd 0.9, xw 0.1, y = 0.6x + 0.36 and y = 1.5x - 0.05.
FigPar worked_example()
{
    return {0.9, 0.1, {{0, 0}, {0.1, 0.25}, {0.2, 0.43}, {0.4, 0.67}, {0.6, 0.82}, {0.8, 0.92}, {1, 1}},
            0.6, 0.36, 1.5, -0.05};
}

// Exactly representable: y = 0.5x + 0.5 and y = 2x - 0.25 meet at (0.5, 0.75); from xd 0.75 the
// first step lands exactly on xe = 0.5.
FigPar exact_landing(double xw)
{
    return {0.75, xw, {{0, 0}, {0.5, 0.875}, {1, 1}}, 0.5, 0.5, 2, -0.25};
}

// The column of a relative volatility of 1.3: x = 0, 0.05, ... 1 and y = 1.3x/(1 + 0.3x) to four
// places, xd 0.98, y = 0.875x + 0.1225 and y = 1.125x - 0.0025.
FigPar long_column(double xw)
{
    EquilibriumData table;
    for (int i = 0; i <= 20; ++i) {
        const double x = core::round_to(i * 0.05, 2);
        table.emplace_back(x, core::round_to(1.3 * x / (1 + 0.3 * x), 4));
    }
    return {0.98, xw, table, 0.875, 0.1225, 1.125, -0.0025};
}

// Ethanol-water with a rectifying line that crosses the curve near x 0.86 on its way to the
// intersection at x 0.3.
FigPar ethanol_pinch()
{
    return {0.88, 0.05,
            {{0.0, 0.0}, {0.019, 0.17}, {0.0721, 0.3891}, {0.0966, 0.4375}, {0.1238, 0.4704},
             {0.1661, 0.5089}, {0.2337, 0.5445}, {0.2608, 0.558}, {0.3273, 0.5826},
             {0.3965, 0.6122}, {0.5079, 0.6564}, {0.5198, 0.6599}, {0.5732, 0.6841},
             {0.6763, 0.7385}, {0.7472, 0.7815}, {0.8943, 0.8943}, {1.0, 1.0}},
            0.569, 0.37928, 2.0, -0.05};
}

// x = 0, 0.05 ... 1 and y = a·x/(1 + (a - 1)·x) to `places` places.
EquilibriumData volatility_table(double a, int places)
{
    EquilibriumData table;
    for (int i = 0; i <= 20; ++i) {
        const double x = core::round_to(i * 0.05, 2);
        table.emplace_back(x, core::round_to(a * x / (1 + (a - 1) * x), places));
    }
    return table;
}

// A column on that table: the rectifying line y = k·x + b, the stripping line from (xw, xw) to
// where the rectifying line crosses the feed's x (a saturated-liquid feed).
FigPar column(const EquilibriumData& table, double xd, double xw, double k, double b, double feed)
{
    const double ye = k * feed + b;
    const double strip_k = (ye - xw) / (feed - xw);
    return {xd, xw, table, k, b, strip_k, xw - strip_k * xw};
}

// The staircase as the stepping's definition has it, with nothing but a step count to stop it:
// both loops on the same lines and lookups. Stops early where a lookup has no value.
struct Plain {
    EquilibriumData steps;
    int distill = -1; // -1: still in the rectifying section
    bool ended = false;
};

Plain plain_stepping(const FigPar& p, double xe, int max_steps)
{
    Plain out;
    double x = p.xd;
    auto step = [&](double k, double b) {
        const double y = graphical::round18(k * x + b);
        const auto next = FigCalSolution::fig_cal_x_from_phase_equilibrium_curve(p.equil_data, y);
        if (!next)
            return false;
        x = *next;
        out.steps.emplace_back(x, y);
        return int(out.steps.size()) < max_steps;
    };
    while (x >= xe)
        if (!step(p.distill_k, p.distill_b))
            return out;
    out.distill = int(out.steps.size()) - 1;
    while (x >= p.xw)
        if (!step(p.strip_k, p.strip_b))
            return out;
    out.ended = true;
    return out;
}

// The x a pinch message names: "阶梯在x=…处停滞".
double named_x(const QString& message)
{
    const qsizetype from = message.indexOf(QStringLiteral("x=")) + 2;
    return core::to_number(message.mid(from, message.indexOf(QStringLiteral("处")) - from));
}

// The stepping as its definition has it, in Python: the two loops, the first-bracketing lookup and
// Python's own rounding to 18 places. It stops only where its x repeats (the loop would never
// end), at 100 000 steps, or where a lookup fails. Doubles go both ways as hex text, exactly.
const char* kSteppingPy = R"(
import sys, json

def lookup(data, y):
    for (x0, y0), (x1, y1) in zip(data, data[1:]):
        if y0 <= y and y <= y1:
            return round(x0 + (x1 - x0) * (y - y0) / (y1 - y0), 18)
    return None

def column(c):
    data = [tuple(float.fromhex(v) for v in p) for p in c["data"]]
    xd, xw, kd, bd, ks, bs = (float.fromhex(c[k]) for k in ("xd", "xw", "kd", "bd", "ks", "bs"))
    xe = round((bd - bs) / (ks - kd), 18)
    x, steps, d = xd, [], None
    for k, b, bound in ((kd, bd, xe), (ks, bs, xw)):
        seen = set()
        while x >= bound:
            if len(steps) == 100000:
                return {"end": "guard", "x": x.hex()}
            if x in seen:
                return {"end": "loop", "x": x.hex()}
            seen.add(x)
            y = round(k * x + b, 18)
            try:
                nx = lookup(data, y)
            except ZeroDivisionError:
                return {"end": "flat"}
            if nx is None:
                return {"end": "none"}
            x = nx
            steps.append((x.hex(), y.hex()))
        if d is None:
            d = len(steps) - 1
    return {"end": "ok", "d": d, "steps": steps}

print(json.dumps([column(c) for c in json.load(open(sys.argv[1]))]))
)";

QString hex(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%a", v);
    return QString::fromLatin1(buf);
}

double from_hex(const QJsonValue& v)
{
    return std::strtod(v.toString().toLatin1().constData(), nullptr);
}

// What the Python stepping says of each column.
struct Definition {
    QString end; // "ok", "loop", "guard", "flat" or "none"
    EquilibriumData steps;
    int d = 0;
    double x = 0; // where a stepping that does not end stood when it was stopped
};

QList<Definition> step_in_python(const QList<FigPar>& columns)
{
    QJsonArray all;
    for (const FigPar& p : columns) {
        QJsonArray data;
        for (const auto& [x, y] : p.equil_data)
            data.append(QJsonArray{hex(x), hex(y)});
        all.append(QJsonObject{{"data", data}, {"xd", hex(p.xd)}, {"xw", hex(p.xw)}, {"kd", hex(p.distill_k)},
                               {"bd", hex(p.distill_b)}, {"ks", hex(p.strip_k)}, {"bs", hex(p.strip_b)}});
    }
    QTemporaryFile file;
    if (!file.open())
        return {};
    file.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    file.flush();
    const QString out = figui::run_python(QString::fromUtf8(kSteppingPy), {file.fileName()});
    QList<Definition> result;
    for (const QJsonValue& v : QJsonDocument::fromJson(out.toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        Definition d;
        d.end = o["end"].toString();
        for (const QJsonValue& pair : o["steps"].toArray())
            d.steps.emplace_back(from_hex(pair.toArray()[0]), from_hex(pair.toArray()[1]));
        d.d = o["d"].toInt();
        if (o.contains("x"))
            d.x = from_hex(o["x"]);
        result << d;
    }
    return result;
}

// A column as the tab builds it from typed rows: its end points added, then paired.
EquilibriumData as_the_tab_builds(const QStringList& x, const QStringList& y)
{
    graphical::TextMatrix rows{x, y};
    return FigMainWindow::convert_to_equilibrium_format(FigMainWindow::standard_process(rows));
}

// The worked example's lines on another table.
FigPar worked_lines(const EquilibriumData& table)
{
    FigPar p = worked_example();
    p.equil_data = table;
    return p;
}

// The worked example's table with a point put in at x 0.5 whose y repeats its neighbour's 0.67,
// typed as another text: no step meets y = 0.67, so the curve's flat stretch never matters.
FigPar equal_typed_neighbours()
{
    return worked_lines(as_the_tab_builds({"0.1", "0.2", "0.4", "0.5", "0.6", "0.8"},
                                          {"0.25", "0.43", "0.67", "0.670", "0.82", "0.92"}));
}

// A column whose two lines each run a few millionths below a straight stretch of the curve of
// their own slope: y = 0.8x + 0.2 `rectifying_gap` below the stretch from x 0.7 to 0.95, every step
// falling rectifying_gap / 0.8, and y = 1.25x - gap below (0, 0)-(0.3, 0.375), every step falling
// gap / 1.25. Between the stretches the curve bends away and the steps are large.
FigPar two_slow_sections(double xd, double xw, double rectifying_gap, double gap)
{
    const double top = 0.76 + rectifying_gap;
    return {xd, xw, {{0, 0}, {0.3, 0.375}, {0.5, 0.72}, {0.7, top}, {0.95, top + 0.2}, {1, 1}},
            0.8, 0.2, 1.25, -gap};
}

// A rectifying line that climbs towards a crossing near the top: the last segment
// (0.95, 0.94)-(1, 1) meets y = 0.69697x + 0.29394 at x 0.9819, above xd 0.97.
FigPar climbing_column()
{
    return {0.97, 0.1,
            as_the_tab_builds({"0.1", "0.2", "0.4", "0.6", "0.8", "0.95"}, {"0.25", "0.43", "0.67", "0.82", "0.92", "0.94"}),
            0.69697, 0.29394, 1.5, -0.05};
}

// Random columns as users type them: a few points of a curve of constant relative volatility,
// rounded, now and then a point out of order or a y of 0 or 1 at an end; lines for a
// saturated-liquid feed at a random reflux, kept where the tab's check lets them through.
// With `equal_y`, that share of the tables gets a point whose y repeats its left neighbour's value,
// typed with a trailing zero ("0.67", "0.670") as the check lets it through.
QList<FigPar> random_columns(int count, unsigned seed = 24, double equal_y = 0)
{
    std::mt19937 gen(seed);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(gen); };
    auto chance = [&](double p) { return uniform(0, 1) < p; };
    QList<FigPar> out;
    while (out.size() < count) {
        const int n = std::uniform_int_distribution<int>(3, 9)(gen);
        std::vector<double> xs;
        while (int(xs.size()) < n) {
            const double x = core::round_to(uniform(0.02, 0.98), 2);
            if (std::find(xs.begin(), xs.end(), x) == xs.end())
                xs.push_back(x);
        }
        std::sort(xs.begin(), xs.end());
        const double a = uniform(1.2, 4);
        std::vector<double> ys;
        for (double x : xs)
            ys.push_back(std::clamp(core::round_to(a * x / (1 + (a - 1) * x) + (chance(0.3) ? uniform(-0.04, 0.04) : 0), 3),
                                    0.001, 0.999));
        if (n > 4 && chance(0.5)) { // x out of order past the first three
            const int i = std::uniform_int_distribution<int>(3, n - 2)(gen);
            std::swap(xs[i], xs[std::uniform_int_distribution<int>(i + 1, n - 1)(gen)]);
        }
        if (chance(0.1))
            ys.back() = 1.0;
        if (chance(0.1))
            ys.front() = 0.0;
        QStringList tx, ty;
        for (int i = 0; i < n; ++i) {
            tx << core::number_text(xs[i]);
            ty << core::number_text(ys[i]);
        }
        if (equal_y > 0 && chance(equal_y)) {
            const int i = std::uniform_int_distribution<int>(1, n - 1)(gen);
            ty[i] = ty[i - 1] + QLatin1Char('0');
        }
        if (tx.removeDuplicates() || ty.removeDuplicates())
            continue;
        const double xd = core::round_to(uniform(0.7, 0.98), 2), xw = core::round_to(uniform(0.02, 0.2), 2);
        const double feed = uniform(xw + 0.1, xd - 0.1), r = uniform(0.4, 8);
        FigPar p = column(as_the_tab_builds(tx, ty), xd, xw, r / (r + 1), xd / (r + 1), feed);
        const double xe = core::round_to((p.distill_b - p.strip_b) / (p.strip_k - p.distill_k), 3);
        const double ye = core::round_to(p.distill_k * xe + p.distill_b, 3);
        try {
            const auto y_at_xe = graphical::y_from_equilibrium_curve(p.equil_data, xe);
            if (y_at_xe && ye < core::round_to(*y_at_xe, 3))
                out << p;
        } catch (const CalculationError&) {
        }
    }
    return out;
}

QString text(std::optional<double> v)
{
    return v ? core::number_text(*v) : QStringLiteral("none");
}

} // namespace

Q_DECLARE_METATYPE(Definition)

class TestFigStepping : public QObject {
    Q_OBJECT
private slots:
    void x_from_y_data();
    void x_from_y();
    void y_from_x_data();
    void y_from_x();
    void degenerate_segment_divides_by_zero();
    void index_reads_as_the_walk_data();
    void index_reads_as_the_walk();
    void rounding_to_18_places_data();
    void rounding_to_18_places();

    void worked_example_steps();
    void new_solution();
    void single_step_is_the_reboiler();
    void landing_exactly_on_xe_stays_rectifying();
    void landing_exactly_on_xw_takes_one_more_step();
    void long_columns_data();
    void long_columns();
    void finite_columns_end_data();
    void finite_columns_end();
    void columns_step_as_defined_data();
    void columns_step_as_defined();
    void pinches_name_where_they_stall_data();
    void pinches_name_where_they_stall();
    void step_ceiling_is_no_pinch_data();
    void step_ceiling_is_no_pinch();
    void failures_data();
    void failures();
    void drawing_values_are_the_solution();
};

void TestFigStepping::x_from_y_data()
{
    QTest::addColumn<EquilibriumData>("table");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("x");
    QTest::newRow("T first point") << kT << 0.0 << "0.0";
    QTest::newRow("T 0.3") << kT << 0.3 << "0.15";
    QTest::newRow("T table point, segment ending there") << kT << 0.5 << "0.25";
    QTest::newRow("T 0.625") << kT << 0.625 << "0.375";
    QTest::newRow("T 0.9") << kT << 0.9 << "0.8";
    QTest::newRow("T last point") << kT << 1.0 << "1.0";
    QTest::newRow("T above") << kT << 1.2 << "none";
    QTest::newRow("T below") << kT << -0.1 << "none";
    QTest::newRow("T reversed") << EquilibriumData(kT.rbegin(), kT.rend()) << 0.5 << "none";
    QTest::newRow("one pair") << EquilibriumData{{0.5, 0.5}} << 0.5 << "none";
    QTest::newRow("no pair") << EquilibriumData{} << 0.5 << "none";
    QTest::newRow("nan") << kT << std::numeric_limits<double>::quiet_NaN() << "none";
    const EquilibriumData dip{{0, 0}, {0.5, 0.8}, {0.8, 0.7}, {1, 1}};
    QTest::newRow("first bracketing pair wins") << dip << 0.75 << "0.46875";
    QTest::newRow("only the rising pair brackets") << dip << 0.9 << "0.9333333333333333";
    QTest::newRow("after a flat first segment")
        << EquilibriumData{{0, 0}, {0.05, 0}, {0.25, 0.5}, {1, 1}} << 0.25 << "0.15000000000000002";
    QTest::newRow("floating-point differences")
        << EquilibriumData{{0, 0}, {0.1, 0.3}, {0.4, 0.7}, {1, 1}} << 0.5 << "0.25000000000000006";
}

void TestFigStepping::x_from_y()
{
    QFETCH(EquilibriumData, table);
    QFETCH(double, y);
    QFETCH(QString, x);
    QCOMPARE(text(FigCalSolution::fig_cal_x_from_phase_equilibrium_curve(table, y)), x);
}

void TestFigStepping::y_from_x_data()
{
    QTest::addColumn<EquilibriumData>("table");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("y");
    QTest::newRow("T first point") << kT << 0.0 << "0.0";
    QTest::newRow("T 0.125") << kT << 0.125 << "0.25";
    QTest::newRow("T 0.375") << kT << 0.375 << "0.625";
    QTest::newRow("T 0.75") << kT << 0.75 << "0.875";
    QTest::newRow("T last point") << kT << 1.0 << "1.0";
    QTest::newRow("T above") << kT << 1.5 << "none";
    QTest::newRow("T reversed") << EquilibriumData(kT.rbegin(), kT.rend()) << 0.375 << "none";
    QTest::newRow("one pair") << EquilibriumData{{0.5, 0.5}} << 0.5 << "none";
}

void TestFigStepping::y_from_x()
{
    QFETCH(EquilibriumData, table);
    QFETCH(double, x);
    QFETCH(QString, y);
    QCOMPARE(text(FigCalSolution::fig_cal_y_from_phase_equilibrium_curve(table, x)), y);
}

void TestFigStepping::degenerate_segment_divides_by_zero()
{
    const EquilibriumData flat{{0, 0}, {0.05, 0}, {0.25, 0.5}, {1, 1}};
    QVERIFY_THROWS_EXCEPTION(CalculationError,
                             FigCalSolution::fig_cal_x_from_phase_equilibrium_curve(flat, 0));
    const EquilibriumData upright{{0, 0}, {0, 0.2}, {1, 1}};
    QVERIFY_THROWS_EXCEPTION(CalculationError,
                             FigCalSolution::fig_cal_y_from_phase_equilibrium_curve(upright, 0));
}

void TestFigStepping::index_reads_as_the_walk_data()
{
    QTest::addColumn<int>("order"); // 0: y never falls, 1: y in any order, 2: also a nan
    QTest::addColumn<int>("grid");  // y drawn from this many values: small grids repeat them
    QTest::newRow("rising") << 0 << 1000;
    QTest::newRow("rising, repeated y") << 0 << 4;
    QTest::newRow("any order") << 1 << 1000;
    QTest::newRow("any order, repeated y") << 1 << 5;
    QTest::newRow("with nan") << 2 << 6;
}

// Both ways of the index find the pair the walk finds, for every y that matters: each table y,
// between neighbouring ones, outside them, and nan.
void TestFigStepping::index_reads_as_the_walk()
{
    QFETCH(int, order);
    QFETCH(int, grid);
    std::mt19937 gen(order * 1000 + grid);
    for (int table = 0; table < 300; ++table) {
        const int n = std::uniform_int_distribution<int>(0, 30)(gen);
        EquilibriumData data;
        for (int i = 0; i < n; ++i)
            data.emplace_back(std::uniform_real_distribution<double>(0, 1)(gen),
                              std::uniform_int_distribution<int>(0, grid)(gen) / double(grid));
        if (order == 0)
            std::sort(data.begin(), data.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        if (order == 2 && n > 0)
            data[std::uniform_int_distribution<int>(0, n - 1)(gen)].second = std::numeric_limits<double>::quiet_NaN();
        std::vector<double> ys{-0.5, 1.5, -0.0, std::numeric_limits<double>::quiet_NaN()};
        for (const auto& [x, y] : data) {
            ys.push_back(y);
            ys.push_back(std::nextafter(y, 2.0));
            ys.push_back(std::nextafter(y, -1.0));
        }
        for (std::size_t i = 1; i < data.size(); ++i)
            ys.push_back((data[i - 1].second + data[i].second) / 2);
        graphical::XFromYIndex walking(data), prepared(data);
        prepared.prepare();
        if (order == 0)
            QVERIFY(walking.rising());
        for (const double y : ys) {
            const auto walk = graphical::segment_at_y(data, y);
            QVERIFY2(walking.segment(y) == walk && prepared.segment(y) == walk,
                     qPrintable(QStringLiteral("table %1, y %2").arg(table).arg(y)));
            if (walk && data[*walk].second != data[*walk + 1].second)
                QCOMPARE(prepared.x_at(y), FigCalSolution::fig_cal_x_from_phase_equilibrium_curve(data, y));
        }
    }
}

void TestFigStepping::rounding_to_18_places_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("rounded");
    QTest::newRow("2^-7 unchanged") << 0.0078125 << "0.0078125";
    QTest::newRow("ordinary value unchanged") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("below 5e-19 becomes 0") << 3e-19 << "0.0";
    QTest::newRow("6e-19 becomes 1e-18") << 6e-19 << "1e-18";
}

void TestFigStepping::rounding_to_18_places()
{
    QFETCH(double, value);
    QFETCH(QString, rounded);
    QCOMPARE(core::number_text(graphical::round18(value)), rounded);
}

void TestFigStepping::worked_example_steps()
{
    FigCalSolution s(worked_example());
    QCOMPARE(core::round_to(s.xe, 6), 0.455556);
    QCOMPARE(core::round_to(s.ye, 6), 0.633333);
    QCOMPARE(s.fig_cal(), 6);
    QCOMPARE(s.distill_stages, 3);
    QCOMPARE(s.strip_stages, 3);
    const EquilibriumData expected{{0.7600, 0.9000}, {0.5947, 0.8160}, {0.4624, 0.7168},
                                   {0.3729, 0.6374}, {0.2661, 0.5093}, {0.1551, 0.3491},
                                   {0.0730, 0.1826}};
    QCOMPARE(s.theoretical_steps.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(core::round_to(s.theoretical_steps[i].first, 4), expected[i].first);
        QCOMPARE(core::round_to(s.theoretical_steps[i].second, 4), expected[i].second);
    }
    // The operating lines as the stepping uses them.
    QCOMPARE(s.fig_cal_y_from_distill_eq(0.9), 0.9);
    QCOMPARE(s.fig_cal_y_from_strip_eq(0.1), 0.1);
}

void TestFigStepping::new_solution()
{
    const FigCalSolution s(worked_example());
    QCOMPARE(s.subscript.size(), 62);
    QCOMPARE(s.subscript.first(), QStringLiteral("₀"));
    QCOMPARE(s.subscript[12], QStringLiteral("₁₂"));
    QCOMPARE(s.subscript.last(), QStringLiteral("₆₁"));
    QVERIFY(s.distribution.isEmpty());
    QVERIFY(s.theoretical_steps.empty());
    QCOMPARE(s.distill_stages, 0);
    QCOMPARE(s.strip_stages, 0);
}

void TestFigStepping::single_step_is_the_reboiler()
{
    // The lines meet at x 0.85, above the first step's 0.76, which is below xw 0.8.
    FigPar p = worked_example();
    p.xw = 0.8;
    p.strip_b = 0.87 - 1.5 * 0.85;
    FigCalSolution s(p);
    QCOMPARE(s.fig_cal(), 0);
    QCOMPARE(s.theoretical_steps.size(), std::size_t(1));
    QCOMPARE(s.distill_stages, 0);
    QCOMPARE(s.strip_stages, 0);
}

void TestFigStepping::landing_exactly_on_xe_stays_rectifying()
{
    FigCalSolution s(exact_landing(0.3));
    QCOMPARE(s.xe, 0.5);
    s.fig_cal();
    QCOMPARE(s.theoretical_steps.front().first, 0.5);
    QCOMPARE(s.distill_stages, 1);
    QCOMPARE(s.strip_stages, 2);
}

void TestFigStepping::landing_exactly_on_xw_takes_one_more_step()
{
    FigCalSolution first(exact_landing(0.3));
    first.fig_cal();
    // xw exactly at the feed plate's x: the stripping loop still makes its step.
    FigCalSolution s(exact_landing(first.theoretical_steps[1].first));
    QCOMPARE(s.fig_cal(), 2);
    QCOMPARE(s.theoretical_steps.size(), std::size_t(3));
    QCOMPARE(s.distill_stages, 1);
    QCOMPARE(s.strip_stages, 1);
}

void TestFigStepping::long_columns_data()
{
    QTest::addColumn<double>("xw");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("d");
    QTest::addColumn<QString>("label"); // the reboiler's plate number as the report writes it
    QTest::newRow("72 steps") << 0.02 << 72 << 36 << "₇₂";
    QTest::newRow("75 steps") << 0.01 << 75 << 36 << "₇₅";
}

void TestFigStepping::long_columns()
{
    QFETCH(double, xw);
    QFETCH(int, steps);
    QFETCH(int, d);
    QFETCH(QString, label);
    FigCalSolution s(long_column(xw));
    QCOMPARE(s.fig_cal(), steps - 1);
    QCOMPARE(int(s.theoretical_steps.size()), steps);
    QCOMPARE(s.distill_stages, d);
    QCOMPARE(s.strip_stages, steps - d - 1);
    // The reboiler is the first step below xw, and the feed plate the first below xe 0.5.
    QVERIFY(s.theoretical_steps[steps - 1].first < xw);
    QVERIFY(s.theoretical_steps[steps - 2].first >= xw);
    QVERIFY(s.theoretical_steps[d].first < s.xe);
    QVERIFY(s.theoretical_steps[d - 1].first >= s.xe);
    QCOMPARE(graphical::plate_subscript(steps), label);
}

void TestFigStepping::finite_columns_end_data()
{
    QTest::addColumn<FigPar>("par");
    QTest::addColumn<int>("steps"); // also counted by an independent stepping in Python
    QTest::addColumn<int>("d");
    const EquilibriumData a25 = volatility_table(2.5, 4);
    // Near x = 0 and x = 1 real steps shrink far below a millionth and still end.
    QTest::newRow("xw 1e-6") << column(a25, 0.95, 1e-6, 2.0 / 3, 0.95 / 3, 0.5) << 29 << 4;
    QTest::newRow("xw 1e-7") << column(a25, 0.95, 1e-7, 2.0 / 3, 0.95 / 3, 0.5) << 33 << 4;
    QTest::newRow("xd 0.9999995")
        << FigPar{0.9999995, 0.05, a25, 2.0 / 3, 0.9999995 / 3, 1.37037, -0.0185185} << 36 << 29;
    QTest::newRow("equal typed neighbours (0.67, 0.670)") << equal_typed_neighbours() << 8 << 4;
    // Relative volatility 1.02 at reflux 110: over a thousand steps.
    QTest::newRow("1 030 steps")
        << column(volatility_table(1.02, 6), 0.99, 0.01, 110.0 / 111, 0.99 / 111, 0.5) << 1030 << 515;
    // A rectifying line 2.1e-6 below a straight stretch of the curve that it runs parallel to:
    // every step there falls by 4.2e-6, and the column ends just below the last guard.
    QTest::newRow("95 018 steps")
        << FigPar{0.799, 0.05, {{0, 0}, {0.2, 0.55}, {0.4, 0.6}, {0.8, 0.8}, {1, 1}}, 0.5, 0.3999979,
                  1.9999916000000002, -0.049999580000000016}
        << 95018 << 95013;
}

// A column that ends is stepped to its end, pair for pair as its definition steps it.
void TestFigStepping::finite_columns_end()
{
    QFETCH(FigPar, par);
    QFETCH(int, steps);
    QFETCH(int, d);
    FigCalSolution s(par);
    QCOMPARE(s.fig_cal(), steps - 1);
    const Plain plain = plain_stepping(par, s.xe, 1000000);
    QVERIFY(plain.ended);
    QCOMPARE(int(plain.steps.size()), steps);
    QVERIFY(s.theoretical_steps == plain.steps);
    QCOMPARE(s.distill_stages, d);
    QCOMPARE(plain.distill, d);
    QCOMPARE(s.strip_stages, steps - d - 1);
    QVERIFY(s.theoretical_steps.back().first < par.xw);
}

void TestFigStepping::columns_step_as_defined_data()
{
    QTest::addColumn<FigPar>("par");
    QTest::addColumn<Definition>("definition");
    QList<std::pair<QString, FigPar>> columns{
        {"worked example", worked_example()},
        // The tab adds (1, 1) behind (0.98, 1.0), (0, 0) in front of (0.02, 0.0): flat segments
        // the lookup never divides on.
        {"typed end (0.98, 1.0)",
         worked_lines(as_the_tab_builds({"0.1", "0.2", "0.4", "0.6", "0.8", "0.98"}, {"0.25", "0.43", "0.67", "0.82", "0.92", "1.0"}))},
        {"typed start (0.02, 0.0)",
         worked_lines(as_the_tab_builds({"0.02", "0.1", "0.2", "0.4", "0.6", "0.8"}, {"0.0", "0.25", "0.43", "0.67", "0.82", "0.92"}))},
        // The first step climbs to x 0.95, the next falls to 0.7, and the column ends.
        {"first step rises",
         worked_lines(as_the_tab_builds({"0.1", "0.2", "0.4", "0.6", "0.95", "0.7"}, {"0.25", "0.43", "0.67", "0.82", "0.9", "0.93"}))},
        {"climbs to a crossing", climbing_column()},
        {"pinch from above", ethanol_pinch()},
        {"long column", long_column(0.01)},
        {"equal typed neighbours (0.67, 0.670)", equal_typed_neighbours()},
        // The tab adds (1, 1) behind a typed pair of equal y.
        {"equal typed neighbours at the end",
         worked_lines(as_the_tab_builds({"0.1", "0.2", "0.4", "0.6", "0.8", "0.9"}, {"0.25", "0.43", "0.67", "0.82", "0.92", "0.920"}))},
    };
    const QList<FigPar> random = random_columns(400);
    for (int i = 0; i < random.size(); ++i)
        columns.emplace_back(QStringLiteral("random %1").arg(i), random[i]);
    const QList<FigPar> equal_y = random_columns(300, 32, 1.0);
    for (int i = 0; i < equal_y.size(); ++i)
        columns.emplace_back(QStringLiteral("random, equal typed neighbours %1").arg(i), equal_y[i]);
    QList<FigPar> pars;
    for (const auto& c : columns)
        pars << c.second;
    const QList<Definition> definitions = step_in_python(pars);
    QCOMPARE(definitions.size(), pars.size());
    for (int i = 0; i < pars.size(); ++i)
        QTest::newRow(qPrintable(columns[i].first)) << pars[i] << definitions[i];
}

// Every column is stepped pair for pair as its definition steps it, as long as that ends; where
// it never ends, the stepping is refused, and a pinch names where the staircase stays.
void TestFigStepping::columns_step_as_defined()
{
    QFETCH(FigPar, par);
    QFETCH(Definition, definition);
    FigCalSolution s(par);
    QString what;
    try {
        s.fig_cal();
    } catch (const CalculationError& e) {
        what = QString::fromUtf8(e.what());
    }
    if (definition.end == QLatin1String("ok")) {
        QVERIFY2(what.isEmpty(), qPrintable(what));
        QVERIFY(s.theoretical_steps == definition.steps);
        QCOMPARE(s.distill_stages, definition.d);
        QCOMPARE(s.strip_stages, int(definition.steps.size()) - definition.d - 1);
    } else if (definition.end == QLatin1String("flat")) {
        QVERIFY2(what.startsWith(QStringLiteral("VLE数据中有两个相邻点的y同为")), qPrintable(what));
    } else if (definition.end == QLatin1String("none")) {
        QVERIFY2(what.startsWith(QStringLiteral("相平衡数据中没有包含y=")), qPrintable(what));
    } else if (what.contains(QStringLiteral("（夹点）"))) {
        const double named = named_x(what);
        // The message rounds to four places at least.
        QVERIFY2(std::abs(named - definition.x) <= 5e-5 + 1e-4 * std::max(std::abs(definition.x), 1e-3),
                 qPrintable(what + QStringLiteral(" / ") + core::number_text(definition.x)));
    } else {
        QVERIFY2(what.startsWith(QStringLiteral("逐板图解已达上限100000块理论板")), qPrintable(what));
    }
}

void TestFigStepping::pinches_name_where_they_stall_data()
{
    QTest::addColumn<FigPar>("par");
    QTest::addColumn<int>("steps_before"); // those of the sections before the pinched one
    QTest::addColumn<QString>("message");
    QTest::addColumn<double>("limit"); // where the staircase really goes: the named x, unless
                                       // it cannot step down at all
    // The rectifying line meets the diagonal curve at x 1: the steps climb towards it.
    FigPar climbs = worked_example();
    climbs.equil_data = {{0, 0}, {1, 1}};
    climbs.distill_k = 0.5;
    climbs.distill_b = 0.5;
    climbs.strip_k = 2;
    climbs.strip_b = -0.25;
    QTest::newRow("x rises") << climbs << 0
                             << "阶梯在x=1.0处停滞，无法到达操作线交点xe=0.5：精馏线与相平衡线在此相切或相交（夹点）"
                             << 1.0;
    QTest::newRow("climbing to a crossing above xd")
        << climbing_column() << 0 << "阶梯在x=0.9819处停滞，无法到达操作线交点xe=0.4283：精馏线" << 0.9819;
    QTest::newRow("crossing")
        << ethanol_pinch() << 0 << "阶梯在x=0.8631处停滞，无法到达操作线交点xe=0.3：精馏线与相平衡线" << 0.8631;
    // A curve that sags between x 0.1 and 0.5 lets the stripping line cross it near x 0.4.
    FigPar sag{0.9, 0.05, {{0, 0}, {0.1, 0.3}, {0.3, 0.33}, {0.5, 0.7}, {1, 1}}, 0.625, 0.3375,
               4.0 / 3, 0.05 - 4.0 / 3 * 0.05};
    QTest::newRow("crossing in the stripping section")
        << sag << 6 << "阶梯在x=0.4032处停滞，无法到达塔底组成xw=0.05：提馏线" << 0.4032;
    // xw reads as typed, not to the four places of a computed composition.
    FigPar sag_xw = sag;
    sag_xw.xw = 0.05125;
    QTest::newRow("xw with five places")
        << sag_xw << 6 << "阶梯在x=0.4032处停滞，无法到达塔底组成xw=0.05125：提馏线" << 0.4032;
    // y = 0.5x + 0.5 runs below the curve and touches its corner (0.5, 0.75), exactly.
    const EquilibriumData corner{{0, 0}, {0.25, 0.7}, {0.5, 0.75}, {0.75, 0.9}, {1, 1}};
    QTest::newRow("tangent at a table point")
        << FigPar{0.875, 0.1, corner, 0.5, 0.5, 2, -0.1} << 0
        << "阶梯在x=0.5处停滞，无法到达操作线交点xe=0.4：精馏线与相平衡线在此相切或相交（夹点）" << 0.5;
    // Both lines meet on the curve (the reflux at its minimum): the steps never get below xe.
    QTest::newRow("lines meeting on the curve")
        << FigPar{0.875, 0.1, corner, 0.5, 0.5, 2, -0.25} << 0
        << "阶梯在x=0.5处停滞，无法到达操作线交点xe=0.5：精馏线" << 0.5;
    // A maximum-boiling azeotrope at x 0.4: below it the curve runs under the diagonal, and the
    // stripping line from the feed at 0.6 crosses the curve above the azeotrope.
    const EquilibriumData azeotrope{{0, 0}, {0.1, 0.06}, {0.2, 0.14}, {0.3, 0.25}, {0.4, 0.4}, {0.5, 0.55},
                                    {0.6, 0.69}, {0.7, 0.8}, {0.8, 0.88}, {0.9, 0.95}, {1, 1}};
    QTest::newRow("azeotrope") << column(azeotrope, 0.95, 0.1, 0.8, 0.19, 0.6) << 8
                               << "阶梯在x=0.5231处停滞，无法到达塔底组成xw=0.1：提馏线" << 0.5231;
    // A crossing a few tenths of a millionth above a bottom composition of 1e-7: the message
    // tells both apart from 0 and from each other.
    FigPar near_zero = column(volatility_table(2.5, 4), 0.95, 1e-7, 2.0 / 3, 0.95 / 3, 0.5);
    near_zero.strip_k = 1.3;
    near_zero.strip_b = (near_zero.equil_data[1].second / 0.05 - 1.3) * 5e-7;
    QTest::newRow("near x = 0") << near_zero << 5 << "阶梯在x=5e-07处停滞，无法到达塔底组成xw=1e-07：提馏线"
                                << 5e-7;
}

// A pinch is told before its section takes a step, and is where the staircase really goes: a
// plain stepping of a thousand more steps stays above the section's end, next to the named x.
void TestFigStepping::pinches_name_where_they_stall()
{
    QFETCH(FigPar, par);
    QFETCH(int, steps_before);
    QFETCH(QString, message);
    QFETCH(double, limit);
    FigCalSolution s(par);
    QString what;
    try {
        s.fig_cal();
        QFAIL("the pinch went unnoticed");
    } catch (const CalculationError& e) {
        what = QString::fromUtf8(e.what());
    }
    QVERIFY2(what.startsWith(message), qPrintable(what));
    QCOMPARE(int(s.theoretical_steps.size()), steps_before);
    QVERIFY(s.distribution.isEmpty());
    const Plain plain = plain_stepping(par, s.xe, steps_before + 1000);
    QVERIFY(!plain.ended);
    QCOMPARE(int(plain.steps.size()), steps_before + 1000);
    const double last = plain.steps.back().first;
    const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-4 * std::max(std::abs(b), 1e-3); };
    QVERIFY2(near(last, limit), qPrintable(core::number_text(last)));
    QVERIFY2(near(named_x(what), last), qPrintable(what));
}

void TestFigStepping::step_ceiling_is_no_pinch_data()
{
    QTest::addColumn<FigPar>("par");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end"); // names the line whose steps ran close, and their drop
    QTest::addColumn<int>("d");
    // y = x - 2e-6 under the diagonal curve: every step falls by 2e-6, so the 0.4 down to the
    // intersection would take 200 000 steps.
    QTest::newRow("in the rectifying section")
        << FigPar{0.9, 0.1, {{0, 0}, {1, 1}}, 1, -2e-6, 2, -0.5}
        << "逐板图解已达上限100000块理论板，阶梯在x=0.7处仍未到达操作线交点xe=0.5："
        << "精馏线与相平衡线相距过近，每块板x只下降2e-06" << 0;
    // The rectifying line 1.9951e-6 below the stretch (0.4, 0.6)-(0.8, 0.8) it runs parallel to
    // takes 99 995 steps; the stripping line reaches the ceiling five steps later.
    const double b = 0.4 - 1.9951e-6;
    const double strip_k = (0.5 * 0.4 + b - 0.05) / (0.4 - 0.05);
    QTest::newRow("after a long rectifying section")
        << FigPar{0.799, 0.05, {{0, 0}, {0.2, 0.55}, {0.4, 0.6}, {0.8, 0.8}, {1, 1}}, 0.5, b, strip_k,
                  0.05 - strip_k * 0.05}
        << "逐板图解已达上限100000块理论板，阶梯在x=" << "：精馏线与相平衡线相距过近，每块板x只下降4e-06" << 99994;
    // Both sections slow: 64 009 rectifying steps of 3.125e-6, then stripping steps of 2e-6 that
    // would need 150 000; the staircase stands in the stripping section, and xw reads as typed.
    QTest::newRow("both sections slow, the stripping steps smaller")
        << two_slow_sections(0.9, 1.2e-5, 2.5e-6, 2.5e-6) << "逐板图解已达上限100000块理论板，阶梯在x="
        << "处仍未到达塔底组成xw=1.2e-05：提馏线与相平衡线相距过近，每块板x只下降2e-06" << 64008;
    // 50 009 rectifying steps of 3e-6, then 49 991 stripping steps of 4e-6 that have not reached
    // xw: the section where the staircase stands is named, though its steps are larger and fewer.
    QTest::newRow("both sections slow, the stripping steps larger")
        << two_slow_sections(0.85, 0.05, 2.4e-6, 5e-6) << "逐板图解已达上限100000块理论板，阶梯在x="
        << "处仍未到达塔底组成xw=0.05：提馏线与相平衡线相距过近，每块板x只下降4e-06" << 50008;
    // A last pair that turns back, (0.923, 0.8772)-(0.772, 0.9762): the steps swing between about
    // 0.87 and 0.91 on the rectifying line, each fall undone by the next climb.
    QTest::newRow("back and forth")
        << FigPar{0.92, 0.265,
                  {{0, 0}, {0.097, 0.2736}, {0.251, 0.5403}, {0.371, 0.6741}, {0.487, 0.769},
                   {0.649, 0.8664}, {0.923, 0.8772}, {0.772, 0.9762}, {1, 1}},
                  0.665775, 0.307487, 1.476777, -0.126346}
        << "逐板图解已达上限100000块理论板，阶梯在x=" << "：精馏线上的阶梯时升时降，在x=0.8549至0.9227之间往复" << 0;
}

void TestFigStepping::step_ceiling_is_no_pinch()
{
    QFETCH(FigPar, par);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, d);
    FigCalSolution s(par);
    try {
        s.fig_cal();
        QFAIL("past the ceiling");
    } catch (const CalculationError& e) {
        const QString what = QString::fromUtf8(e.what());
        QVERIFY2(what.startsWith(start), e.what());
        QVERIFY2(what.endsWith(end), e.what());
        QVERIFY(!what.contains(QStringLiteral("夹点")));
    }
    QCOMPARE(int(s.theoretical_steps.size()), FigCalSolution::kMaxSteps);
    QCOMPARE(s.distill_stages, d);
}

void TestFigStepping::failures_data()
{
    QTest::addColumn<FigPar>("par");
    QTest::addColumn<bool>("at_construction");
    QTest::addColumn<int>("steps_before");
    QTest::addColumn<QString>("message"); // its start; empty: not checked

    FigPar equal = worked_example();
    equal.strip_k = equal.distill_k;
    QTest::newRow("equal slopes") << equal << true << 0 << "";
    FigPar nan_line = worked_example();
    nan_line.distill_b = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("intersection not finite") << nan_line << true << 0 << "";

    FigPar above = worked_example();
    above.equil_data = {{0, 0}, {0.5, 0.7}, {0.9, 0.95}};
    above.distill_b = 0.5; // 1.04 at xd, above the table
    QTest::newRow("first lookup has no value") << above << false << 0 << "相平衡数据中没有包含y=1.04的区间";
    // A y a rounding above the table's top 0.3 does not read as 0.3.
    FigPar just_above = worked_example();
    just_above.equil_data = {{0, 0}, {0.9, 0.3}};
    just_above.distill_k = 0;
    just_above.distill_b = 0.1 + 0.2;
    QTest::newRow("a rounding above the table")
        << just_above << false << 0 << "相平衡数据中没有包含y=0.30000000000000004的区间";

    FigPar flat = worked_example();
    flat.equil_data = {{0, 0}, {0.05, 0}, {0.25, 0.5}, {1, 1}};
    flat.distill_k = 0; // y = 0 everywhere: the flat first segment brackets it
    flat.distill_b = 0;
    flat.strip_b = -0.6;
    QTest::newRow("flat segment met") << flat << false << 0
                                      << "VLE数据中有两个相邻点的y同为0.0，阶梯在x=0.9处无法由y求x，请检查数据";

    FigPar high = worked_example();
    high.xd = 0.4; // below xe 0.4556: no rectifying step, the feed plate would be plate 0
    QTest::newRow("xd below the intersection")
        << high << false << 0 << "操作线交点xe=0.4556不低于塔顶组成xd=0.4";
    high.xd = 0.40001; // as typed, not "0.4"
    QTest::newRow("xd with five places below the intersection")
        << high << false << 0 << "操作线交点xe=0.4556不低于塔顶组成xd=0.40001";
    // Lines that meet at 0.5000000000000001: the message shows compositions, not float noise.
    FigPar noise = worked_example();
    noise.xd = 0.4;
    noise.distill_b = 0.1;
    noise.strip_k = noise.distill_k + 0.6;
    noise.strip_b = -0.2;
    QTest::newRow("intersection with float noise")
        << noise << false << 0 << "操作线交点xe=0.5不低于塔顶组成xd=0.4";
}

void TestFigStepping::failures()
{
    QFETCH(FigPar, par);
    QFETCH(bool, at_construction);
    QFETCH(int, steps_before);
    QFETCH(QString, message);
    if (at_construction) {
        QVERIFY_THROWS_EXCEPTION(CalculationError, FigCalSolution{par});
        return;
    }
    FigCalSolution s(par);
    try {
        s.fig_cal();
        QFAIL("no failure");
    } catch (const CalculationError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(message), e.what());
    }
    QCOMPARE(int(s.theoretical_steps.size()), steps_before);
    QCOMPARE(s.distill_stages, 0);
    QCOMPARE(s.strip_stages, 0);
    QVERIFY(s.distribution.isEmpty());
}

void TestFigStepping::drawing_values_are_the_solution()
{
    FigCalSolution s(worked_example());
    s.fig_cal();
    const graphical::FigDrawingValues v = s.drawing_values();
    QCOMPARE(v.xd, s.xd);
    QCOMPARE(v.xw, s.xw);
    QCOMPARE(v.xe, s.xe);
    QCOMPARE(v.ye, s.ye);
    QVERIFY(v.equil_data == s.equil_data);
    QVERIFY(v.theoretical_steps == s.theoretical_steps);
}

QTEST_APPLESS_MAIN(TestFigStepping)
#include "test_fig_stepping.moc"
