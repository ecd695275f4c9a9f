/*
 * Builds the Configure page's controls and their layout, without behaviour. A horizontal splitter
 * holds the device tree, the hidden Initialize button and the authentication group on the left. On
 * the right it stacks the parameter tab widget, the button bar and the channel and frequency
 * panel. Each build method creates one group, stores its controls in the public members the page
 * wires up, and names each through named(). One key filter, owned by the widget, is installed on
 * all four frequency boxes.
 */
#include "config/configure_widget.h"

#include "config/device_tree.h"
#include "config/frequency_key_filter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace rm {

namespace {

constexpr int TreeWidth = 209;
constexpr int SplitterBar = 213;
constexpr int SplitterHandle = 6;
constexpr int BarHeight = 57;
constexpr int PanelHeight = 138;
constexpr int FrequencyBoxLength = 10;

// Returns the pointer with its own type, so creation, naming and assignment to a typed member fit
// in one expression.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The caption is used as given, trailing spaces included.
QPushButton *button(const char *name, const char *caption)
{
    return named(new QPushButton(QString::fromUtf8(caption)), name);
}

} // namespace

ConfigureWidget::ConfigureWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ConfigurePage"));
    // Created before the panels so buildFrequencies can install it; being parented to this widget,
    // it lives as long as the boxes.
    m_keyFilter = new FrequencyKeyFilter(this);

    splitter = named(new QSplitter(Qt::Horizontal, this), "RzSplitter2");
    splitter->setHandleWidth(SplitterHandle);
    // Neither side can be dragged down to zero width.
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(buildLeft());
    splitter->addWidget(buildRight());
    // When the splitter is resized, the left side keeps its width and the right side takes the
    // change.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({SplitterBar, 10000});

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
}

QWidget *ConfigureWidget::buildLeft()
{
    auto *left = new QWidget;
    auto *layout = new QVBoxLayout(left);
    layout->setContentsMargins(2, 2, 2, 2);

    tree = new DeviceTree;
    tree->setMinimumWidth(TreeWidth - 40);
    // Stretch 1 gives the tree all the height that the button and the group leave.
    layout->addWidget(tree, 1);

    initialiseRemote = button("Btolint", "Initialize Remote Unit ");
    // The page shows it only in engineering mode, for a user who may change values.
    initialiseRemote->setVisible(false);
    layout->addWidget(initialiseRemote);

    authentication = named(new QGroupBox(QStringLiteral("Authentication")), "GroupBox2");
    auto *auth = new QHBoxLayout(authentication);
    authenticationOn = named(new QRadioButton(QStringLiteral("ON")), "Rbtjqswon");
    authenticationOff = named(new QRadioButton(QStringLiteral("OFF")), "Rbtjqswoff");
    // The two radio buttons share a parent and so exclude each other; ON is the initial choice.
    authenticationOn->setChecked(true);
    authenticationSet = button("Btjqswset", "Set");
    authenticationSet->setEnabled(false);   // engineering mode only
    auth->addWidget(authenticationOn);
    auth->addWidget(authenticationOff);
    auth->addStretch(1);
    auth->addWidget(authenticationSet);
    layout->addWidget(authentication);
    return left;
}

QWidget *ConfigureWidget::buildRight()
{
    auto *right = new QWidget;
    auto *layout = new QVBoxLayout(right);
    layout->setContentsMargins(2, 2, 2, 2);
    grid = named(new QTabWidget, "cxGrid2");
    grid->setTabPosition(QTabWidget::North);
    grid->setDocumentMode(false);
    layout->addWidget(grid, 1);
    layout->addWidget(buildBar());
    layout->addWidget(buildPanel());
    return right;
}

QGroupBox *ConfigureWidget::buildBar()
{
    bar = named(new QGroupBox, "RzGroupBox2");
    // The bar keeps a fixed height whatever the size of the tab widget.
    bar->setFixedHeight(BarHeight);
    auto *layout = new QHBoxLayout(bar);
    allEnable = named(new QCheckBox(QStringLiteral("All enable")), "Chballen");
    // The page shows it on the alarm tab only.
    allEnable->setVisible(false);
    selectAll = button("cxButton6", "Select all");
    cancelAll = button("cxButton11", "Cancel");
    clearValues = button("cxButton10", "Clear");
    parameterQuery = button("cxBtparquery", "Query ");
    parameterSet = button("cxBtparset", "Set");
    layout->addWidget(allEnable);
    // The stretch pushes the five buttons to the right end, after the all-enable box.
    layout->addStretch(1);
    for (QPushButton *b : {selectAll, cancelAll, clearValues, parameterQuery, parameterSet}) {
        b->setMinimumWidth(90);
        layout->addWidget(b);
    }
    return bar;
}

QGroupBox *ConfigureWidget::buildPanel()
{
    panel = named(new QGroupBox, "Gboxchptr");
    panel->setFixedHeight(PanelHeight);
    // Hidden until the frequency page is current.
    panel->setVisible(false);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(buildUplinkSwitches());
    layout->addWidget(buildDownlinkSwitches());
    // The frequency group takes the width that the two switch groups leave.
    layout->addWidget(buildFrequencies(), 1);
    return panel;
}

