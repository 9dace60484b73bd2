// Log: formatting and routing of log lines to the console and the log file.
#include "utils/log.hpp"

#include "config/user_config.hpp"

#include <cstdlib>
#include <vector>

int Log::m_min_log_level = Log::LL_VERBOSE;
bool Log::m_no_colors = false;
FILE* Log::m_file_stdout = nullptr;

namespace
{
const int NUM_LEVELS = 6;

// Indexed by level. Mind the first two: Log::debug lines are tagged "verbose" and
// Log::verbose lines "debug". Every entry is seven characters so that the lines align.
const char* const LEVEL_NAMES[NUM_LEVELS] = {"verbose", "debug  ", "info   ",
                                             "warn   ", "error  ", "fatal  "};

struct TerminalColor
{
    int attribute;
    int color; // 0 means "attribute alone"
};

TerminalColor colorOf(int level)
{
    switch (level)
    {
    case Log::LL_DEBUG:
    case Log::LL_VERBOSE:
        return {2, 37};
    case Log::LL_INFO:
        return {0, 0};
    case Log::LL_WARN:
        return {2, 31};
    case Log::LL_ERROR:
    case Log::LL_FATAL:
        return {1, 31};
    default:
        return {1, 29};
    }
}

/** The escape sequence that starts a console line of the given level. */
std::string colorSequence(int level)
{
    const TerminalColor c = colorOf(level);
    char buffer[32];
    if (c.attribute == 0)
        std::snprintf(buffer, sizeof(buffer), "%c[%dm", 27, 0);
    else
        std::snprintf(buffer, sizeof(buffer), "%c[%d;%dm", 27, c.attribute, c.color);
    return buffer;
}

std::string resetSequence()
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%c[0;;m\n", 27);
    return buffer;
}

/** Formats a printf-style message once. Short messages use a stack buffer, long ones the heap. */
std::string formatMessage(const char* format, va_list args) QUAVARO_PRINTF_FORMAT(1, 0);
std::string formatMessage(const char* format, va_list args)
{
    if (!format)
        return std::string();
    char buffer[512];
    va_list first_try;
    va_copy(first_try, args);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, first_try);
    va_end(first_try);
    if (length < 0)
        return std::string(); // an encoding error in a wide-character conversion
    if (static_cast<size_t>(length) < sizeof(buffer))
        return std::string(buffer, static_cast<size_t>(length));

    std::vector<char> heap(static_cast<size_t>(length) + 1);
    va_list second_try;
    va_copy(second_try, args);
    std::vsnprintf(heap.data(), heap.size(), format, second_try);
    va_end(second_try);
    return std::string(heap.data(), static_cast<size_t>(length));
}

void writeAll(FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}
} // namespace

void Log::printMessage(int level, const char* component, const char* format, va_list args)
{
    if (level < m_min_log_level)
        return;

    const int name_index = level < 0 ? 0 : (level >= NUM_LEVELS ? NUM_LEVELS - 1 : level);
    std::string line = "[";
    line += LEVEL_NAMES[name_index];
    line += "] ";
    line += component ? component : "";
    line += ": ";
    line += formatMessage(format, args);

    // The setting is read as a boolean expression on purpose: it may be a settings object.
    const bool file_only = m_file_stdout && level <= LL_INFO && !UserConfigParams::m_log_errors_to_console;
    if (!file_only)
    {
        // One write per line keeps lines from two threads from mixing within a line.
        std::string console;
        console.reserve(line.size() + 24);
        if (!m_no_colors)
            console += colorSequence(level);
        console += line;
        console += m_no_colors ? std::string("\n") : resetSequence();
        writeAll(stdout, console);
        std::fflush(stdout);
    }
    if (m_file_stdout)
    {
        line += '\n';
        writeAll(m_file_stdout, line);
    }
}

void Log::debug(const char* component, const char* format, ...)
{
    if (LL_DEBUG < m_min_log_level)
        return;
    va_list args;
    va_start(args, format);
    printMessage(LL_DEBUG, component, format, args);
    va_end(args);
}

void Log::verbose(const char* component, const char* format, ...)
{
    if (LL_VERBOSE < m_min_log_level)
        return;
    va_list args;
    va_start(args, format);
    printMessage(LL_VERBOSE, component, format, args);
    va_end(args);
}

void Log::info(const char* component, const char* format, ...)
{
    if (LL_INFO < m_min_log_level)
        return;
    va_list args;
    va_start(args, format);
    printMessage(LL_INFO, component, format, args);
    va_end(args);
}

void Log::warn(const char* component, const char* format, ...)
{
    if (LL_WARN < m_min_log_level)
        return;
    va_list args;
    va_start(args, format);
    printMessage(LL_WARN, component, format, args);
    va_end(args);
}

void Log::error(const char* component, const char* format, ...)
{
    if (LL_ERROR < m_min_log_level)
        return;
    va_list args;
    va_start(args, format);
    printMessage(LL_ERROR, component, format, args);
    va_end(args);
}

void Log::fatal(const char* component, const char* format, ...)
{
    if (LL_FATAL >= m_min_log_level)
    {
        va_list args;
        va_start(args, format);
        printMessage(LL_FATAL, component, format, args);
        va_end(args);
    }
    std::exit(1);
}

void Log::setTerminalColor(LogLevel level)
{
    if (m_no_colors)
        return;
    writeAll(stdout, colorSequence(level));
}

void Log::resetTerminalColor()
{
    if (m_no_colors)
        std::fputc('\n', stdout);
    else
        writeAll(stdout, resetSequence());
}

void Log::openOutputFiles(const std::string& logout)
{
    closeOutputFiles(); // opening twice must not leak the first file
    m_file_stdout = std::fopen(logout.c_str(), "w");
    if (!m_file_stdout)
    {
        Log::error("main", "Can not open log file '%s'. Writing to stdout instead.", logout.c_str());
        return;
    }
    // Unbuffered, so that every line is in the file even if the game crashes right after.
    std::setvbuf(m_file_stdout, nullptr, _IONBF, 0);
}

void Log::closeOutputFiles()
{
    if (!m_file_stdout)
        return;
    std::fclose(m_file_stdout);
    m_file_stdout = nullptr;
}
