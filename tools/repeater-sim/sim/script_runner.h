#pragma once
// Runs the commands of the standard-input line language against a set of units (and, for the
// modem program, the modem). Does not own what it drives.

#include "sim/command_line_language.h"
#include "sim/modem_engine.h"
#include "sim/sim_unit.h"

#include <QList>
#include <QObject>
#include <QString>

namespace rm::sim {

class ScriptRunner : public QObject
{
    Q_OBJECT
public:
    // `modem` may be null (the unit program): modem commands are then refused.
    ScriptRunner(QList<SimUnit *> units, ModemEngine *modem = nullptr, QObject *parent = nullptr);

    // Parses and runs one line; problems are reported as "input-error line=... text=..." events.
    void runLine(const QString &line);
    void run(const ScriptCommand &command);

Q_SIGNALS:
    void eventLine(const QString &line);
    void quitRequested();

private:
    QList<SimUnit *> m_units;
    ModemEngine *m_modem;
};

} // namespace rm::sim
