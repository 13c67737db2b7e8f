#pragma once

class QObject;

// For the start-up benchmark: when ORVANE_BENCH_STARTUP is set, the line
// "shown" goes to standard output once the window has been painted for the
// first time. Without the variable this does nothing. Core only, so that
// the benchmark's minimal window can use it without the program's
// libraries.
void markFirstPaint(QObject &window);
