// The site map page driven as the operator drives it: cells clicked and walked with the keys,
// the popup, the site information box creating, editing and deleting sites, the roles, the
// refresh coalescing and what the engine writes into the box.

#include "support/page_fixture.h"

#include "protocol/frame.h"
#include "sites/site_editor_box.h"
#include "sites/site_map_grid.h"
#include "testkit/wait_until.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>

namespace rm::test {
namespace {

// The grid's item takes the row first; this helper, like clickCell, takes the column first.
QString cellText(SitesPage &page, int column, int row)
{
    return page.grid()->item(row, column)->text();
}

class SitePage : public SitePageTest
{
protected:
    void addThreeSites()
    {
        addSite(siteRecord(QStringLiteral("North"), QStringLiteral("0000001A"), 0, 0, QStringLiteral("10.1.0.5")));
        addSite(siteRecord(QStringLiteral("South"), QStringLiteral("0000002B"), 1, 0, QStringLiteral("10.1.0.6")));
        addSite(siteRecord(QStringLiteral("East"), QStringLiteral("0000003C"), 3, 2, QStringLiteral("10.1.0.7")));
    }
    // The box's widgets are found by object name, so these helpers depend on the names cxTextEdit*
    // and cxButton*.
    QLineEdit *field(const char *name) { return child<QLineEdit>(name); }
    QPushButton *button(const char *name) { return child<QPushButton>(name); }
    // Enabled state of New, Edit, Delete.
    std::array<bool, 3> buttons()
    {
        return {button("cxButton3")->isEnabled(), button("cxButton1")->isEnabled(),
                button("cxButton12")->isEnabled()};
    }
    // Every one of the five fields is set, even when empty, so one case's port or telephone never
    // carries over into the next.
    void fillBox(const QString &name, const QString &number, const QString &ip, const QString &port = {},
                 const QString &telephone = {})
    {
        field("cxTextEdit1")->setText(name);
        field("cxTextEdit2")->setText(number);
        field("cxTextEdit10")->setText(ip);
        field("cxTextEdit11")->setText(port);
        field("cxTextEdit8")->setText(telephone);
    }
    // These row counts show that a failed Save or Delete wrote nothing.
    int siteRows() { return count(QStringLiteral("select count(*) from Tab_DevInfo")); }
    int paramRows() { return count(QStringLiteral("select count(*) from Tab_DevParam")); }
};

TEST_F(SitePage, EmptyDatabaseOffersNewOnly)
{
    page().loadFirstSite();
    // With no rows, loading shows the no-site status text, resets the full record list once and
    // shows page 0.
    EXPECT_TRUE(window().statusTexts.contains(NoSiteText));
    EXPECT_EQ(shell().records.fullListResets, 1);
    EXPECT_EQ(shell().pagesShown, QList<int>{0});
    EXPECT_EQ(buttons(), (std::array<bool, 3>{false, false, false}));
    // All SiteMapColumns by SiteMapRows cells are checked; ASSERT stops at the first cell that
    // holds text.
    for (int row = 0; row < SiteMapRows; ++row) {
        for (int column = 0; column < SiteMapColumns; ++column)
            ASSERT_TRUE(cellText(page(), column, row).isEmpty());
    }
    // An empty cell enables New only, because Edit and Delete need a site.
    clickCell(0, 0);
    EXPECT_EQ(buttons(), (std::array<bool, 3>{true, false, false}));
}

TEST_F(SitePage, LoadFirstSiteMakesItCurrentAndSelectsItsCell)
{
    addThreeSites();
    // North, at (0,0), is the site that loadFirstSite picks.
    page().loadFirstSite();
    const SelectionState &selection = shell().selectionState;
    EXPECT_EQ(selection.site.DevName, QStringLiteral("North"));
    // siteNumber is DevNum read as hexadecimal: "0000001A" gives 0x1A.
    EXPECT_EQ(selection.siteNumber, 0x1Au);
    EXPECT_EQ(engine().state().CurDevIP, QStringLiteral("10.1.0.5"));
    EXPECT_EQ(field("cxTextEdit1")->text(), QStringLiteral("North"));
    EXPECT_EQ(selection.cellColumn, 0);
    EXPECT_EQ(selection.cellRow, 0);
    // With a site selected, New is off and Edit and Delete are on.
    EXPECT_EQ(buttons(), (std::array<bool, 3>{false, true, true}));
    // A cell's text is the site number after five spaces.
    EXPECT_EQ(cellText(page(), 3, 2), QStringLiteral("     0000003C"));
}

// Selecting a site changes the record, the numeric number, the optical counts and the address
// together; an empty cell clears the box and keeps the current site.
TEST_F(SitePage, SelectionFollowsClicksAndKeys)
{
    addThreeSites();
    // South gets three units on its second optical port and an address with leading zeros, to show
    // that both follow the selection.
    ASSERT_TRUE(db().exec(QStringLiteral("update Tab_DevInfo set Op2SubDevNum=3, IPAddress='010.001.000.255' "
                                         "where DevNum='0000002B'"))
                    .ok());
    page().loadFirstSite();
    clickCell(1, 0);
    const SelectionState &selection = shell().selectionState;
    EXPECT_EQ(selection.site.DevName, QStringLiteral("South"));
    EXPECT_EQ(selection.site.DevNum, QStringLiteral("0000002B"));
    EXPECT_EQ(selection.siteNumber, 0x2Bu);
    // OpCount holds the four Op counts in order, so a 3 in Op2SubDevNum lands second.
    EXPECT_EQ(selection.site.OpCount, (std::array<quint8, 4>{0, 3, 0, 0}));
    // Shown as stored, sent to as the network reads it.
    EXPECT_EQ(field("cxTextEdit10")->text(), QStringLiteral("010.001.000.255"));
    EXPECT_EQ(engine().state().CurDevIP, QStringLiteral("10.1.0.255"));

    // Left moves from (1,0) to North at (0,0); the whole selection is replaced, including optical
    // counts back to zeros.
    QTest::keyClick(page().grid(), Qt::Key_Left);
    EXPECT_EQ(selection.site.DevName, QStringLiteral("North"));
    EXPECT_EQ(selection.site.OpCount, (std::array<quint8, 4>{}));
    EXPECT_EQ(selection.siteNumber, 0x1Au);

    // Down moves to the empty cell (0,1): the box empties and only New is enabled, while the
    // current site stays North.
    QTest::keyClick(page().grid(), Qt::Key_Down);
    EXPECT_EQ(selection.cellRow, 1);
    EXPECT_EQ(buttons(), (std::array<bool, 3>{true, false, false}));
    EXPECT_TRUE(field("cxTextEdit1")->text().isEmpty());
    EXPECT_TRUE(field("cxTextEdit10")->text().isEmpty());
    EXPECT_EQ(selection.site.DevName, QStringLiteral("North"));
}

TEST_F(SitePage, PopupListsTheSiteUnderThePointer)
{
    addThreeSites();
    page().loadFirstSite();
    // The popup is found by object name and must exist before any right click.
    auto *popup = child<QMenu>("PopupMenu3");
    ASSERT_NE(popup, nullptr);

    // The right click also selects East; the popup is waited for because it may appear only after
    // the event loop runs.
    clickCell(3, 2, Qt::RightButton);
    EXPECT_EQ(shell().selectionState.site.DevName, QStringLiteral("East"));
    ASSERT_TRUE(waitUntil([&] { return popup->isVisible(); }, 2000));
    QStringList lines;
    const QList<QAction *> items = popup->actions();
    // Hidden actions are left out; only the lines the operator sees are compared.
    for (QAction *item : items) {
        if (item->isVisible())
            lines.append(item->text());
    }
    // Each line is a label followed straight after its colon by the value.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Site name:East"), QStringLiteral("Station number:0000003C"),
                                  QStringLiteral("Regional:"), QStringLiteral("Device type:Band selective repeater"),
                                  QStringLiteral("Device IP address:10.1.0.7"), QStringLiteral("Device IP Port:5000")}));
    // The port line can also be reached by its object name IPPort1.
    EXPECT_EQ(popup->findChild<QAction *>(QStringLiteral("IPPort1"))->text(), QStringLiteral("Device IP Port:5000"));
    popup->hide();

    // A right click on an empty cell opens no popup; processEvents gives any queued showing a
    // chance to happen before the check.
    clickCell(5, 5, Qt::RightButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(SitePage, DoubleClickAndEnterOpenTheSelectedSite)
{
    addThreeSites();
    page().loadFirstSite();
    SiteMapGrid *grid = page().grid();
    // item(2, 3) is row 2, column 3, which is East.
    const QRect east = grid->visualItemRect(grid->item(2, 3));
    // A single click selects East, then the double click opens it once and the shell moves to page
    // 1.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, east.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, east.center());
    EXPECT_EQ(shell().config.openings, 1);
    EXPECT_EQ(shell().page, 1);
    EXPECT_EQ(shell().selectionState.site.DevName, QStringLiteral("East"));

    // Return on the grid opens the selected site again, which makes two openings.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(shell().config.openings, 2);

    // On an empty cell Enter opens nothing: the count stays 2 and the page, reset to 0 by the
    // test, stays 0.
    clickCell(5, 5);
    shell().page = 0;
    QTest::keyClick(grid, Qt::Key_Enter);
    EXPECT_EQ(shell().config.openings, 2);
    EXPECT_EQ(shell().page, 0);
}

TEST_F(SitePage, CreatingASiteStoresItInTheSelectedCell)
{
    addThreeSites();
    page().loadFirstSite();
    // New is pressed with the empty cell (4,6) selected, and that cell is where the new site is
    // stored.
    clickCell(4, 6);
    click("cxButton3");
    EXPECT_EQ(page().editorMode(), EditorMode::Creating);
    // While creating, the grid is disabled so the target cell cannot change, New becomes Cancel
    // and Edit becomes Save.
    EXPECT_FALSE(page().grid()->isEnabled());
    EXPECT_EQ(button("cxButton3")->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(button("cxButton1")->text(), QStringLiteral("Save"));
    EXPECT_TRUE(child<QLabel>("RequiredNote")->isVisible());
    // The box fills in a build time, which is read back just before Save and expected in the
    // stored row.
    EXPECT_FALSE(page().box()->buildTimeText().isEmpty());
    // The second type entry's text ends with a space, and the comparison includes it.
    EXPECT_EQ(child<QComboBox>("cxComboBox2")->itemText(1), QStringLiteral("Channel selective repeater "));

    // A name with a quote, a lower-case number to be padded and an address with spaces around it.
    fillBox(QStringLiteral("O'Brien"), QStringLiteral("7b"), QStringLiteral(" 10.1.0.9 "), QStringLiteral("5001"));
    const QString buildTime = page().box()->buildTimeText();
    click("cxButton1");
    // On failure the messages shown are printed joined by '|'.
    EXPECT_TRUE(window().messages.isEmpty()) << messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(page().editorMode(), EditorMode::Browsing);
    // After the save the box shows the padded number in the case it was typed.
    EXPECT_EQ(field("cxTextEdit2")->text(), QStringLiteral("0000007b"));
    // Name and build time are bound as parameters, so the quote in O'Brien needs no escaping here.
    // The address is matched trimmed and the port as typed.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevInfo where DevName=? and DevNum='0000007B' and "
                                   "Col=4 and Row=6 and IPAddress='10.1.0.9' and IPPort='5001' and BuildTime=?"),
                    {QStringLiteral("O'Brien"), buildTime}),
              1);
    // The Save also writes parameter rows for the new site.
    EXPECT_GT(count(QStringLiteral("select count(*) from Tab_DevParam where DevName=?"), {QStringLiteral("O'Brien")}),
              0);
    EXPECT_EQ(cellText(page(), 4, 6), QStringLiteral("     0000007b"));
    EXPECT_EQ(shell().selectionState.site.DevName, QStringLiteral("O'Brien"));
    EXPECT_EQ(shell().selectionState.siteNumber, 0x7Bu);
    EXPECT_EQ(engine().state().CurDevIP, QStringLiteral("10.1.0.9"));
    EXPECT_EQ(buttons(), (std::array<bool, 3>{false, true, true}));
    EXPECT_FALSE(child<QLabel>("RequiredNote")->isVisible());
    // The shell was told exactly once to show its buttons, with true.
    EXPECT_EQ(shell().config.buttonsVisible, QList<bool>{true});
}

