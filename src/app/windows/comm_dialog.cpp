/*
 * Builds and runs the communication configuration dialog. The style combo switches a stacked
 * widget between a serial panel and a network panel. The buttons check the boxes' text before
 * handing a LinkChoice or serial settings to the main window's StationLinks. showEvent refills the
 * port list and the addresses from the live links and the engine state each time the dialog opens.
 * openFromMenu runs the dialog modally, then applies the chosen network style and protocol and,
 * when the engine runs the network style, switches the server.
 */
#include "app/windows/comm_dialog.h"

#include "app/station_links.h"
#include "app/windows/main_window.h"
#include "engine/comm_engine.h"
#include "links/local_address.h"
#include "links/serial_settings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <limits>

namespace rm {

namespace {

// Indexes into the style combo, matching the order in which the constructor adds its four items;
// reordering those items means changing these too.
constexpr int StyleSerial = 0;
constexpr int StyleSms = 1;
constexpr int StyleGprs = 2;
constexpr int StyleEthernet = 3;

// A QComboBox child with the given object name and a fixed minimum width; the flag lets the
// operator type text that is not in the list.
QComboBox *makeCombo(const QString &name, QWidget *parent, bool editable)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(editable);
    combo->setMinimumWidth(170);
    return combo;
}

// A port number 1..65535; 0 when the text is not one.
quint16 portNumber(const QString &text)
{
    // The text is trimmed and read in base 10. " 9000 " gives 9000, while "70000", "0" and "abc"
    // all give 0, which callers treat as a refusal.
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    return ok && port >= 1 && port <= 65535 ? quint16(port) : quint16(0);
}

// A positive baud rate; 0 when the text is not one.
qint32 baudRate(const QString &text)
{
    bool ok = false;
    // Parsed as 64-bit first, so text above the qint32 range, such as "3000000000", gives 0
    // instead of a wrapped value.
    const qint64 rate = text.trimmed().toLongLong(&ok, 10);
    return ok && rate > 0 && rate <= std::numeric_limits<qint32>::max() ? qint32(rate) : 0;
}

} // namespace

TFComm::TFComm(TMainform &mainWindow)
    : QDialog(&mainWindow), m_main(mainWindow), m_style(makeCombo(QStringLiteral("Cbcomclass"), this, false)),
      m_panels(new QStackedWidget(this)), m_serialPanel(new QWidget(m_panels)),
      m_networkPanel(new QWidget(m_panels))
{
    setObjectName(QStringLiteral("TFComm"));
    setWindowTitle(QStringLiteral("Communication configuration"));
    setModal(true);

    m_style->addItems({QStringLiteral("RS232 Local Serial"), QStringLiteral("SMS Remote"),
                       QStringLiteral("GPRS Remote"), QStringLiteral("Ethernet")});

    // Serial panel.
    m_serialPanel->setObjectName(QStringLiteral("RzPanel1"));
    // Editable, so a device path that is not listed can be typed in.
    m_port = makeCombo(QStringLiteral("cxComboBox2"), m_serialPanel, true);
    m_baud = makeCombo(QStringLiteral("cxComboBox3"), m_serialPanel, true);
    m_baud->addItem(QStringLiteral("9600"));
    m_parity = makeCombo(QStringLiteral("cxComboBox1"), m_serialPanel, false);
    m_parity->addItems(ParityNames());
    m_parity->setCurrentIndex(ParityIndexNone);
    m_openClose = new QPushButton(QStringLiteral("Open"), m_serialPanel);
    m_openClose->setObjectName(QStringLiteral("RzButton1"));
    // No auto-default, so Enter in an editable box does not click this button.
    m_openClose->setAutoDefault(false);
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(m_port, 1);
    portRow->addWidget(m_openClose);
    auto *serialForm = new QFormLayout(m_serialPanel);
    serialForm->addRow(QStringLiteral("Port:"), portRow);
    serialForm->addRow(QStringLiteral("Bandrate:"), m_baud);
    serialForm->addRow(QStringLiteral("Check:"), m_parity);

    // Network panel.
    m_networkPanel->setObjectName(QStringLiteral("RzPanel2"));
    m_hostAddress = new QLineEdit(m_networkPanel);
    m_hostAddress->setObjectName(QStringLiteral("cxTextEdit1"));
    m_hostPort = new QLineEdit(QStringLiteral("9000"), m_networkPanel);
    m_hostPort->setObjectName(QStringLiteral("cxTextEdit2"));
    m_protocol = makeCombo(QStringLiteral("Cbipcomclass"), m_networkPanel, true);
    m_protocol->addItems({QStringLiteral("UDP"), QStringLiteral("TCP")});
    m_curDevIp = new QLineEdit(m_networkPanel);
    m_curDevIp->setObjectName(QStringLiteral("cxTextEdit3"));
    // Never shown: these fields only carry CurDevIP and CurDevPort, which showEvent copies from
    // the engine state.
    m_curDevIp->hide();
    m_curDevPort = new QLineEdit(QStringLiteral("5000"), m_networkPanel);
    m_curDevPort->setObjectName(QStringLiteral("cxTextEdit4"));
    m_curDevPort->hide();
    auto *networkForm = new QFormLayout(m_networkPanel);
    networkForm->addRow(QStringLiteral("Host IP Address:"), m_hostAddress);
    networkForm->addRow(QStringLiteral("Host IP Port:"), m_hostPort);
    m_protocolLabel = new QLabel(QStringLiteral("Protocol:"), m_networkPanel);
    networkForm->addRow(m_protocolLabel, m_protocol);

    m_panels->addWidget(m_serialPanel);
    m_panels->addWidget(m_networkPanel);

    m_disconnect = new QPushButton(QStringLiteral("Disconnect"), this);
    m_disconnect->setObjectName(QStringLiteral("cxButton3"));
    m_connect = new QPushButton(QStringLiteral("Connect"), this);
    m_connect->setObjectName(QStringLiteral("cxButton1"));
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("cxButton2"));
    for (QPushButton *button : {m_disconnect, m_connect, m_close})
        button->setAutoDefault(false);

    auto *styleForm = new QFormLayout;
    styleForm->addRow(QStringLiteral("Communication Style:"), m_style);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_disconnect);
    buttons->addWidget(m_connect);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(styleForm);
    layout->addWidget(m_panels);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(400);

    // Connected before styleChanged is called by hand below. Index 0 is already current, so the
    // signal alone would not set up the panels.
    connect(m_style, &QComboBox::currentIndexChanged, this, &TFComm::styleChanged);
    connect(m_connect, &QPushButton::clicked, this, &TFComm::connectClicked);
    connect(m_openClose, &QPushButton::clicked, this, &TFComm::openCloseClicked);
    connect(m_disconnect, &QPushButton::clicked, this, &TFComm::disconnectClicked);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    // Creation: the ports, the local address as HostIP, HostPort from the box, the start style.
    fillPorts();
    // Selects the first listed entry, which is the last name that ListSerialPorts returned.
    m_port->setCurrentIndex(0);
    m_hostIp = localAddress();
    m_hostAddress->setText(m_hostIp);
    // Called directly for the starting index: shows the serial panel and hides Disconnect.
    styleChanged(m_style->currentIndex());
}

