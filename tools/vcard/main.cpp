// vcard: puts a virtual memory card into a vpcd reader until told to pull it.
//
//   vcard --type i2c-32k --image setup.bin
//
// Type "pull" to take the card out, "insert" to put it back, "quit" (or
// Ctrl-C) to pull it and stop. See --help for the card kinds and faults.

#include "platform/simulated/virtualcard.h"
#include "vpcdcard.h"

#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace {

// Signals and the card's own departure reach the main loop through a pipe.
int eventPipe[2] = {-1, -1};
// Only cardLeftEvent keeps the main loop running; any other byte read from the pipe ends it.
constexpr char interruptEvent = 'i';
constexpr char cardLeftEvent = 'l';

// Writing a byte to a pipe is allowed in a signal handler, unlike printing or pulling the card, so
// the main loop does that work instead.
void onSignal(int)
{
    [[maybe_unused]] const auto written = ::write(eventPipe[1], &interruptEvent, 1);
}

// The defaults match "--type i2c-32k --reader 0". psc and pullAfterWrites stay unset unless given,
// leaving the card as constructed.
struct Options
{
    VirtualCard::Kind kind = VirtualCard::Kind::I2c;
    int capacity = 32768;
    int reader = 0;
    std::string image;
    std::string save;
    std::optional<VirtualCard::Code> psc;
    std::optional<int> pullAfterWrites;
    bool failReads = false;
};

const char usage[] = R"(usage: vcard [options]
  --type KIND             i2c-8k, i2c-16k, i2c-32k (default), i2c-64k, sle4442, processor
  --image FILE            card contents from FILE (from address 0)
  --save FILE             write the card contents to FILE whenever it is pulled
  --reader N              0 (default) for "Virtual PCD 00 00", 1 for "Virtual PCD 00 01"
  --psc HHHHHH            the SLE4442 code, six hex digits (default FFFFFF)
  --pull-after-writes N   pull the card out in the middle of write command N+1
  --fail-reads            every read command fails
Commands on standard input: pull, insert, quit (Ctrl-C also quits).
)";

// Every option but --fail-reads takes the next argument as its value. An unknown option, a missing
// value or a value outside the accepted forms returns nullopt, and main prints usage and exits
// with 2. A later option overrides an earlier one.
std::optional<Options> parse(int argc, char *argv[])
{
    static const std::map<std::string, std::pair<VirtualCard::Kind, int>> kinds {
            {"i2c-8k", {VirtualCard::Kind::I2c, 8192}},
            {"i2c-16k", {VirtualCard::Kind::I2c, 16384}},
            {"i2c-32k", {VirtualCard::Kind::I2c, 32768}},
            {"i2c-64k", {VirtualCard::Kind::I2c, 65536}},
            {"sle4442", {VirtualCard::Kind::Sle4442, 256}},
            {"processor", {VirtualCard::Kind::Processor, 256}}};
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--fail-reads") {
            options.failReads = true;
            continue;
        }
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string value = argv[++i];
        // The type sets the capacity too, e.g. "sle4442" gives 256 bytes.
        if (option == "--type" && kinds.count(value) != 0) {
            std::tie(options.kind, options.capacity) = kinds.at(value);
        } else if (option == "--image") {
            options.image = value;
        } else if (option == "--save") {
            options.save = value;
        } else if (option == "--reader" && (value == "0" || value == "1")) {
            options.reader = std::stoi(value);
        } else if (option == "--psc" && value.size() == 6
                   && value.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
            // Six hex digits make 24 bits, split high byte first: "A1B2C3" becomes A1, B2, C3.
            const unsigned long code = std::stoul(value, nullptr, 16);
            options.psc = VirtualCard::Code {std::uint8_t(code >> 16), std::uint8_t(code >> 8),
                                             std::uint8_t(code)};
        } else if (option == "--pull-after-writes"
                   && value.find_first_not_of("0123456789") == std::string::npos
                   && !value.empty()) {
            options.pullAfterWrites = std::stoi(value);
        } else {
            return std::nullopt;
        }
    }
    return options;
}

class Session
{
public:
    Session(VirtualCard &card, const Options &options)
        : m_card(card)
        , m_options(options)
        , m_slot(card)
    {
        // The callback runs on the serving thread, so it only posts an event; the main loop then
        // calls left on its own thread.
        m_slot.setOnLeft(
                [] { [[maybe_unused]] const auto w = ::write(eventPipe[1], &cardLeftEvent, 1); });
    }

    bool insert()
    {
        std::string error;
        if (!m_slot.insert(VpcdCard::firstReaderPort + m_options.reader, error)) {
            std::cerr << "vcard: " << error << " (is pcscd with vsmartcard-vpcd running?)\n";
            return false;
        }
        std::cout << "Card inserted into Virtual PCD 00 0" << m_options.reader << ".\n";
        return true;
    }

    // A pull through the slot does not fire the callback, so left is called here to report and
    // save.
    void pull()
    {
        if (!m_slot.inserted())
            return;
        m_slot.pull();
        left();
    }

    // The card is out, by a pull or by itself.
    void left()
    {
        std::cout << "Card pulled out.\n";
        std::string error;
        // With --save the file is rewritten on every departure, a fault's included, so it holds
        // the contents as the card left.
        if (!m_options.save.empty() && !m_card.saveImage(m_options.save, error))
            std::cerr << "vcard: " << error << '\n';
    }

private:
    VirtualCard &m_card;
    const Options &m_options;
    VpcdCard m_slot;
};

} // namespace

int main(int argc, char *argv[])
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::cerr << usage;
        return 2;
    }
    VirtualCard card(options->kind, options->capacity);
    std::string error;
    if (!options->image.empty() && !card.loadImage(options->image, error)) {
        std::cerr << "vcard: " << error << '\n';
        return 1;
    }
    if (options->psc)
        card.setPsc(*options->psc);
    if (options->pullAfterWrites)
        card.pullAfterWrites(*options->pullAfterWrites);
    card.failReads(options->failReads);

    // The pipe must exist before the signal handlers and the session, since both write to it.
    if (::pipe(eventPipe) != 0)
        return 1;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    Session session(card, *options);
    if (!session.insert())
        return 1;
    std::cout << "Type pull, insert or quit.\n" << std::flush;

    bool inputOpen = true;
    for (;;) {
        // poll ignores a negative descriptor, which drops standard input once it has ended while
        // events are still awaited.
        pollfd watched[2] = {{eventPipe[0], POLLIN, 0}, {inputOpen ? 0 : -1, POLLIN, 0}};
        // A signal makes poll fail with EINTR. Polling again then finds the signal's byte on the
        // pipe.
        if (::poll(watched, 2, -1) < 0)
            continue;
        // Events are handled before input. An interrupt or a failed read of the pipe leaves the
        // loop.
        if (watched[0].revents != 0) {
            char event = 0;
            if (::read(eventPipe[0], &event, 1) == 1 && event == cardLeftEvent) {
                session.left();
                std::cout << std::flush;
                continue;
            }
            break;
        }
        std::string command;
        if (!std::getline(std::cin, command)) {
            inputOpen = false; // no terminal: run until a signal
            continue;
        }
        if (command == "pull")
            session.pull();
        else if (command == "insert")
            session.pull(), session.insert();
        else if (command == "quit")
            break;
        else if (!command.empty())
            std::cout << "Commands: pull, insert, quit\n";
        std::cout << std::flush;
    }
    // Pulls and saves when the card is still in; does nothing when it already left.
    session.pull();
    return 0;
}
