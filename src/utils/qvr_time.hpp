// QvrTime: the real-time clock in seconds and today's local date.
#pragma once

/** Static time helpers; there are no objects of this class. */
class QvrTime
{
public:
    QvrTime() = delete;

    /** The engine device's real-time clock in seconds (its millisecond timer divided by 1000).
     *  Only differences between two readings mean anything; the origin is arbitrary. The argument
     *  is ignored. Needs `irr_driver` to exist. */
    static double getRealTime(long start_at = 0);

    /** Stores today's local day of the month (1-31), month (1-12) and full year (e.g. 2013)
     *  through those of the pointers that are not null. */
    static void getDate(int* day, int* month, int* year);
};
