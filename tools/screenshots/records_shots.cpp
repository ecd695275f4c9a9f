// Pictures of the received reports page: the list with reports of three sites, and the report
// query dialog set to a time range ("Between").

#include "shot_registry.h"

#include "app/windows/main_window.h"
#include "store/database.h"
#include "store/transaction.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QAbstractItemView>
#include <QTimeEdit>

using rm::shots::ShotContext;

namespace {

// A day of reports from the three sites of the default data, newest last.
void storeReports(rm::Database &database)
{
    // The three lists are paired by index with the default sites.
    const QStringList names{QStringLiteral("North Tower"), QStringLiteral("River Bridge"), QStringLiteral("Hill Station")};
    const QStringList numbers{QStringLiteral("12345678"), QStringLiteral("1234567A"), QStringLiteral("1234567B")};
    const QStringList items{QStringLiteral("Power failure"), QStringLiteral("Downlink output over power"),
                            QStringLiteral("Door open"), QStringLiteral("Temperature high")};
    rm::Transaction transaction(database);
    QDateTime time(QDate(2024, 5, 1), QTime(7, 12, 5));
    // Sixty rows in one transaction. The site (i*7)%3 cycles through 0, 1, 2. Every fifth row is
    // Normal, every eleventh is a site report, every fourth row has sub-unit '11', and every ninth
    // row is flagged as selected.
    for (int i = 0; i < 60; ++i) {
        const int site = (i * 7) % 3;
        const bool alarm = i % 5 != 4;
        const bool siteReport = i % 11 == 10;
        (void)database.exec(
            QStringLiteral("insert into AutoReportLog (DevName, DevNum, SubDevNum, ReportItem, AlarmItem, "
                           "AlarmStatus, ReportTime, selectFlag) values (?, ?, ?, ?, ?, ?, ?, ?)"),
            {names.at(site), numbers.at(site), i % 4 == 3 ? QStringLiteral("11") : QStringLiteral("00"),
             siteReport ? QStringLiteral("site reported") : QStringLiteral("Alarm reporting"),
             siteReport ? QStringLiteral("") : items.at(i % items.size()),
             siteReport ? QStringLiteral("Successfully") : (alarm ? QStringLiteral("Alarm") : QStringLiteral("Normal")),
             time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), i % 9 == 0 ? 1 : 0});
        // Steps of 397 to 996 seconds: for i=1 the step is 397+53 = 450 s, so times spread across
        // the day from 07:12:05.
        time = time.addSecs(397 + (i * 53) % 600);
    }
    (void)transaction.commit();
}

// Opens the reports page through its toolbar action when that action exists, and otherwise by page
// index 2, then resets to the full list. It waits until the total box has text and the list has
// rows with a filled second column, and returns the list, or null if the list is not found.
QAbstractItemView *showReportsPage(ShotContext &context)
{
    auto &station = context.station;
    storeReports(station.database());
    if (auto *alarm = station.find<QAction>(QStringLiteral("dxBarButtonAlarm")))
        alarm->trigger();
    else
        station.shell().showPage(2);
    station.shell().recordsPage().resetToFullList();
    auto *list = station.find<QAbstractItemView>(QStringLiteral("cxGrid3"));
    auto *total = station.find<QLineEdit>(QStringLiteral("TotalBox"));
    rm::shots::settle([&] {
        return list && total && !total->text().isEmpty() && list->model()->rowCount() > 0
            && !list->model()->index(0, 1).data().toString().isEmpty();
    });
    return list;
}

QWidget *reportsPage(ShotContext &context)
{
    showReportsPage(context);
    rm::shots::pause(300);
    return &context.station.window();
}

QWidget *queryBetween(ShotContext &context)
{
    auto &station = context.station;
    showReportsPage(context);
    // The handler is registered before the query button is clicked. It sets the fields to a range
    // inside the stored day and grabs the dialog from inside the script, which is why the shot
    // returns nullptr.
    station.dialogs().next([&context](QDialog &dialog) {
        dialog.findChild<QComboBox *>(QStringLiteral("RzComboBox3"))->setCurrentIndex(4); // "Report Time"
        dialog.findChild<QComboBox *>(QStringLiteral("ComboBox3"))->setCurrentIndex(2);   // "Between"
        dialog.findChild<QDateEdit *>(QStringLiteral("DateTimePicker9"))->setDate(QDate(2024, 5, 1));
        dialog.findChild<QTimeEdit *>(QStringLiteral("DateTimePicker10"))->setTime(QTime(8, 0, 0));
        dialog.findChild<QDateEdit *>(QStringLiteral("DateTimePicker11"))->setDate(QDate(2024, 5, 1));
        dialog.findChild<QTimeEdit *>(QStringLiteral("DateTimePicker12"))->setTime(QTime(18, 0, 0));
        dialog.adjustSize();
        rm::shots::pause(300);
        context.picture = rm::shots::framed(&dialog);
    });
    // With no query button the dialog never opens, no picture is set, and main reports the shot as
    // failed.
    if (auto *query = station.find<QPushButton>(QStringLiteral("cxButton8")))
        query->click();
    return nullptr;
}

} // namespace

RM_SCREENSHOT("records-page", rm::shots::defaultOptions, reportsPage);
RM_SCREENSHOT("records-query-between", rm::shots::defaultOptions, queryBetween);
