/*
 * Loads the program's two font files and makes other family names resolve to them. load_fonts
 * registers both files, maps the names through the regular one and answers the family asked for;
 * set_font builds on it for the application font. The paths are relative, so the working directory
 * must hold the fonts folder.
 */
#include "core/fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace core {

namespace {

QStringList register_file(const QString& path)
{
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        return {};
    return QFontDatabase::applicationFontFamilies(id);
}

// The forms, plots and documents name families that this platform does not have; they all
// get the loaded CJK family in their place.
void map_named_families(const QString& family)
{
    for (const char* named : {"Source Han Sans SC", "SimHei", "宋体", "SimSun", "Microsoft YaHei"}) {
        const QString n = QString::fromUtf8(named);
        // A family is not made its own substitute, and since load_fonts may run repeatedly, one
        // already listed is not added again.
        if (n != family && !QFont::substitutes(n).contains(family, Qt::CaseInsensitive))
            QFont::insertSubstitution(n, family);
    }
}

} // namespace

std::optional<QString> load_fonts(const QString& mode)
{
    const QStringList regular = register_file(QStringLiteral("fonts/SourceHanSansSC-Regular.otf"));
    const QStringList bold = register_file(QStringLiteral("fonts/SourceHanSansSC-Bold.otf"));
    // The mapping uses the regular family whatever the mode; without that file no names are
    // mapped, though bold may still be returned.
    if (!regular.isEmpty())
        map_named_families(regular.first());
    const QStringList* chosen = nullptr;
    if (mode == QLatin1String("r") || mode == QLatin1String("R"))
        chosen = &regular;
    else if (mode == QLatin1String("b") || mode == QLatin1String("B"))
        chosen = &bold;
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    return chosen->first();
}

bool set_font(QApplication& app)
{
    const auto family = load_fonts(QStringLiteral("b"));
    if (!family)
        return false;
    QFont font(*family, 9);
    QApplication::setFont(font);
    return true;
}

} // namespace core