// Each failing check shows its text in its kind of box, writes nothing and keeps the box open.
TEST_F(SitePage, EveryCheckShowsItsTextAndWritesNothing)
{
    addThreeSites();
    page().loadFirstSite();
    struct Case
    {
        const char *name, *number, *ip, *port, *telephone;
        MessageKind kind;
        QString text;
    };
    const Case cases[] = {
        {"West", "4D", "255.255.255.255", "", "", MessageKind::Information, QStringLiteral("IP incorrect")},
        {"West", "4D", "1.2.3.256", "", "", MessageKind::Information, QStringLiteral("IP incorrect")},
        {"West", "4D", "10.1.5", "", "", MessageKind::Information, QStringLiteral("IP incorrect ")},
        {" ", "4D", "10.1.0.9", "", "", MessageKind::Warning, QStringLiteral("The site name cannot be empty!")},
        {"West", "", "10.1.0.9", "", "", MessageKind::Warning, QStringLiteral("Station number can not be empty!")},
        {"West", "XYZ", "10.1.0.9", "", "", MessageKind::Warning,
         QStringLiteral("The station number must be 8 hexadecimal digits!")},
        {"West", "4D", "10.1.0.9", "70000", "", MessageKind::Warning,
         QStringLiteral("IP Port incorrect (1 to 65535)")},
        {"West", "4D", "10.1.0.9", "", "138 0013", MessageKind::Warning,
         QStringLiteral("Telephone number incorrect (an optional + and digits, at most 20)")},
        {"NORTH", "4D", "10.1.0.9", "", "", MessageKind::Warning, QStringLiteral("The site name already exists!")},
        {"West", "1a", "10.1.0.9", "", "", MessageKind::Warning,
         QStringLiteral("The station number already exists!")},
        {"West", "4D", "10.1.0.6", "", "", MessageKind::Warning, QStringLiteral("IP Address already exists!")},
    };
    // All cases run inside one Creating session opened on the empty cell (4,6).
    clickCell(4, 6);
    click("cxButton3");
    // Counted once, before any case; every case must leave both tables as they were.
    const int units = siteRows();
    const int params = paramRows();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Cleared for each case, so exactly one message per Save shows that only the first failing
        // check is reported.
        window().messages.clear();
        fillBox(QString::fromUtf8(c.name), QString::fromUtf8(c.number), QString::fromUtf8(c.ip),
                QString::fromUtf8(c.port), QString::fromUtf8(c.telephone));
        click("cxButton1");
        ASSERT_EQ(window().messages.size(), 1);
        EXPECT_EQ(window().messages[0].first, c.kind);
        EXPECT_EQ(window().messages[0].second, c.text);
        EXPECT_EQ(siteRows(), units);
        EXPECT_EQ(paramRows(), params);
        EXPECT_EQ(page().editorMode(), EditorMode::Creating);
    }
    click("cxButton3"); // Cancel
    EXPECT_EQ(page().editorMode(), EditorMode::Browsing);
    EXPECT_EQ(buttons(), (std::array<bool, 3>{true, false, false}));
    EXPECT_TRUE(page().grid()->isEnabled());
}

