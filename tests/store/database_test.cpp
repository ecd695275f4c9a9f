// The connection: what it refuses to open, the one way statements run and fail, values that
// must survive as they are, and the transaction scope.

#include "support/qstring_print.h"
#include "support/store_fixture.h"

#include "store/database.h"
#include "store/param_statements.h"
#include "store/report_log.h"
#include "store/station_database.h"
#include "store/transaction.h"
#include "store/unit_creation.h"
#include "store/unit_statements.h"

#include "testkit/qt_app.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rm {
namespace {

using test::StoreTest;

// Lists every entry in a folder, including hidden files and subfolders but not . and .., so a test
// can show that an open attempt left nothing behind, not even a side file next to the database.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

TEST(DatabaseOpenTest, missingFileIsAClearErrorAndNothingIsCreated)
{
    // QSqlDatabase loads its drivers through the application object, so each plain TEST makes sure
    // a core application exists before touching the store.
    test::ensureCoreApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is only named, never made, so the open must fail instead of letting the engine
    // create an empty database at this path.
    const QString path = dir.filePath(QStringLiteral("DataB_Monitor.db"));

    // Database::open gives back a result holding either the database or an error whose text is
    // checked below.
    auto opened = Database::open(path);
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.error().text.contains(QLatin1StringView("does not exist")))
        << opened.error().text.toStdString();
    // The message carries the full path, so whoever reads it can see which file was looked for.
    EXPECT_TRUE(opened.error().text.contains(path));

    // The station-level opener reports the same failure through its own struct: no database, an
    // error naming the path, and no compaction warning because nothing was opened.
    const OpenedDatabase station = openStationDatabase(path);
    EXPECT_EQ(station.database, nullptr);
    EXPECT_TRUE(station.error.contains(path)) << station.error.toStdString();
    EXPECT_TRUE(station.compactionWarning.isEmpty());

    // An empty listing proves that neither call created the file or any file beside it.
    EXPECT_EQ(filesIn(dir.path()), QStringList());
}

// Four kinds of file are tried: a real SQLite database without the store's tables, plain text, an
// empty file and a folder whose name ends in .db.
TEST(DatabaseOpenTest, filesThatAreNotOurDatabaseAreRefusedUntouched)
{
    test::ensureCoreApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // An SQLite database of some other program.
    const QString foreign = dir.filePath(QStringLiteral("foreign.db"));
    {
        // A separately named connection is used, so this setup cannot clash with the connections
        // the store opens.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        other.setDatabaseName(foreign);
        ASSERT_TRUE(other.open());
        // One table makes the file a valid SQLite database whose schema is still not the store's.
        QSqlQuery(other).exec(QStringLiteral("create table t(x)"));
        other.close();
    }
    // The connection is removed only after the QSqlDatabase object has left its block, because Qt
    // warns when a connection is removed while still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));

    const QString text = dir.filePath(QStringLiteral("notes.db"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 200 bytes of 'x' have no SQLite header, so the engine cannot read the file as a
        // database.
        file.write(QByteArray(200, 'x'));
    }
    const QString empty = dir.filePath(QStringLiteral("empty.db"));
    // The engine treats a zero-length file as a new empty database, so refusing this file depends
    // on the store's own checks.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString folder = dir.filePath(QStringLiteral("folder.db"));
    QDir().mkpath(folder);

    for (const QString &path : {foreign, text, empty, folder}) {
        // Contents are captured only for regular files; the folder gets an empty array and is
        // never compared afterwards.
        const QByteArray before = QFileInfo(path).isFile() ? [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }()
                                                           : QByteArray();
        auto opened = Database::open(path);
        EXPECT_FALSE(opened.ok()) << path.toStdString();
        if (!opened.ok()) {
            EXPECT_TRUE(opened.error().text.contains(path)) << opened.error().text.toStdString();
        }
        const OpenedDatabase station = openStationDatabase(path);
        EXPECT_EQ(station.database, nullptr) << path.toStdString();
        // A byte-for-byte comparison shows that no header, page or journal was written into a file
        // that was refused.
        if (QFileInfo(path).isFile()) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            EXPECT_EQ(f.readAll(), before) << path.toStdString();
        }
    }
    // Neither a file with a suffix added to its name nor a write-ahead log appeared beside the
    // foreign database.
    EXPECT_FALSE(QFileInfo::exists(foreign + QStringLiteral("1")));
    EXPECT_FALSE(QFileInfo::exists(foreign + QStringLiteral("-wal")));
}

