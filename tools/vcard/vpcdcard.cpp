/*
 * Serves a VirtualCard to vpcd over a loopback TCP connection on a thread of its own. insert
 * connects and starts serve, which answers length-prefixed messages until a transfer fails or the
 * card gives no response. pull shuts the socket down to wake that thread, joins it and closes the
 * socket. m_pulling tells a pull from a departure, so onLeft fires only for the latter.
 */
#include "vpcdcard.h"

#include "platform/simulated/virtualcard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Control codes vpcd sends as one-byte messages.
constexpr std::uint8_t powerOffCode = 0x00;
constexpr std::uint8_t powerOnCode = 0x01;
constexpr std::uint8_t resetCode = 0x02;
constexpr std::uint8_t atrCode = 0x04;

} // namespace

VpcdCard::VpcdCard(VirtualCard &card)
    : m_card(card)
{ }

// Joining here keeps the thread from running after the card reference is gone.
VpcdCard::~VpcdCard()
{
    pull();
}

void VpcdCard::setOnLeft(std::function<void()> onLeft)
{
    m_onLeft = std::move(onLeft);
}

bool VpcdCard::insert(int port, std::string &error)
{
    // Pulling first lets a second insert drop the earlier connection and thread.
    pull();
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_socket < 0
        || ::connect(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        error = "no vpcd reader on port " + std::to_string(port) + ": " + std::strerror(errno);
        pull();
        return false;
    }
    const int on = 1;
    ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_inserted = true;
    m_pulling = false;
    m_thread = std::thread(&VpcdCard::serve, this);
    return true;
}

void VpcdCard::pull()
{
    // Set before the shutdown so serve sees it when its receive fails and skips onLeft.
    m_pulling = true;
    // Shutting the connection down wakes the serving thread wherever it
    // waits, and takes the card out of the reader.
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    m_inserted = false;
}

void VpcdCard::serve()
{
    // The shutdown tells vpcd the card is out even when a fault ended serving; the descriptor
    // stays open for pull to close.
    while (serveOne()) { }
    ::shutdown(m_socket, SHUT_RDWR);
    m_inserted = false;
    if (!m_pulling && m_onLeft)
        m_onLeft();
}

// Answers one message from vpcd; false when the card leaves the reader.
bool VpcdCard::serveOne()
{
    std::array<std::uint8_t, 2> header {};
    if (!receive(header.data(), header.size()))
        return false;
    // Big-endian length: header 00 05 means five bytes follow.
    std::vector<std::uint8_t> message(std::size_t(header[0] << 8 | header[1]));
    if (!receive(message.data(), message.size()))
        return false;
    std::vector<std::uint8_t> reply;
    // A one-byte message is a control code. Power on and reset both call powerOn, only the ATR
    // code gets a reply, and unknown codes are ignored.
    if (message.size() == 1) {
        switch (message[0]) {
        case powerOffCode:
            m_card.powerOff();
            return true;
        case powerOnCode:
        case resetCode:
            m_card.powerOn();
            return true;
        case atrCode:
            reply = m_card.atr();
            break;
        default:
            return true;
        }
    } else {
        std::optional<std::vector<std::uint8_t>> response = m_card.process(message);
        // No response makes the card leave the reader without replying.
        if (!response)
            return false;
        reply = std::move(*response);
    }
    // The reply gets the same two-byte length prefix, e.g. 00 09 for nine bytes.
    reply.insert(reply.begin(), {std::uint8_t(reply.size() >> 8), std::uint8_t(reply.size())});
    return send(reply.data(), reply.size());
}

bool VpcdCard::receive(void *data, std::size_t size)
{
    auto *bytes = static_cast<std::uint8_t *>(data);
    for (std::size_t done = 0; done < size;) {
        const ssize_t got = ::recv(m_socket, bytes + done, size - done, 0);
        // recv returning 0 means vpcd closed the connection. An EINTR retries with done unchanged.
        if (got <= 0 && !(got < 0 && errno == EINTR))
            return false;
        done += std::size_t(std::max<ssize_t>(got, 0));
        // vpcd sends the length and the APDU in separate segments with
        // Nagle on: acknowledge at once, or every APDU waits for the
        // delayed acknowledgement.
        const int on = 1;
        ::setsockopt(m_socket, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    }
    return true;
}

bool VpcdCard::send(const std::uint8_t *data, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        // MSG_NOSIGNAL turns a closed connection into an error return rather than SIGPIPE.
        const ssize_t sent = ::send(m_socket, data + done, size - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        done += std::size_t(sent);
    }
    return true;
}
