#pragma once

#include "platform/memorycardlibrary.h"

#include <QByteArrayList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {
class Dialogs;
}

// What tells the card in the reader from any other: the reader's count of
// insertions and removals when it went in, and its first bytes.
struct CardMark
{
    static constexpr int headerSize = 64;
    std::uint32_t insertion = 0;
    std::array<std::uint8_t, headerSize> header {};
    bool operator==(const CardMark &) const = default;
};

// One reader the smart-card service lists, as it is now.
struct ListedReader
{
    QString name;
    platform::CardResult result = platform::cardresult::success; // of asking its state
    platform::ReaderStatus status;
};

// The card reader service: one PC/SC context, one memory-card context on
// the first suitable reader, one connection to the card in it, and byte
// range reads and writes, PSC presentation and PSC change on top of it.
// Card operations report through their results only; the caller chooses the
// message.
class CardReader
{
public:
    // Largest range one I2C read or write may span.
    static constexpr int maxBlock = 32768;
    static constexpr int sleSize = 256;

    // scm serves every reader but those named with both "SCM" and
    // "CHIPDRIVE", which chipdrive serves.
    CardReader(platform::MemoryCardLibrary &scm, platform::MemoryCardLibrary &chipdrive,
               platform::Dialogs &dialogs);
    // Shuts the reader down if it is still open.
    ~CardReader();
    CardReader(const CardReader &) = delete;
    CardReader &operator=(const CardReader &) = delete;

    bool initCardReader();
    bool shutdownCardReader();
    // Lets go of whatever context is left and looks for a reader afresh:
    // a reader plugged in, or a smart-card service started, since.
    bool restartCardReader();
    // A reader was initialised and has not been lost since.
    bool readerReady() const { return m_ready; }
    // What made the last initialisation or connect fail (0 when nothing
    // did), to tell the user why; platform::cardReaderReason words it.
    platform::CardResult lastFault() const { return m_fault; }
    bool connectCard();
    platform::CardResult getCardAttrib(platform::CardHandle handle, std::uint32_t attribute,
                                       std::int32_t &value);
    bool readCardBlock(int first, int last);
    bool writeCardBlock(int first, int last);
    bool readSLEBlock(int first, int end);
    bool writeSLEBlock(int first, int last);
    bool verifyPIN(int b1, int b2, int b3);
    bool changePIN(int old1, int old2, int old3, int new1, int new2, int new3);
    // The tries an SLE4442 has left at presenting its PSC (3 down to 0,
    // locked); nothing when its error counter cannot be read.
    std::optional<int> pinTriesLeft();
    // 0 while the card found by the last connect is still in the reader.
    platform::CardResult waitForCardState(std::uint32_t &state);
    // The card-type attribute of the connected card: 0 while it answers.
    platform::CardResult connectedCardAttribute();
    // The reader's count of insertions and removals when the card found by
    // the last connect went in: another card, another count.
    std::uint32_t cardInsertion() const { return m_insertion; }
    // The connected card's mark, read now; nothing when the card has gone
    // or cannot be read. An action that asks a question before it writes
    // compares the marks taken before and after it, and the card buffers
    // are left alone.
    std::optional<CardMark> markCard();

    // Every reader the service lists now, with its state; none while no
    // context is open.
    std::vector<ListedReader> listedReaders();

    const QString &readerName() const { return m_readerName; }
    bool chipdriveReader() const { return m_chipdriveReader; }
    // 0 no card, 1 card present but not usable, 2 I2C memory card, 3 SLE4442.
    int cardType() const { return m_cardType; }
    // Counts the card as absent until the next connect describes it again.
    void forgetCard() { m_cardType = 0; }
    int cardSize() const { return m_cardSize; }

    // Image of an I2C card by card address; reads fill it, writes take their
    // bytes from it.
    std::array<std::uint8_t, 65537> cardBuffer {};
    // Image of an SLE4442 card's main memory by card address, one byte value
    // per entry.
    std::array<std::int32_t, sleSize + 1> cardData {};

private:
    platform::MemoryCardLibrary &library();
    bool tryReader(const QByteArray &name);
    bool listedReaderFound();
    QByteArrayList readerNames(platform::CardResult &listed);
    void noteConnectResult(platform::CardResult connected);

    platform::MemoryCardLibrary &m_scm;
    platform::MemoryCardLibrary &m_chipdrive;
    platform::Dialogs &m_dialogs;
    platform::CardHandle hSCardContext = 0;
    platform::CardHandle hMCardContext = 0;
    platform::CardHandle hMCard = 0;
    QString m_readerName;
    bool m_chipdriveReader = false;
    int m_cardType = 0;
    int m_cardSize = 0;
    std::uint32_t m_insertion = 0;
    bool m_ready = false;
    bool m_oldDriverTold = false;
    platform::CardResult m_fault = platform::cardresult::success;
};
