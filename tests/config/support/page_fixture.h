#pragma once
// Configure page tests without the main window: the real page (createConfigPage) on a copy of
// the shipped database with the real engine and links, under a small shell. The engine's window
// routes the calls meant for this page to it and reads the selection state, as the main window
// does; everything else is recorded. Widgets run under QT_QPA_PLATFORM=offscreen.

#include "engine/support/recording_window.h"

#include "app/station_links.h"
#include "app/windows/selection_state.h"
#include "config/config_page_impl.h"
#include "engine/comm_engine.h"
#include "store/database.h"
#include "store/unit_statements.h"

#include "testkit/gui_app.h"
#include "testkit/page_shell.h"
#include "testkit/page_station.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace rm::test {

// The engine's window: the page's calls go to the page, the getters read the selection state.
class RoutingWindow : public RecordingWindow {
public:
    SelectionState *selection = nullptr;
    ConfigPageHooks *page = nullptr;
    QList<int> pagesShown;

    void refreshParameterPage(int pageNumber, std::optional<quint16> locateCode) override;
    void setTreeNodeImage(quint8 deviceNumber, TreeImage image) override;
    void setChannelSwitchBoxes(quint16 flags) override;
    void setDownlinkChannelBoxes(quint16 flags) override;
    void setFrequencyBox(FrequencyBox box, const QString &text) override;
    void rebuildFrequencyChannelList() override;
    void openSite() override;

    CurDevInfoRecord currentSite() const override { return selection->site; }
    quint32 siteNumber() const override { return selection->siteNumber; }
    quint8 deviceNumber() const override { return selection->deviceNumber; }
    int currentParameterPage() const override { return selection->parameterPage; }
    QString currentParameterClass() const override { return selection->parameterClass; }
    bool engineeringMode() const override { return selection->engineeringMode; }
    bool remoteUnitCreation() const override { return selection->remoteUnitCreation; }
    quint16 uplinkChannelSwitches() const override { return page->uplinkChannelSwitches(); }
    quint16 downlinkChannelSwitches() const override { return page->downlinkChannelSwitches(); }
    bool frequencyBoxTicked(FrequencyBox box) const override { return page->frequencyBoxTicked(box); }
    QString frequencyBoxText(FrequencyBox box) const override { return page->frequencyBoxText(box); }
    bool authenticationOn() const override { return page->authenticationOn(); }
    QStringList frequencyChannelList() const override { return page->frequencyChannelList(); }
    QString currentUserRole() const override { return selection->CurrentUser.PopeName; }
    QString selectedNodeText() const override { return page->selectedNodeText(); }
    void setDeviceNumber(quint8 number) override;
    void setRemoteUnitCreation(bool on) override { selection->remoteUnitCreation = on; }
    void setOpCount(const std::array<quint8, 4> &counts) override { selection->site.OpCount = counts; }
};

class ConfigPageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Database &db() { return *m_station.database; }
    ConfigPage &page() { return *m_page; }
    PageShell &shell() { return *m_shell; }
    SelectionState &selection() { return m_shell->selectionState; }
    RoutingWindow &window() { return m_window; }
    CommEngine &engine() { return *m_station.engine; }

    // Stores a site (main unit and its rows) and, per optical port, that many remote units.
    void addSite(const QString &name, const QString &number, std::array<quint8, 4> opCount = {});
    // Makes the site current as the map selection does, then opens it.
    void openSite(const QString &name, const QString &number, std::array<quint8, 4> opCount = {});
    void logOnAs(const QString &role);
    void setParam(const QString &unitName, const QString &code, const QString &column, const QVariant &value);
    QVariant param(const QString &unitName, const QString &code, const QString &column);
    QVariant scalar(const QString &sql, const QVariantList &bindings = {});

    template <typename T> T *child(const char *name)
    {
        return m_page->pageWidget()->findChild<T *>(QString::fromLatin1(name));
    }
    void click(const char *buttonName);
    QStringList messageTexts() const;

    RoutingWindow m_window;
    PageStation m_station;
    std::unique_ptr<PageShell> m_shell;
    std::unique_ptr<ConfigPage> m_page;
};

} // namespace rm::test
