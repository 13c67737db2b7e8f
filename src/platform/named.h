#pragma once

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
