/*
 * Implements the user-management dialog and the change-password dialog. TFuser lists users from
 * the database in a table, copies the clicked row into the detail fields, and enables buttons by
 * the logged-on user's role and whether the row is their own. New and Edit switch their captions
 * to Cancel and Save; a second click runs cancel() or save(), which validates, writes through the
 * user statements and reloads the list. m_newMode and m_editing record which change is in
 * progress. TFModifyPw checks the old password against the stored hash before storing the hash of
 * a new one.
 */
#include "app/windows/user_dialogs.h"

#include "app/windows/main_window.h"
#include "store/password.h"
#include "store/user_statements.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rm {

namespace {

QLineEdit *makeEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QPushButton *makeButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Not auto-default, so pressing Enter in an edit does not click one of the dialog's buttons.
    button->setAutoDefault(false);
    return button;
}

// List columns.
enum Column { ColumnName, ColumnTrueName, ColumnRole, ColumnTelephone, ColumnEmail, ColumnCount };

} // namespace

// ---- TFuser ------------------------------------------------------------------------------------

TFuser::TFuser(TMainform &mainWindow) : QDialog(&mainWindow), m_main(mainWindow)
{
    setObjectName(QStringLiteral("TFuser"));
    setWindowTitle(QStringLiteral("User management"));
    setFixedSize(545, 369);
    setModal(true);

    // Columns follow the Column enum; load() fills them in the same order from the UserName,
    // TrueName, PopeName, Telephone and Email fields.
    m_list = new QTableWidget(0, ColumnCount, this);
    m_list->setObjectName(QStringLiteral("cxGrid1"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("User name"), QStringLiteral("True name"),
                                       QStringLiteral("Popedom"), QStringLiteral("Telephone"),
                                       QStringLiteral("Email")});
    // Email is hidden but still loaded, so copyRow() can fill the email field from the row.
    m_list->setColumnHidden(ColumnEmail, true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSortingEnabled(false);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->horizontalHeader()->setSectionsClickable(false);

    m_search = makeEdit(QStringLiteral("cxTextEdit1"), this);
    m_query = makeButton(QStringLiteral("RzBitBtn1"), QStringLiteral("Query"), this);
    m_all = makeButton(QStringLiteral("cxButton5"), QStringLiteral("All"), this);
    m_new = makeButton(QStringLiteral("cxButton1"), QStringLiteral("New"), this);
    m_edit = makeButton(QStringLiteral("cxButton2"), QStringLiteral("Edit"), this);
    m_delete = makeButton(QStringLiteral("cxButton3"), QStringLiteral("Delete"), this);
    m_search->setMinimumWidth(110);
    auto *tools = new QHBoxLayout;
    tools->addWidget(new QLabel(QStringLiteral("User name"), this));
    tools->addWidget(m_search, 1);
    for (QPushButton *button : {m_query, m_all, m_new, m_edit, m_delete})
        tools->addWidget(button);

    auto *detail = new QGroupBox(this);
    detail->setObjectName(QStringLiteral("GroupBox1"));
    m_userName = makeEdit(QStringLiteral("cxTextEdit2"), detail);
    m_trueName = makeEdit(QStringLiteral("cxTextEdit3"), detail);
    m_telephone = makeEdit(QStringLiteral("cxTextEdit5"), detail);
    m_role = new QComboBox(detail);
    m_role->setObjectName(QStringLiteral("cxComboBox3"));
    // copyRow() selects the role by text, so these three names must match the stored PopeName
    // values for the combo to follow the row.
    m_role->addItems({RoleOperator, RoleAdministrator, RoleReadOnly});
    m_email = makeEdit(QStringLiteral("cxTextEdit4"), detail);
    m_password = makeEdit(QStringLiteral("RzEdit1"), detail);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(MaxPasswordLength);
    m_passwordButton = makeButton(QStringLiteral("cxButton4"), QStringLiteral("Save"), detail);
    // Hidden until applyRowRules(), an edit or the constructor's role check shows it.
    m_passwordButton->hide();
    auto *grid = new QGridLayout(detail);
    auto addField = [grid, detail](int row, int column, const QString &label, QWidget *field) {
        grid->addWidget(new QLabel(label, detail), row, column * 2);
        grid->addWidget(field, row, column * 2 + 1);
    };
    addField(0, 0, QStringLiteral("User name:"), m_userName);
    addField(0, 1, QStringLiteral("True name:"), m_trueName);
    addField(1, 0, QStringLiteral("Telephone:"), m_telephone);
    addField(1, 1, QStringLiteral("Popedom:"), m_role);
    addField(2, 0, QStringLiteral("Email\uFF1A"), m_email);
    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_password, 1);
    passwordRow->addWidget(m_passwordButton);
    grid->addWidget(new QLabel(QStringLiteral("Password:"), detail), 2, 2);
    grid->addLayout(passwordRow, 2, 3);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(tools);
    layout->addWidget(detail);

    connect(m_query, &QPushButton::clicked, this, &TFuser::queryClicked);
    connect(m_all, &QPushButton::clicked, this, &TFuser::allClicked);
    connect(m_new, &QPushButton::clicked, this, &TFuser::newOrCancelClicked);
    connect(m_edit, &QPushButton::clicked, this, &TFuser::editOrSaveClicked);
    connect(m_delete, &QPushButton::clicked, this, &TFuser::deleteClicked);
    connect(m_passwordButton, &QPushButton::clicked, this, &TFuser::passwordClicked);
    // selectRow() and deleteClicked() call the same handler, so a selection made in code gets the
    // same fields and button rules as a click.
    connect(m_list, &QTableWidget::cellClicked, this, [this](int row, int) { rowClicked(row); });

    // Show: every user, the current user's row, the role's limits.
    load({});
    // Fills the fields from the logged-on user's row and applies its row rules; the role check
    // below then overrides Edit, Delete and the password button.
    selectRow(m_main.selection().CurrentUser.UserName);
    if (role() != RoleAdministrator) {
        m_edit->setEnabled(false);
        m_delete->setEnabled(false);
        // For a non-administrator: an operator keeps the password button, a read-only user loses
        // it.
        m_passwordButton->setVisible(role() != RoleReadOnly);
    }
    m_newMode = false;
    setFieldsEditable(false, false);
}

