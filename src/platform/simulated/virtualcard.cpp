/*
 * Plays a memory card answering a reader's class-FF commands. process() counts each command under
 * the mutex and lets commandPullsCard() decide whether a simulated pull eats it. Otherwise
 * answer() checks the header and dispatches to the read, write, PSC and security-memory handlers.
 * A card type must be selected (INS A4) before any other command works, and both power cycles and
 * a new selection clear that selection and any accepted PSC. The public accessors let the
 * inspecting side change memory, ATR, PSC, tries and faults under the same mutex.
 */
#include "virtualcard.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

using Bytes = VirtualCard::Bytes;

const Bytes ok {0x90, 0x00};
const Bytes wrongLength {0x67, 0x00};
const Bytes securityNotSatisfied {0x69, 0x82};
const Bytes conditionsNotSatisfied {0x69, 0x85};
const Bytes wrongParameters {0x6B, 0x00};
const Bytes unknownInstruction {0x6D, 0x00};
const Bytes unknownClass {0x6E, 0x00};
const Bytes noPreciseDiagnosis {0x6F, 0x00};

// Memory size of SLE4442 and processor cards; only I2C cards take the capacity given.
constexpr int sleSize = 256;

// Readers report no answer-to-reset of an I2C chip's own; what they show
// differs from reader to reader.
Bytes i2cAtr(int capacity)
{
    switch (capacity) {
    case 8192:
        return {0x3B, 0x04, 0x49, 0x32, 0x43, 0x2E};
    case 16384:
        return {0x3B, 0x02, 0x53, 0x01};
    case 32768:
        return {0x3B, 0x00};
    default:
        return {0x3B, 0x04, 0x92, 0x23, 0x10, 0x91};
    }
}

Bytes initialAtr(VirtualCard::Kind kind, int capacity)
{
    switch (kind) {
    case VirtualCard::Kind::Sle4442:
        return {0x3B, 0x04, 0xA2, 0x13, 0x10, 0x91};
    case VirtualCard::Kind::Processor:
        return {0x3B, 0x02, 0x14, 0x50};
    case VirtualCard::Kind::I2c:
        break;
    }
    return i2cAtr(capacity);
}

Bytes withStatus(Bytes data, const Bytes &status)
{
    data.insert(data.end(), status.begin(), status.end());
    return data;
}

} // namespace

VirtualCard::VirtualCard(Kind kind, int capacity)
    : m_kind(kind)
    , m_memory(std::size_t(kind == Kind::I2c ? capacity : sleSize), 0xFF)
    , m_atr(initialAtr(kind, capacity))
{ }

Bytes VirtualCard::memory() const
{
    const std::lock_guard lock(m_mutex);
    return m_memory;
}

void VirtualCard::setMemory(int address, const Bytes &bytes)
{
    const std::lock_guard lock(m_mutex);
    // Addresses wrap modulo the memory size, so on a 256-byte card writing 3 bytes at 255 fills
    // bytes 255, 0 and 1.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        m_memory[(std::size_t(address) + i) % m_memory.size()] = bytes[i];
}

