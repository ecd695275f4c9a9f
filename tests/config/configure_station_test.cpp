// The Configure page in the real station: the main window offscreen, the real engine and links
// on a UDP loopback server, and `repeater-sim unit` at the site's stored port. Queries and sets
// through the page's buttons and editors reach the simulated unit and come back into the grids.

#include "support/set_value_editor.h"
#include "support/sim_unit.h"

#include "app/station_links.h"
#include "app/windows/main_window.h"
#include "app/windows/progress_window.h"
#include "app/windows/shell_services.h"
#include "config/config_page_impl.h"
#include "config/device_tree.h"
#include "config/parameter_page_model.h"
#include "config/parameter_view.h"
#include "e2e/support/free_port.h"
#include "engine/comm_engine.h"
#include "store/database.h"
#include "testkit/window_station.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// GoogleTest looks up PrintTo through the argument's namespace, and QString lives in the global
// namespace, so this overload is found: a failing comparison of QStrings prints the text in quotes
// instead of raw bytes.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace rm::test {
namespace {

// The site's number is also the value the unit reports for code 0101, which several tests check
// after a query.
const QString North = QStringLiteral("North");
const QString NorthNumber = QStringLiteral("12345678");
// The station's log line for a command that gets no answer; the silent-unit tests expect their
// last log line to end with it.
const QString NoResponse = QStringLiteral("No response received within the specified time, operation failed");
// Upper bound in milliseconds for every wait on the simulator or the engine in these tests.
constexpr int AnswerMs = 20000;

// Each test calls start first; the helpers below reach the page, the engine and the database
// through the WindowStation that start builds.
class ConfigureStationTest : public ::testing::Test {
protected:
    // The station with the site North at a free port, a unit there, the site opened and its
    // connect-time query answered.
    void start(const QStringList &simOptions = {}, int timerDivisor = 1)
    {
        // The simulator listens on this port, and the site record below points the station at it
        // on loopback, so the station's traffic reaches the simulated unit.
        m_simPort = freePort();
        WindowStationOptions options;
        options.sites = {{North, NorthNumber, QString(), QStringLiteral("127.0.0.1"), QString::number(m_simPort), 0}};
        options.link = QStringLiteral("udp");
        // Passed through to the station; the silent-unit tests pass 20 and the rest keep 1.
        options.timerDivisor = timerDivisor;
        m_station = std::make_unique<WindowStation>(options);
        ASSERT_TRUE(m_station->ok()) << m_station->error().toStdString();
        ASSERT_TRUE(m_station->logOnAs(QStringLiteral("admin"), QStringLiteral("Administrator")));
        // The simulator is told the station's link port and its own port; extra options from the
        // test are appended after the unit's number.
        ASSERT_TRUE(m_sim.start(m_station->linkPort(), m_simPort,
                                QStringList{QStringLiteral("--unit"), NorthNumber + QStringLiteral(":00")} + simOptions))
            << m_sim.transcript().toStdString();
        // The site is opened only after the simulator runs, so the connect-time query has a
        // listener.
        openSite();
    }

    void openSite()
    {
        // The simulator logs a received command as "command", or as "silent" when it sends no
        // reply, so the sum of both counts before opening lets the wait see the new arrival either
        // way.
        const int before = m_sim.count(QStringLiteral("command")) + m_sim.count(QStringLiteral("silent"));
        m_station->shell().configPage().openSite();
        // Opening a site must switch the shell to page index 1.
        ASSERT_EQ(m_station->shell().currentPage(), 1);
        // The connect-time query reaches the unit; its answer (if any) ends the wait.
        ASSERT_TRUE(waitUntil([&] {
            return m_sim.count(QStringLiteral("command")) + m_sim.count(QStringLiteral("silent")) > before;
        }, AnswerMs)) << m_sim.transcript().toStdString();
        // Only an answering unit clears the pending command, so waiting for None with a silent
        // unit would just run out the clock.
        if (m_sim.findLine(QStringLiteral("silent")) < 0) {
            ASSERT_TRUE(waitUntil([&] { return engine().state().pending == PendingCommand::None; }, AnswerMs));
        }
    }

    // The reference dynamic_cast throws std::bad_cast if the shell's page is not a ConfigPage.
    ConfigPage &page() { return dynamic_cast<ConfigPage &>(m_station->shell().configPage()); }
    CommEngine &engine() { return m_station->engine(); }
    Database &db() { return m_station->database(); }
    template <typename T> T *find(const char *name) { return m_station->find<T>(QString::fromLatin1(name)); }

