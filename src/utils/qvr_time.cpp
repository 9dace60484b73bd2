// QvrTime: the real-time clock read from the engine device and the local calendar date.
#include "utils/qvr_time.hpp"

#include "graphics/irr_driver.hpp"

#include <cassert>
#include <ctime>

double QvrTime::getRealTime(long /*start_at*/)
{
    assert(irr_driver && irr_driver->getDevice());
    const irr::u32 ms = irr_driver->getDevice()->getTimer()->getRealTime();
    return ms / 1000.0;
}

void QvrTime::getDate(int* day, int* month, int* year)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r need not look at TZ again; tzset makes a changed time zone count.
    tzset();
    localtime_r(&now, &local);
    if (day)
        *day = local.tm_mday;
    if (month)
        *month = local.tm_mon + 1;
    if (year)
        *year = local.tm_year + 1900;
}
