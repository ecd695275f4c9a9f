#include "app/windows/progress_window.h"

#include <QProgressBar>

namespace rm {

ProgressWindow::ProgressWindow(QWidget *mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint),
      m_mainWindow(mainWindow), m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("TFprogress"));
    setWindowTitle(QStringLiteral("Processing"));
    setModal(false);
    setFixedSize(355, 62);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setGeometry(24, 19, 307, 20);
    m_bar->setRange(0, 30);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
}

void ProgressWindow::resetBar(int maximum)
{
    m_bar->setRange(0, qMax(0, maximum));
    m_bar->setValue(0);
}

void ProgressWindow::showOverMainWindow()
{
    if (m_mainWindow) {
        const QRect over = m_mainWindow->frameGeometry();
        move(over.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}

void ProgressWindow::step()
{
    if (m_bar->value() >= m_bar->maximum())
        return;
    // The bar would repaint itself at once for every step (an answer steps once per object, all
    // in one event); with updates off for the change it is painted once, on the next turn of the
    // event loop, with the last position.
    m_bar->setUpdatesEnabled(false);
    m_bar->setValue(m_bar->value() + 1);
    m_bar->setUpdatesEnabled(true);
}

} // namespace rm