    // Switches the parameter tab; the tests use indexes 0, 1, 2, 4 and 5.
    void showPage(int index) { page().widget().grid->setCurrentIndex(index); }

    void click(const char *name)
    {
        auto *button = find<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name;
        // QAbstractButton::click does nothing on a disabled button, so this check turns a silent
        // no-op into a failure naming the button.
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }

    // Ticks the rows of `codes` on the page shown, through its tick boxes.
    void tick(int pageIndex, const QStringList &codes)
    {
        ParameterPageModel &model = page().model(pageIndex);
        for (const QString &code : codes) {
            // Codes are hex text, so "0101" becomes 0x0101 (257); an empty result means the page
            // has no such row.
            const auto row = model.rowOfCode(quint16(code.toUInt(nullptr, 16)));
            ASSERT_TRUE(row) << code.toStdString();
            // Sets the select flag the way a tick box would, through the model's CheckStateRole.
            ASSERT_TRUE(model.setData(model.index(*row, model.columnOf(ParamField::SelectFlag)), Qt::Checked,
                                      Qt::CheckStateRole));
        }
    }

    QWidget *editSetValue(int pageIndex, const QString &code) { return openSetValueEditor(page(), pageIndex, code); }

    void typeSetValue(int pageIndex, const QString &code, const QString &text)
    {
        // Free-text rows open a QLineEdit named ED_Edit; rows with a fixed choice open a combo
        // instead.
        auto *edit = qobject_cast<QLineEdit *>(editSetValue(pageIndex, code));
        ASSERT_NE(edit, nullptr) << code.toStdString();
        ASSERT_EQ(edit->objectName(), QStringLiteral("ED_Edit"));
        // Selecting all first makes the typed text replace the old value; Return then commits the
        // edit.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        // Lets the commit reach the model before the test reads the cell.
        QCoreApplication::processEvents();
    }

    void chooseSetValue(int pageIndex, const QString &code, const char *editor, const QString &item)
    {
        auto *combo = qobject_cast<QComboBox *>(editSetValue(pageIndex, code));
        ASSERT_NE(combo, nullptr) << code.toStdString();
        ASSERT_EQ(combo->objectName(), QString::fromLatin1(editor));
        const int index = combo->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        combo->setCurrentIndex(index);
        // QComboBox emits activated only on user interaction, not on setCurrentIndex, so the
        // signal is raised by hand to commit the choice.
        Q_EMIT combo->activated(index);
        QCoreApplication::processEvents();
    }

    QString cell(int pageIndex, const QString &code, ParamField field)
    {
        ParameterPageModel &model = page().model(pageIndex);
        const auto row = model.rowOfCode(quint16(code.toUInt(nullptr, 16)));
        // A missing row gives a marker text, so a comparison fails with a readable value instead
        // of an empty string.
        return row ? model.data(model.index(*row, model.columnOf(field))).toString() : QStringLiteral("<no row>");
    }

    // Clicks a command button and waits for its answer wait to end.
    bool runCommand(const char *button)
    {
        // The spy exists before the click, and a count already above zero covers a wait that ended
        // during the click itself.
        QSignalSpy ended(&engine(), &CommEngine::answerWaitEnded);
        click(button);
        return ended.count() > 0 || ended.wait(AnswerMs);
    }

