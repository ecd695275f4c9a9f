#pragma once
// GUI tests and tools need a QApplication (not the QCoreApplication of qt_app.h). The first
// call makes it and it lives until the program ends (it is never destroyed). Without a display of any kind the
// offscreen platform is chosen, so a test never needs one and never pops up a window.

#include <QApplication>

namespace rm::test {

inline QApplication &ensureGuiApp()
{
    if (auto *existing = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return *existing;
    Q_ASSERT_X(!QCoreApplication::instance(), "ensureGuiApp", "a QCoreApplication was made first");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY") &&
        !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "rm-gui-test";
    static char *argv[] = {name, nullptr};
    // Never destroyed: the application's destructor runs Qt SQL's clean-up routines, whose own
    // statics are gone by then at the end of the program.
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

} // namespace rm::test
