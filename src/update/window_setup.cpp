#include "update/window_setup.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QBoxLayout>
#include <QShowEvent>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/fonts.h"
#include "core/logging.h"
#include "core/numbers.h"
#include "core/screen_fit.h"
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

PlainWrapLabel::~PlainWrapLabel() = default;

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

namespace {

// `text` with a zero-width space every so many characters of a run that has no break
// opportunity: a line of such a run is searched for one to its end, so laying out a run of a
// megabyte (one word, no blank) would take minutes. Runs of an ordinary length stay as they are.
QString breakable(const QString& text)
{
    constexpr qsizetype kLongest = 256;
    constexpr qsizetype kPiece = 8;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    QString out;
    qsizetype last = 0;
    for (qsizetype at = finder.toNextBoundary(); at != -1 && at <= text.size(); at = finder.toNextBoundary()) {
        if (at - last <= kLongest) {
            out += QStringView(text).mid(last, at - last);
        } else {
            for (qsizetype p = last; p < at;) {
                qsizetype end = std::min(p + kPiece, at);
                if (end < at && text.at(end - 1).isHighSurrogate())
                    ++end;
                out += QStringView(text).mid(p, end - p);
                if (end < at)
                    out += QChar(0x200B);
                p = end;
            }
        }
        last = at;
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace

qreal PlainWrapLabel::lay_out(QTextLayout& layout, qreal width) const
{
    QString shown = breakable(text());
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

void PlainWrapLabel::forget_stale() const
{
    const int aligned = int(alignment() & Qt::AlignHorizontal_Mask);
    // Same text, font and alignment: what was laid out stands. (Equal texts compare in one pass,
    // far less than a layout.)
    if (aligned == laid_alignment_ && font() == laid_font_ && text() == laid_text_)
        return;
    laid_text_ = text();
    laid_font_ = font();
    laid_alignment_ = aligned;
    heights_.clear();
    painted_.reset();
    painted_width_ = -1;
    natural_width_ = -1;
}

qreal PlainWrapLabel::text_height(int width) const
{
    forget_stale();
    if (const auto it = heights_.find(width); it != heights_.end())
        return it->second;
    auto layout = std::make_unique<QTextLayout>();
    const qreal height = lay_out(*layout, width);
    if (heights_.size() >= 64)
        heights_.clear();
    heights_[width] = height;
    // The width asked for last is the one most likely painted next.
    painted_ = std::move(layout);
    painted_width_ = width;
    return height;
}

const QTextLayout& PlainWrapLabel::painted_lines(int width) const
{
    forget_stale();
    if (!painted_ || painted_width_ != width) {
        painted_ = std::make_unique<QTextLayout>();
        heights_[width] = lay_out(*painted_, width);
        painted_width_ = width;
    }
    return *painted_;
}

int PlainWrapLabel::heightForWidth(int width) const
{
    return int(std::ceil(text_height(width - spare_width()))) + spare_height();
}

QSize PlainWrapLabel::sizeHint() const
{
    const int bound = 40 * fontMetrics().averageCharWidth();
    forget_stale();
    if (natural_width_ < 0) {
        // Only up to the bound: a prefix of a long text reaches it, measuring all of it would
        // shape the whole text once more.
        const QString shown = text();
        int width = fontMetrics().horizontalAdvance(shown.left(4 * 40));
        if (width < bound && shown.size() > 4 * 40)
            width = fontMetrics().horizontalAdvance(shown);
        natural_width_ = std::min(width, bound);
    }
    const int width = natural_width_ + spare_width();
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

void PlainWrapLabel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QTextLayout& layout = painted_lines(r.width());
    const qreal height = text_height(r.width());
    qreal top = r.top();
    if (alignment() & Qt::AlignVCenter)
        top += std::max<qreal>(0, (r.height() - height) / 2);
    else if (alignment() & Qt::AlignBottom)
        top += std::max<qreal>(0, r.height() - height);
    painter.setPen(palette().color(foregroundRole()));
    // Only the lines in the part to be painted: a long text in a scroll area shows a few.
    layout.draw(&painter, QPointF(r.left(), top), {}, QRectF(event->rect()));
}

namespace {

// As high as its rows need at its width, so the window's layout counts them so; lower only where
// the window is (a small screen), and then the rows scroll.
class RowsArea : public QScrollArea {
public:
    explicit RowsArea(QWidget* rows)
    {
        setWidget(rows);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return widget() ? widget()->heightForWidth(width) : 0;
    }
    QSize sizeHint() const override
    {
        const int width = widget() ? widget()->sizeHint().width() : 0;
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSizeHint() const override
    {
        return QSize(widget() ? widget()->minimumSizeHint().width() : 0, 0);
    }

    // The rows at the area's width now, before the window is shown (a hidden scroll area sizes
    // its rows only once shown): what is measured in them is measured at the width they get.
    void size_rows_now()
    {
        if (!widget() || isVisible())
            return;
        widget()->resize(width(), std::max(height(), widget()->minimumSizeHint().height()));
        if (widget()->layout())
            widget()->layout()->activate();
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            show_bar_if_needed();
        return QScrollArea::event(event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        show_bar_if_needed();
        QScrollArea::resizeEvent(event);
    }

private:
    // A bar only where the rows need more than the view: a window of its usual size leaves a
    // pixel or two of the lines' own margins below it, as it always did, and shows no bar for
    // them (a bar would also narrow the lines and lay long notes out once more).
    void show_bar_if_needed()
    {
        constexpr int kSlack = 3;
        const int needed = widget() ? std::max(widget()->minimumSizeHint().height(),
                                               widget()->heightForWidth(viewport()->width()))
                                    : 0;
        const Qt::ScrollBarPolicy policy =
            needed - viewport()->height() > kSlack ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        if (verticalScrollBarPolicy() != policy)
            setVerticalScrollBarPolicy(policy);
    }
};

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

    // Once the label has its styles: at least its first line and its margins in view, and the
    // window fitted to the text from now on.
    void show_whole(QWidget* window)
    {
        label_->ensurePolished();
        take_margins();
        setMinimumHeight(label_->line_spacing() + above_ + below_);
        fit_lines();
        window_ = window;
        least_height_ = window->height();
        // The height the window gains goes to the text, not to the lines around it.
        if (auto* box = qobject_cast<QBoxLayout*>(rows()))
            box->setStretchFactor(this, 1);
        // A new text reaches the viewport as a layout request; the window manager's frame, some
        // time after the show, as a move.
        viewport()->installEventFilter(this);
        window->installEventFilter(this);
        fit_window();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == label_ && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange ||
                                  event->type() == QEvent::ContentsRectChange)) {
            take_margins();
            fit_lines();
            fit_window();
        } else if ((watched == viewport() && event->type() == QEvent::LayoutRequest) ||
                   (watched == window_ && event->type() == QEvent::Move && window_->windowHandle() &&
                    window_->windowHandle()->frameMargins() != fitted_frame_)) {
            fit_window();
        } else if (watched == window_ && event->type() == QEvent::Paint && window_->windowHandle() &&
                   window_->windowHandle()->frameMargins() != fitted_frame_) {
            // Framed without a move: the frame another window had was only a guess, and a dialog
            // gets a frame of its own. Fitted once the paint is done.
            QTimer::singleShot(0, this, [this] { fit_window(); });
        }
        return QScrollArea::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        fit_lines();
        QScrollArea::resizeEvent(event);
    }

    void showEvent(QShowEvent* event) override
    {
        QScrollArea::showEvent(event);
        fit_window(); // the window's frame is known now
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

    // Makes the window as high as the whole text needs (never lower than its own height, never
    // higher than the screen's free area) and keeps it on the screen; past that the text scrolls.
    void fit_window()
    {
        if (!window_ || fitting_)
            return;
        fitting_ = true;
        if (window_->windowHandle())
            fitted_frame_ = window_->windowHandle()->frameMargins();
        if (window_->layout())
            window_->layout()->activate();
        for (QWidget* w = parentWidget(); w && w != window_; w = w->parentWidget())
            if (auto* rows = dynamic_cast<RowsArea*>(w))
                rows->size_rows_now();
        const int wanted = above_ + below_ + label_->heightForWidth(width());
        // What the lines around it take, at their own heights (wrapped lines at the window's
        // width): this area counts for nothing there (its height is whatever is left).
        QLayout* layout = window_->layout();
        const int others = !layout ? window_->height() - height()
                           : layout->hasHeightForWidth() ? layout->totalHeightForWidth(window_->width())
                                                         : layout->totalSizeHint().height();
        const int needed = others + wanted;
        // Shown, the window has a frame, or will have one like the last window's: the window
        // manager frames it only after the show. A screen lower than the window's own height
        // takes it whole, and the rows scroll.
        const int limit = core::room_on_screen(window_).height();
        const int least = std::min(least_height_, limit);
        // A window whose text is in view keeps its height (the usual one squeezes the lines
        // around a little); one grown for a longer text shrinks back as far as it can, and one
        // held lower by a frame guessed too tall grows back.
        int target = window_->height();
        if (height() < wanted || target > least_height_ || target < least || squeezed(rows()))
            target = std::max(least, needed);
        target = std::min(target, limit);
        // A bar only where the text is longer than the screen holds: a bar shown in passing
        // would narrow the lines and keep itself in view.
        bool whole = needed <= limit || height() >= wanted;
        setVerticalScrollBarPolicy(whole ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        if (target != window_->height())
            window_->setFixedHeight(target);
        // The lines around may take part of a change: set the rest right once they have (a
        // hidden window lays itself out only when shown, and is fitted again then).
        for (int pass = 0; pass < 3 && whole && window_->layout() && window_->isVisible(); ++pass) {
            window_->layout()->activate();
            int next = std::max(least, window_->height() + std::max(wanted, minimumHeight()) - height());
            if (next > limit) {
                next = limit;
                whole = false;
                setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            }
            if (next == window_->height())
                break;
            window_->setFixedHeight(next);
        }
        core::keep_on_screen(window_);
        fitting_ = false;
    }

    // The layout of the rows this area stands among: the window's own, or that of the rows
    // that scroll in it on a small screen.
    QLayout* rows() const { return parentWidget() ? parentWidget()->layout() : nullptr; }

    // True when a wrapped line around this area (a version in the dialog) has less room than
    // its lines take: the window grows for it as for this area's text.
    bool squeezed(QLayout* layout) const
    {
        for (int i = 0; layout && i < layout->count(); ++i) {
            QWidget* w = layout->itemAt(i)->widget();
            if (w && w != this && w->isVisible() && w->hasHeightForWidth() &&
                w->height() < w->heightForWidth(w->width()))
                return true;
        }
        return false;
    }

    PlainWrapLabel* label_;
    int above_ = 0, below_ = 0;
    QWidget* window_ = nullptr;
    int least_height_ = 0;
    bool fitting_ = false;
    QMargins fitted_frame_;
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

QScrollArea* scrolling_rows(QWidget* rows)
{
    auto* area = new RowsArea(rows);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus);
    rows->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

void show_text_whole(QScrollArea* area, QWidget* window)
{
    if (auto* whole = dynamic_cast<WholeLineArea*>(area))
        whole->show_whole(window);
}

} // namespace update
