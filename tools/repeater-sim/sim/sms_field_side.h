#pragma once
// Units reached by short message: the modem's counterpart in the network. A message the station
// sends to a unit's telephone number is read as a frame ("!"-framed hexadecimal text) and handed
// to that unit; every frame a unit sends (answers, reports) becomes one or more messages from the
// unit's number in the modem's store, cut as the SMS link cuts frames.
//
// Owns its units (QObject children); does not own the modem. One thread.

#include "sim/modem_engine.h"
#include "sim/sim_unit.h"

#include <QList>
#include <QObject>

namespace rm::sim {

class SmsFieldSide : public QObject
{
    Q_OBJECT
public:
    explicit SmsFieldSide(ModemEngine *modem, QObject *parent = nullptr);

    // Takes ownership; the unit's telephone number must be set. Its frames use link type 2.
    void addUnit(SimUnit *unit);
    const QList<SimUnit *> &units() const { return m_units; }
    SimUnit *unitForNumber(const QString &telephone) const;

Q_SIGNALS:
    void eventLine(const QString &line);

private:
    void messageSubmitted(const QString &destination, const QByteArray &text);
    void sendFrom(SimUnit *unit, const QByteArray &raw, bool corruptCrc);

    ModemEngine *m_modem;
    QList<SimUnit *> m_units;
};

} // namespace rm::sim
