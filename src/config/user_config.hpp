// UserConfigParams: the user settings and the debug verbosity switches.
#pragma once

#include <string>

namespace UserConfigParams
{
/** Bits of m_verbosity, one per kind of extra debug output. */
enum VerbosityFlags
{
    LOG_MEMORY = 0x0001,  ///< mesh and texture cache sizes around track loading
    LOG_GUI = 0x0002,     ///< screen changes and menu events
    LOG_ADDONS = 0x0004,  ///< add-ons and news downloads
    LOG_MISC = 0x0008,    ///< miscellaneous loading and setup messages
    LOG_FLYABLE = 0x0010, ///< projectile target tracking
    LOG_ALL = 0xffff
};

/** Extra debug output switches: a bit mask set only by the command line, never saved. */
extern int m_verbosity;

inline bool logMemory()
{
    return (m_verbosity & LOG_MEMORY) != 0;
}
inline bool logGUI()
{
    return (m_verbosity & LOG_GUI) != 0;
}
inline bool logAddons()
{
    return (m_verbosity & LOG_ADDONS) != 0;
}
inline bool logMisc()
{
    return (m_verbosity & LOG_MISC) != 0;
}
inline bool logFlyable()
{
    return (m_verbosity & LOG_FLYABLE) != 0;
}

/** Applies one "--debug=..." command-line switch ("memory", "gui", "addons", "misc", "flyable"
 *  or "all") to m_verbosity. Returns false, leaving the mask unchanged, for any other text. */
bool applyDebugSwitch(const std::string& argument);

/** "log_errors": whether messages below warning still reach the console once the log file is open. */
extern bool m_log_errors_to_console;
} // namespace UserConfigParams
