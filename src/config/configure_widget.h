#pragma once
// The controls of the "Configure" page and their layout, without behaviour (config_page.cpp
// gives them that). Every control carries its designer name as objectName.
//
// Left of the splitter RzSplitter2: the device tree RzTreeView1, the hidden "Initialize Remote
// Unit " button Btolint and the "Authentication" group GroupBox2. Right: the parameter grid
// cxGrid2 (six tabs, the sixth hidden), the button bar RzGroupBox2 and the channel and frequency
// panel Gboxchptr (shown on the "Freqency parameter" page only).
//
// Thread: GUI thread only.

#include <QWidget>

#include <array>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;

namespace rm {

class DeviceTree;
class FrequencyKeyFilter;

class ConfigureWidget : public QWidget {
    Q_OBJECT
public:
    explicit ConfigureWidget(QWidget *parent = nullptr);

    QSplitter *splitter = nullptr;          // RzSplitter2
    DeviceTree *tree = nullptr;             // RzTreeView1
    QPushButton *initialiseRemote = nullptr; // Btolint
    QGroupBox *authentication = nullptr;    // GroupBox2
    QRadioButton *authenticationOn = nullptr;   // Rbtjqswon
    QRadioButton *authenticationOff = nullptr;  // Rbtjqswoff
    QPushButton *authenticationSet = nullptr;   // Btjqswset

    QTabWidget *grid = nullptr;             // cxGrid2; the views are added by the page

    QGroupBox *bar = nullptr;               // RzGroupBox2
    QPushButton *selectAll = nullptr;       // cxButton6
    QPushButton *cancelAll = nullptr;       // cxButton11
    QPushButton *clearValues = nullptr;     // cxButton10
    QCheckBox *allEnable = nullptr;         // Chballen
    QPushButton *parameterQuery = nullptr;  // cxBtparquery
    QPushButton *parameterSet = nullptr;    // cxBtparset

    QGroupBox *panel = nullptr;             // Gboxchptr
    QGroupBox *uplinkSwitches = nullptr;    // Gbulchsw
    std::array<QCheckBox *, 16> uplinkChannels{};    // UCh1sw .. UCh16sw
    QCheckBox *allChannels = nullptr;       // Chbchall
    QPushButton *channelQuery = nullptr;    // cxBtchswqy
    QPushButton *channelSet = nullptr;      // cxBtchswset
    QGroupBox *downlinkSwitches = nullptr;  // Gbdlchsw
    std::array<QCheckBox *, 16> downlinkChannels{};  // DCh1sw .. DCh16sw
    QGroupBox *frequencies = nullptr;       // Gpinfreq
    // In command order: uplink start, downlink start, work bandwidth, channel bandwidth.
    std::array<QCheckBox *, 4> frequencyTicks{};     // Chbulstfreq, Chbdlstfreq, Chbwkwd, Chbchwd
    std::array<QLineEdit *, 4> frequencyBoxes{};     // Edulstfreq, Eddlstfreq, Edwkwd, Edchwd
    QPushButton *frequencyQuery = nullptr;  // cxBtinfreqquery
    QPushButton *frequencySet = nullptr;    // cxBtinfreqset

private:
    QWidget *buildLeft();
    QWidget *buildRight();
    QGroupBox *buildBar();
    QGroupBox *buildPanel();
    QGroupBox *buildUplinkSwitches();
    QGroupBox *buildDownlinkSwitches();
    QGroupBox *buildFrequencies();

    FrequencyKeyFilter *m_keyFilter = nullptr;
};

} // namespace rm
