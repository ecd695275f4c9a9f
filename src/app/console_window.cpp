#include "app/console_window.h"

#include "app/console_line.h"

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
    return QStringLiteral("[message] ");
}

} // namespace

ConsoleWindow::ConsoleWindow(std::FILE *out, std::FILE *err) : m_out(out), m_err(err) {}

void ConsoleWindow::showMessage(MessageKind kind, const QString &text)
{
    writeConsoleLine(m_err, messageTag(kind) + text);
}

bool ConsoleWindow::askYesNo(const QString &text)
{
    writeConsoleLine(m_err, QStringLiteral("[question] ") + text + QStringLiteral(" -> No"));
    return false;
}

void ConsoleWindow::appendLog(const QString &line)
{
    writeConsoleLine(m_out, line);
}

void ConsoleWindow::setStatusText(const QString &text)
{
    if (!text.isEmpty())
        writeConsoleLine(m_out, QStringLiteral("[status] ") + text);
}

void ConsoleWindow::setSendResult(const QString &text, SendResultColour)
{
    if (!text.isEmpty())
        writeConsoleLine(m_out, QStringLiteral("[result] ") + text);
}

void ConsoleWindow::setLinkGlyph(int image, const QString &caption)
{
    writeConsoleLine(m_out,
                     (image == 0 ? QStringLiteral("[link down] ") : QStringLiteral("[link up] ")) + caption);
}

} // namespace rm
