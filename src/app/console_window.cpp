/*
 * Turns the engine window's calls into console lines. Log, status, result and link-glyph lines go
 * through writeOut, which gathers them in m_gathered and posts one queued flush per event, so they
 * leave in a single write once the event loop is back. Message boxes and questions first write
 * what was gathered, then their own line on the error stream at once, so the two streams keep the
 * order of the events.
 */
#include "app/console_window.h"

#include "app/console_line.h"

#include <QCoreApplication>

namespace rm {

namespace {

QString messageTag(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QStringLiteral("[warning] ");
    case MessageKind::Error:
        return QStringLiteral("[error] ");
    case MessageKind::Information:
        return QStringLiteral("[information] ");
    }
    // Reached only by a MessageKind value outside the three named ones.
    return QStringLiteral("[message] ");
}

} // namespace

namespace {

// Gathered output beyond this is written at once, however long the event runs.
constexpr qsizetype MaxGatheredBytes = 64 * 1024;

} // namespace

ConsoleWindow::ConsoleWindow(std::FILE *out, std::FILE *err) : m_out(out), m_err(err) {}

ConsoleWindow::~ConsoleWindow()
{
    // A flush still posted is bound to m_flushContext and is dropped with it, so what is gathered
    // is written here.
    flush();
}

void ConsoleWindow::flush()
{
    // Cleared before the early return, so the next line gathered posts a new flush even when
    // nothing was written.
    m_flushPosted = false;
    if (m_gathered.isEmpty())
        return;
    std::fwrite(m_gathered.constData(), 1, static_cast<std::size_t>(m_gathered.size()), m_out);
    std::fflush(m_out);
    // Emptied, its memory kept for the next event's lines.
    m_gathered.resize(0);
}

void ConsoleWindow::writeOut(const QString &line)
{
    // Without an application no event loop runs a posted flush, so each line is written on its
    // own.
    if (!QCoreApplication::instance()) {
        writeConsoleLine(m_out, line);
        return;
    }
    appendConsoleLine(m_gathered, line);
    // A batch that passes 65,536 bytes is written at once, and gathering starts again from empty;
    // the flush already posted still runs later and writes the rest.
    if (m_gathered.size() > MaxGatheredBytes) {
        flush();
        return;
    }
    // One posted flush serves every line of the event.
    if (!m_flushPosted) {
        m_flushPosted = true;
        QMetaObject::invokeMethod(&m_flushContext, [this] { flush(); }, Qt::QueuedConnection);
    }
}

void ConsoleWindow::showMessage(MessageKind kind, const QString &text)
{
    // The gathered output lines go first, so a box line follows the lines that led to it.
    flush();
    writeConsoleLine(m_err, messageTag(kind) + text);
}

bool ConsoleWindow::askYesNo(const QString &text)
{
    flush();
    writeConsoleLine(m_err, QStringLiteral("[question] ") + text + QStringLiteral(" -> No"));
    return false;
}

void ConsoleWindow::appendLog(const QString &line)
{
    writeOut(line);
}

void ConsoleWindow::setStatusText(const QString &text)
{
    if (!text.isEmpty())
        writeOut(QStringLiteral("[status] ") + text);
}

void ConsoleWindow::setSendResult(const QString &text, SendResultColour)
{
    if (!text.isEmpty())
        writeOut(QStringLiteral("[result] ") + text);
}

void ConsoleWindow::setLinkGlyph(int image, const QString &caption)
{
    // Image 0 is down; any other value counts as up.
    writeOut((image == 0 ? QStringLiteral("[link down] ") : QStringLiteral("[link up] ")) + caption);
}

} // namespace rm
