// The catalog library's message sink.
#include "tinygettext/log.hpp"

#include <iostream>

namespace tinygettext
{
Log::log_callback Log::log_info_callback = &Log::default_log_callback;
Log::log_callback Log::log_warning_callback = &Log::default_log_callback;
Log::log_callback Log::log_error_callback = &Log::default_log_callback;

void Log::default_log_callback(const std::string& str)
{
    std::cerr << "tinygettext: " << str;
}

void Log::set_log_info_callback(log_callback callback)
{
    log_info_callback = callback;
}

void Log::set_log_warning_callback(log_callback callback)
{
    log_warning_callback = callback;
}

void Log::set_log_error_callback(log_callback callback)
{
    log_error_callback = callback;
}

Log::Log(log_callback callback) : m_callback(callback) {}

Log::~Log()
{
    // A null callback only arises when a writer skipped the test; then the message goes nowhere.
    if (m_callback)
        m_callback(m_out.str());
}

std::ostream& Log::get()
{
    return m_out;
}
} // namespace tinygettext
