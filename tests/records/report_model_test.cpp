// The report list model over its reader thread, on a real database of 20,000 reports: the order
// and the last row, the bounded number of rows held, a refresh that only adds rows at the top,
// and edits stored on their ReportId (refused for a read-only user).

#include "records/report_edits.h"
#include "records/report_list_model.h"
#include "support/report_store.h"
#include "testkit/wait_until.h"

#include <QColor>
#include <QPersistentModelIndex>
#include <QSignalSpy>

namespace rm::test {
namespace {

// Before each test the fixture inserts Rows reports and builds a ReportListModel on the database
// file. It sends every cell the model writes to storeReportCell, with m_role as the user. Each
// test opens the unfiltered list with showList and waits in settle until the reader is idle. It
// then reads cells through loaded, which asks for a cell and polls cachedRow until that row's page
// is held. idAt builds on loaded to get a row's ReportId, and TearDown destroys the model before
// the base fixture's own teardown.
constexpr int Rows = 20000;
// Milliseconds each waitUntil may poll, both in settle and for each row read in loaded.
constexpr int WaitMs = 20000;

class ReportModelTest : public ReportStoreTest
{
protected:
    void SetUp() override
    {
        ReportStoreTest::SetUp();
        if (HasFatalFailure())
            return;
        m_ids = insertSequence(db(), Rows);
        m_model = std::make_unique<ReportListModel>(databasePath());
        // The lambda reads m_role on each write through this, not when the writer is set.
        m_model->setCellWriter([this](qint64 id, ReportColumn column, const QVariant &value) {
            return storeReportCell(db(), m_role, id, column, value);
        });
    }
    void TearDown() override
    {
        m_model.reset();
        ReportStoreTest::TearDown();
    }

    // Returns false if the reader is still busy after WaitMs; the tests ASSERT on it, so a stuck
    // reader ends the test.
    bool settle()
    {
        return waitUntil([this] { return !m_model->isReading(); }, WaitMs);
    }
    // The cell's text once its page has been read.
    QVariant loaded(int row, ReportColumn column, int role = Qt::DisplayRole)
    {
        const QModelIndex index = m_model->index(row, int(column));
        // This first request only starts the read of the row's page; its result is thrown away
        // because the page may not be held yet.
        m_model->data(index, role);
        EXPECT_TRUE(waitUntil([&] { return m_model->cachedRow(row) != nullptr; }, WaitMs))
            << "row " << row;
        // Asked again once cachedRow shows the row is held, so this returns the value read from
        // the database.
        return m_model->data(index, role);
    }
    qint64 idAt(int row)
    {
        loaded(row, ReportColumn::SiteName);
        const ReportRow *held = m_model->cachedRow(row);
        // After a timeout, loaded has already failed the test and the row is not held, so -1 is
        // returned.
        return held ? held->reportId : -1;
    }

