/*
 * Turns a card reader's answer into what the screens show. checkCards connects and reads the card
 * type. It maps 0 (none), 1 (wrong type) and 2 (I2C) to a status line and flags, and any other
 * type to a reader status error. readCardImage copies the first setupImageSize bytes that the
 * reader read into a memory image.
 */
#include "cardcheck.h"

#include "cardreader.h"
#include "platform/medium.h"
#include "platform/memoryimage.h"

#include <algorithm>

namespace {

QString i2cCardName(int cardSize)
{
    // Sizes other than the four known ones get the general name.
    switch (cardSize) {
    case 8192:
        return QStringLiteral("64K I2C smart card");
    case 16384:
        return QStringLiteral("128K I2C smart card");
    case 32768:
        return QStringLiteral("256K I2C smart card");
    case 65536:
        return QStringLiteral("512K I2C smart card");
    default:
        return QStringLiteral("I2C smart card");
    }
}

} // namespace

CardCheck checkCards(CardReader &reader, bool msgON, bool iButtonON)
{
    CardCheck check;
    // On a failed connection cardType stays -1 and every flag stays false.
    if (!reader.connectCard()) {
        check.status = QStringLiteral("Card Reader Error");
        return check;
    }
    check.cardType = reader.cardType();
    switch (check.cardType) {
    case 0:
        check.status = iButtonON ? QStringLiteral("No card or I-Button inserted")
                                 : QStringLiteral("No card inserted");
        check.closeOperatorPanel = true;
        break;
    case 1:
        // Without msgON a wrong card sets no status, so the previous line stays.
        if (msgON)
            check.status = QStringLiteral("Invalid Card Type");
        break;
    case 2:
        if (msgON)
            check.status = i2cCardName(reader.cardSize());
        check.cardButtonsEnabled = msgON;
        check.i2cCard = true;
        break;
    default:
        check.status = QStringLiteral("Invalid Card Reader status");
        break;
    }
    return check;
}

CardImageRead readCardImage(CardReader &reader, MemoryImage &image, const QString &text)
{
    // The copy below relies on this read having filled at least setupImageSize bytes of
    // cardBuffer.
    if (!reader.readCardBlock(0, setupImageSize - 1))
        return {false, QStringLiteral("Card Read ERROR")};
    std::copy_n(reader.cardBuffer.begin(), setupImageSize, image.bytes.begin());
    return {true, text};
}
