#pragma once

#include <QLabel>
#include <QObject>
#include <QString>

// Gives a control its established name, so tests and the language table find
// it by that name. Members of a control array are named "name_index".
template<typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

template<typename Widget>
Widget *named(Widget *widget, const char *name, int index)
{
    widget->setObjectName(QLatin1String(name) + u'_' + QString::number(index));
    return widget;
}

// A label that shows a changing value (a number, a name): a screen reader
// speaks what it holds through its description, which leaves the value as
// its text.
inline QLabel *valueLabel(const char *name, const QString &description)
{
    auto *label = named(new QLabel, name);
    label->setAccessibleDescription(description);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