TEST(DatabaseOpenTest, eachDatabaseHasItsOwnNamedConnectionAndNoDefaultOne)
{
    test::ensureCoreApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The database is placed in a subfolder, the same layout the station uses.
    const QString path = dir.filePath(QStringLiteral("Data/DataB_Monitor.db"));
    ASSERT_TRUE(test::copyBuiltDatabase(path));
    // Connection names are recorded beforehand, so the check at the end shows that both
    // connections were removed when their Database objects were destroyed.
    const QStringList before = QSqlDatabase::connectionNames();
    {
        auto first = Database::open(path);
        auto second = Database::open(path);
        ASSERT_TRUE(first.ok() && second.ok());
        // Two opens of the same path get different connection names, so closing one cannot take
        // away the other's connection.
        EXPECT_NE(first.value()->connection().connectionName(),
                  second.value()->connection().connectionName());
        // No default connection exists, so a QSqlQuery built without a database finds nothing
        // rather than quietly using the store.
        EXPECT_FALSE(QSqlDatabase::contains(QLatin1StringView(QSqlDatabase::defaultConnection)));
        // Both see the same file.
        ASSERT_TRUE(first.value()
                        ->exec(QStringLiteral("insert into Tab_User (UserName, PopeName, UserPsw) "
                                              "values ('op', 'Operator', 'x')"))
                        .ok());
        auto seen = second.value()->exec(QStringLiteral("select count(*) from Tab_User"));
        ASSERT_TRUE(seen.ok());
        // The built database holds one user, and the other connection's insert adds one, so 2
        // shows that the second connection sees the committed row at once.
        EXPECT_EQ(seen->at(0).value(0).toInt(), 2);
    }
    EXPECT_EQ(QSqlDatabase::connectionNames(), before);
}

TEST(DatabaseOpenTest, folderNamesWithBlanksAndUriCharactersWork)
{
    test::ensureCoreApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Blanks, '#', '%20', '?x=y' and Chinese characters would all change the meaning of the path
    // if it were read as a URI.
    const QString path = dir.filePath(QStringLiteral("my data #1 %20 ?x=y 北京/Data/DataB_Monitor.db"));
    ASSERT_TRUE(test::copyBuiltDatabase(path));

    OpenedDatabase opened = openStationDatabase(path);
    ASSERT_NE(opened.database, nullptr) << opened.error.toStdString();
    EXPECT_TRUE(opened.compactionWarning.isEmpty()) << opened.compactionWarning.toStdString();
    ASSERT_TRUE(opened.database
                    ->exec(QStringLiteral("insert into Tab_User (UserName, PopeName, UserPsw) "
                                          "values ('op', 'Operator', 'x')"))
                    .ok());
    // The -wal file beside the database shows that the write reached this very file in
    // write-ahead-log mode.
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    // Resetting closes the last connection; after that the folder must hold only the database, so
    // the log files are gone as well.
    opened.database.reset();
    // Nothing was made anywhere else (a path misread as a URI would create a new file).
    EXPECT_EQ(filesIn(QFileInfo(path).absolutePath()), QStringList{QStringLiteral("DataB_Monitor.db")});
    // The temporary folder holds one entry, the oddly named top folder, so no stray file appeared
    // at a misread location.
    EXPECT_EQ(filesIn(dir.path()).size(), 1);
}

class DatabaseTest : public StoreTest
{
};

