// Tests of QvrTime: the engine's real-time clock in seconds and the local date.
#include "utils/qvr_time.hpp"

#include "graphics/irr_driver.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace
{
struct Date
{
    int day, month, year;
};

/** Today's date as seen at UTC plus the given number of hours. */
Date utcDatePlusHours(int hours)
{
    const std::time_t shifted = std::time(nullptr) + std::time_t(hours) * 3600;
    std::tm utc{};
    gmtime_r(&shifted, &utc);
    return {utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900};
}
} // namespace

TEST(QvrTime, RealTimeAdvancesWithSleep)
{
    TestEnv::ScopedEnv no_display("DISPLAY", std::nullopt);
    irr_driver = new IrrDriver();
    const double start = QvrTime::getRealTime(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const double end = QvrTime::getRealTime(0);
    delete irr_driver;
    irr_driver = nullptr;

    // Loose bounds: a loaded machine may oversleep, but never by a whole second.
    EXPECT_GE(end - start, 0.24);
    EXPECT_LT(end - start, 1.25);
}

TEST(QvrTime, GetDateUsesLocalTimeZone)
{
    // Two zones 14 hours apart: at least one of them differs from UTC on most days, so the test
    // shows that the local zone, not UTC, decides the date.
    for (const auto& [tz, hours] :
         {std::pair<const char*, int>{"UTC0", 0}, {"<+14>-14", 14}, {"<-11>11", -11}})
    {
        SCOPED_TRACE(tz);
        TestEnv::ScopedEnv zone("TZ", std::string(tz));
        const Date before = utcDatePlusHours(hours);
        int day = -1, month = -1, year = -1;
        QvrTime::getDate(&day, &month, &year);
        const Date after = utcDatePlusHours(hours);
        // The date may change between the two reference readings only at midnight.
        const bool matches_before = day == before.day && month == before.month && year == before.year;
        const bool matches_after = day == after.day && month == after.month && year == after.year;
        EXPECT_TRUE(matches_before || matches_after) << day << "." << month << "." << year;
        EXPECT_GE(day, 1);
        EXPECT_LE(day, 31);
        EXPECT_GE(month, 1);
        EXPECT_LE(month, 12);
        EXPECT_GE(year, 2000);
    }
}

TEST(QvrTime, GetDateWritesOnlyGivenPointers)
{
    TestEnv::ScopedEnv zone("TZ", std::string("UTC0"));
    int month = -1;
    QvrTime::getDate(nullptr, &month, nullptr);
    EXPECT_EQ(month, utcDatePlusHours(0).month);

    int day = -7, year = -7;
    QvrTime::getDate(&day, nullptr, nullptr);
    EXPECT_EQ(day, utcDatePlusHours(0).day);
    EXPECT_EQ(year, -7);
    QvrTime::getDate(nullptr, nullptr, &year);
    EXPECT_EQ(year, utcDatePlusHours(0).year);
}
