// User management and password change: what each role may do, the checks and their texts, and
// the mends (own row found ignoring case, an edit's duplicate check skips its own row, renaming
// the own row renames the current user, the old password checked against the stored hash).

#include "app/windows/main_window.h"
#include "app/windows/user_dialogs.h"
#include "store/database.h"
#include "store/password.h"
#include "store/user_statements.h"
#include "testkit/window_station.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using rm::test::WindowStation;
using rm::test::WindowStationOptions;

namespace {

// Three accounts, one per role. The tests also log on as "admin", which is not in this list.
WindowStationOptions accounts()
{
    WindowStationOptions options;
    options.accounts = {{"bob", "bob-pw", "Operator"}, {"viewer", "view-pw", "Read-only user"},
                        {"chief", "chief-pw", "Administrator"}};
    return options;
}

// A missing child records a non-fatal failure naming it, but the caller still receives the null
// pointer.
template <typename T> T *child(QDialog &dialog, const char *name)
{
    T *found = dialog.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QPushButton *button(QDialog &dialog, const char *name)
{
    return child<QPushButton>(dialog, name);
}

// Scans column 0 with an exact, case-sensitive compare; returns -1 when no row matches.
int rowOf(rm::TFuser &dialog, const QString &name)
{
    auto *list = dialog.findChild<QTableWidget *>("cxGrid1");
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->item(row, 0)->text() == name)
            return row;
    return -1;
}

// Selecting the row alone does not apply the dialog's click rules, so rowClicked is called as
// well. The ASSERT ends only this helper when the row is missing.
void clickRow(rm::TFuser &dialog, const QString &name)
{
    const int row = rowOf(dialog, name);
    ASSERT_GE(row, 0) << name.toStdString();
    dialog.findChild<QTableWidget *>("cxGrid1")->selectRow(row);
    dialog.rowClicked(row);
}

// Empty when the lookup fails or finds no user, so isEmpty() doubles as "user not stored".
QString storedHash(WindowStation &station, const QString &name)
{
    const auto found = rm::findUser(station.database(), name);
    return found && found.value() ? found.value()->text(u"UserPsw") : QString();
}

TEST(UserManagement, administratorAddsAUserWhoCanThenLogOn)
{
    WindowStation station(accounts());
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    ASSERT_TRUE(station.logOnAs("admin", "Administrator"));
    rm::TFuser dialog(station.window());
    // The dialog size is pinned in pixels.
    EXPECT_EQ(dialog.size(), QSize(545, 369));
    // No hash is shown, even of the own row.
    EXPECT_TRUE(child<QLineEdit>(dialog, "RzEdit1")->text().isEmpty());
    EXPECT_EQ(child<QLineEdit>(dialog, "cxTextEdit2")->text(), "admin");
    EXPECT_FALSE(button(dialog, "cxButton3")->isEnabled()); // own row: no Delete

    button(dialog, "cxButton1")->click(); // New
    EXPECT_TRUE(dialog.adding());
    // While adding, New turns into Cancel and Edit into Save, the grid is locked, and the role
    // defaults to Administrator for an administrator.
    EXPECT_EQ(button(dialog, "cxButton1")->text(), "Cancel");
    EXPECT_EQ(button(dialog, "cxButton2")->text(), "Save");
    EXPECT_EQ(child<QComboBox>(dialog, "cxComboBox3")->currentText(), "Administrator");
    EXPECT_FALSE(child<QTableWidget>(dialog, "cxGrid1")->isEnabled());
    // The name has spaces around it. The lookup for "carol" below only succeeds if the name is
    // trimmed on save.
    child<QLineEdit>(dialog, "cxTextEdit2")->setText(" carol ");
    child<QComboBox>(dialog, "cxComboBox3")->setCurrentText("Operator");
    child<QLineEdit>(dialog, "RzEdit1")->setText("abc");
    button(dialog, "cxButton2")->click(); // Save
    EXPECT_EQ(station.boxes().last(), "Successfully saved!");
    EXPECT_FALSE(dialog.adding());
    // The password box is cleared after saving.
    EXPECT_TRUE(child<QLineEdit>(dialog, "RzEdit1")->text().isEmpty());
    const QString hash = storedHash(station, "carol");
    // The password is stored as an argon2id hash, not as plain text, and the hash verifies against
    // "abc".
    EXPECT_TRUE(hash.startsWith("$argon2id$"));
    EXPECT_TRUE(rm::verifyPassword("abc", hash));
    // The new account can log on at once with the role it was given.
    EXPECT_TRUE(station.logOnAs("carol", "Operator"));
}

// One refused save: the typed name and password, and the single box text expected.
struct SaveCase
{
    const char *label;
    const char *name;
    const char *password;
    const char *message;
};

class UserSaveRefused : public ::testing::TestWithParam<SaveCase>
{
};

TEST_P(UserSaveRefused, keepsTheDialogAdding)
{
    const SaveCase &refused = GetParam();
    WindowStation station(accounts());
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    ASSERT_TRUE(station.logOnAs("admin", "Administrator"));
    rm::TFuser dialog(station.window());
    button(dialog, "cxButton1")->click();
    child<QLineEdit>(dialog, "cxTextEdit2")->setText(refused.name);
    child<QLineEdit>(dialog, "RzEdit1")->setText(refused.password);
    button(dialog, "cxButton2")->click();
    // Exactly one box appears, and the dialog stays in adding mode so the user can correct the
    // entry.
    EXPECT_EQ(station.boxes().texts(), QStringList{refused.message});
    EXPECT_TRUE(dialog.adding());
}

INSTANTIATE_TEST_SUITE_P(Cases, UserSaveRefused,
                         ::testing::Values(SaveCase{"noName", "  ", "pw", "The user name cannot be empty!"},
                                           SaveCase{"noPassword", "dave", "  ", "The user password can not be empty!"},
                                           SaveCase{"sameNameOtherCase", "BOB", "pw", "This user name already exists!"}),
                         [](const auto &testCase) { return std::string(testCase.param.label); });

TEST(UserManagement, operatorAddsAndDeletesOnlyReadOnlyUsersAndEditsNobody)
{
    WindowStation station(accounts());
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    ASSERT_TRUE(station.logOnAs("BOB", "Operator")); // typed in capitals: the own row is still found
    rm::TFuser dialog(station.window());
    // The own row shows the stored spelling "bob", not the typed "BOB".
    EXPECT_EQ(child<QLineEdit>(dialog, "cxTextEdit2")->text(), "bob");
    EXPECT_FALSE(button(dialog, "cxButton2")->isEnabled()); // Edit
    EXPECT_FALSE(button(dialog, "cxButton3")->isEnabled()); // own row
    // On the own row, cxButton4 is visible for an operator.
    EXPECT_TRUE(button(dialog, "cxButton4")->isVisibleTo(&dialog));

    clickRow(dialog, "chief");
    // On an administrator's row, an operator can neither delete nor see cxButton4.
    EXPECT_FALSE(button(dialog, "cxButton3")->isEnabled());
    EXPECT_FALSE(button(dialog, "cxButton4")->isVisibleTo(&dialog));
    clickRow(dialog, "viewer");
    EXPECT_TRUE(button(dialog, "cxButton3")->isEnabled());

    // A new user is a read-only user, and the role cannot be changed.
    button(dialog, "cxButton1")->click();
    EXPECT_EQ(child<QComboBox>(dialog, "cxComboBox3")->currentText(), "Read-only user");
    EXPECT_FALSE(child<QComboBox>(dialog, "cxComboBox3")->isEnabled());
    EXPECT_TRUE(button(dialog, "cxButton2")->isEnabled());
    // The combo box is disabled, but setting it in code still works, and the save is refused with
    // the permission text.
    child<QComboBox>(dialog, "cxComboBox3")->setCurrentText("Administrator");
    child<QLineEdit>(dialog, "cxTextEdit2")->setText("eve");
    child<QLineEdit>(dialog, "RzEdit1")->setText("pw");
    button(dialog, "cxButton2")->click();
    EXPECT_EQ(station.boxes().last(), "You do not have permission to!");
    child<QComboBox>(dialog, "cxComboBox3")->setCurrentText("Read-only user");
    button(dialog, "cxButton2")->click();
    EXPECT_EQ(station.boxes().last(), "Successfully saved!");
    // After the save, the dialog leaves adding mode and Edit is disabled again for the operator.
    EXPECT_FALSE(button(dialog, "cxButton2")->isEnabled());

    // Deleting a read-only user; the row that follows gets the click rules, so an administrator
    // after it cannot be deleted by the operator.
    clickRow(dialog, "eve");
    // Answers Yes to the next question box.
    station.boxes().answerNext(true);
    button(dialog, "cxButton3")->click();
    EXPECT_EQ(station.boxes().last(), "Are you sure you want to delete the user?");
    // The user is gone from both the database and the grid.
    EXPECT_TRUE(storedHash(station, "eve").isEmpty());
    EXPECT_EQ(rowOf(dialog, "eve"), -1);
    // Whichever row is selected after the delete decides Delete: it is enabled exactly when that
    // row's role is read-only.
    const QString next = child<QLineEdit>(dialog, "cxTextEdit2")->text();
    const auto nextRow = rm::findUser(station.database(), next);
    ASSERT_TRUE(nextRow && nextRow.value());
    EXPECT_EQ(button(dialog, "cxButton3")->isEnabled(), nextRow.value()->text(u"PopeName") == "Read-only user");
}

TEST(UserManagement, deleteAsksAndNoKeepsTheUser)
{
    WindowStation station(accounts());
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    ASSERT_TRUE(station.logOnAs("admin", "Administrator"));
    rm::TFuser dialog(station.window());
    clickRow(dialog, "bob");
    // No answerNext is queued, so the question gets No and nothing is deleted.
    button(dialog, "cxButton3")->click(); // answered No
    EXPECT_FALSE(storedHash(station, "bob").isEmpty());
}

TEST(UserManagement, editingChangesLetterCaseAndRenamesTheCurrentUser)
{
    WindowStation station(accounts());
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    // The log-on name is typed in capitals.
    ASSERT_TRUE(station.logOnAs("ADMIN", "Administrator"));
    rm::TFuser dialog(station.window());
    // The hash is kept so the rename below can be checked for leaving the password unchanged.
    const QString adminHash = storedHash(station, "admin");

    // Another user's name in other letters: the duplicate check skips the edited row.
    clickRow(dialog, "bob");
    button(dialog, "cxButton2")->click(); // Edit
    EXPECT_TRUE(dialog.editing());
    // While editing, the password box is read-only, and another user's role can be changed.
    EXPECT_TRUE(child<QLineEdit>(dialog, "RzEdit1")->isReadOnly());
    EXPECT_TRUE(child<QComboBox>(dialog, "cxComboBox3")->isEnabled());
    // Only the letter case changes. Ignoring case, "Bob" equals the row's own "bob", which must
    // not count as a clash.
    child<QLineEdit>(dialog, "cxTextEdit2")->setText("Bob");
    button(dialog, "cxButton2")->click(); // Save
    EXPECT_EQ(station.boxes().last(), "Successfully saved!");
    EXPECT_EQ(rowOf(dialog, "Bob") >= 0, true);

    // A name another user has is refused and the old name put back.
    clickRow(dialog, "Bob");
    button(dialog, "cxButton2")->click();
    // "VIEWER" matches "viewer" ignoring case, so the save is refused and the field reset to
    // "Bob".
    child<QLineEdit>(dialog, "cxTextEdit2")->setText("VIEWER");
    button(dialog, "cxButton2")->click();
    EXPECT_EQ(station.boxes().last(), "This user name already exists!");
    EXPECT_EQ(child<QLineEdit>(dialog, "cxTextEdit2")->text(), "Bob");
    button(dialog, "cxButton1")->click(); // Cancel
    EXPECT_FALSE(dialog.editing());

    // The own row: the role cannot be changed; a new name becomes the current user's.
    clickRow(dialog, "admin");
    button(dialog, "cxButton2")->click();
    // On the own row, the role is locked even for an administrator.
    EXPECT_FALSE(child<QComboBox>(dialog, "cxComboBox3")->isEnabled());
    child<QLineEdit>(dialog, "cxTextEdit2")->setText("root");
    button(dialog, "cxButton2")->click();
    EXPECT_EQ(station.boxes().last(), "Successfully saved!");
    // Renaming the own row updates both the session's current user and status pane 6.
    EXPECT_EQ(station.shell().selection().CurrentUser.UserName, "root");
    EXPECT_EQ(station.find<QLabel>("RzStatusPane6")->text(), "Current user:root(Administrator)");
    EXPECT_EQ(storedHash(station, "root"), adminHash); // an edit never changes a password
    // The own row never offers Delete.
    EXPECT_FALSE(button(dialog, "cxButton3")->isEnabled());
}

TEST(ChangePassword, checksTheStoredHashSoTwoChangesInOneLogOnWork)
{
    WindowStation station(accounts());
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    ASSERT_TRUE(station.logOnAs("bob", "Operator"));
    // Queues a script for the password dialog, opens it from the menu, and returns the last box
    // text. The script runs during trigger, while the arguments are still alive.
    auto change = [&](const QString &old, const QString &fresh, const QString &confirm) {
        station.dialogs().next([&](QDialog &dialog) {
            EXPECT_EQ(dialog.objectName(), "TFModifyPw");
            EXPECT_EQ(dialog.size(), QSize(313, 236));
            EXPECT_EQ(child<QLabel>(dialog, "Label1")->text(), "Current user:bob");
            child<QLineEdit>(dialog, "RzEdit4")->setText(old);
            child<QLineEdit>(dialog, "RzEdit2")->setText(fresh);
            child<QLineEdit>(dialog, "RzEdit3")->setText(confirm);
            button(dialog, "cxButton3")->click();
        });
        station.find<QAction>("dxBarButtonPassword")->trigger();
        return station.boxes().last();
    };
    EXPECT_EQ(change("wrong", "n1", "n1"), "The old password is incorrect!");
    // " bob-pw " passes the old-password check, so it is trimmed. A new password of spaces is
    // empty.
    EXPECT_EQ(change(" bob-pw ", "  ", ""), "The new password cannot be empty!");
    EXPECT_EQ(change("bob-pw", "n1", "n2"), "The new password and confirm password does not match");
    // A confirmation with surrounding spaces matches, so the comparison trims both.
    EXPECT_EQ(change("bob-pw", "first-new", " first-new "), "Password updated successfully!");
    EXPECT_TRUE(rm::verifyPassword("first-new", storedHash(station, "bob")));
    // The second change in the same log-on asks for the password of the first one.
    EXPECT_EQ(change("bob-pw", "second", "second"), "The old password is incorrect!");
    EXPECT_EQ(change("first-new", "second", "second"), "Password updated successfully!");
    EXPECT_TRUE(rm::verifyPassword("second", storedHash(station, "bob")));
}

TEST(ChangePassword, newBoxesTakeSixteenCharactersTheOldOneAny)
{
    WindowStation station(accounts());
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    ASSERT_TRUE(station.logOnAs("admin", "Administrator"));
    // The dialog is built directly for "admin" without opening it.
    rm::TFModifyPw dialog(station.window(), "admin");
    const QString seventeen(17, QLatin1Char('x'));
    for (const char *name : {"RzEdit2", "RzEdit3"}) {
        // Seventeen characters are cut to sixteen by each new-password box's length limit.
        child<QLineEdit>(dialog, name)->setText(seventeen);
        EXPECT_EQ(child<QLineEdit>(dialog, name)->text().size(), 16) << name;
    }
    const QString longOld(40, QLatin1Char('y'));
    // The old-password box keeps all 40 characters.
    child<QLineEdit>(dialog, "RzEdit4")->setText(longOld);
    EXPECT_EQ(child<QLineEdit>(dialog, "RzEdit4")->text(), longOld);
}

TEST(ChangePassword, forAnotherUserAsksForThatUsersPassword)
{
    WindowStation station(accounts());
    ASSERT_TRUE(station.ok()) << station.error().toStdString();
    ASSERT_TRUE(station.logOnAs("admin", "Administrator"));
    rm::TFuser users(station.window());
    clickRow(users, "viewer");
    station.dialogs().next([](QDialog &dialog) {
        dialog.findChild<QLineEdit *>("RzEdit4")->setText("view-pw");
        dialog.findChild<QLineEdit *>("RzEdit2")->setText("new-view");
        dialog.findChild<QLineEdit *>("RzEdit3")->setText("new-view");
        dialog.findChild<QPushButton *>("cxButton3")->click();
    });
    // With viewer's row selected, cxButton4 opens the change for viewer, so viewer's current
    // password is the one asked for.
    button(users, "cxButton4")->click();
    EXPECT_EQ(station.boxes().last(), "Password updated successfully!");
    EXPECT_TRUE(rm::verifyPassword("new-view", storedHash(station, "viewer")));
}

} // namespace
