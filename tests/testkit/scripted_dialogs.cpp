/*
 * Each scripted call first records what the station asked, then answers from its queue, or with a
 * default when the queue is empty: No for a question, an empty file name for a file dialog,
 * Rejected for a modal dialog.
 */
#include "testkit/scripted_dialogs.h"

namespace rm::test {

void ScriptedMessageBoxes::showMessage(MessageKind kind, const QString &text)
{
    m_shown.append({kind, text});
    m_texts.append(text);
    // onShown runs after the text is recorded, so a callback already finds it in texts() and
    // last().
    if (onShown)
        onShown(text);
}

bool ScriptedMessageBoxes::askYesNo(const QString &text)
{
    m_questions.append(text);
    m_texts.append(text);
    // With nothing queued, the question is answered No.
    const bool yes = m_answers.isEmpty() ? false : m_answers.dequeue();
    if (onShown)
        onShown(text);
    return yes;
}

void ScriptedMessageBoxes::clear()
{
    m_shown.clear();
    m_questions.clear();
    m_texts.clear();
}

QString ScriptedFileDialogs::next()
{
    return m_answers.isEmpty() ? QString() : m_answers.dequeue();
}

QString ScriptedFileDialogs::openFileName(QWidget *, const QString &caption, const QString &folder,
                                          const QString &filter)
{
    m_captions.append(caption);
    m_folders.append(folder);
    m_filterLists.append(filter);
    return next();
}

QString ScriptedFileDialogs::saveFileName(QWidget *, const QString &caption, const QString &folder,
                                          const QString &filters, QString *selectedFilter)
{
    m_captions.append(caption);
    m_folders.append(folder);
    m_filterLists.append(filters);
    if (selectedFilter)
        *selectedFilter = m_filter.isEmpty() ? filters.section(QStringLiteral(";;"), 0, 0) : m_filter;
    return next();
}

int ScriptedDialogRunner::run(QDialog &dialog)
{
    m_ran.append(dialog.objectName());
    if (m_handlers.isEmpty()) {
        m_unexpected.append(dialog.objectName());
        return QDialog::Rejected;
    }
    const Handler handler = m_handlers.dequeue();
    // The result is preset to Rejected, so a handler that only closes the dialog, or does nothing,
    // still yields Rejected.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    handler(dialog);
    // A dialog the handler left open is closed here through done, which also makes its result
    // Rejected.
    if (dialog.isVisible())
        dialog.done(QDialog::Rejected);
    return dialog.result();
}

} // namespace rm::test
