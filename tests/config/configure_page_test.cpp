// The Configure page on its own: opening a site, the tree, the tabs, the editors of the Set
// value cell, F12, the row buttons, the panels and the roles.

#include "support/page_fixture.h"
#include "support/set_value_editor.h"

#include "config/configure_widget.h"
#include "config/device_tree.h"
#include "config/parameter_page_model.h"
#include "config/parameter_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>

namespace rm::test {
namespace {

// The site name and number used by most tests; each test adds the site to the database before
// opening it.
const QString North = QStringLiteral("North");
const QString NorthNumber = QStringLiteral("12345678");
// Remote units per optic port: two on port 1, none on port 2, one on port 3, none on port 4. The
// first test shows this as Remote11, Remote12 and Remote31 in the tree.
constexpr std::array<quint8, 4> Ports13{2, 0, 1, 0};

// Adds helpers to ConfigPageTest: clicking tree nodes with the real mouse, finding nodes by
// caption, and opening, committing and closing the Set value editor of a page.
class ConfigurePageTest : public ConfigPageTest {
protected:
    DeviceTree &tree() { return *page().widget().tree; }
    QTabWidget &grid() { return *page().widget().grid; }

    // Clicks the centre of the item's rectangle in the viewport, so the tree's own mouse handling
    // chooses what is selected. A null item fails the test before any click.
    void clickNode(QTreeWidgetItem *item, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_NE(item, nullptr);
        const QRect rect = tree().visualItemRect(item);
        QTest::mouseClick(tree().viewport(), button, Qt::NoModifier, rect.center());
    }

