#pragma once
// A GSM modem's command interpreter: basic AT commands and the 3GPP TS 27.005 short message
// commands in text mode, with a message store of five slots ("SM", indices 1..5).
//
// The engine is medium-free: bytes from the terminal go in through feed(), everything the modem
// writes comes out through `output`. GsmModem puts it on a pseudo-terminal; tests can drive it
// directly. One thread; no timers (every answer is written from within feed() or a store call).
//
// Answers use verbose result codes framed as a real modem frames them: "\r\nOK\r\n", info lines
// "\r\n+CSQ: 20,99\r\n" before the final result, the message prompt "\r\n> ".

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace rm::sim {

// Faults on request. A prefix list narrows a fault to the commands that start with one of its
// entries (upper case, "AT+CMGS"); an empty list with the flag set means every command.
struct ModemFaults {
    bool error = false;         // answer ERROR instead of executing
    QStringList errorOn;
    bool silent = false;        // no echo, no answer, nothing executed
    QStringList silentOn;
    bool dropOk = false;        // execute and answer, but leave out the final OK
    QStringList dropOkOn;
};

struct StoredMessage {
    QString sender;
    QByteArray text;
    QDateTime received;
    bool read = false;
};

class ModemEngine : public QObject
{
    Q_OBJECT
public:
    static constexpr int StorageSlots = 5;
    // Messages that arrive while every slot is taken wait here (in order) for a freed slot;
    // beyond this many they are refused, so that a flood cannot exhaust memory.
    static constexpr int MaxWaitingMessages = 1000;

    explicit ModemEngine(QObject *parent = nullptr);

    void feed(QByteArrayView bytes);

    void setFaults(const ModemFaults &faults) { m_faults = faults; }
    const ModemFaults &faults() const { return m_faults; }
    ModemFaults &faults() { return m_faults; }
    // Unsolicited "+CMTI" indications after AT+CNMI asked for them (on by default).
    void setIndications(bool on) { m_indications = on; }

    // Stores a received message as unread; returns its slot (1..5), 0 when it waits for a free
    // slot, -1 when refused.
    int storeIncoming(const QString &sender, const QByteArray &text);
    const std::optional<StoredMessage> &slot(int index) const;   // index 1..5
    int waitingMessages() const { return static_cast<int>(m_waiting.size()); }
    bool echo() const { return m_echo; }
    bool textModeInput() const { return m_textEntry; }

Q_SIGNALS:
    void output(const QByteArray &bytes);
    void eventLine(const QString &line);
    // One command line executed (or refused): the line as received and the final result text
    // ("OK", "ERROR", "+CMS ERROR: 321", "" when nothing was answered).
    void commandExecuted(const QString &command, const QString &result);
    // The terminal sent a short message (AT+CMGS ... Ctrl-Z): destination, text, reference.
    void messageSubmitted(const QString &destination, const QByteArray &text, int reference);
    void messageStored(int slot, const QString &sender, const QByteArray &text);
    void messageRead(int slot);
    void messagesDeleted(const QList<int> &slots);

private:
    struct Reply {
        QList<QByteArray> info;
        QByteArray final = "OK";     // empty: no final result (prompt, dropped OK, silence)
        bool prompt = false;         // write "\r\n> " and enter text entry
    };

    void lineComplete(const QByteArray &line);
    void textByte(char c);
    void submitText();
    bool execute(const QByteArray &command, Reply &reply);
    bool executeBasic(const QByteArray &body, Reply &reply);
    bool executeExtended(const QByteArray &part, Reply &reply);
    bool executeSms(const QByteArray &name, char form, const QByteArray &args, Reply &reply);
    void write(const QByteArray &bytes);
    void writeReply(const Reply &reply);
    void flushIndications();
    void fillFreedSlots();
    QByteArray cmsError(int code) const;
    int usedSlots() const;
    QByteArray listEntry(int index, bool withIndex);
    bool faultApplies(bool all, const QStringList &prefixes, const QString &command) const;

    ModemFaults m_faults;
    QByteArray m_line;
    bool m_textEntry = false;
    QString m_textDestination;
    QByteArray m_text;
    bool m_dropFinalOfText = false;
    bool m_busy = false;
    bool m_echo = true;
    int m_cmee = 0;
    int m_cmgf = 1;
    int m_cnmiMt = 0;
    bool m_indications = true;
    QByteArray m_smsc = "+10000000000";
    int m_reference = 0;
    std::array<std::optional<StoredMessage>, StorageSlots> m_slots;
    QList<StoredMessage> m_waiting;
    QList<int> m_pendingIndications;
};

} // namespace rm::sim
