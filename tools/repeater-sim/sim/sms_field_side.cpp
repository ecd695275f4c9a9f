/*
 * Bridges the modem engine and units reached by short message. A message the modem reports as
 * submitted is matched to a unit by telephone number, searched for a text frame, checked against
 * that unit's site and device, and handed to the unit. Each frame a unit emits is turned into one
 * or more text forms, stored in the modem as incoming messages from the unit's own number.
 */
#include "sim/sms_field_side.h"

#include "sim/frame_forms.h"

#include "protocol/frame.h"

namespace rm::sim {

namespace {

// Numbers compare without a leading '+': a station may store "+8613..." or "8613...".
QString normalisedNumber(const QString &number)
{
    // Only one leading '+' is removed: "+123" and "123" both compare as "123".
    return number.startsWith(QLatin1Char('+')) ? number.mid(1) : number;
}

} // namespace

SmsFieldSide::SmsFieldSide(ModemEngine *modem, QObject *parent) : QObject(parent), m_modem(modem)
{
    // The third argument of messageSubmitted is not used here.
    connect(m_modem, &ModemEngine::messageSubmitted, this,
            [this](const QString &destination, const QByteArray &text, int) { messageSubmitted(destination, text); });
}

void SmsFieldSide::addUnit(SimUnit *unit)
{
    unit->setParent(this);
    // Every unit added here reports with the SMS link type, whatever it had before.
    unit->setLinkType(CommSms);
    m_units.append(unit);
    connect(unit, &SimUnit::eventLine, this, &SmsFieldSide::eventLine);
    connect(unit, &SimUnit::frameOut, this,
            [this, unit](const QByteArray &raw, bool corruptCrc) { sendFrom(unit, raw, corruptCrc); });
}

SimUnit *SmsFieldSide::unitForNumber(const QString &telephone) const
{
    const QString wanted = normalisedNumber(telephone);
    // The first unit with a matching number wins, so a second unit sharing that number is never
    // reached.
    for (SimUnit *unit : m_units) {
        if (normalisedNumber(unit->telephone()) == wanted)
            return unit;
    }
    return nullptr;
}

void SmsFieldSide::messageSubmitted(const QString &destination, const QByteArray &text)
{
    SimUnit *unit = unitForNumber(destination);
    if (!unit) {
        Q_EMIT eventLine(QStringLiteral("sms-undelivered to=") + destination + QStringLiteral(" reason=unknown-number"));
        return;
    }
    // Only the first frame found in the text is used; a frame with a bad CRC still reaches the
    // unit, which answers it with the CRC flag.
    const TextFrame frame = findTextFrame(text);
    if (!frame.found) {
        Q_EMIT eventLine(QStringLiteral("sms-undelivered to=") + destination + QStringLiteral(" reason=no-frame"));
        return;
    }
    const FrameFields fields = fieldsOfFrame(frame.decoded);
    if (fields.siteNumber != unit->siteNumber() || fields.deviceNumber != unit->deviceNumber()) {
        // The frame names another unit than the number reached: a unit ignores it.
        Q_EMIT eventLine(QStringLiteral("ignored site=") + siteText(fields.siteNumber) + QStringLiteral(" dev=")
                         + deviceText(fields.deviceNumber) + QStringLiteral(" reason=unit-mismatch to=") + destination);
        return;
    }
    unit->handleFrame(frame.decoded, frame.crcOk);
}

void SmsFieldSide::sendFrom(SimUnit *unit, const QByteArray &raw, bool corruptCrc)
{
    // Each text form becomes a separate stored message, in the order returned.
    for (const QByteArray &text : smsTextForms(raw, corruptCrc))
        m_modem->storeIncoming(unit->telephone(), text);
}

} // namespace rm::sim