    // Searches every level of the tree and takes the first exact match; returns null when there is
    // none, which clickNode then refuses.
    QTreeWidgetItem *node(const QString &caption)
    {
        const auto found = tree().findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Opens the editor of the Set value cell of `code` on `pageIndex` and gives it.
    QWidget *openSetValueEditor(int pageIndex, const QString &code)
    {
        // Remembers the opened cell, so closeEditor can later find the same editor.
        QModelIndex opened;
        QWidget *editor = rm::test::openSetValueEditor(page(), pageIndex, code, &opened);
        m_editing = opened;
        return editor;
    }

    void closeEditor(int pageIndex)
    {
        ParameterView &view = page().view(pageIndex);
        // Emitting closeEditor with RevertModelCache closes the editor without writing its text
        // back. When no editor is open for the remembered cell, nothing happens.
        if (QWidget *editor = view.indexWidget(m_editing))
            Q_EMIT view.itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }

    // Enter in an editor: the delegate commits and closes it on its next turn of the event loop.
    void commit(QWidget *editor)
    {
        QTest::keyClick(editor, Qt::Key_Return);
        // Runs that turn now, so the value is in the database before the test reads it.
        QCoreApplication::processEvents();
    }

    QPersistentModelIndex m_editing;

    // F12 goes to the view of the tab currently shown, since the shortcut is handled there.
    void pressF12() { QTest::keyClick(&page().view(grid().currentIndex()), Qt::Key_F12); }
};

// The unit 0x31 is marked Alarm in the table before opening. The stored query values feed the
// panels: 0A16 holds the uplink switch word 5 and 0A1B the channel spacing 0.2.
TEST_F(ConfigurePageTest, openingBuildsTheTreeMarksAlarmsAndLoadsTheMainUnit)
{
    addSite(North, NorthNumber, Ports13);
    auto alarmed = db().exec(QStringLiteral("update Tab_DevInfo set AlarmStatus='Alarm' where DevNum=? and SubDevNum='31'"),
                             {NorthNumber});
    ASSERT_TRUE(alarmed.ok());
    setParam(North, QStringLiteral("0A16"), QStringLiteral("QueryValue"), QStringLiteral("5"));
    setParam(North, QStringLiteral("0A18"), QStringLiteral("QueryValue"), QStringLiteral("885"));
    setParam(North, QStringLiteral("0A19"), QStringLiteral("QueryValue"), QStringLiteral("930"));
    setParam(North, QStringLiteral("0A1A"), QStringLiteral("QueryValue"), QStringLiteral("25"));
    setParam(North, QStringLiteral("0A1B"), QStringLiteral("QueryValue"), QStringLiteral("0.2"));

    openSite(North, NorthNumber, Ports13);

    ASSERT_EQ(tree().topLevelItemCount(), 1);
    QTreeWidgetItem *site = tree().siteNode();
    EXPECT_EQ(site->text(0), North);
    ASSERT_EQ(site->childCount(), 4);
    for (int port = 1; port <= 4; ++port)
        EXPECT_EQ(site->child(port - 1)->text(0), QStringLiteral("Optic Port %1").arg(port));
    EXPECT_EQ(site->child(0)->child(0)->text(0), QStringLiteral("Remote11"));
    EXPECT_EQ(site->child(0)->child(1)->text(0), QStringLiteral("Remote12"));
    EXPECT_EQ(site->child(2)->child(0)->text(0), QStringLiteral("Remote31"));
    // Images: 1 for a normal unit, 2 for a unit in alarm. A port's image is 0 with no units, 1
    // with normal units and 2 when one of its units is in alarm.
    EXPECT_EQ(tree().unitImage(0), 1);
    EXPECT_EQ(tree().unitImage(0x11), 1);
    EXPECT_EQ(tree().unitImage(0x31), 2);
    EXPECT_EQ(tree().portImage(1), 1);
    EXPECT_EQ(tree().portImage(2), 0) << "a port without units";
    EXPECT_EQ(tree().portImage(3), 2) << "a port with a unit in alarm";
    EXPECT_TRUE(site->isSelected());
    EXPECT_EQ(site->data(0, DeviceTree::SelectedImageRole).toInt(), 3);

    EXPECT_EQ(selection().site.UnitName, North);
    EXPECT_EQ(selection().deviceNumber, 0);
    EXPECT_EQ(shell().pagesShown.last(), 1);
    EXPECT_EQ(page().model(1).rowCount(), 21);
    EXPECT_EQ(page().model(3).rowCount(), 38);
    EXPECT_EQ(page().uplinkChannelSwitches(), 5);
    EXPECT_EQ(child<QLineEdit>("Edchwd")->text(), QStringLiteral("0.2"));
    // With 885 and 930 MHz, a width of 25 and a spacing of 0.2, 25 / 0.2 = 125 steps give
    // CH000..CH125: 126 channels plus one heading line.
    EXPECT_EQ(page().frequencyChannelList().size(), 127) << "heading and CH000..CH125";
}

// A switch word that is not an integer stops the opening at that step with a conversion message.
// The pages are loaded already (8 rows on page 0), later steps such as filling the frequency boxes
// are not made, and no connect-time query is queued.
TEST_F(ConfigurePageTest, aStoredSwitchWordThatIsNoNumberEndsTheOpening)
{
    addSite(North, NorthNumber);
    setParam(North, QStringLiteral("0A16"), QStringLiteral("QueryValue"), QStringLiteral("5x"));
    setParam(North, QStringLiteral("0A18"), QStringLiteral("QueryValue"), QStringLiteral("885"));

    openSite(North, NorthNumber);

    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("\"5x\" is not a valid integer value")});
    EXPECT_TRUE(child<QLineEdit>("Edulstfreq")->text().isEmpty()) << "the steps after it are not made";
    EXPECT_EQ(page().model(0).rowCount(), 8) << "the pages are loaded before";
    EXPECT_EQ(engine().state().pending, PendingCommand::None) << "no connect-time query";
}

// A frequency that is not a number gives one message naming it. The channel list keeps only its
// heading, and no query goes out.
TEST_F(ConfigurePageTest, aStoredFrequencyThatIsNoNumberEndsTheOpening)
{
    addSite(North, NorthNumber);
    const QStringList codes{QStringLiteral("0A18"), QStringLiteral("0A19"), QStringLiteral("0A1A"), QStringLiteral("0A1B")};
    const QStringList values{QStringLiteral("88x5"), QStringLiteral("930"), QStringLiteral("25"), QStringLiteral("0.2")};
    for (int i = 0; i < codes.size(); ++i)
        setParam(North, codes[i], QStringLiteral("QueryValue"), values[i]);

    openSite(North, NorthNumber);

    ASSERT_EQ(window().messages.size(), 1);
    EXPECT_TRUE(window().messages.first().second.contains(QStringLiteral("88x5")));
    EXPECT_EQ(page().frequencyChannelList(), QStringList{QStringLiteral("CH-NO   Uplink     Downlink")});
    EXPECT_EQ(engine().state().pending, PendingCommand::None) << "no connect-time query";

    // The same site with good values opens to the end: its connect-time query goes out.
    setParam(North, QStringLiteral("0A18"), QStringLiteral("QueryValue"), QStringLiteral("885"));
    openSite(North, NorthNumber);
    EXPECT_EQ(page().frequencyChannelList().size(), 127);
    EXPECT_EQ(engine().state().pending, PendingCommand::ConnectQuery);
}

// A quote in the site name must not break opening, loading the pages or the row button that
// updates the database. cxButton6 marks SelectFlag on the 8 rows stored under that name.
TEST_F(ConfigurePageTest, siteNamesWithQuotesWork)
{
    const QString name = QStringLiteral("O'Hara");
    addSite(name, QStringLiteral("0000ABCD"));
    openSite(name, QStringLiteral("0000ABCD"));
    EXPECT_EQ(page().model(1).rowCount(), 21);
    click("cxButton6");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Tab_DevParam where DevName=? and SelectFlag=1"),
                     {name}).toInt(), 8);
}

