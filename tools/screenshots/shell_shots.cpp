// Pictures of the window shell: the main window with a unit reporting, the login dialog, the
// account dialogs, the link configuration dialog (both panels) and the progress window.

#include "shot_registry.h"

#include "app/desktop_station.h"
#include "app/windows/comm_dialog.h"
#include "app/windows/login_dialog.h"
#include "app/windows/main_window.h"
#include "app/windows/progress_window.h"
#include "app/windows/shell_services.h"
#include "app/windows/user_dialogs.h"
#include "store/database.h"

#include <QComboBox>

using rm::shots::ShotContext;

namespace {

QWidget *mainWindowWithReports(ShotContext &context)
{
    auto &station = context.station;
    // The fixture's sites have no cell of their own: give them one, so the map shows them.
    int column = 0;
    // Columns 0, 2 and 4 of row 0, one for each default site.
    for (const auto &number : {QStringLiteral("12345678"), QStringLiteral("1234567A"), QStringLiteral("1234567B")}) {
        (void)station.database().exec(QStringLiteral("update Tab_DevInfo set Col = ?, Row = 0 where DevNum = ?"),
                                {column, number});
        column += 2;
    }
    station.shell().sitesPage().loadFirstSite();
    const QString address = QStringLiteral("127.0.0.1:%1").arg(station.linkPort());
    // The simulator runs as main unit 00 of the first site and reports on its own. Its start is
    // not checked, so a failed start still gives a picture of the window.
    rm::shots::startSimulator({QStringLiteral("unit"), QStringLiteral("--station"), address,
                               QStringLiteral("--udp"), QStringLiteral("--unit"), QStringLiteral("12345678:00"),
                               QStringLiteral("--report-every"), QStringLiteral("400")});
    // Waits for at least eight log lines. The result is ignored, so the window is returned either
    // way.
    rm::shots::settle([&station] { return station.logLines().size() >= 8; });
    return &station.window();
}

QWidget *loginDialog(ShotContext &context)
{
    // Made on the heap with WA_DeleteOnClose so the dialog frees itself when closed. The fields
    // are prefilled only for the picture.
    auto *login = new rm::TFLogin(context.station.window(), rm::TFLogin::Purpose::Start, &context.station.window());
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->prefill(QStringLiteral("admin"), QStringLiteral("Administrator"));
    login->show();
    return login;
}

QWidget *userManagement(ShotContext &context)
{
    auto &station = context.station;
    // Two extra accounts, so the user list shows more than the admin account.
    station.addUser(QStringLiteral("operator1"), QStringLiteral("op-pass"), QStringLiteral("Operator"),
                    QStringLiteral("Li Wei"));
    station.addUser(QStringLiteral("viewer"), QStringLiteral("view-pass"), QStringLiteral("Read-only user"),
                    QStringLiteral("Chen Jing"));
    auto *dialog = new rm::TFuser(station.window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

QWidget *changePassword(ShotContext &context)
{
    auto *dialog = new rm::TFModifyPw(context.station.window(), QStringLiteral("admin"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

QWidget *commDialog(ShotContext &context, int styleIndex)
{
    // The link dialog belongs to the station and is only shown here, not created. The combo index
    // picks the panel: 0 for the serial shot and 3 for the network shot.
    rm::TFComm &dialog = context.station.station().commDialog();
    dialog.show();
    if (auto *style = dialog.findChild<QComboBox *>(QStringLiteral("Cbcomclass")))
        style->setCurrentIndex(styleIndex);
    return &dialog;
}

QWidget *progressWindow(ShotContext &context)
{
    rm::TMainform &main = context.station.window();
    main.setProgressCaption(QStringLiteral("Query parameters"));
    // The caption and twelve steps after the reset put some progress on the bar. The progress
    // window itself is returned, so framed draws a title bar around it.
    main.resetProgressBar(30);
    for (int i = 0; i < 12; ++i)
        main.stepProgress();
    main.showProgress();
    return &main.progressWindow();
}

} // namespace

RM_SCREENSHOT("main-window", rm::shots::defaultOptions, mainWindowWithReports);
RM_SCREENSHOT("login", rm::shots::defaultOptions, loginDialog);
RM_SCREENSHOT("users", rm::shots::defaultOptions, userManagement);
RM_SCREENSHOT("change-password", rm::shots::defaultOptions, changePassword);
// Both link shots wrap the same function and differ only in the panel index.
RM_SCREENSHOT("link-serial", rm::shots::defaultOptions, [](ShotContext &context) { return commDialog(context, 0); });
RM_SCREENSHOT("link-network", rm::shots::defaultOptions, [](ShotContext &context) { return commDialog(context, 3); });
RM_SCREENSHOT("progress", rm::shots::defaultOptions, progressWindow);
