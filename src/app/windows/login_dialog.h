#pragma once
// TFLogin, the login dialog: no title bar, 378 x 228, centred on the desktop, a gradient panel
// with the station's title. "User Name:" RzEdit2, "Password:" RzEdit1 (shown as "*"),
// "Popedom:" RzComboBox1, "Log on" cxButton1 in front of "Cancel" cxButton3 (same place, reached
// by the keyboard only), "Exit" cxButton2. Enter in either box is "Log on".
//
// The checks, in order, for "Log on" and "Exit": the user exists (letter case ignored), the role
// box names the stored role exactly, the trimmed password verifies against the stored hash.
// A successful "Log on" makes the user current through the main window; a successful "Exit"
// sets ExitRequested and the program ends.
//
// Start: the dialog stands before the main window can be used; "Cancel", Escape or closing it
// ends the program. Lock (System Lock): only "Log on" or "Exit" ends it; "Cancel" is disabled
// and Escape and the close are ignored, so the keyboard cannot unlock without a password.
//
// Thread: GUI thread only. Made anew for every use.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace rm {

class TMainform;

class TFLogin final : public QDialog
{
    Q_OBJECT
public:
    enum class Purpose { Start, Lock };

    TFLogin(TMainform &mainWindow, Purpose purpose, QWidget *parent = nullptr);

    // User name and role boxes (System Lock fills them with the current user's).
    void prefill(const QString &userName, const QString &role);
    bool loggedOn() const { return m_loggedOn; }

    // The buttons' actions.
    void logOnClicked();
    void exitClicked();
    void cancelClicked();

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The checks shared by "Log on" and "Exit"; true when they pass.
    bool checkUser(const QString &popedomErrorText, QString *storedHash, QString *role, QString *email);

    TMainform &m_main;
    Purpose m_purpose;
    QLineEdit *m_userName;   // RzEdit2
    QLineEdit *m_password;   // RzEdit1
    QComboBox *m_role;       // RzComboBox1
    QPushButton *m_logOn;    // cxButton1
    QPushButton *m_cancel;   // cxButton3
    QPushButton *m_exit;     // cxButton2
    bool m_loggedOn = false;
};

} // namespace rm
