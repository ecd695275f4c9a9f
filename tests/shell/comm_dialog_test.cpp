// The communication configuration dialog over StationLinks: each network style and protocol,
// Disconnect, Close, a port in use, refused ports and baud rates, a serial port that cannot be
// opened, and a real one (a pseudo-terminal) opened and closed.

#include "app/desktop_station.h"
#include "app/station_links.h"
#include "app/windows/comm_dialog.h"
#include "app/windows/main_window.h"
#include "e2e/support/free_port.h"
#include "e2e/support/pty_pair.h"
#include "engine/comm_engine.h"
#include "links/local_address.h"
#include "links/serial_settings.h"
#include "testkit/window_station.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>

using rm::test::WindowStation;

namespace {

// What the dialog's boxes receive. Styles 2 and up use the network boxes (port text and protocol
// box), lower styles use the serial port and baud boxes.
struct Choice
{
    int style;             // Cbcomclass index
    QString port;          // cxTextEdit2, or the serial port cxComboBox2
    QString protocol;      // Cbipcomclass; empty: unchanged
    // Defaults to 9600 so cases that do not care about the baud rate can leave it out.
    QString baud = QStringLiteral("9600");
};

QString glyph(WindowStation &station)
{
    // The status bar caption that names the active link style.
    return station.find<QLabel>("RzGlyphStatus1Caption")->text();
}

// Opens the dialog from the menu, sets the boxes, presses `button`; `check` runs inside.
void useDialog(WindowStation &station, const Choice &choice, const char *button,
               const std::function<void(QDialog &)> &check = {})
{
    // The handler is registered before the menu action opens the dialog and runs once the dialog
    // is shown.
    station.dialogs().next([&](QDialog &dialog) {
        dialog.findChild<QComboBox *>("Cbcomclass")->setCurrentIndex(choice.style);
        if (choice.style >= 2) {
            dialog.findChild<QLineEdit *>("cxTextEdit2")->setText(choice.port);
            // An empty protocol leaves whatever the protocol box already shows.
            if (!choice.protocol.isEmpty())
                dialog.findChild<QComboBox *>("Cbipcomclass")->setCurrentText(choice.protocol);
        } else {
            dialog.findChild<QComboBox *>("cxComboBox2")->setEditText(choice.port);
            dialog.findChild<QComboBox *>("cxComboBox3")->setEditText(choice.baud);
        }
        // check runs after the click, so it sees the dialog and links as the button left them.
        dialog.findChild<QPushButton *>(button)->click();
        if (check)
            check(dialog);
    });
    station.find<QAction>("dxBarButtonComm")->trigger();
}

// One network style: the protocol typed, the protocol and GPRS flag the links should end with, and
// the caption expected.
struct NetworkCase
{
    const char *label;
    int style;
    const char *protocol;
    rm::NetProtocol expected;
    bool gprs;
    const char *glyph;
};

class NetworkConnect : public ::testing::TestWithParam<NetworkCase>
{
};

TEST_P(NetworkConnect, startsTheServerWhenTheDialogCloses)
{
    const NetworkCase &c = GetParam();
    WindowStation station;
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    const quint16 port = rm::test::freePort();
    useDialog(station, {c.style, QString::number(port), QString::fromLatin1(c.protocol)}, "cxButton1",
              [&](QDialog &dialog) {
                  EXPECT_FALSE(dialog.isVisible());
                  // Inside the dialog handler, after Connect: the dialog is already hidden, yet
                  // the server is not open.
                  EXPECT_FALSE(station.links().network().isOpen()); // not before the dialog closed
                  // On the GPRS style the protocol box is hidden and reads TCP even though the
                  // case chooses no protocol.
                  if (c.gprs) {
                      EXPECT_FALSE(dialog.findChild<QComboBox *>("Cbipcomclass")->isVisibleTo(&dialog));
                      EXPECT_EQ(dialog.findChild<QComboBox *>("Cbipcomclass")->currentText(), "TCP");
                  }
              });
    // Exactly one message box, the success text.
    EXPECT_EQ(station.boxes().texts(), QStringList{"Set successfully!"});
    ASSERT_TRUE(station.links().network().isOpen());
    EXPECT_EQ(station.links().hostPort(), port);
    EXPECT_EQ(station.links().netProtocol(), c.expected);
    EXPECT_EQ(station.links().gprsStyle(), c.gprs);
    EXPECT_EQ(station.engine().state().CommStyle, rm::CommNetwork);
    EXPECT_EQ(glyph(station), c.glyph);
    EXPECT_EQ(station.find<QLabel>("RzStatusPane1")->text(), "Server Start-up");

    // Disconnect stops it and it stays stopped.
    useDialog(station, {c.style, QString::number(port), {}}, "cxButton3");
    // After Disconnect the server is closed and stays disabled.
    EXPECT_FALSE(station.links().network().isOpen());
    EXPECT_FALSE(station.links().serverEnabled());
    EXPECT_EQ(station.find<QLabel>("RzStatusPane1")->text(), "Server is closed");
}

// Each instance is named after its label.
INSTANTIATE_TEST_SUITE_P(
    Styles, NetworkConnect,
    ::testing::Values(NetworkCase{"EthernetUdp", 3, "UDP", rm::NetProtocol::Udp, false, "Ethernet Style"},
                      NetworkCase{"EthernetTcp", 3, "TCP", rm::NetProtocol::Tcp, false, "Ethernet Style"},
                      NetworkCase{"Gprs", 2, "", rm::NetProtocol::Tcp, true, "GPRS Styled"}),
    [](const auto &testCase) { return std::string(testCase.param.label); });

TEST(CommDialog, closeRestartsTheServerWithTheProtocolChosenAndSendsFollowIt)
{
    WindowStation station;
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    const quint16 port = rm::test::freePort();
    // A UDP server is running first, so the close below has something to restart.
    useDialog(station, {3, QString::number(port), "UDP"}, "cxButton1");
    ASSERT_TRUE(station.links().network().isOpen());
    // The protocol box changed and the dialog closed without Connect: the server restarts on TCP.
    useDialog(station, {3, QString::number(port), "TCP"}, "cxButton2", [&](QDialog &) {
        // While the dialog is open the running server keeps its protocol, and the sends with it.
        EXPECT_EQ(station.links().netProtocol(), rm::NetProtocol::Udp);
    });
    // Closing with a new protocol reopens the server on TCP without adding a second success box.
    ASSERT_TRUE(station.links().network().isOpen());
    EXPECT_EQ(station.links().netProtocol(), rm::NetProtocol::Tcp);
    EXPECT_EQ(station.boxes().texts(), QStringList{"Set successfully!"});
}

TEST(CommDialog, aPortInUseIsReportedOnceAndNoServerRuns)
{
    WindowStation station;
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    QUdpSocket taken;
    // Bound on all IPv4 addresses, so the station's own bind on the same port fails.
    ASSERT_TRUE(taken.bind(QHostAddress::AnyIPv4, 0));
    useDialog(station, {3, QString::number(taken.localPort()), "UDP"}, "cxButton1");
    // The success text comes first, then the port-in-use text once.
    EXPECT_EQ(station.boxes().texts(), (QStringList{"Set successfully!", rm::PortInUseText(taken.localPort())}));
    EXPECT_FALSE(station.links().network().isOpen());
}

struct RefusedCase
{
    const char *label;
    Choice choice;
    QString message;
};

class CommRefused : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(CommRefused, keepsTheDialogOpenAndAppliesNothing)
{
    const RefusedCase &c = GetParam();
    WindowStation station;
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    // The refused choice leaves the dialog visible with exactly one message shown.
    useDialog(station, c.choice, "cxButton1", [&](QDialog &dialog) {
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(station.boxes().texts(), QStringList{c.message});
    });
    EXPECT_FALSE(station.links().serverEnabled());
    EXPECT_FALSE(station.links().network().isOpen());
    EXPECT_FALSE(station.links().serialIsOpen());
    // The link style stays network and the status image stays 0.
    EXPECT_EQ(station.engine().state().CommStyle, rm::CommNetwork);
    EXPECT_EQ(station.find<QLabel>("RzGlyphStatus1Image")->property("image").toInt(), 0);
}

// Ports 0 and 70000 fall outside 1..65535, "90a" and a blank are not numbers, baud rates "fast", 0
// and -9600 are refused, and a missing serial port is reported as its name followed by "Occupied".
INSTANTIATE_TEST_SUITE_P(
    Cases, CommRefused,
    ::testing::Values(RefusedCase{"portZero", {3, "0", "UDP"}, rm::BadPortText},
                      RefusedCase{"portTooBig", {3, "70000", "UDP"}, rm::BadPortText},
                      RefusedCase{"portText", {2, "90a", {}}, rm::BadPortText},
                      RefusedCase{"portEmpty", {3, " ", "TCP"}, rm::BadPortText},
                      RefusedCase{"baudText", {0, "/dev/rm-no-such-tty", {}, "fast"}, rm::BadBaudRateText},
                      RefusedCase{"baudZero", {0, "/dev/rm-no-such-tty", {}, "0"}, rm::BadBaudRateText},
                      RefusedCase{"baudNegative", {1, "/dev/rm-no-such-tty", {}, "-9600"}, rm::BadBaudRateText},
                      RefusedCase{"portMissing", {0, "/dev/rm-no-such-tty", {}}, "/dev/rm-no-such-ttyOccupied"}),
    [](const auto &testCase) { return std::string(testCase.param.label); });

TEST(CommDialog, aSerialLineOpensAndTheOpenButtonClosesIt)
{
    WindowStation station;
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    // The first end of a pseudo-terminal pair serves as a real serial port.
    rm::test::PtyPair pty;
    QString error;
    ASSERT_TRUE(pty.open(&error)) << error.toStdString();

    useDialog(station, {0, pty.first(), {}, "19200"}, "cxButton1");
    EXPECT_EQ(station.boxes().texts(), QStringList{"Set successfully!"});
    ASSERT_TRUE(station.links().serialIsOpen());
    EXPECT_EQ(station.engine().state().CommStyle, rm::CommSerial);
    EXPECT_EQ(glyph(station), "RS232 Local Serial");
    // The status pane shows port, baud, parity, data bits and stop bits.
    EXPECT_EQ(station.find<QLabel>("RzStatusPane1")->text(), pty.first() + ",19200,None,8,1");

    // While the port is open the button reads Close, and clicking it closes both the port and the
    // dialog.
    station.dialogs().next([&](QDialog &dialog) {
        auto *openClose = dialog.findChild<QPushButton *>("RzButton1");
        EXPECT_EQ(openClose->text(), "Close");
        // The port in use is the one selected.
        EXPECT_EQ(dialog.findChild<QComboBox *>("cxComboBox2")->currentText(), pty.first());
        openClose->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    station.find<QAction>("dxBarButtonComm")->trigger();
    EXPECT_FALSE(station.links().serialIsOpen());
    EXPECT_EQ(station.find<QLabel>("RzGlyphStatus1Image")->property("image").toInt(), 0);

    // Reopened after the close, the same button reads Open.
    station.dialogs().next([&](QDialog &dialog) {
        EXPECT_EQ(dialog.findChild<QPushButton *>("RzButton1")->text(), "Open");
    });
    station.find<QAction>("dxBarButtonComm")->trigger();
}

TEST(CommDialog, listsThePortsReversedAndRefillsTheAddressOnShow)
{
    WindowStation station;
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    // The dialog is expected to list the serial ports in reverse order.
    QStringList reversed = rm::ListSerialPorts();
    std::reverse(reversed.begin(), reversed.end());
    const QString local = rm::LocalIpAddress().isEmpty() ? QStringLiteral("127.0.0.1") : rm::LocalIpAddress();
    auto look = [&](QDialog &dialog) {
        auto *ports = dialog.findChild<QComboBox *>("cxComboBox2");
        QStringList shown;
        for (int i = 0; i < ports->count(); ++i)
            shown.append(ports->itemText(i));
        EXPECT_EQ(shown, reversed);
        EXPECT_TRUE(ports->isEditable());
        EXPECT_EQ(dialog.findChild<QLineEdit *>("cxTextEdit1")->text(), local);
        EXPECT_EQ(dialog.findChild<QComboBox *>("cxComboBox1")->currentText(), "None");
        // The address is edited and the dialog closed, so the second showing proves the address
        // box is refilled.
        dialog.findChild<QLineEdit *>("cxTextEdit1")->setText("10.9.9.9");
        dialog.findChild<QPushButton *>("cxButton2")->click();
    };
    station.dialogs().next(look);
    station.find<QAction>("dxBarButtonComm")->trigger();
    station.dialogs().next(look);
    station.find<QAction>("dxBarButtonComm")->trigger();
    // No dialog came up without a handler queued for it.
    EXPECT_TRUE(station.dialogs().unexpected().isEmpty());
}

} // namespace
