// Log: the game's levelled, tagged logger writing to the console and to the log file.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#if defined(__GNUC__) || defined(__clang__)
#define QUAVARO_PRINTF_FORMAT(format_index, first_arg)                                                       \
    __attribute__((format(printf, format_index, first_arg)))
#else
#define QUAVARO_PRINTF_FORMAT(format_index, first_arg)
#endif

/** A static logger. Every line starts with "[level  ] component: " and goes to standard output
 *  (coloured unless colours are off) and, once the log file is open, to the log file. Lines below
 *  warning skip the console once the file is open and "log_errors" is off. */
class Log
{
public:
    enum LogLevel
    {
        LL_DEBUG = 0,
        LL_VERBOSE = 1,
        LL_INFO = 2,
        LL_WARN = 3,
        LL_ERROR = 4,
        LL_FATAL = 5
    };

    /** Messages below this level are dropped (the command line sets 0 to 5). */
    static int m_min_log_level;
    /** True suppresses every ANSI escape sequence on the console. */
    static bool m_no_colors;
    /** The open log file, or null while there is none. */
    static FILE* m_file_stdout;

    Log() = delete;

    static void debug(const char* component, const char* format, ...) QUAVARO_PRINTF_FORMAT(2, 3);
    static void verbose(const char* component, const char* format, ...) QUAVARO_PRINTF_FORMAT(2, 3);
    static void info(const char* component, const char* format, ...) QUAVARO_PRINTF_FORMAT(2, 3);
    static void warn(const char* component, const char* format, ...) QUAVARO_PRINTF_FORMAT(2, 3);
    static void error(const char* component, const char* format, ...) QUAVARO_PRINTF_FORMAT(2, 3);
    /** Writes the line and ends the program with exit status 1 (at-exit handlers run). */
    [[noreturn]] static void fatal(const char* component, const char* format, ...)
        QUAVARO_PRINTF_FORMAT(2, 3);

    /** Formats one message once and writes it to the outputs its level is routed to. */
    static void printMessage(int level, const char* component, const char* format, va_list args)
        QUAVARO_PRINTF_FORMAT(3, 0);

    /** Writes the colour sequence of a level to standard output (nothing when colours are off). */
    static void setTerminalColor(LogLevel level);
    /** Ends a console line: the reset sequence and a newline, or a newline alone without colours. */
    static void resetTerminalColor();

    /** Opens (truncating) the log file, unbuffered. On failure logs an error and keeps the console. */
    static void openOutputFiles(const std::string& logout);
    /** Closes the log file; does nothing when none is open. */
    static void closeOutputFiles();
};
