// The site editor's checks: which text the first failing check shows, in which kind of box,
// and the duplicate rules of creating and editing.

#include "sites/site_checks.h"

#include <gtest/gtest.h>

#include <ostream>

namespace rm {

// Lets gtest print a CheckFailure in a failing EXPECT_EQ as the kind's number and the quoted text.
// It lives in namespace rm, beside CheckFailure, so argument-dependent lookup finds it.
void PrintTo(const CheckFailure &failure, std::ostream *out)
{
    *out << int(failure.kind) << " \"" << failure.text.toStdString() << '"';
}

namespace {

// Passes every check. Each case changes one or two fields of it, so a failure points at the field
// that changed.
SiteFields validFields()
{
    return {QStringLiteral("North"), QStringLiteral("0000001A"), QStringLiteral("+8613800000001"),
            QStringLiteral("192.168.1.120"), QStringLiteral("5000")};
}

struct FieldCase
{
    const char *what;
    SiteFields fields;
    // std::nullopt means checkSiteFields must report nothing.
    std::optional<CheckFailure> expected;
};

// Address failures are Information boxes; every other field failure below is a Warning box, built
// by warn.
std::optional<CheckFailure> info(const QString &text)
{
    return CheckFailure{MessageKind::Information, text};
}
std::optional<CheckFailure> warn(const QString &text)
{
    return CheckFailure{MessageKind::Warning, text};
}

// A plain function pointer is enough because none of the lambdas passed in captures anything.
SiteFields with(void (*change)(SiteFields &))
{
    SiteFields fields = validFields();
    change(fields);
    return fields;
}

TEST(SiteFieldChecks, FirstFailureInOrder)
{
    const FieldCase cases[] = {
        {"all valid", validFields(), std::nullopt},
        {"all-ones address", with([](SiteFields &f) { f.ipAddress = QStringLiteral("255.255.255.255"); }),
         info(IpIncorrectText)},
        {"part above 255", with([](SiteFields &f) { f.ipAddress = QStringLiteral("1.2.3.256"); }),
         info(IpIncorrectText)},
        {"letter", with([](SiteFields &f) { f.ipAddress = QStringLiteral("1.2.x.4"); }), info(IpIncorrectText)},
        {"empty address", with([](SiteFields &f) { f.ipAddress.clear(); }), info(IpIncorrectText)},
        // The system parser takes three parts (and hexadecimal); the strict check does not.
        {"three parts", with([](SiteFields &f) { f.ipAddress = QStringLiteral("10.1.5"); }),
         info(IpIncorrectStrictText)},
        {"hexadecimal part", with([](SiteFields &f) { f.ipAddress = QStringLiteral("0x7f.0.0.1"); }),
         info(IpIncorrectStrictText)},
        {"leading zeros pass", with([](SiteFields &f) { f.ipAddress = QStringLiteral("010.001.000.255"); }),
         std::nullopt},
        {"address checked before the name",
         with([](SiteFields &f) {
             // The address and the name are both wrong here and the address failure is the one
             // expected, so the address is checked before the name.
             f.ipAddress = QStringLiteral("1.2.3.256");
             f.name.clear();
         }),
         info(IpIncorrectText)},
        {"blank name", with([](SiteFields &f) { f.name = QStringLiteral("   "); }), warn(NameEmptyText)},
        {"empty number", with([](SiteFields &f) { f.number = QStringLiteral(" "); }), warn(NumberEmptyText)},
        {"number not hexadecimal", with([](SiteFields &f) { f.number = QStringLiteral("0000001G"); }),
         warn(NumberNotHexText)},
        {"number too short", with([](SiteFields &f) { f.number = QStringLiteral("1A"); }), warn(NumberNotHexText)},
        {"lower-case number", with([](SiteFields &f) { f.number = QStringLiteral("0000001a"); }), std::nullopt},
        {"port zero", with([](SiteFields &f) { f.ipPort = QStringLiteral("0"); }), warn(PortIncorrectText)},
        {"port too high", with([](SiteFields &f) { f.ipPort = QStringLiteral("65536"); }), warn(PortIncorrectText)},
        {"port with a letter", with([](SiteFields &f) { f.ipPort = QStringLiteral("50a0"); }),
         warn(PortIncorrectText)},
        {"empty port", with([](SiteFields &f) { f.ipPort.clear(); }), std::nullopt},
        {"highest port", with([](SiteFields &f) { f.ipPort = QStringLiteral("65535"); }), std::nullopt},
        {"telephone with a quote", with([](SiteFields &f) { f.telephone = QStringLiteral("138\"0"); }),
         warn(TelephoneIncorrectText)},
        {"telephone too long", with([](SiteFields &f) { f.telephone = QStringLiteral("+123456789012345678901"); }),
         warn(TelephoneIncorrectText)},
        {"empty telephone", with([](SiteFields &f) { f.telephone.clear(); }), std::nullopt},
        {"port before telephone",
         with([](SiteFields &f) {
             // The port and the telephone are both wrong and the port failure comes out, so the
             // port is checked first.
             f.ipPort = QStringLiteral("0");
             f.telephone = QStringLiteral("x");
         }),
         warn(PortIncorrectText)},
    };
    // All cases share one expectation, so each failure names its case through c.what.
    for (const FieldCase &c : cases)
        EXPECT_EQ(checkSiteFields(c.fields), c.expected) << c.what;
}

TEST(SiteFieldChecks, AddressesAndNumbers)
{
    // canonicalIpv4 drops leading zeros in each part ("010" becomes "10", "000" becomes "0") and
    // trims spaces; text that is not an address, such as "host", comes back unchanged.
    EXPECT_EQ(canonicalIpv4(QStringLiteral("010.001.000.255")), QStringLiteral("10.1.0.255"));
    EXPECT_EQ(canonicalIpv4(QStringLiteral(" 127.0.0.10 ")), QStringLiteral("127.0.0.10"));
    EXPECT_EQ(canonicalIpv4(QStringLiteral("host")), QStringLiteral("host"));
    // paddedSiteNumber pads on the left with zeros to 8 characters and keeps the letter case it
    // was given; a number that already has 8 characters stays as it is.
    EXPECT_EQ(paddedSiteNumber(QStringLiteral("7B")), QStringLiteral("0000007B"));
    EXPECT_EQ(paddedSiteNumber(QStringLiteral("1a")), QStringLiteral("0000001a"));
    EXPECT_EQ(paddedSiteNumber(QStringLiteral("12345678")), QStringLiteral("12345678"));
}

// Two stored sites, shaped like query rows with DevName, DevNum and IPAddress columns, which are
// the only columns these duplicate tests fill.
Rows existingSites()
{
    Rows rows;
    const QStringList columns{QStringLiteral("DevName"), QStringLiteral("DevNum"), QStringLiteral("IPAddress")};
    rows.columns = columns;
    rows.rows.append(Row(columns, {QStringLiteral("North"), QStringLiteral("0000001A"), QStringLiteral("10.1.0.5")}));
    rows.rows.append(Row(columns, {QStringLiteral("South"), QStringLiteral("0000002B"), QStringLiteral("10.1.0.6")}));
    return rows;
}

TEST(SiteDuplicateChecks, CreatingComparesWithEverySiteIgnoringCase)
{
    const Rows sites = existingSites();
    SiteFields fields{QStringLiteral("EAST"), QStringLiteral("0000003C"), {}, QStringLiteral("10.1.0.7"), {}};
    EXPECT_EQ(checkDuplicates(sites, fields, EditorMode::Creating, {}), std::nullopt);

    fields.name = QStringLiteral("north");
    // "north" matches the stored "North" once case is ignored.
    EXPECT_EQ(checkDuplicates(sites, fields, EditorMode::Creating, {}), warn(NameExistsText));
    fields.name = QStringLiteral("East");
    fields.number = QStringLiteral("0000002b");
    // "0000002b" matches South's "0000002B" once case is ignored; the name is changed back first
    // so that the name check does not fail first.
    EXPECT_EQ(checkDuplicates(sites, fields, EditorMode::Creating, {}), warn(NumberExistsText));
    fields.number = QStringLiteral("0000003C");
    // The same address written with leading zeros is the same address.
    fields.ipAddress = QStringLiteral("010.001.000.006");
    EXPECT_EQ(checkDuplicates(sites, fields, EditorMode::Creating, {}), warn(AddressExistsText));
}

TEST(SiteDuplicateChecks, EditingChecksOnlyWhatChanged)
{
    const Rows sites = existingSites();
    // The baseline holds North's name, number and address as they were when editing began; a field
    // that still equals its baseline is not searched.
    const EditBaseline north{QStringLiteral("North"), QStringLiteral("0000001A"), QStringLiteral("10.1.0.5")};
    SiteFields unchanged{QStringLiteral("North"), QStringLiteral("0000001A"), {}, QStringLiteral("10.1.0.5"), {}};
    // Nothing changed, so North's own row is never compared with itself and nothing is reported.
    EXPECT_EQ(checkDuplicates(sites, unchanged, EditorMode::Editing, north), std::nullopt);

    SiteFields renamed = unchanged;
    renamed.name = QStringLiteral("South");
    // The new name belongs to another site.
    EXPECT_EQ(checkDuplicates(sites, renamed, EditorMode::Editing, north), warn(NameExistsText));

    // A change of letter case alone is a change, and the search finds the site itself.
    SiteFields recased = unchanged;
    recased.name = QStringLiteral("NORTH");
    EXPECT_EQ(checkDuplicates(sites, recased, EditorMode::Editing, north), warn(NameExistsText));

    SiteFields moved = unchanged;
    moved.ipAddress = QStringLiteral("10.1.0.6");
    // Moving North onto South's address is caught.
    EXPECT_EQ(checkDuplicates(sites, moved, EditorMode::Editing, north), warn(AddressExistsText));

    SiteFields renumbered = unchanged;
    renumbered.number = QStringLiteral("0000004D");
    // A changed number that no other site holds passes.
    EXPECT_EQ(checkDuplicates(sites, renumbered, EditorMode::Editing, north), std::nullopt);
}

} // namespace
} // namespace rm
