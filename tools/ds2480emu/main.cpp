// ds2480-emu: a DS2480B serial 1-Wire adapter on a pseudo-terminal, with
// iButtons a person touches to it and takes off again by typing commands.
// It prints the terminal to name under [Ports] in Tarnell.ini, then reads
// commands from standard input until "quit" or end of input.

#include "ds2480emulator.h"
#include "platform/simulated/ibutton.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// An emulated iButton and the file its memory is read from and saved to. The vector in main owns
// every device that the emulator is later touched with.
struct Button
{
    std::unique_ptr<IButton> device;
    QString imagePath; // memory iButtons only; empty for none
};

// Printed at start-up and for any first word that is not a command.
const char *const helpText
        = "Commands:\n"
          "  list             the iButtons, numbered\n"
          "  touch N          put iButton N on the reader\n"
          "  remove           take the iButton off\n"
          "  leave N          the iButton leaves after N more bus bytes\n"
          "  bounce N         it loses contact after N bus bytes until the next reset\n"
          "  silent on|off    the adapter answers nothing\n"
          "  short on|off     the 1-Wire bus is shorted\n"
          "  alarm on|off     resets answer with an alarming presence\n"
          "  throttle on|off  answer at the 9600-baud line rate\n"
          "  power            power the adapter up afresh\n"
          "  save             write memory iButtons to their image files\n"
          "  quit             save and end (so does end of input)\n";

// Turns lines typed on standard input into calls on the emulator and reports the emulator's
// signals. It holds references, so the emulator and the buttons must outlive it, as they do in
// main.
class Console : public QObject
{
public:
    Console(Ds2480Emulator &emulator, std::vector<Button> &buttons)
        : m_emulator(emulator)
        , m_buttons(buttons)
        , m_input(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&m_input, &QSocketNotifier::activated, this, &Console::readInput);
        connect(&emulator, &Ds2480Emulator::iButtonLeft, this,
                [this] { say(QStringLiteral("The iButton left the bus.")); });
        connect(&emulator, &Ds2480Emulator::poweredUp, this,
                [this] { say(QStringLiteral("Adapter powered up.")); });
    }

    // Only DS1996 devices given a file are written. A failed write is reported and the rest are
    // still tried.
    void saveImages()
    {
        for (const Button &button : m_buttons) {
            auto *memory = dynamic_cast<Ds1996 *>(button.device.get());
            if (memory && !button.imagePath.isEmpty() && !memory->saveImage(button.imagePath))
                say(QStringLiteral("Cannot write %1").arg(button.imagePath));
        }
    }

    void say(const QString &text) { m_out << text << Qt::endl; }

private:
    // A read returns whatever is there, which may be part of a line or several lines. Bytes
    // collect in m_line and each complete line runs, so "tou" and then "ch 2\n" make one "touch
    // 2", and a tail waits for its newline.
    void readInput()
    {
        char chunk[512];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // Zero means end of input and a negative count means an error. Both end the program as
        // "quit" does.
        if (count <= 0) {
            finish();
            return;
        }
        m_line.append(chunk, count);
        qsizetype end = 0;
        while ((end = m_line.indexOf('\n')) >= 0) {
            const QString line = QString::fromLocal8Bit(m_line.left(end)).trimmed();
            m_line.remove(0, end + 1);
            // Blank lines are skipped, so run always gets at least one word.
            if (!line.isEmpty())
                run(line.split(u' ', Qt::SkipEmptyParts));
        }
    }

    void run(const QStringList &words)
    {
        const QString &command = words.first();
        const QString argument = words.value(1);
        if (command == u"list") {
            for (std::size_t i = 0; i < m_buttons.size(); ++i) {
                const IButton *device = m_buttons[i].device.get();
                say(QStringLiteral("%1 %2%3").arg(i + 1).arg(
                        device->id(), m_emulator.iButton() == device
                                              ? QStringLiteral(" (on the reader)")
                                              : QString()));
            }
        } else if (command == u"touch") {
            // A missing or non-numeric N gives 0, and 0 - 1 wraps to the largest size_t. The range
            // check below then rejects it, as it rejects "touch 0"; "touch 2" gives index 1.
            const std::size_t index = argument.toULong() - 1;
            if (index < m_buttons.size()) {
                m_emulator.touch(*m_buttons[index].device);
                say(QStringLiteral("Touched %1").arg(m_buttons[index].device->id()));
            } else {
                say(QStringLiteral("No iButton %1").arg(argument));
            }
        } else if (command == u"remove") {
            m_emulator.remove();
            // Saving here leaves the file holding the memory as it was when the iButton came off.
            saveImages();
            say(QStringLiteral("Reader empty."));
        } else if (command == u"leave") {
            m_emulator.leaveAfter(argument.toInt());
        } else if (command == u"bounce") {
            m_emulator.bounceAfter(argument.toInt());
        } else if (command == u"silent") {
            // Any argument other than "on", including none, switches the fault off. The same holds
            // for the three commands below.
            m_emulator.setSilent(argument == u"on");
        } else if (command == u"short") {
            m_emulator.setShorted(argument == u"on");
        } else if (command == u"alarm") {
            m_emulator.setAlarming(argument == u"on");
        } else if (command == u"throttle") {
            m_emulator.setThrottled(argument == u"on");
        } else if (command == u"power") {
            m_emulator.powerUp();
        } else if (command == u"save") {
            saveImages();
        } else if (command == u"quit") {
            finish();
        } else {
            say(QString::fromLatin1(helpText));
        }
    }

    // Reached from both "quit" and end of input. The notifier is disabled first so no further
    // reads arrive while the event loop winds down.
    void finish()
    {
        m_input.setEnabled(false);
        saveImages();
        QCoreApplication::quit();
    }

    Ds2480Emulator &m_emulator;
    std::vector<Button> &m_buttons;
    QSocketNotifier m_input;
    QByteArray m_line;
    QTextStream m_out {stdout};
};

