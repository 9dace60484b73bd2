// AIBaseController: the base of the computer drivers (not built yet: only the debug switch).
#pragma once

/** The base class of the AI controllers. Not built yet: only the switch that turns on the AI's
 *  debug display (set by the command line). */
class AIBaseController
{
public:
    static inline bool m_ai_debug = false;
};
