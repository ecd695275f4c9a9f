/*
 * Connects a pseudo-terminal port to a ModemEngine. Bytes read from the port are fed to the
 * engine, engine output is written back to the port, and port failures are passed on as failed.
 */
#include "sim/gsm_modem.h"

#include "sim/fd_port.h"

namespace rm::sim {

GsmModem::GsmModem(QObject *parent)
    : QObject(parent), m_port(new FdPort(this)), m_engine(new ModemEngine(this))
{
    connect(m_port, &FdPort::bytesRead, m_engine, [this](const QByteArray &bytes) { m_engine->feed(bytes); });
    connect(m_engine, &ModemEngine::output, m_port, &FdPort::write);
    connect(m_port, &FdPort::failed, this, &GsmModem::failed);
}

bool GsmModem::open(QString *error)
{
    return m_port->openPtyMaster(error);
}

QString GsmModem::devicePath() const
{
    return m_port->devicePath();
}

} // namespace rm::sim
