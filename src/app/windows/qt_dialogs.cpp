/*
 * Implements the station's message boxes and file dialogs on QMessageBox and QFileDialog. Each box
 * maps the message kind to an icon and turns carriage returns into line breaks. It shows the text
 * as plain text and stands over the active modal widget, or else the main window. The file dialogs
 * hand their arguments straight to the static QFileDialog calls.
 */
#include "app/windows/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace rm {

namespace {

// Information, and any kind the switch does not list, ends at the information icon after the
// switch.
QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Information:
        break;
    }
    return QMessageBox::Information;
}

// A "\r" inside a text is a line break of the box.
QString boxText(const QString &text)
{
    QString shown = text;
    // The "\r\n" pair is replaced first so it gives one break, not two: "a\r\nb" becomes "a\nb"
    // rather than "a\n\nb".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

} // namespace

QWidget *boxParent(QWidget *fallback)
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return fallback;
}

void QtMessageBoxes::showMessage(MessageKind kind, const QString &text)
{
    QMessageBox box(iconOf(kind), StationTitle, boxText(text), QMessageBox::Ok, boxParent(m_mainWindow));
    // Plain text, so a message holding "<" or "&" is shown as typed, not read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtMessageBoxes::askYesNo(const QString &text)
{
    QMessageBox box(QMessageBox::Question, StationTitle, boxText(text), QMessageBox::Yes | QMessageBox::No,
                    boxParent(m_mainWindow));
    box.setTextFormat(Qt::PlainText);
    // No is the default, so pressing Enter alone never confirms.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString QtFileDialogs::openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                    const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString QtFileDialogs::saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                    const QString &filters, QString *selectedFilter)
{
    return QFileDialog::getSaveFileName(parent, caption, folder, filters, selectedFilter);
}

} // namespace rm
