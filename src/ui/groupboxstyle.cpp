#include "groupboxstyle.h"

#include <QFile>
#include <QGroupBox>
#include <QStyleOption>
#include <qdrawutil.h>

#include <png.h>

#include <algorithm>

namespace {

// Fusion's frame image, and the space it leaves above the frame.
const QString fusionFrameImage
        = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
constexpr int fusionTopMargin = 3;
constexpr QMargins fusionFrameMargins {6, 6, 6, 6};

// A PNG file decoded by libpng itself: QImageReader, even told the format,
// first reads the metadata of every image format plugin, which takes ten
// times as long as decoding this image. Null when it cannot be decoded.
QImage decodedPng(const QByteArray &bytes)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(), size_t(bytes.size())))
        return {};
    // Format_ARGB32's byte order in memory.
    png.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
    const bool decoded = !image.isNull()
                         && png_image_finish_read(&png, nullptr, image.bits(),
                                                  int(image.bytesPerLine()), nullptr);
    png_image_free(&png);
    return decoded ? image : QImage();
}

QPixmap frameImage(const QStyle &base)
{
    if (base.name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
        return {};
    QFile file(fusionFrameImage);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QPixmap::fromImage(decodedPng(file.readAll()));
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
