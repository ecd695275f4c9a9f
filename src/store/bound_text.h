#pragma once
// Text values for binding: Qt binds a null QString as SQL NULL, but the station's text columns
// hold empty text where it means "no value", and lookups compare with ''. Named statements pass
// every text through boundText().

#include <QString>
#include <QVariant>

namespace rm {

inline QVariant boundText(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

} // namespace rm
