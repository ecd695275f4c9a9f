#pragma once
// Reading what a QSignalSpy recorded as plain lists, for comparisons in tests.

#include <QSignalSpy>
#include <QStringList>

namespace rm::test {

// Argument `index` of every recorded emission, as text.
inline QStringList spiedTexts(const QSignalSpy &spy, int index = 0)
{
    QStringList texts;
    for (const QList<QVariant> &arguments : spy)
        texts.append(arguments.at(index).toString());
    return texts;
}

} // namespace rm::test
