// Pictures of the Configure page: a site with remote units on two optical ports, one of them in
// alarm, after a query of the network parameters; the alarm page after an alarm report; the
// frequency page in the engineering mode with the channel list open.

#include "shot_registry.h"

#include "app/windows/main_window.h"
#include "app/windows/shell_services.h"
#include "config/config_page_impl.h"
#include "config/device_tree.h"
#include "config/parameter_page_model.h"
#include "config/parameter_view.h"
#include "e2e/support/free_port.h"
#include "engine/comm_engine.h"
#include "store/database.h"
#include "store/unit_creation.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QKeyEvent>

using rm::shots::ShotContext;

namespace {

// The name and number are shared by the site options, the database updates and the simulator's
// --unit argument, so the rows updated and the unit started belong to the site that
// configureOptions configures.
const QString SiteName = QStringLiteral("North Tower");
const QString SiteNumber = QStringLiteral("12345678");
// configureOptions picks this port and openSiteWithRemoteUnits passes it to the simulator as
// --local-port, so the options must be built before the shot runs, which main does.
quint16 g_unitPort = 0;

rm::test::WindowStationOptions configureOptions()
{
    // A fresh free port for each station, written into the site's port column so the station sends
    // to where the simulator binds.
    g_unitPort = rm::test::freePort();
    rm::test::WindowStationOptions options;
    options.link = QStringLiteral("udp");
    options.sites = {{SiteName, SiteNumber, QStringLiteral("13800000001"), QStringLiteral("127.0.0.1"),
                      QString::number(g_unitPort), 0}};
    return options;
}

// A dynamic_cast to a reference throws std::bad_cast if the shell's config page is not a
// ConfigPage.
rm::ConfigPage &configPage(ShotContext &context)
{
    return dynamic_cast<rm::ConfigPage &>(context.station.shell().configPage());
}

// Remote units 2 on port 1 and 1 on port 3 (Remote31 in alarm), the unit answering at the site's
// port, the site opened and its connect-time query answered.
bool openSiteWithRemoteUnits(ShotContext &context, bool remoteAlarm = true)
{
    auto &station = context.station;
    rm::Database &db = station.database();
    (void)rm::createOpticalUnits(db, SiteNumber, SiteName, 1, 2);
    (void)rm::createOpticalUnits(db, SiteNumber, SiteName, 3, 1);
    (void)db.exec(QStringLiteral("update Tab_DevInfo set Op1SubDevNum=2, Op3SubDevNum=1 where DevNum=? and SubDevNum='00'"),
                  {SiteNumber});
    // Marks the remote unit '31' as in alarm in the stored device list before the site loads. The
    // alarm and frequency shots pass false and start without it.
    if (remoteAlarm)
        (void)db.exec(QStringLiteral("update Tab_DevInfo set AlarmStatus='Alarm' where DevNum=? and SubDevNum='31'"),
                      {SiteNumber});
    // Stored query values for five network codes, paired with values by index. Each update matches
    // the site by name and the code as four hex digits, so the page shows these values without a
    // live query.
    const QStringList codes{QStringLiteral("0A16"), QStringLiteral("0A18"), QStringLiteral("0A19"),
                            QStringLiteral("0A1A"), QStringLiteral("0A1B")};
    const QStringList values{QStringLiteral("32771"), QStringLiteral("885"), QStringLiteral("930"),
                             QStringLiteral("25"), QStringLiteral("0.2")};
    for (int i = 0; i < codes.size(); ++i)
        (void)db.exec(QStringLiteral("update Tab_DevParam set QueryValue=? where DevName=? and ParamCode=?"),
                      {values[i], SiteName, codes[i]});
    // The site is loaded before the simulator starts. The unit is given the station's link port,
    // binds the port the site row names, and gets the optical counts 2,0,1,0, which match the
    // remote units created above.
    station.shell().sitesPage().loadFirstSite();
    if (!rm::shots::startSimulator({QStringLiteral("unit"), QStringLiteral("--udp"), QStringLiteral("--station"),
                                    QStringLiteral("127.0.0.1:%1").arg(station.linkPort()), QStringLiteral("--local-port"),
                                    QString::number(g_unitPort), QStringLiteral("--unit"), SiteNumber + QStringLiteral(":00"),
                                    QStringLiteral("--optical-ports"), QStringLiteral("2,0,1,0")}))
        return false;
    // The fixed pause only gives the simulator time to bind before openSite sends its connect-time
    // query. The settle then waits until the engine has no command pending, and it returns false
    // after the default 10 s.
    rm::shots::pause(300);
    station.shell().configPage().openSite();
    return rm::shots::settle([&] { return station.engine().state().pending == rm::PendingCommand::None; });
}

// Shows the given tab, ticks every row and presses query. The flag is set by the engine's
// answerWaitEnded signal, so the result is true as soon as the wait for answers ends.
bool queryPage(ShotContext &context, int page)
{
    rm::ConfigPage &config = configPage(context);
    config.widget().grid->setCurrentIndex(page);
    config.widget().selectAll->click();
    bool ended = false;
    QObject::connect(&context.station.engine(), &rm::CommEngine::answerWaitEnded, [&ended] { ended = true; });
    config.widget().parameterQuery->click();
    return rm::shots::settle([&ended] { return ended; });
}

QWidget *networkParameters(ShotContext &context)
{
    // Page 1 is the network tab. A failure in either step returns nullptr with no picture, which
    // main counts as a failed shot.
    if (!openSiteWithRemoteUnits(context) || !queryPage(context, 1))
        return nullptr;
    return &context.station.window();
}

QWidget *alarmParameters(ShotContext &context)
{
    if (!openSiteWithRemoteUnits(context, false) || !queryPage(context, 3))
        return nullptr;
    // Sends an alarm report for 0301 and 0317 through the simulator's standard input. The settle
    // waits for the first alarm row to read Alarm, but its result is ignored, so the picture is
    // taken either way.
    rm::shots::simulatorInput(QStringLiteral("alarm 0301=1 0317=1"));
    rm::ParameterPageModel &alarms = configPage(context).model(3);
    rm::shots::settle([&alarms] {
        return alarms.rowCount() > 0 &&
               alarms.data(alarms.index(0, alarms.columnOf(rm::ParamField::QueryValue))).toString() == QLatin1String("Alarm");
    });
    return &context.station.window();
}

QWidget *frequencyParameters(ShotContext &context)
{
    if (!openSiteWithRemoteUnits(context, false))
        return nullptr;
    rm::ConfigPage &config = configPage(context);
    // The F12 press on the view of page 0 comes before the frequency tab is shown, for the
    // engineering mode this picture needs.
    QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
    QCoreApplication::sendEvent(&config.view(0), &f12);
    config.widget().grid->setCurrentIndex(rm::FrequencyPage);
    rm::ParameterPageModel &model = config.model(rm::FrequencyPage);
    rm::ParameterView &view = config.view(rm::FrequencyPage);
    // The row of code 0x0410. Without that row there is no cell to open, and the shot ends with no
    // picture.
    const auto row = model.rowOfCode(0x0410);
    if (!row)
        return nullptr;
    (void)context.station.database().exec(
        QStringLiteral("update Tab_DevParam set SetValue=? where DevName=? and ParamCode='0410'"),
        {config.frequencyChannelList().value(8), SiteName});
    // The stored set value becomes the ninth channel of the list (value(8) gives an empty string
    // when the list is shorter), and reload makes the model show it.
    model.reload();
    const QModelIndex index = model.index(*row, model.columnOf(rm::ParamField::SetValue));
    view.setCurrentIndex(index);
    view.edit(index);
    // The cell's editor must be a combo box; any other editor leaves the shot without a picture.
    auto *channels = qobject_cast<QComboBox *>(view.indexWidget(index));
    if (!channels)
        return nullptr;
    channels->showPopup();
    rm::shots::pause(500);
    // The open list is a window of its own: the picture is the part of the screen that holds the
    // main window and the list.
    const QRect area = context.station.window().frameGeometry().united(channels->view()->window()->geometry());
    // Grabs by screen coordinates, where window 0 is the whole screen. The function returns
    // nullptr so that main saves this picture instead of framing a widget.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        context.picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    channels->hidePopup();
    return nullptr;
}

} // namespace

// The configure shots use configureOptions so that each one gets its own unit port.
RM_SCREENSHOT("configure-network", configureOptions, networkParameters);
RM_SCREENSHOT("configure-alarm", configureOptions, alarmParameters);
RM_SCREENSHOT("configure-frequency", configureOptions, frequencyParameters);
