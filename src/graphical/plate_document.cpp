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
    static const QString kSongti = QStringLiteral("宋体");
    try {
        core::docx::Document document;
        core::docx::Run& run = document.add_paragraph().add_run(distribution);
        run.font_name = kSongti;
        run.east_asia_font = kSongti;
        document.save(file_path);
    } catch (const std::exception& e) {
        return QStringLiteral("保存docx文件时出错: ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("保存docx文件时出错: ") + QStringLiteral("未知错误");
    }
    // The document is written by now: a missing program to show it does not undo that.
    try {
        fig_file_opener()(file_path);
    } catch (const std::exception& e) {
        return QStringLiteral("塔板分布成功保存，但无法打开：") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("塔板分布成功保存，但无法打开：") + QStringLiteral("未知错误");
    }
    return QStringLiteral("塔板分布成功保存");
}

QString FigCalSolution::fig_write_to_docx(const QString& file_path) const
{
    return write_distribution_docx(distribution, file_path);
}

} // namespace graphical
