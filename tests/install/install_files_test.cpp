// The files that install the station beside its programs: the manual pages name every option the
// programs' --help shows and format without warnings, the desktop entry passes its validator and
// points at our icon, and both programs tell the same version.

#include "testkit/qt_app.h"
#include "testkit/tool_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <ostream>

namespace rm::test {
namespace {

// Both are set at build time. Pages and packaging files are read from the source tree; the
// programs are run from the build's bin directory.
const QString SourceDir = QStringLiteral(RM_SOURCE_DIR);
const QString BinDir = QStringLiteral(RM_BIN_DIR);

// An unreadable or missing file gives an empty string, and callers treat that as absent. The
// manual page test asserts that the text is not empty.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString manPagePath(const QString &program)
{
    return SourceDir + QStringLiteral("/packaging/man/") + program + QStringLiteral(".1");
}

// The words of a roff page as a reader sees them: escaped hyphens, font changes and named
// characters undone, so an option can be looked up as --data-dir.
QString roffWords(QString roff)
{
    // The hyphen escapes go first, so that after font escapes are dropped, "\fB\-h\fR" reads as
    // "-h".
    roff.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    roff.remove(QRegularExpression(QStringLiteral(R"(\\f[BIRP])")));
    roff.replace(QStringLiteral("\\(dq"), QStringLiteral("\""));
    // This step comes last: a backslash produced earlier could form a new "\-" or "\fB" that the
    // steps above would then consume.
    roff.replace(QStringLiteral("\\e"), QStringLiteral("\\"));
    return roff;
}

// Every option a --help text names: --long-name, or -x alone (not the tail of a hyphenated word).
QStringList optionsIn(const QString &help)
{
    // A match may not have a word character or hyphen on either side. So "-terminal" in
    // "pseudo-terminal" and "-y" in "x-y" are not taken, and "-?" is not taken because "?" is not
    // a letter. Long names must start with a lowercase letter.
    static const QRegularExpression option(QStringLiteral(R"((?<![\w-])(--[a-z][a-z0-9-]*|-[a-zA-Z])(?![\w-]))"));
    QStringList found;
    for (auto it = option.globalMatch(help); it.hasNext();) {
        const QString name = it.next().captured(1);
        // Duplicates are dropped and first-seen order is kept, so a failure lists each missing
        // option once.
        if (!found.contains(name))
            found.append(name);
    }
    return found;
}

bool namesOption(const QString &words, const QString &option)
{
    // The boundaries are the same as in optionsIn, so "--data" is not found inside "--data-dir".
    // Escaping keeps the option's characters literal.
    return QRegularExpression(QStringLiteral("(?<![\\w-])") + QRegularExpression::escape(option) +
                              QStringLiteral("(?![\\w-])"))
        .match(words)
        .hasMatch();
}

struct HelpCase
{
    const char *program;   // in bin/, and the name of its page
    // The text is split on single spaces, so "frame decode --help" becomes three arguments.
    const char *arguments; // blank-separated; each asks for one --help text
};

// gtest calls this to print a case in failure messages as "program arguments" instead of raw
// struct bytes.
void PrintTo(const HelpCase &c, std::ostream *os)
{
    *os << c.program << ' ' << c.arguments;
}

class ManualPageOptions : public ::testing::TestWithParam<HelpCase>
{
};

TEST_P(ManualPageOptions, nameEveryOptionOfTheHelp)
{
    ensureCoreApp();
    const QString program = QString::fromUtf8(GetParam().program);
    const QString words = roffWords(readText(manPagePath(program)));
    ASSERT_FALSE(words.isEmpty()) << "no manual page " << manPagePath(program).toStdString();

    const QStringList arguments = QString::fromUtf8(GetParam().arguments).split(QLatin1Char(' '));
    // Only the standard output is searched for options. Help printed to standard error would yield
    // none, and the test would fail below.
    const ToolRun help = runTool(BinDir + QLatin1Char('/') + program, arguments, 60000);
    ASSERT_TRUE(help.ok()) << help.transcript();
    const QStringList options = optionsIn(help.out);
    // An empty option list would let the check pass without testing anything, so it fails here
    // instead.
    ASSERT_FALSE(options.isEmpty()) << help.transcript();

    QStringList missing;
    for (const QString &option : options) {
        if (!namesOption(words, option))
            missing.append(option);
    }
    EXPECT_TRUE(missing.isEmpty()) << program.toStdString() << ".1 lacks "
                                   << missing.join(QStringLiteral(", ")).toStdString();
}

// Each subcommand's help is checked against its program's single page. Every option of every
// subcommand must appear in that one page.
INSTANTIATE_TEST_SUITE_P(Pages, ManualPageOptions,
                         ::testing::Values(HelpCase{"repeater-monitor", "--help"},
                                           HelpCase{"repeater-sim", "--help"},
                                           HelpCase{"repeater-sim", "unit --help"},
                                           HelpCase{"repeater-sim", "modem --help"},
                                           HelpCase{"repeater-sim", "flood --help"},
                                           HelpCase{"repeater-sim", "frame --help"},
                                           HelpCase{"repeater-sim", "frame decode --help"},
                                           HelpCase{"repeater-sim", "frame build --help"}));

TEST(ManualPageWords, optionLookupSeesThroughRoff)
{
    // Traced: ".BI \-\-data\-dir" becomes ".BI --data-dir", and "\fB\-h\fR" becomes "-h".
    // "pseudo-terminal" keeps its hyphen, so "-terminal" has a word character before it and is not
    // found.
    const QString words = roffWords(QStringLiteral(".BI \\-\\-data\\-dir \" DIR\"\n\\fB\\-h\\fR, pseudo-terminal"));
    EXPECT_TRUE(namesOption(words, QStringLiteral("--data-dir")));
    EXPECT_TRUE(namesOption(words, QStringLiteral("-h")));
    EXPECT_FALSE(namesOption(words, QStringLiteral("--data")));
    EXPECT_FALSE(namesOption(words, QStringLiteral("-terminal")));
    // "-?" gives nothing because "?" is not a letter. Neither the hyphenated word nor "x-y" yields
    // an option, so only "-h" and "--help" remain, in order.
    EXPECT_EQ(optionsIn(QStringLiteral("-?, -h, --help  Show it. A pseudo-terminal; $XDG_DATA_HOME/x-y")),
              (QStringList{QStringLiteral("-h"), QStringLiteral("--help")}));
}

TEST(ManualPages, formatWithoutWarnings)
{
    ensureCoreApp();
    // When the tool is missing the test is skipped, not failed, so the suite still runs on
    // machines without it.
    const QString groff = findTool("groff");
    if (groff.isEmpty())
        GTEST_SKIP() << "groff is not installed (Debian package groff-base): the pages' formatting is not checked";
    for (const char *program : {"repeater-monitor", "repeater-sim"}) {
        const QString page = manPagePath(QString::fromLatin1(program));
        // "-ww" turns on all warnings and "-z" discards the formatted output, so only diagnostics
        // reach standard error.
        const ToolRun run = runTool(groff, {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z"),
                                            QStringLiteral("-Tutf8"), page});
        EXPECT_TRUE(run.ok()) << program << ": " << run.transcript();
        // groff can exit successfully and still print warnings, so standard error is checked
        // separately.
        EXPECT_TRUE(run.err.trimmed().isEmpty()) << program << ": " << run.transcript();
    }
}

TEST(DesktopEntry, passesTheValidatorAndStartsTheWindowWithOurIcon)
{
    ensureCoreApp();
    const QString entry = SourceDir + QStringLiteral("/packaging/repeater-monitor.desktop");
    // The entry is read as INI. Exec must be the bare program name, and Icon must name an SVG
    // shipped under data/icons.
    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(desktop.value(QStringLiteral("Exec")).toString(), QStringLiteral("repeater-monitor"));
    const QString icon = desktop.value(QStringLiteral("Icon")).toString();
    EXPECT_EQ(icon, QStringLiteral("repeater-monitor"));
    EXPECT_TRUE(QFileInfo::exists(SourceDir + QStringLiteral("/data/icons/") + icon + QStringLiteral(".svg")));

    const QString validator = findTool("desktop-file-validate");
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (Debian package desktop-file-utils)";
    const ToolRun run = runTool(validator, {entry});
    EXPECT_TRUE(run.ok()) << run.transcript();
    // The validator can print hints and still exit successfully, so any output on either stream
    // counts as a failure.
    EXPECT_TRUE((run.out + run.err).trimmed().isEmpty()) << run.transcript();
}

TEST(Version, bothProgramsTellTheProjectVersion)
{
    ensureCoreApp();
    // This file is generated in the build tree, not the source tree. The version is whatever the
    // packaging step wrote there.
    const QString changelog = readText(QStringLiteral(RM_BINARY_DIR "/packaging/out/changelog"));
    // Without the multiline option, "^" matches only at the text's start, so only the changelog's
    // first entry gives the version.
    const QRegularExpression entry(QStringLiteral(R"(^repeater-monitor \(([^)]+)\))"));
    const QString version = entry.match(changelog).captured(1);
    ASSERT_FALSE(version.isEmpty()) << "no version in the package's changelog";

    for (const char *program : {"repeater-monitor", "repeater-sim"}) {
        const ToolRun run = runTool(BinDir + QLatin1Char('/') + QString::fromLatin1(program), {QStringLiteral("--version")});
        ASSERT_TRUE(run.ok()) << program << ": " << run.transcript();
        // Each program must print exactly its own name, a space and that version. Trailing
        // whitespace is ignored.
        EXPECT_EQ(run.out.trimmed(), QString::fromLatin1(program) + QLatin1Char(' ') + version) << run.transcript();
    }
}

} // namespace
} // namespace rm::test
