#pragma once
// The account dialogs, made anew for every use and run modally through the main window.
//
// TFuser, "User management" (545 x 369): the list cxGrid1 (user name, true name, role,
// telephone; the password hash is never shown), a search box cxTextEdit1 with "Query" RzBitBtn1
// and "All" cxButton5, "New" cxButton1 (reads "Cancel" while adding or editing), "Edit"
// cxButton2 (reads "Save" then), "Delete" cxButton3, and the detail boxes: cxTextEdit2 user
// name, cxTextEdit3 true name, cxTextEdit5 telephone, cxComboBox3 role (the three roles only),
// cxTextEdit4 e-mail, RzEdit1 password (empty unless a user is being added), and the password
// button cxButton4 that opens TFModifyPw for the user shown.
//
// What the current role R may do: an "Administrator" adds, edits and deletes every user but
// itself (nobody changes the own role or deletes the own row); an "Operator" adds users with
// the role "Read-only user" only, deletes only such users and edits nobody; a "Read-only user"
// changes nothing (the main window does not even let it in). The own row is the one whose name
// is the logged-on user's, letter case ignored.
//
// TFModifyPw, "Change password" (313 x 236): "Current user:" label, old password RzEdit4 (any
// length: an initial password may be longer), new RzEdit2 and confirm RzEdit3 (16 characters
// at most), "Change" cxButton3, "Cancel" cxButton4. The old password, trimmed as at log-on, is
// verified against the hash stored now, so a second change in one log-on asks for the password
// of the first change.
//
// Thread: GUI thread only.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace rm {

class TMainform;

// The longest password the boxes take.
inline constexpr int MaxPasswordLength = 16;

class TFuser final : public QDialog
{
    Q_OBJECT
public:
    explicit TFuser(TMainform &mainWindow);

    // The buttons as their clicks run them.
    void queryClicked();
    void allClicked();
    void newOrCancelClicked();
    void editOrSaveClicked();
    void deleteClicked();
    void passwordClicked();
    // A click on a row of the list.
    void rowClicked(int row);

    bool adding() const { return m_newMode; }
    bool editing() const { return m_editing; }

private:
    enum class Caption { Viewing, Changing };

    QString role() const;
    bool ownName(const QString &name) const;
    void load(const QString &userName);
    void selectRow(const QString &userName);
    void copyRow(int row);
    void applyRowRules(int row);
    void setFieldsEditable(bool editable, bool password);
    void setCaptions(Caption captions);
    void cancel();
    void save();
    void backToViewing();
    QString rowName(int row) const;

    TMainform &m_main;
    QTableWidget *m_list;      // cxGrid1
    QLineEdit *m_search;       // cxTextEdit1
    QPushButton *m_query;      // RzBitBtn1
    QPushButton *m_all;        // cxButton5
    QPushButton *m_new;        // cxButton1
    QPushButton *m_edit;       // cxButton2
    QPushButton *m_delete;     // cxButton3
    QLineEdit *m_userName;     // cxTextEdit2
    QLineEdit *m_trueName;     // cxTextEdit3
    QLineEdit *m_telephone;    // cxTextEdit5
    QComboBox *m_role;         // cxComboBox3
    QLineEdit *m_email;        // cxTextEdit4
    QLineEdit *m_password;     // RzEdit1
    QPushButton *m_passwordButton; // cxButton4
    bool m_newMode = false;    // NewMode
    bool m_editing = false;
    QString m_editedName;      // EditedName
};

class TFModifyPw final : public QDialog
{
    Q_OBJECT
public:
    // `userName`: whose password is changed (PwUserName).
    TFModifyPw(TMainform &mainWindow, const QString &userName);

    void changeClicked();

private:
    TMainform &m_main;
    QString m_userName;
    QLineEdit *m_old;       // RzEdit4
    QLineEdit *m_new;       // RzEdit2
    QLineEdit *m_confirm;   // RzEdit3
};

} // namespace rm
