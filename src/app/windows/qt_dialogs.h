#pragma once
// The message boxes and file dialogs of the windowed station: QMessageBox and QFileDialog,
// parented by the modal dialog in front (so a box raised from a dialog stays above it) or else
// by the main window. Titles name the station.
//
// Thread: GUI thread only. Both run a modal loop.

#include "app/windows/file_dialogs.h"
#include "engine/message_boxes.h"

class QWidget;

namespace rm {

// The station's title: the main window's caption and the title line of the login dialog.
inline const QString StationTitle = QStringLiteral("Repeater Monitoring Station");

class QtMessageBoxes final : public MessageBoxes
{
public:
    explicit QtMessageBoxes(QWidget *mainWindow) : m_mainWindow(mainWindow) {}
    void showMessage(MessageKind kind, const QString &text) override;
    bool askYesNo(const QString &text) override;

private:
    QWidget *m_mainWindow;
};

class QtFileDialogs final : public FileDialogs
{
public:
    QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filters, QString *selectedFilter = nullptr) override;
};

// The widget a modal box should stand over: the active modal widget, else `fallback`.
QWidget *boxParent(QWidget *fallback);

} // namespace rm
