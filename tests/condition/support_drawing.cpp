/*
 * Builds the inputs for drawing tests and turns saved drawings into lists of plain values that can
 * be compared. A test enters a WorkDir, draws from the reference column and saves a DXF. The file
 * is then read through cad by read_back and through a Python script by read_with_ezdxf. Both
 * readers deliver Shot records, which same compares within a tolerance and describe prints. The
 * working directory is state of the whole process, so WorkDir objects must be nested, the last one
 * made being the first destroyed.
 */
#include "support_drawing.h"

#include "cad/cad.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <numbers>

namespace support {

// TESMORAK_RUN_DIR must be a string literal macro, since it is joined to the path at compile time.
QString built_template()
{
    return QStringLiteral(TESMORAK_RUN_DIR "/korpe/c - COPY.dxf");
}

// The old directory is saved before anything changes. Each early return leaves ok_ false and the
// current directory untouched, so callers must check ok() before using relative paths.
WorkDir::WorkDir(bool with_template) : previous_(QDir::currentPath())
{
    if (!dir_.isValid())
        return;
    if (with_template) {
        // QFile::copy does not create directories, so korpe has to exist first.
        if (!QDir(dir_.path()).mkpath(QStringLiteral("korpe")) ||
            !QFile::copy(built_template(), template_path()))
            return;
    }
    ok_ = QDir::setCurrent(dir_.path());
}

WorkDir::~WorkDir()
{
    // This body runs before dir_ is destroyed, so the process has already left the temporary
    // directory when QTemporaryDir removes it.
    QDir::setCurrent(previous_);
}

condition::ColumnParameters reference_column()
{
    condition::ColumnParameters p{};
    p.D = 1000, p.HT = 450, p.HD = 1200, p.HW = 1500, p.NP = 20, p.SR = 3, p.HF = 800;
    p.N_FEED = 10, p.HR = 650, p.R_RENKONG = 225, p.Ha = 3000, p.H1 = 275, p.h1 = 25;
    // Plate 10 is also the feed plate (N_FEED), so the reference covers both roles on one plate.
    p.N_RENKONG = {"3", "10", "17"};
    p.N1_DO = 280, p.N1_Th = 8, p.N1_DN = 250;
    p.N2_DO = 57, p.N2_Th = 3.5, p.N2_DN = 50;
    p.N3_DO = 89, p.N3_Th = 4, p.N3_DN = 80;
    p.N4_DO = 280, p.N4_Th = 8, p.N4_DN = 250;
    p.N5_DO = 133, p.N5_Th = 4, p.N5_DN = 125;
    p.checkBox_IF_noDZ_isChecked = false;
    p.david_size = condition::david_size_row(500, 900);
    p.sheet_size = QStringLiteral("A1");
    return p;
}

namespace {

// Brings an angle into [0, 2π) so that equal directions compare equal. std::fmod keeps the sign of
// its input, hence the added turn: -π/2 becomes 3π/2. Without the snap to 0, an angle just under
// 2π would fail to match 0 in near.
double unit_angle(double a)
{
    const double two_pi = 2 * std::numbers::pi;
    double r = std::fmod(a, two_pi);
    if (r < 0)
        r += two_pi;
    // 2π read back from degrees may land a hair below 2π.
    if (two_pi - r < 1e-12)
        r = 0;
    return r;
}

QList<double> xy(const cad::Point& p)
{
    return {p[0], p[1]};
}

} // namespace

bool near(double a, double b)
{
    // Equal infinities must match here, because their difference below would be NaN.
    if (a == b)
        return true;
    // The floor of 1.0 makes the tolerance absolute for small values. For 1000 and 1000.0000005
    // the limit is 1e-6 and the gap 5e-7, so they match.
    const double scale = std::max(std::abs(a), std::abs(b));
    return std::abs(a - b) <= 1e-9 * std::max(scale, 1.0);
}

bool same(const Shot& a, const Shot& b)
{
    if (a.kind != b.kind || a.layer != b.layer || a.text != b.text ||
        a.numbers.size() != b.numbers.size())
        return false;
    // The size check above keeps the index valid for both lists.
    for (qsizetype i = 0; i < a.numbers.size(); ++i)
        if (!near(a.numbers[i], b.numbers[i]))
            return false;
    return true;
}

QString describe(const Shot& s)
{
    QStringList n;
    // Twelve digits show differences as small as the 1e-9 relative tolerance of near.
    for (double v : s.numbers)
        n << QString::number(v, 'g', 12);
    return s.kind + " [" + s.layer + "] (" + n.join(", ") + ") \"" + s.text + "\"";
}

// Numbers are appended in the order the header gives for each kind, since same compares them by
// position.
QList<Shot> shots(cad::Space ms)
{
    QList<Shot> out;
    for (const cad::Entity& e : ms.Entities()) {
        const QString name = e.EntityName();
        Shot s{QString(), e.Layer(), {}, QString()};
        if (name == QLatin1String("AcDbLine")) {
            s.kind = "LINE";
            s.numbers = xy(e.StartPoint()) + xy(e.EndPoint());
        } else if (name == QLatin1String("AcDbCircle")) {
            s.kind = "CIRCLE";
            s.numbers = xy(e.Center()) << e.Radius();
        } else if (name == QLatin1String("AcDbArc")) {
            s.kind = "ARC";
            s.numbers = xy(e.Center()) << e.Radius() << unit_angle(e.StartAngle())
                                       << unit_angle(e.EndAngle());
        } else if (name == QLatin1String("AcDbEllipse")) {
            s.kind = "ELLIPSE";
            s.numbers = xy(e.Center()) + xy(e.MajorAxis());
            s.numbers << e.RadiusRatio() << unit_angle(e.StartAngle())
                      << unit_angle(e.EndAngle());
        } else if (name == QLatin1String("AcDbMText") || name == QLatin1String("AcDbText")) {
            s.kind = name == QLatin1String("AcDbMText") ? "MTEXT" : "TEXT";
            s.numbers = xy(e.InsertionPoint()) << e.Height();
            s.text = e.TextString();
        } else if (name == QLatin1String("AcDbBlockReference")) {
            s.kind = "INSERT";
            s.numbers = xy(e.InsertionPoint()) << e.XScaleFactor() << e.YScaleFactor()
                                               << e.ZScaleFactor() << unit_angle(e.Rotation());
            s.text = e.Name();
        } else if (name == QLatin1String("AcDbAlignedDimension") ||
                   name == QLatin1String("AcDbRotatedDimension")) {
            const bool rotated = name == QLatin1String("AcDbRotatedDimension");
            s.kind = rotated ? "DIMROTATED" : "DIMALIGNED";
            s.numbers = xy(e.ExtLine1Point()) + xy(e.ExtLine2Point()) + xy(e.TextPosition());
            if (rotated)
                s.numbers << unit_angle(e.Rotation());
            s.numbers << e.Measurement();
            s.text = e.StyleName();
        } else {
            // Other entities keep their class name and layer without numbers, so an unexpected one
            // still shows up in a comparison.
            s.kind = name;
        }
        out << s;
    }
    return out;
}

QList<Shot> read_back(const QString& dxf_path)
{
    cad::Application acad = cad::Application::Create();
    QList<Shot> out;
    try {
        cad::Document doc = acad.Documents().Open(dxf_path);
        out = shots(doc.ModelSpace());
    } catch (...) {
        // Quit is called on the failing path too, then the exception goes on to the caller.
        acad.Quit();
        throw;
    }
    acad.Quit();
    return out;
}

Ezdxf read_with_ezdxf(const QString& dxf_path)
{
    Ezdxf r;
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral(TEST_FIXTURES_DIR "/dxf_summary.py"), dxf_path});
    // Waits up to two minutes; a script that fails to start, crashes, times out or exits non-zero
    // sets failure and leaves the other fields empty.
    if (!py.waitForFinished(120000) || py.exitStatus() != QProcess::NormalExit ||
        py.exitCode() != 0) {
        r.failure = QStringLiteral("ezdxf failed: ") + QString::fromUtf8(py.readAllStandardError());
        return r;
    }
    const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    r.version = o.value("version").toString();
    r.dimstyle = o.value("dimstyle").toString();
    for (const QJsonValue& v : o.value("errors").toArray())
        r.errors << v.toString();
    for (const QJsonValue& v : o.value("fixes").toArray())
        r.fixes << v.toString();
    for (const QJsonValue& v : o.value("entities").toArray()) {
        const QJsonArray a = v.toArray();
        // Each row is kind, layer, numbers, text. Numbers are stored as received, without
        // unit_angle, so the script must supply angles already in [0, 2π).
        Shot s{a[0].toString(), a[1].toString(), {}, a[3].toString()};
        for (const QJsonValue& n : a[2].toArray())
            s.numbers << n.toDouble();
        r.entities << s;
    }
    return r;
}

} // namespace support
