// The start-up anchor: the least Qt Widgets program, one label in a window
// of the program's size (whose backing store any window that size needs),
// built like the program and marking its first paint the same way.
#include "startupmark.h"
#include "ui/mainwindowsize.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Hello"));
    label.resize(mainWindowSize);
    markFirstPaint(label);
    label.show();
    return QApplication::exec();
}
