/*
 * Paints the rows of the import window's arrangement choice, a small drawn table with the name
 * beside it, and finishes the form that uses them. finish_import_form takes the two SVG texts from
 * vle_svg_data, stores each in its row's UserRole and installs the model and the delegate; paint
 * later reads the text back from that role and renders it. kVertical and kHorizontal tie the parts
 * together: they are the map keys and the row texts, and the geometry functions choose a layout by
 * comparing a row's name with kHorizontal.
 */
#include "graphical/arrangement_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QSvgRenderer>

#include "core/fonts.h"
#include "graphical/ui_vle_import_ui.h"

namespace UI::vle_import_ui {

namespace {

const QString kVertical = QStringLiteral("垂直");
const QString kHorizontal = QStringLiteral("水平");

QString cell(int x, int y, int w, int h)
{
    return QStringLiteral(
               "        <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"white\" "
               "stroke=\"#d0d0d0\" stroke-width=\"1\"/>\n")
        .arg(x).arg(y).arg(w).arg(h);
}

QString label(const char* text, int x, int y)
{
    return QStringLiteral("    <text x=\"%1\" y=\"%2\" font-family=\"sans-serif\" font-size=\"60\" "
                          "font-weight=\"bold\" text-anchor=\"middle\" fill=\"#333\">%3</text>\n")
        .arg(x).arg(y).arg(QLatin1String(text));
}

// Two columns, from 20 to 120 across, under a header 80 high. The outer height is header plus
// rows, 80 + 6 * 55 = 410, so a new row count or row height has to be carried into both 410s, the
// background's and the border's.
QString vertical_picture()
{
    QString s = QStringLiteral(
        "\n    <svg xmlns=\"http://www.w3.org/2000/svg\" width=\"140\" height=\"500\" "
        "viewBox=\"0 0 140 500\">\n"
        "    <!-- 表格背景 -->\n"
        "    <rect x=\"20\" y=\"0\" width=\"100\" height=\"410\" fill=\"white\" stroke=\"#d0d0d0\" stroke-width=\"1\"/>\n"
        "    <!-- 表头行 -->\n"
        "    <rect x=\"20\" y=\"0\" width=\"50\" height=\"80\" fill=\"#f0f0f0\" stroke=\"#d0d0d0\" stroke-width=\"1\"/>\n"
        "    <rect x=\"70\" y=\"0\" width=\"50\" height=\"80\" fill=\"#f0f0f0\" stroke=\"#d0d0d0\" stroke-width=\"1\"/>\n"
        "    <!-- 表头文字 -->\n");
    s += label("x", 45, 50) + label("y", 95, 50);
    s += QStringLiteral("    <!-- 数据行 -->\n    <g id=\"data-rows\">\n");
    for (int i = 1; i <= 6; ++i) {
        // Row 1 starts right below the header at 80; row 6 starts at 80 + 55 * 5 = 355 and ends at
        // 410.
        const int y = 80 + 55 * (i - 1);
        s += QStringLiteral("        <!-- 第%1行 -->\n").arg(i) + cell(20, y, 50, 55) +
             cell(70, y, 50, 55);
    }
    // The border comes last because SVG paints in document order: the cells' white fill would
    // otherwise cover the inner half of its line.
    s += QStringLiteral(
        "    </g>\n    <!-- 外边框 -->\n"
        "    <rect x=\"20\" y=\"0\" width=\"100\" height=\"410\" fill=\"none\" stroke=\"#333\" stroke-width=\"2\"/>\n"
        "    </svg>\n    ");
    return s;
}

// The same table laid on its side: x and y head two rows, at 57 and 107, and the data cells run to
// the right, so 80 + 6 * 55 = 410 is now the width.
QString horizontal_picture()
{
    QString s = QStringLiteral(
        "\n    <svg xmlns=\"http://www.w3.org/2000/svg\" width=\"500\" height=\"140\" "
        "viewBox=\"0 0 500 140\">\n"
        "    <!-- 表格背景 -->\n"
        "    <rect x=\"0\" y=\"57\" width=\"410\" height=\"100\" fill=\"white\" stroke=\"#d0d0d0\" stroke-width=\"1\"/>\n"
        "    <!-- 表头行 -->\n"
        "    <rect x=\"0\" y=\"57\" width=\"80\" height=\"50\" fill=\"#f0f0f0\" stroke=\"#d0d0d0\" stroke-width=\"1\"/>\n"
        "    <rect x=\"0\" y=\"107\" width=\"80\" height=\"50\" fill=\"#f0f0f0\" stroke=\"#d0d0d0\" stroke-width=\"1\"/>\n"
        "    <!-- 表头文字 -->\n");
    s += label("x", 40, 97) + label("y", 40, 142);
    s += QStringLiteral("    <!-- 数据行 -->\n    <g id=\"data-rows\">\n");
    for (int i = 1; i <= 6; ++i) {
        const int x = 80 + 55 * (i - 1);
        s += QStringLiteral("        <!-- 第%1行 -->\n").arg(i) + cell(x, 57, 55, 50) +
             cell(x, 107, 55, 50);
    }
    s += QStringLiteral(
        "    </g>\n    <!-- 外边框 -->\n"
        "    <rect x=\"0\" y=\"57\" width=\"410\" height=\"100\" fill=\"none\" stroke=\"#333\" stroke-width=\"2\"/>\n"
        "    </svg>\n    ");
    return s;
}

QFont bold_font()
{
    // Without the bold file the application's family serves, still 9 pt bold.
    QFont font;
    if (const auto family = load_fonts(QStringLiteral("b")))
        font = QFont(*family);
    font.setPointSize(9);
    font.setBold(true);
    return font;
}

} // namespace

std::optional<QString> load_fonts(const QString& mode)
{
    return core::load_fonts(mode);
}

QMap<QString, QString> vle_svg_data()
{
    return {{kVertical, vertical_picture()}, {kHorizontal, horizontal_picture()}};
}

SvgDelegate::SvgDelegate(int size) : QStyledItemDelegate(nullptr), size(size) {}

// sizeHint makes a row 120 high, so the upright picture's 110 leaves 5 above and 5 below; the two
// must change together.
QRect SvgDelegate::picture_rect(const QRect& row, const QString& name) const
{
    if (name == kHorizontal)
        return QRect(row.left() + 5, row.top() + 5, 130, 65);
    return QRect(row.left() + 5, row.top() + 5, 60, 110);
}

// Moves the left edge alone, so the name has the rest of the row. With a size of 90, an upright
// row's name begins 25 after its picture, which ends at 5 + 60 = 65.
QRect SvgDelegate::name_rect(const QRect& row, const QString& name) const
{
    return row.adjusted(name == kHorizontal ? 130 : size, 0, 0, 0);
}

void SvgDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const
{
    // The row's panel (background, selection, focus) without the item's own text and icon.
    QStyleOptionViewItem panel(option);
    initStyleOption(&panel, index);
    panel.text.clear();
    panel.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &panel, painter, widget);

