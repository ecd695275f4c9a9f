// Export of the report list, read back: the workbook through its sheets' XML, the CSV as bytes.

#include "records/report_export.h"
#include "support/report_store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

#include <cmath>

namespace rm::test {
namespace {

using Sheet = QList<QStringList>;

// The cells of one sheet of a workbook, row by row (booleans as TRUE/FALSE, numbers as written).
Sheet readSheet(const QString &workbook, int number)
{
    // Extracts one member of the workbook with the unzip program, whose -p option writes it to
    // standard output, and waits up to 30 s. unzip has to be on the path.
    auto member = [&](const QString &name) {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), workbook, name});
        EXPECT_TRUE(unzip.waitForFinished(30000));
        return unzip.readAllStandardOutput();
    };
    // Shared strings in document order, one per <t> element, so a cell of type s indexes this list
    // by position.
    QStringList shared;
    QXmlStreamReader strings(member(QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"t")
            shared.append(strings.readElementText());

    Sheet sheet;
    // Sheets are numbered from 1, as in sheet1.xml.
    QXmlStreamReader xml(member(QStringLiteral("xl/worksheets/sheet%1.xml").arg(number)));
    QString type;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Each <row> opens a new list, and cells append to the last one.
        if (xml.name() == u"row") {
            sheet.append(QStringList());
        } else if (xml.name() == u"c") {
            // The type comes from each <c>'s t attribute and is empty when the attribute is
            // absent, so a plain number is appended as written.
            type = xml.attributes().value(QStringLiteral("t")).toString();
        } else if (xml.name() == u"v" || xml.name() == u"t") {
            const QString text = xml.readElementText();
            if (type == u"b")
                sheet.last().append(text == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            else if (type == u"s")
                sheet.last().append(shared.value(text.toInt()));
            else
                sheet.last().append(text);
        }
    }
    return sheet;
}

// The eight captions in the first row of every sheet and of the CSV.
const QStringList Header{"Option", "Site Name", "Site Number", "Device Number", "Report Class",
                         "Alarm Item", "Status", "Report Time"};

class ReportExportTest : public ReportStoreTest
{
protected:
    // Builds an export request for the test database. It takes the list's condition from the
    // optional filter, the highest ReportId now stored as mark, a target in the test folder and
    // the sheet size. m_cancel is passed so a test can cancel.
    ExportResult run(const QString &name, ExportFormat format, qint64 rowsPerSheet = SheetDataRows,
                     const std::optional<ReportFilter> &filter = std::nullopt)
    {
        ExportRequest request;
        request.databasePath = databasePath();
        request.condition = reportCondition(filter);
        // On an empty table max() is NULL and toLongLong() gives 0.
        request.mark = scalar("select max(ReportId) from AutoReportLog").toLongLong();
        request.target = {QDir(folder()).filePath(name), format};
        request.rowsPerSheet = rowsPerSheet;
        return exportReports(request, m_cancel);
    }
    // Lists only files, so a leftover part file or an extra export shows up in the comparisons.
    QStringList filesInFolder() const
    {
        return QDir(folder()).entryList(QDir::Files);
    }

    std::atomic<bool> m_cancel{false};
};

// The special row holds markup characters and non-ASCII text that must be escaped, a formula-like
// text that must stay text, and a set flag shown as TRUE.
TEST_F(ReportExportTest, aWorkbookHoldsTheListAsShown)
{
    SeedRow special;
    special.devName = QStringLiteral("<&\"> 北京");
    special.alarmItem = QStringLiteral("=1+1");
    special.reportTime = QStringLiteral("2024-05-01 12:00:30");
    special.selectFlag = 1;
    SeedRow plain;
    plain.reportTime = QStringLiteral("2024-05-01 06:00:00");
    insertRows(db(), {plain, special});

    const ExportResult result = run("list.xlsx", ExportFormat::Workbook);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.rows, 2);
    const Sheet sheet = readSheet(QDir(folder()).filePath("list.xlsx"), 1);
    // The header plus two rows.
    ASSERT_EQ(sheet.size(), 3);
    EXPECT_EQ(sheet.at(0), Header);
    // Newest first: the special row.
    EXPECT_EQ(sheet.at(1).mid(0, 7),
              (QStringList{"TRUE", "<&\"> 北京", "00000001", "00", "Alarm reporting", "=1+1",
                           "Alarm"}));
    // 2024-05-01 12:00:30 as a date-time serial.
    const double expected = 45413 + (12 * 3600 + 30) / 86400.0;
    // The day fraction is (12 × 3600 + 30) / 86400 = 43230 / 86400 ≈ 0.500347, compared with a
    // tolerance of 1e-6.
    EXPECT_NEAR(sheet.at(1).at(7).toDouble(), expected, 1e-6);
    EXPECT_EQ(sheet.at(2).at(0), QStringLiteral("FALSE"));
    // Only the finished workbook is left in the folder.
    EXPECT_EQ(filesInFolder(), QStringList{"list.xlsx"});
}

