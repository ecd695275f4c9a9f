#pragma once
// The error the value codec raises for a value that cannot be encoded. The text is the one the
// operator sees in the error box, unchanged; raising it abandons the whole command being built.

#include <QString>
#include <exception>
#include <string>

namespace rm {

enum class CodecErrorKind {
    BeyondRange,   // "Set values beyond range" (objects 0x0440/0x0441 above 31)
    IpAddress,     // "IP Address Error!"
    MacAddress,    // "MAC Address Error!"
    Conversion,    // a text that is not the number its type or range check needs
    Power,         // a watt value that has no dBm value (0 W)
    Arithmetic,    // a computation without result (a channel bandwidth of 0, too many channels)
};

inline const QString BeyondRangeText = QStringLiteral("Set values beyond range");
inline const QString IpAddressErrorText = QStringLiteral("IP Address Error!");
inline const QString MacAddressErrorText = QStringLiteral("MAC Address Error!");

class CodecError : public std::exception {
public:
    CodecError(CodecErrorKind kind, QString text)
        : m_kind(kind), m_text(std::move(text)), m_utf8(m_text.toStdString()) {}

    CodecErrorKind kind() const noexcept { return m_kind; }
    // The exact text to show.
    const QString &text() const noexcept { return m_text; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    CodecErrorKind m_kind;
    QString m_text;
    std::string m_utf8;
};

} // namespace rm