TEST_F(DatabaseTest, statementErrorsCarryTheEnginesText)
{
    struct Case
    {
        const char *sql;
        QVariantList bindings;
        const char *expected;
    };
    const Case cases[] = {
        {"select * from NoSuchTable", {}, "no such table"},
        {"select * from Tab_DevInfo where DevNum=?", {}, ""},
        {"select * from Tab_DevInfo where DevNum=?", {1, 2}, ""},
        {"select 1; select 2", {}, ""},
        {"update Tab_DevInfo set NoSuchColumn=1", {}, "no such column"},
        {"insert into Tab_User (UserName) values ('x')", {}, "NOT NULL"},
    };
    for (const Case &c : cases) {
        auto result = db().exec(QString::fromLatin1(c.sql), c.bindings);
        ASSERT_FALSE(result.ok()) << c.sql;
        // The error carries the statement text exactly as it was passed in, so a log line shows
        // what ran.
        EXPECT_EQ(result.error().statement, QString::fromLatin1(c.sql));
        EXPECT_FALSE(result.error().text.trimmed().isEmpty()) << c.sql;
        EXPECT_TRUE(result.error().text.contains(QLatin1StringView(c.expected)))
            << result.error().text.toStdString();
    }
}

TEST_F(DatabaseTest, aKeptStatementRefusesAnotherNumberOfValues)
{
    const QString sql = QStringLiteral("select * from Tab_User where UserName=?");
    // The first run prepares the statement and keeps it for later calls with the same text.
    ASSERT_TRUE(db().exec(sql, {QStringLiteral("admin")}).ok());
    // Reusing the kept statement with too few or too many values must fail instead of running with
    // stale bindings.
    EXPECT_FALSE(db().exec(sql, {}).ok());
    EXPECT_FALSE(db().exec(sql, {QStringLiteral("admin"), QStringLiteral("x")}).ok());
    // The failures did not spoil the kept statement: the right count still finds the single admin
    // row.
    auto again = db().exec(sql, {QStringLiteral("admin")});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->size(), 1);
}

