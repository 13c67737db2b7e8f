#include "framemanager.h"

#include "activity/activityexport.h"
#include "activity/activitylog.h"
#include "media/mediasession.h"
#include "named.h"
#include "platform/dialogs.h"
#include "platform/numbers.h"
#include "registry/registry.h"
#include "settings/memorycodec.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

FrameManager::FrameManager(const Registry &registry, CardReader &cardReader,
                           OneWireLink &oneWireLink, platform::Dialogs &dialogs, QString dataFolder,
                           const QString &dateFormat, QWidget *parent)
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
    , cmdBack(named(new QPushButton(QStringLiteral("Back to Main Options")), "cmdBack", 0))
    , m_registry(registry)
    , m_cardReader(cardReader)
    , m_oneWireLink(oneWireLink)
    , m_dialogs(dialogs)
    , m_dataFolder(std::move(dataFolder))
    , m_dateFormat(dateFormat)
{
    setObjectName(QStringLiteral("FrameManager"));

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
    if (n == 0) {
        for (QLabel *label :
             {lblRecordNumber, lblRecordCount, lblRecordSite, lblrecordUnit, lblReadingDate})
            label->clear();
        return;
    }
    const std::optional<activity::Record> record
            = n <= activity::recordCount(*m_image) ? activity::locateRecord(*m_image, n, m_cardSize)
                                                   : std::nullopt;
    if (!record) {
        txtActivity->setPlainText(QStringLiteral("Invalid Record Number or No Data"));
        lblRecordNumber->clear();
        lblRecordCount->clear();
        return;
    }
    lblRecordSite->setText(m_registry.getSiteName(record->site)
                           + numbers::formatNumber(record->site, u" (0)"));
    lblrecordUnit->setText(m_registry.getUnitName(record->unit)
                           + numbers::formatNumber(record->unit, u" (0)"));
    lblReadingDate->setText(activity::readingTime(*record));
    QString lines;
    for (const activity::Event &event : record->events)
        lines += activity::displayLine(event, m_registry) + u'\n';
    txtActivity->setPlainText(lines);
}

int FrameManager::shownNumber(const QLabel *label) const
{
    return numbers::readInt32(label->text()).value_or(0);
}

void FrameManager::showNumberedRecord(int n)
{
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
    if (count >= 1 && next <= count)
        showNumberedRecord(next);
}

void FrameManager::cmdPrevious_Click()
{
    const int count = shownNumber(lblRecordCount);
    const int previous = shownNumber(lblRecordNumber) - 1;
    if (previous >= 1 && previous <= count)
        showNumberedRecord(previous);
}

FrameManager::MediumOutcome FrameManager::saveActivityData(std::span<const std::uint8_t> read,
                                                           const ManagerMedium &medium)
{
    const bool fromIButton = std::holds_alternative<RomId>(medium);
    m_cardSize = fromIButton ? 0 : int(read.size());
    m_image->bytes.fill(0);
    std::copy_n(read.begin(), std::min(read.size(), m_image->bytes.size()), m_image->bytes.begin());
    const int count = activity::recordCount(*m_image);
    if (count < 1) {
        lblRecordNumber->setText(QStringLiteral("0"));
        lblRecordCount->setText(QStringLiteral("0"));
        txtActivity->setPlainText(QStringLiteral("No Data"));
        m_dialogs.beep();
        return MediumOutcome::Kept;
    }
    lblRecordNumber->setText(QStringLiteral("1"));
    lblRecordCount->setText(QString::number(count));
    showActivityRecord(1);

    const QString mediumName = fromIButton ? QStringLiteral("I-Button") : QStringLiteral("Card");
    if (!exportRecords()) {
        // The data exists only on the medium now: it must not be offered for clearing.
        m_dialogs.messageBox(QStringLiteral("The activity data was NOT saved to files.\r\n\r\n"
                                            "The %1 was left as it is.")
                                     .arg(mediumName),
                             QStringLiteral("Error"), MsgIcon::Exclamation);
        return MediumOutcome::Kept;
    }
    if (m_dialogs.messageBox(
                QStringLiteral("Data Saved to Files\r\n\r\nClear the %1?").arg(mediumName),
                QStringLiteral("Complete"), MsgIcon::None, MsgButtons::YesNo)
        != MsgAnswer::Yes)
        return MediumOutcome::Kept;

    // An empty medium: no records, the next record right after the header.
    MemoryImage &image = *m_image;
    image[16] = 0;
    image[17] = 0;
    image[18] = 1;
    image[19] = 0;
    if (const auto *rom = std::get_if<RomId>(&medium))
        return clearIButton(*rom);
    return clearCard(std::get<CardMark>(medium));
}

bool FrameManager::exportRecords()
{
    // One walk for all records: walking afresh to each record number takes
    // time in the square of their number, far too long on a medium that holds
    // thousands of tiny or empty records.
    bool allWritten = true;
    for (const activity::Record &record : activity::reachableRecords(*m_image, m_cardSize)) {
        QString error;
        if (!activity::writeActivityRecord(record, m_registry, m_dateFormat == u"US", m_dataFolder,
                                           &error)) {
            platform::reportError(m_dialogs, QStringLiteral("Error Writing Data Record to file : "),
                                  error);
            allWritten = false;
        }
    }
    return allWritten;
}

FrameManager::MediumOutcome FrameManager::clearCard(const CardMark &card)
{
    // The card may have been swapped while the question was open.
    if (m_cardReader.markCard() != card) {
        reportChangedMedium(m_dialogs, Medium::Card);
        return MediumOutcome::Kept;
    }
    constexpr int headerSize = 256;
    std::copy_n(m_image->bytes.begin(), headerSize, m_cardReader.cardBuffer.begin());
    // The reader confirms the transfer, not the chip's memory: read it back.
    const bool written = m_cardReader.writeCardBlock(0, headerSize - 1)
                         && m_cardReader.readCardBlock(0, headerSize - 1)
                         && std::equal(m_image->bytes.begin(), m_image->bytes.begin() + headerSize,
                                       m_cardReader.cardBuffer.begin());
    if (!written) {
        Q_EMIT statusChanged(QStringLiteral("Card Write ERROR"));
        m_dialogs.messageBox(QStringLiteral("Error Writing Smart Card"), QStringLiteral("Error"),
                             MsgIcon::Exclamation, MsgButtons::OkCancel);
        return MediumOutcome::ClearFailed;
    }
    Q_EMIT statusChanged(QStringLiteral("Card Write Complete"));
    m_dialogs.messageBox(QStringLiteral("Smart Card Programmed OK"), QStringLiteral("Card"),
                         MsgIcon::None);
    return MediumOutcome::Cleared;
}

FrameManager::MediumOutcome FrameManager::clearIButton(const RomId &rom)
{
    if (m_oneWireLink.presentRom() != rom) {
        reportChangedMedium(m_dialogs, Medium::IButton);
        return MediumOutcome::Kept;
    }
    (*m_image)[0] = imagekind::managerIButton;
    MediumOutcome outcome = MediumOutcome::Cleared;
    for (int address = 0; address < 256; address += OneWireLink::blockSize) {
        Q_EMIT progressChanged(address * 100 / 256);
        if (!m_oneWireLink.OWreset() || !m_oneWireLink.OWwriteblock(address, *m_image)) {
            m_dialogs.messageBox(QStringLiteral("Error writing I-Button"), QStringLiteral("Error"),
                                 MsgIcon::Exclamation);
            outcome = MediumOutcome::ClearFailed;
            break;
        }
    }
    Q_EMIT progressChanged(-1);
    return outcome;
}