// A write that fails part way shows the database's error, leaves the rows as they were and
// keeps the box in its mode, so the operator can try again.
TEST_F(SitePage, AFailingSaveOrDeleteShowsTheErrorAndKeepsEverything)
{
    addThreeSites();
    page().loadFirstSite();
    // A temporary trigger aborts any insert of parameter rows for 0000002B, so saving South fails
    // after the old rows were already deleted.
    ASSERT_TRUE(db().exec(QStringLiteral("create temp trigger refuse before insert on Tab_DevParam "
                                         "when new.DevNum='0000002B' begin select raise(abort, 'disk full'); end"))
                    .ok());
    const int units = siteRows();
    const int params = paramRows();
    clickCell(1, 0);
    click("cxButton1"); // Edit: the old rows go first, then the new ones fail
    field("cxTextEdit1")->setText(QStringLiteral("South two"));
    // The Save fails inside the trigger. The unchanged counts and South's old name below show that
    // the earlier deletions did not stay.
    click("cxButton1");
    ASSERT_EQ(window().messages.size(), 1);
    EXPECT_EQ(window().messages[0].first, MessageKind::Error);
    EXPECT_TRUE(window().messages[0].second.contains(QStringLiteral("disk full")));
    EXPECT_EQ(page().editorMode(), EditorMode::Editing);
    EXPECT_EQ(siteRows(), units);
    EXPECT_EQ(paramRows(), params);
    EXPECT_EQ(scalar(QStringLiteral("select DevName from Tab_DevInfo where DevNum='0000002B'")).toString(),
              QStringLiteral("South"));
    // Cancel ends the editing before the delete part.
    click("cxButton3");

    // A second trigger aborts every delete from Tab_DevInfo.
    ASSERT_TRUE(db().exec(QStringLiteral("create temp trigger keep before delete on Tab_DevInfo "
                                         "begin select raise(abort, 'locked'); end"))
                    .ok());
    window().messages.clear();
    // Delete on South produces a single message carrying the database's "locked" text, and South's
    // cell keeps its number.
    click("cxButton12");
    ASSERT_EQ(window().messages.size(), 1);
    EXPECT_TRUE(window().messages[0].second.contains(QStringLiteral("locked")));
    EXPECT_EQ(siteRows(), units);
    EXPECT_EQ(paramRows(), params);
    EXPECT_EQ(cellText(page(), 1, 0), QStringLiteral("     0000002B"));
}