// Remote12 gives device number 0x12, and its unit name is the site name followed by the node
// caption. NodeIndex counts nodes in tree order from the site at 0. Clicking the site node returns
// everything to the main unit.
TEST_F(ConfigurePageTest, aRemoteNodeShowsItsUnitAndCommandsGoToItsDeviceNumber)
{
    addSite(North, NorthNumber, Ports13);
    openSite(North, NorthNumber, Ports13);

    clickNode(node(QStringLiteral("Remote12")));
    EXPECT_EQ(selection().site.UnitName, QStringLiteral("NorthRemote12"));
    EXPECT_EQ(selection().deviceNumber, 0x12);
    EXPECT_EQ(selection().site.NodeIndex, 3) << "site, port 1, Remote11, Remote12";
    EXPECT_EQ(page().model(0).unitName(), QStringLiteral("NorthRemote12"));
    EXPECT_EQ(page().selectedNodeText(), QStringLiteral("Remote12"));

    clickNode(tree().siteNode());
    EXPECT_EQ(selection().site.UnitName, North);
    EXPECT_EQ(selection().deviceNumber, 0);
}

// Port nodes and right clicks are ignored: the selection, the device number and the highlighted
// node all stay on Remote11.
TEST_F(ConfigurePageTest, portNodesAndRightClicksChangeNothingNotEvenTheHighlight)
{
    addSite(North, NorthNumber, Ports13);
    openSite(North, NorthNumber, Ports13);
    clickNode(node(QStringLiteral("Remote11")));

    clickNode(node(QStringLiteral("Optic Port 3")));
    clickNode(node(QStringLiteral("Remote31")), Qt::RightButton);
    clickNode(tree().siteNode(), Qt::RightButton);

    EXPECT_EQ(selection().site.UnitName, QStringLiteral("NorthRemote11"));
    EXPECT_EQ(selection().deviceNumber, 0x11);
    EXPECT_EQ(page().selectedNodeText(), QStringLiteral("Remote11"));
    EXPECT_EQ(tree().editTriggers(), QAbstractItemView::NoEditTriggers) << "captions cannot be edited";
}

// When the engine sets device number 0, the tree highlights the site node, and the selection and
// the pages switch to the main unit.
TEST_F(ConfigurePageTest, theEngineAddressingTheMainUnitShowsIt)
{
    addSite(North, NorthNumber, Ports13);
    openSite(North, NorthNumber, Ports13);
    clickNode(node(QStringLiteral("Remote31")));

    window().setDeviceNumber(0);

    EXPECT_TRUE(tree().siteNode()->isSelected());
    EXPECT_EQ(selection().site.UnitName, North);
    EXPECT_EQ(page().model(1).unitName(), North);
}

// Setting a unit's image also updates its port. Port 1 holds Remote11 and Remote12, so it goes
// back to 1 once 0x11 is normal again.
TEST_F(ConfigurePageTest, nodeImagesApplyOnlyToTheSiteTheTreeShows)
{
    addSite(North, NorthNumber, Ports13);
    openSite(North, NorthNumber, Ports13);
    page().setTreeNodeImage(0x11, TreeImage::Alarm);
    EXPECT_EQ(tree().unitImage(0x11), 2);
    EXPECT_EQ(tree().portImage(1), 2);
    page().setTreeNodeImage(0x11, TreeImage::Normal);
    EXPECT_EQ(tree().portImage(1), 1) << "the port follows its units";

    // Another site chosen on the map, not opened: its units are not these.
    selection().site.DevNum = QStringLiteral("0000BEEF");
    page().setTreeNodeImage(0, TreeImage::Alarm);
    page().setTreeNodeImage(0x11, TreeImage::Alarm);
    EXPECT_EQ(tree().unitImage(0), 1);
    EXPECT_EQ(tree().unitImage(0x11), 1);
}

// Cycles tabs 0 to 4 out of order. The all-enable box shows only on tab 3, the frequency panel on
// none of them, and the selection follows each index. Tab 5 stays hidden until F12.
TEST_F(ConfigurePageTest, tabChangeShowsAllEnableOnTheAlarmPageAndThePanelOnTheFrequencyPage)
{
    addSite(North, NorthNumber);
    openSite(North, NorthNumber);
    auto *allEnable = child<QCheckBox>("Chballen");
    auto *panel = child<QGroupBox>("Gboxchptr");
    for (int index : {0, 1, 2, 3, 4, 3, 0}) {
        grid().setCurrentIndex(index);
        EXPECT_EQ(allEnable->isVisible(), index == 3) << index;
        EXPECT_FALSE(panel->isVisible()) << index;
        EXPECT_EQ(selection().parameterPage, index);
    }
    EXPECT_FALSE(grid().isTabVisible(5));
    pressF12();
    grid().setCurrentIndex(5);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(child<QPushButton>("cxBtinfreqset")->isEnabled());
    EXPECT_EQ(selection().parameterClass, QStringLiteral("Frequency"));
}

