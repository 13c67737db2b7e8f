#pragma once

#include "platform/memorycardlibrary.h"

#include <QByteArrayList>
#include <QStringList>

#include <vector>

// A memory-card library whose machine the test describes: the readers it
// lists, the results its calls give, the card's memory. It records every
// call it receives, by name and with its main argument.
class FakeMemoryCards final : public platform::MemoryCardLibrary
{
public:
    FakeMemoryCards();

    // The machine.
    platform::CardResult establishResult = platform::cardresult::success;
    QByteArrayList readers;
    QByteArrayList refusedReaders; // MCardInitialize fails on these
    platform::CardResult connectResult = platform::cardresult::noSmartcard;
    std::uint32_t insertions = 0; // the reader's count of cards put in and taken out
    platform::CardResult attributeResult = platform::cardresult::success;
    std::uint32_t cardTypeAttribute = 0;
    std::vector<std::uint8_t> atr; // of the card in the reader
    platform::CardResult memoryResult = platform::cardresult::success;
    platform::CardResult writeResult = platform::cardresult::success; // reads still work
    bool writesLost = false; // writes answer success and change nothing, as on a worn chip
    platform::CardResult pinResult = platform::cardresult::success;
    std::vector<std::uint8_t> memory; // 65536 bytes, by card address
    std::uint8_t errorCounter = 0x07; // an SLE4442's, one bit per PSC try left

    // What the program did.
    QStringList calls;
    std::vector<std::uint8_t> lastPin;

    // The calls that reach the card: reads, writes, PIN presentations.
    int cardAccesses() const;

    platform::CardResult SCardEstablishContext(std::uint32_t scope,
                                               platform::CardHandle &context) override;
    platform::CardResult SCardListReadersA(platform::CardHandle context, char *buffer,
                                           std::uint32_t &length) override;
    platform::CardResult SCardReleaseContext(platform::CardHandle context) override;
    platform::CardResult SCardGetStatusChangeA(platform::CardHandle context, const char *readerName,
                                               platform::ReaderStatus &status) override;
    platform::CardResult MCardInitialize(platform::CardHandle scardContext, const char *readerName,
                                         platform::CardHandle &mcardContext,
                                         std::uint32_t &version) override;
    platform::CardResult MCardShutdown(platform::CardHandle mcardContext) override;
    platform::CardResult MCardConnect(platform::CardHandle mcardContext, std::uint32_t connectMode,
                                      std::uint8_t cardType, platform::CardHandle &card) override;
    platform::CardResult MCardDisconnect(platform::CardHandle card,
                                         std::uint32_t disposition) override;
    platform::CardResult MCardGetAttrib(platform::CardHandle card, std::uint32_t attribute,
                                        std::uint8_t *buffer, std::uint32_t &length) override;
    platform::CardResult MCardReadMemory(platform::CardHandle card, std::uint8_t zone,
                                         std::uint32_t offset, std::uint8_t *buffer,
                                         std::uint32_t &length) override;
    platform::CardResult MCardWriteMemory(platform::CardHandle card, std::uint8_t zone,
                                          std::uint32_t offset, const std::uint8_t *bytes,
                                          std::uint32_t &length) override;
    platform::CardResult MCardVerifyPIN(platform::CardHandle card, std::uint8_t pinId,
                                        const std::uint8_t *pin, std::uint8_t length) override;
    platform::CardResult MCardChangePIN(platform::CardHandle card, std::uint8_t pinId,
                                        const std::uint8_t *oldPin, std::uint8_t oldLength,
                                        const std::uint8_t *newPin,
                                        std::uint8_t newLength) override;
    platform::CardResult MCardWaitForCardState(platform::CardHandle mcardContext,
                                               std::uint32_t expectedState, std::uint32_t &state,
                                               std::uint32_t timeoutMs) override;

private:
    // Handles this fake gave out and has not taken back.
    bool open(platform::CardHandle handle) const;

    std::vector<platform::CardHandle> m_open;
    platform::CardHandle m_nextHandle = 100;
    std::uint32_t m_connectedInsertion = 0; // insertions when the last connect went through
};
