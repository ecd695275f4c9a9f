/*
 * Gives the frame tests three kinds of help: a reader for the vector file, with parsers for its
 * hex, text, object and header fields; slow, step-by-step reference versions of the CRC, the
 * unescaping and both frame searches, for comparison against the library; and random byte and
 * object generators. Every helper is inline in namespace rmtest and keeps no state of its own, so
 * they can be called in any order. The random ones advance only the std::mt19937 they are given,
 * so a fixed seed reproduces the same inputs. Both reference searches accept a candidate only
 * through literalCrcMatch. They fill a default-constructed SearchResult step by step, so fields
 * set before an early return stay set.
 */
#pragma once
// Helpers of the frame and search tests: the vector file reader (format described at the top of
// vectors/frame_vectors.txt) and literal, unoptimised implementations of the CRC, the unescaping
// and the two searches, written step by step from Parts 1.1 and 1.4, to compare against.

#include "protocol/frame.h"
#include "protocol/frame_search.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace rmtest {

// --- Vector file ------------------------------------------------------------------------------

struct Vector
{
    // The 1-based line in the vector file, counting blank and comment lines too, for failure
    // messages.
    int line = 0;
    std::string kind;
    std::vector<std::string> fields; // after the kind, trimmed
    std::string where() const { return "frame_vectors.txt:" + std::to_string(line); }
};

// Strips spaces, tabs and carriage returns at both ends, so files with CRLF endings read the same.
// An all-blank string gives an empty one.
inline std::string trim(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Reads the file under RM_SOURCE_DIR on each call and throws if it cannot be opened. Returns, in
// file order, only the lines whose first field equals kind.
inline std::vector<Vector> loadVectors(const std::string &kind)
{
    const std::string path = std::string(RM_SOURCE_DIR) + "/tests/protocol/vectors/frame_vectors.txt";
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::vector<Vector> out;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string t = trim(line);
        // Lines are trimmed first, so an indented '#' still marks a comment.
        if (t.empty() || t[0] == '#')
            continue;
        std::vector<std::string> parts;
        std::size_t from = 0;
        // Fields are split on ' | ' exactly, spaces included: 'k | a|b | c' gives k, 'a|b' and c.
        for (;;) {
            const auto bar = t.find(" | ", from);
            parts.push_back(trim(t.substr(from, bar == std::string::npos ? std::string::npos : bar - from)));
            if (bar == std::string::npos)
                break;
            from = bar + 3;
        }
        // parts is never empty here, because the loop always pushes at least one field.
        if (parts.front() != kind)
            continue;
        Vector v;
        v.line = number;
        v.kind = parts.front();
        v.fields.assign(parts.begin() + 1, parts.end());
        out.push_back(v);
    }
    return out;
}

inline QByteArray parseHex(const std::string &field)
{
    QByteArray out;
    // A lone '-' yields no bytes.
    if (field == "-")
        return out;
    // Spaces anywhere are ignored, so '7E5E' and '7E 5E' both give two bytes. An odd number of
    // digits throws.
    std::string digits;
    for (char ch : field)
        if (ch != ' ')
            digits += ch;
    if (digits.size() % 2 != 0)
        throw std::runtime_error("odd number of hex digits: " + field);
    for (std::size_t k = 0; k < digits.size(); k += 2)
        out.append(static_cast<char>(std::stoi(digits.substr(k, 2), nullptr, 16)));
    return out;
}

// "text:..." with the escapes \r \n \t \" \\ \xHH; anything else is taken literally.
inline QByteArray parseText(const std::string &field)
{
    // Without the prefix, the field is returned byte for byte.
    if (field.rfind("text:", 0) != 0)
        return QByteArray(field.data(), qsizetype(field.size()));
    QByteArray out;
    for (std::size_t k = 5; k < field.size(); ++k) {
        char ch = field[k];
        // A backslash that is the last character has no escape to read, so it is kept as itself.
        if (ch == '\\' && k + 1 < field.size()) {
            const char e = field[++k];
            switch (e) {
            case 'r':
                ch = '\r';
                break;
            case 'n':
                ch = '\n';
                break;
            case 't':
                ch = '\t';
                break;
            case 'x':
                // \x reads the next two characters as hex and skips them; any other escaped
                // character, such as \" or \\, becomes itself.
                ch = static_cast<char>(std::stoi(field.substr(k + 1, 2), nullptr, 16));
                k += 2;
                break;
            default:
                ch = e;
                break;
            }
        }
        out.append(ch);
    }
    return out;
}

