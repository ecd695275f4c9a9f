/*
 * Carries out the site editor's checks on typed fields: field validity first, then duplicates
 * against the existing sites. Each check returns the first failure or nothing. An address must
 * pass both the system parser and the strict dotted decimal test. Duplicates compare canonical
 * addresses, so leading zeros cannot hide a match. Site numbers must be exactly 8 hexadecimal
 * digits.
 */
#include "sites/site_checks.h"

#include "links/telephone_number.h"

#include <QStringList>

#include <arpa/inet.h>

namespace rm {

namespace {

std::optional<CheckFailure> warning(const QString &text)
{
    return CheckFailure{MessageKind::Warning, text};
}

bool isValidPort(const QString &text)
{
    // The limit of 5 characters keeps toInt within range. It also refuses "065535", whose value
    // would fit.
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text) {
        // QChar::isDigit also accepts digits from other scripts; the '9' bound keeps only ASCII
        // ones.
        if (!c.isDigit() || c.unicode() > '9')
            return false;
    }
    const int port = text.toInt();
    return port >= 1 && port <= 65535;
}

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

bool systemParserAcceptsIpv4(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        // Only ASCII text without NUL reaches inet_aton. toLatin1 would change other characters,
        // and a NUL would end the C string early.
        if (c.unicode() == 0 || c.unicode() > 0x7F)
            return false;
    }
    const QByteArray bytes = text.toLatin1();
    in_addr address{};
    if (inet_aton(bytes.constData(), &address) == 0)
        return false;
    return address.s_addr != INADDR_NONE;
}

bool isDottedDecimalIpv4(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty())
            return false;
        int value = 0;
        for (const QChar c : part) {
            if (c.unicode() < '0' || c.unicode() > '9')
                return false;
            value = value * 10 + (c.unicode() - '0');
            // The value is checked after each digit, so a long part fails before the value can
            // overflow.
            if (value > 255)
                return false;
        }
    }
    return true;
}

QString canonicalIpv4(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!isDottedDecimalIpv4(trimmed))
        return trimmed;
    QStringList parts = trimmed.split(QLatin1Char('.'));
    for (QString &part : parts)
        part = QString::number(part.toInt());
    return parts.join(QLatin1Char('.'));
}

QString paddedSiteNumber(const QString &text)
{
    return text.size() < 8 ? text.rightJustified(8, QLatin1Char('0')) : text;
}

bool isSiteNumberText(const QString &text)
{
    if (text.size() != 8)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
        if (!hex)
            return false;
    }
    return true;
}

std::optional<CheckFailure> checkSiteFields(const SiteFields &fields)
{
    // Blanks around the address are the field's, not the address's.
    if (!systemParserAcceptsIpv4(fields.ipAddress.trimmed()))
        return CheckFailure{MessageKind::Information, IpIncorrectText};
    if (!isDottedDecimalIpv4(fields.ipAddress.trimmed()))
        return CheckFailure{MessageKind::Information, IpIncorrectStrictText};
    if (fields.name.trimmed().isEmpty())
        return warning(NameEmptyText);
    const QString number = fields.number.trimmed();
    if (number.isEmpty())
        return warning(NumberEmptyText);
    // The number goes into every command header as 32 bits: anything but 8 hexadecimal digits
    // would address another site.
    if (!isSiteNumberText(number))
        return warning(NumberNotHexText);
    const QString port = fields.ipPort.trimmed();
    // An empty port passes; only a port that was typed is checked.
    if (!port.isEmpty() && !isValidPort(port))
        return warning(PortIncorrectText);
    // The number reaches the modem's AT commands.
    if (!fields.telephone.isEmpty() && !IsValidTelephoneNumber(fields.telephone))
        return warning(TelephoneIncorrectText);
    return std::nullopt;
}

std::optional<CheckFailure> checkDuplicates(const Rows &existingSites, const SiteFields &fields, EditorMode mode,
                                            const EditBaseline &baseline)
{
    const QString name = fields.name.trimmed();
    const QString number = fields.number.trimmed();
    const QString address = canonicalIpv4(fields.ipAddress);
    const bool editing = mode == EditorMode::Editing;

    // While editing, a field unchanged from the baseline is not sought, so the site cannot clash
    // with its own record. This baseline comparison is case-sensitive.
    const bool checkName = !editing || name != baseline.devName;
    const bool checkNumber = !editing || number != baseline.devNum;
    const bool checkAddress = !editing || fields.ipAddress.trimmed() != baseline.addressBeforeEditing.trimmed();

    // The search stops at the first matching row.
    const auto anySite = [&](auto matches) {
        for (const Row &row : existingSites) {
            if (matches(row))
                return true;
        }
        return false;
    };
    if (checkName && anySite([&](const Row &row) { return sameText(row.text(u"DevName"), name); }))
        return warning(NameExistsText);
    if (checkNumber && anySite([&](const Row &row) { return sameText(row.text(u"DevNum"), number); }))
        return warning(NumberExistsText);
    if (checkAddress
        && anySite([&](const Row &row) { return sameText(canonicalIpv4(row.text(u"IPAddress")), address); }))
        return warning(AddressExistsText);
    return std::nullopt;
}

} // namespace rm