TEST_F(SitePage, EditingMovesTheSiteAndItsCurrentState)
{
    addThreeSites();
    page().loadFirstSite();
    clickCell(1, 0);
    click("cxButton1"); // Edit
    EXPECT_EQ(page().editorMode(), EditorMode::Editing);
    // While editing, New (now Cancel) and Edit (now Save) are enabled and Delete is not.
    EXPECT_EQ(buttons(), (std::array<bool, 3>{true, true, false}));
    // Unchanged name, number and address: no duplicate message.
    click("cxButton1");
    EXPECT_TRUE(window().messages.isEmpty()) << messageTexts().join(QLatin1Char('|')).toStdString();

    // Save went back to browsing, so Edit is pressed again.
    click("cxButton1");
    field("cxTextEdit1")->setText(QStringLiteral("Southwest"));
    field("cxTextEdit2")->setText(QStringLiteral("5E"));
    field("cxTextEdit10")->setText(QStringLiteral("10.1.0.8"));
    click("cxButton1");
    EXPECT_TRUE(window().messages.isEmpty()) << messageTexts().join(QLatin1Char('|')).toStdString();
    // Changing the number removes every row under the old number in both tables; the new row keeps
    // the cell (1,0).
    EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevInfo where DevNum='0000002B'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevParam where DevNum='0000002B'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevInfo where DevNum='0000005E' and Col=1 and Row=0")),
              1);
    const SelectionState &selection = shell().selectionState;
    EXPECT_EQ(selection.site.DevNum, QStringLiteral("0000005E"));
    EXPECT_EQ(selection.siteNumber, 0x5Eu);
    EXPECT_EQ(engine().state().CurDevIP, QStringLiteral("10.1.0.8"));
    EXPECT_EQ(cellText(page(), 1, 0), QStringLiteral("     0000005E"));

    // Changing only the letter case of its own name is noticed, and the search finds the site.
    click("cxButton1");
    // The name differs from the stored one only in letter case.
    field("cxTextEdit1")->setText(QStringLiteral("SOUTHWEST"));
    click("cxButton1");
    // That counts as a change, and the search then finds the site's own row.
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("The site name already exists!")});
    // Cancel restores the stored name and the buttons of a selected site while browsing.
    click("cxButton3"); // Cancel
    EXPECT_EQ(field("cxTextEdit1")->text(), QStringLiteral("Southwest"));
    EXPECT_EQ(buttons(), (std::array<bool, 3>{false, true, true}));
}

