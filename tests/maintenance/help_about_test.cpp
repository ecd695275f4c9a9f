// "Help" through the desktop's handler for local files (a handler of the test's own) and the
// about box's shape and texts.

#include "support/maintenance_shell.h"

#include "records/about_box.h"
#include "records/help_manual.h"
#include "records/maintenance.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace rm {
namespace {

using test::MaintenanceShell;

// Stands in for the desktop's browser: records the URLs it is asked to show.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // The URLs handed to show, in the order they arrived.
    QList<QUrl> urls;
public Q_SLOTS:
    // SetUp passes this slot to setUrlHandler by the name "show", so Qt calls it under that name;
    // renaming it breaks the routing.
    void show(const QUrl &url) { urls.append(url); }
};

class HelpManualTest : public ::testing::Test {
protected:
    // Opening a file: URL reaches recorder.show, not a real browser. TearDown removes the handler
    // so that later tests are not routed to a destroyed recorder.
    void SetUp() override { QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "show"); }
    void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // Creates the parent folders, then writes a minimal HTML file. An ASSERT failure here only
    // ends this helper.
    static void write(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html></html>");
    }

    MaintenanceShell shell;
    UrlRecorder recorder;
    // A temporary directory that serves as the installation root; it is deleted along with the
    // fixture.
    QTemporaryDir prefix;
};

TEST_F(HelpManualTest, theManualBesideTheProgramOrUnderTheInstallationPrefixIsFound)
{
    const QDir root(prefix.path());
    const QString bin = root.filePath(QStringLiteral("bin"));
    const QString beside = root.filePath(QStringLiteral("bin/help/index.html"));
    const QString installed = root.filePath(QStringLiteral("share/repeater-monitor/help/index.html"));

    EXPECT_EQ(helpManualPath(bin), beside); // neither: where it was looked for first
    // With only the installed copy present, that copy is returned. Once the copy beside the
    // program also exists, it takes precedence.
    write(installed);
    EXPECT_EQ(helpManualPath(bin), installed);
    write(beside);
    EXPECT_EQ(helpManualPath(bin), beside);
}

TEST_F(HelpManualTest, opensTheManualWithTheDesktopsHandler)
{
    const QString manual = QDir(prefix.path()).filePath(QStringLiteral("help/index.html"));
    write(manual);
    openHelpManualAt(shell, manual);
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(manual));
    // When the file exists, no box is shown.
    EXPECT_TRUE(shell.boxes.shown().isEmpty());
}

TEST_F(HelpManualTest, aMissingManualIsAWarningNamingThePathAndNothingElse)
{
    const QString manual = QDir(prefix.path()).filePath(QStringLiteral("help/index.html"));
    // No file is written: the handler is never called, a single warning names the path, and the
    // journal stays empty.
    openHelpManualAt(shell, manual);
    EXPECT_TRUE(recorder.urls.isEmpty());
    ASSERT_EQ(shell.boxes.shown().size(), 1);
    EXPECT_EQ(shell.boxes.shown()[0].kind, MessageKind::Warning);
    EXPECT_TRUE(shell.boxes.shown()[0].text.contains(manual)) << shell.boxes.shown()[0].text.toStdString();
    EXPECT_TRUE(shell.journal.entries.isEmpty());
}

TEST_F(HelpManualTest, theBuildPutsTheManualBesideTheProgram)
{
    // Checks the build output directory itself, not a temporary prefix.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(RM_BIN_DIR "/help/index.html")));
    EXPECT_EQ(helpManualPath(QStringLiteral(RM_BIN_DIR)), QStringLiteral(RM_BIN_DIR "/help/index.html"));
}

TEST(HelpManualFilesTest, everyPictureTheManualShowsIsThereBesideIt)
{
    QFile manual(QStringLiteral(RM_SOURCE_DIR "/docs/help/index.html"));
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(manual.readAll());
    const QRegularExpression image(QStringLiteral("<img src=\"([^\"]+)\""));
    int pictures = 0;
    // The loop's increment counts one picture per img match. Each picture must sit under
    // screenshots/ in both the docs and the built help folder.
    for (auto it = image.globalMatch(html); it.hasNext(); ++pictures) {
        const QString source = it.next().captured(1);
        EXPECT_TRUE(source.startsWith(QStringLiteral("screenshots/"))) << source.toStdString();
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(RM_SOURCE_DIR "/docs/") + source)) << source.toStdString();
        // The build copies it beside the program's manual.
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(RM_BIN_DIR "/help/") + source)) << source.toStdString();
    }
    EXPECT_GE(pictures, 2);
}

TEST(AboutBoxTest, isAFramelessRoundedBoxWithTheTitleTheVersionAndExit)
{
    test::ensureGuiApp();
    AboutBox box;
    // The box is centred before it is shown. Its frame centre must lie within 2 pixels (Manhattan
    // distance) of the screen's available centre.
    box.centreOnScreen();
    box.show();

    EXPECT_EQ(box.objectName(), QStringLiteral("TFabout"));
    EXPECT_EQ(box.size(), QSize(351, 249));
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        EXPECT_LE((box.frameGeometry().center() - screen->availableGeometry().center()).manhattanLength(), 2);
    }

    // Only the rounded rectangle 20 pixels inside the edges shows.
    const QRegion mask = box.mask();
    // The 351×249 box with a 20-pixel inset leaves the rectangle (20,20) to (331,229). (10,10)
    // lies outside it, (175,235) lies below it and (340,124) lies to its right.
    EXPECT_FALSE(mask.contains(QPoint(10, 10)));
    EXPECT_FALSE(mask.contains(QPoint(21, 21)));  // cut by the rounded corner
    EXPECT_TRUE(mask.contains(QPoint(30, 30)));
    EXPECT_TRUE(mask.contains(QPoint(175, 124)));
    EXPECT_FALSE(mask.contains(QPoint(175, 235)));
    EXPECT_FALSE(mask.contains(QPoint(340, 124)));
    EXPECT_EQ(mask.boundingRect(), QRect(20, 20, 311, 209));

    auto *title = box.findChild<QLabel *>(QStringLiteral("aboutTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Repeater Monitoring Station"));
    EXPECT_TRUE(title->font().bold());
    auto *version = box.findChild<QLabel *>(QStringLiteral("aboutVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(version->text().startsWith(QStringLiteral("Version ")));
    // Longer than the 8 characters of "Version ", so something follows the prefix.
    EXPECT_GT(version->text().size(), 8);
    auto *maker = box.findChild<QLabel *>(QStringLiteral("aboutMaker"));
    ASSERT_NE(maker, nullptr);
    EXPECT_EQ(maker->text(), QStringLiteral("Repeater Monitor project"));

    // Every control lies inside the visible part.
    for (QWidget *child : box.findChildren<QWidget *>())
        EXPECT_TRUE(mask.boundingRect().contains(child->geometry())) << child->objectName().toStdString();

    // The spy is created before the click. Exit must emit finished exactly once and hide the box.
    QSignalSpy finished(&box, &QDialog::finished);
    auto *exit = box.findChild<QPushButton *>(QStringLiteral("aboutExit"));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text(), QStringLiteral("Exit"));
    exit->click();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(box.isVisible());
}

} // namespace
} // namespace rm

#include "help_about_test.moc"
