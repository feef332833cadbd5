/*
 * Turns an engine error into a Chinese explanation the user can act on. The dynamic type and the
 * error's kind select the text, and an empty result leaves the wording to the caller.
 */
#include "cad/error.h"

namespace cad {

QString user_cause(const std::exception& e)
{
    const auto* error = dynamic_cast<const Error*>(&e);
    if (!error)
        return {};
    const QString edited = QStringLiteral("（图纸模板可能被改动过，请恢复程序自带的模板）");
    switch (error->kind()) {
    case ErrorKind::MissingLayer:
        return QStringLiteral("图纸模板中没有图层“%1”").arg(error->subject()) + edited;
    case ErrorKind::MissingBlock:
        return QStringLiteral("图纸模板中没有图块“%1”").arg(error->subject()) + edited;
    case ErrorKind::MissingDimStyle:
        return QStringLiteral("图纸模板中没有标注样式“%1”").arg(error->subject()) + edited;
    case ErrorKind::NotFinite:
        return QStringLiteral("图形中有坐标不是有限的数值（请检查输入的尺寸是否过大或无效）");
    case ErrorKind::Save:
        // The message already states the cause, so it is passed on, read as UTF-8.
        return QString::fromUtf8(error->what());
    case ErrorKind::Other:
        break;
    }
    return {};
}

} // namespace cad
