#include "graphical/plate_document.h"

#include "core/docx.h"
#include "graphical/fig_stepping.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <exception>
#include <stdexcept>

namespace graphical {

FigFileOpener& fig_file_opener()
{
    static FigFileOpener opener = [](const QString& path) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())))
            throw std::runtime_error(
                QStringLiteral("没有可打开该文件的默认程序: %1").arg(path).toStdString());
    };
    return opener;
}

QString write_distribution_docx(const QString& distribution, const QString& file_path)
{
    return core::docx::save_report(distribution, file_path, fig_file_opener(),
                                   QStringLiteral("塔板分布成功保存"), QStringLiteral("moudule_fig"));
}

QString FigCalSolution::fig_write_to_docx(const QString& file_path) const
{
    return write_distribution_docx(distribution, file_path);
}

} // namespace graphical
