// UserConfigParams: the user settings and the debug verbosity switches.
#include "config/user_config.hpp"

namespace UserConfigParams
{
int m_verbosity = 0;
bool m_log_errors_to_console = true;

bool applyDebugSwitch(const std::string& argument)
{
    static const struct
    {
        const char* name;
        int bits;
    } SWITCHES[] = {
        {"--debug=memory", LOG_MEMORY}, {"--debug=gui", LOG_GUI},         {"--debug=addons", LOG_ADDONS},
        {"--debug=misc", LOG_MISC},     {"--debug=flyable", LOG_FLYABLE}, {"--debug=all", LOG_ALL},
    };
    for (const auto& s : SWITCHES)
    {
        if (argument == s.name)
        {
            m_verbosity |= s.bits;
            return true;
        }
    }
    return false;
}
} // namespace UserConfigParams
