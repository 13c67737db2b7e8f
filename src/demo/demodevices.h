#pragma once

#include <QDate>
#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class IButton;
class Registry;
class VirtualCard;
struct SimulatedReaders;

// The media of the demo and the simulated readers they go in: blank cards
// of every size, a setup, installer, manager and operator card, and
// I-Buttons for an operator, a blank one, a setup and a manager one. Each
// medium is made once, filled with what the program itself would have put
// on it, and keeps what the program writes to it when it is taken out. At
// most one card is in the card reader and one I-Button on the adapter.
class DemoDevices : public QObject
{
    Q_OBJECT
public:
    enum class Card {
        Blank64K,
        Blank128K,
        Blank256K,
        Blank512K,
        BlankSle4442,
        Setup,
        Installer,
        Manager,
        Operator,
    };
    enum class IButtonMedium { Operator, BlankMemory, Setup, Manager };
    static constexpr int cardCount = 9;
    static constexpr int iButtonCount = 4;

    // The media are filled for the registry and company as they are now;
    // the manager media hold the month before today.
    DemoDevices(SimulatedReaders &readers, const Registry &registry, qint32 companyCode,
                QDate today = QDate::currentDate(), QObject *parent = nullptr);
    ~DemoDevices() override;

    static QString cardName(Card card);
    static QString iButtonName(IButtonMedium medium);

    // Puts the card in the reader, taking out the one there.
    void insertCard(Card card);
    void removeCard();
    std::optional<Card> cardInReader() const { return m_cardIn; }
    // Puts the I-Button on the adapter, taking off the one there.
    void touchIButton(IButtonMedium medium);
    void removeIButton();
    std::optional<IButtonMedium> iButtonOnReader() const { return m_iButtonOn; }

    // The next medium that moves more than this many bytes of its memory
    // leaves its reader part-way: a card in the middle of a memory read or
    // write, an I-Button after that many bytes of its memory functions (the
    // polls' ROM reads do not count). Once one has left, the fault is spent.
    void pullPartWay(int bytes);
    void keepMediaIn();
    std::optional<int> pullAfterBytes() const { return m_pullAfterBytes; }

    VirtualCard &card(Card card) const;
    IButton &iButton(IButtonMedium medium) const;

Q_SIGNALS:
    // A medium went in or out, by the person or by the fault.
    void changed();

private:
    void makeCards(const Registry &registry, qint32 companyCode, QDate today);
    void makeIButtons(const Registry &registry, qint32 companyCode, QDate today);

    SimulatedReaders &m_readers;
    std::array<std::unique_ptr<VirtualCard>, cardCount> m_cards;
    std::array<std::unique_ptr<IButton>, iButtonCount> m_iButtons;
    std::optional<Card> m_cardIn;
    std::optional<IButtonMedium> m_iButtonOn;
    std::optional<int> m_pullAfterBytes;
};
