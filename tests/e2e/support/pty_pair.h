#pragma once
// Two pseudo-terminals joined back to back by socat: what is written to one is read from the
// other, as on a null-modem cable. The pair lives as long as the object (socat is killed then).

#include "line_process.h"

#include <QString>

namespace rm::test {

class PtyPair
{
public:
    PtyPair();

    // Starts socat and waits until both device paths are known and the transfer loop runs.
    bool open(QString *error);
    const QString &first() const { return m_first; }
    const QString &second() const { return m_second; }

private:
    LineProcess m_socat;
    QString m_first;
    QString m_second;
};

} // namespace rm::test
