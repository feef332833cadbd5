#pragma once
// What the condition-diagram tests share: a working directory holding the template, the
// reference column, and the model space of a saved DXF read back by our reader and by ezdxf.

#include "condition/column_layout.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace support {

// A temporary working directory with "korpe/c - COPY.dxf" copied from the build's run tree (or
// without it). The process works in it while the object lives.
class WorkDir {
public:
    explicit WorkDir(bool with_template = true);
    ~WorkDir();
    bool ok() const { return ok_; }
    QString path(const QString& relative) const { return dir_.filePath(relative); }
    QString template_path() const { return path(QStringLiteral("korpe/c - COPY.dxf")); }

private:
    QTemporaryDir dir_;
    QString previous_;
    bool ok_ = false;
};

// The template the build generates.
QString built_template();

// D 1000, 20 plates (feed plate 10, manhole plates 3, 10, 17), sheet A1: scale 1:30.
condition::ColumnParameters reference_column();

// One model-space entity: kind ("LINE", "ARC", "MTEXT", "INSERT", "DIMALIGNED", ...), layer,
// its numbers and its text (the block name of an INSERT, the style of a dimension).
//   LINE x1 y1 x2 y2 | CIRCLE cx cy r | ARC cx cy r a0 a1 | ELLIPSE cx cy mx my ratio t0 t1
//   MTEXT/TEXT x y height | INSERT x y sx sy sz rotation
//   DIMALIGNED e1x e1y e2x e2y tx ty measurement | DIMROTATED e1x e1y e2x e2y tx ty angle measurement
// Angles in radians in [0, 2π); a measurement is the value shown (length times linear factor).
struct Shot {
    QString kind;
    QString layer;
    QList<double> numbers;
    QString text;
    friend bool operator==(const Shot&, const Shot&) = default;
};

QString describe(const Shot& s);
// Numbers equal within a relative 1e-9 (or 1e-9 absolute near zero).
bool same(const Shot& a, const Shot& b);
bool near(double a, double b);

// Model space of a saved DXF through our own reader.
QList<Shot> read_back(const QString& dxf_path);

// The same through ezdxf (/usr/bin/python3), with its audit.
struct Ezdxf {
    QString failure; // empty when the script ran
    QString version;
    QString dimstyle;
    QStringList errors;
    QStringList fixes;
    // Dimensions give as their text point the point of the dimension line where the text stands.
    QList<Shot> entities;
};
Ezdxf read_with_ezdxf(const QString& dxf_path);

// Model space of an open document, as it stands.
QList<Shot> shots(cad::Space model_space);

} // namespace support

Q_DECLARE_METATYPE(support::Shot)
