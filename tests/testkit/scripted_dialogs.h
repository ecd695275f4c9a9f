#pragma once
// Scripted stand-ins for the operator in front of message boxes, file dialogs and modal
// dialogs: they record what the station showed and answer from a queue, never blocking.
//
//   ScriptedMessageBoxes   records every box (kind and text) and every question; a question
//                          takes the next queued answer (No when none is queued).
//   ScriptedFileDialogs    records every caption, folder and filter list; answers the
//                          next queued file name ("" - cancelled - when none is queued) and,
//                          in a save dialog, the chosen filter.
//   ScriptedDialogRunner   runs a modal dialog: shows it (not modally), hands it to the next
//                          queued handler, which fills boxes and clicks buttons; a dialog the
//                          handler left open is rejected. A dialog with no handler queued is
//                          recorded in unexpected() and rejected.
//
// Thread: GUI thread only.

#include "app/windows/file_dialogs.h"
#include "engine/message_boxes.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QQueue>
#include <QStringList>

#include <functional>

namespace rm::test {

class ScriptedMessageBoxes final : public MessageBoxes
{
public:
    struct Shown
    {
        MessageKind kind;
        QString text;
    };

    void showMessage(MessageKind kind, const QString &text) override;
    bool askYesNo(const QString &text) override;

    // Answers for the next questions, in order.
    void answerNext(bool yes) { m_answers.enqueue(yes); }

    const QList<Shown> &shown() const { return m_shown; }
    const QStringList &questions() const { return m_questions; }
    // Every text in order, boxes and questions alike.
    const QStringList &texts() const { return m_texts; }
    bool contains(const QString &text) const { return m_texts.contains(text); }
    QString last() const { return m_texts.isEmpty() ? QString() : m_texts.last(); }
    // Called after every box or question (a test may act inside the "modal" moment).
    std::function<void(const QString &text)> onShown;
    void clear();

private:
    QList<Shown> m_shown;
    QStringList m_questions;
    QStringList m_texts;
    QQueue<bool> m_answers;
};

class ScriptedFileDialogs final : public FileDialogs
{
public:
    QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filters, QString *selectedFilter = nullptr) override;

    void answerNext(const QString &fileName) { m_answers.enqueue(fileName); }
    // The filter the operator picks in the save dialogs from now on (empty: the first offered).
    void chooseFilter(const QString &filter) { m_filter = filter; }
    const QStringList &captions() const { return m_captions; }
    // The folders the station proposed, in order.
    const QStringList &folders() const { return m_folders; }
    // The ";;"-separated filter lists the dialogs offered, in order.
    const QStringList &filterLists() const { return m_filterLists; }

private:
    QString next();
    QStringList m_captions;
    QStringList m_folders;
    QStringList m_filterLists;
    QString m_filter;
    QQueue<QString> m_answers;
};

class ScriptedDialogRunner
{
public:
    using Handler = std::function<void(QDialog &)>;

    int run(QDialog &dialog);
    void next(Handler handler) { m_handlers.enqueue(std::move(handler)); }
    int pending() const { return static_cast<int>(m_handlers.size()); }
    // objectNames of the dialogs that were run, in order, and of those that came unasked.
    const QStringList &ran() const { return m_ran; }
    const QStringList &unexpected() const { return m_unexpected; }

private:
    QQueue<Handler> m_handlers;
    QStringList m_ran;
    QStringList m_unexpected;
};

} // namespace rm::test
