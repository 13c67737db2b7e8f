#pragma once

#include <QPixmap>
#include <QProxyStyle>

// The application's style, unchanged but for one thing: under Fusion, the
// group box frame is drawn from Fusion's own frame image read as the PNG it
// is. Fusion reads it without naming its format, and Qt then loads every
// image format plugin (and the SVG library) to find out what it is, at the
// first paint of the window: a few milliseconds and half a megabyte for
// nothing.
class GroupBoxStyle : public QProxyStyle
{
public:
    // Over base, or over the application's default style; owns base.
    explicit GroupBoxStyle(QStyle *base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

private:
    QPixmap m_frame; // null when the style is not Fusion, or Qt has no such image
};
