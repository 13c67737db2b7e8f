// The start-up anchor: the least Qt Widgets program, one label in a window,
// built like the program and marking its first paint the same way.
#include "startupmark.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Hello"));
    markFirstPaint(label);
    label.show();
    return QApplication::exec();
}