QString TFComm::localAddress() const
{
    // Falls back to the loopback address when no local address is found.
    const QString address = LocalIpAddress();
    return address.isEmpty() ? QStringLiteral("127.0.0.1") : address;
}

void TFComm::fillPorts()
{
    // The sorted names, shown from the last to the first.
    m_port->clear();
    const QStringList names = ListSerialPorts();
    // Added in reverse: for the names ttyS0 and ttyUSB0, the list shows ttyUSB0 first.
    for (auto name = names.crbegin(); name != names.crend(); ++name)
        m_port->addItem(*name);
}

void TFComm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    StationLinks &links = m_main.links();
    fillPorts();
    const QString portName = links.serial().settings().portName;
    // Chooses the port in this order: the link's configured port if it is listed; otherwise the
    // typed name while the port is open; otherwise the first entry.
    const int current = m_port->findText(portName);
    if (current >= 0)
        m_port->setCurrentIndex(current);
    else if (links.serialIsOpen())
        m_port->setEditText(portName); // a port typed in (a pseudo-terminal is never listed)
    else if (m_port->count() > 0)
        m_port->setCurrentIndex(0);
    m_openClose->setText(links.serialIsOpen() ? QStringLiteral("Close") : QStringLiteral("Open"));
    // Refreshed on every show, so an address edited earlier but never connected is overwritten.
    m_hostIp = localAddress();
    m_hostAddress->setText(m_hostIp);
    // A host port of 0 leaves the box as it was: the default 9000 or the last entry.
    if (links.hostPort() != 0)
        m_hostPort->setText(QString::number(links.hostPort()));
    m_curDevIp->setText(m_main.engine().state().CurDevIP);
    m_curDevPort->setText(m_main.engine().state().CurDevPort);
}

void TFComm::styleChanged(int index)
{
    // GPRS forces TCP and hides the protocol choice; Ethernet shows it. For serial and SMS the
    // choice's visibility stays as it was, but its panel is hidden.
    const bool network = index == StyleGprs || index == StyleEthernet;
    if (index == StyleGprs) {
        m_protocolLabel->hide();
        m_protocol->hide();
        m_protocol->setCurrentText(QStringLiteral("TCP"));
    } else if (index == StyleEthernet) {
        m_protocolLabel->show();
        m_protocol->show();
    }
    m_panels->setCurrentWidget(network ? m_networkPanel : m_serialPanel);
    m_disconnect->setVisible(network);
}