// Seven rows at three per sheet: sheets 1 and 2 hold a header and three rows, sheet 3 a header and
// one. Read in sheet order, the items run from Item 6 to Item 0 with none lost or repeated.
TEST_F(ReportExportTest, aFullSheetContinuesOnTheNext)
{
    insertSequence(db(), 7);
    const ExportResult result = run("sheets.xlsx", ExportFormat::Workbook, 3);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const QString path = QDir(folder()).filePath("sheets.xlsx");
    QStringList items;
    for (int number = 1; number <= 3; ++number) {
        const Sheet sheet = readSheet(path, number);
        ASSERT_EQ(sheet.size(), number < 3 ? 4 : 2) << "sheet " << number;
        EXPECT_EQ(sheet.at(0), Header);
        for (int row = 1; row < sheet.size(); ++row)
            items.append(sheet.at(row).at(5));
    }
    EXPECT_EQ(items, (QStringList{"Item 6", "Item 5", "Item 4", "Item 3", "Item 2", "Item 1",
                                  "Item 0"}));
}

// The CSV begins with the UTF-8 byte order mark EF BB BF and ends each record with CR LF. A field
// with a comma is quoted, quotes inside are doubled, and a line break inside a field stays a bare
// LF within the quotes.
TEST_F(ReportExportTest, csvIsUtf8WithAByteOrderMarkAndQuotedFields)
{
    SeedRow row;
    row.devName = QStringLiteral("a,b");
    row.alarmItem = QStringLiteral("say \"hi\"\nnow");
    row.alarmStatus = QStringLiteral("北京");
    insertRows(db(), {row});
    const ExportResult result = run("list.csv", ExportFormat::Csv);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    QFile file(QDir(folder()).filePath("list.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes,
              QByteArray("\xEF\xBB\xBF"
                         "Option,Site Name,Site Number,Device Number,Report Class,Alarm Item,"
                         "Status,Report Time\r\n"
                         "FALSE,\"a,b\",00000001,00,Alarm reporting,\"say \"\"hi\"\"\nnow\","
                         "\xE5\x8C\x97\xE4\xBA\xAC,2024-05-01 08:00:00\r\n"));
}

// Equal on the site name "site 3" over ten reports matches one.
TEST_F(ReportExportTest, theListsFilterApplies)
{
    insertSequence(db(), 10);
    const ExportResult result =
        run("site.csv", ExportFormat::Csv, SheetDataRows,
            ReportFilter{QueryField::SiteName, Comparison::Equal, "site 3", {}, {}});
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.rows, 1);
}

// For an empty list the result is marked empty and not ok, and no file is created.
TEST_F(ReportExportTest, nothingIsWrittenForAnEmptyListAFailureOrACancel)
{
    // Empty: reported, no file.
    ExportResult empty = run("empty.xlsx", ExportFormat::Workbook);
    EXPECT_TRUE(empty.empty);
    EXPECT_FALSE(empty.ok);
    EXPECT_TRUE(filesInFolder().isEmpty());

    // 5000 rows, so the failing and cancelled runs are not the empty case.
    insertSequence(db(), 5000);
    // A folder that does not exist: a reason, no file.
    const ExportResult failed = run("missing/list.xlsx", ExportFormat::Workbook);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.isEmpty());

    // Cancelled: an older file of that name is left as it was, no part file remains.
    QFile older(QDir(folder()).filePath("list.csv"));
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("older");
    older.close();
    // The flag is set before the runs, so each of them is cancelled.
    m_cancel = true;
    for (ExportFormat format : {ExportFormat::Csv, ExportFormat::Workbook}) {
        const ExportResult cancelled =
            run(format == ExportFormat::Csv ? "list.csv" : "list.xlsx", format);
        EXPECT_TRUE(cancelled.cancelled);
        // After either format, the folder still holds only the older list.csv.
        EXPECT_EQ(filesInFolder(), QStringList{"list.csv"});
    }
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("older"));
}

TEST(ExportTargetTest, theExtensionIsAddedWhenMissing)
{
    struct Case
    {
        QString chosen;
        QString filter;
        QString path;
        ExportFormat format;
    };
    const QList<Case> cases{
        {"/t/list", WorkbookFilter, "/t/list.xlsx", ExportFormat::Workbook},
        {"/t/list", CsvFilter, "/t/list.csv", ExportFormat::Csv},
        {"/t/list.XLSX", CsvFilter, "/t/list.XLSX", ExportFormat::Workbook},
        {"/t/list.csv", WorkbookFilter, "/t/list.csv", ExportFormat::Csv},
        {"/t/list.txt", CsvFilter, "/t/list.txt.csv", ExportFormat::Csv},
        {"/t/list", QString(), "/t/list.xlsx", ExportFormat::Workbook},
    };
    for (const Case &c : cases) {
        const ExportTarget target = exportTarget(c.chosen, c.filter);
        EXPECT_EQ(target.path, c.path);
        EXPECT_EQ(target.format, c.format);
    }
}

} // namespace
} // namespace rm::test
