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
        open_with_default_app(file_path);
        return QStringLiteral("计算过程成功保存");
    } catch (const std::exception& e) {
        return QStringLiteral("保存docx文件时出错: ") + QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("保存docx文件时出错: ") + QStringLiteral("unknown error");
    }
}

} // namespace stages
