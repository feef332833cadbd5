#pragma once
// The value each dimension of a saved drawing shows in three readers: ezdxf (the stored picture
// and its own rendering), LibreCAD (its plot compared with one where the texts are stated) and
// our own viewer (the texts the renderer paints). The drawing tests of every tab share it.

#include "cad/dxf/dxf.h"
#include "cad/model/geometry.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>

namespace support {

struct DimensionReading {
    QString style;
    QString text;       // its own text: empty when it shows what it measures
    QString stored;     // the text of the dimension's picture in the file
    QString rendered;   // the text ezdxf gives it anew from its style
    double value = 0;   // ezdxf's measurement times the style's linear factor
};

struct OtherReaders {
    QString failure;   // empty when the script ran
    QStringList errors, fixes;
    QJsonObject header;   // $DIMSTYLE, $DIMLFAC, $DIMTXT, $DIMASZ, $DIMDEC
    QList<DimensionReading> dimensions;
    bool librecad_compared = false;      // there were dimensions to compare
    bool librecad_plotted = false;
    bool librecad_shows_ezdxf = false;   // LibreCAD's plot equals the one with stated texts
    bool drawn_lengths_differ = false;   // and the comparison can tell sheet millimetres apart
    QString librecad_difference;         // where the two plots part (pixels at 150 dpi), if they do
};

// `work` is a folder of the test's own for LibreCAD's copies and plots.
inline OtherReaders read_dimensions_elsewhere(const QString& dxf, const QString& work)
{
    OtherReaders r;
    QDir().mkpath(work);
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral(TESMORAK_SOURCE_DIR "/tests/cad/fixtures/dimension_readers.py"), dxf,
              work});
    // LibreCAD plots three times; on a busy machine that takes its time.
    if (!py.waitForFinished(240000) || py.exitStatus() != QProcess::NormalExit ||
        py.exitCode() != 0) {
        r.failure = QStringLiteral("the readers failed: ") + QString::fromUtf8(py.readAllStandardError());
        return r;
    }
    const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    for (const QJsonValue& v : o.value("errors").toArray())
        r.errors << v.toString();
    for (const QJsonValue& v : o.value("fixes").toArray())
        r.fixes << v.toString();
    r.header = o.value("header").toObject();
    for (const QJsonValue& v : o.value("dimensions").toArray()) {
        const QJsonObject d = v.toObject();
        r.dimensions << DimensionReading{d.value("style").toString(), d.value("text").toString(),
                                         d.value("stored").toString(),
                                         d.value("rendered").toString(),
                                         d.value("value").toDouble()};
    }
    const QJsonObject lc = o.value("librecad").toObject();
    r.librecad_compared = !lc.isEmpty();
    r.librecad_plotted = lc.value("plotted").toBool();
    r.librecad_shows_ezdxf = lc.value("shows_ezdxf_values").toBool();
    r.drawn_lengths_differ = lc.value("drawn_lengths_differ").toBool();
    if (lc.value("difference").isObject())
        r.librecad_difference = QString::fromUtf8(
            QJsonDocument(lc.value("difference").toObject()).toJson(QJsonDocument::Compact));
    else if (lc.value("first_difference").isObject())
        qInfo("LibreCAD's first two plots of %s parted (%s); the second two agree", qPrintable(dxf),
              QJsonDocument(lc.value("first_difference").toObject()).toJson(QJsonDocument::Compact).constData());
    return r;
}

// The texts our viewer paints on `layer` of the saved file's model space, in drawing order.
inline QStringList viewer_texts(const QString& dxf, const QString& layer)
{
    struct Texts : cad::model::Sink {
        int layer;
        QStringList out;
        void polyline(const std::vector<cad::model::Vec2>&, bool, const cad::model::Pen&) override {}
        void circle(cad::model::Vec2, double, const cad::model::Pen&) override {}
        void fill(const std::vector<cad::model::Vec2>&, const cad::model::Pen&) override {}
        void text(cad::model::Vec2, double, double, double, const QString& t, int,
                  const cad::model::Pen& pen) override
        {
            if (pen.layer == layer)
                out << t;
        }
    };
    const cad::model::Drawing dwg = cad::dxf::load_dxf(dxf);
    Texts sink;
    sink.layer = dwg.find_layer(layer);
    cad::model::walk(dwg, cad::model::Drawing::kModel, cad::model::Transform{}, sink);
    return sink.out;
}

// The value each dimension shows, in drawing order, where the file's picture, ezdxf's own
// rendering and our viewer (`viewer`, from viewer_texts) all show the full-size value rounded to
// the millimetre, and each dimension is in `style` and has no text of its own (so it measures
// anew where a CAD user edits it). Otherwise `parted` names the first dimension that differs.
inline QStringList full_size_values(const OtherReaders& other, const QStringList& viewer,
                                    const QString& style, QString& parted)
{
    QStringList shown;
    if (viewer.size() != other.dimensions.size()) {
        parted = QStringLiteral("%1 dimensions in the file, %2 texts painted by our viewer")
                     .arg(other.dimensions.size())
                     .arg(viewer.size());
        return shown;
    }
    for (qsizetype i = 0; i < other.dimensions.size(); ++i) {
        const DimensionReading& d = other.dimensions[i];
        const QString full = QString::number(std::round(d.value), 'f', 0);
        if (d.style != style || !d.text.isEmpty() || d.stored != full || d.rendered != full ||
            viewer[i] != full) {
            parted = QStringLiteral("#%1 in style %2 with its own text \"%3\": %4 mm shown as \"%5\" "
                                    "in the file, \"%6\" by ezdxf, \"%7\" by our viewer")
                         .arg(i + 1)
                         .arg(d.style, d.text)
                         .arg(d.value)
                         .arg(d.stored, d.rendered, viewer[i]);
            return shown;
        }
        shown << full;
    }
    return shown;
}

} // namespace support
