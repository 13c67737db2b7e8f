#pragma once

#include <QString>

#include <optional>

class CardReader;
struct MemoryImage;

// What a card check found and what the screens are to show for it.
struct CardCheck
{
    bool i2cCard = false; // a usable I2C memory card is in the reader
    std::optional<QString> status; // new status line text; none leaves it as it was
    bool cardButtonsEnabled = false; // "Make Setup Card", "Make Read Setup Card", "Read Card"
    bool closeOperatorPanel = false; // no card: the operator card panel closes
    int cardType = -1; // what the reader found; -1 when it could not be asked
};

// Connects to the card in the reader and tells whether it is an I2C memory
// card. With msgON the card is described in the status text and the card
// buttons are enabled for it; without, only the result matters.
CardCheck checkCards(CardReader &reader, bool msgON, bool iButtonON);

struct CardImageRead
{
    bool read = false; // the image was read and copied; decode it
    QString status;
};

// Reads card addresses 0..511 into the memory image. On a failed read the
// image keeps its contents and the status says so; otherwise the status is
// the caller's text.
CardImageRead readCardImage(CardReader &reader, MemoryImage &image, const QString &text);
