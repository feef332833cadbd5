#pragma once
// Looking into a built form the way its tests need: its own widgets, layout items, places.

#include <QLayout>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

namespace form_inspection {

// The form's own objects, without Qt's internal helpers (spin-box editors, line-edit buttons,
// viewports, ...).
inline bool is_form_name(const QString& name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

inline QList<QWidget*> form_widgets(QWidget* root)
{
    QList<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (is_form_name(w->objectName()))
            out << w;
    return out;
}

inline QString item_name(QLayoutItem* item)
{
    if (item->widget())
        return item->widget()->objectName();
    if (item->layout())
        return item->layout()->objectName();
    return QStringLiteral("<spacer>");
}

inline QRect in_page(QWidget* w, QWidget* page)
{
    return QRect(w->mapTo(page, QPoint(0, 0)), w->size());
}

} // namespace form_inspection
