/*
 * Each engine call is stored in plain fields and, for most calls, also appended as one word to
 * events, so a test can check both the results and their order. Reads are answered from fields the
 * test sets. The few setters the engine calls write into those same fields, so later reads see the
 * new value. selectSite fills the site fields the way a site map selection would.
 */
#include "recording_window.h"

#include <QRegularExpression>

namespace rm::test {

void RecordingWindow::selectSite(const QString &name, const QString &number, quint32 numeric)
{
    // The name serves as device, unit, editor and tree-node name at once, so every read of the
    // current site agrees.
    site.DevName = name;
    site.DevNum = number;
    site.UnitName = name;
    numericSite = numeric;
    editorName = name;
    editorNumber = number;
    nodeText = name;
}

QStringList RecordingWindow::taggedLines() const
{
    // The tests fix the stamp as "dd/MM/yyyy HH:mm:ss".
    static const QRegularExpression stamp(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d "));
    QStringList lines;
    // Lines without a leading stamp are dropped. For the rest, the stamp and its trailing blank
    // are cut, leaving for example "receive data:7E...".
    for (const QString &line : log) {
        const auto match = stamp.match(line);
        if (match.hasMatch())
            lines << line.mid(match.capturedLength());
    }
    return lines;
}

void RecordingWindow::showMessage(MessageKind kind, const QString &text)
{
    // The box is recorded before duringMessage runs, so a callback that checks messages sees this
    // one.
    messages.append({kind, text});
    events << QStringLiteral("message");
    if (duringMessage)
        duringMessage();
}

bool RecordingWindow::askYesNo(const QString &text)
{
    questions << text;
    events << QStringLiteral("question");
    if (duringMessage)
        duringMessage();
    // Returns answerYes for every question, after the callback has run.
    return answerYes;
}

void RecordingWindow::appendLog(const QString &line)
{
    log << line;
    events << QStringLiteral("log");
}

void RecordingWindow::setStatusText(const QString &text)
{
    statusTexts << text;
    events << QStringLiteral("status");
}

void RecordingWindow::setSendResult(const QString &text, SendResultColour colour)
{
    sendResults.append({text, colour});
    events << QStringLiteral("sendResult");
}

void RecordingWindow::setLinkGlyph(int image, const QString &caption)
{
    glyphs.append({image, caption});
    events << QStringLiteral("glyph");
}

void RecordingWindow::setProgressCaption(const QString &caption)
{
    progressCaption = caption;
    events << QStringLiteral("caption");
}

void RecordingWindow::resetProgressBar(int maximum)
{
    progressMaximum = maximum;
    progressPosition = 0;
    events << QStringLiteral("resetBar");
}

void RecordingWindow::showProgress()
{
    progressVisible = true;
    ++progressShows;
    events << QStringLiteral("showProgress");
}

void RecordingWindow::stepProgress()
{
    // The position stops at the maximum, but each call still logs a step: with maximum 2, three
    // calls leave position 2 and three "step" events.
    if (progressPosition < progressMaximum)
        ++progressPosition;
    events << QStringLiteral("step");
}

void RecordingWindow::closeProgress()
{
    progressVisible = false;
    ++progressCloses;
    events << QStringLiteral("closeProgress");
}

void RecordingWindow::setBusyCursor(bool busy)
{
    // Cursor changes add no event, and neither do the site editor setters below.
    busyCursor = busy;
}

void RecordingWindow::refreshGrid()
{
    ++gridRefreshes;
    events << QStringLiteral("refreshGrid");
}

void RecordingWindow::refreshParameterPage(int pageNumber, std::optional<quint16> locateCode)
{
    pageRefreshes.append({pageNumber, locateCode});
    events << QStringLiteral("refreshPage");
}

void RecordingWindow::refreshAlarmReportPage()
{
    ++alarmPageRefreshes;
    events << QStringLiteral("refreshAlarmPage");
}

void RecordingWindow::setTreeNodeImage(quint8 deviceNumber, TreeImage image)
{
    treeImages[deviceNumber] = image;
    events << QStringLiteral("treeImage");
}

void RecordingWindow::setChannelSwitchBoxes(quint16 flags)
{
    channelBoxes << flags;
    events << QStringLiteral("channelBoxes");
}

void RecordingWindow::setDownlinkChannelBoxes(quint16 flags)
{
    downlinkBoxes << flags;
    events << QStringLiteral("downlinkBoxes");
}

void RecordingWindow::setFrequencyBox(FrequencyBox box, const QString &text)
{
    // The enum value indexes the four-entry arrays directly.
    frequencyTexts[static_cast<std::size_t>(box)] = text;
    events << QStringLiteral("frequencyBox");
}

void RecordingWindow::rebuildFrequencyChannelList()
{
    ++frequencyListRebuilds;
    events << QStringLiteral("rebuildChannels");
}

void RecordingWindow::openSite()
{
    ++siteOpenings;
    events << QStringLiteral("openSite");
}

void RecordingWindow::setSiteEditorAddress(const QString &ip)
{
    siteEditorAddresses << ip;
}

void RecordingWindow::setSiteEditorPort(const QString &port)
{
    siteEditorPorts << port;
}

bool RecordingWindow::frequencyBoxTicked(FrequencyBox box) const
{
    return frequencyTicked[static_cast<std::size_t>(box)];
}

QString RecordingWindow::frequencyBoxText(FrequencyBox box) const
{
    return frequencyInput[static_cast<std::size_t>(box)];
}

void RecordingWindow::setDeviceNumber(quint8 deviceNumber)
{
    // Stored in device, so deviceNumber() returns the new number.
    device = deviceNumber;
}

void RecordingWindow::setRemoteUnitCreation(bool on)
{
    remoteCreation = on;
}

void RecordingWindow::setOpCount(const std::array<quint8, 4> &counts)
{
    // Written into site, so a later currentSite() carries the counts.
    site.OpCount = counts;
}

} // namespace rm::test