// F12 on sets the engineering mode, enables both set buttons, shows the initialise button and
// reveals tab 5. Turning it off while tab 5 is current hides the tab, and the current index falls
// back to 0, which the selection follows.
TEST_F(ConfigurePageTest, f12TogglesTheEngineeringModeAndOffLeavesTheFrequencyPage)
{
    addSite(North, NorthNumber);
    openSite(North, NorthNumber);
    auto *authSet = child<QPushButton>("Btjqswset");
    auto *freqSet = child<QPushButton>("cxBtinfreqset");
    auto *init = child<QPushButton>("Btolint");
    EXPECT_FALSE(authSet->isEnabled());
    EXPECT_FALSE(freqSet->isEnabled());

    pressF12();
    EXPECT_TRUE(selection().engineeringMode);
    EXPECT_TRUE(authSet->isEnabled());
    EXPECT_TRUE(freqSet->isEnabled());
    EXPECT_TRUE(init->isVisible());
    EXPECT_TRUE(grid().isTabVisible(5));
    grid().setCurrentIndex(5);

    pressF12();
    EXPECT_FALSE(selection().engineeringMode);
    EXPECT_FALSE(authSet->isEnabled());
    EXPECT_FALSE(freqSet->isEnabled());
    EXPECT_FALSE(init->isVisible());
    EXPECT_FALSE(grid().isTabVisible(5));
    EXPECT_EQ(grid().currentIndex(), 0);
    EXPECT_EQ(selection().parameterPage, 0);
}

// One expectation per parameter code: the editor's object name, the maximum length of a line edit,
// and whether the editor is read-only before F12.
struct EditorCase {
    int page;
    const char *code;
    const char *editor;
    int maxLength;        // ED_Edit only
    bool readOnly;        // before F12
};

TEST_F(ConfigurePageTest, setValueEditorsByCode)
{
    addSite(North, NorthNumber);
    setParam(North, QStringLiteral("0A10"), QStringLiteral("ReadOnly"), 0);
    openSite(North, NorthNumber);
    // Rows 0003, 0004 and 0B4C are read-only before F12. For the others, the code alone picks a
    // line edit with a given length or a named combo box.
    const EditorCase cases[] = {
        {0, "0003", "CB_0003", 0, true},      {0, "0004", "ED_Edit", 20, true},
        {0, "0007", "ED_Edit", 20, false},    {1, "0101", "ED_Edit", 8, false},
        {1, "0102", "ED_Edit", 2, false},     {1, "0131", "ED_Edit", 5, false},
        {1, "0138", "CB_PS0138", 0, false},   {1, "0140", "CB_Cm0140", 0, false},
        {1, "0142", "CB_Cm0142", 0, false},   {1, "0151", "ED_Edit", 15, false},
        {1, "0B4C", "ED_Edit", 17, true},     {4, "0401", "CB_Switch", 0, false},
        {4, "0440", "ED_Edit", 3, false},     {4, "0450", "ED_Edit", 4, false},
        {4, "0451", "ED_Edit", 4, false},     {4, "0A27", "CB_Alrsc0A27", 0, false},
        {4, "0AA0", "ED_Edit", 7, false},     {4, "0BEF", "CB_0BEF", 0, false},
    };
    for (const EditorCase &c : cases) {
        SCOPED_TRACE(c.code);
        QWidget *editor = openSetValueEditor(c.page, QString::fromLatin1(c.code));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->objectName(), QString::fromLatin1(c.editor));
        // A line edit shows read-only through isReadOnly and keeps its length limit. Any other
        // editor shows read-only by being disabled.
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            EXPECT_EQ(edit->maxLength(), c.maxLength);
            EXPECT_EQ(edit->isReadOnly(), c.readOnly);
        } else {
            EXPECT_EQ(!editor->isEnabled(), c.readOnly);
        }
        // Closes each editor before the next case, so only one is open at a time.
        closeEditor(c.page);
    }
}

// Read-only is decided when an editor opens. The 0004 editor opened before F12 stays read-only,
// and the ones opened after F12 are editable, the 0003 combo included.
TEST_F(ConfigurePageTest, readOnlyRowsAreEditableFromTheNextEditAfterF12)
{
    addSite(North, NorthNumber);
    openSite(North, NorthNumber);
    auto *edit = qobject_cast<QLineEdit *>(openSetValueEditor(0, QStringLiteral("0004")));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    closeEditor(0);
    pressF12();
    edit = qobject_cast<QLineEdit *>(openSetValueEditor(0, QStringLiteral("0004")));
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isReadOnly());
    auto *category = openSetValueEditor(0, QStringLiteral("0003"));
    ASSERT_NE(category, nullptr);
    EXPECT_TRUE(category->isEnabled());
}

// With 885 / 930, a width of 25 and a spacing of 0.2, the list has 127 items. Item 0 is the
// heading and is disabled, so it cannot be chosen. Item 1 is CH000, and item 2 is CH001 at 885 +
// 0.2 = 885.2000 and 930.2000.
TEST_F(ConfigurePageTest, channelListsOfferTheirItemsAndTheHeadingCannotBeChosen)
{
    addSite(North, NorthNumber);
    openSite(North, NorthNumber);
    pressF12();
    child<QLineEdit>("Edulstfreq")->setText(QStringLiteral("885"));
    child<QLineEdit>("Eddlstfreq")->setText(QStringLiteral("930"));
    child<QLineEdit>("Edwkwd")->setText(QStringLiteral("25"));
    child<QLineEdit>("Edchwd")->setText(QStringLiteral("0.2"));
    page().rebuildFrequencyChannelList();

    auto *channels = qobject_cast<QComboBox *>(openSetValueEditor(5, QStringLiteral("0410")));
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->objectName(), QStringLiteral("CB_Frequency"));
    ASSERT_EQ(channels->count(), 127);
    EXPECT_EQ(channels->itemText(0), QStringLiteral("CH-NO  Uplink       Downlink"));
    EXPECT_EQ(channels->itemText(2), QStringLiteral("CH001  885.2000  930.2000"));
    auto *items = qobject_cast<QStandardItemModel *>(channels->model());
    ASSERT_NE(items, nullptr);
    EXPECT_FALSE(items->item(0)->isEnabled());
    EXPECT_TRUE(items->item(1)->isEnabled());
    closeEditor(5);

    // The GSM list is a different combo with its own 302 items; item 1 is CH000 at 885.0 / 930.0.
    auto *gsm = qobject_cast<QComboBox *>(openSetValueEditor(5, QStringLiteral("0430")));
    ASSERT_NE(gsm, nullptr);
    EXPECT_EQ(gsm->objectName(), QStringLiteral("CB_Gsmfre"));
    EXPECT_EQ(gsm->count(), 302);
    EXPECT_EQ(gsm->itemText(1), QStringLiteral("CH000   885.0     930.0 "));
}

