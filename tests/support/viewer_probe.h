#pragma once
// Looking at the engine's viewer as a user does: the ink on a picture, and a viewer window's
// painted canvas against the engine's picture of the same drawing.

#include "cad/render/render.h"
#include "cad/viewer/viewer.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdlib>

namespace viewer_probe {

struct Ink {
    int count = 0;     // pixels that are not paper
    int coloured = 0;  // of them, clearly coloured
    QRect box;         // their bounding box
};

inline Ink ink_of(const QImage& image)
{
    Ink ink;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = QColor::fromRgb(line[x]);
            if (qGray(line[x]) > 235 && c.hsvSaturation() < 40) continue;
            ++ink.count;
            if (c.hsvSaturation() > 100) ++ink.coloured;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    if (x1 >= 0) ink.box = QRect(QPoint(x0, y0), QPoint(x1, y1));
    return ink;
}

// Gives the window's canvas exactly `size`.
inline void size_canvas(cad::viewer::ViewerWindow* w, QSize size)
{
    for (int i = 0; i < 3 && w->view()->size() != size; ++i) {
        w->resize(w->size() + size - w->view()->size());
        QCoreApplication::processEvents();
    }
}

// Empty when the window, fitted and painted at the size of the engine's picture `width` pixels
// wide, shows the same extents (within a pixel) and the same ink (within 2 %); else what differs.
inline QString differs_from_picture(cad::viewer::ViewerWindow* w, int width)
{
    const cad::model::Drawing* drawing = w->view()->drawing();
    if (!drawing) return QStringLiteral("no drawing in the window");
    const QImage picture = cad::render::picture(*drawing, width);
    size_canvas(w, picture.size());
    if (w->view()->size() != picture.size()) return QStringLiteral("the canvas cannot take the picture's size");
    w->view()->fit();
    w->view()->settle();
    const Ink expected = ink_of(picture), got = ink_of(w->view()->grab().toImage());
    if (expected.count < 500) return QStringLiteral("the picture is nearly empty");
    const QRect a = got.box, b = expected.box;
    if (std::abs(a.left() - b.left()) > 1 || std::abs(a.top() - b.top()) > 1 || std::abs(a.right() - b.right()) > 1 ||
        std::abs(a.bottom() - b.bottom()) > 1)
        return QStringLiteral("extents %1,%2 %3x%4, picture %5,%6 %7x%8")
            .arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height())
            .arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height());
    if (std::abs(got.count - expected.count) > expected.count / 50)
        return QStringLiteral("ink %1, picture %2").arg(got.count).arg(expected.count);
    if ((got.coloured > 0) != (expected.coloured > 0))
        return QStringLiteral("colour %1, picture %2").arg(got.coloured).arg(expected.coloured);
    return {};
}

} // namespace viewer_probe