bool VirtualCard::loadImage(const std::string &path, std::string &error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    const Bytes image {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (image.size() > std::size_t(capacity())) {
        error = path + " holds more bytes than the card";
        return false;
    }
    setMemory(0, image);
    return true;
}

bool VirtualCard::saveImage(const std::string &path, std::string &error) const
{
    const Bytes image = memory();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(image.data()), std::streamsize(image.size()));
    file.close();
    // Checked after close() so that a failed open, write or flush all show up in the stream's
    // state.
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

Bytes VirtualCard::atr() const
{
    const std::lock_guard lock(m_mutex);
    return m_atr;
}

void VirtualCard::setAtr(const Bytes &atr)
{
    const std::lock_guard lock(m_mutex);
    m_atr = atr;
}

VirtualCard::Code VirtualCard::psc() const
{
    const std::lock_guard lock(m_mutex);
    return m_psc;
}

void VirtualCard::setPsc(const Code &code)
{
    const std::lock_guard lock(m_mutex);
    m_psc = code;
}

int VirtualCard::triesLeft() const
{
    const std::lock_guard lock(m_mutex);
    return m_triesLeft;
}

void VirtualCard::setTriesLeft(int tries)
{
    const std::lock_guard lock(m_mutex);
    // Out-of-range counts are pulled into 0..3: 5 becomes 3 and -1 becomes 0.
    m_triesLeft = std::clamp(tries, 0, 3);
}

void VirtualCard::protectByte(int address)
{
    const std::lock_guard lock(m_mutex);
    // at() throws std::out_of_range for addresses from 32 on, since only the first 32 bytes can be
    // protected.
    m_protected.at(std::size_t(address)) = true;
}

void VirtualCard::pullAfterWrites(int writes, PullMoment moment)
{
    const std::lock_guard lock(m_mutex);
    m_writesBeforePull = writes;
    m_pullMoment = moment;
}

void VirtualCard::failReads(bool fail)
{
    const std::lock_guard lock(m_mutex);
    m_failReads = fail;
}

int VirtualCard::apduCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_apduCount;
}

void VirtualCard::powerOff()
{
    const std::lock_guard lock(m_mutex);
    // Power gone: an SLE4442 forgets an accepted PSC, the reader its mode.
    m_codeAccepted = false;
    m_typeSelected = false;
}

void VirtualCard::powerOn()
{
    powerOff();
}

std::optional<Bytes> VirtualCard::process(const Bytes &apdu)
{
    const std::lock_guard lock(m_mutex);
    ++m_apduCount;
    // The command is answered normally unless it is the pulled one; a pulled command still counts
    // in apduCount().
    if (!commandPullsCard(apdu))
        return answer(apdu);
    // AfterWrite lets the card act on the command and throws away only the response; BeforeWrite
    // skips the command entirely.
    if (m_pullMoment == PullMoment::AfterWrite)
        answer(apdu);
    return std::nullopt;
}

bool VirtualCard::commandPullsCard(const Bytes &apdu)
{
    // Only class-FF memory writes (D0) and PSC changes (D2) count, and the countdown runs on them
    // even if answer() later rejects them.
    const bool write = apdu.size() >= 2 && apdu[0] == 0xFF && (apdu[1] == 0xD0 || apdu[1] == 0xD2);
    if (!m_writesBeforePull || !write)
        return false;
    // The countdown stays at zero, so every later write is pulled too until pullAfterWrites() is
    // called again. For example, after pullAfterWrites(2) the first two writes are answered and
    // the third is pulled.
    if (*m_writesBeforePull == 0)
        return true;
    --*m_writesBeforePull;
    return false;
}

Bytes VirtualCard::answer(const Bytes &apdu)
{
    if (apdu.size() < 4)
        return wrongLength;
    // A processor card, or any class other than FF, refuses the memory-card commands outright.
    if (m_kind == Kind::Processor || apdu[0] != 0xFF)
        return unknownClass;
    const std::uint8_t ins = apdu[1];
    const int p1 = apdu[2];
    const int p2 = apdu[3];
    // Byte 4 is Lc for a write and Le for a read. dataFits holds when exactly Lc data bytes
    // follow, so a PSC command is 5 + 3 = 8 bytes.
    const int lc = apdu.size() > 4 ? apdu[4] : 0;
    const bool dataFits = apdu.size() == std::size_t(lc) + 5;
    // The SLE4442 addresses with P2 only (P1 must be 0). An I2C card takes P1 as the high byte, so
    // P1 = 01 with P2 = 20 gives 0x0120, which is 288.
    const int address = m_kind == Kind::Sle4442 ? p2 : (p1 << 8 | p2);

    if (ins == 0xA4) {
        if (!dataFits || lc != 1)
            return wrongLength;
        const std::uint8_t type = apdu[5];
        const bool fits = m_kind == Kind::Sle4442 ? type == 0x06 : (type == 0x01 || type == 0x02);
        // Selecting powers the card down and up.
        m_codeAccepted = false;
        m_typeSelected = fits;
        return fits ? ok : Bytes {0x6A, 0x81};
    }
    if (!m_typeSelected)
        return conditionsNotSatisfied;
    if (m_kind == Kind::Sle4442 && p1 != 0)
        return wrongParameters;

    switch (ins) {
    case 0xB0:
        if (apdu.size() != 5)
            return wrongLength;
        return read(address, lc == 0 ? 256 : lc);
    case 0xD0:
        if (!dataFits || lc == 0)
            return wrongLength;
        return write(address, apdu.data() + 5, lc);
    case 0x20:
        if (m_kind != Kind::Sle4442 || !dataFits || lc != 3)
            return m_kind == Kind::Sle4442 ? wrongLength : unknownInstruction;
        return presentCode(apdu.data() + 5);
    case 0xD2:
        if (m_kind != Kind::Sle4442 || !dataFits || lc != 3)
            return m_kind == Kind::Sle4442 ? wrongLength : unknownInstruction;
        return changeCode(apdu.data() + 5);
    case 0xB1:
        return m_kind == Kind::Sle4442 ? securityMemory() : unknownInstruction;
    default:
        return unknownInstruction;
    }
}