// Committing a Set value writes it at once to the open site's row and leaves the same code of
// another site untouched. Ticking SelectFlag also writes 1 straight to the database.
TEST_F(ConfigurePageTest, anEditIsWrittenAtOnceToItsRow)
{
    addSite(North, NorthNumber);
    addSite(QStringLiteral("South"), QStringLiteral("0000ABCD"));
    openSite(North, NorthNumber);

    auto *edit = qobject_cast<QLineEdit *>(openSetValueEditor(4, QStringLiteral("0440")));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("12"));
    commit(edit);
    EXPECT_EQ(param(North, QStringLiteral("0440"), QStringLiteral("SetValue")).toString(), QStringLiteral("12"));
    EXPECT_EQ(param(QStringLiteral("South"), QStringLiteral("0440"), QStringLiteral("SetValue")).toString(),
              QString());

    ParameterPageModel &thresholds = page().model(4);
    const QModelIndex tick = thresholds.index(0, thresholds.columnOf(ParamField::SelectFlag));
    ASSERT_TRUE(thresholds.setData(tick, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(param(North, thresholds.row(0).paramCode, QStringLiteral("SelectFlag")).toInt(), 1);
}

// The trigger aborts every update of SetValue. The commit then shows one message carrying the
// database's own text, and the cell goes back to the stored 7.
TEST_F(ConfigurePageTest, aRefusedWriteShowsTheDatabaseTextAndTheStoredValue)
{
    addSite(North, NorthNumber);
    setParam(North, QStringLiteral("0440"), QStringLiteral("SetValue"), QStringLiteral("7"));
    openSite(North, NorthNumber);
    auto trigger = db().exec(QStringLiteral("create trigger refuse before update of SetValue on Tab_DevParam "
                                            "begin select raise(abort, 'the value is refused'); end"));
    ASSERT_TRUE(trigger.ok()) << trigger.error().text.toStdString();

    auto *edit = qobject_cast<QLineEdit *>(openSetValueEditor(4, QStringLiteral("0440")));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("12"));
    commit(edit);

    ASSERT_EQ(window().messages.size(), 1);
    EXPECT_TRUE(window().messages.first().second.contains(QStringLiteral("the value is refused")))
        << window().messages.first().second.toStdString();
    ParameterPageModel &model = page().model(4);
    const int row = *model.rowOfCode(0x0440);
    EXPECT_EQ(model.data(model.index(row, model.columnOf(ParamField::SetValue))).toString(), QStringLiteral("7"));
}

// A re-read while an editor is open updates other cells (0440's query value becomes 9) but keeps
// the typed 2. The commit then writes 2 over the 30 stored in between.
TEST_F(ConfigurePageTest, aReReadKeepsWhatIsBeingTyped)
{
    addSite(North, NorthNumber);
    openSite(North, NorthNumber);
    auto *edit = qobject_cast<QLineEdit *>(openSetValueEditor(4, QStringLiteral("0441")));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("2"));
    setParam(North, QStringLiteral("0441"), QStringLiteral("SetValue"), QStringLiteral("30"));
    setParam(North, QStringLiteral("0440"), QStringLiteral("QueryValue"), QStringLiteral("9"));

    page().refreshParameterPage(4, quint16(0x0440));

    EXPECT_EQ(edit->text(), QStringLiteral("2"));
    ParameterPageModel &model = page().model(4);
    EXPECT_EQ(model.data(model.index(*model.rowOfCode(0x0440), model.columnOf(ParamField::QueryValue))).toString(),
              QStringLiteral("9"));
    commit(edit);
    EXPECT_EQ(param(North, QStringLiteral("0441"), QStringLiteral("SetValue")).toString(), QStringLiteral("2"));
}