QGroupBox *ConfigureWidget::buildUplinkSwitches()
{
    uplinkSwitches = named(new QGroupBox(QStringLiteral("Channel Switch")), "Gbulchsw");
    auto *layout = new QGridLayout(uplinkSwitches);
    layout->setVerticalSpacing(0);
    layout->setContentsMargins(6, 2, 6, 2);
    // Four columns of four, top to bottom: Ch1..Ch4, Ch5..Ch8, Ch9..Ch12, Ch13..Ch16.
    for (int i = 0; i < 16; ++i) {
        auto *box = new QCheckBox(QStringLiteral("Ch%1").arg(i + 1));
        box->setObjectName(QStringLiteral("UCh%1sw").arg(i + 1));
        uplinkChannels[std::size_t(i)] = box;
        // For example, i = 5 goes to row 1, column 1 and is labelled Ch6.
        layout->addWidget(box, i % 4, i / 4);
    }
    allChannels = named(new QCheckBox(QStringLiteral("ALL")), "Chbchall");
    channelQuery = button("cxBtchswqy", "Query ");
    channelSet = button("cxBtchswset", "Set");
    // The ALL box and the two buttons share a fifth column, leaving row 1 empty between them.
    layout->addWidget(allChannels, 0, 4);
    layout->addWidget(channelQuery, 2, 4);
    layout->addWidget(channelSet, 3, 4);
    return uplinkSwitches;
}

QGroupBox *ConfigureWidget::buildDownlinkSwitches()
{
    // Filled by the answers to 0x0A17; never shown or sent.
    downlinkSwitches = named(new QGroupBox(QStringLiteral("DL Channel Switch")), "Gbdlchsw");
    auto *layout = new QGridLayout(downlinkSwitches);
    for (int i = 0; i < 16; ++i) {
        auto *box = new QCheckBox(QStringLiteral("Ch%1").arg(i + 1));
        box->setObjectName(QStringLiteral("DCh%1sw").arg(i + 1));
        downlinkChannels[std::size_t(i)] = box;
        layout->addWidget(box, i % 4, i / 4);
    }
    downlinkSwitches->setVisible(false);
    downlinkSwitches->setEnabled(false);
    return downlinkSwitches;
}

QGroupBox *ConfigureWidget::buildFrequencies()
{
    frequencies = named(new QGroupBox(QStringLiteral("Frequency Initial Parameters")), "Gpinfreq");
    auto *layout = new QGridLayout(frequencies);
    layout->setContentsMargins(6, 2, 6, 2);

    const std::array<const char *, 4> tickNames{"Chbulstfreq", "Chbdlstfreq", "Chbwkwd", "Chbchwd"};
    const std::array<const char *, 4> tickCaptions{"UL Start Freqency", "DL Start Freqency", "Work Bandwidth",
                                                   "Channel Bandwidth"};
    const std::array<const char *, 4> boxNames{"Edulstfreq", "Eddlstfreq", "Edwkwd", "Edchwd"};
    for (std::size_t i = 0; i < 4; ++i) {
        auto *tick = named(new QCheckBox(QString::fromLatin1(tickCaptions[i])), tickNames[i]);
        // Every tick starts checked.
        tick->setChecked(true);
        auto *box = named(new QLineEdit, boxNames[i]);
        // The key filter sees each key before the box does.
        box->setMaxLength(FrequencyBoxLength);
        box->setAlignment(Qt::AlignRight);
        box->setMinimumWidth(90);
        box->installEventFilter(m_keyFilter);
        frequencyTicks[i] = tick;
        frequencyBoxes[i] = box;
        // Row 1: uplink start and work bandwidth; row 2: downlink start and channel bandwidth.
        const int row = (i == 0 || i == 2) ? 0 : 1;
        // Box 0 and box 1 use columns 0 to 2 (tick, box, Mhz label), and box 2 and box 3 use
        // columns 3 to 5; for example, i = 3 lands in row 1 at columns 3, 4 and 5.
        const int column = i < 2 ? 0 : 3;
        layout->addWidget(tick, row, column);
        layout->addWidget(box, row, column + 1);
        layout->addWidget(new QLabel(QStringLiteral("Mhz")), row, column + 2);
    }
    frequencyQuery = button("cxBtinfreqquery", "Query ");
    frequencySet = button("cxBtinfreqset", "Set");
    // The page enables it only in engineering mode, for a user who may change values.
    frequencySet->setEnabled(false);   // engineering mode only
    // The buttons sit in column 6 beside rows 0 and 1; column 7 stretches, so spare width gathers
    // to the right of the buttons.
    layout->addWidget(frequencyQuery, 0, 6);
    layout->addWidget(frequencySet, 1, 6);
    layout->setColumnStretch(7, 1);
    return frequencies;
}

} // namespace rm
