#pragma once
// One simulated monitoring unit: its parameter values, its answers to the station's queries and
// sets, its reports and the check of the station's automatic answers.
//
// A unit knows nothing about the medium. It is handed decoded frames addressed to it (by its
// endpoint: a socket, a serial line, or the modem's message store) and emits `frameOut` with each
// raw frame it wants sent; the endpoint chooses the wire form. Every observable step is also
// emitted as one text line (`eventLine`, "<verb> key=value ...") for the command-line program.
// Lives on the thread that created it; its resend timers tick there.

#include "sim/misbehaviour.h"
#include "sim/unit_template.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

class QTimer;

namespace rm::sim {

struct UnitIdentity {
    std::uint32_t siteNumber = 0;
    std::uint8_t deviceNumber = 0;
    QString telephone;            // for the SMS link; may be empty
};

struct AlarmState {
    std::uint16_t code = 0;       // 0x0301..0x03FF
    std::uint8_t status = 0;      // 0 normal, 1 alarm (any byte is sent as given)
};

// The object list of a report: 0x0141 with the kind, then one 4-byte object per alarm.
QByteArray reportObjects(std::uint8_t kind, const QList<AlarmState> &alarms);

class SimUnit : public QObject
{
    Q_OBJECT
public:
    // `ipv4` is the device IP address the unit reports for 0x0151 (host byte order).
    // Device number 0 is a main unit, any other a remote unit.
    SimUnit(const UnitIdentity &identity, std::uint32_t ipv4 = 0x7F000001, QObject *parent = nullptr);
    ~SimUnit() override;

    std::uint32_t siteNumber() const { return m_identity.siteNumber; }
    std::uint8_t deviceNumber() const { return m_identity.deviceNumber; }
    const QString &telephone() const { return m_identity.telephone; }
    UnitKind kind() const { return m_kind; }
    // "SITE:DEV" in hex, as events name the unit.
    QString name() const;

    void setFaults(const FrameFaults &faults) { m_faults = faults; }
    const FrameFaults &faults() const { return m_faults; }
    void setResendPolicy(const ResendPolicy &policy);
    // The link type byte of the unit's own reports (3 network, 1 serial, 2 SMS).
    void setLinkType(std::uint8_t linkType) { m_linkType = linkType; }
    void setOpticalCounts(const OpticalCounts &counts) { m_opticalCounts = counts; }
    const OpticalCounts &opticalCounts() const { return m_opticalCounts; }

    // Current content of a code, std::nullopt for a code the unit does not answer.
    std::optional<QByteArray> value(std::uint16_t code) const;
    void setValue(std::uint16_t code, const QByteArray &content);

    // Handles one decoded frame (flags included) whose header names this unit. `crcOk` false:
    // the CRC did not match (commands are answered with response flag 4, an auto-response
    // counts as bad).
    void handleFrame(const QByteArray &decoded, bool crcOk);

    // Sends a report of `kind` (alarms only for kind 1; their states also become the unit's
    // alarm values) and waits for its auto-response, resending per the policy. Returns the
    // report's packet number.
    std::uint16_t sendReport(std::uint8_t kind, const QList<AlarmState> &alarms = {});
    // Packet numbers of reports still waiting for a good auto-response.
    QList<std::uint16_t> outstandingReports() const;

Q_SIGNALS:
    // A raw frame to send (0x7E, header, objects, CRC; no end flag); `corruptCrc` asks the
    // endpoint to invert the CRC of every form it writes.
    void frameOut(const QByteArray &raw, bool corruptCrc);
    void eventLine(const QString &line);
    void commandReceived(int commandCode, std::uint16_t packet, const QByteArray &objects);
    void commandAnswered(int commandCode, std::uint16_t packet, std::uint8_t responseFlag,
                         const QByteArray &objects);
    void valueApplied(std::uint16_t code, const QByteArray &content);
    void reportSent(std::uint16_t packet, int kind, int attempt);
    void autoResponseChecked(std::uint16_t packet, bool ok, const QString &reason);
    void reportUnanswered(std::uint16_t packet, int tries);

private:
    struct PendingReport {
        QByteArray raw;
        QByteArray objects;
        int kind = 0;
        int attempts = 0;
        QTimer *timer = nullptr;
    };

    void answerCommand(const QByteArray &decoded, bool crcOk);
    void checkAutoResponse(const QByteArray &decoded, bool crcOk);
    void transmitReport(std::uint16_t packet);
    void reportTimedOut(std::uint16_t packet);
    std::uint16_t nextPacketNumber();
    QString head(const QString &verb) const;

    UnitIdentity m_identity;
    UnitKind m_kind;
    QMap<std::uint16_t, QByteArray> m_values;
    OpticalCounts m_opticalCounts{};
    FrameFaults m_faults;
    ResendPolicy m_resend;
    std::uint8_t m_linkType = 3;
    std::uint16_t m_packetCounter = 0;
    QHash<std::uint16_t, PendingReport> m_pending;
    // The last reports closed, answered or given up, to recognise the answer to a resent copy
    // (repeat) or one that comes after the unit stopped waiting (late).
    struct ClosedReport {
        std::uint16_t packet = 0;
        QByteArray objects;
        bool answered = false;
    };
    void rememberClosed(std::uint16_t packet, const QByteArray &objects, bool answered);
    QList<ClosedReport> m_closed;
};

} // namespace rm::sim
