#pragma once
// The one way any part of the station shows a message box. The windows implement it with
// QMessageBox, the headless station by writing the text to standard error, tests by recording.
//
// Texts are shown exactly as given (a "\r" inside a text is a line break of the box).
// Thread: GUI thread only. An implementation may run a modal loop, so link events and timers
// can run before the call returns; callers must not hold a database transaction open across it.

#include <QString>

namespace rm {

enum class MessageKind {
    Warning,       // warning icon, one OK button
    Error,         // error icon, one OK button
    Information,   // information icon, one OK button
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    // A box with one OK button; returns when the user has closed it.
    virtual void showMessage(MessageKind kind, const QString &text) = 0;

    // A confirmation with Yes and No; true only for Yes.
    virtual bool askYesNo(const QString &text) = 0;
};

} // namespace rm