QString TFuser::role() const
{
    return m_main.selection().CurrentUser.PopeName;
}

bool TFuser::ownName(const QString &name) const
{
    // Only the given name is trimmed, and letter case is ignored: "ADMIN " matches a current user
    // "admin".
    return name.trimmed().compare(m_main.selection().CurrentUser.UserName, Qt::CaseInsensitive) == 0;
}

QString TFuser::rowName(int row) const
{
    const QTableWidgetItem *item = m_list->item(row, ColumnName);
    return item ? item->text() : QString();
}

void TFuser::load(const QString &userName)
{
    const auto rows = listUsers(m_main.database(), userName);
    // The list is cleared before the result is checked, so a failed query leaves it empty after
    // the error box.
    m_list->setRowCount(0);
    if (!rows) {
        m_main.showMessage(MessageKind::Error, rows.error().text);
        return;
    }
    m_list->setRowCount(rows->size());
    const QStringList columns = {QStringLiteral("UserName"), QStringLiteral("TrueName"), QStringLiteral("PopeName"),
                                 QStringLiteral("Telephone"), QStringLiteral("Email")};
    for (int row = 0; row < rows->size(); ++row) {
        for (int column = 0; column < ColumnCount; ++column)
            m_list->setItem(row, column, new QTableWidgetItem(rows->at(row).text(columns.at(column))));
    }
}

void TFuser::selectRow(const QString &userName)
{
    for (int row = 0; row < m_list->rowCount(); ++row) {
        // Case-insensitive; with no match the selection and the fields stay as they were.
        if (rowName(row).compare(userName, Qt::CaseInsensitive) == 0) {
            m_list->selectRow(row);
            rowClicked(row);
            return;
        }
    }
}

void TFuser::copyRow(int row)
{
    auto cell = [this, row](int column) {
        const QTableWidgetItem *item = m_list->item(row, column);
        return item ? item->text() : QString();
    };
    m_userName->setText(cell(ColumnName));
    m_trueName->setText(cell(ColumnTrueName));
    m_role->setCurrentText(cell(ColumnRole));
    m_telephone->setText(cell(ColumnTelephone));
    m_email->setText(cell(ColumnEmail));
    // The stored hash is never shown.
    m_password->clear();
}

