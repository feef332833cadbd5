#include "cad/routines.h"

#include "cad/error.h"

#include <QDir>
#include <QFileInfo>

namespace cad {

void cad_scaling(Space model_space, int SCfactor, const Point& base_point)
{
    if (SCfactor <= 0) throw Error("cad_scaling: the scale factor " + std::to_string(SCfactor) + " is not positive");
    const double factor = 1.0 / SCfactor;
    for (Entity e : model_space.Entities())
        if (e.ObjectID() != 0) e.ScaleEntity(base_point, factor);
}

void save_drawing(Document doc, const QString& path)
{
    // Made absolute and clean here, so the save road names a missing folder, or a folder in the
    // file's place, itself.
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    try {
        doc.SaveAs(target);
    } catch (const std::exception& e) {
        const QString said = user_cause(e);
        if (said.isEmpty())
            throw;
        throw SaveFailure(said);
    }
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
