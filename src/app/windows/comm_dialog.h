#pragma once
// TFComm, "Communication configuration": how the station reaches its sites. Made once at start
// and kept; its boxes keep their values between openings except those its show refills.
//
//   Cbcomclass      "RS232 Local Serial", "SMS Remote", "GPRS Remote", "Ethernet"
//   RzPanel1        (serial) cxComboBox2 port (editable: a device path may be typed, pseudo-
//                   terminals are not listed), cxComboBox3 baud rate, cxComboBox1 parity,
//                   RzButton1 "Open"/"Close"
//   RzPanel2        (network) cxTextEdit1 host address, cxTextEdit2 port, Cbipcomclass protocol
//   cxButton3 "Disconnect" (network only), cxButton1 "Connect", cxButton2 "Close"
//
// "Connect" takes the link through StationLinks::connectLink (the one implementation the
// command line's --link uses too); the menu command starts the server when the dialog has
// closed (openFromMenu). A port outside 1-65535 or a baud rate that is not a positive number is
// refused with a message, the dialog kept open and nothing applied. The style and protocol
// chosen take effect when the dialog closes.
//
// Thread: GUI thread only.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QLabel;

namespace rm {

class TMainform;

// The refusals of the configuration's boxes.
inline const QString BadPortText = QStringLiteral("The port must be a number from 1 to 65535!");
inline const QString BadBaudRateText = QStringLiteral("The baud rate must be a positive number!");

class TFComm final : public QDialog
{
    Q_OBJECT
public:
    explicit TFComm(TMainform &mainWindow);

    // The menu command: the dialog shown modally; then the chosen style and protocol taken and,
    // when the network link is the active one, SwitchServer(ServerEnabled).
    void openFromMenu();

    // HostIP: the address shown when the dialog last opened or connected.
    const QString &hostIp() const { return m_hostIp; }

    // The buttons and the style list, as their clicks run them.
    void connectClicked();
    void openCloseClicked();
    void disconnectClicked();
    void styleChanged(int index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillPorts();
    QString localAddress() const;
    void setPortPaneText();

    TMainform &m_main;
    QComboBox *m_style;         // Cbcomclass
    QStackedWidget *m_panels;
    QWidget *m_serialPanel;     // RzPanel1
    QWidget *m_networkPanel;    // RzPanel2
    QComboBox *m_port;          // cxComboBox2
    QComboBox *m_baud;          // cxComboBox3
    QComboBox *m_parity;        // cxComboBox1
    QPushButton *m_openClose;   // RzButton1
    QLineEdit *m_hostAddress;   // cxTextEdit1
    QLineEdit *m_hostPort;      // cxTextEdit2
    QLabel *m_protocolLabel;
    QComboBox *m_protocol;      // Cbipcomclass
    QLineEdit *m_curDevIp;      // hidden: CurDevIP
    QLineEdit *m_curDevPort;    // hidden: CurDevPort
    QPushButton *m_disconnect;  // cxButton3
    QPushButton *m_connect;     // cxButton1
    QPushButton *m_close;       // cxButton2
    QString m_hostIp;           // HostIP
};

} // namespace rm