// "0C:11:22:33:44:55:66" or "0C:11:22:33:44:55:66=memory.bin".
std::unique_ptr<IButton> makeButton(const QString &description, QString &imagePath, QString &error)
{
    // The id is the text before the first '=' and the path is everything after it, so
    // "0C:...=a=b.bin" names the file "a=b.bin". With no '=' the path is empty.
    const QString id = description.section(u'=', 0, 0);
    imagePath = description.section(u'=', 1);
    std::uint8_t family = 0;
    std::uint64_t serial = 0;
    if (!IButton::parseId(id, family, serial)) {
        error = QStringLiteral("Not an iButton id: %1").arg(id);
        return nullptr;
    }
    // A family 01 id given a file is not taken here and falls through to the error below.
    if (family == 0x01 && imagePath.isEmpty())
        return std::make_unique<Ds1990a>(serial);
    if (family != 0x0C) {
        error = QStringLiteral("Only families 01 (without an image) and 0C are emulated: %1")
                        .arg(description);
        return nullptr;
    }
    auto memory = std::make_unique<Ds1996>(serial);
    // A path that does not exist yet is not an error: the memory stays as constructed, and
    // saveImages writes to that path later.
    if (!imagePath.isEmpty() && QFile::exists(imagePath) && !memory->loadImage(imagePath)) {
        error = QStringLiteral("Cannot read an image of at most 8192 bytes from %1").arg(imagePath);
        return nullptr;
    }
    return memory;
}

} // namespace

// Exit status 2 means bad arguments; 1 means the emulator reports it is not ready.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
            "A DS2480B serial 1-Wire adapter with iButtons on a pseudo-terminal. The first line "
            "printed is the terminal to put in Tarnell.ini, section [Ports], e.g. "
            "COM1=/dev/pts/4."));
    parser.addHelpOption();
    const QCommandLineOption buttonOption(
            QStringLiteral("button"),
            QStringLiteral("An iButton: 01:... is a DS1990A, 0C:... a DS1996 whose memory is read "
                           "from and saved to FILE when given (missing file: all 0xFF)."),
            QStringLiteral("ID[=FILE]"));
    const QCommandLineOption throttleOption(QStringLiteral("throttle"),
                                            QStringLiteral("Answer at the 9600-baud line rate."));
    const QCommandLineOption touchOption(QStringLiteral("touch"),
                                         QStringLiteral("Start with iButton N on the reader."),
                                         QStringLiteral("N"));
    parser.addOption(buttonOption);
    parser.addOption(throttleOption);
    parser.addOption(touchOption);
    parser.process(app);

    QTextStream err(stderr);
    std::vector<Button> buttons;
    // The order of the --button options is the numbering, from 1, that list, touch and --touch
    // use.
    for (const QString &description : parser.values(buttonOption)) {
        Button button;
        QString error;
        button.device = makeButton(description, button.imagePath, error);
        if (!button.device) {
            err << error << Qt::endl;
            return 2;
        }
        buttons.push_back(std::move(button));
    }

    // Declared after buttons, the emulator is destroyed before the devices it may hold. The
    // console, declared last, is destroyed first.
    Ds2480Emulator emulator;
    if (!emulator.isReady()) {
        err << emulator.errorString() << Qt::endl;
        return 1;
    }
    emulator.setThrottled(parser.isSet(throttleOption));
    if (parser.isSet(touchOption)) {
        // Same wraparound as the touch command: a missing or zero N fails the range check.
        const std::size_t index = parser.value(touchOption).toULong() - 1;
        if (index >= buttons.size()) {
            err << "No iButton " << parser.value(touchOption) << Qt::endl;
            return 2;
        }
        emulator.touch(*buttons[index].device);
    }
    Console console(emulator, buttons);
    // The slave path is printed first so a script can take it from the first line of output.
    console.say(emulator.slavePath());
    console.say(QString::fromLatin1(helpText));
    return QCoreApplication::exec();
}
