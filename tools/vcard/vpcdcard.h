#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class VirtualCard;

// Puts a virtual card into a vpcd reader: the card is in the reader while
// its TCP connection to vpcd is open. Reader "Virtual PCD 00 00" listens on
// port 35963, "Virtual PCD 00 01" on 35964. The card is served on a thread
// of its own, since the program that talks to it blocks in pcsc-lite.
class VpcdCard
{
public:
    static constexpr int firstReaderPort = 35963;

    explicit VpcdCard(VirtualCard &card);
    ~VpcdCard();
    VpcdCard(const VpcdCard &) = delete;
    VpcdCard &operator=(const VpcdCard &) = delete;

    // Called on the serving thread when the card leaves the reader by
    // itself: pulled by a fault, or vpcd went away.
    void setOnLeft(std::function<void()> onLeft);

    bool insert(int port, std::string &error);
    void pull();
    bool inserted() const { return m_inserted; }

private:
    void serve();
    bool serveOne();
    bool receive(void *data, std::size_t size);
    bool send(const std::uint8_t *data, std::size_t size);

    VirtualCard &m_card;
    std::function<void()> m_onLeft;
    int m_socket = -1;
    std::atomic<bool> m_inserted = false;
    std::atomic<bool> m_pulling = false;
    std::thread m_thread;
};
