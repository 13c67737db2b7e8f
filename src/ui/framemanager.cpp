/*
 * Shows a manager medium's activity records one at a time. showImage stores the image in the
 * screen's own MemoryImage and shows record 1; the four navigation buttons then move between
 * records. lblRecordNumber and lblRecordCount are the navigation state: each button reads them
 * back through shownNumber, checks its bounds and calls showNumberedRecord, which sets the number
 * and redraws through showActivityRecord. Site and unit numbers in a record are named through the
 * registry.
 */
#include "framemanager.h"

#include "activity/activitylog.h"
#include "named.h"
#include "platform/numbers.h"
#include "registry/registry.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

FrameManager::FrameManager(const Registry &registry, QWidget *parent)
    : QGroupBox(QStringLiteral("Manager Smart Cards"), parent)
    , FrameActivity(named(new QGroupBox(QStringLiteral("Activity Data")), "FrameActivity"))
    , txtActivity(named(new QPlainTextEdit, "txtActivity"))
    , Label19(named(new QLabel(QStringLiteral("Site")), "Label19"))
    , lblRecordSite(valueLabel("lblRecordSite", QStringLiteral("Site of the record")))
    , Label23(named(new QLabel(QStringLiteral("Unit")), "Label23"))
    , lblrecordUnit(valueLabel("lblrecordUnit", QStringLiteral("Unit of the record")))
    , Label20(named(new QLabel(QStringLiteral("Reading Time")), "Label20"))
    , lblReadingDate(valueLabel("lblReadingDate", QStringLiteral("Reading time")))
    , FrameRecord(named(new QGroupBox(QStringLiteral("Display Record")), "FrameRecord"))
    , cmdFirst(named(new QPushButton(QStringLiteral("First")), "cmdFirst"))
    , cmdPrevious(named(new QPushButton(QStringLiteral("Prev")), "cmdPrevious"))
    , cmdNext(named(new QPushButton(QStringLiteral("Next")), "cmdNext"))
    , cmdLast(named(new QPushButton(QStringLiteral("Last")), "cmdLast"))
    , LabelRecord(named(new QLabel(QStringLiteral("Record")), "LabelRecord"))
    , lblRecordNumber(valueLabel("lblRecordNumber", QStringLiteral("Record number")))
    , lblRecordCount(valueLabel("lblRecordCount", QStringLiteral("Record count")))
    , cmdCharts(named(new QPushButton(QStringLiteral("Charts")), "cmdCharts"))
    , cmdBack(named(new QPushButton(QStringLiteral("Back to Main Options")), "cmdBack", 0))
    , m_registry(registry)
{
    setObjectName(QStringLiteral("FrameManager"));

    // Read-only, in a fixed-width font and unwrapped, so each event stays on one line.
    txtActivity->setReadOnly(true);
    txtActivity->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    txtActivity->setAccessibleName(QStringLiteral("Activity data"));
    txtActivity->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto *details = new QFormLayout;
    details->addRow(Label19, lblRecordSite);
    details->addRow(Label23, lblrecordUnit);
    details->addRow(Label20, lblReadingDate);
    auto *activity = new QVBoxLayout(FrameActivity);
    activity->addLayout(details);
    activity->addWidget(txtActivity, 1);

    auto *record = new QHBoxLayout(FrameRecord);
    for (QPushButton *button : {cmdFirst, cmdPrevious, cmdNext, cmdLast})
        record->addWidget(button);
    record->addSpacing(24);
    record->addWidget(LabelRecord);
    record->addWidget(lblRecordNumber);
    record->addWidget(new QLabel(QStringLiteral("of")));
    record->addWidget(lblRecordCount);
    record->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FrameActivity, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(FrameRecord, 1);
    bottom->addWidget(cmdCharts, 0, Qt::AlignBottom);
    bottom->addWidget(cmdBack, 0, Qt::AlignBottom);
    layout->addLayout(bottom);

    connect(cmdFirst, &QPushButton::clicked, this, &FrameManager::cmdFirst_Click);
    connect(cmdPrevious, &QPushButton::clicked, this, &FrameManager::cmdPrevious_Click);
    connect(cmdNext, &QPushButton::clicked, this, &FrameManager::cmdNext_Click);
    connect(cmdLast, &QPushButton::clicked, this, &FrameManager::cmdLast_Click);
}

