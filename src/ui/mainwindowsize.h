#pragma once

#include <QSize>

// The main window's size when it opens: room for its largest screen, the
// setup screen, without scrolling.
inline constexpr QSize mainWindowSize {1000, 720};
