// Test helper: records what the catalog library writes on its warning and error channels.
#pragma once

#include "tinygettext/log.hpp"

#include <string>
#include <vector>

namespace TinyGettextTest
{
/** Installs recording callbacks on the three channels and restores the defaults afterwards. */
class LogCapture
{
public:
    LogCapture()
    {
        warnings().clear();
        errors().clear();
        infos().clear();
        tinygettext::Log::set_log_info_callback([](const std::string& s) { infos().push_back(s); });
        tinygettext::Log::set_log_warning_callback([](const std::string& s) { warnings().push_back(s); });
        tinygettext::Log::set_log_error_callback([](const std::string& s) { errors().push_back(s); });
    }
    ~LogCapture()
    {
        tinygettext::Log::set_log_info_callback(&tinygettext::Log::default_log_callback);
        tinygettext::Log::set_log_warning_callback(&tinygettext::Log::default_log_callback);
        tinygettext::Log::set_log_error_callback(&tinygettext::Log::default_log_callback);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::vector<std::string>& warnings()
    {
        static std::vector<std::string> list;
        return list;
    }
    static std::vector<std::string>& errors()
    {
        static std::vector<std::string> list;
        return list;
    }
    static std::vector<std::string>& infos()
    {
        static std::vector<std::string> list;
        return list;
    }
};
} // namespace TinyGettextTest
