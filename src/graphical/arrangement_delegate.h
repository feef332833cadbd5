#pragma once
// The import window's arrangement choice: the delegate that paints each row's picture beside its
// name, the two pictures, and the finishing of the form that Designer cannot express.
#include <QMap>
#include <QString>
#include <QStyledItemDelegate>
#include <optional>

class QMainWindow;

namespace UI::vle_import_ui {

class Ui_VLEImportWindow;

// The shared font loader under the form module's name.
std::optional<QString> load_fonts(const QString& mode);

// "垂直" and "水平" to the SVG text of their picture.
QMap<QString, QString> vle_svg_data();

class SvgDelegate : public QStyledItemDelegate {
public:
    // `size`: where the name begins, for every row but "水平".
    explicit SvgDelegate(int size);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The rectangles that paint uses, relative to the row rectangle `row`.
    QRect picture_rect(const QRect& row, const QString& name) const;
    QRect name_rect(const QRect& row, const QString& name) const;

    const int size;
};

// Bold fonts on the label, the choice and the buttons; the arrangement model with its pictures
// and the delegate on the choice, "垂直" current.
void finish_import_form(Ui_VLEImportWindow& ui);

} // namespace UI::vle_import_ui