void TFComm::connectClicked()
{
    const int style = m_style->currentIndex();
    LinkChoice choice;
    if (style == StyleGprs || style == StyleEthernet) {
        const quint16 port = portNumber(m_hostPort->text());
        if (port == 0) {
            m_main.showMessage(MessageKind::Warning, BadPortText);
            return;
        }
        // GPRS ignores the protocol box. For Ethernet, trimmed text matching TCP in any case gives
        // Tcp, so "tcp" is Tcp, while "SCTP" or an empty box gives Udp.
        choice.kind = style == StyleGprs ? LinkKind::Gprs
                      : m_protocol->currentText().trimmed().compare(QLatin1String("TCP"), Qt::CaseInsensitive) == 0
                          ? LinkKind::Tcp
                          : LinkKind::Udp;
        choice.port = port;
        // HostIP is only taken after the port passes, so a refused entry leaves it unchanged.
        m_hostIp = m_hostAddress->text().trimmed();
    } else {
        const qint32 baud = baudRate(m_baud->currentText());
        if (baud == 0) {
            m_main.showMessage(MessageKind::Warning, BadBaudRateText);
            return;
        }
        // SMS and plain serial share the serial panel and differ only in the link kind.
        choice.kind = style == StyleSms ? LinkKind::Sms : LinkKind::Serial;
        choice.device = m_port->currentText().trimmed();
        choice.baudRate = baud;
        choice.parityIndex = m_parity->currentIndex();
    }
    // A serial port that cannot be opened was reported ("Occupied"): the dialog stays open.
    if (!m_main.links().connectLink(choice).ok)
        return;
    // The dialog closes only when connectLink succeeded.
    accept();
}

void TFComm::openCloseClicked()
{
    StationLinks &links = m_main.links();
    // The engine's current style decides the glyph and the modem, not the style selected in the
    // combo.
    const CommStyle style = m_main.engine().state().CommStyle;
    if (links.serialIsOpen()) {
        // The modem is stopped while its port is still open.
        links.modem().stopModem();
        links.serial().close();
        m_openClose->setText(QStringLiteral("Open"));
        // The link glyph is updated only when the engine is not in the network style: 0 when the
        // port closes, 2 when it opens.
        if (style != CommNetwork)
            m_main.setLinkGlyph(0, m_main.linkGlyphCaption());
    } else {
        const qint32 baud = baudRate(m_baud->currentText());
        if (baud == 0) {
            m_main.showMessage(MessageKind::Warning, BadBaudRateText);
            return;
        }
        SerialSettings settings = links.serial().settings();
        settings.portName = m_port->currentText().trimmed();
        settings.baudRate = baud;
        settings.parityIndex = m_parity->currentIndex();
        // On failure the serial link's error is shown and the dialog stays open with the button
        // still reading "Open".
        if (!links.serial().open(settings)) {
            m_main.showMessage(MessageKind::Error, links.serial().errorString());
            return;
        }
        m_openClose->setText(QStringLiteral("Close"));
        // The SMS modem is started only after its port opened.
        if (style == CommSms)
            links.modem().OpenSmsModem();
        if (style != CommNetwork)
            m_main.setLinkGlyph(2, m_main.linkGlyphCaption());
    }
    setPortPaneText();
    accept();
}

void TFComm::setPortPaneText()
{
    // The status text is the port, the baud rate and the parity name, with ",8,1" always appended,
    // e.g. "ttyUSB0,9600,<parity>,8,1".
    m_main.setStatusText(m_port->currentText() + QLatin1Char(',') + m_baud->currentText() + QLatin1Char(',') +
                         m_parity->currentText() + QStringLiteral(",8,1"));
}

void TFComm::disconnectClicked()
{
    m_main.links().disconnectNetwork();
    accept();
}

void TFComm::openFromMenu()
{
    // When the program began shutting down while the dialog was open, nothing chosen is applied.
    m_main.execDialog(*this);
    if (m_main.shuttingDown())
        return;
    // The style and protocol chosen take effect now.
    const int style = m_style->currentIndex();
    StationLinks &links = m_main.links();
    if (style == StyleGprs || style == StyleEthernet) {
        // For GPRS, styleChanged has already set the protocol to TCP, so tcp is true.
        const bool tcp = m_protocol->currentText().trimmed().compare(QLatin1String("TCP"), Qt::CaseInsensitive) == 0;
        links.setNetworkChoice(style == StyleGprs, tcp ? NetProtocol::Tcp : NetProtocol::Udp);
    }
    if (m_main.engine().state().CommStyle != CommNetwork)
        return;
    // A failure whose error is the port-in-use text is not shown; any other server error is shown
    // as a warning.
    const QString inUse = PortInUseText(links.hostPort());
    if (!links.SwitchServer(links.serverEnabled()) && links.serverError() != inUse)
        m_main.showMessage(MessageKind::Warning, links.serverError());
}

} // namespace rm