// Stepping rows one by one gives what exec() gives, runs on the same kept statement (its errors
// and its parameter count included) and leaves no statement open behind it.
TEST_F(DatabaseTest, steppedRowsGiveWhatExecGives)
{
    // Value has no declared type, so each inserted value keeps its own storage class: integer,
    // real, text, blob or null.
    ASSERT_TRUE(db().exec(QStringLiteral("create temp table Kinds (Id integer, Value)")).ok());
    // Five values cover every storage class, including text with a quote and a two-byte blob.
    const QVariantList values{QVariant(qint64(42)), QVariant(2.5), QVariant(QStringLiteral("北京站 O'Brien")),
                              QVariant(QByteArray("\x01\x02", 2)), QVariant()};
    for (int i = 0; i < values.size(); ++i)
        ASSERT_TRUE(db().exec(QStringLiteral("insert into Kinds values (?, ?)"), {i, values.at(i)}).ok());

    const QString sql = QStringLiteral("select Id, Value from Kinds where Id>=? order by Id");
    // Id>=1 skips Id 0, the integer row, and leaves the real, text, blob and null rows: 4 rows.
    auto expected = db().exec(sql, {1});
    ASSERT_TRUE(expected.ok());
    ASSERT_EQ(expected->size(), values.size() - 1);
    QList<QVariantList> stepped;
    std::vector<std::optional<qint64>> integers;
    std::vector<bool> nulls;
    // forEachRow hands the callback one row at a time and returns the number of rows it visited.
    auto visited = db().forEachRow(sql, {1}, [&](const SteppedRow &row) {
        stepped.append({row.value(0), row.value(1)});
        integers.push_back(row.storedInteger(1));
        nulls.push_back(row.isNull(1));
    });
    ASSERT_TRUE(visited.ok()) << visited.error().text.toStdString();
    EXPECT_EQ(*visited, values.size() - 1);
    for (int i = 0; i < expected->size(); ++i) {
        EXPECT_EQ(stepped.at(i), expected->at(i).values()) << i;
        // Type ids are compared as well, because QVariant equality can hold between values of
        // different types.
        EXPECT_EQ(stepped.at(i).at(1).typeId(), expected->at(i).value(1).typeId()) << i;
    }
    // Every entry is nullopt because the only integer value, at Id 0, is outside Id>=1; real,
    // text, blob and null are not stored integers.
    EXPECT_EQ(integers, (std::vector<std::optional<qint64>>{std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    // Only the last row, the null one, reports isNull.
    EXPECT_EQ(nulls, (std::vector<bool>{false, false, false, true}));

    // Text as the engine holds it, numbers as their text; only integers are stored integers.
    QByteArray texts;
    // Id<=2 selects the integer, real and text rows; column 1 is Id, an integer in every row, so
    // storedInteger equals its value.
    auto first = db().forEachRow(QStringLiteral("select Value, Id from Kinds where Id<=2 order by Id"), {},
                                 [&](const SteppedRow &row) {
                                     EXPECT_EQ(row.storedInteger(1), std::optional<qint64>(row.value(1).toLongLong()));
                                     // utf8() gives the engine's text form, so 42 reads as "42"
                                     // and 2.5 as "2.5".
                                     texts += row.utf8(0).toByteArray() + '|';
                                 });
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(QString::fromUtf8(texts), QStringLiteral("42|2.5|北京站 O'Brien|"));

    // The errors of exec(), with the statement's text.
    for (const auto &[text, bindings] : {std::pair{QStringLiteral("select * from NoSuchTable"), QVariantList{}},
                                         std::pair{sql, QVariantList{}}, std::pair{sql, QVariantList{1, 2}}}) {
        bool called = false;
        auto failed = db().forEachRow(text, bindings, [&](const SteppedRow &) { called = true; });
        ASSERT_FALSE(failed.ok()) << text.toStdString();
        EXPECT_EQ(failed.error().statement, text);
        // On failure the callback is never called, so no partial row is handed out.
        EXPECT_FALSE(called);
    }
    // A read leaves no statement running behind it: the table can be dropped at once.
    auto once = db().forEachRow(sql, {0}, [](const SteppedRow &) {});
    ASSERT_TRUE(once.ok());
    EXPECT_TRUE(db().exec(QStringLiteral("drop table Kinds")).ok());
}

// Values go in as bound values: quotes, percent signs, wildcards and Chinese text are stored and
// found as they are, and can change no statement.
TEST_F(DatabaseTest, valuesAreStoredAndFoundIntact)
{
    // The values cover a single quote, doubled quotes, the LIKE wildcards % and _, Chinese text,
    // an injection attempt and leading and trailing blanks.
    const QStringList values{
        QStringLiteral("O'Brien"),
        QStringLiteral("it''s \"quoted\""),
        QStringLiteral("100% _done_"),
        QStringLiteral("北京站 一号"),
        QStringLiteral("x'); delete from Tab_User; --"),
        QStringLiteral(" leading and trailing "),
    };
    int devNum = 0;
    for (const QString &value : values) {
        SCOPED_TRACE(value.toStdString());
        // Unit numbers are eight zero-padded digits, for example 1 becomes "00000001", so each
        // value gets its own unit.
        const QString devNumText = QStringLiteral("%1").arg(++devNum, 8, 10, QLatin1Char('0'));
        // The value is used as the unit's name, and the lookup by that name finds seven parameter
        // rows, so the stored name matches exactly.
        ASSERT_TRUE(createMainUnitParams(db(), devNumText, value).ok());
        auto rows = unitParams(db(), value, QStringLiteral("Other"));
        ASSERT_TRUE(rows.ok());
        EXPECT_EQ(rows->size(), 7);

        const UnitKey key{devNumText, QStringLiteral("00")};
        // Each write changes exactly one row, under parameter codes 0x0004 and 0x0007.
        ASSERT_EQ(setQueryValue(db(), key, 0x0004, value).value(), 1);
        ASSERT_EQ(setSetValue(db(), key, 0x0007, value).value(), 1);
        auto param = findParam(db(), key, 0x0004);
        ASSERT_TRUE(param.ok() && param.value());
        EXPECT_EQ(param.value()->text(u"QueryValue"), value);
        // The set-value row is found by the unit name instead of the key, which again needs the
        // name to match exactly.
        auto setRow = findParam(db(), value, 0x0007);
        ASSERT_TRUE(setRow.ok() && setRow.value());
        EXPECT_EQ(setRow.value()->text(u"SetValue"), value);

        ReportRecord report;
        report.devName = value;
        report.alarmItem = value;
        report.reportTime = QDateTime::currentDateTime();
        auto id = insertReport(db(), report);
        ASSERT_TRUE(id.ok());
        auto stored = db().exec(
            QStringLiteral("select DevName, AlarmItem from AutoReportLog where ReportId=?"), {id.value()});
        ASSERT_TRUE(stored.ok() && stored->size() == 1);
        EXPECT_EQ(stored->at(0).values(), (QVariantList{value, value}));

        // Found by a bound LIKE pattern as the report query builds it.
        auto liked = db().exec(QStringLiteral("select count(*) from AutoReportLog where DevName like ?"),
                               {QStringLiteral("%") + value + QStringLiteral("%")});
        ASSERT_TRUE(liked.ok());
        EXPECT_GE(liked->at(0).value(0).toInt(), 1);
    }
    // The injected delete never ran as a statement: Tab_User still holds its single row.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Tab_User")).toInt(), 1);
}

TEST_F(DatabaseTest, emptyTextIsStoredAsEmptyNotNull)
{
    ASSERT_TRUE(createMainUnitParams(db(), QStringLiteral("00000001"), QStringLiteral("North1")).ok());
    const UnitKey key{QStringLiteral("00000001"), QStringLiteral("00")};
    // A null QString is written. The query shows it stored as '' and the code 0x0501 stored as the
    // text '0501'.
    ASSERT_EQ(setQueryValue(db(), key, 0x0501, QString()).value(), 1);
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from Tab_DevParam where ParamCode='0501' and QueryValue=''"))
            .toInt(),
        1);
}

TEST_F(DatabaseTest, reportTimesAreIsoTextAndRangeQueriesIncludeBothEnds)
{
    const QDate day(2024, 5, 1);
    // The times sit one second before 08:00:00 and one second after 18:00:00, so both range ends
    // are tested.
    const QList<QTime> times{QTime(7, 59, 59), QTime(8, 0, 0), QTime(12, 30, 0), QTime(18, 0, 0),
                             QTime(18, 0, 1)};
    for (const QTime &time : times) {
        ReportRecord report;
        report.reportItem = QStringLiteral("Inspection report");
        report.alarmStatus = QStringLiteral("Successfully");
        report.reportTime = QDateTime(day, time);
        ASSERT_TRUE(insertReport(db(), report).ok());
    }
    auto texts = db().exec(QStringLiteral("select ReportTime from AutoReportLog order by ReportId"));
    ASSERT_TRUE(texts.ok());
    // The second report is stored as fixed-width text in the form yyyy-MM-dd HH:mm:ss.
    EXPECT_EQ(texts->at(1).text(u"ReportTime"), QStringLiteral("2024-05-01 08:00:00"));
    // Reading the stored text back gives the same local date and time.
    EXPECT_EQ(dateTimeFromStoredText(texts->at(2).text(u"ReportTime")), QDateTime(day, QTime(12, 30, 0)));

    auto span =
        db().exec(QStringLiteral("select count(*) from AutoReportLog where ReportTime>=? and ReportTime<=?"),
                  {storedDateTimeText(QDateTime(day, QTime(8, 0, 0))),
                   storedDateTimeText(QDateTime(day, QTime(18, 0, 0)))});
    ASSERT_TRUE(span.ok());
    // 08:00:00, 12:30:00 and 18:00:00 are counted, while 07:59:59 and 18:00:01 are not. Comparing
    // the zero-padded text sorts the same way as the times themselves.
    EXPECT_EQ(span->at(0).value(0).toInt(), 3);
}

TEST(StoredTimeTextTest, isTheLocalTimeInTheStoredFormat)
{
    const QDateTime utcNoon(QDate(2024, 7, 1), QTime(12, 0, 0), Qt::UTC);
    // The cases include a three-digit year, a five-digit year, a UTC time, a leap day,
    // milliseconds and an invalid QDateTime; each must equal Qt's own formatting of the local
    // time.
    const QDateTime cases[] = {
        QDateTime(QDate(2024, 5, 1), QTime(8, 0, 0)),       QDateTime(QDate(2000, 2, 29), QTime(0, 0, 0)),
        QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)), QDateTime(QDate(999, 1, 2), QTime(3, 4, 5)),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)),  QDateTime(QDate(10000, 1, 1), QTime(0, 0, 0)),
        utcNoon,                                            QDateTime(),
    };
    for (const QDateTime &at : cases)
        EXPECT_EQ(storedDateTimeText(at), at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) << at.toString().toStdString();
    // Single-digit hours, minutes and seconds are zero-padded to two digits.
    EXPECT_EQ(storedDateTimeText(QDateTime(QDate(2024, 5, 1), QTime(8, 7, 6))), QStringLiteral("2024-05-01 08:07:06"));
    // A UTC noon is stored as local text and read back as the same instant in local time.
    EXPECT_EQ(dateTimeFromStoredText(storedDateTimeText(utcNoon)), utcNoon.toLocalTime());
}

