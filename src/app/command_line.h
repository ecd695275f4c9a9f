#pragma once
// The station's command line:
//   repeater-monitor [--data-dir DIR] [--headless] [--link LINK]
//   repeater-monitor --help | --version
// LINK: udp:PORT | tcp:PORT (Ethernet) | gprs:PORT (GPRS, always TCP)
//     | serial:DEVICE[:BAUD[:PARITY]] | sms:DEVICE

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace rm {

enum class LinkKind { Serial, Sms, Udp, Tcp, Gprs };

struct LinkChoice
{
    LinkKind kind = LinkKind::Udp;
    quint16 port = 0;       // network links
    QString device;         // serial and SMS links
    qint32 baudRate = 9600; // serial link
    int parityIndex = 2;    // the dialog's list: 0 even, 1 mark, 2 none, 3 odd, 4 space
};

// Test-only: every timer of the engine and the links whose interval is a wait of the protocol
// (the answer tick, the SMS tick and poll, the idle watch, the pauses of the SMS sending) runs
// this many times faster; tick counts and limits stay as they are. Given with the hidden option
// --test-timer-divisor N (1..1000), so that end-to-end tests see time-outs in well under a
// second. Not shown by --help: a station in service never needs it.
inline constexpr int MaxTestTimerDivisor = 1000;

struct CommandLine
{
    bool headless = false;
    bool help = false;
    bool version = false; // --version: print the program's name and version, then end
    QString dataDir; // empty: the default rule of the data folder
    std::optional<LinkChoice> link;
    int testTimerDivisor = 1; // 1: the station's own intervals
    // Test-only (--test-print-ready, not shown by --help): the windowed station prints "ready"
    // on standard output when the login dialog shows over the initialised main window, so the
    // start-up benchmark can time it.
    bool printReady = false;
};

struct CommandLineResult
{
    std::optional<CommandLine> options; // set when the arguments were understood
    QString error;                      // otherwise a one-line reason
};

// Parses the arguments without the program name. `--headless` without `--link` is an error.
CommandLineResult ParseCommandLine(const QStringList &arguments);

// Parses one LINK text; std::nullopt with `error` set when it is not understood.
std::optional<LinkChoice> ParseLinkChoice(const QString &text, QString *error);

QString CommandLineUsage();

// "repeater-monitor VERSION", the answer to --version.
QString ProgramVersionLine();

} // namespace rm
