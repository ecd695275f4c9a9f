#pragma once
// The station a page test runs on without the main window: a copy of the built database in a
// temporary folder of the test's own, the station's links (none opened) and the engine over the
// test's engine window. close() lets them go in the order the station does: the links closed,
// then the engine, the links and the database; the page under test must have gone before.
//
// Thread: GUI thread only.

#include "app/station_links.h"
#include "engine/comm_engine.h"
#include "store/database.h"
#include "testkit/built_database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace rm::test {

class PageStation {
public:
    ~PageStation() { close(); }

    // Opens the parts over `window`, which must outlive them; a failure says why.
    ::testing::AssertionResult open(EngineWindow &window, const EngineSettings &settings = {})
    {
        if (!dir.isValid())
            return ::testing::AssertionFailure() << "no temporary folder";
        if (auto copied = copyBuiltDatabase(databasePath()); !copied)
            return copied;
        auto opened = Database::open(databasePath());
        if (!opened)
            return ::testing::AssertionFailure() << opened.error().text.toStdString();
        database = std::move(opened).value();
        links = std::make_unique<StationLinks>();
        engine = std::make_unique<CommEngine>(*database, *links, window, settings);
        links->attach(*engine, window);
        return ::testing::AssertionSuccess();
    }

    void close()
    {
        if (links)
            links->closeAll();
        engine.reset();
        links.reset();
        database.reset();
    }

    QString databasePath() const { return dir.filePath(QStringLiteral("Data/DataB_Monitor.db")); }

    QTemporaryDir dir;
    std::unique_ptr<Database> database;
    std::unique_ptr<StationLinks> links;
    std::unique_ptr<CommEngine> engine;
};

} // namespace rm::test
