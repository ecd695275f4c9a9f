#pragma once
// Engine tests run the real engine on a copy of the shipped database in a temporary folder, with
// a recording window and a recording link port, short timers and a fixed clock: every log stamp
// reads "05/03/2024 14:07:09".

#include "recording_link_port.h"
#include "recording_window.h"

#include "engine/comm_engine.h"
#include "store/database.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << bytes.toHex(' ').toUpper().toStdString();
}

namespace rm::test {

inline const QString Stamp = QStringLiteral("05/03/2024 14:07:09");

// Bytes from hexadecimal text with or without blanks ("7E 03 01").
QByteArray hexBytes(const char *text);

// One monitoring object: length, code low byte first, content.
QByteArray object(std::uint16_t code, const QByteArray &content = {});

// A frame as a unit sends it: raw form ([0] 0x7E, header, objects, CRC; no end flag) with the
// given packet number, interaction flag 0 and response flag.
QByteArray unitFrame(std::uint8_t commandCode, std::uint32_t site, std::uint8_t device, std::uint16_t packet,
                     std::uint8_t responseFlag, const QByteArray &objects, std::uint8_t linkType = 3);
// The raw form escaped and flagged, as it travels on the serial line and the network.
QByteArray wireOf(const QByteArray &raw);
// The unescaped frame with both flags (what the handlers get).
QByteArray decodedOf(const QByteArray &raw);
// A modem's read-message response carrying `raw` in the SMS text form.
QByteArray smsReadResponse(const QByteArray &raw, const QString &sender = QStringLiteral("+8613800000001"));

class EngineTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    Database &db() { return *m_database; }
    QString databasePath() const { return m_dir.filePath(QStringLiteral("Data/DataB_Monitor.db")); }
    CommEngine &engine() { return *m_engine; }
    // Settings of the engine under test (before SetUp creates it, a test may change them).
    EngineSettings settings;

    // A site as the site editor stores it (main unit and its parameter rows), made current in
    // the window when `select` is set.
    void addSite(const QString &name, const QString &number, const QString &ip = {}, const QString &port = {},
                 const QString &tel = {}, bool select = true);

    // Feeds a unit's raw frame to ReceiveFrame as the link of `linkType` would.
    void receive(const QByteArray &raw, std::uint8_t linkType = 3);

    QVariant scalar(const QString &sql, const QVariantList &bindings = {});
    QString paramValue(const QString &column, const QString &devNum, const QString &subDevNum, const QString &code);
    QString unitColumn(const QString &column, const QString &devNum, const QString &subDevNum);
    void setParam(const QString &column, const QVariant &value, const QString &devNum, const QString &code,
                  const QString &subDevNum = QStringLiteral("00"));
    int count(const QString &sql, const QVariantList &bindings = {});

    RecordingWindow window;
    RecordingLinkPort links;

    // Makes the engine again, with `settings` as the test changed them.
    void makeEngine();

private:

    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_database;
    std::unique_ptr<CommEngine> m_engine;
};

} // namespace rm::test
