// Ending the station: "Exit" and the close box end it alike; only a confirmed "Exit" in the
// login dialog marks the units "Disconnected"; links, engine and database are closed (no
// write-ahead log left, the port free); once the end is asked for no box or dialog shows.

#include "app/desktop_station.h"
#include "app/windows/main_window.h"
#include "e2e/support/read_only_db.h"
#include "store/database.h"
#include "testkit/window_station.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>

using rm::test::WindowStation;

namespace {

// Two sites over UDP; the second one has no address or port.
rm::test::WindowStationOptions linkedStation()
{
    rm::test::WindowStationOptions options;
    options.link = QStringLiteral("udp");
    options.sites = {{"North", "12345678", "", "127.0.0.1", "5000", 0}, {"South", "12345679", "", "", "", 0}};
    return options;
}

// label names the instantiation, end performs one way of ending the station, and marksDisconnected
// is the status expected afterwards.
struct EndCase
{
    const char *label;
    std::function<void(WindowStation &)> end;
    bool marksDisconnected;
};

class StationEnd : public ::testing::TestWithParam<EndCase>
{
};

TEST_P(StationEnd, closesEverythingAndMarksUnitsOnlyOnAConfirmedExit)
{
    WindowStation station(linkedStation());
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    ASSERT_TRUE(station.logOnAs("admin", "Administrator"));
    // Every unit is set to Connected first, so "Disconnected" at the end can only come from the
    // way of ending.
    ASSERT_TRUE(station.database().exec("update Tab_DevInfo set ConnectStatus='Connected'").ok());
    bool closed = false;
    // closed is set from the window's closed signal, proving each way of ending emits it.
    QObject::connect(&station.window(), &rm::TMainform::closed, [&closed] { closed = true; });

    GetParam().end(station);
    EXPECT_TRUE(closed);
    // The port is read before stop, because the bind below needs it after everything is closed.
    const quint16 port = station.linkPort();
    station.stop();

    // With SQLite in WAL mode, no "-wal" file is left once the last connection is closed.
    EXPECT_FALSE(QFile::exists(station.databasePath() + QStringLiteral("-wal")));
    rm::test::ReadOnlyDb db(station.databasePath());
    EXPECT_EQ(db.text("pragma integrity_check"), "ok") << db.error().toStdString();
    EXPECT_EQ(db.text("select distinct ConnectStatus from Tab_DevInfo"),
              GetParam().marksDisconnected ? "Disconnected" : "Connected");
    QUdpSocket again;
    // Binding without address sharing succeeds only if the station no longer holds the port.
    EXPECT_TRUE(again.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StationEnd,
    ::testing::Values(
        EndCase{"exitCommand", [](WindowStation &s) { s.find<QAction>("dxBarButtonExit")->trigger(); }, false},
        EndCase{"closeBox", [](WindowStation &s) { s.window().close(); }, false},
        EndCase{"lockExit",
                [](WindowStation &s) {
                    // The script is queued before the trigger. When lock opens its log-on dialog,
                    // the script fills it in and clicks cxButton2 to confirm the exit.
                    s.dialogs().next([](QDialog &dialog) {
                        dialog.findChild<QLineEdit *>("RzEdit2")->setText("admin");
                        dialog.findChild<QLineEdit *>("RzEdit1")->setText("admin");
                        dialog.findChild<QComboBox *>("RzComboBox1")->setCurrentText("Administrator");
                        dialog.findChild<QPushButton *>("cxButton2")->click();
                    });
                    s.find<QAction>("dxBarButtonLock")->trigger();
                },
                true}),
    [](const auto &testCase) { return std::string(testCase.param.label); });

TEST(StationEnd, onceTheEndIsAskedForNoBoxOrDialogShows)
{
    WindowStation station;
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    ASSERT_TRUE(station.logOnAs("admin", "Administrator"));
    // A signal arrives while the user management is open.
    station.dialogs().next([&](QDialog &) {
        // After requestTermination, showMessage shows no box and askYesNo returns false without
        // asking.
        station.station().requestTermination();
        station.window().showMessage(rm::MessageKind::Warning, "late");
        EXPECT_FALSE(station.window().askYesNo("late question"));
    });
    station.find<QAction>("dxBarButtonUsers")->trigger();
    // The password dialog must not open once the end has been asked for.
    station.find<QAction>("dxBarButtonPassword")->trigger(); // no dialog any more
    EXPECT_TRUE(station.boxes().texts().isEmpty());
    // Only the user management dialog ran, and no box was recorded.
    EXPECT_EQ(station.dialogs().ran(), QStringList{"TFuser"});
}

} // namespace
