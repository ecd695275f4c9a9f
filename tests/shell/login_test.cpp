// Log-on at start and by System Lock: the ordered checks and their texts, the focus rules, the
// role limits, and a lock that only a password ends.

#include "app/windows/login_dialog.h"
#include "app/windows/main_window.h"
#include "testkit/window_station.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using rm::test::WindowStation;
using rm::test::WindowStationOptions;

namespace {

// Two accounts: Bob as Operator and viewer as Read-only user.
WindowStationOptions withAccounts()
{
    WindowStationOptions options;
    options.accounts = {{"Bob", "bob-secret", "Operator"}, {"viewer", "view", "Read-only user"}};
    return options;
}

struct Typed
{
    QString name;
    QString password;
    QString role;
};

// RzEdit2 takes the name, RzEdit1 the password, and RzComboBox1 the role.
void fill(QDialog &dialog, const Typed &typed)
{
    dialog.findChild<QLineEdit *>("RzEdit2")->setText(typed.name);
    dialog.findChild<QLineEdit *>("RzEdit1")->setText(typed.password);
    dialog.findChild<QComboBox *>("RzComboBox1")->setCurrentText(typed.role);
}

QString pane(WindowStation &station)
{
    return station.find<QLabel>("RzStatusPane6")->text();
}

TEST(LogOn, atStartTakesTheNameAsTypedAndLimitsTheRole)
{
    WindowStation station(withAccounts());
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    station.dialogs().next([](QDialog &dialog) {
        EXPECT_EQ(dialog.objectName(), "TFLogin");
        EXPECT_EQ(dialog.size(), QSize(378, 228));
        EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
        // Padded name and password, name in capitals: the log-on succeeds and keeps the name as
        // typed, "BOB", without the spaces.
        fill(dialog, {"  BOB ", " bob-secret ", "Operator"});
        // Return in the password box submits the dialog.
        QTest::keyClick(dialog.findChild<QLineEdit *>("RzEdit1"), Qt::Key_Return);
    });
    ASSERT_TRUE(station.window().logOnAtStart());
    EXPECT_EQ(station.shell().selection().CurrentUser.UserName, "BOB");
    EXPECT_EQ(station.shell().selection().CurrentUser.PopeName, "Operator");
    EXPECT_EQ(pane(station), "Current user:BOB(Operator)");
    // An Operator gets no backup action but keeps the user menu.
    EXPECT_FALSE(station.find<QAction>("dxBarButtonBackup")->isEnabled());
    EXPECT_TRUE(station.find<QMenu>("dxBarSubItemUser")->isEnabled());
    EXPECT_EQ(station.shell().currentPage(), 0);
    EXPECT_TRUE(station.boxes().texts().isEmpty());
}

struct FailureCase
{
    const char *label;
    Typed typed;
    bool exitButton;
    const char *message;
    // The object name of the box expected to be emptied and focused, or nullptr when none is.
    const char *emptied;  // the box emptied, or nullptr
};

class LogOnFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(LogOnFailure, isRefusedWithItsTextAndTheDialogStays)
{
    const FailureCase &failure = GetParam();
    WindowStation station(withAccounts());
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    station.dialogs().next([&](QDialog &dialog) {
        fill(dialog, failure.typed);
        // The Exit button (cxButton2) runs the same checks as OK (cxButton1).
        dialog.findChild<QPushButton *>(failure.exitButton ? "cxButton2" : "cxButton1")->click();
        EXPECT_TRUE(dialog.isVisible());
        if (failure.emptied) {
            auto *box = dialog.findChild<QLineEdit *>(failure.emptied);
            EXPECT_TRUE(box->text().isEmpty());
            // The emptied box also takes the focus.
            EXPECT_EQ(dialog.focusWidget(), box);
        }
    });
    EXPECT_FALSE(station.window().logOnAtStart());
    EXPECT_EQ(station.boxes().texts(), QStringList{failure.message});
    EXPECT_TRUE(station.shell().selection().CurrentUser.UserName.isEmpty());
    // A refused Exit does not ask for the program's end.
    EXPECT_FALSE(station.window().exitRequested());
}

// Bob asking for Administrator, or a wrong password, is refused; the role text ends with "!" only
// when Exit was pressed, and the lowercase role "operator" is refused like a wrong role.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogOnFailure,
    ::testing::Values(FailureCase{"unknown", {"nobody", "x", "Operator"}, false, "The user does not exist!", "RzEdit2"},
                      FailureCase{"role", {"bob", "bob-secret", "Administrator"}, false, "Popedom Error", nullptr},
                      FailureCase{"password", {"bob", "wrong", "Operator"}, false, "Wrong password!", "RzEdit1"},
                      FailureCase{"exitRole", {"bob", "bob-secret", "Read-only user"}, true, "Popedom Error!", nullptr},
                      FailureCase{"exitPassword", {"bob", "nope", "Operator"}, true, "Wrong password!", "RzEdit1"},
                      FailureCase{"typedRole", {"bob", "bob-secret", "operator"}, false, "Popedom Error", nullptr}),
    [](const auto &testCase) { return std::string(testCase.param.label); });