    const QString svg = index.data(Qt::UserRole).toString();
    const QString name = index.data(Qt::DisplayRole).toString();
    // A row without SVG text still gets its panel and its name.
    if (!svg.isEmpty()) {
        QSvgRenderer renderer(svg.toUtf8());
        renderer.render(painter, QRectF(picture_rect(option.rect, name)));
    }
    painter->drawText(name_rect(option.rect, name), Qt::AlignVCenter | Qt::AlignLeft, name);
}

QSize SvgDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    return index.data(Qt::DisplayRole).toString() == kHorizontal ? QSize(220, 120)
                                                                 : QSize(180, 120);
}

// The form's widgets must exist before this runs, since their pointers are used unchecked.
void finish_import_form(Ui_VLEImportWindow& ui)
{
    const QFont font = bold_font();
    ui.label_data_arrangement->setFont(font);
    ui.combobox_data_arrangement->setFont(font);

    const QMap<QString, QString> pictures = vle_svg_data();
    // Parented to the choice, so both live as long as it does.
    auto* model = new QStandardItemModel(ui.combobox_data_arrangement);
    // The order of this list is the order of the rows, so index 0 below is kVertical.
    for (const QString& text : {kVertical, kHorizontal}) {
        auto* item = new QStandardItem(text);
        item->setData(pictures.value(text), Qt::UserRole);
        model->appendRow(item);
    }
    ui.combobox_data_arrangement->setModel(model);
    auto* delegate = new SvgDelegate(90);
    delegate->setParent(ui.combobox_data_arrangement);
    ui.combobox_data_arrangement->setItemDelegate(delegate);
    ui.combobox_data_arrangement->setCurrentIndex(0);

    const QFont font2 = bold_font();
    ui.pushbutton_upld_xlsx->setFont(font2);
    ui.pushbutton_cancel->setFont(font2);
}

} // namespace UI::vle_import_ui
