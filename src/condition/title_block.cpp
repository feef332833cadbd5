#include "condition/title_block.h"

#include "core/numbers.h"

#include <stdexcept>

namespace condition {

namespace {

double sheet_length(const QString& sheet_size)
{
    if (sheet_size == QLatin1String("A1"))
        return 821;
    if (sheet_size == QLatin1String("A2"))
        return 580;
    if (sheet_size == QLatin1String("A3"))
        return 410;
    throw std::invalid_argument("no sheet length for sheet size '" + sheet_size.toStdString() + "'");
}

QString whole(double v)
{
    return QString::number(core::to_int(v));
}

// Explodes every reference of block `name` in model space, then removes them all.
void dissolve_block_references(cad::Space ms, const QString& name)
{
    auto is_ref = [&](const cad::Entity& e) {
        return e.EntityName() == QLatin1String("AcDbBlockReference") && e.Name() == name;
    };
    for (cad::Entity e : ms.Entities())
        if (is_ref(e))
            e.Explode();
    for (cad::Entity e : ms.Entities())
        if (is_ref(e))
            e.Delete();
}

} // namespace

int choose_scfactor(const QString& sheet_size, double H_TOTAL)
{
    for (int i : {20, 30, 40, 50, 60, 70}) {
        const double ratio = (H_TOTAL / i) / sheet_length(sheet_size);
        if (ratio >= 0.5 && ratio <= 0.8)
            return i;
    }
    return 50;
}

namespace {

bool fits_at(const QString& sheet_size, double H_TOTAL, int SCfactor)
{
    // The share of the sheet length exactly as the scale rule computes it; a height that cannot
    // be measured is not called too tall.
    return !((H_TOTAL / SCfactor) / sheet_length(sheet_size) > 0.8);
}

} // namespace

SheetFit sheet_fit(const QString& sheet_size, double H_TOTAL)
{
    SheetFit fit;
    fit.sheet_size = sheet_size;
    fit.H_TOTAL = H_TOTAL;
    fit.SCfactor = choose_scfactor(sheet_size, H_TOTAL);
    fit.fits = fits_at(sheet_size, H_TOTAL, fit.SCfactor);
    if (fit.fits)
        return fit;
    for (const QString& other : {QStringLiteral("A3"), QStringLiteral("A2"), QStringLiteral("A1")}) {
        if (other == sheet_size)
            continue;
        const int factor = choose_scfactor(other, H_TOTAL);
        if (fits_at(other, H_TOTAL, factor)) {
            fit.holding_sheet = other;
            fit.holding_factor = factor;
            break;
        }
    }
    return fit;
}

QString sheet_fit_warning(const SheetFit& fit)
{
    if (fit.fits)
        return {};
    const double drawn = core::round_to(fit.H_TOTAL / fit.SCfactor, 1);
    QString text = QStringLiteral("塔总高%1mm，%2图纸容纳不下：按1:%3绘制高%4mm，超出图纸长度%5mm；")
                       .arg(core::number_text(fit.H_TOTAL), fit.sheet_size, QString::number(fit.SCfactor),
                            core::number_text(drawn), QString::number(core::to_int(sheet_length(fit.sheet_size))));
    if (fit.holding_sheet.isEmpty())
        text += QStringLiteral("没有能容纳它的图纸");
    else
        text += QStringLiteral("%1图纸可以容纳(比例1:%2)，请改选%1图纸")
                    .arg(fit.holding_sheet, QString::number(fit.holding_factor));
    return text;
}

QString dimension_style_name(int SCfactor)
{
    return QStringLiteral("wq1-") + QString::number(SCfactor);
}

cad::Point frame_insertion_point(const QString& sheet_size, int SCfactor, double H_Cylinder,
                                 double Ha, double H1, double H_TOTAL)
{
    const double sc = SCfactor;
    if (sheet_size == QLatin1String("A1"))
        return {675 / sc, ((-H_Cylinder - Ha + H1 + 150 + 300) / 2) / sc, 0.0};
    if (sheet_size == QLatin1String("A2"))
        return {-104.0, (-H_Cylinder / sc - Ha / sc) - (290 - H_TOTAL / sc / 2), 0.0};
    if (sheet_size == QLatin1String("A3"))
        return {-73.0, (-H_Cylinder / sc - Ha / sc) - (205 - H_TOTAL / sc / 2), 0.0};
    throw std::invalid_argument("no frame for sheet size '" + sheet_size.toStdString() + "'");
}

std::vector<std::pair<QString, QString>> title_block_texts(int SCfactor,
                                                           const QStringList& N_RENKONG,
                                                           const NozzleSize (&n)[5], double D)
{
    static const char* const kClassMarkers[5] = {"第二十五个", "第二十六个", "第二十七个",
                                                 "第二十八个", "第二十九个"};
    static const char* const kPipeMarkers[5] = {"第十九个", "第二十个", "第二十一个",
                                                "第二十二个", "第二十三个"};
    static const char* const kFlangeMarkers[5] = {"第三十个", "第三十一个", "第三十二个",
                                                  "第三十三个", "第三十四个"};
    std::vector<std::pair<QString, QString>> t;
    t.reserve(18);
    t.emplace_back(QStringLiteral("第三十五个"),
                   QStringLiteral("M1-") + QString::number(N_RENKONG.size() + 3));
    for (int i = 0; i < 5; ++i)
        t.emplace_back(QString::fromUtf8(kClassMarkers[i]),
                       QStringLiteral("Class150 DN") + whole(n[i].DN));
    for (int i = 0; i < 5; ++i)
        t.emplace_back(QString::fromUtf8(kPipeMarkers[i]), QStringLiteral("∅") +
                                                              core::number_text(n[i].DO) +
                                                              QStringLiteral("×") +
                                                              core::number_text(n[i].Th));
    for (int i = 0; i < 5; ++i)
        t.emplace_back(QString::fromUtf8(kFlangeMarkers[i]),
                       QStringLiteral("法兰PL") + whole(n[i].DN) + QStringLiteral("-150FF"));
    t.emplace_back(QStringLiteral("第二十四个"), QStringLiteral("椭圆封头DN") + whole(D));
    t.emplace_back(QStringLiteral("第四个"), QStringLiteral("1:") + QString::number(SCfactor));
    return t;
}

void set_tukuang_rep(int SCfactor, double H_Cylinder, double Ha, double H1, cad::Space model_space,
                     cad::Document doc, const QString& sheet_size, double H_TOTAL,
                     const QStringList& N_RENKONG, double N1_DO, double N1_Th, double N1_DN,
                     double N2_DO, double N2_Th, double N2_DN, double N3_DO, double N3_Th,
                     double N3_DN, double N4_DO, double N4_Th, double N4_DN, double N5_DO,
                     double N5_Th, double N5_DN, double D)
{
    const cad::Application acad = cad::Application::GetActiveObject();
    const cad::Point at =
        frame_insertion_point(sheet_size, SCfactor, H_Cylinder, Ha, H1, H_TOTAL);
    const QString tukuang = QStringLiteral("c") + sheet_size.right(1);
    model_space.InsertBlock(at, tukuang, 1.0, 1.0, 1.0, 0.0);
    doc.Regen(true);
    acad.Wait(0.5);

    dissolve_block_references(doc.ModelSpace(), tukuang);

    const NozzleSize nozzles[5] = {{N1_DO, N1_Th, N1_DN}, {N2_DO, N2_Th, N2_DN},
                                   {N3_DO, N3_Th, N3_DN}, {N4_DO, N4_Th, N4_DN},
                                   {N5_DO, N5_Th, N5_DN}};
    for (const auto& [marker, text] : title_block_texts(SCfactor, N_RENKONG, nozzles, D))
        cad::replace_text_in_cad(doc, marker, text);
    doc.Regen(true);
    acad.Wait(0.5);

    dissolve_block_references(doc.ModelSpace(), QStringLiteral("kvr"));
}

} // namespace condition