void TFuser::applyRowRules(int row)
{
    const QString name = rowName(row);
    const QString rowRole = m_list->item(row, ColumnRole) ? m_list->item(row, ColumnRole)->text() : QString();
    // The own row comes first, so even an administrator can never delete themself but always
    // reaches their own password. An operator may delete only read-only users, and a read-only
    // user nobody.
    if (ownName(name)) {
        m_delete->setEnabled(false);
        m_passwordButton->show();
    } else if (role() == RoleAdministrator) {
        m_delete->setEnabled(true);
        m_passwordButton->show();
    } else if (role() == RoleOperator) {
        m_delete->setEnabled(rowRole == RoleReadOnly);
        m_passwordButton->hide();
    } else {
        m_delete->setEnabled(false);
        m_passwordButton->hide();
    }
}

void TFuser::rowClicked(int row)
{
    // Out-of-range rows and clicks while a change is in progress are ignored; the list is disabled
    // then, so typed fields are not overwritten.
    if (row < 0 || row >= m_list->rowCount() || !m_list->isEnabled())
        return;
    copyRow(row);
    applyRowRules(row);
}

void TFuser::setFieldsEditable(bool editable, bool password)
{
    for (QLineEdit *edit : {m_userName, m_trueName, m_telephone, m_email})
        edit->setReadOnly(!editable);
    m_role->setEnabled(editable);
    // The password has its own flag: only a new user is given one here (New passes true, Edit
    // false).
    m_password->setReadOnly(!password);
}

void TFuser::setCaptions(Caption captions)
{
    // The captions double as the mode: newOrCancelClicked() and editOrSaveClicked() branch on the
    // button text, so these strings must match the ones compared there.
    m_new->setText(captions == Caption::Viewing ? QStringLiteral("New") : QStringLiteral("Cancel"));
    m_edit->setText(captions == Caption::Viewing ? QStringLiteral("Edit") : QStringLiteral("Save"));
}

void TFuser::queryClicked()
{
    const QString name = m_search->text().trimmed();
    // An empty search does nothing; All lists every user.
    if (!name.isEmpty())
        load(name);
}

void TFuser::allClicked()
{
    load({});
}

void TFuser::newOrCancelClicked()
{
    if (m_new->text() == QLatin1String("Cancel")) {
        cancel();
        return;
    }
    m_newMode = true;
    m_editing = false;
    setFieldsEditable(true, true);
    for (QLineEdit *edit : {m_userName, m_trueName, m_telephone, m_email, m_password})
        edit->clear();
    // A new user starts as Administrator, except that an operator below gets Read-only and cannot
    // change it.
    m_role->setCurrentText(RoleAdministrator);
    // Disabled so rowClicked() ignores clicks while the new user is typed.
    m_list->setEnabled(false);
    m_passwordButton->hide();
    m_delete->setEnabled(false);
    setCaptions(Caption::Changing);
    if (role() == RoleOperator) {
        m_role->setCurrentText(RoleReadOnly);
        m_role->setEnabled(false);
        // The constructor disabled Edit for an operator; it is enabled so the operator can press
        // Save. For a read-only user Save stays disabled.
        m_edit->setEnabled(true);
    }
    m_userName->setFocus(Qt::OtherFocusReason);
}

void TFuser::cancel()
{
    const int row = m_list->currentRow();
    // After New, the current row is copied back into the cleared fields; with no rows or no
    // current row the fields stay as typed.
    if (m_newMode && m_list->rowCount() > 0 && row >= 0) {
        copyRow(row);
        m_delete->setEnabled(!ownName(rowName(row)) && role() == RoleAdministrator);
    } else if (m_editing) {
        m_delete->setEnabled(!ownName(m_userName->text()) && role() == RoleAdministrator);
    }
    backToViewing();
}

void TFuser::backToViewing()
{
    m_newMode = false;
    m_editing = false;
    setFieldsEditable(false, false);
    m_passwordButton->hide();
    // In viewing mode Edit belongs to administrators only, whatever the row rules gave.
    m_edit->setEnabled(role() == RoleAdministrator);
    m_list->setEnabled(true);
    setCaptions(Caption::Viewing);
}

void TFuser::editOrSaveClicked()
{
    if (m_edit->text() == QLatin1String("Save")) {
        save();
        return;
    }
    // An empty user-name field means no row was copied in, e.g. after deleting the last row.
    if (m_userName->text().isEmpty()) {
        m_main.showMessage(MessageKind::Warning, QStringLiteral("Please select a line"));
        return;
    }
    m_newMode = false;
    m_editing = true;
    setFieldsEditable(true, false);
    // Nobody changes their own role.
    m_role->setEnabled(!ownName(m_userName->text()));
    m_list->setEnabled(false);
    m_delete->setEnabled(false);
    m_passwordButton->show();
    // The name before editing is the key updateUser() changes and the name a case-only rename is
    // compared with.
    m_editedName = m_userName->text();
    setCaptions(Caption::Changing);
}

