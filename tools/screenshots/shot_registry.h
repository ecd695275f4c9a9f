#pragma once
// The screenshot registry: each window area adds its pictures in a file of its own in this folder
// (shell_shots.cpp, sites_shots.cpp, ...), one RM_SCREENSHOT per picture:
//
//   RM_SCREENSHOT("main-window", mainWindowOptions, [](rm::test::WindowStation &station) -> QWidget * {
//       ... drive the station ...
//       return &station.window();          // the widget to save
//   });
//
// The tool makes a fresh station (tests/testkit/window_station.h) with the shot's options for
// every picture, calls the function, lets the window settle, grabs the widget it returned and
// saves docs/screenshots/<name>.png. A function may return nullptr after filling
// ShotContext::picture itself (a modal dialog grabbed from inside its script).
//
// Thread: the GUI thread of the tool.

#include "app/windows/main_window.h"
#include "testkit/window_station.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>

namespace rm::shots {

// What every picture starts from unless it says otherwise: a small data folder of three sites,
// a UDP server on a free port, logged on as admin.
rm::test::WindowStationOptions defaultOptions();

struct ShotContext
{
    rm::test::WindowStation &station;
    QPixmap picture; // set by a function that grabs for itself
};

using ShotFunction = std::function<QWidget *(ShotContext &)>;

struct Shot
{
    QString name;
    std::function<rm::test::WindowStationOptions()> options;
    ShotFunction take;
};

QList<Shot> &registeredShots();

struct ShotRegistration
{
    ShotRegistration(const char *name, std::function<rm::test::WindowStationOptions()> options, ShotFunction take)
    {
        registeredShots().append({QString::fromUtf8(name), std::move(options), std::move(take)});
    }
};

// ---- helpers for shot functions -----------------------------------------------------------

// Runs the event loop until `condition` holds or `ms` passed.
bool settle(const std::function<bool()> &condition, int ms = 10000);
// Runs the event loop for `ms` (paint, layouts, timers) - only for the look, never for a result.
void pause(int ms);
// The widget's picture; a top-level window with a title bar gets a plain one drawn around it
// (the virtual display has no window manager to draw it). For a dialog grabbed by a script.
QPixmap framed(QWidget *widget);
// Starts repeater-sim with `arguments` (the tool ends it at the end of the shot).
bool startSimulator(const QStringList &arguments);
// Writes a line to the simulator's standard input ("alarm 0301=1", "report 3").
void simulatorInput(const QString &line);

} // namespace rm::shots

#define RM_SHOT_CONCAT2(a, b) a##b
#define RM_SHOT_CONCAT(a, b) RM_SHOT_CONCAT2(a, b)
#define RM_SCREENSHOT(name, options, ...)                                                            \
    static const ::rm::shots::ShotRegistration RM_SHOT_CONCAT(rmShot_, __LINE__)(name, options, __VA_ARGS__)
