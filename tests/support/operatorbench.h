#pragma once

// An SLE4442 card in a scripted reader and the registry files in a
// temporary folder: what the operator workflows work on, with what the card
// poll does when the card goes in.

#include "media/cardreader.h"
#include "media/mediasession.h"
#include "media/operatorcards.h"
#include "operator/operatorcard.h"
#include "platform/randomsource.h"
#include "registry/registry.h"
#include "support/fakememorycards.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <optional>

struct OperatorBench
{
    static constexpr int companyCode = 1234;
    using CardImage = std::array<std::int32_t, 257>;

    explicit OperatorBench(const QByteArray &cardList, const QByteArray &sites)
    {
        if (!cardList.isNull())
            QVERIFY(writeFile(registry.cardsFile(), cardList));
        QVERIFY(writeFile(registry.sitesFile(), sites));
        library.readers = {"Fake Reader"};
        library.connectResult = platform::cardresult::success;
        library.cardTypeAttribute = 6;
        library.memory.assign(256, 0xFF);
        reader.initCardReader();
        reader.connectCard();
    }

    // What the card poll does with the card in the reader before it opens
    // the panel: read it, mark it, present the PSC its record names.
    void presentBlankCard()
    {
        readCard();
        cards.presentCardPIN(operatorcard::blankPSC);
    }
    void presentOperatorCard()
    {
        readCard();
        QVERIFY(cards.decodeSLEcard());
        cards.presentCardPIN(state.cardPIN);
    }

    // Puts an operator record on the card, as an earlier programming did.
    void programCard(int site, int number, int flags)
    {
        CardImage image;
        image.fill(0xFF);
        RandomSource seeds(number);
        operatorcard::drawSeedsAndPsc(image, seeds);
        operatorcard::layOutRecord(image, companyCode, site, number, flags);
        std::copy(image.begin(), image.begin() + 256, library.memory.begin());
    }

    std::optional<operatorcard::Identity> cardIdentity() const
    {
        CardImage image {};
        std::copy(library.memory.begin(), library.memory.begin() + 256, image.begin());
        return operatorcard::readRecord(image);
    }

    void expectProgramming(platform::MsgAnswer answer = platform::MsgAnswer::Ok)
    {
        dialogs.expectMessage(QStringLiteral("Programme Smart Card ?"), QStringLiteral("Confirm"),
                              platform::MsgIcon::None, platform::MsgButtons::OkCancel, answer);
        if (answer == platform::MsgAnswer::Ok)
            dialogs.expectMessage(QStringLiteral("Smart Card Programmed OK"),
                                  QStringLiteral("Card"), platform::MsgIcon::None);
    }

    QByteArray cardsFile() const { return readFile(registry.cardsFile()); }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RandomSource random {7};
    FakeMemoryCards library;
    CardReader reader {library, library, dialogs};
    Registry registry {dir.path(), dialogs, random};
    OperatorCardState state;
    OperatorCards cards {reader, dialogs, random, state};
    MediaSession session;

private:
    void readCard()
    {
        state.cardInserted = true;
        reader.readSLEBlock(0, 256);
        state.cardMark = reader.markCard();
    }
};
