#include "cad/routines.h"

#include "cad/error.h"

namespace cad {

void cad_scaling(Space model_space, int SCfactor, const Point& base_point)
{
    if (SCfactor <= 0) throw Error("cad_scaling: the scale factor " + std::to_string(SCfactor) + " is not positive");
    const double factor = 1.0 / SCfactor;
    for (Entity e : model_space.Entities())
        if (e.ObjectID() != 0) e.ScaleEntity(base_point, factor);
}

void replace_text_in_cad(Document doc, const QString& find_text, const QString& replace_text)
{
    try {
        for (Entity e : doc.ModelSpace().Entities()) {
            const QString kind = e.EntityName();
            if (kind != QLatin1String("AcDbText") && kind != QLatin1String("AcDbMText")) continue;
            if (e.TextString().contains(find_text)) e.setTextString(replace_text);
        }
    } catch (const std::exception&) {
        // A failed pass leaves the rest of the texts as they are; the caller goes on.
    }
}

} // namespace cad
