#pragma once
// TFprogress: the small window shown while the station waits for a unit's answer. Caption
// "Processing" until a command sets its own; ProgressBar1 307 x 20 at (24, 19), 0 to 30 at
// creation. Never modal: the main window stays usable; centred over the main window each time
// it shows. The bar never goes past its maximum.
//
// Thread: GUI thread only.

#include <QDialog>

class QProgressBar;

namespace rm {

class ProgressWindow final : public QDialog
{
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget *mainWindow);

    void setCaption(const QString &caption) { setWindowTitle(caption); }
    // Position 0 and the given maximum.
    void resetBar(int maximum);
    // Shows the window (not modal) centred over the main window.
    void showOverMainWindow();
    // One step while the position is below the maximum.
    void step();

    QProgressBar *bar() const { return m_bar; }

private:
    QWidget *m_mainWindow;
    QProgressBar *m_bar;
};

} // namespace rm
