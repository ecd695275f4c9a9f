/*
 * Runs the frameless log-on dialog used both at start and to lock the station. The Purpose decides
 * what leaving without a log-on does: at start, Cancel, Escape and closing the window reject
 * without an exit request; during a lock they are ignored, so only Log on or Exit end the dialog.
 * Log on and Exit both check the user with checkUser against the database. Log on hands the stored
 * hash, role and email to the main window; Exit sets the main window's exit request and rejects.
 */
#include "app/windows/login_dialog.h"

#include "app/windows/main_window.h"
#include "app/windows/qt_dialogs.h"
#include "store/password.h"
#include "store/user_statements.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace rm {

TFLogin::TFLogin(TMainform &mainWindow, Purpose purpose, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_main(mainWindow), m_purpose(purpose),
      m_userName(new QLineEdit(this)), m_password(new QLineEdit(this)), m_role(new QComboBox(this)),
      m_logOn(new QPushButton(QStringLiteral("Log on"), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      m_exit(new QPushButton(QStringLiteral("Exit"), this))
{
    setObjectName(QStringLiteral("TFLogin"));
    setWindowTitle(StationTitle);
    // A fixed size with absolute geometries: no layout is used, so any moved widget needs its
    // coordinates changed by hand.
    setFixedSize(378, 228);
    setModal(true);

    auto *title = new QLabel(StationTitle, this);
    title->setObjectName(QStringLiteral("LabelTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white;"));
    title->setGeometry(10, 14, 358, 34);

    auto label = [this](const QString &text, int y) {
        auto *shown = new QLabel(text, this);
        shown->setStyleSheet(QStringLiteral("color: white;"));
        shown->setGeometry(50, y, 90, 24);
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    };
    label(QStringLiteral("User Name:"), 66);
    label(QStringLiteral("Password:"), 98);
    label(QStringLiteral("Popedom:"), 130);

    m_userName->setObjectName(QStringLiteral("RzEdit2"));
    m_userName->setGeometry(150, 66, 170, 24);
    m_password->setObjectName(QStringLiteral("RzEdit1"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setGeometry(150, 98, 170, 24);
    m_role->setObjectName(QStringLiteral("RzComboBox1"));
    // Editable, so a typed role is compared exactly, case included, with the stored PopeName.
    m_role->setEditable(true);
    m_role->addItems({RoleOperator, RoleAdministrator, RoleReadOnly});
    m_role->setGeometry(150, 130, 170, 24);

    // "Cancel" lies under "Log on" and is reached only by the keyboard.
    m_cancel->setObjectName(QStringLiteral("cxButton3"));
    m_cancel->setGeometry(90, 178, 90, 28);
    m_logOn->setObjectName(QStringLiteral("cxButton1"));
    m_logOn->setGeometry(90, 178, 90, 28);
    // Raised so that Log on sits above Cancel, which shares its rectangle.
    m_logOn->raise();
    m_exit->setObjectName(QStringLiteral("cxButton2"));
    m_exit->setGeometry(198, 178, 90, 28);
    for (QPushButton *button : {m_logOn, m_cancel, m_exit}) {
        button->setAutoDefault(false);
        // No default button: Enter acts only through the two line edits' returnPressed, and Enter
        // in the role box does nothing.
        button->setDefault(false);
    }
    setTabOrder(m_userName, m_password);
    setTabOrder(m_password, m_role);
    setTabOrder(m_role, m_logOn);
    setTabOrder(m_logOn, m_cancel);
    setTabOrder(m_cancel, m_exit);

    // A lock ends only by a log-on or the exit.
    m_cancel->setEnabled(m_purpose == Purpose::Start);

    connect(m_userName, &QLineEdit::returnPressed, this, &TFLogin::logOnClicked);
    connect(m_password, &QLineEdit::returnPressed, this, &TFLogin::logOnClicked);
    connect(m_logOn, &QPushButton::clicked, this, &TFLogin::logOnClicked);
    connect(m_exit, &QPushButton::clicked, this, &TFLogin::exitClicked);
    connect(m_cancel, &QPushButton::clicked, this, &TFLogin::cancelClicked);

    // Centred on the desktop.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TFLogin::prefill(const QString &userName, const QString &role)
{
    m_userName->setText(userName);
    m_role->setCurrentText(role);
}

void TFLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Cleared on every show, so a lock opened again always asks for the password anew.
    m_password->clear();
    m_userName->setFocus(Qt::OtherFocusReason);
}

void TFLogin::paintEvent(QPaintEvent *event)
{
    (void)event;
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, QColor(38, 84, 150));
    gradient.setColorAt(1.0, QColor(12, 34, 72));
    painter.fillRect(rect(), gradient);
}

bool TFLogin::checkUser(const QString &popedomErrorText, QString *storedHash, QString *role, QString *email)
{
    // Checks in order: database error, unknown user (name cleared), role mismatch (nothing
    // cleared), wrong password (password cleared). The outputs are written only when every check
    // passes.
    const QString name = m_userName->text().trimmed();
    const auto found = findUser(m_main.database(), name);
    if (!found) {
        m_main.showMessage(MessageKind::Error, found.error().text);
        return false;
    }
    if (!found.value()) {
        m_main.showMessage(MessageKind::Error, QStringLiteral("The user does not exist!"));
        m_userName->clear();
        m_userName->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const Row &row = *found.value();
    if (row.text(u"PopeName") != m_role->currentText()) {
        m_main.showMessage(MessageKind::Error, popedomErrorText);
        return false;
    }
    // The typed password is trimmed before it is checked against the stored UserPsw value.
    if (!verifyPassword(m_password->text().trimmed(), row.text(u"UserPsw"))) {
        m_main.showMessage(MessageKind::Error, QStringLiteral("Wrong password!"));
        m_password->clear();
        m_password->setFocus(Qt::OtherFocusReason);
        return false;
    }
    *storedHash = row.text(u"UserPsw");
    *role = row.text(u"PopeName");
    *email = row.text(u"Email");
    return true;
}

void TFLogin::logOnClicked()
{
    QString hash, role, email;
    // Log on and Exit pass different role-error texts: "Popedom Error" here, "Popedom Error!" for
    // Exit.
    if (!checkUser(QStringLiteral("Popedom Error"), &hash, &role, &email))
        return;
    m_loggedOn = true;
    m_main.logOn(m_userName->text().trimmed(), hash, role, email);
    accept();
}

void TFLogin::exitClicked()
{
    QString hash, role, email;
    if (!checkUser(QStringLiteral("Popedom Error!"), &hash, &role, &email))
        return;
    // Exit also needs a valid user, role and password before the program is asked to end.
    m_main.setExitRequested(true);
    // done() rather than reject(), because reject() is overridden and ignores the request during a
    // lock.
    done(QDialog::Rejected);
}

void TFLogin::cancelClicked()
{
    if (m_purpose == Purpose::Lock)
        return;
    // Cancel at start rejects with the exit request cleared.
    m_main.setExitRequested(false);
    done(QDialog::Rejected);
}

void TFLogin::reject()
{
    // Escape: at start it ends the program like "Cancel"; a lock ignores it.
    if (m_purpose == Purpose::Lock)
        return;
    cancelClicked();
}

void TFLogin::closeEvent(QCloseEvent *event)
{
    // A lock is not closed from outside; at start the close is "Cancel" (QDialog calls reject()).
    if (m_purpose == Purpose::Lock && !m_main.shuttingDown()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace rm