TEST_F(DatabaseTest, connectionStatesFollowAddresses)
{
    UnitRecord site;
    site.devName = QStringLiteral("North1");
    site.devNum = QStringLiteral("00000001");
    site.ipAddress = QStringLiteral("10.0.0.1");
    // farNum 1 gives North1 a second unit row, so the table holds three units: two for North1 and
    // one for South2.
    site.farNum = 1;
    ASSERT_TRUE(createSite(db(), site).ok());
    site.devName = QStringLiteral("South2");
    site.devNum = QStringLiteral("00000002");
    site.ipAddress = QStringLiteral("10.0.0.2");
    site.farNum = 0;
    ASSERT_TRUE(createSite(db(), site).ok());

    auto states = [&] {
        auto rows =
            db().exec(QStringLiteral("select ConnectStatus from Tab_DevInfo order by DevNum, SubDevNum"));
        QStringList out;
        for (const Row &row : rows.value())
            out << row.text(u"ConnectStatus");
        return out;
    };
    EXPECT_EQ(markUnitsAt(db(), QStringLiteral("10.0.0.1"), ConnectState::Connected).value(), 2);
    EXPECT_EQ(states(), (QStringList{"Connected", "Connected", "Disconnected"}));
    EXPECT_EQ(markUnitConnected(db(), UnitKey::of(2, 0), QStringLiteral("10.0.0.9")).value(), 1);
    EXPECT_EQ(states(), (QStringList{"Connected", "Connected", "Connected"}));
    EXPECT_EQ(findUnit(db(), UnitKey::of(2, 0)).value()->text(u"IPAddress"), QStringLiteral("10.0.0.9"));
    // A repeated mark returns 0 rows, so callers can tell when nothing changed.
    EXPECT_EQ(markUnitConnected(db(), UnitKey::of(2, 0), QStringLiteral("10.0.0.9")).value(), 0)
        << "marked so already: nothing written";
    EXPECT_EQ(markUnitsAt(db(), QStringLiteral("10.0.0.1"), ConnectState::Connected).value(), 0);
    // Unit 3 does not exist, so nothing is written and the count is 0.
    EXPECT_EQ(markUnitConnected(db(), UnitKey::of(3, 0), QStringLiteral("10.0.0.3")).value(), 0);
    // All three units were connected, so all three change.
    EXPECT_EQ(markAllUnits(db(), ConnectState::Disconnected).value(), 3);
    EXPECT_EQ(states(), (QStringList{"Disconnected", "Disconnected", "Disconnected"}));
}

