#pragma once
// The checks the site editor runs before it saves a site, in the order the operator meets them:
// the first failure is shown and nothing is written. No widgets and no database here: the
// existing sites are handed in as the main unit rows the store read.

#include "engine/message_boxes.h"
#include "store/db_result.h"

#include <QString>

#include <optional>

namespace rm {

// The editor's mode: browsing, creating a site in an empty cell, editing the current site.
enum class EditorMode { Browsing = 0, Creating = 1, Editing = 2 };

// The box's fields as typed.
struct SiteFields
{
    QString name;
    QString number;
    QString telephone;
    QString ipAddress;
    QString ipPort;
};

struct CheckFailure
{
    MessageKind kind;
    QString text;
    friend bool operator==(const CheckFailure &, const CheckFailure &) = default;
};

// What an edited site is compared with: only a name, number or address that changed is sought
// among the other sites.
struct EditBaseline
{
    QString devName;             // the current site record's DevName
    QString devNum;              // and DevNum
    QString addressBeforeEditing; // the address field when Edit was pressed
};

// The failure texts.
inline const QString IpIncorrectText = QStringLiteral("IP incorrect");
inline const QString IpIncorrectStrictText = QStringLiteral("IP incorrect ");
inline const QString NameEmptyText = QStringLiteral("The site name cannot be empty!");
inline const QString NumberEmptyText = QStringLiteral("Station number can not be empty!");
inline const QString NumberNotHexText = QStringLiteral("The station number must be 8 hexadecimal digits!");
inline const QString PortIncorrectText = QStringLiteral("IP Port incorrect (1 to 65535)");
inline const QString TelephoneIncorrectText =
    QStringLiteral("Telephone number incorrect (an optional + and digits, at most 20)");
inline const QString NameExistsText = QStringLiteral("The site name already exists!");
inline const QString NumberExistsText = QStringLiteral("The station number already exists!");
inline const QString AddressExistsText = QStringLiteral("IP Address already exists!");

// The system's dotted IPv4 parser (inet_aton: one to four parts, decimal, octal or hexadecimal),
// refusing the all-ones address 255.255.255.255 as the old parser's error value.
bool systemParserAcceptsIpv4(const QString &text);
// Only digits and dots, exactly four non-empty decimal parts below 256 (leading zeros allowed).
bool isDottedDecimalIpv4(const QString &text);
// The address as the network sees it: the four parts of a dotted decimal address without
// leading zeros ("010.001.000.255" is 10.1.0.255; a parser that read 010 as octal would send to
// 8.1.0.255). Any other text comes back trimmed.
QString canonicalIpv4(const QString &text);

// Site number padding: zeros in front up to 8 characters ("1A" -> "0000001A"); letters keep
// their case; a longer text is left as it is.
QString paddedSiteNumber(const QString &text);
bool isSiteNumberText(const QString &text); // exactly 8 hexadecimal digits

// The field checks (address, name, number, port, telephone), in that order. `fields.number` is
// taken as padded already.
std::optional<CheckFailure> checkSiteFields(const SiteFields &fields);

// The duplicate checks against the existing sites (main unit rows with DevName, DevNum and
// IPAddress): name, number, address in that order, ignoring letter case; addresses compare in
// their canonical form. While editing, `baseline` says what the site had before.
std::optional<CheckFailure> checkDuplicates(const Rows &existingSites, const SiteFields &fields, EditorMode mode,
                                            const EditBaseline &baseline);

} // namespace rm