    std::unique_ptr<WindowStation> m_station;
    SimUnit m_sim;
    quint16 m_simPort = 0;
};

TEST_F(ConfigureStationTest, queryFillsEveryValueOfTheNetworkPage)
{
    start();
    // Every network-page value is first marked 'not read' in the store, so any row the query
    // leaves untouched fails the loop below.
    ASSERT_TRUE(db().exec(QStringLiteral("update Tab_DevParam set QueryValue='not read' where DevName=? and "
                                         "ParamClass='network Parameter'"), {North}).ok());
    showPage(1);
    click("cxButton6");

    QSignalSpy ended(&engine(), &CommEngine::answerWaitEnded);
    click("cxBtparquery");
    // The title is checked right after the click, while the query is still waiting for its answer.
    EXPECT_EQ(m_station->window().progressWindow().windowTitle(), QStringLiteral("Query parameters"));
    ASSERT_TRUE(ended.count() > 0 || ended.wait(AnswerMs)) << m_sim.transcript().toStdString();
    // The progress window may hide after the wait-ended signal, so it gets its own wait.
    ASSERT_TRUE(waitUntil([&] { return !m_station->window().progressWindow().isVisible(); }, AnswerMs));

    ParameterPageModel &network = page().model(1);
    // The network page is expected to hold 21 rows for this site.
    ASSERT_EQ(network.rowCount(), 21);
    for (int row = 0; row < network.rowCount(); ++row) {
        EXPECT_NE(network.data(network.index(row, network.columnOf(ParamField::QueryValue))).toString(),
                  QStringLiteral("not read"))
            << network.row(row).paramCode.toStdString();
    }
    EXPECT_EQ(cell(1, QStringLiteral("0101"), ParamField::QueryValue), NorthNumber);
}

TEST_F(ConfigureStationTest, aQueryReReadsItsPageOnceAndShowsTheAnswerWhenItsWaitEnds)
{
    start();
    ASSERT_TRUE(db().exec(QStringLiteral("update Tab_DevParam set QueryValue='not read' where DevName=? and "
                                         "ParamClass='network Parameter'"), {North}).ok());
    showPage(1);
    click("cxButton6");
    ParameterPageModel &network = page().model(1);
    // The model's read counter is sampled here; the query must add exactly one read.
    const int readsBefore = network.reads();

    // Checked inside the wait's end, before anything else runs: the answer is not held back.
    int readsAtEnd = -1;
    QString siteNumberAtEnd;
    // The lambda runs inside the signal emission, so it records the model as it stands the moment
    // the wait ends, before any timer or later event can refresh it.
    QObject::connect(&engine(), &CommEngine::answerWaitEnded, &network, [&] {
        readsAtEnd = network.reads();
        siteNumberAtEnd = cell(1, QStringLiteral("0101"), ParamField::QueryValue);
    });
    ASSERT_TRUE(runCommand("cxBtparquery")) << m_sim.transcript().toStdString();

    EXPECT_EQ(readsAtEnd, readsBefore + 1) << "one re-read for the command and its answer";
    EXPECT_EQ(siteNumberAtEnd, NorthNumber);
    // Waiting past the page's refresh interval shows that no periodic refresh adds a second read
    // afterwards.
    QTest::qWait(ConfigPage::RefreshIntervalMs + 100);
    EXPECT_EQ(network.reads(), readsBefore + 1);
}

TEST_F(ConfigureStationTest, setThroughTheEditorsThenQueryShowsWhatTheUnitHolds)
{
    start();
    struct SetCase {
        int page;
        const char *code;
        // A named editor is a combo box whose entry matching value is chosen.
        const char *editor;   // nullptr: typed into ED_Edit
        const char *value;
    };
    const SetCase cases[] = {
        {4, "0440", nullptr, "12"},
        {4, "0401", "CB_Switch", "ON"},
        {4, "0A27", "CB_Alrsc0A27", "Alarm Delay 75s"},
        {4, "0450", nullptr, "1.5"},
        {1, "0111", nullptr, "13800000001"},
    };
    // Page 4 is set and queried first, then page 1; each round ticks only that page's codes.
    for (int pageIndex : {4, 1}) {
        QStringList codes;
        for (const SetCase &c : cases) {
            if (c.page != pageIndex)
                continue;
            codes << QString::fromLatin1(c.code);
            if (c.editor)
                chooseSetValue(c.page, QString::fromLatin1(c.code), c.editor, QString::fromLatin1(c.value));
            else
                typeSetValue(c.page, QString::fromLatin1(c.code), QString::fromLatin1(c.value));
            // The editor writes the chosen text into the SetValue column at once, before anything
            // is sent.
            EXPECT_EQ(cell(c.page, QString::fromLatin1(c.code), ParamField::SetValue), QString::fromLatin1(c.value));
        }
        showPage(pageIndex);
        tick(pageIndex, codes);
        // The sim's set count is sampled, so each ticked code must add one set line: four for page
        // 4 and one for page 1.
        const int sets = m_sim.count(QStringLiteral("set"));
        ASSERT_TRUE(runCommand("cxBtparset")) << m_sim.transcript().toStdString();
        EXPECT_EQ(m_sim.count(QStringLiteral("set")) - sets, codes.size()) << m_sim.transcript().toStdString();

        click("cxButton10");   // "Clear": what follows comes from the unit
        ASSERT_TRUE(runCommand("cxBtparquery"));
        for (const SetCase &c : cases) {
            if (c.page == pageIndex) {
                EXPECT_EQ(cell(c.page, QString::fromLatin1(c.code), ParamField::QueryValue), QString::fromLatin1(c.value))
                    << c.code;
            }
        }
    }
    // No message box may appear anywhere in the set-and-query sequence.
    EXPECT_TRUE(m_station->boxes().texts().isEmpty()) << m_station->boxes().texts().join(QLatin1Char('|')).toStdString();
}

// name becomes the test instance's suffix; text is the exact message-box text expected; a "\r"
// inside it separates two lines of the box.
struct BadValueCase {
    const char *name;
    int page;
    const char *code;
    const char *value;
    QString text;
};

// The test parameter is an index into badValueCases().
class BadValues : public ConfigureStationTest, public ::testing::WithParamInterface<int> {};

const std::vector<BadValueCase> &badValueCases()
{
    // Function-local static, built once and shared by the test body and the instantiation's name
    // generator.
    static const std::vector<BadValueCase> cases{
        {"empty", 1, "0131", "", QStringLiteral("Not selected\rOr set values null!")},
        {"outOfRange", 1, "0131", "70000", QStringLiteral("Value is out of range!")},
        {"badAddress", 1, "0151", "192.168.1", QStringLiteral("IP Address Error!")},
        {"notANumber", 1, "0134", "12a", QStringLiteral("\"12a\" is not a valid number")},
        {"readOnlyRow", 0, "0004", "X", QStringLiteral("The parameters include read-only parameters, setting failed!")},
        {"staleChannel", 5, "0410", "CH007  886.4000  931.4000", QStringLiteral("Value is out of range!")},
    };
    return cases;
}

TEST_P(BadValues, showTheExactTextAndSendNothing)
{
    const BadValueCase &c = badValueCases().at(std::size_t(GetParam()));
    start();
    // The bad value and the tick go straight into the stored row, so the set button finds the row
    // already chosen with that value.
    ASSERT_TRUE(db().exec(QStringLiteral("update Tab_DevParam set SetValue=?, SelectFlag=1 where DevName=? and ParamCode=?"),
                          {QString::fromLatin1(c.value), North, QString::fromLatin1(c.code)}).ok());
    // As in panelsRoundTrip, F12 on the first view is pressed before page 5 is used.
    if (c.page == 5)
        QTest::keyClick(&page().view(0), Qt::Key_F12);
    showPage(c.page);
    const int commands = m_sim.count(QStringLiteral("command"));

    click("cxBtparset");

    // Exactly one box is shown, with exactly the case's text.
    EXPECT_EQ(m_station->boxes().texts(), QStringList{c.text});
    // This test only needs a short pause, since any datagram on the loopback would already have
    // arrived.
    QTest::qWait(100);   // a datagram on the loopback would have come by now
    // Besides nothing on the wire, the engine must hold no pending command and the progress window
    // must stay hidden.
    EXPECT_EQ(m_sim.count(QStringLiteral("command")), commands) << "nothing on the wire";
    EXPECT_EQ(engine().state().pending, PendingCommand::None);
    EXPECT_FALSE(m_station->window().progressWindow().isVisible());
}

// Range(0, size) yields one instance per case, named by the case's name field, e.g.
// Cases/BadValues.showTheExactTextAndSendNothing/outOfRange.
INSTANTIATE_TEST_SUITE_P(Cases, BadValues, ::testing::Range(0, int(badValueCases().size())),
                         [](const ::testing::TestParamInfo<int> &param) {
                             return std::string(badValueCases().at(std::size_t(param.param)).name);
                         });

TEST_F(ConfigureStationTest, aSilentUnitEndsInTheTimeOutLine)
{
    start({QStringLiteral("--silent")}, 20);
    showPage(1);
    // Only 0101 is ticked, so the query carries a single code.
    tick(1, {QStringLiteral("0101")});
    ASSERT_TRUE(runCommand("cxBtparquery"));
    EXPECT_TRUE(m_station->logLines().last().endsWith(NoResponse)) << m_station->logLines().last().toStdString();
    // The timeout line must be the last log line and must appear exactly once.
    EXPECT_EQ(m_station->logLines().filter(NoResponse).size(), 1);
    EXPECT_FALSE(m_station->window().progressWindow().isVisible());
}

TEST_F(ConfigureStationTest, aSecondCommandAsksBeforeAbandoningTheFirst)
{
    start({QStringLiteral("--silent")}, 20);
    showPage(1);
    tick(1, {QStringLiteral("0101")});
    // The current line count is the start index for waitForLine, so only lines after the click are
    // searched.
    const int queried = int(m_sim.lines().size());
    click("cxBtparquery");
    ASSERT_EQ(engine().state().pending, PendingCommand::Query);
    ASSERT_GE(m_sim.waitForLine(QStringLiteral("silent"), queried), 0);
    const int received = m_sim.count(QStringLiteral("silent"));

    // Pre-answers the next confirmation box with No.
    m_station->boxes().answerNext(false);
    int from = int(m_sim.lines().size());
    // A second command button is clicked while the first query is still pending, which raises the
    // confirmation box.
    click("cxBtchswqy");
    EXPECT_EQ(m_station->boxes().texts().last(),
              QStringLiteral("The previous command is still waiting for its answer.\rAbandon it and send this one?"));
    QTest::qWait(100);   // a datagram on the loopback would have come by now
    EXPECT_EQ(m_sim.findLine(QStringLiteral("silent"), from), -1) << "No: nothing sent";
    // After No, the first query stays the pending command.
    EXPECT_EQ(engine().state().pending, PendingCommand::Query);

    m_station->boxes().answerNext(true);
    QSignalSpy ended(&engine(), &CommEngine::answerWaitEnded);
    from = int(m_sim.lines().size());
    click("cxBtchswqy");
    EXPECT_GE(m_sim.waitForLine(QStringLiteral("silent"), from), 0) << "Yes: sent";
    ASSERT_TRUE(ended.wait(AnswerMs));
    // Exactly one more silent line means only the second command was sent after Yes.
    EXPECT_EQ(m_sim.count(QStringLiteral("silent")), received + 1);
    // Only the second command's timeout is logged; abandoning the first writes no time-out line.
    EXPECT_EQ(m_station->logLines().filter(NoResponse).size(), 1) << "the abandoned wait leaves no line";
}

TEST_F(ConfigureStationTest, initialisationThenARemoteUnitIsQueriedAsItsOwnDevice)
{
    // With these port options, the checks below expect units 0x11 and 0x12 in the tree, 0x13
    // absent, and 0x31 present.
    start({QStringLiteral("--optical-ports"), QStringLiteral("2,0,1,0")});
    QTest::keyClick(&page().view(0), Qt::Key_F12);
    ASSERT_TRUE(find<QPushButton>("Btolint")->isVisible());
    const int beforeInit = int(m_sim.lines().size());
    ASSERT_TRUE(runCommand("Btolint")) << m_sim.transcript().toStdString();

    DeviceTree &tree = *page().widget().tree;
    // The initialisation is first judged by the unit 0x31 node appearing in the device tree.
    ASSERT_TRUE(waitUntil([&] { return tree.unitNode(0x31) != nullptr; }, AnswerMs));
    // The opening that follows sends the connect-time query again: its line and its answer first.
    // The unit's output and its answer come by different pipes, in either order.
    ASSERT_TRUE(waitUntil([&] {
        // The objects=0A02:00 line marks the repeated connect-time query; an idle engine means its
        // answer has arrived.
        return !m_sim.lines().mid(beforeInit).filter(QStringLiteral("objects=0A02:00")).isEmpty() &&
               engine().state().pending == PendingCommand::None;
    }, AnswerMs)) << m_sim.transcript().toStdString();
    EXPECT_NE(tree.unitNode(0x11), nullptr);
    EXPECT_NE(tree.unitNode(0x12), nullptr);
    EXPECT_EQ(tree.unitNode(0x13), nullptr);

    QTreeWidgetItem *remote12 = tree.unitNode(0x12);
    // Clicking the centre of the item's rectangle selects it the way a user would, which moves the
    // shell's selection to that unit.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(remote12).center());
    EXPECT_EQ(m_station->shell().selection().site.UnitName, QStringLiteral("NorthRemote12"));
    // The selection now names the remote unit and carries its device number, 0x12.
    EXPECT_EQ(m_station->shell().selection().deviceNumber, 0x12);

    showPage(2);
    click("cxButton6");
    // Lines from here on belong to the remote unit's query.
    const int commandLine = m_sim.lines().size();
    ASSERT_TRUE(runCommand("cxBtparquery"));
    const int sent = m_sim.waitForLine(QStringLiteral("command"), commandLine);
    ASSERT_GE(sent, 0);
    // The query must be addressed to the remote unit, shown as dev=12 in the sim's line.
    EXPECT_TRUE(m_sim.lines().at(sent).contains(QStringLiteral("dev=12"))) << m_sim.lines().at(sent).toStdString();
    EXPECT_FALSE(cell(2, QStringLiteral("0501"), ParamField::QueryValue).isEmpty());
    EXPECT_EQ(page().model(2).unitName(), QStringLiteral("NorthRemote12"));
}

TEST_F(ConfigureStationTest, panelsRoundTrip)
{
    start();
    QTest::keyClick(&page().view(0), Qt::Key_F12);
    showPage(5);

    // Channel switches: Ch1 and Ch16 set, cleared here, then read back from the unit.
    page().setChannelSwitchBoxes(0);
    find<QCheckBox>("UCh1sw")->setChecked(true);
    find<QCheckBox>("UCh16sw")->setChecked(true);
    ASSERT_TRUE(runCommand("cxBtchswset"));
    page().setChannelSwitchBoxes(0);
    ASSERT_TRUE(runCommand("cxBtchswqy"));
    // Ch1 is bit 0 and Ch16 is bit 15: 0x0001 | 0x8000 = 0x8001.
    EXPECT_EQ(page().uplinkChannelSwitches(), 0x8001);

    // Frequency initial parameters: set, cleared, read back, and the channel list follows.
    const std::array<const char *, 4> boxes{"Edulstfreq", "Eddlstfreq", "Edwkwd", "Edchwd"};
    const std::array<const char *, 4> values{"885", "930", "25", "0.2"};
    for (std::size_t i = 0; i < 4; ++i)
        find<QLineEdit>(boxes[i])->setText(QString::fromLatin1(values[i]));
    ASSERT_TRUE(runCommand("cxBtinfreqset"));
    for (const char *box : boxes)
        find<QLineEdit>(box)->clear();
    ASSERT_TRUE(runCommand("cxBtinfreqquery"));
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(find<QLineEdit>(boxes[i])->text().toDouble(), QString::fromLatin1(values[i]).toDouble()) << boxes[i];
    // The channel list is expected to hold 127 entries after the frequency query.
    EXPECT_EQ(page().frequencyChannelList().size(), 127);
    auto *channels = qobject_cast<QComboBox *>(editSetValue(5, QStringLiteral("0410")));
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->count(), 127) << "the heading and 126 channels offered";

