// Pictures of the maintenance windows: the backup dialog with a file chosen and the log deletion
// ticked, and the about box (cut to its rounded shape, the corners transparent).

#include "shot_registry.h"

#include "app/windows/main_window.h"
#include "app/windows/shell_services.h"
#include "records/about_box.h"
#include "records/backup_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

using rm::shots::ShotContext;

namespace {

QWidget *backupDialog(ShotContext &context)
{
    auto &station = context.station;
    station.files().answerNext(QDir(station.dataFolder()).filePath(QStringLiteral("BackUp/daily")));
    auto *dialog = new rm::BackupDialog(station.shell(), &station.window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->findChild<QToolButton *>(QStringLiteral("RzBitBtn1"))->click();
    dialog->findChild<QCheckBox *>(QStringLiteral("RzCheckBox6"))->setChecked(true);
    dialog->show();
    return dialog;
}

QWidget *aboutBox(ShotContext &context)
{
    auto *box = new rm::AboutBox(&context.station.window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->centreOnScreen();
    box->show();
    rm::shots::pause(200);
    // A grab paints the whole rectangle; only the rounded part is ever seen on the screen.
    const QPixmap whole = box->grab();
    QPixmap shaped(whole.size());
    shaped.fill(Qt::transparent);
    QPainter painter(&shaped);
    painter.setClipRegion(box->mask());
    painter.drawPixmap(0, 0, whole);
    painter.end();
    context.picture = shaped;
    return nullptr;
}

} // namespace

RM_SCREENSHOT("backup", rm::shots::defaultOptions, backupDialog);
RM_SCREENSHOT("about", rm::shots::defaultOptions, aboutBox);
