#pragma once
// Framing of the GSM modem's answers, and the few tests the modem dialogue makes on them.
//
// The serial link hands the modem's bytes on in chunks that end after 100 ms of line silence.
// A modem answers a command in one burst, so a chunk is normally one whole answer; but a modem
// may pause inside a long answer, and a read-message answer cut before its text would lose the
// frame it carries. So a chunk is taken as a whole answer when
//   - it holds the message prompt "> " (the modem then waits for the text and says nothing
//     more), or
//   - it ends with a line end and, if it holds "+CMGR", also holds a final result line ("OK",
//     "ERROR", "+CMS ERROR: n", "+CME ERROR: n").
// Otherwise it is held and joined with the chunks that follow until the answer is whole, until
// the owner's hold bound expires (a modem that stops in the middle still gets its bytes seen),
// or until MaxModemAnswerBytes or more are held. Nothing is held without bound.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace rm {

// Held bytes are handed on, complete or not, once this many are held (the station's receiver
// takes 1025 bytes in one call).
inline constexpr qsizetype MaxModemAnswerBytes = 1025;

class ModemAnswerAssembler
{
public:
    // Adds one chunk. Returns the whole answer (held bytes and this chunk) when it is complete or
    // full, std::nullopt when more is awaited.
    std::optional<QByteArray> add(QByteArrayView chunk);
    // Gives up waiting: returns and forgets whatever is held (empty when nothing).
    QByteArray flush();
    void clear() { m_held.clear(); }
    bool holding() const { return !m_held.isEmpty(); }

private:
    QByteArray m_held;
};

// The answer is complete as described above.
bool IsCompleteModemAnswer(QByteArrayView text);
// The answer holds the message prompt "> ".
bool HasMessagePrompt(QByteArrayView text);
// The answer holds a final error result ("ERROR", "+CMS ERROR: n" or "+CME ERROR: n").
bool HasErrorResult(QByteArrayView text);

} // namespace rm