void TFuser::save()
{
    // Checks the role combo, so an operator can neither create an administrator nor set that role
    // on an edit.
    if (role() == RoleOperator && m_role->currentText() == RoleAdministrator) {
        m_main.showMessage(MessageKind::Warning, QStringLiteral("You do not have permission to!"));
        return;
    }
    const QString name = m_userName->text().trimmed();
    if (name.isEmpty()) {
        m_main.showMessage(MessageKind::Warning, QStringLiteral("The user name cannot be empty!"));
        m_userName->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Only a new user is given a password here; an edit never changes one.
    if (m_newMode && m_password->text().trimmed().isEmpty()) {
        m_main.showMessage(MessageKind::Warning, QStringLiteral("The user password can not be empty!"));
        m_password->setFocus(Qt::OtherFocusReason);
        return;
    }
    Database &database = m_main.database();
    // Apart from failure, the lookup gives the row with this name or none; both branches below use
    // it to refuse a duplicate name.
    const auto existing = findUser(database, name);
    if (!existing) {
        m_main.showMessage(MessageKind::Error, existing.error().text);
        return;
    }
    const UserAccount account{name, m_trueName->text().trimmed(), m_role->currentText().trimmed(),
                              m_telephone->text().trimmed(), m_email->text().trimmed()};
    if (m_newMode) {
        if (existing.value()) {
            m_main.showMessage(MessageKind::Warning, QStringLiteral("This user name already exists!"));
            m_userName->clear();
            m_userName->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The trimmed password is hashed and only the hash is stored; "  abc " becomes the hash of
        // "abc", and TFModifyPw trims the same way before verifying.
        const auto hash = hashPassword(m_password->text().trimmed());
        if (!hash) {
            m_main.showMessage(MessageKind::Error, QStringLiteral("The password could not be protected; nothing was saved."));
            return;
        }
        const auto inserted = insertUser(database, account, *hash);
        if (!inserted) {
            m_main.showMessage(MessageKind::Error, inserted.error().text);
            return;
        }
    } else {
        // Another row with the new name: the edited row itself (a change of letter case) is not one.
        if (existing.value() &&
            existing.value()->text(u"UserName").compare(m_editedName, Qt::CaseInsensitive) != 0) {
            m_main.showMessage(MessageKind::Warning, QStringLiteral("This user name already exists!"));
            m_userName->setText(m_editedName);
            return;
        }
        const auto updated = updateUser(database, m_editedName, account);
        if (!updated) {
            m_main.showMessage(MessageKind::Error, updated.error().text);
            return;
        }
        // When the logged-on user renamed themself, the main window is given the new name.
        if (ownName(m_editedName))
            m_main.renameCurrentUser(name);
    }
    m_main.showMessage(MessageKind::Information, QStringLiteral("Successfully saved!"));
    load({});
    selectRow(name);
    m_password->clear();
    backToViewing();
    // selectRow() above ran while the list was still disabled, so rowClicked() returned at once.
    // The fields keep the saved text, and Delete is set here instead: enabled only for an
    // administrator on another user's row.
    m_delete->setEnabled(!ownName(name) && role() == RoleAdministrator);
}

void TFuser::deleteClicked()
{
    // Nothing to delete in an empty list.
    if (m_list->rowCount() == 0)
        return;
    if (m_userName->text().isEmpty()) {
        m_main.showMessage(MessageKind::Warning, QStringLiteral("Please select a line!"));
        return;
    }
    if (!m_main.askYesNo(QStringLiteral("Are you sure you want to delete the user?")))
        return;
    // The row removed is the list's current row, read after the question; the name comes from the
    // list, not the edit field.
    const int row = m_list->currentRow();
    const QString name = rowName(row);
    const auto deleted = deleteUser(m_main.database(), name);
    if (!deleted) {
        m_main.showMessage(MessageKind::Error, deleted.error().text);
        return;
    }
    m_list->removeRow(row);
    if (m_list->rowCount() > 0) {
        // Keeps the index, or the new last row: deleting index 4 of five rows leaves four and
        // selects index 3.
        const int next = qMin(row, m_list->rowCount() - 1);
        m_list->selectRow(next);
        // The next row gets the same rules as a click on it: an operator may then delete only a
        // read-only user, whatever row follows.
        rowClicked(next);
    } else {
        for (QLineEdit *edit : {m_userName, m_trueName, m_telephone, m_email, m_password})
            edit->clear();
        m_delete->setEnabled(false);
    }
}

void TFuser::passwordClicked()
{
    // The dialog works on the name in the detail field, which is another user's when an
    // administrator picked another row; it still asks for that user's old password.
    TFModifyPw dialog(m_main, m_userName->text().trimmed());
    // The result is not used; TFModifyPw reports success and failure in its own boxes.
    m_main.execDialog(dialog);
}

// ---- TFModifyPw --------------------------------------------------------------------------------

TFModifyPw::TFModifyPw(TMainform &mainWindow, const QString &userName)
    : QDialog(&mainWindow), m_main(mainWindow), m_userName(userName)
{
    setObjectName(QStringLiteral("TFModifyPw"));
    setWindowTitle(QStringLiteral("Change password"));
    setFixedSize(313, 236);
    setModal(true);

    // The label names the logged-on user, which need not be m_userName, whose password is changed.
    auto *current = new QLabel(QStringLiteral("Current user:") + m_main.selection().CurrentUser.UserName, this);
    current->setObjectName(QStringLiteral("Label1"));
    m_old = makeEdit(QStringLiteral("RzEdit4"), this);
    m_new = makeEdit(QStringLiteral("RzEdit2"), this);
    m_confirm = makeEdit(QStringLiteral("RzEdit3"), this);
    for (QLineEdit *edit : {m_old, m_new, m_confirm})
        edit->setEchoMode(QLineEdit::Password);
    // Only the new and confirmation fields are limited; the old password is checked as typed.
    m_new->setMaxLength(MaxPasswordLength);
    m_confirm->setMaxLength(MaxPasswordLength);
    auto *change = makeButton(QStringLiteral("cxButton3"), QStringLiteral("Change"), this);
    auto *cancel = makeButton(QStringLiteral("cxButton4"), QStringLiteral("Cancel"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Old password:"), m_old);
    form->addRow(QStringLiteral("New password:"), m_new);
    form->addRow(QStringLiteral("Confirm password:"), m_confirm);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(change);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(current);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(change, &QPushButton::clicked, this, &TFModifyPw::changeClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFModifyPw::changeClicked()
{
    Database &database = m_main.database();
    // The user is looked up again at click time, so the old password is checked against the hash
    // stored now.
    const auto found = findUser(database, m_userName);
    if (!found) {
        m_main.showMessage(MessageKind::Error, found.error().text);
        return;
    }
    if (!found.value()) {
        // The user is gone: nothing to change.
        reject();
        return;
    }
    const Row &row = *found.value();
    // The old password is trimmed before verifying, as a new one is before hashing, so surrounding
    // spaces never count.
    if (!verifyPassword(m_old->text().trimmed(), row.text(u"UserPsw"))) {
        m_main.showMessage(MessageKind::Error, QStringLiteral("The old password is incorrect!"));
        m_old->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString newPassword = m_new->text().trimmed();
    if (newPassword.isEmpty()) {
        m_main.showMessage(MessageKind::Error, QStringLiteral("The new password cannot be empty!"));
        m_new->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (newPassword != m_confirm->text().trimmed()) {
        m_main.showMessage(MessageKind::Error, QStringLiteral("The new password and confirm password does not match"));
        // On a mismatch both new fields are cleared and the old one is kept.
        m_new->clear();
        m_confirm->clear();
        m_new->setFocus(Qt::OtherFocusReason);
        return;
    }
    const auto hash = hashPassword(newPassword);
    if (!hash) {
        m_main.showMessage(MessageKind::Error, QStringLiteral("The password could not be protected; nothing was changed."));
        return;
    }
    // Uses the name as the database spells it, which may differ in letter case from the name
    // passed in.
    const auto updated = setUserPasswordHash(database, row.text(u"UserName"), *hash);
    if (!updated) {
        m_main.showMessage(MessageKind::Error, updated.error().text);
        return;
    }
    CurUserInfoRecord &current = m_main.selection().CurrentUser;
    // When the logged-on user changed their own password, the in-memory hash is kept equal to the
    // stored one.
    if (current.UserName.compare(row.text(u"UserName"), Qt::CaseInsensitive) == 0)
        current.UserPsw = *hash;
    m_main.showMessage(MessageKind::Information, QStringLiteral("Password updated successfully!"));
    accept();
}

} // namespace rm
