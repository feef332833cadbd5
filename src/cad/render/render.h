#pragma once
// Drawing model space with QPainter: the plot (PDF) and pictures (PNG).

#include "cad/model/drawing.h"

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace cad::render {

struct Options {
    bool monochrome = false;     // every colour black
    bool lineweights = false;    // layer line weights, else thin lines
    int rotation = 0;            // quarter turns, counter-clockwise
    double px_per_mm = 0;        // device units per sheet millimetre; 0: hairlines
};

// Draws the part `window` (drawing units) of model space into `target` (device units), keeping
// proportions and centring; the painter's device must be white or transparent.
void draw(const model::Drawing& dwg, QPainter& painter, const QRectF& target, const model::Extents& window,
          const Options& options);

// The plot: the active layout's settings decide the window (extents or limits), the rotation and
// the monochrome style; the sheet is the ISO A size that fits the drawing's proportions and size.
// Written through the save road: a failure is a cad::Error (of kind Save when the file could not
// be written, its text the cause), and the old file stays.
void plot_pdf(const model::Drawing& dwg, const QString& path);

// A picture of the drawing's extents, `width` pixels wide, on white.
QImage picture(const model::Drawing& dwg, int width, const Options& options = {});

// The RGB value of an AutoCAD colour index (7 is black on white paper).
unsigned int aci_rgb(int index);

} // namespace cad::render