// Page 3 is made current before opening. Of 1000 refreshes in a row, the first reads at once and
// the rest merge into one later read. Waiting past RefreshIntervalMs more shows no third read.
TEST_F(ConfigurePageTest, aFloodOfRefreshesCostsAFewReads)
{
    addSite(North, NorthNumber);
    selection().parameterPage = 3;
    openSite(North, NorthNumber);
    ParameterPageModel &alarms = page().model(3);
    const int before = alarms.reads();
    setParam(North, QStringLiteral("0301"), QStringLiteral("QueryValue"), QStringLiteral("Alarm"));

    for (int i = 0; i < 1000; ++i)
        page().refreshParameterPage(3, quint16(0x0301));
    EXPECT_EQ(alarms.reads(), before + 1) << "the first at once";
    EXPECT_EQ(alarms.data(alarms.index(0, alarms.columnOf(ParamField::QueryValue))).toString(), QStringLiteral("Alarm"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return alarms.reads() == before + 2; }, 2000)) << "the rest merged into one";
    QTest::qWait(ConfigPage::RefreshIntervalMs + 50);
    EXPECT_EQ(alarms.reads(), before + 2);
}

TEST_F(ConfigurePageTest, aReReadSignalsEachChangedCellAlone)
{
    // A range of cells would repaint the whole view; an answer changes a column of values.
    addSite(North, NorthNumber);
    openSite(North, NorthNumber);
    ParameterPageModel &network = page().model(1);
    setParam(North, QStringLiteral("0111"), QStringLiteral("QueryValue"), QStringLiteral("5"));
    setParam(North, QStringLiteral("0112"), QStringLiteral("SetValue"), QStringLiteral("7"));
    QSignalSpy changed(&network, &QAbstractItemModel::dataChanged);

    ASSERT_TRUE(network.reload());

    // Two cells changed, so there are exactly two signals, each covering one cell (topLeft equals
    // bottomRight).
    ASSERT_EQ(changed.count(), 2);
    const auto cellOf = [&](int signal) {
        const auto topLeft = changed.at(signal).at(0).value<QModelIndex>();
        EXPECT_EQ(topLeft, changed.at(signal).at(1).value<QModelIndex>());
        return std::pair{network.row(topLeft.row()).paramCode, topLeft.column()};
    };
    EXPECT_EQ(cellOf(0), std::pair(QStringLiteral("0111"), network.columnOf(ParamField::QueryValue)));
    EXPECT_EQ(cellOf(1), std::pair(QStringLiteral("0112"), network.columnOf(ParamField::SetValue)));
}

// Only the exact text Alarm turns the status cell red, and only in that column. "Alarm " with a
// trailing space shows the odd-row colour.
TEST_F(ConfigurePageTest, onlyACellReadingAlarmIsRed)
{
    addSite(North, NorthNumber);
    setParam(North, QStringLiteral("0301"), QStringLiteral("QueryValue"), QStringLiteral("Alarm"));
    setParam(North, QStringLiteral("0302"), QStringLiteral("QueryValue"), QStringLiteral("Alarm "));
    openSite(North, NorthNumber);
    ParameterPageModel &alarms = page().model(3);
    const int status = alarms.columnOf(ParamField::QueryValue);
    const auto colour = [&](int row, int column) {
        return alarms.data(alarms.index(row, column), Qt::BackgroundRole).value<QBrush>().color();
    };
    EXPECT_EQ(colour(0, status), QColor(255, 0, 0));
    EXPECT_EQ(colour(0, alarms.columnOf(ParamField::ParamName)), QColor(Qt::white));
    EXPECT_EQ(colour(1, status), QColor(173, 214, 218)) << "odd rows, and \"Alarm \" is not \"Alarm\"";
}

// On page 1 and the alarm page, the name column takes whatever width the viewport has left after
// the other visible columns, which keep their configured widths. At 400 pixels nothing is left
// over, so the name column keeps its own configured width.
TEST_F(ConfigurePageTest, parameterNamesTakeTheFreeWidthAndTheOtherColumnsKeepTheirs)
{
    addSite(North, NorthNumber);
    openSite(North, NorthNumber);
    for (const int pageIndex : {1, AlarmPage}) {
        SCOPED_TRACE(pageIndex);
        grid().setCurrentIndex(pageIndex);
        ParameterView &view = page().view(pageIndex);
        const auto &columns = page().model(pageIndex).page().columns;
        const int name = page().model(pageIndex).columnOf(ParamField::ParamName);
        const auto othersWidth = [&] {
            int sum = 0;
            for (int c = 0; c < int(columns.size()); ++c) {
                if (c != name && !columns[std::size_t(c)].hidden) {
                    EXPECT_EQ(view.columnWidth(c), columns[std::size_t(c)].width) << c;
                    sum += view.columnWidth(c);
                }
            }
            return sum;
        };
        struct Case {
            int pageWidth;
            bool free;  // the grid is wider than its columns' own widths
        };
        for (const Case &size : {Case{1400, true}, Case{400, false}, Case{1200, true}}) {
            page().pageWidget()->resize(size.pageWidth, 800);
            QCoreApplication::processEvents();
            if (size.free)
                EXPECT_EQ(view.columnWidth(name), view.viewport()->width() - othersWidth()) << size.pageWidth;
            else
                EXPECT_EQ(view.columnWidth(name), columns[std::size_t(name)].width) << size.pageWidth;
        }
        // A column the operator widens takes its width from the names.
        const int before = view.columnWidth(name);
        // Widening the column after the name by 50 pixels takes those 50 from the name column.
        view.horizontalHeader()->resizeSection(name + 1, view.columnWidth(name + 1) + 50);
        EXPECT_EQ(view.columnWidth(name), before - 50);
    }
}

