/*
 * Tests the console's text output. printableConsoleText turns control characters into visible
 * escapes. ConsoleWindow is given two stdio streams: log, status, result and link lines go to the
 * first, and message boxes and questions go to the second. CapturedStream backs each stream with a
 * temporary file, so a test can read back exactly what the window wrote.
 */
#include "app/console_line.h"
#include "app/console_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace rm {
namespace {

// A stream in memory that the window writes to, read back as UTF-8 text.
class CapturedStream
{
public:
    // std::tmpfile gives an anonymous file that is removed once closed; the unique_ptr's deleter
    // closes it with fclose when the stream object goes away.
    CapturedStream() : m_file(std::tmpfile(), &std::fclose) {}
    std::FILE *file() const { return m_file.get(); }
    // Reads the whole file back while leaving the position at the end, so later writes by the
    // window still append.
    QString text() const
    {
        // Flushes first, so bytes still held in stdio's buffer are counted by ftell and seen by
        // fread.
        std::fflush(m_file.get());
        // After the window's writes the position sits at the end of the file, so it equals the
        // file's length.
        const long size = std::ftell(m_file.get());
        QByteArray bytes(size, '\0');
        std::rewind(m_file.get());
        const std::size_t read = std::fread(bytes.data(), 1, static_cast<std::size_t>(size), m_file.get());
        // Returns to the end; without this, the next write by the window would overwrite what was
        // just read.
        std::fseek(m_file.get(), 0, SEEK_END);
        // Trims the buffer to the bytes fread actually returned, in case it read fewer than ftell
        // reported.
        bytes.resize(static_cast<qsizetype>(read));
        return QString::fromUtf8(bytes);
    }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> m_file;
};

TEST(ConsoleLine, controlCharactersAreWrittenVisibly)
{
    struct Case
    {
        QString in;
        QString out;
    };
    // \r, \n and \t become a backslash and a letter. Other control characters, including ESC, DEL,
    // the single-character 0x9B and NUL, become \x and two upper-case hex digits. Plain text and
    // full-width punctuation pass through unchanged.
    const Case cases[] = {
        {QStringLiteral("Server Start-up"), QStringLiteral("Server Start-up")},
        {QStringLiteral("AT\r\n"), QStringLiteral("AT\\r\\n")},
        {QStringLiteral("a\tb"), QStringLiteral("a\\tb")},
        {QStringLiteral("\x1b[2Jcleared"), QStringLiteral("\\x1B[2Jcleared")},
        {QString(QChar(0x7F)) + QChar(0x9B) + QChar(0x00), QStringLiteral("\\x7F\\x9B\\x00")},
        {QStringLiteral("IP Port\uFF1A9000 is Used\uFF01"),
         QStringLiteral("IP Port\uFF1A9000 is Used\uFF01")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(printableConsoleText(c.in), c.out) << c.in.toStdString();
}

TEST(ConsoleWindow, panesGoToStandardOutputAndBoxesToStandardError)
{
    CapturedStream out;
    CapturedStream err;
    ConsoleWindow window(out.file(), err.file());

    window.appendLog(QStringLiteral("13/12/2026 10:00:00 receive data:7E7E"));
    window.setStatusText(QStringLiteral("Server Start-up"));
    // An empty status text, like the empty result text two lines down, writes no line at all, as
    // the expected standard output shows.
    window.setStatusText(QString());
    window.setSendResult(QStringLiteral("Data sent succeed"), SendResultColour::Lime);
    window.setSendResult(QString(), SendResultColour::Keep);
    // Glyph 2 writes a "[link up]" line and glyph 0 a "[link down]" line, each followed by the
    // caption.
    window.setLinkGlyph(2, QStringLiteral("Ethernet Style"));
    window.setLinkGlyph(0, QStringLiteral("Disconnected"));
    // Control characters inside a log entry are escaped too, so each entry ends with exactly one
    // real newline.
    window.appendLog(QStringLiteral("13/12/2026 10:00:01 receive data:\r\n+CMGR: x\r\n"));

    window.showMessage(MessageKind::Warning, QStringLiteral("Maximum number of connections:100"));
    window.showMessage(MessageKind::Information, QStringLiteral("Set successfully!"));
    window.showMessage(MessageKind::Error, QStringLiteral("line one\rline two"));
    // With no one to answer, askYesNo returns false and records the question on standard error
    // with "-> No".
    EXPECT_FALSE(window.askYesNo(QStringLiteral("Delete?")));

    EXPECT_EQ(out.text(), QStringLiteral("13/12/2026 10:00:00 receive data:7E7E\n"
                                         "[status] Server Start-up\n"
                                         "[result] Data sent succeed\n"
                                         "[link up] Ethernet Style\n"
                                         "[link down] Disconnected\n"
                                         "13/12/2026 10:00:01 receive data:\\r\\n+CMGR: x\\r\\n\n"));
    EXPECT_EQ(err.text(), QStringLiteral("[warning] Maximum number of connections:100\n"
                                         "[information] Set successfully!\n"
                                         "[error] line one\\rline two\n"
                                         "[question] Delete? -> No\n"));
}

// With no site chosen, the window reports an empty site, zero site and device numbers, no role and
// remote creation off. The two setters store their values and write nothing to either stream.
TEST(ConsoleWindow, readsNoSiteSelectedAndKeepsWhatTheEngineWrites)
{
    CapturedStream out;
    CapturedStream err;
    ConsoleWindow window(out.file(), err.file());

    EXPECT_TRUE(window.currentSite().DevNum.isEmpty());
    EXPECT_TRUE(window.currentSite().UnitName.isEmpty());
    EXPECT_EQ(window.siteNumber(), 0u);
    EXPECT_EQ(window.deviceNumber(), 0);
    EXPECT_TRUE(window.currentUserRole().isEmpty());
    EXPECT_FALSE(window.remoteUnitCreation());

    window.setDeviceNumber(0x21);
    window.setRemoteUnitCreation(true);
    EXPECT_EQ(window.deviceNumber(), 0x21);
    EXPECT_TRUE(window.remoteUnitCreation());
    EXPECT_TRUE(out.text().isEmpty());
    EXPECT_TRUE(err.text().isEmpty());
}

} // namespace
} // namespace rm
