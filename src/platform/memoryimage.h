#pragma once

#include <array>
#include <cstdint>

// The one image buffer that carries every setup, installer and manager image
// between the screens, the files and the media: one byte per medium address,
// addresses 0..65536. Bytes 0..511 hold a setup or installer image, 0..255 a
// manager header, the higher addresses activity data. Holding uint8_t keeps
// every entry within 0..255 by construction.
struct MemoryImage
{
    static constexpr int size = 65537;

    std::uint8_t &operator[](int address) { return bytes.at(std::size_t(address)); }
    std::uint8_t operator[](int address) const { return bytes.at(std::size_t(address)); }

    std::array<std::uint8_t, size> bytes {};
};
