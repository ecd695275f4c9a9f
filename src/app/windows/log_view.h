#pragma once
// Memo1, the log below the pages: read-only, no wrapping, both scroll bars, pop-up menu
// PopupMenu1 with "Clear" and "Select All".
//
// Bounded: it keeps the newest MaxLines lines. Lines are not painted one by one (each costs the
// GUI thread about a millisecond and a flood of reports would freeze the window); they are
// collected and added together at most FlushIntervalMs later, in the order they came. Lines
// beyond the cap that would only be pushed out again are dropped before they are painted.
//
// Thread: GUI thread only.

#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

class QMenu;

namespace rm {

class LogView final : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int MaxLines = 5000;
    static constexpr int FlushIntervalMs = 50;

    explicit LogView(QWidget *parent = nullptr);

    // Adds one line (shown within FlushIntervalMs).
    void appendLine(const QString &line);
    // Adds the collected lines now.
    void flush();
    // The lines shown, pending ones included (flushes first).
    QStringList lines();
    // "Clear": empties the log, pending lines included.
    void clearLog();

    QMenu *popupMenu() const { return m_popup; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QStringList m_pending;
    QTimer m_flushTimer;
    QMenu *m_popup;
};

} // namespace rm
