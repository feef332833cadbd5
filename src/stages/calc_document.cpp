#include "core/docx.h"
#include "stages/column_model.h"
#include "stages/file_opener.h"

namespace stages {

QString CalSolution::write_to_docx(const QString& file_path) const
{
    return core::docx::save_report(cal_text, file_path, open_with_default_app,
                                   QStringLiteral("计算过程成功保存"), QStringLiteral("moudule_cal_tn"));
}

} // namespace stages