TEST_F(SitePage, DeleteAsksThenRemovesTheSiteAndSelectsTheFirst)
{
    addThreeSites();
    page().loadFirstSite();
    clickCell(3, 2);
    // The first answer is No: the question is asked once and the row stays.
    window().answerYes = false;
    click("cxButton12");
    EXPECT_EQ(window().questions, QStringList{QStringLiteral("Are you sure you want to delete this site? ")});
    EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevInfo where DevNum='0000003C'")), 1);

    window().answerYes = true;
    // Yes removes the site from both tables and empties its cell, then the first remaining site,
    // North, becomes current in the selection, the grid and the box.
    click("cxButton12");
    EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevInfo where DevNum='0000003C'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevParam where DevNum='0000003C'")), 0);
    EXPECT_TRUE(cellText(page(), 3, 2).isEmpty());
    const SelectionState &selection = shell().selectionState;
    EXPECT_EQ(selection.site.DevName, QStringLiteral("North"));
    EXPECT_EQ(selection.siteNumber, 0x1Au);
    EXPECT_EQ(selection.cellColumn, 0);
    EXPECT_EQ(page().grid()->selectedColumn(), 0);
    EXPECT_EQ(field("cxTextEdit1")->text(), QStringLiteral("North"));

    // North is current, so this Delete removes it; South is then selected and deleted, which
    // leaves no site.
    click("cxButton12");
    clickCell(1, 0);
    click("cxButton12");
    EXPECT_EQ(siteRows(), 0);
    EXPECT_TRUE(window().statusTexts.contains(NoSiteText));
    EXPECT_TRUE(selection.site.DevNum.isEmpty());
    EXPECT_EQ(selection.siteNumber, 0u);
    // With no site left, the engine's address, the site number and the box all end up empty.
    EXPECT_TRUE(engine().state().CurDevIP.isEmpty());
    EXPECT_TRUE(field("cxTextEdit1")->text().isEmpty());
    // The shell was told exactly once to hide its buttons, with false.
    EXPECT_EQ(shell().config.buttonsVisible, QList<bool>{false});
    EXPECT_EQ(buttons(), (std::array<bool, 3>{true, false, false}));
}

