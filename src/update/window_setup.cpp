#include "update/window_setup.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>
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

PlainWrapLabel::PlainWrapLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

int PlainWrapLabel::spare_width() const
{
    const QMargins m = contentsMargins();
    return m.left() + m.right() + 2 * margin();
}

int PlainWrapLabel::spare_height() const
{
    const QMargins m = contentsMargins();
    return m.top() + m.bottom() + 2 * margin();
}

qreal PlainWrapLabel::lay_out(QTextLayout& layout, qreal width) const
{
    QString shown = text();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(font());
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const int pitch = line_spacing();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += pitch;
    }
    layout.endLayout();
    return y;
}

int PlainWrapLabel::heightForWidth(int width) const
{
    QTextLayout layout;
    return int(std::ceil(lay_out(layout, width - spare_width()))) + spare_height();
}

QSize PlainWrapLabel::sizeHint() const
{
    const int width = std::min(fontMetrics().horizontalAdvance(text()), 40 * fontMetrics().averageCharWidth()) +
                      spare_width();
    return QSize(width, heightForWidth(width));
}

QSize PlainWrapLabel::minimumSizeHint() const
{
    return QSize(spare_width() + fontMetrics().averageCharWidth(), line_spacing() + spare_height());
}

int PlainWrapLabel::line_spacing() const
{
    return std::max(fontMetrics().lineSpacing(), int(std::ceil(QFontMetricsF(font()).height())));
}

void PlainWrapLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QTextLayout layout;
    const qreal height = lay_out(layout, r.width());
    qreal top = r.top();
    if (alignment() & Qt::AlignVCenter)
        top += std::max<qreal>(0, (r.height() - height) / 2);
    else if (alignment() & Qt::AlignBottom)
        top += std::max<qreal>(0, r.height() - height);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, QPointF(r.left(), top));
}

namespace {

// Holds its label's lines whole. The label's margins above and below would scroll with the text
// and show a part of a line at the edge, so they move into the viewport's margins, with the
// height that is not a whole line. The style sheet gives the label its margins again on every
// restyle: they are taken anew then.
class WholeLineArea : public QScrollArea {
public:
    explicit WholeLineArea(PlainWrapLabel* label) : label_(label)
    {
        setWidget(label);
        label->installEventFilter(this);
        connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
            QScrollBar* bar = verticalScrollBar();
            const int pitch = label_->line_spacing();
            bar->setValue(int(std::lround(double(bar->value()) / pitch)) * pitch);
        });
    }

    void refit()
    {
        label_->ensurePolished();
        take_margins();
        const int pitch = label_->line_spacing();
        setMinimumHeight(pitch + above_ + below_);
        fit_lines();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == label_ && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange ||
                                  event->type() == QEvent::ContentsRectChange)) {
            take_margins();
            fit_lines();
        }
        return QScrollArea::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        fit_lines();
        QScrollArea::resizeEvent(event);
    }

private:
    void take_margins()
    {
        const QMargins m = label_->contentsMargins();
        if (m.top() == 0 && m.bottom() == 0) return;
        above_ = m.top();
        below_ = m.bottom();
        label_->setContentsMargins(m.left(), 0, m.right(), 0);
    }

    void fit_lines()
    {
        const int pitch = label_->line_spacing();
        const int room = std::max(0, height() - above_ - below_);
        const int lines = std::max(1, room / pitch);
        const int spare = std::max(0, room - lines * pitch);
        setViewportMargins(0, above_ + spare / 2, 0, below_ + spare - spare / 2);
        verticalScrollBar()->setSingleStep(pitch);
    }

    PlainWrapLabel* label_;
    int above_ = 0, below_ = 0;
};

} // namespace

QScrollArea* plain_scrolling_text(PlainWrapLabel* label)
{
    auto* area = new WholeLineArea(label);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window's own white shows through, and the fixed lines around get their room first.
    label->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    return area;
}

void keep_first_line_in_view(QScrollArea* area)
{
    if (auto* whole = dynamic_cast<WholeLineArea*>(area)) {
        whole->refit();
        return;
    }
    QWidget* label = area->widget();
    label->ensurePolished();   // margins from the style sheet
    const QMargins m = label->contentsMargins();
    area->setMinimumHeight(label->fontMetrics().lineSpacing() + m.top() + m.bottom());
}

} // namespace update
