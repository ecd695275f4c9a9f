// The nine command builders of the engine and the command buttons' entry.

#include "engine/comm_engine.h"
#include "engine/object_lists.h"

#include "protocol/codec_error.h"
#include "protocol/frame.h"
#include "protocol/object_codes.h"
#include "protocol/value_codec.h"
#include "store/database.h"
#include "store/param_statements.h"
#include "store/store_keys.h"
#include "store/store_schema.h"
#include "store/unit_statements.h"

#include <QLocale>

#include <array>
#include <cmath>
#include <limits>

namespace rm {

namespace {

// The \r splits the message box text into two lines.
const QString NotSelectedText = QStringLiteral("Not selected\rOr set values null!");
const QString OutOfRangeText = QStringLiteral("Value is out of range!");
const QString SiteNumberExistsText = QStringLiteral("Site number already exists!");
const QString IpAddressExistsText = QStringLiteral("Site IP address already exists");
const QString ReadOnlyRowText = QStringLiteral("The parameters include read-only parameters, setting failed!");
const QString SetFailedText = QStringLiteral("Set failed!");
const QString ReadOnlyUserText = QStringLiteral("A read-only user cannot change the device's parameters!");
const QString ReadOnlyRole = QStringLiteral("Read-only user");
const QString AbandonWaitText =
    QStringLiteral("The previous command is still waiting for its answer.\rAbandon it and send this one?");

// Converts megahertz to the 100 Hz units the frame carries, because 1 MHz is 10^6 Hz, which is
// 10000 units of 100 Hz. For example, 1805.2 MHz becomes 18052000.
constexpr int FrequencyScale = 10000;   // MHz to units of 100 Hz

// Each box's object code is FirstFrequencyBoxCode plus its index here: UplinkStart gets the base
// code and ChannelBandwidth gets base + 3. Reordering this array changes the codes that are sent.
constexpr std::array<FrequencyBox, 4> FrequencyBoxes{FrequencyBox::UplinkStart, FrequencyBox::DownlinkStart,
                                                     FrequencyBox::WorkBandwidth, FrequencyBox::ChannelBandwidth};

// Excludes RemoteInit and ConnectQuery. parameterQuery uses it to warn about an empty selection
// only when a query or set is pending.
bool awaitsQueryOrSet(PendingCommand kind)
{
    return kind == PendingCommand::Query || kind == PendingCommand::Set;
}

// A command of the operator whose answer is awaited. Answers name no command, so a second
// command would take over the first one's answer (a set's address update or the remote units
// of an initialisation would be lost): it is sent only when the operator abandons the first.
bool operatorCommandWaits(PendingCommand kind)
{
    return awaitsQueryOrSet(kind) || kind == PendingCommand::RemoteInit;
}

// The commands a "Read-only user" may not send. The query commands are not listed and pass.
bool changesTheUnit(Command command)
{
    switch (command) {
    case Command::ParameterSet:
    case Command::AuthenticationSet:
    case Command::ChannelSwitchSet:
    case Command::FrequencySet:
    case Command::InitialiseRemoteUnit:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- the buttons ------------------------------------------------------------------------------

bool CommEngine::startCommand(Command command)
{
    // The connect-time query skips the read-only check, the abandon prompt and the restore below.
    // It sets the pending kind itself.
    if (command == Command::ConnectTimeQuery)
        return connectTimeQuery();

    // These defaults serve the three query commands. Set commands and the initialisation override
    // them.
    PendingCommand kind = PendingCommand::Query;
    QString caption = QStringLiteral("Query parameters");
    switch (command) {
    case Command::ParameterSet:
    case Command::AuthenticationSet:
    case Command::ChannelSwitchSet:
    case Command::FrequencySet:
        kind = PendingCommand::Set;
        caption = QStringLiteral("Set parameters");
        break;
    case Command::InitialiseRemoteUnit:
        kind = PendingCommand::RemoteInit;
        caption = QStringLiteral("Initialize Remote Unit");
        break;
    default:
        break;
    }

    // A read-only user is refused before being asked anything.
    if (changesTheUnit(command) && refuseReadOnlyUser())
        return false;
    // Only a query, set or remote-unit initialisation that is still waiting leads to the prompt. A
    // pending connect-time query falls through, and the assignment below replaces it without
    // asking.
    if (operatorCommandWaits(m_state.pending)) {
        if (!m_window.askYesNo(AbandonWaitText))
            return false;
        abandonAnswerWait();
    }

    // Taken after a possible abandon. If the operator abandoned a wait and nothing is then sent,
    // pending returns to None rather than to the abandoned kind.
    const PendingCommand kindBefore = m_state.pending;
    const bool creationBefore = m_window.remoteUnitCreation();
    // Set before the builder runs, so the flag is in place when the frame goes out. It is restored
    // further down if nothing is sent.
    if (command == Command::InitialiseRemoteUnit)
        m_window.setRemoteUnitCreation(true);
    // Set before the builder because builders read it. For example, parameterQuery shows its
    // warning only when the pending kind is Query or Set.
    m_state.pending = kind;
    m_window.setProgressCaption(caption);

    bool sent = false;
    switch (command) {
    case Command::ParameterQuery: sent = parameterQuery(); break;
    case Command::ParameterSet: sent = parameterSet(); break;
    case Command::AuthenticationSet: sent = authenticationSet(); break;
    case Command::ChannelSwitchQuery: sent = channelSwitchQuery(); break;
    case Command::ChannelSwitchSet: sent = channelSwitchSet(); break;
    case Command::FrequencyQuery: sent = frequencyParametersQuery(); break;
    case Command::FrequencySet: sent = frequencyParametersSet(); break;
    case Command::InitialiseRemoteUnit: sent = initialiseRemoteUnit(); break;
    // Not reached, because this command returned at the top. It keeps the switch covering every
    // Command value.
    case Command::ConnectTimeQuery: break;
    }

    if (!sent) {
        // Nothing went out, so nothing is awaited: a report arriving now is answered as usual.
        m_state.pending = kindBefore;
        if (command == Command::InitialiseRemoteUnit)
            m_window.setRemoteUnitCreation(creationBefore);
    }
    return sent;
}

void CommEngine::abandonAnswerWait()
{
    // The box ran the event loop: the answer may have ended the wait meanwhile.
    if (!operatorCommandWaits(m_state.pending))
        return;
    // The creation flag belongs only to an initialisation, so other abandoned kinds leave it
    // alone.
    if (m_state.pending == PendingCommand::RemoteInit)
        m_window.setRemoteUnitCreation(false);
    // Stopping Timer1 and clearing the counters keeps a late tick from reporting a time-out for
    // the abandoned command.
    m_answerTimer.stop();
    m_state.AnswerPending = false;
    m_state.AnswerTicks = 0;
    m_state.pending = PendingCommand::None;
    m_window.closeProgress();
    m_window.setBusyCursor(false);
}

bool CommEngine::refuseReadOnlyUser()
{
    // An exact match on the role name; any other role, including an empty one, is allowed.
    if (m_window.currentUserRole() != ReadOnlyRole)
        return false;
    m_window.showMessage(MessageKind::Warning, ReadOnlyUserText);
    return true;
}

// ---- the shared steps -------------------------------------------------------------------------

bool CommEngine::sendCommand(std::uint8_t commandCode, std::uint8_t deviceNumber, QByteArrayView objects)
{
    // Short messages go to the current site's telephone number (DevTel of its main unit row).
    const QString siteNumber = m_window.currentSite().DevNum.trimmed();
    // With no current site number, CurDevTel keeps its previous value.
    if (!siteNumber.isEmpty()) {
        // The site's main unit row is keyed by device number 0. If the lookup fails or finds no
        // row, CurDevTel stays as it was.
        auto site = findUnit(m_database, UnitKey{siteNumber, deviceNumberText(0)});
        if (site && site.value())
            m_state.CurDevTel = site.value()->text(u"DevTel");
    }
    // The frame carries the active link style, the window's site number and the given device
    // number.
    const QByteArray raw = BuildRawFrame(commandCode, m_state.CommStyle, m_window.siteNumber(), deviceNumber, 0,
                                         objects);
    return sendRawFrame(raw);
}

// Returns false so that a builder can report and fail in a single return statement.
bool CommEngine::showBuilderError(const QString &text)
{
    showError(text);
    return false;
}

void CommEngine::showSetListFailure(int result)
{
    // The codes are those of SetListResult cast to int: 0 means nothing selected and -1 to -4 name
    // specific refusals. Any other code gets the generic failure text.
    switch (result) {
    case 0: m_window.showMessage(MessageKind::Warning, NotSelectedText); break;
    case -1: m_window.showMessage(MessageKind::Error, OutOfRangeText); break;
    case -2: m_window.showMessage(MessageKind::Error, SiteNumberExistsText); break;
    case -3: m_window.showMessage(MessageKind::Error, IpAddressExistsText); break;
    case -4: m_window.showMessage(MessageKind::Information, ReadOnlyRowText); break;
    default: m_window.showMessage(MessageKind::Error, SetFailedText); break;
    }
}

// ---- parameter query and set ------------------------------------------------------------------

bool CommEngine::parameterQuery()
{
    // Clearing the flag makes the send path treat the frame as an operator command, with a normal
    // log line and an answer wait, not as an automatic answer.
    m_state.autoResponse = false;
    const int page = m_window.currentParameterPage();
    m_window.refreshParameterPage(page, std::nullopt);

    auto rows = selectedUnitParams(m_database, m_window.currentSite().UnitName.trimmed(),
                                   m_window.currentParameterClass());
    if (!rows)
        return showBuilderError(rows.error().text);
    m_window.resetProgressBar(rows.value().size());

    QByteArray objects;
    try {
        objects = buildQueryList(rows.value(), page == 3);
    } catch (const CodecError &) {
        // One unreadable code empties the whole list, which then takes the not-selected path
        // below.
        objects.clear();   // a row whose code cannot be read spoils the whole list
    }
    if (objects.isEmpty()) {
        // When called while no query or set is pending, the builder returns false without a
        // message.
        if (awaitsQueryOrSet(m_state.pending))
            m_window.showMessage(MessageKind::Warning, NotSelectedText);
        return false;
    }
    return sendCommand(CmdQuery, m_window.deviceNumber(), objects);
}

bool CommEngine::parameterSet()
{
    m_state.autoResponse = false;
    if (refuseReadOnlyUser())
        return false;
    const int page = m_window.currentParameterPage();
    m_window.refreshParameterPage(page, std::nullopt);

    // Copied once so that the unit name and the site number in the inputs come from the same
    // selection.
    const CurDevInfoRecord site = m_window.currentSite();
    auto rows = selectedUnitParams(m_database, site.UnitName.trimmed(), m_window.currentParameterClass());
    if (!rows)
        return showBuilderError(rows.error().text);
    m_window.resetProgressBar(rows.value().size());

    SetListInputs inputs;
    inputs.engineeringMode = m_window.engineeringMode();
    inputs.currentSiteNumber = site.DevNum;
    inputs.curDevIP = m_state.CurDevIP;
    inputs.uplinkSwitches = m_window.uplinkChannelSwitches();
    inputs.downlinkSwitches = m_window.downlinkChannelSwitches();
    inputs.frequencyChannels = m_window.frequencyChannelList();

    SetList list;
    try {
        list = buildSetList(m_database, rows.value(), inputs);
    } catch (const CodecError &error) {
        return showBuilderError(error.text());
    }
    // A database failure shows the store's own text when it has one, otherwise the generic failure
    // text.
    if (list.result == SetListResult::DatabaseError)
        return showBuilderError(list.error ? list.error->text : SetFailedText);
    if (list.result != SetListResult::Built) {
        // Built and DatabaseError were handled above, so every other result gets a message box.
        showSetListFailure(static_cast<int>(list.result));
        return false;
    }
    return sendCommand(CmdSet, m_window.deviceNumber(), list.objects);
}

// ---- command panels ---------------------------------------------------------------------------

bool CommEngine::authenticationSet()
{
    m_state.autoResponse = false;
    if (refuseReadOnlyUser())
        return false;
    QByteArray objects;
    // The authentication switch travels as a single byte, 1 for on and 0 for off.
    const char on = m_window.authenticationOn() ? 1 : 0;
    AppendObject(objects, AuthenticationCode, QByteArrayView(&on, 1));
    return sendCommand(CmdSet, m_window.deviceNumber(), objects);
}

bool CommEngine::channelSwitchQuery()
{
    m_state.autoResponse = false;
    QByteArray objects;
    // The query's object carries two zero bytes, the size of the 16-bit switch value that the set
    // sends.
    AppendObject(objects, UplinkSwitchCode, QByteArray(2, '\0'));
    return sendCommand(CmdQuery, m_window.deviceNumber(), objects);
}

bool CommEngine::channelSwitchSet()
{
    m_state.autoResponse = false;
    if (refuseReadOnlyUser())
        return false;
    QByteArray objects;
    // The uplink switches are sent as a 16-bit little-endian value.
    AppendObject(objects, UplinkSwitchCode, littleEndian16(m_window.uplinkChannelSwitches()));
    return sendCommand(CmdSet, m_window.deviceNumber(), objects);
}

bool CommEngine::frequencyParametersQuery()
{
    m_state.autoResponse = false;
    QByteArray objects;
    for (std::size_t i = 0; i < FrequencyBoxes.size(); ++i) {
        // Each ticked box adds a four-byte zero object, the size of the 32-bit value a set carries
        // for it.
        if (m_window.frequencyBoxTicked(FrequencyBoxes[i]))
            AppendObject(objects, static_cast<std::uint16_t>(FirstFrequencyBoxCode + i), QByteArray(4, '\0'));
    }
    // Sent even with no box ticked.
    return sendCommand(CmdQuery, m_window.deviceNumber(), objects);
}

bool CommEngine::frequencyParametersSet()
{
    m_state.autoResponse = false;
    if (refuseReadOnlyUser())
        return false;
    QByteArray objects;
    for (std::size_t i = 0; i < FrequencyBoxes.size(); ++i) {
        if (!m_window.frequencyBoxTicked(FrequencyBoxes[i]))
            continue;
        const QString text = m_window.frequencyBoxText(FrequencyBoxes[i]).trimmed();
        bool ok = false;
        // The C locale fixes the decimal point as '.', whatever the system locale is, so "1805,2"
        // is rejected.
        const double megahertz = QLocale::c().toDouble(text, &ok);
        // The first invalid box stops the whole command. Objects already built for earlier boxes
        // are discarded and nothing is sent.
        if (!ok || !std::isfinite(megahertz))
            return showBuilderError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        // Halves round to the even neighbour (the default rounding mode).
        const double units = std::nearbyint(megahertz * FrequencyScale);
        // Only values that fit in a signed 32-bit integer are accepted. For example, 214749 MHz
        // gives 2147490000 units, which is above 2147483647 and is refused.
        if (units < std::numeric_limits<std::int32_t>::min() || units > std::numeric_limits<std::int32_t>::max())
            return showBuilderError(OutOfRangeText);
        AppendObject(objects, static_cast<std::uint16_t>(FirstFrequencyBoxCode + i), littleEndian32(static_cast<std::int32_t>(units)));
    }
    return sendCommand(CmdSet, m_window.deviceNumber(), objects);
}

bool CommEngine::initialiseRemoteUnit()
{
    m_state.autoResponse = false;
    if (refuseReadOnlyUser())
        return false;
    // Both the window's device number and the frame's address become 0 for the initialisation.
    m_window.setDeviceNumber(0);
    QByteArray objects;
    // The initialisation object carries no value bytes.
    AppendObject(objects, RemoteInitCode, {});
    return sendCommand(CmdQuery, 0, objects);
}

bool CommEngine::connectTimeQuery()
{
    m_state.autoResponse = false;
    // On any other link or protocol it returns false silently and leaves the pending kind
    // unchanged.
    if (m_state.CommStyle != CommNetwork || m_links.netProtocol() != NetProtocol::Udp)
        return false;
    // Its answer would end the wait of the operator's command.
    if (operatorCommandWaits(m_state.pending))
        return false;
    // Set before sending, because startCommand's save-and-restore does not cover this command.
    m_state.pending = PendingCommand::ConnectQuery;
    m_window.setDeviceNumber(0);
    QByteArray objects;
    const char off = 0;
    // The query carries the authentication object with the value 0.
    AppendObject(objects, AuthenticationCode, QByteArrayView(&off, 1));
    return sendCommand(CmdQuery, 0, objects);
}

} // namespace rm
