#pragma once
// The plate-distribution document: one paragraph, one run in 宋体, opened after saving.

#include <QString>

namespace graphical {

// Writes `distribution` to a .docx at `file_path` and opens it with the default application;
// "塔板分布成功保存", or "保存docx文件时出错: " and the reason (which begins "文件已保存，但无法打开："
// when the document is written but nothing showed it). Never throws.
QString write_distribution_docx(const QString& distribution, const QString& file_path);

} // namespace graphical