void FrameManager::showActivityRecord(int n)
{
    txtActivity->clear();
    // 0 clears every label, number and count included, which leaves all four buttons inert, since
    // each needs a count of at least 1.
    if (n == 0) {
        for (QLabel *label :
             {lblRecordNumber, lblRecordCount, lblRecordSite, lblrecordUnit, lblReadingDate})
            label->clear();
        return;
    }
    // n is checked against recordCount before locateRecord is asked; locateRecord may still find
    // no record.
    const std::optional<activity::Record> record
            = n <= activity::recordCount(*m_image) ? activity::locateRecord(*m_image, n, m_cardSize)
                                                   : std::nullopt;
    // The number and count are cleared here, so the buttons do nothing until showImage runs again.
    if (!record) {
        txtActivity->setPlainText(QStringLiteral("Invalid Record Number or No Data"));
        lblRecordNumber->clear();
        lblRecordCount->clear();
        return;
    }
    // Each name is followed by its number, formatted with the " (0)" pattern.
    lblRecordSite->setText(m_registry.getSiteName(record->site)
                           + numbers::formatNumber(record->site, u" (0)"));
    lblrecordUnit->setText(m_registry.getUnitName(record->unit)
                           + numbers::formatNumber(record->unit, u" (0)"));
    lblReadingDate->setText(activity::readingTime(*record));
    QString lines;
    // One line per event, in the record's order.
    for (const activity::Event &event : record->events)
        lines += activity::displayLine(event, m_registry) + u'\n';
    txtActivity->setPlainText(lines);
}

int FrameManager::shownNumber(const QLabel *label) const
{
    // Empty or unreadable label text counts as 0.
    return numbers::readInt32(label->text()).value_or(0);
}

void FrameManager::showNumberedRecord(int n)
{
    // The number is set before drawing; when the record cannot be found, showActivityRecord clears
    // it again along with the count.
    lblRecordNumber->setText(QString::number(n));
    showActivityRecord(n);
}

void FrameManager::cmdFirst_Click()
{
    if (shownNumber(lblRecordCount) >= 1)
        showNumberedRecord(1);
}

void FrameManager::cmdLast_Click()
{
    const int count = shownNumber(lblRecordCount);
    if (count >= 1)
        showNumberedRecord(count);
}

void FrameManager::cmdNext_Click()
{
    const int count = shownNumber(lblRecordCount);
    const int next = shownNumber(lblRecordNumber) + 1;
    // Example: with 5 records and record 5 shown, next is 6 and nothing moves; with a count of 0
    // nothing moves either.
    if (count >= 1 && next <= count)
        showNumberedRecord(next);
}

void FrameManager::cmdPrevious_Click()
{
    const int count = shownNumber(lblRecordCount);
    const int previous = shownNumber(lblRecordNumber) - 1;
    // previous >= 1 stops at record 1; previous <= count keeps a number above the count from being
    // shown.
    if (previous >= 1 && previous <= count)
        showNumberedRecord(previous);
}

void FrameManager::showImage(const MemoryImage &image, int cardSize)
{
    // The image is stored first, because recordCount below reads m_image.
    followImage(image);
    m_cardSize = cardSize;
    const int count = activity::recordCount(*m_image);
    // No records: both labels read 0, so every navigation button does nothing.
    if (count < 1) {
        lblRecordNumber->setText(QStringLiteral("0"));
        lblRecordCount->setText(QStringLiteral("0"));
        txtActivity->setPlainText(QStringLiteral("No Data"));
        return;
    }
    lblRecordNumber->setText(QStringLiteral("1"));
    lblRecordCount->setText(QString::number(count));
    showActivityRecord(1);
}

// Replaces the browsed image without touching the labels or m_cardSize, so the count shown can
// differ from the new image's until showImage runs.
void FrameManager::followImage(const MemoryImage &image)
{
    *m_image = image;
}