    // Authentication ON, then OFF.
    for (const char *choice : {"Rbtjqswon", "Rbtjqswoff"}) {
        find<QRadioButton>(choice)->setChecked(true);
        const int sets = m_sim.lines().size();
        ASSERT_TRUE(runCommand("Btjqswset"));
        const int line = m_sim.waitForLine(QStringLiteral("set"), sets);
        ASSERT_GE(line, 0);
        EXPECT_TRUE(m_sim.lines().at(line).contains(QStringLiteral("code=0A02"))) << m_sim.lines().at(line).toStdString();
        EXPECT_TRUE(m_sim.lines().at(line).contains(QString::fromLatin1(choice) == QLatin1String("Rbtjqswon")
                                                        ? QStringLiteral("value=01")
                                                        : QStringLiteral("value=00")))
            << m_sim.lines().at(line).toStdString();
    }
}

TEST_F(ConfigureStationTest, aReadOnlyUserQueriesButSetsNothing)
{
    start();
    // A second account with the read-only role is added and logged on in place of the
    // administrator.
    ASSERT_TRUE(m_station->addUser(QStringLiteral("ro"), QStringLiteral("pw"), QStringLiteral("Read-only user")));
    ASSERT_TRUE(m_station->logOnAs(QStringLiteral("ro"), QStringLiteral("Read-only user")));
    // The site is reopened after the user switch before the buttons are checked.
    m_station->shell().configPage().openSite();
    showPage(1);
    // For the read-only user the parameter set button is hidden and the channel switch set button
    // is disabled, while the query still fills 0101 with the unit's number.
    EXPECT_FALSE(find<QPushButton>("cxBtparset")->isVisible());
    EXPECT_FALSE(find<QPushButton>("cxBtchswset")->isEnabled());
    click("cxButton6");
    ASSERT_TRUE(runCommand("cxBtparquery"));
    EXPECT_EQ(cell(1, QStringLiteral("0101"), ParamField::QueryValue), NorthNumber);
}

} // namespace
} // namespace rm::test
