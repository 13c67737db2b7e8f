#include "startupmark.h"

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <cstdio>

namespace {

// Watches the window's paint events. The first one starts the painting of
// the whole window; the mark follows once that has been done and flushed.
class FirstPaintMark final : public QObject
{
public:
    explicit FirstPaintMark(QObject &window)
        : QObject(&window)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

void markFirstPaint(QObject &window)
{
    if (qEnvironmentVariableIsSet("ORVANE_BENCH_STARTUP"))
        new FirstPaintMark(window);
}