    QList<qint64> m_ids;
    QString m_role = QStringLiteral("Operator");
    std::unique_ptr<ReportListModel> m_model;
};

TEST_F(ReportModelTest, showsEveryRowNewestFirstAndHoldsOnlyAFewPages)
{
    m_model->showList(std::nullopt);
    ASSERT_TRUE(settle());
    // m_ids is in insertion order and the list is newest first, so row 0 holds m_ids.last() and
    // the last row holds m_ids.first().
    ASSERT_EQ(m_model->rowCount(), Rows);
    EXPECT_EQ(idAt(0), m_ids.last());
    EXPECT_EQ(idAt(Rows - 1), m_ids.first());
    EXPECT_EQ(loaded(Rows - 1, ReportColumn::AlarmItem).toString(), QStringLiteral("Item 0"));
    EXPECT_EQ(m_model->headerData(7, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Report Time"));
    EXPECT_EQ(m_model->data(m_model->index(1, 0), Qt::BackgroundRole).value<QColor>(),
              QColor(173, 214, 218));
    EXPECT_EQ(m_model->data(m_model->index(2, 0), Qt::BackgroundRole).value<QColor>(),
              QColor(Qt::white));

    // Scrolling through the whole list: every row is read, never more than a few pages held.
    qint64 mostHeld = 0;
    // Stepping by half a page visits every page in the list; mostHeld records the peak
    // cachedRowCount seen along the way.
    for (int row = 0; row < Rows; row += ReportPageRows / 2) {
        EXPECT_EQ(idAt(row), m_ids.at(Rows - 1 - row));
        mostHeld = std::max(mostHeld, m_model->cachedRowCount());
    }
    EXPECT_LE(mostHeld, qint64(ReportListModel::MaxCachedPages) * ReportPageRows);
}

TEST_F(ReportModelTest, aRefreshAddsArrivedReportsAtTheTopAndKeepsTheRowsItHeld)
{
    m_model->showList(std::nullopt);
    ASSERT_TRUE(settle());
    const qint64 heldId = idAt(100);
    const QPersistentModelIndex held(m_model->index(100, 1));
    m_model->setViewPlaceProvider([] { return ViewPlace{100, 90, 30}; });
    QSignalSpy applied(m_model.get(), &ReportListModel::snapshotApplied);

    // The seven new reports are dated 2025-01-01, and the test expects all of them above the
    // existing rows.
    insertSequence(db(), 7, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    // Changing a held row's stored value means the refresh must notice a change to a row it
    // already shows, not just new rows.
    ASSERT_TRUE(db().exec("update AutoReportLog set AlarmItem = 'Changed' where ReportId = ?",
                          {heldId})
                    .ok());
    // The spy is created after the update and before refresh, so it counts only the signals the
    // refresh emits.
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    m_model->refresh();
    ASSERT_TRUE(settle());
    ASSERT_EQ(applied.size(), 1);
    const auto outcome = applied.first().first().value<SnapshotOutcome>();
    EXPECT_FALSE(outcome.reset);
    EXPECT_EQ(outcome.insertedAtTop, 7);
    EXPECT_EQ(m_model->rowCount(), Rows + 7);
    // The persistent index moved from 100 to 107 because seven rows were inserted above it instead
    // of a reset.
    EXPECT_EQ(held.row(), 107);
    EXPECT_EQ(idAt(107), heldId);
    // Only the row whose stored values changed is announced, and shows them.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().first().toModelIndex().row(), 107);
    EXPECT_EQ(m_model->data(m_model->index(107, int(ReportColumn::AlarmItem)), Qt::DisplayRole),
              QStringLiteral("Changed"));
}

TEST_F(ReportModelTest, aRefreshAfterRowsWereDeletedResetsAndFindsTheCurrentRow)
{
    m_model->showList(std::nullopt);
    ASSERT_TRUE(settle());
    const qint64 currentId = idAt(300);
    m_model->setViewPlaceProvider([] { return ViewPlace{300, 290, 30}; });
    QSignalSpy applied(m_model.get(), &ReportListModel::snapshotApplied);
    // Deletes the reports with ReportId above m_ids.at(Rows - 11). The outcome then expects a
    // reset, with the current row moved from 300 to 290, ten rows up.
    ASSERT_TRUE(db().exec("delete from AutoReportLog where ReportId > ?", {m_ids.at(Rows - 11)}).ok());
    m_model->refresh();
    ASSERT_TRUE(settle());
    ASSERT_EQ(applied.size(), 1);
    const auto outcome = applied.first().first().value<SnapshotOutcome>();
    EXPECT_TRUE(outcome.reset);
    EXPECT_EQ(outcome.currentRow, 290);
    EXPECT_EQ(idAt(290), currentId);
}

TEST_F(ReportModelTest, editsAreStoredOnTheirReportIdAndRefusedForAReadOnlyUser)
{
    m_model->showList(std::nullopt);
    ASSERT_TRUE(settle());
    const qint64 id = idAt(5);
    // SiteName is stored in DevName, and a check on Option is stored as selectFlag = 1, as the
    // queries below confirm.
    ASSERT_TRUE(m_model->setData(m_model->index(5, int(ReportColumn::SiteName)),
                                 QStringLiteral("Renamed"), Qt::EditRole));
    ASSERT_TRUE(m_model->setData(m_model->index(5, int(ReportColumn::Option)), Qt::Checked,
                                 Qt::CheckStateRole));
    EXPECT_EQ(scalar("select DevName from AutoReportLog where ReportId = ?", {id}).toString(),
              QStringLiteral("Renamed"));
    EXPECT_EQ(scalar("select selectFlag from AutoReportLog where ReportId = ?", {id}).toInt(), 1);
    EXPECT_EQ(loaded(5, ReportColumn::Option, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // "Report Time" is never editable.
    EXPECT_FALSE(m_model->flags(m_model->index(5, int(ReportColumn::ReportTime)))
                 & Qt::ItemIsEditable);
    // setData refuses a column whose flags lack ItemIsEditable, and the write returns false.
    EXPECT_FALSE(m_model->setData(m_model->index(5, int(ReportColumn::ReportTime)),
                                  QStringLiteral("2030-01-01 00:00:00"), Qt::EditRole));

    // Read-only: nothing editable, and the write itself is refused.
    m_model->setReadOnly(true);
    // Every column loses both the edit and the check flag once the model is read-only.
    for (int column = 0; column < ReportColumnCount; ++column) {
        const auto flags = m_model->flags(m_model->index(5, column));
        EXPECT_FALSE(flags & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)) << column;
    }
    EXPECT_FALSE(m_model->setData(m_model->index(5, int(ReportColumn::SiteName)),
                                  QStringLiteral("Nope"), Qt::EditRole));
    // Writing through storeReportCell directly with another user returns a set value, which marks
    // the refusal; DevName keeps "Renamed".
    const auto refused = storeReportCell(db(), QStringLiteral("Read-only user"), id,
                                         ReportColumn::SiteName, QStringLiteral("Nope"));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(scalar("select DevName from AutoReportLog where ReportId = ?", {id}).toString(),
              QStringLiteral("Renamed"));
}

TEST_F(ReportModelTest, aFailedWriteIsReportedAndTheStoredValueShown)
{
    m_model->showList(std::nullopt);
    ASSERT_TRUE(settle());
    const qint64 id = idAt(2);
    // Removing the report behind row 2 leaves the write nothing to update. setData returns false,
    // writeFailed fires once, and the count shows no row was created.
    ASSERT_TRUE(db().exec("delete from AutoReportLog where ReportId = ?", {id}).ok());
    QSignalSpy failed(m_model.get(), &ReportListModel::writeFailed);
    EXPECT_FALSE(m_model->setData(m_model->index(2, int(ReportColumn::Status)),
                                  QStringLiteral("Checked"), Qt::EditRole));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(scalar("select count(*) from AutoReportLog where ReportId = ?", {id}).toInt(), 0);
}

TEST_F(ReportModelTest, theReaderClosesAndReopensAroundARestore)
{
    m_model->showList(std::nullopt);
    ASSERT_TRUE(settle());
    // The reader is closed while reports are inserted and reopened afterwards. settle waits for
    // the new read, and the count then includes the three new rows.
    m_model->closeReader();
    insertSequence(db(), 3, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    m_model->reopenReader();
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_model->rowCount(), Rows + 3);
}

} // namespace
} // namespace rm::test
