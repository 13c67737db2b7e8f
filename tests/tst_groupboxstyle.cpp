// Group boxes look exactly as the style draws them, and painting the first
// one loads no image format plugin.
#include "ui/groupboxstyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A group box with a check box in it, sized and painted in the given style.
QImage painted(QStyle *style, const QString &title, bool checkable)
{
    QGroupBox box(title);
    box.setStyle(style);
    box.setCheckable(checkable);
    auto *layout = new QVBoxLayout(&box);
    auto *inside = new QCheckBox(u"Inside"_s);
    inside->setStyle(style);
    layout->addWidget(inside);
    box.resize(220, 90);
    QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    box.render(&image);
    return image;
}

bool imagePluginLoaded()
{
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

} // namespace

class TestGroupBoxStyle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // First, while no other style has painted anything.
    void paintsWithoutImagePlugins();
    void looksAsFusionDraws_data();
    void looksAsFusionDraws();
};

void TestGroupBoxStyle::paintsWithoutImagePlugins()
{
    GroupBoxStyle style;
    QVERIFY(!painted(&style, u"Status"_s, false).isNull());
    QVERIFY(!imagePluginLoaded());
}

void TestGroupBoxStyle::looksAsFusionDraws_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("checkable");
    QTest::newRow("titled") << u"Status"_s << false;
    QTest::newRow("untitled") << QString() << false;
    QTest::newRow("checkable, untitled") << QString() << true;
    QTest::newRow("checkable, titled") << u"Features"_s << true;
}

void TestGroupBoxStyle::looksAsFusionDraws()
{
    QFETCH(QString, title);
    QFETCH(bool, checkable);
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(u"Fusion"_s));
    GroupBoxStyle ours(QStyleFactory::create(u"Fusion"_s));
    QCOMPARE(painted(&ours, title, checkable), painted(fusion.get(), title, checkable));
}

QTEST_MAIN(TestGroupBoxStyle)
#include "tst_groupboxstyle.moc"
