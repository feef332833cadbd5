#pragma once
// The plate-distribution document: one paragraph, one run in 宋体, opened after saving.

#include <QString>

namespace graphical {

// Writes `distribution` to a .docx at `file_path` and opens it with the default application;
// "塔板分布成功保存" (with "，但无法打开：" and the reason when nothing showed it), or
// "保存docx文件时出错: " and the reason. Never throws.
QString write_distribution_docx(const QString& distribution, const QString& file_path);

} // namespace graphical