TEST(LogOn, atStartCancelEscapeAndCloseEndTheProgram)
{
    WindowStation station(withAccounts());
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    // Cancel, Escape and closing the window each end the log-on with false.
    station.dialogs().next([](QDialog &dialog) { dialog.findChild<QPushButton *>("cxButton3")->click(); });
    EXPECT_FALSE(station.window().logOnAtStart());
    station.dialogs().next([](QDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_FALSE(station.window().logOnAtStart());
    station.dialogs().next([](QDialog &dialog) { EXPECT_TRUE(dialog.close()); });
    EXPECT_FALSE(station.window().logOnAtStart());
    // None of the three asks for the program's end.
    EXPECT_FALSE(station.window().exitRequested());
}

TEST(LogOn, exitAtStartWithTheRightPasswordAsksForTheEnd)
{
    WindowStation station(withAccounts());
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    station.dialogs().next([](QDialog &dialog) {
        // Exit with a correct name, password and role asks for the program's end instead of
        // logging on.
        fill(dialog, {"bob", "bob-secret", "Operator"});
        dialog.findChild<QPushButton *>("cxButton2")->click();
    });
    EXPECT_FALSE(station.window().logOnAtStart());
    EXPECT_TRUE(station.window().exitRequested());
}

TEST(SystemLock, endsOnlyByAPasswordAndPrefillsTheCurrentUser)
{
    WindowStation station(withAccounts());
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    ASSERT_TRUE(station.logOnAs("Bob", "Operator"));
    station.dialogs().next([&](QDialog &dialog) {
        // While locked, the dialog shows the current user and role with an empty password.
        EXPECT_TRUE(station.window().lockMode());
        EXPECT_EQ(dialog.findChild<QLineEdit *>("RzEdit2")->text(), "Bob");
        EXPECT_EQ(dialog.findChild<QComboBox *>("RzComboBox1")->currentText(), "Operator");
        EXPECT_TRUE(dialog.findChild<QLineEdit *>("RzEdit1")->text().isEmpty());
        // Keyboard ways out: none.
        auto *cancel = dialog.findChild<QPushButton *>("cxButton3");
        // Cancel is disabled; clicking it, Escape and close() all leave the dialog up.
        EXPECT_FALSE(cancel->isEnabled());
        cancel->click();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.close());
        EXPECT_TRUE(dialog.isVisible());
        // Another user takes over.
        fill(dialog, {"viewer", "view", "Read-only user"});
        dialog.findChild<QPushButton *>("cxButton1")->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    station.find<QAction>("dxBarButtonLock")->trigger();
    // Exactly one dialog, the log-on, ran for the lock.
    EXPECT_EQ(station.dialogs().ran(), QStringList{"TFLogin"});
    EXPECT_FALSE(station.window().lockMode());
    EXPECT_EQ(pane(station), "Current user:viewer(Read-only user)");
    EXPECT_FALSE(station.find<QMenu>("dxBarSubItemUser")->isEnabled());
}

TEST(SystemLock, exitWithTheRightPasswordClosesTheMainWindow)
{
    WindowStation station(withAccounts());
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    // Logged on as admin, yet Bob's password is enough to exit from the lock.
    ASSERT_TRUE(station.logOnAs("admin", "Administrator"));
    bool closed = false;
    QObject::connect(&station.window(), &rm::TMainform::closed, [&closed] { closed = true; });
    station.dialogs().next([](QDialog &dialog) {
        fill(dialog, {"bob", "bob-secret", "Operator"});
        dialog.findChild<QPushButton *>("cxButton2")->click();
    });
    // The lock exits through Exit, so the main window emits closed.
    station.window().systemLock();
    EXPECT_TRUE(station.window().exitRequested());
    EXPECT_TRUE(closed);
}

// The role to log on with and whether backup/recovery and the user menu are enabled for it.
struct RoleCase
{
    const char *role;
    bool backup;
    bool userMenu;
};

class RoleLimits : public ::testing::TestWithParam<RoleCase>
{
};

TEST_P(RoleLimits, followTheRole)
{
    const RoleCase &limits = GetParam();
    WindowStationOptions options;
    options.accounts = {{"someone", "pw", limits.role}};
    WindowStation station(options);
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    ASSERT_TRUE(station.logOnAs("someone", limits.role));
    EXPECT_EQ(station.find<QAction>("dxBarButtonBackup")->isEnabled(), limits.backup);
    // Recovery follows the same flag as backup.
    EXPECT_EQ(station.find<QAction>("dxBarButtonRecovery")->isEnabled(), limits.backup);
    EXPECT_EQ(station.find<QMenu>("dxBarSubItemUser")->isEnabled(), limits.userMenu);
    EXPECT_EQ(station.window().currentUserRole(), limits.role);
}

// "Read-only user" has a space and a hyphen, which test names cannot hold, so it is named
// ReadOnly; only its first letter is checked.
INSTANTIATE_TEST_SUITE_P(Roles, RoleLimits,
                         ::testing::Values(RoleCase{"Administrator", true, true}, RoleCase{"Operator", false, true},
                                           RoleCase{"Read-only user", false, false}),
                         [](const auto &testCase) { return std::string(testCase.param.role[0] == 'R' ? "ReadOnly" : testCase.param.role); });

} // namespace
