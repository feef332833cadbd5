#pragma once
// Looking into a built form the way its tests need: its own widgets, layout items, places.

#include <QLayout>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace form_probe {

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

// The sorted names of the form's own objects of one class (by its exact class name).
inline QStringList names_of_class(QObject* root, const QByteArray& cls)
{
    QStringList found;
    for (QObject* o : root->findChildren<QObject*>())
        if (is_form_name(o->objectName()) && cls == o->metaObject()->className())
            found << o->objectName();
    found.sort();
    return found;
}

// The names of the form's own objects, the window's own layout (Qt's, not the form's) left out.
inline QStringList form_object_names(QWidget* window)
{
    QStringList all;
    for (QObject* o : window->findChildren<QObject*>())
        if (is_form_name(o->objectName()) && o != window->layout())
            all << o->objectName();
    return all;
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

} // namespace form_probe
