#pragma once
// What every link is to the engine: a thing that moves bytes and reports its state.
// Links never parse frames and never touch the database. The engine owns the links and the
// answer timer of the serial and network links; a link runs only its medium's own timers (line
// silence, the modem's ticks and poll, the idle watch of network peers).
// All signals are emitted on the thread that owns the link (the GUI thread in the station).

#include <QByteArray>
#include <QObject>
#include <QString>

namespace rm {

class Link : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Link() override = default;

    virtual bool isOpen() const = 0;
    virtual QString errorString() const = 0;

Q_SIGNALS:
    void opened();
    void closed();
    // A human-readable failure of the medium (open failure, write failure, socket error).
    void communicationError(const QString &text);
};

} // namespace rm
