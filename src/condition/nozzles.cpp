/*
 * Looks up a flange by nominal diameter and draws a nozzle from it as separate lines plus a text
 * label. The lookup supplies both the flange radius and the thickness that shortens the pipe, so
 * it has to come before any coordinate is computed. All sizes are at full size, measured from the
 * base point the caller passes.
 */
#include "condition/nozzles.h"

#include "core/numbers.h"

#include <stdexcept>

namespace condition {

namespace {

struct FlangeRow {
    double dn;
    FlangeSize size;
};

constexpr FlangeRow kFlanges[] = {
    {10, {75, 12}},     {15, {80, 12}},     {20, {90, 14}},     {25, {100, 14}},
    {32, {120, 16}},    {40, {130, 16}},    {50, {140, 16}},    {65, {160, 16}},
    {80, {190, 18}},    {100, {210, 18}},   {125, {240, 20}},   {150, {265, 20}},
    {200, {320, 22}},   {250, {375, 24}},   {300, {440, 24}},   {350, {490, 26}},
    {400, {540, 28}},   {450, {595, 30}},   {500, {645, 30}},   {600, {755, 32}},
    {700, {860, 36}},   {800, {975, 38}},   {900, {1075, 40}},  {1000, {1175, 42}},
};

const QString kOutline = QStringLiteral("设备轮廓线");

} // namespace

FlangeSize falan_sheet(double dn)
{
    // Exact comparison of doubles is enough because the table holds whole numbers. A diameter that
    // carries a rounding error matches no row and ends in the throw.
    for (const FlangeRow& row : kFlanges)
        if (row.dn == dn)
            return row.size;
    throw std::out_of_range("no flange of DN " + core::number_text(dn).toStdString());
}

void draw_tube_fl(cad::Space ms, double do_t, double thickness_t, double dn_f,
                  const cad::Point& pos, const QString& direction, const QString& tube_num)
{
    const double di_t = do_t - 2 * thickness_t;
    const FlangeSize flange = falan_sheet(dn_f);
    const double do_f = flange.outer_diameter;
    // The pipe stops at the flange's inner face so that the outer face lands at 150. A DN 50
    // flange is 16 thick, so the pipe lines are 134 long and the flange fills 134 to 150.
    const double t_len = 150 - flange.thickness;

    const double x = pos[0], y = pos[1];
    const double r_o = do_t / 2, r_i = di_t / 2, r_f = do_f / 2, L = t_len;
    auto line = [&](double x1, double y1, double x2, double y2) {
        ms.AddLine({x1, y1, 0.0}, {x2, y2, 0.0}).setLayer(kOutline);
    };

    cad::Point label;
    if (direction == QLatin1String("right") || direction == QLatin1String("left")) {
        // "left" mirrors every offset along x.
        const double s = direction == QLatin1String("right") ? 1.0 : -1.0;
        line(x, y + r_o, x + s * L, y + r_o);
        line(x, y - r_o, x + s * L, y - r_o);
        line(x, y + r_i, x + s * L, y + r_i);
        line(x, y - r_i, x + s * L, y - r_i);
        line(x + s * L, y + r_f, x + s * L, y - r_f);
        line(x + s * 150, y + r_f, x + s * 150, y - r_f);
        line(x + s * L, y + r_f, x + s * 150, y + r_f);
        line(x + s * L, y - r_f, x + s * 150, y - r_f);
        label = {x + s * 300, y, 0.0};
    } else if (direction == QLatin1String("up")) {
        line(x - r_o, y, x - r_o, y + L);
        line(x + r_o, y, x + r_o, y + L);
        line(x - r_i, y, x - r_i, y + L);
        line(x + r_i, y, x + r_i, y + L);
        line(x + r_f, y + L, x - r_f, y + L);
        line(x + r_f, y + 150, x - r_f, y + 150);
        line(x + r_f, y + L, x + r_f, y + 150);
        line(x - r_f, y + L, x - r_f, y + 150);
        label = {x + 50, y + 300, 0.0};
    } else {
        // Leaves before the label is added, so an unset label point is never used.
        return;
    }

    cad::Entity text = ms.AddMText(label, 0, tube_num);
    text.setHeight(kLabelHeight);
    text.setLayer(QStringLiteral("文本"));
}

} // namespace condition