TEST_F(SitePage, RolesHideTheBoxAndTheHandlersRefuse)
{
    addThreeSites();
    page().loadFirstSite();
    // An Operator still sees the box but not Delete; a direct click on the hidden button reaches
    // the handler, which refuses without asking.
    logOnAs(QStringLiteral("Operator"));
    EXPECT_TRUE(page().box()->isVisible());
    EXPECT_FALSE(button("cxButton12")->isVisible());
    button("cxButton12")->click();
    EXPECT_TRUE(window().questions.isEmpty());
    EXPECT_EQ(siteRows(), 3);

    clickCell(4, 6);
    click("cxButton3");
    // Logging on as a read-only user in the middle of creating hides the box, ends the creating
    // and enables the grid again.
    logOnAs(QStringLiteral("Read-only user"));
    EXPECT_FALSE(page().box()->isVisible());
    // A log-on as a read-only user ends the creating.
    EXPECT_EQ(page().editorMode(), EditorMode::Browsing);
    EXPECT_TRUE(page().grid()->isEnabled());
    // In this role New and Edit clicks leave the mode at Browsing.
    button("cxButton3")->click();
    EXPECT_EQ(page().editorMode(), EditorMode::Browsing);
    clickCell(0, 0);
    button("cxButton1")->click();
    EXPECT_EQ(page().editorMode(), EditorMode::Browsing);

    // An Administrator gets the box and Delete back.
    logOnAs(QStringLiteral("Administrator"));
    EXPECT_TRUE(page().box()->isVisible());
    EXPECT_TRUE(button("cxButton12")->isVisible());
}

TEST_F(SitePage, EngineRefreshesCoalesce)
{
    addThreeSites();
    page().loadFirstSite();
    // mapReads counts the page's reads of the map from the database.
    const int before = page().mapReads();
    // refreshGrid only asks for a read, so a burst of 1000 calls reads nothing straight away.
    for (int i = 0; i < 1000; ++i)
        page().refreshGrid();
    EXPECT_EQ(page().mapReads(), before); // nothing read inside the burst
    // The read happens later, from the event loop.
    ASSERT_TRUE(waitUntil([&] { return page().mapReads() > before; }, 2000));
    // Two more intervals allow at most one further read for the burst, so 1000 requests give 1 or
    // 2 reads in total.
    QTest::qWait(MapRefreshIntervalMs * 2);
    const int reads = page().mapReads() - before;
    EXPECT_GE(reads, 1);
    EXPECT_LE(reads, 2);
}

