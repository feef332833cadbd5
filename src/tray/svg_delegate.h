#pragma once
// The hole-pattern pictures of the tray tab's two picture combos and the delegate that paints a
// drop-down row as picture plus text.

#include <QMap>
#include <QStyledItemDelegate>

namespace module_tb {

// The five SVG pictures, keyed "A", "B", "正三角叉排", "正三角顺排" and "等腰三角叉排".
const QMap<QString, QString>& tb_svg_data();

class SvgDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `size`: distance from a row's left edge to its text.
    explicit SvgDelegate(int size);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    int size;
};

} // namespace module_tb
