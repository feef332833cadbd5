/*
 * Builds small SVG pictures of hole patterns as text and paints them, with a caption, in the rows
 * of an item view. Small helpers write single elements, and the picture map joins them into
 * complete documents, once, on first request. The delegate does not look into that map: it takes
 * the finished SVG text from the row's own data, so whoever fills the model has to put it there.
 */
#include "tray/svg_delegate.h"

#include <QPainter>
#include <QSvgRenderer>

namespace module_tb {

namespace {

const char* const kCircle = R"(stroke="#8ab4f8" stroke-width="12" fill="none")";
const char* const kDashed = R"(stroke="#000" stroke-width="2" stroke-dasharray="10,5")";

QString circle(const char* cx, const char* cy)
{
    // All three values go in with one arg call, which substitutes in a single pass. The
    // coordinates are passed as text and reach the SVG exactly as written. With the 12-wide stroke
    // a ring reaches 36 from its centre.
    return QStringLiteral(R"(<circle cx="%1" cy="%2" r="30" %3/>)").arg(QLatin1String(cx), QLatin1String(cy),
                                                                        QLatin1String(kCircle));
}

QString dashed(const char* x1, const char* y1, const char* x2, const char* y2)
{
    return QStringLiteral(R"(<line x1="%1" y1="%2" x2="%3" y2="%4" %5/>)")
        .arg(QLatin1String(x1), QLatin1String(y1), QLatin1String(x2), QLatin1String(y2), QLatin1String(kDashed));
}

QString svg(const char* size, const char* view_box, const QString& body)
{
    // "%1" stands twice, so one size sets both width and height. The body is appended after the
    // substitution, so a percent sign in it would be left alone.
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="%1" height="%1" viewBox="%2">)")
               .arg(QLatin1String(size), QLatin1String(view_box)) +
           body + QStringLiteral("</svg>");
}

QString triangle(const char* points)
{
    return QStringLiteral(R"(<polygon points="%1" stroke="#8ab4f8" stroke-width="4" fill="none"/>)")
        .arg(QLatin1String(points));
}

// Arrow head, shaft and label: the liquid flows from left to right.
QString flow()
{
    return QStringLiteral(R"(<polygon points="200,350 280,370 200,390 230,370" fill="#000"/>)"
                          R"(<line x1="160" y1="370" x2="230" y2="370" stroke="#000" stroke-width="9"/>)"
                          R"(<text x="220" y="345" font-size="38" fill="#000" text-anchor="middle" )"
                          R"(font-family="Arial">Liq.</text>)");
}

QMap<QString, QString> make_pictures()
{
    QMap<QString, QString> p;
    // Six holes lie 100 from the middle one at (200,200), 60° apart: 200 + 100·cos 30° gives
    // 286.6, and 200 − 86.6 gives 113.4.
    p.insert(QStringLiteral("A"),
             svg("400", "0 0 400 400",
                 QStringLiteral("<g>") + circle("200", "300") + circle("113.4", "250") + circle("113.4", "150") +
                     circle("200", "100") + circle("286.6", "150") + circle("286.6", "250") +
                     QStringLiteral("</g>") + circle("200", "200") + dashed("0", "200", "400", "200") +
                     dashed("200", "0", "200", "400") + dashed("180", "200", "220", "200") +
                     dashed("200", "180", "200", "220")));
    p.insert(QStringLiteral("B"),
             svg("400", "0 0 400 400",
                 QStringLiteral("<g>") + circle("200", "142.3") + circle("200", "257.7") + circle("100", "200") +
                     circle("300", "200") + dashed("0", "200", "400", "200") + dashed("200", "0", "200", "400") +
                     QStringLiteral("</g>")));
    // The base runs from y 142.3 to 257.7, so it is 115.4 long; an equilateral height is 0.866 of
    // that, about 100, which puts the apex at x 300.
    const QString equilateral = circle("200", "142.3") + circle("200", "257.7") + circle("300", "200") +
                                triangle("200,142.3 300,200 200,257.7");
    p.insert(QStringLiteral("正三角叉排"),
             svg("300", "160 0 300 400", QStringLiteral("<g>") + equilateral + flow() + QStringLiteral("</g>")));
    // SVG applies the rotation first, then the shift: the apex (300,200) turns to (200,100) and
    // ends at (240,100). The arrow stays outside the group so that it remains horizontal. The raw
    // string needs its own delimiter because the text contains a bracket followed by a quote.
    p.insert(QStringLiteral("正三角顺排"),
             svg("300", "160 0 300 400",
                 QStringLiteral(R"svg(<g transform="translate(40,0) rotate(-90 200 200)">)svg") + equilateral +
                     QStringLiteral("</g>") + flow()));
    // The same base with the apex moved out to x 330 gives a height of 130. The solid line marks
    // the base, the dashed one the height.
    p.insert(QStringLiteral("等腰三角叉排"),
             svg("300", "160 0 300 400",
                 QStringLiteral("<g>") + circle("200", "142.3") + circle("200", "257.7") + circle("330", "200") +
                     triangle("200,142.3 330,200 200,257.7") + flow() +
                     QStringLiteral(R"(<line x1="200" y1="142.3" x2="200" y2="257.7" stroke="#ff7f0e" )"
                                    R"(stroke-width="6"/>)"
                                    R"(<line x1="330" y1="200" x2="200" y2="200" stroke="#2ca02c" )"
                                    R"(stroke-width="6" stroke-dasharray="6,4"/>)") +
                     QStringLiteral("</g>")));
    return p;
}

} // namespace

const QMap<QString, QString>& tb_svg_data()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QMap<QString, QString> pictures = make_pictures();
    return pictures;
}

// No parent is set, so the creator has to manage the delegate's lifetime.
SvgDelegate::SvgDelegate(int size_) : QStyledItemDelegate(nullptr), size(size_) {}

void SvgDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect r = option.rect;
    // Only the style's row background, in the row's state: no text, icon or check mark.
    QStyledItemDelegate::paint(painter, option, QModelIndex());

    // This role holds the SVG text itself, not a key. A row without it still gets its caption at
    // the same indent.
    const QString picture = index.data(Qt::UserRole).toString();
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!picture.isEmpty()) {
        // Parsed anew each time: the pictures are small and painted rarely.
        QSvgRenderer renderer(picture.toUtf8());
        renderer.render(painter, QRectF(r.left() + 5, r.top() + 5, 60, 60));
    }
    QRect text_rect = r;
    // Only the left edge moves. The picture ends 65 from the row's left edge, so a smaller size
    // would let the text run into it.
    text_rect.setLeft(r.left() + size);
    painter->drawText(text_rect, Qt::AlignVCenter | Qt::AlignLeft, text);
}

QSize SvgDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The height is the 60 of the picture plus 5 above and below; change it together with the
    // rectangle in paint.
    return QSize(180, 70);
}

} // namespace module_tb
