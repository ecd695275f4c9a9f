/*
 * Stateless text helpers for the modem's command interpreter: quote-aware splitting and unquoting
 * of arguments, integer and telephone-number checks, a printable form of raw bytes, and the
 * service centre time stamp.
 */
#include "sim/modem_text.h"

#include <QRegularExpression>

#include <cstdlib>

namespace rm::sim::modemtext {

QByteArray serviceCentreTimestamp(const QDateTime &when)
{
    // offsetFromUtc is in seconds and 900 s is a quarter hour, so UTC+8 (28800 s) gives 32 and the
    // stamp ends "+32". Integer division truncates toward zero, so a -5:30 zone (-19800 s) gives
    // -22.
    const int offsetQuarters = when.offsetFromUtc() / 900;
    const QString text = when.toString(QStringLiteral("yy/MM/dd,HH:mm:ss"))
                         + (offsetQuarters < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                         + QStringLiteral("%1").arg(std::abs(offsetQuarters), 2, 10, QLatin1Char('0'));
    return text.toLatin1();
}

QString printable(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Only 0x20..0x7E is kept, so the result always has one character per input byte.
        text.append(u >= 0x20 && u < 0x7F ? QChar(u) : QChar(u'.'));
    }
    return text;
}

QList<QByteArray> splitOutsideQuotes(const QByteArray &text, char separator)
{
    QList<QByteArray> parts;
    QByteArray current;
    bool quoted = false;
    for (char c : text) {
        // A quote toggles the state and is still kept in the piece; an unbalanced quote leaves the
        // rest of the text unsplit.
        if (c == '"')
            quoted = !quoted;
        if (c == separator && !quoted) {
            parts.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    // The last piece is always appended, so empty text yields one empty piece and a trailing
    // separator yields a trailing empty piece.
    parts.append(current);
    return parts;
}

QByteArray unquote(QByteArray text)
{
    text = text.trimmed();
    // A lone '"' is left as is; only an outer pair is stripped and inner quotes stay.
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"'))
        return text.mid(1, text.size() - 2);
    return text;
}

std::optional<int> intArg(const QByteArray &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool validNumber(const QByteArray &number)
{
    static const QRegularExpression pattern(QStringLiteral("^\\+?[0-9]{1,20}$"));
    return pattern.match(QString::fromLatin1(number)).hasMatch();
}

} // namespace rm::sim::modemtext
