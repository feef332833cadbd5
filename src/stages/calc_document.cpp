/*
 * Saves cal_text, the calculation's step text, as a docx report, with core::hand_to_desktop passed
 * along as a callback.
 */
#include "core/desktop.h"
#include "core/docx.h"
#include "stages/column_model.h"

namespace stages {

QString CalSolution::write_to_docx(const QString& file_path) const
{
    return core::docx::save_report(cal_text, file_path, core::hand_to_desktop,
                                   QStringLiteral("计算过程成功保存"), QStringLiteral("moudule_cal_tn"));
}

} // namespace stages
