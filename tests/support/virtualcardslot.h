#pragma once

#include <cstdint>
#include <memory>

class VirtualCard;
class VpcdCard;

// Reader "Virtual PCD 00 00" as the device tests use it: a card goes in or
// out, and the call returns once pcscd has seen it happen.
class VirtualCardSlot
{
public:
    static constexpr const char *readerName = "Virtual PCD 00 00";

    VirtualCardSlot();
    ~VirtualCardSlot();
    VirtualCardSlot(const VirtualCardSlot &) = delete;
    VirtualCardSlot &operator=(const VirtualCardSlot &) = delete;

    bool insert(VirtualCard &card);
    bool pull();

private:
    // Waits on pcscd's reader events, with a time-out.
    bool waitForCard(bool present);

    std::intptr_t m_context = 0;
    std::unique_ptr<VpcdCard> m_card;
};
