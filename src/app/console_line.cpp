#include "app/console_line.h"

namespace rm {

QString printableConsoleText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // C0 controls, DEL and the C1 controls (U+0080..U+009F, some terminals act on them).
        if (code >= 0x20 && (code < 0x7F || code > 0x9F)) {
            out.append(c);
            continue;
        }
        switch (code) {
        case u'\r':
            out.append(QLatin1String("\\r"));
            break;
        case u'\n':
            out.append(QLatin1String("\\n"));
            break;
        case u'\t':
            out.append(QLatin1String("\\t"));
            break;
        default:
            out.append(QLatin1String("\\x"));
            out.append(QString::number(static_cast<unsigned>(code), 16)
                           .rightJustified(2, QLatin1Char('0'))
                           .toUpper());
            break;
        }
    }
    return out;
}

void writeConsoleLine(std::FILE *stream, const QString &line)
{
    QByteArray bytes;
    appendConsoleLine(bytes, line);
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void appendConsoleLine(QByteArray &out, const QString &line)
{
    out.append(printableConsoleText(line).toUtf8());
    out.append('\n');
}

} // namespace rm