inline QByteArray parseBytesOrText(const std::string &field)
{
    return field.rfind("text:", 0) == 0 ? parseText(field) : parseHex(field);
}

// Objects: bytes, "gen:COUNTxLEN", or several joined by "+". Generated objects are numbered
// across the whole field: codes 0x0A01, 0x0A02, ..., content bytes 0x11, 0x12, ...
inline QByteArray parseObjects(const std::string &field)
{
    // Pieces are split on '+' and trimmed, and plain pieces go through parseHex.
    QByteArray out;
    int number = 0;
    std::stringstream ss(field);
    std::string piece;
    while (std::getline(ss, piece, '+')) {
        piece = trim(piece);
        if (piece.rfind("gen:", 0) == 0) {
            // 'gen:2x5' gives two 5-byte objects: 0x0A01 with content 11 12, then 0x0A02 with 12
            // 13, since each content starts at 0x10 plus the object number. number keeps counting
            // across '+' pieces.
            const auto x = piece.find('x');
            const int count = std::stoi(piece.substr(4, x - 4));
            const int length = std::stoi(piece.substr(x + 1));
            for (int k = 0; k < count; ++k) {
                ++number;
                QByteArray content;
                // A length below 3 gives empty content.
                for (int b = 0; b < length - 3; ++b)
                    content.append(static_cast<char>(0x10 + number + b));
                rm::AppendObject(out, static_cast<std::uint16_t>(0x0A00 + number), content);
            }
        } else {
            out.append(parseHex(piece));
        }
    }
    return out;
}

// Holds the header fields as passed to rm::BuildRawFrame; pkt is the value before the builder adds
// one.
struct Header
{
    std::uint8_t link = 0;
    std::uint32_t site = 0;
    std::uint8_t dev = 0;
    std::uint8_t cmd = 0;
    std::uint16_t pkt = 0;
};

// Reads whitespace-separated key=value pairs in any order, for example 'link=3 site=0x10'. Keys
// not given stay 0, and unknown keys throw.
inline Header parseHeader(const std::string &field)
{
    Header h;
    std::stringstream ss(field);
    std::string pair;
    while (ss >> pair) {
        const auto eq = pair.find('=');
        const std::string key = pair.substr(0, eq);
        // Base 0 accepts 0x1F as hex, 017 as octal and plain decimal; the casts below keep only
        // the low bits each field holds.
        const unsigned long value = std::stoul(pair.substr(eq + 1), nullptr, 0);
        if (key == "link")
            h.link = static_cast<std::uint8_t>(value);
        else if (key == "site")
            h.site = static_cast<std::uint32_t>(value);
        else if (key == "dev")
            h.dev = static_cast<std::uint8_t>(value);
        else if (key == "cmd")
            h.cmd = static_cast<std::uint8_t>(value);
        else if (key == "pkt")
            h.pkt = static_cast<std::uint16_t>(value);
        else
            throw std::runtime_error("unknown header key " + key);
    }
    return h;
}

inline std::string hex(const QByteArray &bytes)
{
    // Gives uppercase pairs separated by spaces, such as '7E 01 5E', the form the tests' expected
    // strings use.
    return bytes.toHex(' ').toUpper().toStdString();
}

// --- Literal implementations -----------------------------------------------------------------

// CRC: bit by bit.
inline std::uint16_t bitwiseCrc(const QByteArray &bytes)
{
    // Uses polynomial 0x1021, initial value 0, most significant bit first and no final XOR. Each
    // byte is XORed into the high eight bits, then eight shifts fold in the polynomial whenever
    // the top bit falls out; the & 0xFFFF keeps crc within 16 bits.
    unsigned crc = 0;
    for (char ch : bytes) {
        crc ^= unsigned(static_cast<unsigned char>(ch)) << 8;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x8000U) ? ((crc << 1) ^ 0x1021U) & 0xFFFFU : (crc << 1) & 0xFFFFU;
    }
    return static_cast<std::uint16_t>(crc);
}

