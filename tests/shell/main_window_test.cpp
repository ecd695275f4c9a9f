// The main window's frame: start state, panes, menus, log, progress window and cursor.

#include "app/station_links.h"
#include "app/windows/log_view.h"
#include "app/windows/main_window.h"
#include "app/windows/progress_window.h"
#include "engine/comm_engine.h"
#include "store/database.h"
#include "testkit/wait_until.h"
#include "testkit/window_station.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStackedWidget>

#include <gtest/gtest.h>

using rm::test::WindowStation;

namespace {

// Returns the label's text, or a placeholder naming the label when find gives null, so a missing
// widget fails the comparison with its name shown instead of crashing the test.
QString text(WindowStation &station, const QString &name)
{
    auto *label = station.find<QLabel>(name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

TEST(MainWindow, startsWithUnitsDisconnectedAndNoServer)
{
    rm::test::WindowStationOptions options;
    // A single site with an address, so every unit row in the database below comes from this one
    // entry.
    options.sites = {{"North", "12345678", "", "127.0.0.1", "5000", 1}};
    WindowStation station(options);
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    // Status pane 6 carries the current-user text only after a log-on (see the menu test), so it
    // is empty at start.
    EXPECT_EQ(text(station, "RzGlyphStatus1Caption"), "Disconnected");
    EXPECT_EQ(text(station, "RzStatusPane6"), "");
    EXPECT_EQ(station.engine().state().CommStyle, rm::CommNetwork);
    // The engine is set to network communication, yet the network link is not open at start.
    EXPECT_FALSE(station.links().network().isOpen());
    // With "distinct", a single row proves every unit row holds the same status, not just one of
    // them.
    const auto rows = station.database().exec("select distinct ConnectStatus from Tab_DevInfo");
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->at(0).text(u"ConnectStatus"), "Disconnected");
    EXPECT_EQ(station.window().windowTitle(), "Repeater Monitoring Station");
    // Any dialog that opened without a test script queued for it counts as unexpected; there must
    // be none.
    EXPECT_TRUE(station.dialogs().unexpected().isEmpty());
}

TEST(MainWindow, panesKeepTheirWidthsAndTheResultColour)
{
    WindowStation station;
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    // Pane widths are pinned exactly; changing the status bar layout will break these checks.
    EXPECT_EQ(station.find<QLabel>("RzStatusPane6")->width(), 231);
    EXPECT_EQ(station.find<QLabel>("RzClockStatus1")->width(), 147);
    EXPECT_FALSE(text(station, "RzClockStatus1").isEmpty());

    auto &main = station.window();
    // The red style is kept as a reference for the two checks that follow.
    main.setSendResult("Data sent failure", rm::SendResultColour::Red);
    const QString red = station.find<QLabel>("RzStatusPane5")->styleSheet();
    // Keep changes only the text: the style sheet must stay exactly the red one.
    main.setSendResult("still red", rm::SendResultColour::Keep);
    EXPECT_EQ(station.find<QLabel>("RzStatusPane5")->styleSheet(), red);
    EXPECT_EQ(text(station, "RzStatusPane5"), "still red");
    main.setSendResult("Data sent succeed", rm::SendResultColour::Lime);
    // Lime must replace the red style sheet.
    EXPECT_NE(station.find<QLabel>("RzStatusPane5")->styleSheet(), red);
}

TEST(MainWindow, logKeepsTheNewestLinesInOrder)
{
    WindowStation station;
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    constexpr int total = rm::LogView::MaxLines + 1234;
    for (int i = 0; i < total; ++i)
        station.window().appendLog(QStringLiteral("line %1").arg(i));
    // Lines come in batches: none is painted at once, all of them soon after.
    EXPECT_TRUE(rm::test::waitUntil([&] { return station.window().log().blockCount() > 1; }, 5000));
    const QStringList lines = station.logLines();
    ASSERT_EQ(lines.size(), rm::LogView::MaxLines);
    // The first kept line number is total minus MaxLines, which is 1234.
    EXPECT_EQ(lines.first(), QStringLiteral("line %1").arg(total - rm::LogView::MaxLines));
    EXPECT_EQ(lines.last(), QStringLiteral("line %1").arg(total - 1));
    // Every kept line is checked, so a gap or a reordering anywhere in the window fails at its
    // index.
    for (int i = 1; i < lines.size(); ++i)
        ASSERT_EQ(lines.at(i), QStringLiteral("line %1").arg(total - rm::LogView::MaxLines + i)) << i;

    // "Clear" empties it; later lines keep coming.
    station.find<QAction>("N1")->trigger();
    // Clear takes effect at once, with no wait.
    EXPECT_TRUE(station.logLines().isEmpty());
    station.window().appendLog("after");
    // Read without waiting, unlike the batch above, and only the new line is there.
    EXPECT_EQ(station.logLines(), QStringList{"after"});
    EXPECT_EQ(station.window().log().lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(station.window().log().isReadOnly());
}

TEST(MainWindow, progressNeverPassesItsMaximumAndTheCursorNeverStacks)
{
    WindowStation station;
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    auto &main = station.window();
    auto &progress = main.progressWindow();
    EXPECT_EQ(progress.windowTitle(), "Processing");
    // Size and bar geometry are pinned in pixels; the default maximum is 30.
    EXPECT_EQ(progress.size(), QSize(355, 62));
    EXPECT_EQ(progress.bar()->geometry(), QRect(24, 19, 307, 20));
    EXPECT_EQ(progress.bar()->maximum(), 30);

    // With a maximum of 3, ten steps must stop at 3 and never pass it.
    main.resetProgressBar(3);
    for (int i = 0; i < 10; ++i)
        main.stepProgress();
    EXPECT_EQ(progress.bar()->value(), 3);

    // Show and busy cursor are each asked for twice. Because QApplication override cursors stack,
    // a second push would survive the single restore below.
    main.showProgress();
    main.setBusyCursor(true);
    main.showProgress();
    main.setBusyCursor(true);
    EXPECT_TRUE(progress.isVisible());
    // The progress window must not be modal.
    EXPECT_FALSE(progress.isModal());
    main.closeProgress();
    main.setBusyCursor(false);
    EXPECT_FALSE(progress.isVisible());
    // A null override cursor proves one setBusyCursor(false) undid both requests.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(MainWindow, menusSwitchPagesAndNobodyHasTheAdministratorsCommandsBeforeALogOn)
{
    WindowStation station;
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    auto *pages = station.find<QStackedWidget>("RzPageControl1");
    ASSERT_NE(pages, nullptr);
    // Three pages: the alarm button selects index 2 and the sites button selects index 0.
    EXPECT_EQ(pages->count(), 3);
    station.find<QAction>("dxBarButtonAlarm")->trigger();
    EXPECT_EQ(station.shell().currentPage(), 2);
    station.find<QAction>("dxBarButtonSites")->trigger();
    EXPECT_EQ(station.shell().currentPage(), 0);
    // Backup and recovery stay disabled until an administrator logs on.
    EXPECT_FALSE(station.find<QAction>("dxBarButtonBackup")->isEnabled());
    EXPECT_FALSE(station.find<QAction>("dxBarButtonRecovery")->isEnabled());

    ASSERT_TRUE(station.logOnAs("admin", "Administrator"));
    // Pane 6 shows the user name followed by the role in parentheses.
    EXPECT_EQ(text(station, "RzStatusPane6"), "Current user:admin(Administrator)");
    EXPECT_TRUE(station.find<QAction>("dxBarButtonBackup")->isEnabled());
    EXPECT_EQ(station.find<QAction>("dxBarButtonLock")->shortcut(), QKeySequence("Ctrl+L"));
}

} // namespace
