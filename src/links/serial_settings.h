#pragma once
// Settings of the station's serial line and the listing of the computer's serial ports.
//
// The line is always 8 data bits, 1 stop bit, no flow control, DTR and RTS held on; only the
// port, the baud rate and the parity are chosen. The parity is chosen by the index of the
// "Check:" list: 0 even, 1 mark, 2 none, 3 odd, 4 space, and the parity check is on for every
// parity but none.

#include <QSerialPort>
#include <QString>
#include <QStringList>

namespace rm {

inline constexpr int ParityIndexEven = 0;
inline constexpr int ParityIndexMark = 1;
inline constexpr int ParityIndexNone = 2;
inline constexpr int ParityIndexOdd = 3;
inline constexpr int ParityIndexSpace = 4;

struct SerialSettings {
    QString portName = QStringLiteral("COM1");   // CommName; a device path such as /dev/ttyUSB0 works too
    qint32 baudRate = 9600;
    int parityIndex = ParityIndexNone;             // index of the "Check:" list

    bool operator==(const SerialSettings &) const = default;
};

// The items of the "Check:" list, in index order: "Even", "Mark", "None", "Odd", "Space".
QStringList ParityNames();

// The status text of an opened line: port name, baud rate, parity name and "8,1", separated by
// commas (for example "COM3,9600,None,8,1").
QString SerialStatusText(const SerialSettings &settings);

// The parity of a "Check:" list index; an index outside 0..4 counts as none.
QSerialPort::Parity ParityFromIndex(int parityIndex);

// ParityCheck: on unless the parity is none.
bool ParityCheckFromIndex(int parityIndex);

// The warning the configuration dialog shows when a port cannot be opened: the port name
// immediately followed by "Occupied" (for example "COM3Occupied").
QString SerialOccupiedText(const QString &portName);

// Port names sorted as text (letter case ignored, then by code point), so COM1, COM10, COM3.
QStringList SortPortNames(QStringList names);

// The names of the computer's serial ports (QSerialPortInfo::portName), sorted as text.
// An empty list when the computer has none.
QStringList ListSerialPorts();

} // namespace rm