Bytes VirtualCard::read(int address, int count) const
{
    if (m_failReads)
        return noPreciseDiagnosis;
    const std::size_t size = m_memory.size();
    // An SLE4442 read may not run past the end, whereas an I2C read wraps: 4 bytes at 8190 of an
    // 8192-byte card give bytes 8190, 8191, 0 and 1.
    if (m_kind == Kind::Sle4442 && std::size_t(address) + std::size_t(count) > size)
        return wrongParameters;
    Bytes data;
    for (int i = 0; i < count; ++i)
        data.push_back(m_memory[std::size_t(address + i) % size]);
    return withStatus(data, ok);
}

Bytes VirtualCard::write(int address, const std::uint8_t *bytes, int count)
{
    const std::size_t size = m_memory.size();
    if (m_kind == Kind::I2c) {
        for (int i = 0; i < count; ++i)
            m_memory[std::size_t(address + i) % size] = bytes[i];
        return ok;
    }
    if (std::size_t(address) + std::size_t(count) > size)
        return wrongParameters;
    // The chip ignores writes before an accepted PSC and writes to protected
    // bytes; the reader cannot tell and answers 90 00 all the same.
    for (int i = 0; i < count; ++i) {
        const std::size_t at = std::size_t(address) + std::size_t(i);
        // m_protected covers only the first 32 addresses; later bytes are always writable once the
        // PSC is accepted.
        if (m_codeAccepted && !(at < m_protected.size() && m_protected[at]))
            m_memory[at] = bytes[i];
    }
    return ok;
}

Bytes VirtualCard::presentCode(const std::uint8_t *code)
{
    // A locked card compares nothing and answers 90 00, its counter byte being 00 by then.
    if (m_triesLeft == 0)
        return {0x90, 0x00};
    if (std::equal(m_psc.begin(), m_psc.end(), code)) {
        m_triesLeft = 3;
        m_codeAccepted = true;
    } else {
        // For example, from 3 tries a wrong code leaves 2, and the answer is 90 03.
        --m_triesLeft;
        m_codeAccepted = false;
    }
    return {0x90, errorCounterBits()};
}

Bytes VirtualCard::changeCode(const std::uint8_t *code)
{
    if (!m_codeAccepted)
        return securityNotSatisfied;
    std::copy_n(code, 3, m_psc.begin());
    return ok;
}

Bytes VirtualCard::securityMemory() const
{
    Bytes data {errorCounterBits()};
    for (const std::uint8_t byte : m_psc)
        data.push_back(m_codeAccepted ? byte : 0x00);
    return withStatus(data, ok);
}

std::uint8_t VirtualCard::errorCounterBits() const
{
    // One bit per try left: 111, 011, 001, 000.
    return std::uint8_t((1u << m_triesLeft) - 1);
}
