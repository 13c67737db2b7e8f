#pragma once

#include <QString>

class CardReader;
class IButtonPoll;
class OneWireLink;

// What the program sees of its readers, in a text for support requests:
// every reader the smart-card service lists, with its state, the ATR of a
// card in it and what the program takes that card for; the I-Button
// adapter's port, its state and the last I-Button seen. Reasons are the
// ones the polls gave, so the text says what the screen said.
struct ReadersView
{
    CardReader &cardReader;
    QString cardReason; // why no card reader can be used; empty while one can
    bool cardsOn;
    OneWireLink &link;
    const IButtonPoll &iButtonPoll;
    bool iButtonsOn;
};

QString readersReport(const ReadersView &view);
