// The catalog library's message sink: info, warning and error channels with replaceable callbacks.
#pragma once

#include <sstream>
#include <string>

namespace tinygettext
{
/**
 * Collects one message and hands it to a callback, in one call, when the object ends.
 *
 * Writers test the static callback of their channel first and compose nothing when it is null:
 *
 *     if (Log::log_warning_callback)
 *         Log(Log::log_warning_callback).get() << "text" << "\n";
 */
class Log
{
public:
    using log_callback = void (*)(const std::string&);

    static log_callback log_info_callback;
    static log_callback log_warning_callback;
    static log_callback log_error_callback;

    /** Writes "tinygettext: " and the text to the standard error stream; the text brings its own line break.
     */
    static void default_log_callback(const std::string& str);

    /** Null switches the channel off. */
    static void set_log_info_callback(log_callback callback);
    static void set_log_warning_callback(log_callback callback);
    static void set_log_error_callback(log_callback callback);

    explicit Log(log_callback callback);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    std::ostream& get();

private:
    log_callback m_callback;
    std::ostringstream m_out;
};
} // namespace tinygettext
