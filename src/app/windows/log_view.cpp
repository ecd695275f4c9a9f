/*
 * Shows the station log in a capped plain-text view fed through a pending list. appendLine queues
 * a line and starts a single-shot timer. flush, run by that timer or by lines(), appends all
 * queued lines as one text. clearLog empties both the queue and the view, and the context menu
 * offers it together with Select All.
 */
#include "app/windows/log_view.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>

namespace rm {

LogView::LogView(QWidget *parent) : QPlainTextEdit(parent), m_popup(new QMenu(this))
{
    setObjectName(QStringLiteral("Memo1"));
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // The document itself drops its oldest blocks once there are more than MaxLines.
    setMaximumBlockCount(MaxLines);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUndoRedoEnabled(false);

    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *clear = m_popup->addAction(QStringLiteral("Clear"), this, &LogView::clearLog);
    clear->setObjectName(QStringLiteral("N1"));
    QAction *selectAll = m_popup->addAction(QStringLiteral("Select All"), this, &QPlainTextEdit::selectAll);
    selectAll->setObjectName(QStringLiteral("N2"));

    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(FlushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &LogView::flush);
}

void LogView::appendLine(const QString &line)
{
    m_pending.append(line);
    // Lines that the cap would push out again before anyone saw them are not kept.
    if (m_pending.size() > MaxLines)
        m_pending.remove(0, m_pending.size() - MaxLines);
    // Started only when idle, so a steady flood of lines is still shown every 50 ms instead of
    // each new line postponing the flush.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void LogView::flush()
{
    m_flushTimer.stop();
    if (m_pending.isEmpty())
        return;
    // Keep the view at the end only when it was there (the operator may be reading older lines).
    QScrollBar *bar = verticalScrollBar();
    // Measured before the append, which moves the maximum.
    const bool atEnd = bar->value() >= bar->maximum();
    const QString text = m_pending.join(QLatin1Char('\n'));
    m_pending.clear();
    appendPlainText(text);
    if (atEnd)
        bar->setValue(bar->maximum());
}

QStringList LogView::lines()
{
    flush();
    QStringList shown;
    // An empty document still holds one empty block; without this check lines() would return one
    // empty string.
    if (document()->isEmpty())
        return shown;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
        shown.append(block.text());
    return shown;
}

void LogView::clearLog()
{
    m_pending.clear();
    // Stopped so that the timer does not fire a flush that has nothing to add.
    m_flushTimer.stop();
    clear();
}

void LogView::contextMenuEvent(QContextMenuEvent *event)
{
    m_popup->exec(event->globalPos());
}

} // namespace rm
