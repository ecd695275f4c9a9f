#pragma once
// The key filter of the four frequency boxes: a typed character passes only when it is a digit,
// the dot, backspace (8), enter (13), copy (3) or paste (22); every other character is dropped.
// Keys that type nothing (arrows, Delete) pass. Several dots are not prevented and pasted text is
// not filtered: the channel list rebuild reports a text that is no number.

#include <QObject>

namespace rm {

// Whether a key press that types `text` passes the filter.
bool frequencyKeyPasses(const QString &text);

class FrequencyKeyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace rm