// The row buttons act on the unit shown, NorthRemote12, on page 2. cxButton6 selects its 5
// realtime rows and re-reads the page, cxButton10 clears its query values, and cxButton11 clears
// the selection. The main unit's rows stay as they were.
TEST_F(ConfigurePageTest, rowButtonsActOnTheUnitShown)
{
    addSite(North, NorthNumber, Ports13);
    openSite(North, NorthNumber, Ports13);
    clickNode(node(QStringLiteral("Remote12")));
    grid().setCurrentIndex(2);
    setParam(QStringLiteral("NorthRemote12"), QStringLiteral("0501"), QStringLiteral("QueryValue"), QStringLiteral("35"));
    setParam(North, QStringLiteral("0501"), QStringLiteral("QueryValue"), QStringLiteral("36"));

    click("cxButton6");
    const QString selectedOf = QStringLiteral("select count(*) from Tab_DevParam where DevName=? and ParamClass=? and SelectFlag=1");
    EXPECT_EQ(scalar(selectedOf, {QStringLiteral("NorthRemote12"), QStringLiteral("Realtime Parameters")}).toInt(), 5);
    EXPECT_EQ(scalar(selectedOf, {North, QStringLiteral("Realtime Parameters")}).toInt(), 0);
    ParameterPageModel &working = page().model(2);
    EXPECT_EQ(working.data(working.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked) << "re-read";

    click("cxButton10");
    EXPECT_EQ(param(QStringLiteral("NorthRemote12"), QStringLiteral("0501"), QStringLiteral("QueryValue")).toString(), QString());
    EXPECT_EQ(param(North, QStringLiteral("0501"), QStringLiteral("QueryValue")).toString(), QStringLiteral("36"));

    click("cxButton11");
    EXPECT_EQ(scalar(selectedOf, {QStringLiteral("NorthRemote12"), QStringLiteral("Realtime Parameters")}).toInt(), 0);

    grid().setCurrentIndex(3);
    // The alarm-page all-enable box sets, then clears, AlarmEnable on the unit's 38 alarm rows.
    // The main unit still counts 38 afterwards.
    child<QCheckBox>("Chballen")->click();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Tab_DevParam where DevName=? and ParamClass='Alarm Status' and AlarmEnable=1"),
                     {QStringLiteral("NorthRemote12")}).toInt(), 38);
    child<QCheckBox>("Chballen")->click();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Tab_DevParam where DevName=? and ParamClass='Alarm Status' and AlarmEnable=1"),
                     {QStringLiteral("NorthRemote12")}).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Tab_DevParam where DevName=? and ParamClass='Alarm Status' and AlarmEnable=1"),
                     {North}).toInt(), 38);
}

// A read-only user, even in the engineering mode, gets every set, initialise and change control
// hidden or disabled. The query and selection buttons stay usable. On page 1 only SelectFlag stays
// checkable, and AlarmEnable cannot be ticked on the alarm page.
TEST_F(ConfigurePageTest, aReadOnlyUserQueriesButChangesNothing)
{
    addSite(North, NorthNumber);
    openSite(North, NorthNumber);
    logOnAs(QStringLiteral("Read-only user"));
    pressF12();

    EXPECT_FALSE(child<QPushButton>("cxBtparset")->isVisible());
    EXPECT_FALSE(child<QPushButton>("cxBtchswset")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("cxBtinfreqset")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("Btjqswset")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("Btolint")->isVisible());
    EXPECT_FALSE(child<QPushButton>("cxButton10")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>("Chballen")->isEnabled());
    for (const char *name : {"cxButton6", "cxButton11", "cxBtparquery", "cxBtchswqy", "cxBtinfreqquery"}) {
        EXPECT_FALSE(child<QPushButton>(name)->isHidden()) << name;
        EXPECT_TRUE(child<QPushButton>(name)->isEnabled()) << name;
    }
    ParameterPageModel &network = page().model(1);
    for (ParamField field : {ParamField::ParamName, ParamField::QueryValue, ParamField::SetValue})
        EXPECT_FALSE(network.flags(network.index(0, network.columnOf(field))) & Qt::ItemIsEditable);
    EXPECT_TRUE(network.flags(network.index(0, network.columnOf(ParamField::SelectFlag))) & Qt::ItemIsUserCheckable);
    ParameterPageModel &alarms = page().model(3);
    EXPECT_FALSE(alarms.flags(alarms.index(0, alarms.columnOf(ParamField::AlarmEnable))) & Qt::ItemIsUserCheckable);

    // The next log-on gives it all back.
    logOnAs(QStringLiteral("Operator"));
    EXPECT_TRUE(child<QPushButton>("cxBtparset")->isVisible());
    EXPECT_TRUE(child<QPushButton>("cxBtchswset")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("Btjqswset")->isEnabled()) << "still in the engineering mode";
    EXPECT_TRUE(network.flags(network.index(0, network.columnOf(ParamField::SetValue))) & Qt::ItemIsEditable);
}

