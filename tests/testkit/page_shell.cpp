/*
 * Implements the page-test shell's constructors and the accessors whose answer depends on whether
 * the test gave an engine; without one, engine() and engineWindow() abort and message boxes fall
 * back to the scripted boxes.
 */
#include "testkit/page_shell.h"

#include "engine/engine_window.h"

#include <cstdlib>

namespace rm::test {

// m_ownLinks is declared before m_links, so it already holds the shell's own idle links when
// m_links is set to point at them.
PageShell::PageShell(Database &database)
    : m_database(database), m_ownLinks(std::make_unique<StationLinks>()), m_links(m_ownLinks.get())
{
}

PageShell::PageShell(Database &database, CommEngine &engine, StationLinks &links, EngineWindow &window)
    : m_database(database), m_engine(&engine), m_window(&window), m_links(&links)
{
}

CommEngine &PageShell::engine()
{
    if (!m_engine)
        std::abort(); // the page under test has no business with the engine
    return *m_engine;
}

EngineWindow &PageShell::engineWindow()
{
    if (!m_window)
        std::abort();
    return *m_window;
}

MessageBoxes &PageShell::messageBoxes()
{
    if (m_window)
        return *m_window;
    return boxes;
}

void PageShell::showPage(int index)
{
    // pagesShown keeps every request in order, repeats included, while page holds only the latest,
    // which currentPage() returns.
    pagesShown.append(index);
    page = index;
}

} // namespace rm::test