// A refresh rebuilds every cell: a site removed behind the page's back leaves an empty cell
// that offers New, not the old site's Delete.
TEST_F(SitePage, RefreshClearsCellsOfSitesThatAreGone)
{
    addThreeSites();
    page().loadFirstSite();
    // East's row is deleted straight in the database, so the page learns of it only through a
    // refresh.
    ASSERT_TRUE(db().exec(QStringLiteral("delete from Tab_DevInfo where DevNum='0000003C'")).ok());
    page().refreshGrid();
    // The refresh is deferred, so the test waits for the cell to empty.
    ASSERT_TRUE(waitUntil([&] { return cellText(page(), 3, 2).isEmpty(); }, 2000));
    clickCell(3, 2);
    EXPECT_EQ(buttons(), (std::array<bool, 3>{true, false, false}));
}

// A cell is drawn from a picture it keeps while it shows the same: the picture follows the
// selection, the enabled state, its site's alarm and name.
TEST_F(SitePage, CellsRedrawWhenWhatTheyShowChanges)
{
    addThreeSites();
    // Every site is marked Connected, so East's lamp starts in the normal colour.
    ASSERT_TRUE(db().exec(QStringLiteral("update Tab_DevInfo set ConnectStatus='Connected'")).ok());
    page().loadFirstSite();
    SiteMapGrid *grid = page().grid();
    // cellIn cuts one cell's rectangle out of a grab of the whole viewport.
    const auto cellIn = [&](const QImage &picture, int column, int row) {
        return picture.copy(grid->visualItemRect(grid->item(row, column)));
    };
    // Right of the texts, clear of the lamp.
    const auto groundOf = [](const QImage &cell) { return QColor(cell.pixel(cell.width() - 5, 4)); };
    // The lamp's colour is read at (7,7) inside the cell.
    const auto lampOf = [](const QImage &cell) { return QColor(cell.pixel(7, 7)); };
    // The 100 by 15 area at (17,17) holds the drawn name and is compared as a picture.
    const auto nameOf = [](const QImage &cell) { return cell.copy(17, 17, 100, 15); };

    QImage before = grid->viewport()->grab().toImage();
    // North, selected by loadFirstSite, is painted on the selection ground and South on the map
    // background.
    EXPECT_EQ(groundOf(cellIn(before, 0, 0)), SelectedCellColour);
    EXPECT_EQ(groundOf(cellIn(before, 1, 0)), MapBackgroundColour);
    EXPECT_EQ(lampOf(cellIn(before, 3, 2)), NormalDotColour);

    // Clicking South moves the selection ground from North to South.
    clickCell(1, 0);
    const QImage selected = grid->viewport()->grab().toImage();
    EXPECT_EQ(groundOf(cellIn(selected, 0, 0)), MapBackgroundColour);
    EXPECT_EQ(groundOf(cellIn(selected, 1, 0)), SelectedCellColour);

    // East gets an alarm and a new name behind the page's back.
    ASSERT_TRUE(db().exec(QStringLiteral("update Tab_DevInfo set AlarmStatus='Alarm', DevName='Eastern Point' "
                                         "where DevNum='0000003C'"))
                    .ok());
    page().refreshGrid();
    // cellAt may be null, so it is checked before its alarm flag is read while waiting for the
    // refresh.
    ASSERT_TRUE(waitUntil([&] { return grid->cellAt(3, 2) && grid->cellAt(3, 2)->alarm; }, 2000));
    const QImage refreshed = grid->viewport()->grab().toImage();
    EXPECT_EQ(lampOf(cellIn(refreshed, 3, 2)), AlarmDotColour);
    // East's name area has changed; North's, whose cell showed nothing new, is the same picture as
    // before.
    EXPECT_NE(nameOf(cellIn(refreshed, 3, 2)), nameOf(cellIn(selected, 3, 2)));
    EXPECT_EQ(nameOf(cellIn(refreshed, 0, 0)), nameOf(cellIn(selected, 0, 0)));

    grid->setEnabled(false);
    // A disabled grid paints the ground in 245,244,235 instead of the map background.
    EXPECT_EQ(groundOf(cellIn(grid->viewport()->grab().toImage(), 3, 2)), QColor(245, 244, 235));
    grid->setEnabled(true);
    EXPECT_EQ(groundOf(cellIn(grid->viewport()->grab().toImage(), 3, 2)), MapBackgroundColour);
}