// Unescaping: a walk with a count of bytes left; flags added at both ends.
inline QByteArray literalUnescape(const QByteArray &between)
{
    // The walk consumes two bytes for 5E 5D (giving 5E) or 5E 7D (giving 7E), and one byte
    // otherwise. A 5E followed by anything else, or standing last, passes through: 5E 7D 41
    // becomes 7E 7E 41 7E with the added flags.
    QByteArray out(1, '\x7E');
    qsizetype left = between.size();
    qsizetype k = 0;
    while (left > 0) {
        const auto b = static_cast<unsigned char>(between[k]);
        if (b == 0x5E && left > 1 && static_cast<unsigned char>(between[k + 1]) == 0x5D) {
            out.append('\x5E');
            k += 2;
            left -= 2;
        } else if (b == 0x5E && left > 1 && static_cast<unsigned char>(between[k + 1]) == 0x7D) {
            out.append('\x7E');
            k += 2;
            left -= 2;
        } else {
            out.append(static_cast<char>(b));
            ++k;
            --left;
        }
    }
    out.append('\x7E');
    return out;
}

// Checks the CRC of the bytes between the opening flag and the CRC pair, which is stored low byte
// first at N - 3 and N - 2; the last byte is not checked. For 17 bytes the CRC covers offsets 1 to
// 13.
inline bool literalCrcMatch(const QByteArray &decoded)
{
    const qsizetype N = decoded.size();
    if (N < rm::MinFrameBytes) // our decision: never a frame below 17 bytes
        return false;
    const std::uint16_t crc = bitwiseCrc(decoded.mid(1, N - 4));
    return static_cast<unsigned char>(decoded[N - 3]) == (crc & 0xFF) &&
           static_cast<unsigned char>(decoded[N - 2]) == (crc >> 8);
}

// Search for link types 1 and 3, one candidate at a time, with our decisions:
// candidates of at least 17 bytes (j - i >= 16), at most 1022 bytes between the flags.
inline rm::SearchResult literalBinarySearch(const QByteArray &chunk)
{
    // Only the first 0x7E opens a candidate. Each later 0x7E is tried in turn as its closing flag,
    // so a candidate may contain flags inside.
    rm::SearchResult r;
    const qsizetype n = chunk.size();
    const qsizetype i = chunk.indexOf('\x7E');
    if (i < 0)
        return r;
    bool decodedAny = false;
    QByteArray lastFrame;
    QString lastLog;
    for (qsizetype j = i + 1; j < n; ++j) {
        if (chunk[j] != '\x7E')
            continue;
        // Flags at 0 and 10 are skipped as too close; flags at 0 and 16 make the smallest
        // candidate, 17 bytes with 15 between.
        if (j - i < 16 || j - i - 1 > 1022)
            continue;
        const QByteArray candidate = chunk.mid(i, j - i + 1);
        // logText keeps the escaped candidate with its flags, while frame holds it unescaped.
        lastLog = QString::fromLatin1(candidate.toHex().toUpper());
        lastFrame = literalUnescape(chunk.mid(i + 1, j - i - 1));
        decodedAny = true;
        // The first candidate whose CRC matches wins, and later flags are never looked at.
        if (literalCrcMatch(lastFrame)) {
            r.outcome = rm::SearchOutcome::Found;
            r.frame = lastFrame;
            r.logText = lastLog;
            return r;
        }
    }
    // Without a match, NoMatch and the last decoded candidate are reported only when the chunk
    // ends on a flag; otherwise the result stays default-constructed. n is at least 1 here, since
    // a flag was found.
    if (decodedAny && chunk[n - 1] == '\x7E') {
        r.outcome = rm::SearchOutcome::NoMatch;
        r.frame = lastFrame;
        r.logText = lastLog;
    }
    return r;
}

