#include "engine/local_time_zone.h"

#include <cstdlib>
#include <ctime>

namespace rm {

void pinLocalTimeZone()
{
    if (std::getenv("TZ"))
        return;
    // The leading colon: "the implementation's own form", here a path; the same file the C
    // library reads when TZ is unset, and the form Qt recognises as the system's own zone.
    ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
}

} // namespace rm
