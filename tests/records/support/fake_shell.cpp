#include "fake_shell.h"

#include <cstdlib>

namespace rm::test {

// The records page has no business with these; a call is a fault of the page under test.
CommEngine &FakeShell::engine()
{
    std::abort();
}

EngineWindow &FakeShell::engineWindow()
{
    std::abort();
}

} // namespace rm::test
