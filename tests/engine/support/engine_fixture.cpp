/*
 * Helpers build a unit's frame in the raw, wire, decoded and SMS forms the engine receives, and
 * EngineTest gives each test a fresh copy of the built database in a temporary folder, with an
 * engine wired to a recording window and a recording link port. SetUp copies and opens the
 * database, sets short timers and a fixed clock, then makes the engine. The settings are passed
 * when the engine is constructed, so a test that changes them afterwards calls makeEngine again.
 * The query helpers run SQL straight on the copy, so tests can check what the engine stored.
 */
#include "engine_fixture.h"

#include "protocol/frame.h"
#include "store/unit_creation.h"
#include "store/unit_statements.h"
#include "testkit/built_database.h"
#include "testkit/qt_app.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rm::test {

QByteArray hexBytes(const char *text)
{
    // Blanks are removed before decoding, so "7E 03" and "7E03" give the same two bytes.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray object(std::uint16_t code, const QByteArray &content)
{
    QByteArray bytes;
    AppendObject(bytes, code, content);
    return bytes;
}

QByteArray unitFrame(std::uint8_t commandCode, std::uint32_t site, std::uint8_t device, std::uint16_t packet,
                     std::uint8_t responseFlag, const QByteArray &objects, std::uint8_t linkType)
{
    // BuildRawFrame gets 0 in place of the packet number. The header is then patched: the packet
    // number goes low byte first into bytes 8 and 9 (0x1234 gives 34 12), interaction flag 0 into
    // byte 10 and the response flag into byte 13.
    QByteArray raw = BuildRawFrame(commandCode, linkType, site, device, 0, objects);
    raw[8] = static_cast<char>(packet & 0xFF);
    raw[9] = static_cast<char>(packet >> 8);
    raw[10] = 0;
    raw[13] = static_cast<char>(responseFlag);
    // The header edits change the checked bytes, so the CRC is computed again over everything
    // between the leading flag and the last two bytes. It is stored low byte first in those two
    // bytes.
    const qsizetype crcAt = raw.size() - 2;
    const std::uint16_t crc = FrameCrc16(QByteArrayView(raw).sliced(1, crcAt - 1));
    raw[crcAt] = static_cast<char>(crc & 0xFF);
    raw[crcAt + 1] = static_cast<char>(crc >> 8);
    return raw;
}

QByteArray wireOf(const QByteArray &raw)
{
    return EscapeFrame(raw, raw.size() - 1);
}

QByteArray decodedOf(const QByteArray &raw)
{
    // The raw form carries only the leading flag, so the end flag is appended to give what the
    // handlers get.
    return raw + QByteArray(1, char(FrameFlag));
}

QByteArray smsReadResponse(const QByteArray &raw, const QString &sender)
{
    QByteArray text = "\r\n+CMGR: \"REC UNREAD\",\"" + sender.toLatin1() + "\",,\"24/03/05,14:07:09+32\"\r\n";
    // The header line is padded with blanks to 52 bytes, so the frame text always starts at the
    // same offset whatever the sender's length. A header that is already longer is left as it is.
    while (text.size() < 52)
        text.append(' ');
    text += SmsTextForm(raw, raw.size() + 1);
    text += "\r\n\r\nOK\r\n";
    return text;
}

void EngineTest::SetUp()
{
    ensureCoreApp();
    ASSERT_TRUE(m_dir.isValid());
    const QString target = m_dir.filePath(QStringLiteral("Data/DataB_Monitor.db"));
    ASSERT_TRUE(copyBuiltDatabase(target));
    auto opened = Database::open(target);
    ASSERT_TRUE(opened.ok()) << opened.error().text.toStdString();
    m_database = std::move(opened).value();

    // Short waits keep timer-driven steps quick. The fixed clock with these formats makes every
    // log stamp equal Stamp.
    settings.answerTickMs = 5;
    settings.deleteReadWaitMs = 1;
    settings.smsPartWaitMs = 5;
    settings.locale = QLocale::c();
    settings.dateFormat = QStringLiteral("dd/MM/yyyy");
    settings.timeFormat = QStringLiteral("HH:mm:ss");
    settings.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
    makeEngine();
}

void EngineTest::makeEngine()
{
    m_engine = std::make_unique<CommEngine>(*m_database, links, window, settings);
}

void EngineTest::TearDown()
{
    // The engine was made with a reference to the database, so it is destroyed first.
    m_engine.reset();
    m_database.reset();
}

void EngineTest::addSite(const QString &name, const QString &number, const QString &ip, const QString &port,
                         const QString &tel, bool select)
{
    UnitRecord site;
    site.devName = name;
    site.devNum = number;
    site.ipAddress = ip;
    site.ipPort = port;
    site.devTel = tel;
    auto made = createSite(db(), site);
    ASSERT_TRUE(made.ok()) << made.error().text.toStdString();
    if (select) {
        // The numeric site is the number read as hexadecimal, so "1A" gives 26; text that is not
        // hex gives 0.
        window.selectSite(name, number, number.toUInt(nullptr, 16));
        engine().setCurrentDeviceAddress(ip, port);
    }
}

void EngineTest::receive(const QByteArray &raw, std::uint8_t linkType)
{
    if (linkType == CommSms)
        engine().receiveFrame(smsReadResponse(raw), linkType);
    else
        engine().receiveFrame(wireOf(raw), linkType);
}

QVariant EngineTest::scalar(const QString &sql, const QVariantList &bindings)
{
    auto rows = db().exec(sql, bindings);
    // EXPECT rather than ASSERT, so a failing query is reported but the test goes on. Errors and
    // empty results give a null QVariant, which paramValue and unitColumn turn into an empty
    // string and count turns into 0.
    EXPECT_TRUE(rows.ok()) << sql.toStdString() << ": " << (rows ? std::string() : rows.error().text.toStdString());
    if (!rows || rows->isEmpty())
        return {};
    return rows->at(0).value(0);
}

QString EngineTest::paramValue(const QString &column, const QString &devNum, const QString &subDevNum,
                               const QString &code)
{
    // Only the values are bound; the column name is put into the SQL text itself.
    return scalar(QStringLiteral("select %1 from Tab_DevParam where DevNum=? and SubDevNum=? and ParamCode=?")
                      .arg(column),
                  {devNum, subDevNum, code})
        .toString();
}

QString EngineTest::unitColumn(const QString &column, const QString &devNum, const QString &subDevNum)
{
    return scalar(QStringLiteral("select %1 from Tab_DevInfo where DevNum=? and SubDevNum=?").arg(column),
                  {devNum, subDevNum})
        .toString();
}

void EngineTest::setParam(const QString &column, const QVariant &value, const QString &devNum, const QString &code,
                          const QString &subDevNum)
{
    auto done = db().exec(
        QStringLiteral("update Tab_DevParam set %1=? where DevNum=? and SubDevNum=? and ParamCode=?").arg(column),
        {value, devNum, subDevNum, code});
    ASSERT_TRUE(done.ok()) << done.error().text.toStdString();
    // Exactly one row must change, so a wrong code or sub-device fails here rather than leaving
    // the parameter untouched.
    ASSERT_EQ(done->rowsAffected, 1) << column.toStdString() << " of " << code.toStdString();
}

int EngineTest::count(const QString &sql, const QVariantList &bindings)
{
    return scalar(sql, bindings).toInt();
}

} // namespace rm::test