// Search for link type 2, step by step.
inline rm::SearchResult literalSmsSearch(const QByteArray &text)
{
    rm::SearchResult r;
    const qsizetype n = text.size();
    // The marker may be anywhere, and smsResponseSeen is set as soon as it is found.
    if (!text.contains("+CMGR: "))
        return r;
    r.smsResponseSeen = true;
    QByteArray scratch;
    // The status scan starts at offset 6, not where the marker was found. It grows scratch one
    // character at a time until it ends with one of the two quoted status prefixes, leaving k on
    // the first sender character.
    qsizetype k = 6;
    bool marker = false;
    for (; k < n; ++k) {
        scratch.append(text[k]);
        if (scratch.endsWith("\"REC READ\",\"") || scratch.endsWith("\"REC UNREAD\",\"")) {
            marker = true;
            ++k;
            break;
        }
    }
    if (!marker)
        return r;
    // The sender runs to the next quote. It is stored even without that quote, but only a closing
    // quote sets smsHeaderParsed.
    QByteArray sender;
    bool quote = false;
    for (; k < n; ++k) {
        if (text[k] == '"') {
            quote = true;
            break;
        }
        sender.append(text[k]);
    }
    r.smsSender = QString::fromLatin1(sender);
    if (!quote)
        return r;
    r.smsHeaderParsed = true;
    // The '!' search starts at offset 50, so a text of 50 characters or fewer has no candidates.
    if (n < 51)
        return r;
    bool decodedAny = false;
    QByteArray lastFrame;
    QString lastLog;
    // Every '!' from offset 50 is tried as a start, including the one that closed the previous
    // candidate, with the next '!' as its end.
    qsizetype i = 50;
    for (;;) {
        const qsizetype start = text.indexOf('!', i);
        if (start < 0)
            return r; // a start position reached the last character and it is not a "!"
        if (start == n - 1)
            break; // the start positions ran out on a final "!"
        const qsizetype j = text.indexOf('!', start + 1);
        if (j < 0)
            return r;
        // A gap of 17 allows 8 pairs and a 10-byte decode, which literalCrcMatch then rejects for
        // being under 17 bytes. A leftover odd digit is dropped by the halving.
        if (j - start >= 17 && (j - start - 1) / 2 <= 1022) {
            const qsizetype count = (j - start - 1) / 2;
            QByteArray decoded(1, '!');
            for (qsizetype b = 0; b < count; ++b) {
                const auto hi = static_cast<unsigned char>(text[start + 1 + 2 * b]);
                const auto lo = static_cast<unsigned char>(text[start + 2 + 2 * b]);
                // Digits below 'A' count from '0' and others from 'A' - 10, with no check: 'F' is
                // 0x46 - 0x37 = 15, and lowercase 'f' gives 0x66 - 0x37 = 47.
                const int vh = hi < 'A' ? hi - 0x30 : hi - 0x37;
                const int vl = lo < 'A' ? lo - 0x30 : lo - 0x37;
                decoded.append(static_cast<char>((vh * 16 + vl) & 0xFF));
            }
            // '!' marks take the flags' places at both ends, and literalCrcMatch ignores those two
            // bytes.
            decoded.append('!');
            decodedAny = true;
            lastFrame = decoded;
            lastLog = QString::fromLatin1(text.mid(start, j - start + 1));
            if (literalCrcMatch(decoded)) {
                r.outcome = rm::SearchOutcome::Found;
                r.frame = decoded;
                r.logText = lastLog;
                return r;
            }
        }
        i = start + 1;
    }
    // NoMatch is reported only when the start positions ran out on a final '!'. The early returns
    // above leave the outcome unset even after decoding.
    if (decodedAny) {
        r.outcome = rm::SearchOutcome::NoMatch;
        r.frame = lastFrame;
        r.logText = lastLog;
    }
    return r;
}

// --- Random inputs -----------------------------------------------------------------------------

inline QByteArray randomBytes(std::mt19937 &rng, qsizetype count)
{
    // Qt::Uninitialized skips the fill because every byte is written below; a count of 0 gives an
    // empty array.
    QByteArray out(count, Qt::Uninitialized);
    std::uniform_int_distribution<int> byte(0, 255);
    for (qsizetype k = 0; k < count; ++k)
        out[k] = static_cast<char>(byte(rng));
    return out;
}

// Random objects of lengths minLength..maxLength, content bytes of every value (0x7E and 0x5E
// often), total at most maxTotal bytes.
inline QByteArray randomObjects(std::mt19937 &rng, int count, int minLength, int maxLength, int maxTotal)
{
    QByteArray out;
    std::uniform_int_distribution<int> length(minLength, maxLength);
    std::uniform_int_distribution<int> code(0, 0xFFFF);
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int k = 0; k < count; ++k) {
        const int l = length(rng);
        // The first object that would push the total past maxTotal ends the list, so fewer than
        // count objects can come back.
        if (out.size() + l > maxTotal)
            break;
        QByteArray content;
        // l is the whole object length: 3 bytes go to the length byte and code, leaving l - 3
        // content bytes, none when l is 3.
        for (int b = 0; b < l - 3; ++b) {
            const int p = pick(rng);
            // Each content byte is 0x7E one time in ten and 0x5E one time in ten, otherwise
            // uniform.
            content.append(static_cast<char>(p == 0 ? 0x7E : p == 1 ? 0x5E : byte(rng)));
        }
        rm::AppendObject(out, static_cast<std::uint16_t>(code(rng)), content);
    }
    return out;
}

} // namespace rmtest
