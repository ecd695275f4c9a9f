#pragma once
// A GSM modem on a pseudo-terminal: the ModemEngine's command interpreter behind the master side
// of a pty, so that the station (or any SMS client) opens the slave path as its serial port.
//
// Owns the pty and the engine. One thread (the one that created it).

#include "sim/modem_engine.h"

#include <QObject>
#include <QString>

namespace rm::sim {

class FdPort;

class GsmModem : public QObject
{
    Q_OBJECT
public:
    explicit GsmModem(QObject *parent = nullptr);

    // Creates the pty; devicePath() then names the slave ("/dev/pts/N").
    bool open(QString *error);
    QString devicePath() const;
    ModemEngine *engine() const { return m_engine; }

Q_SIGNALS:
    void failed(const QString &text);

private:
    FdPort *m_port;
    ModemEngine *m_engine;
};

} // namespace rm::sim
