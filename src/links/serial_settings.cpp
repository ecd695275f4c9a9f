/*
 * Turns the "Check:" list index into a parity name, a QSerialPort parity and a check flag, builds
 * the status and "Occupied" texts, and lists the computer's ports in a fixed sorted order.
 */
#include "links/serial_settings.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace rm {

QStringList ParityNames()
{
    return {QStringLiteral("Even"), QStringLiteral("Mark"), QStringLiteral("None"), QStringLiteral("Odd"),
            QStringLiteral("Space")};
}

QString SerialStatusText(const SerialSettings &settings)
{
    const QStringList names = ParityNames();
    // An index outside 0..4 shows as "None", as ParityFromIndex treats it; index 7 with COM3 at
    // 9600 gives "COM3,9600,None,8,1".
    const QString parity = settings.parityIndex >= 0 && settings.parityIndex < names.size()
        ? names.at(settings.parityIndex)
        : names.at(ParityIndexNone);
    return settings.portName + QLatin1Char(',') + QString::number(settings.baudRate) + QLatin1Char(',') + parity
        + QStringLiteral(",8,1");
}

QSerialPort::Parity ParityFromIndex(int parityIndex)
{
    switch (parityIndex) {
    case ParityIndexEven:
        return QSerialPort::EvenParity;
    case ParityIndexMark:
        return QSerialPort::MarkParity;
    case ParityIndexOdd:
        return QSerialPort::OddParity;
    case ParityIndexSpace:
        return QSerialPort::SpaceParity;
    // Reached by ParityIndexNone and by any out-of-range index.
    default:
        return QSerialPort::NoParity;
    }
}

bool ParityCheckFromIndex(int parityIndex)
{
    return ParityFromIndex(parityIndex) != QSerialPort::NoParity;
}

QString SerialOccupiedText(const QString &portName)
{
    return portName + QStringLiteral("Occupied");
}

QStringList SortPortNames(QStringList names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // Case-insensitive order first; names equal apart from case fall back to code points, so
        // "COM1" precedes "com1" ('C' < 'c') and the order stays deterministic.
        const int folded = QString::compare(a, b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

QStringList ListSerialPorts()
{
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        names.append(info.portName());
    return SortPortNames(std::move(names));
}

} // namespace rm
