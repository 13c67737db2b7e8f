#pragma once

#include <QPixmap>
#include <QProxyStyle>

// The application's style, unchanged but for one thing: under Fusion, the
// group box frame is drawn from Fusion's own frame image decoded as the PNG
// it is. Fusion has Qt find out the image's format, which loads every image
// format plugin (and the SVG library) at the first paint of the window; any
// QImageReader still reads all their metadata first. Either costs more than
// the rest of drawing the window's frames.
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
