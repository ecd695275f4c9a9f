#include "app/console_line.h"

#include <QStringEncoder>

#include <algorithm>

namespace rm {

namespace {

bool printable(char16_t code)
{
    // C0 controls, DEL and the C1 controls (U+0080..U+009F, some terminals act on them) are not.
    return code >= 0x20 && (code < 0x7F || code > 0x9F);
}

} // namespace

QString printableConsoleText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (printable(code)) {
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
    // The usual line has no control character: it is encoded straight into `out`, which the
    // console keeps between its writes, without a copy of its own.
    const bool plain = std::all_of(line.cbegin(), line.cend(), [](QChar c) { return printable(c.unicode()); });
    const QString converted = plain ? QString() : printableConsoleText(line);
    const QString &text = plain ? line : converted;
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    const qsizetype at = out.size();
    out.resize(at + toUtf8.requiredSpace(text.size()) + 1);
    char *end = toUtf8.appendToBuffer(out.data() + at, text);
    *end++ = '\n';
    out.truncate(end - out.constData());
}

} // namespace rm
