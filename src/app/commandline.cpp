/*
 * Reads the command line with Qt's parser before any GUI exists. It prints help, the version and
 * usage errors itself, and returns either the exit status to end with or the data folder and demo
 * flag to run with.
 */
#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

void print(std::FILE *stream, const QString &text)
{
    // The text is converted to the local 8-bit encoding because the C stream takes raw bytes.
    std::fputs(text.toLocal8Bit().constData(), stream);
}

CommandLine usageError(const QCommandLineParser &parser, const QString &message)
{
    print(stderr, QCoreApplication::applicationName() + QStringLiteral(": ") + message
                          + QStringLiteral("\n\n") + parser.helpText());
    // Status 2 marks a usage error; the empty folder and false demo flag are never used, since the
    // caller ends at once.
    return {2, {}, false};
}

} // namespace

CommandLine parseCommandLine(int &argc, char **argv)
{
    // The parser takes the program's name and version from an application
    // object; a core one needs no display and is gone before the GUI starts.
    const QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane-setup"));
    QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                                    .arg(ORVANE_VERSION_MAJOR)
                                                    .arg(ORVANE_VERSION_MINOR)
                                                    .arg(ORVANE_VERSION_PATCH));

    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Configures Orvane restroom monitoring units through memory cards and "
                           "I-Buttons."));
    // Not addHelpOption(): its --help-all lists Qt's own options, which this
    // parser does not accept.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help and exits."));
    parser.addOption(help);
    // The parser supplies -v and --version itself and returns the option so it can be tested after
    // parsing.
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption dataDir(
            QStringLiteral("data-dir"),
            QStringLiteral("Keeps the settings, registry and exported files in <dir> (created "
                           "when missing) instead of the usual data folder."),
            QStringLiteral("dir"));
    parser.addOption(dataDir);
    const QCommandLineOption demo(
            QStringLiteral("demo"),
            QStringLiteral("Runs a demonstration with a simulated card reader and I-Button "
                           "adapter and their own cards and I-Buttons, on a demo data folder "
                           "made afresh in the cache folder. The usual data folder is not "
                           "touched."));
    parser.addOption(demo);

    // Fails on an unknown option or on --data-dir given without its value; errorText() then names
    // the problem.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usageError(parser, QStringLiteral("Unexpected argument '%1'.")
                                          .arg(parser.positionalArguments().constFirst()));
    // Catches an explicit empty value such as --data-dir= which parse() accepts.
    if (parser.isSet(dataDir) && parser.value(dataDir).isEmpty())
        return usageError(parser, QStringLiteral("The data folder given is empty."));
    if (parser.isSet(dataDir) && parser.isSet(demo))
        return usageError(parser, QStringLiteral("The demo keeps its own data folder: "
                                                 "--demo and --data-dir cannot go together."));
    // Help and version are checked only after every usage check, so "--help extra" reports the
    // unexpected argument with status 2 rather than printing help.
    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        return {0, {}, false};
    }
    if (parser.isSet(version)) {
        print(stdout, QCoreApplication::applicationName() + u' '
                              + QCoreApplication::applicationVersion() + u'\n');
        return {0, {}, false};
    }
    // No exit status means the program goes on; value() of an unset --data-dir is empty, which the
    // caller takes as the usual folder.
    return {std::nullopt, parser.value(dataDir), parser.isSet(demo)};
}
