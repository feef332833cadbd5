/*
 * Both entry points end in the shared docx writer, which gets the text, the path, the desktop
 * hand-over, the success message and the log name; the member supplies its stored text.
 */
#include "graphical/plate_document.h"

#include "core/desktop.h"
#include "core/docx.h"
#include "graphical/fig_stepping.h"

namespace graphical {

QString write_distribution_docx(const QString& distribution, const QString& file_path)
{
    return core::docx::save_report(distribution, file_path, core::hand_to_desktop,
                                   QStringLiteral("塔板分布成功保存"), QStringLiteral("moudule_fig"));
}

QString FigCalSolution::fig_write_to_docx(const QString& file_path) const
{
    return write_distribution_docx(distribution, file_path);
}

} // namespace graphical
