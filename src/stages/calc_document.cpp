#include <exception>

#include "core/docx.h"
#include "stages/column_model.h"
#include "stages/file_opener.h"

namespace stages {

QString CalSolution::write_to_docx(const QString& file_path) const
{
    static const QString kSongti = QStringLiteral("宋体");
    try {
        core::docx::Document document;
        core::docx::Run& run = document.add_paragraph().add_run(cal_text);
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
        open_with_default_app(file_path);
    } catch (const std::exception& e) {
        return QStringLiteral("计算过程成功保存，但无法打开：") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("计算过程成功保存");
}

} // namespace stages
