// The modem's line discipline (echo, command lines, faults) and its general commands: basic
// commands, identification, network state, the short message service settings.

#include "sim/modem_engine.h"

#include "sim/modem_text.h"

namespace rm::sim {

using namespace modemtext;

namespace {

// Bytes typed past this length are dropped in feed(), and the line still runs with the truncated
// text.
constexpr qsizetype MaxLineBytes = 1024;

// Fixed identity strings answered by ATI, +CGMI, +CGMM, +CGMR, +CGSN, +CIMI and +COPS.
const QByteArray Manufacturer = "RepeaterSim";
const QByteArray Model = "RS-GSM1";
const QByteArray Revision = "RS-GSM1 1.0.0";
const QByteArray Imei = "356938035643809";
const QByteArray Imsi = "001010123456789";
const QByteArray OperatorName = "SIM NETWORK";

} // namespace

ModemEngine::ModemEngine(QObject *parent) : QObject(parent) {}

const std::optional<StoredMessage> &ModemEngine::slot(int index) const
{
    // An out-of-range index gets a reference to this always-empty value, so callers always receive
    // a valid reference; index 1 maps to m_slots[0].
    static const std::optional<StoredMessage> none;
    if (index < 1 || index > StorageSlots)
        return none;
    return m_slots[static_cast<std::size_t>(index - 1)];
}

// A flag that is off never applies; on with an empty list it applies to every command; otherwise
// the command must start with one of the prefixes, ignoring case, e.g. errorOn {"AT+CMGS"} matches
// "at+cmgs=\"+123\"".
bool ModemEngine::faultApplies(bool all, const QStringList &prefixes, const QString &command) const
{
    if (!all)
        return false;
    if (prefixes.isEmpty())
        return true;
    for (const QString &prefix : prefixes) {
        if (command.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void ModemEngine::write(const QByteArray &bytes)
{
    // Suppresses empty writes, e.g. a reply with no info, no prompt and a dropped OK, so output
    // never carries an empty array.
    if (!bytes.isEmpty())
        Q_EMIT output(bytes);
}

void ModemEngine::feed(QByteArrayView bytes)
{
    // Only the unscoped silent fault suppresses echo; a prefix-scoped one still echoes, because
    // the command is not known until the line is complete.
    const bool deaf = m_faults.silent && m_faults.silentOn.isEmpty();
    for (char c : bytes) {
        // Text entry can start in the middle of a chunk (right after AT+CMGS runs), so the rest of
        // the same chunk goes to textByte as message text.
        if (m_textEntry) {
            textByte(c);
            continue;
        }
        if (m_echo && !deaf)
            write(QByteArray(1, c));
        if (c == '\r') {
            // The buffer is emptied before the command runs, so the command starts from a fresh
            // line buffer and flushIndications sees no partial line.
            const QByteArray line = m_line;
            m_line.clear();
            lineComplete(line);
        } else if (c == '\n') {
            // Terminals end lines with CR; an LF after it is ignored.
        } else if (c == 0x08 || c == 0x7F) {
            // Backspace or DEL removes the last buffered byte; chop on an empty buffer does
            // nothing.
            m_line.chop(1);
        } else if (m_line.size() < MaxLineBytes) {
            m_line.append(c);
        }
    }
    // Indications that became due while bytes were processed go out once the chunk is consumed, if
    // no command is half-typed.
    flushIndications();
}

void ModemEngine::lineComplete(const QByteArray &line)
{
    // Upper-casing keeps the length, so the index found also fits the original line; "xxat+csq"
    // becomes "at+csq".
    const qsizetype at = line.toUpper().indexOf("AT");
    if (at < 0)
        return;   // noise before a command: a modem waits for "AT"
    const QByteArray command = line.mid(at).trimmed();
    const QString commandText = printable(command);

    // A silenced command changes no state and writes nothing, yet commandExecuted still reports it
    // with an empty result.
    if (faultApplies(m_faults.silent, m_faults.silentOn, commandText)) {
        Q_EMIT eventLine(QStringLiteral("at result=silent cmd=") + commandText);
        Q_EMIT commandExecuted(commandText, QString());
        return;
    }
    // Indications that become due while the command runs (a freed slot refilled) wait for its
    // final result.
    m_busy = true;
    Reply reply;
    // The error fault answers before execute() runs, so the command has no effect at all.
    if (faultApplies(m_faults.error, m_faults.errorOn, commandText)) {
        reply.final = "ERROR";
    } else if (!execute(command, reply)) {
        // A failed line never enters text entry; a specific final such as "+CMS ERROR: 321" is
        // kept, while an empty or OK final becomes ERROR. Info lines from earlier parts of the
        // line are still written.
        reply.prompt = false;
        if (reply.final.isEmpty() || reply.final == "OK")
            reply.final = "ERROR";
    }
    const bool dropOk = faultApplies(m_faults.dropOk, m_faults.dropOkOn, commandText);
    // A prompting command has no final of its own, so the dropped OK is remembered for the +CMGS
    // result that follows the message text.
    if (reply.prompt)
        m_dropFinalOfText = dropOk;
    if (dropOk && reply.final == "OK")
        reply.final.clear();
    writeReply(reply);
    m_busy = false;
    // Spaces become underscores only in the event line, so "+CMS ERROR: 321" appears as
    // "+CMS_ERROR:_321"; commandExecuted gets the text unchanged.
    const QString result = reply.prompt ? QStringLiteral(">") : QString::fromLatin1(reply.final);
    Q_EMIT eventLine(QStringLiteral("at result=") + (result.isEmpty() ? QStringLiteral("none") : QString(result).replace(QLatin1Char(' '), QLatin1Char('_')))
                     + QStringLiteral(" cmd=") + commandText);
    Q_EMIT commandExecuted(commandText, result);
}

void ModemEngine::writeReply(const Reply &reply)
{
    QByteArray out;
    // Info lines are framed as one block, e.g. {"+CSQ: 20,99"} with OK gives "\r\n+CSQ:
    // 20,99\r\n\r\nOK\r\n".
    if (!reply.info.isEmpty())
        out += "\r\n" + reply.info.join("\r\n") + "\r\n";
    if (reply.prompt) {
        out += "\r\n> ";
        // Text entry starts here, when the prompt is actually written, and the previous message
        // text is discarded.
        m_textEntry = true;
        m_text.clear();
    }
    if (!reply.final.isEmpty())
        out += "\r\n" + reply.final + "\r\n";
    write(out);
}

bool ModemEngine::execute(const QByteArray &command, Reply &reply)
{
    // lineComplete guarantees the command starts with "AT"; a bare "AT" does nothing and answers
    // OK.
    const QByteArray body = command.mid(2);
    if (body.isEmpty())
        return true;
    // Parts split at semicolons outside quotes run left to right, e.g. "ATE0+CMEE=1;+CSQ" runs E0,
    // then +CMEE=1, then +CSQ. The first failure or prompt stops the line, so anything after
    // AT+CMGS=... is ignored.
    for (const QByteArray &part : splitOutsideQuotes(body, ';')) {
        if (part.isEmpty())
            continue;
        bool ok = true;
        if (part.startsWith('+')) {
            ok = executeExtended(part, reply);
        } else {
            const qsizetype plus = part.indexOf('+');
            ok = executeBasic(plus < 0 ? part : part.left(plus), reply)
                 && (plus < 0 || executeExtended(part.mid(plus), reply));
        }
        if (!ok || reply.prompt)
            return ok;
    }
    return true;
}

bool ModemEngine::executeBasic(const QByteArray &body, Reply &reply)
{
    const QByteArray text = body.toUpper();
    qsizetype i = 0;
    // Consumes the decimal digits at i and advances the shared index, so each command letter takes
    // its own number.
    const auto digits = [&]() {
        QByteArray number;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            number.append(text[i++]);
        return number;
    };
    while (i < text.size()) {
        const char c = text[i++];
        if (c == ' ')
            continue;
        if (c == '&') {
            // A trailing "&" with no letter fails the whole line.
            if (i >= text.size())
                return false;
            const char letter = text[i++];
            digits();
            // &F and Z reset the same three settings; &C, &D, &K and &W are accepted with their
            // numbers and change nothing.
            if (letter == 'F') {
                m_echo = true;
                m_cmee = 0;
                m_cnmiMt = 0;
            } else if (!QByteArray("CDKW").contains(letter)) {
                return false;
            }
            continue;
        }
        if (c == 'S') {
            digits();
            // Registers hold nothing: "S0?" answers "000" and "S0=2" is accepted and forgotten.
            if (i < text.size() && text[i] == '?') {
                ++i;
                reply.info.append("000");
            } else if (i < text.size() && text[i] == '=') {
                ++i;
                digits();
            }
            continue;
        }
        const QByteArray number = digits();
        switch (c) {
        // An empty number counts as zero, so a bare "E" turns echo off like "E0".
        case 'E': m_echo = number.toInt() != 0; break;
        case 'Z':
            m_echo = true;
            m_cmee = 0;
            m_cnmiMt = 0;
            break;
        case 'I':
            reply.info.append(number.isEmpty() || number == "0" ? Manufacturer + ' ' + Model : Revision);
            break;
        case 'V': case 'Q': case 'X': case 'L': case 'M': case 'H':
            break;
        // Any other letter makes the whole command line fail with ERROR.
        default:
            return false;
        }
    }
    return true;
}

bool ModemEngine::executeExtended(const QByteArray &part, Reply &reply)
{
    // "+NAME", "+NAME?", "+NAME=?" or "+NAME=ARGS".
    qsizetype end = 1;
    // The name runs to the first '=' or '?': "+CSQ" is an action, "+CREG?" a read, "+CSQ=?" a test
    // and "+CMEE=1" a set with args "1".
    while (end < part.size() && part[end] != '=' && part[end] != '?')
        ++end;
    const QByteArray name = part.left(end).toUpper();
    char form = 'x';   // action
    QByteArray args;
    if (end < part.size() && part[end] == '?') {
        form = 'r';
    } else if (end < part.size() && part.mid(end) == "=?") {
        form = 't';
    } else if (end < part.size()) {
        form = 's';
        args = part.mid(end + 1);
    }
    // Fixed answers appear only for action and read forms; test and set forms are accepted
    // silently.
    const auto simple = [&](const QByteArray &answer) {
        if (form == 'x' || form == 'r')
            reply.info.append(answer);
        return true;
    };

    if (name == "+CGMI" || name == "+GMI")
        return simple(Manufacturer);
    if (name == "+CGMM" || name == "+GMM")
        return simple(Model);
    if (name == "+CGMR" || name == "+GMR")
        return simple(Revision);
    if (name == "+CGSN" || name == "+GSN")
        return simple(Imei);
    if (name == "+CIMI")
        return simple(Imsi);
    if (name == "+GCAP")
        return simple("+GCAP: +CGSM");
    if (name == "+CPAS")
        return simple("+CPAS: 0");
    if (name == "+CBC")
        return simple("+CBC: 0,100");
    // Accepted with no info lines, so the client sees no own number.
    if (name == "+CNUM")
        return true;
    if (name == "+CPIN") {
        if (form == 'r')
            reply.info.append("+CPIN: READY");
        return true;
    }
    if (name == "+CSQ") {
        // Every form but test, set included, reports the same fixed signal quality.
        if (form == 't')
            reply.info.append("+CSQ: (0-31,99),(0-7,99)");
        else
            reply.info.append("+CSQ: 20,99");
        return true;
    }
    if (name == "+CREG" || name == "+CGREG") {
        // Fixed read answer; set forms are accepted without changing anything, so no unsolicited
        // registration results are ever sent.
        if (form == 'r')
            reply.info.append(name + ": 0,1");
        else if (form == 't')
            reply.info.append(name + ": (0-2)");
        return true;
    }
    if (name == "+COPS") {
        if (form == 'r')
            reply.info.append("+COPS: 0,0,\"" + OperatorName + "\"");
        else if (form == 't')
            reply.info.append("+COPS: (2,\"" + OperatorName + "\",\"SIMNET\",\"00101\"),,(0-4),(0-2)");
        return true;
    }
    if (name == "+CFUN") {
        if (form == 'r')
            reply.info.append("+CFUN: 1");
        else if (form == 't')
            reply.info.append("+CFUN: (0,1,4),(0-1)");
        return true;
    }
    if (name == "+CCLK") {
        if (form == 'r')
            reply.info.append("+CCLK: \"" + serviceCentreTimestamp(QDateTime::currentDateTime()) + "\"");
        return true;
    }
    if (name == "+CMEE") {
        if (form == 'r') {
            reply.info.append("+CMEE: " + QByteArray::number(m_cmee));
        } else if (form == 't') {
            reply.info.append("+CMEE: (0-2)");
        } else if (form == 's') {
            const auto n = intArg(args);
            if (!n || *n < 0 || *n > 2)
                return false;
            // This value also decides how cmsError() reports message errors: 0 gives plain ERROR.
            m_cmee = *n;
        }
        return true;
    }
    if (name == "+CSCS") {
        // Only character sets in which a text travels as typed: numbers and "!"-framed hex
        // stay readable, and a client never switches to UCS2 hex.
        if (form == 'r')
            reply.info.append("+CSCS: \"GSM\"");
        else if (form == 't')
            reply.info.append("+CSCS: (\"GSM\",\"IRA\")");
        else if (form == 's')
            return unquote(args) == "GSM" || unquote(args) == "IRA";
        return true;
    }
    if (name == "+CSMS") {
        if (form == 'r')
            reply.info.append("+CSMS: 1,1,1,1");
        else if (form == 't')
            reply.info.append("+CSMS: (0,1)");
        else if (form == 's') {
            const auto n = intArg(args);
            if (!n || (*n != 0 && *n != 1))
                return false;
            // Both accepted service levels report the same fixed support.
            reply.info.append("+CSMS: 1,1,1");
        }
        return true;
    }
    if (name == "+CMGF") {
        // Text mode only: a client that asks for PDU mode is told no and falls back to text.
        if (form == 'r')
            reply.info.append("+CMGF: " + QByteArray::number(m_cmgf));
        else if (form == 't')
            reply.info.append("+CMGF: (1)");
        else if (form == 's')
            return intArg(args) == 1;
        return true;
    }
    if (name == "+CNMI") {
        if (form == 'r') {
            reply.info.append("+CNMI: 2," + QByteArray::number(m_cnmiMt) + ",0,0,0");
        } else if (form == 't') {
            reply.info.append("+CNMI: (0-2),(0-3),(0),(0-2),(0,1)");
        } else if (form == 's') {
            const QList<QByteArray> values = args.split(',');
            // Only the second field (how new messages are indicated) is kept; a missing or
            // unparsable one gives 0, which stops +CMTI. Example "2,1,0,0,0" keeps 1.
            m_cnmiMt = values.size() >= 2 ? intArg(values[1]).value_or(0) : 0;
        }
        return true;
    }
    if (name == "+CSCA") {
        if (form == 'r') {
            reply.info.append("+CSCA: \"" + m_smsc + "\",145");
        } else if (form == 's') {
            // Only the first, quoted field is taken as the number; a type field after it is
            // ignored.
            const QByteArray number = unquote(splitOutsideQuotes(args, ',').value(0));
            if (!validNumber(number))
                return false;
            m_smsc = number;
        }
        return true;
    }
    if (name == "+CSMP") {
        if (form == 'r')
            reply.info.append("+CSMP: 17,167,0,0");
        return true;
    }
    if (name == "+CSDH") {
        if (form == 'r')
            reply.info.append("+CSDH: 0");
        return true;
    }
    if (name == "+CPMS") {
        // Counts for the single store, e.g. two occupied slots give "2,5", reported for all three
        // memories.
        const QByteArray used = QByteArray::number(usedSlots()) + ',' + QByteArray::number(StorageSlots);
        if (form == 'r') {
            reply.info.append("+CPMS: \"SM\"," + used + ",\"SM\"," + used + ",\"SM\"," + used);
        } else if (form == 't') {
            reply.info.append("+CPMS: (\"SM\",\"ME\",\"MT\"),(\"SM\",\"ME\",\"MT\"),(\"SM\",\"ME\",\"MT\")");
        } else if (form == 's') {
            // Every named memory must be SM, ME or MT; all of them mean the same five slots, so
            // nothing is switched.
            for (const QByteArray &memory : splitOutsideQuotes(args, ',')) {
                const QByteArray m = unquote(memory).toUpper();
                if (m != "SM" && m != "ME" && m != "MT")
                    return false;
            }
            reply.info.append("+CPMS: " + used + ',' + used + ',' + used);
        } else {
            // A bare +CPMS without '?' or '=' fails.
            return false;
        }
        return true;
    }
    if (name == "+CMGS" || name == "+CMGR" || name == "+CMGL" || name == "+CMGD")
        return executeSms(name, form, args, reply);
    // Unknown extended commands fail the line with ERROR.
    return false;
}

} // namespace rm::sim
