#include "update/window_setup.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>
#include <stdexcept>

#include "core/fonts.h"
#include "core/logging.h"
#include "core/numbers.h"
#include "update/update_check.h"

namespace update {

namespace {

QString first_family(const QString& path)
{
    const QStringList families =
        QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(path));
    return families.isEmpty() ? core::kFormFamily : families.first();
}

} // namespace

FontFamilies resolve_font_families()
{
    try {
        FontFamilies f;
        f.regular = core::load_fonts(QStringLiteral("r")).value_or(QString());
        f.bold = core::load_fonts(QStringLiteral("b")).value_or(QString());
        if (f.regular.isEmpty())
            f.regular = core::kFormFamily;
        if (f.bold.isEmpty())
            f.bold = core::kFormFamily;
        return f;
    } catch (...) {
    }
    try {
        FontFamilies f;
        f.regular = first_family(QStringLiteral("fonts/SourceHanSansSC-Regular.otf"));
        f.bold = first_family(QStringLiteral("fonts/SourceHanSansSC-Bold.otf"));
        return f;
    } catch (...) {
    }
    return {core::kFormFamily, core::kFormFamily};
}

QPoint centred_position(const QSize& screen, const QSize& window)
{
    return QPoint(int(core::floor_div(screen.width() - window.width(), 2)),
                  int(core::floor_div(screen.height() - window.height(), 2)));
}

void center_on_primary_screen(QWidget* window)
{
    if (!QGuiApplication::instance())
        return;
    try {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            throw std::runtime_error("没有主屏幕");
        window->move(centred_position(screen->geometry().size(), window->size()));
    } catch (const std::exception& e) {
        try {
            logger().error(QStringLiteral("设置窗口位置失败: ") + QString::fromUtf8(e.what()));
        } catch (...) {
        }
    }
}

QScrollArea* plain_scrolling_text(QLabel* label)
{
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(label);
    // The window's own white shows through, and the fixed lines around get their room first.
    label->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    return area;
}

void keep_first_line_in_view(QScrollArea* area)
{
    QWidget* label = area->widget();
    label->ensurePolished();   // margins from the style sheet
    const QMargins m = label->contentsMargins();
    area->setMinimumHeight(label->fontMetrics().lineSpacing() + m.top() + m.bottom());
}

} // namespace update