class TransactionTest : public StoreTest
{
protected:
    // The fixture's database starts with one user, the admin.
    int users() { return scalar(QStringLiteral("select count(*) from Tab_User")).toInt(); }
    bool addUser(const QString &name)
    {
        return db()
            .exec(QStringLiteral(
                      "insert into Tab_User (UserName, PopeName, UserPsw) values (?, 'Operator', 'x')"),
                  {name})
            .ok();
    }
};

TEST_F(TransactionTest, aScopeEndedWithoutCommitRollsBack)
{
    {
        Transaction scope(db());
        ASSERT_TRUE(scope.isActive());
        ASSERT_TRUE(addUser(QStringLiteral("a")));
        ASSERT_TRUE(addUser(QStringLiteral("b")));
        // Inside the scope its own uncommitted rows are visible: the admin plus two users makes 3.
        EXPECT_EQ(users(), 3);
    }
    // Leaving the scope without commit restores the single user and brings the depth back to 0.
    EXPECT_EQ(users(), 1);
    EXPECT_EQ(db().transactionDepth(), 0);
}

TEST_F(TransactionTest, aCommittedScopeIsOnDiskForOtherConnections)
{
    {
        Transaction scope(db());
        ASSERT_TRUE(addUser(QStringLiteral("a")));
        // commit() returns nullopt on success and an error otherwise, and the scope becomes
        // inactive afterwards.
        EXPECT_EQ(scope.commit(), std::nullopt);
        EXPECT_FALSE(scope.isActive());
    }
    // A fresh connection is used, so the count proves the row was committed to the file and is not
    // only visible to this connection.
    auto other = Database::open(databasePath());
    ASSERT_TRUE(other.ok());
    auto seen = other.value()->exec(QStringLiteral("select count(*) from Tab_User"));
    ASSERT_TRUE(seen.ok());
    EXPECT_EQ(seen->at(0).value(0).toInt(), 2);
}