// The page's state before any site is opened: all four frequency checks ticked, right-aligned
// boxes of at most 10 characters, the downlink switch group hidden and disabled, and six tabs.
TEST_F(ConfigurePageTest, panelsAsTheyStart)
{
    for (const char *name : {"Chbulstfreq", "Chbdlstfreq", "Chbwkwd", "Chbchwd"})
        EXPECT_TRUE(child<QCheckBox>(name)->isChecked()) << name;
    for (const char *name : {"Edulstfreq", "Eddlstfreq", "Edwkwd", "Edchwd"}) {
        auto *box = child<QLineEdit>(name);
        EXPECT_EQ(box->maxLength(), 10) << name;
        EXPECT_TRUE(box->alignment() & Qt::AlignRight) << name;
    }
    EXPECT_TRUE(child<QRadioButton>("Rbtjqswon")->isChecked());
    EXPECT_FALSE(child<QGroupBox>("Gbdlchsw")->isVisibleTo(page().pageWidget()));
    EXPECT_FALSE(child<QGroupBox>("Gbdlchsw")->isEnabled());
    EXPECT_EQ(page().frequencyChannelList(), QStringList{QStringLiteral("CH-NO   Uplink     Downlink")});
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(child<QCheckBox>(qPrintable(QStringLiteral("UCh%1sw").arg(i)))->text(), QStringLiteral("Ch%1").arg(i));
    EXPECT_EQ(grid().count(), 6);
    EXPECT_EQ(grid().tabText(5), QStringLiteral("Freqency parameter"));
    EXPECT_EQ(page().model(0).headerData(0, Qt::Horizontal).toString(), QStringLiteral("Opiton"));
}

// The boxes mirror a 16-bit word with bit i on Ch(i+1): 5 ticks Ch1 and Ch3, and 32768 ticks only
// Ch16. ALL writes 0xFFFF or 0. Setting the boxes from a word leaves ALL as it was.
TEST_F(ConfigurePageTest, channelBoxesAndAll)
{
    page().setChannelSwitchBoxes(5);
    EXPECT_EQ(page().uplinkChannelSwitches(), 5);
    page().setChannelSwitchBoxes(32768);
    EXPECT_EQ(page().uplinkChannelSwitches(), 32768);
    EXPECT_TRUE(child<QCheckBox>("UCh16sw")->isChecked());
    child<QCheckBox>("Chbchall")->click();
    EXPECT_EQ(page().uplinkChannelSwitches(), 0xFFFF);
    page().setChannelSwitchBoxes(1);
    EXPECT_TRUE(child<QCheckBox>("Chbchall")->isChecked()) << "ALL is not changed";
    child<QCheckBox>("Chbchall")->click();
    EXPECT_EQ(page().uplinkChannelSwitches(), 0);
    page().setDownlinkChannelBoxes(0x8001);
    EXPECT_EQ(page().downlinkChannelSwitches(), 0x8001);
}

// Letters and the minus sign are dropped as they are typed, so "8a8-5.5x" leaves "885.5".
// Backspace still works.
TEST_F(ConfigurePageTest, frequencyBoxesTakeDigitsAndDotsOnly)
{
    auto *box = child<QLineEdit>("Edwkwd");
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("8a8-5.5x"));
    EXPECT_EQ(box->text(), QStringLiteral("885.5"));
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("885."));
}

// With 885 / 930, a width of 1 and a spacing of 0.3, the list has five lines: the heading and
// CH000..CH003.
TEST_F(ConfigurePageTest, aRebuildErrorShowsItsTextAndKeepsTheList)
{
    const std::array<const char *, 4> names{"Edulstfreq", "Eddlstfreq", "Edwkwd", "Edchwd"};
    const std::array<const char *, 4> good{"885", "930", "1", "0.3"};
    for (std::size_t i = 0; i < 4; ++i)
        child<QLineEdit>(names[i])->setText(QString::fromLatin1(good[i]));
    page().rebuildFrequencyChannelList();
    const QStringList list = page().frequencyChannelList();
    ASSERT_EQ(list.size(), 5) << "the quotient 3.33 rounds to 3: CH000..CH003";

    // A spacing of 0 and the malformed "0.3.1" each show a message and keep the previous list.
    child<QLineEdit>("Edchwd")->setText(QStringLiteral("0"));
    page().rebuildFrequencyChannelList();
    child<QLineEdit>("Edchwd")->setText(QStringLiteral("0.3.1"));
    page().rebuildFrequencyChannelList();
    EXPECT_EQ(window().messages.size(), 2);
    EXPECT_EQ(page().frequencyChannelList(), list);

    // An empty box also keeps the list, but without a message.
    child<QLineEdit>("Edchwd")->clear();
    page().rebuildFrequencyChannelList();
    EXPECT_EQ(window().messages.size(), 2) << "an empty box stops the rebuild quietly";
    EXPECT_EQ(page().frequencyChannelList(), list);
}

} // namespace
} // namespace rm::test
