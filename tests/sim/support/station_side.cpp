/*
 * Builds the station's side of the exchanges. stationCommandWire escapes what stationCommandRaw
 * builds from objectList, and stationAutoResponseRaw derives an answer from a report's decoded
 * bytes. parseBinary finds a frame in received bytes and hands it to parseDecoded, which reads the
 * header and walks the objects. UdpStation is a loopback socket that sends to a given port and
 * waits for datagrams.
 */
#include "sim/support/station_side.h"

#include "testkit/qt_app.h"

#include <QTest>

namespace rm::simtest {

QByteArray objectList(const QList<ObjectSpec> &objects)
{
    QByteArray list;
    for (const auto &[code, content] : objects)
        AppendObject(list, code, content);
    return list;
}

QByteArray stationCommandRaw(std::uint8_t command, std::uint32_t site, std::uint8_t device,
                             const QList<ObjectSpec> &objects, std::uint8_t linkType)
{
    // Counter 0, so the command goes out with packet number 1.
    return BuildRawFrame(command, linkType, site, device, 0, objectList(objects));
}

QByteArray stationCommandWire(std::uint8_t command, std::uint32_t site, std::uint8_t device,
                              const QList<ObjectSpec> &objects, std::uint8_t linkType)
{
    const QByteArray raw = stationCommandRaw(command, site, device, objects, linkType);
    return EscapeFrame(raw, raw.size() - 1);
}

QByteArray stationAutoResponseRaw(const QByteArray &decodedReport, std::uint8_t linkType)
{
    const auto header = ReadFrameHeader(decodedReport);
    if (!header)
        return {};
    // Byte 17 is the content of the report's kind object.
    const auto kind = static_cast<std::uint8_t>(decodedReport[17]);
    QByteArray objects;
    AppendObject(objects, 0x0141, QByteArray(1, static_cast<char>(kind)));
    if (kind == 1) {
        const ObjectWalk walk = WalkObjects(decodedReport);
        // Starts at 1 to skip the kind object; each alarm object is copied as its four bytes, so
        // the answer repeats them exactly.
        for (qsizetype i = 1; i < walk.objects.size(); ++i)
            objects.append(decodedReport.mid(walk.objects[i].offset, 4));
    }
    // BuildFrameHeader writes the counter + 1; the answer carries the report's own number.
    return BuildRawFrame(CmdReport, linkType, header->siteNumber, header->deviceNumber,
                         static_cast<std::uint16_t>(header->packetNumber - 1), objects);
}

ParsedFrame parseDecoded(const QByteArray &decoded)
{
    ParsedFrame parsed;
    const auto header = ReadFrameHeader(decoded);
    // Without a readable header, found stays false.
    if (!header)
        return parsed;
    parsed.found = true;
    parsed.decoded = decoded;
    parsed.header = *header;
    parsed.objects = WalkObjects(parsed.decoded).objects;
    return parsed;
}

ParsedFrame parseBinary(const QByteArray &chunk)
{
    const SearchResult result = SearchBinaryFrame(chunk);
    if (result.outcome != SearchOutcome::Found)
        return {};
    return parseDecoded(result.frame);
}

UdpStation::UdpStation()
{
    // Fixtures hold a station as a member, built before their SetUp runs.
    test::ensureCoreApp();
    // Port 0 lets the system choose a free port, which port() reports.
    m_socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
}

QByteArray UdpStation::receive(int timeoutMs, QHostAddress *from, quint16 *fromPort)
{
    if (!QTest::qWaitFor([this] { return m_socket.hasPendingDatagrams(); }, timeoutMs))
        return {};
    // The buffer is sized to the pending datagram; a failed read (n < 0) leaves an empty array.
    QByteArray datagram(static_cast<qsizetype>(m_socket.pendingDatagramSize()), '\0');
    const qint64 n = m_socket.readDatagram(datagram.data(), datagram.size(), from, fromPort);
    datagram.resize(std::max<qint64>(n, 0));
    return datagram;
}

void UdpStation::send(const QByteArray &bytes, quint16 toPort)
{
    m_socket.writeDatagram(bytes, QHostAddress(QHostAddress::LocalHost), toPort);
}

} // namespace rm::simtest