TEST_F(TransactionTest, innerScopesRollBackAloneOrCommitIntoTheOuterOne)
{
    {
        Transaction outer(db());
        ASSERT_TRUE(addUser(QStringLiteral("outer")));
        {
            Transaction dropped(db());
            ASSERT_TRUE(dropped.isActive());
            // The inner scope nests inside the outer one, so the depth reads 2.
            EXPECT_EQ(db().transactionDepth(), 2);
            ASSERT_TRUE(addUser(QStringLiteral("dropped")));
        }
        {
            Transaction kept(db());
            ASSERT_TRUE(addUser(QStringLiteral("kept")));
            EXPECT_EQ(kept.commit(), std::nullopt);
        }
        EXPECT_EQ(db().transactionDepth(), 1);
        EXPECT_EQ(outer.commit(), std::nullopt);
    }
    auto names = db().exec(QStringLiteral("select UserName from Tab_User order by UserName"));
    ASSERT_TRUE(names.ok());
    QStringList list;
    for (const Row &row : *names)
        list << row.text(u"UserName");
    // "dropped" was rolled back on its own, while "kept" and "outer" were committed; the names
    // sort to admin, kept, outer.
    EXPECT_EQ(list, (QStringList{"admin", "kept", "outer"}));

    // An outer rollback takes committed inner scopes with it.
    {
        Transaction outer(db());
        Transaction inner(db());
        ASSERT_TRUE(addUser(QStringLiteral("gone")));
        // The inner commit only merges into the outer scope, which rolls back at the end of the
        // block, so the count stays at 3.
        EXPECT_EQ(inner.commit(), std::nullopt);
    }
    EXPECT_EQ(users(), 3);
}

TEST_F(TransactionTest, aScopeThatCannotBeginSaysSo)
{
    // Another connection holds the write lock; our scope gives up after the bounded busy wait.
    auto other = Database::open(databasePath());
    ASSERT_TRUE(other.ok());
    // The other connection's open scope keeps our connection from beginning a transaction of its
    // own.
    Transaction holder(*other.value());
    ASSERT_TRUE(holder.isActive());

    // Keep the wait short for the test: the lock is never released while we wait.
    ASSERT_TRUE(db().exec(QStringLiteral("PRAGMA busy_timeout=50")).ok());
    Transaction blocked(db());
    EXPECT_FALSE(blocked.isActive());
    ASSERT_TRUE(blocked.beginError().has_value());
    EXPECT_TRUE(blocked.beginError()->text.contains(QLatin1StringView("locked")))
        << blocked.beginError()->text.toStdString();
    // Committing a scope that never began returns an error instead of nullopt.
    EXPECT_TRUE(blocked.commit().has_value());
    // A failed begin does not raise the depth, so later scopes still start from the outermost
    // level.
    EXPECT_EQ(db().transactionDepth(), 0);
}

} // namespace
} // namespace rm
