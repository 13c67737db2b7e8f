#include "groupboxstyle.h"

#include <QGroupBox>
#include <QImageReader>
#include <QStyleOption>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// Fusion's frame image, and the space it leaves above the frame.
const QString fusionFrameImage
        = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
constexpr int fusionTopMargin = 3;
constexpr QMargins fusionFrameMargins {6, 6, 6, 6};

QPixmap frameImage(const QStyle &base)
{
    if (base.name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
        return {};
    QImageReader reader(fusionFrameImage, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

GroupBoxStyle::GroupBoxStyle(QStyle *base)
    : QProxyStyle(base)
    , m_frame(frameImage(*baseStyle()))
{ }

void GroupBoxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                  QPainter *painter, const QWidget *widget) const
{
    if (element != PE_FrameGroupBox || m_frame.isNull()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Where Fusion puts the frame: below the title, or near the top when
    // there is neither title nor check box.
    const auto *box = qobject_cast<const QGroupBox *>(widget);
    const int topMargin = box != nullptr && !box->isCheckable() && box->title().isEmpty()
                                  ? fusionTopMargin
                                  : std::max(pixelMetric(PM_ExclusiveIndicatorHeight),
                                             option->fontMetrics.height())
                                            + fusionTopMargin;
    qDrawBorderPixmap(painter, option->rect.adjusted(0, topMargin, 0, 0), fusionFrameMargins,
                      m_frame);
}