// The box shows the address the engine reports only while browsing.
TEST_F(SitePage, EngineAddressReachesTheBoxOnlyWhileBrowsing)
{
    addThreeSites();
    page().loadFirstSite();
    // While browsing, the address and port pushed to the page appear in the box.
    page().setSiteEditorAddress(QStringLiteral("10.9.9.9"));
    page().setSiteEditorPort(QStringLiteral("6000"));
    EXPECT_EQ(field("cxTextEdit10")->text(), QStringLiteral("10.9.9.9"));
    EXPECT_EQ(field("cxTextEdit11")->text(), QStringLiteral("6000"));
    // After Edit, the address typed by the operator survives later pushes, and the port keeps
    // 6000.
    click("cxButton1");
    field("cxTextEdit10")->setText(QStringLiteral("10.1.0.50"));
    page().setSiteEditorAddress(QStringLiteral("10.9.9.8"));
    page().setSiteEditorPort(QStringLiteral("6001"));
    EXPECT_EQ(field("cxTextEdit10")->text(), QStringLiteral("10.1.0.50"));
    EXPECT_EQ(field("cxTextEdit11")->text(), QStringLiteral("6000"));
    // The name and number reported for the box are still North's.
    EXPECT_EQ(page().siteEditorName(), QStringLiteral("North"));
    EXPECT_EQ(page().siteEditorNumber(), QStringLiteral("0000001A"));
}

// After a Save the site is "Connected" exactly when the network link's peer table holds its
// address.
TEST_F(SitePage, SavedSiteIsConnectedWhenItsPeerIsKnown)
{
    // A UDP link gives the network link a server port on this machine.
    LinkChoice udp;
    udp.kind = LinkKind::Udp;
    ASSERT_TRUE(links().apply(udp).ok);
    const quint16 port = links().network().serverPort();
    QUdpSocket unit;
    ASSERT_TRUE(unit.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QByteArray raw = BuildRawFrame(1, 3, 0x1A, 0, 0, {});
    // One frame, escaped for the wire, is sent so the link records the sender's address as a peer.
    unit.writeDatagram(EscapeFrame(raw, raw.size() - 1), QHostAddress::LocalHost, port);
    ASSERT_TRUE(waitUntil([&] { return links().peerRegistered(QStringLiteral("127.0.0.1")); }, 3000));

    page().loadFirstSite();
    clickCell(0, 0);
    click("cxButton3");
    fillBox(QStringLiteral("Loopback"), QStringLiteral("1A"), QStringLiteral("127.000.000.001"));
    click("cxButton1");
    clickCell(1, 0);
    click("cxButton3");
    fillBox(QStringLiteral("Elsewhere"), QStringLiteral("2B"), QStringLiteral("127.0.0.2"));
    click("cxButton1");
    EXPECT_EQ(scalar(QStringLiteral("select ConnectStatus from Tab_DevInfo where DevNum='0000001A'")).toString(),
              QStringLiteral("Connected"));
    EXPECT_EQ(scalar(QStringLiteral("select ConnectStatus from Tab_DevInfo where DevNum='0000002B'")).toString(),
              QStringLiteral("Disconnected"));

    // Renamed, still at a known peer: still connected.
    clickCell(0, 0);
    click("cxButton1");
    field("cxTextEdit1")->setText(QStringLiteral("Loopback two"));
    click("cxButton1");
    EXPECT_EQ(scalar(QStringLiteral("select ConnectStatus from Tab_DevInfo where DevNum='0000001A'")).toString(),
              QStringLiteral("Connected"));
}

} // namespace
} // namespace rm::test
