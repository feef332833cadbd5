#pragma once
// What both update windows do while they are built: settle their two font families and stand in
// the middle of the primary screen.

#include <QLabel>
#include <QPoint>
#include <QSize>
#include <QString>
#include <map>
#include <memory>

class QScrollArea;
class QTextLayout;
class QWidget;

namespace update {

struct FontFamilies {
    QString regular;
    QString bold;
};

// The families of the regular and the bold font file, each "Source Han Sans SC" where its file
// gives none. Never throws.
FontFamilies resolve_font_families();

// Top-left corner that centres `window` on `screen`, rounding halves toward minus infinity.
QPoint centred_position(const QSize& screen, const QSize& window);

// Moves `window` to the middle of the primary screen; a failure is logged and leaves it in place.
void center_on_primary_screen(QWidget* window);

// A label for outside text (server messages, change notes): plain text, never markup, wrapped at
// word boundaries and inside a word, such as an address, that is longer than a line, so nothing
// is cut off at the side.
class PlainWrapLabel : public QLabel {
public:
    explicit PlainWrapLabel(const QString& text, QWidget* parent = nullptr);
    ~PlainWrapLabel() override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The pitch of its lines: whole pixels, so a view can hold whole lines.
    int line_spacing() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out in lines of `width`; returns the height of the lines.
    qreal lay_out(QTextLayout& layout, qreal width) const;
    // The height of the lines at `width`, and the lines painted: each laid out once per text,
    // font, alignment and width. Layout passes ask again and again, and a long text (change
    // notes of a megabyte) takes long to lay out.
    qreal text_height(int width) const;
    const QTextLayout& painted_lines(int width) const;
    void forget_stale() const;
    int spare_width() const;   // margins left and right
    int spare_height() const;

    mutable QString laid_text_;
    mutable QFont laid_font_;
    mutable int laid_alignment_ = -1;
    mutable std::map<int, qreal> heights_;
    mutable std::unique_ptr<QTextLayout> painted_;
    mutable int painted_width_ = -1;
    mutable int natural_width_ = -1;   // of the whole text on one line, up to the hint's bound
};

// A frameless scroll area around `label`, which wraps to the area's width; texts longer than the
// area scroll.
// The visible part is whole lines of the label: the label's margins above and below and the
// height left over stand outside it, and scrolling moves by lines.
QScrollArea* plain_scrolling_text(PlainWrapLabel* label);
// A frameless scroll area around the rows of a window (their widget with its layout), which the
// window's layout counts as high as the rows need. Only where the window is lower than the rows'
// least height (a small screen) do they scroll, and what stands outside the area (the buttons)
// stays in view.
QScrollArea* scrolling_rows(QWidget* rows);
// Once the label has its styles: gives the area at least the height of the label's first line
// and its margins, and from now on makes `window` (of fixed width) as high as the area's whole
// text needs: never lower than it is now, never higher than the free area of its screen, where
// the text scrolls.
void show_text_whole(QScrollArea* area, QWidget* window);

} // namespace update
