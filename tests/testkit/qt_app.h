#pragma once
// Test programs link gtest_main, so they have no main() of their own. Tests that need a Qt event
// loop (timers, sockets, serial ports, queued signals) call ensureCoreApp() first; the application
// object lives until the program exits.

#include <QCoreApplication>

namespace rm::test {

inline QCoreApplication &ensureCoreApp()
{
    if (auto *existing = QCoreApplication::instance())
        return *existing;
    static int argc = 1;
    static char name[] = "rm-test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

} // namespace rm::test
