/*
 * Turns each standard-input line into a ScriptCommand and applies it either to the modem or to one
 * unit chosen by index. Results and refusals leave only as eventLine signals, and quitRequested is
 * left for the owner to act on. Quit, status and the modem verbs are handled first; every other
 * verb needs a valid unit index.
 */
#include "sim/script_runner.h"

#include "sim/frame_forms.h"

namespace rm::sim {

ScriptRunner::ScriptRunner(QList<SimUnit *> units, ModemEngine *modem, QObject *parent)
    : QObject(parent), m_units(std::move(units)), m_modem(modem)
{
}

void ScriptRunner::runLine(const QString &line)
{
    // An empty line is skipped silently; a line that gives no command is echoed back trimmed, with
    // the parser's error text.
    const ParsedLine parsed = parseScriptLine(line);
    if (parsed.empty)
        return;
    if (!parsed.command) {
        Q_EMIT eventLine(QStringLiteral("input-error text=") + parsed.error + QStringLiteral(" line=") + line.trimmed());
        return;
    }
    run(*parsed.command);
}

void ScriptRunner::run(const ScriptCommand &command)
{
    using Verb = ScriptCommand::Verb;
    switch (command.verb) {
    case Verb::Quit:
        Q_EMIT quitRequested();
        return;
    case Verb::Status:
        // One line per unit in list order, the index shown being the one unit commands take; the
        // modem line follows only when a modem exists.
        for (int i = 0; i < m_units.size(); ++i) {
            QStringList waiting;
            for (std::uint16_t packet : m_units[i]->outstandingReports())
                waiting.append(QString::number(packet));
            Q_EMIT eventLine(QStringLiteral("status unit=%1 site=%2 dev=%3 tel=%4 waiting=%5")
                                 .arg(i)
                                 .arg(siteText(m_units[i]->siteNumber()), deviceText(m_units[i]->deviceNumber()),
                                      m_units[i]->telephone().isEmpty() ? QStringLiteral("-") : m_units[i]->telephone(),
                                      waiting.isEmpty() ? QStringLiteral("-") : waiting.join(QLatin1Char(','))));
        }
        if (m_modem) {
            Q_EMIT eventLine(QStringLiteral("status modem waiting-messages=%1").arg(m_modem->waitingMessages()));
        }
        return;
    case Verb::ModemFault:
    case Verb::Sms:
        if (!m_modem) {
            Q_EMIT eventLine(QStringLiteral("input-error text=no modem in this program"));
            return;
        }
        if (command.verb == Verb::Sms) {
            m_modem->storeIncoming(command.sender, command.text);
        } else if (command.fault == QStringLiteral("error")) {
            m_modem->faults().error = command.on;
        } else if (command.fault == QStringLiteral("silent")) {
            m_modem->faults().silent = command.on;
        } else {
            m_modem->faults().dropOk = command.on;
        }
        return;
    default:
        break;
    }

    // Only the upper bound is checked: with two units, index 2 is refused as "no unit 2 (there are
    // 2)".
    if (command.unitIndex >= m_units.size()) {
        Q_EMIT eventLine(QStringLiteral("input-error text=no unit %1 (there are %2)").arg(command.unitIndex).arg(m_units.size()));
        return;
    }
    SimUnit *unit = m_units[command.unitIndex];
    // A copy of the unit's faults is changed and written back whole, so switching one fault keeps
    // the others as they were.
    FrameFaults faults = unit->faults();
    switch (command.verb) {
    case Verb::Alarm:
        // An alarm command always sends a kind 1 report, the only kind whose object list carries
        // alarm states.
        unit->sendReport(1, command.alarms);
        break;
    case Verb::Report:
        unit->sendReport(command.kind);
        break;
    case Verb::Set:
        // The content is stored as given, with no length check against the current value, unlike a
        // set received from the station.
        unit->setValue(command.code, command.content);
        Q_EMIT eventLine(QStringLiteral("local-set site=%1 dev=%2 code=%3 value=%4")
                             .arg(siteText(unit->siteNumber()), deviceText(unit->deviceNumber()), codeText(command.code),
                                  QString::fromLatin1(command.content.toHex().toUpper())));
        break;
    case Verb::Silent:
        faults.silent = command.on;
        unit->setFaults(faults);
        break;
    case Verb::BadCrc:
        faults.badCrc = command.on;
        unit->setFaults(faults);
        break;
    case Verb::ErrorFlag:
        faults.errorFlag = command.flag;
        unit->setFaults(faults);
        break;
    default:
        break;
    }
}

} // namespace rm::sim
