#pragma once
// The small line language the `unit` and `modem` programs read on standard input (and run on a
// schedule). One command per line; blank lines and lines starting with '#' are ignored.
//
//   [unit N] alarm CODE=STATE ...   alarm report (kind 1) of unit N (index from 0, default 0);
//                                   CODE 4 hex digits (0301..03FF), STATE a byte (0 normal, 1 alarm)
//   [unit N] report KIND            report of KIND (2 site, 3 inspection, 4 fault repair,
//                                   5 configuration change, 7, or any byte); KIND 1 = alarm report
//                                   without alarm objects
//   [unit N] set CODE=HEX           change a value locally (no frame), as if a sensor changed
//   [unit N] silent on|off          stop or resume answering commands
//   [unit N] bad-crc on|off         every frame with a wrong CRC, or not
//   [unit N] error-flag N|off       answers carry response flag N, or the true result
//   modem error|silent|drop-ok on|off   (modem program only) change the modem's faults
//   sms FROM TEXT                   (modem program only) store a message from FROM
//   status                          print the units and their waiting reports
//   quit                            end the program

#include "sim/sim_unit.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace rm::sim {

struct ScriptCommand {
    enum class Verb { Alarm, Report, Set, Silent, BadCrc, ErrorFlag, ModemFault, Sms, Status, Quit };
    Verb verb = Verb::Status;
    int unitIndex = 0;
    std::uint8_t kind = 0;               // Report
    QList<AlarmState> alarms;            // Alarm
    std::uint16_t code = 0;              // Set
    QByteArray content;                  // Set
    bool on = false;                     // Silent, BadCrc, ModemFault
    std::optional<std::uint8_t> flag;    // ErrorFlag
    QString fault;                       // ModemFault: "error", "silent", "drop-ok"
    QString sender;                      // Sms
    QByteArray text;                     // Sms
};

struct ParsedLine {
    bool empty = false;                  // blank or comment: nothing to do
    std::optional<ScriptCommand> command;
    QString error;                       // set when the line is not understood
};

ParsedLine parseScriptLine(const QString &line);

// The language as --help shows it.
QString scriptLanguageHelp();

} // namespace rm::sim
