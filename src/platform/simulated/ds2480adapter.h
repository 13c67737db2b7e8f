#pragma once

#include <QObject>

#include <cstdint>
#include <optional>

class IButton;

// A DS2480B serial 1-Wire line driver with at most one iButton on its bus,
// byte for byte as the serial line sees it: the first byte after power-up
// calibrates and gets no answer; in command mode E1 enters data mode and the
// reset commands answer presence, no presence or short; in data mode each
// byte goes on the bus and is answered, E3 returns to command mode and E3 E3
// puts E3 itself on the bus. In command mode E3 changes nothing, and the
// other commands the program never sends are ignored. Every byte gets at
// most one answer; how and when answers travel is the line's business.
class Ds2480Adapter : public QObject
{
    Q_OBJECT
public:
    explicit Ds2480Adapter(QObject *parent = nullptr);

    // Puts an iButton on the bus (taking off the one there), or takes it
    // off. The iButton stays the caller's.
    void touch(IButton &button);
    void remove();
    IButton *iButton() const { return m_button; }

    // Faults on demand. leaveAfter: the iButton leaves the bus once n more
    // bytes have been exchanged with it (-1: it stays); counting only the
    // bytes of its memory functions, it stays through any number of ROM
    // reads, as the polls make them. bounceAfter: the
    // same, but its contact comes back for the next reset pulse, as when an
    // iButton wobbles in the reader. silent: the adapter takes bytes and
    // never answers. shorted: the bus is held low. alarming: the iButton on
    // the bus answers resets with an alarming presence pulse.
    enum class Counted { BusBytes, FunctionBytes };
    void leaveAfter(int busBytes, Counted counted = Counted::BusBytes);
    void bounceAfter(int busBytes);
    void setSilent(bool silent) { m_silent = silent; }
    void setShorted(bool shorted) { m_shorted = shorted; }
    void setAlarming(bool alarming) { m_alarming = alarming; }

    // As when the port has just powered the chip: command mode, waiting for
    // the calibration byte.
    void powerUp() { m_mode = Mode::Calibration; }

    // The answer to one byte from the program, if the adapter gives one.
    std::optional<std::uint8_t> take(std::uint8_t byte);

Q_SIGNALS:
    void iButtonLeft();

private:
    std::optional<std::uint8_t> commandByte(std::uint8_t byte);
    std::uint8_t busByte(std::uint8_t byte);
    void loseContact();

    enum class Mode { Calibration, Command, Data, DataEscape };

    IButton *m_button = nullptr;
    int m_leaveAfter = -1;
    Counted m_counted = Counted::BusBytes;
    bool m_bounce = false; // the leaving iButton comes back at the next reset
    bool m_outOfContact = false;
    bool m_silent = false;
    bool m_shorted = false;
    bool m_alarming = false;
    Mode m_mode = Mode::Calibration;
};
