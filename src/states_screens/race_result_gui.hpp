// RaceResultGUI: the result display at the end of a race (not built yet: only its phase step).
#pragma once

#include "states_screens/race_gui_base.hpp"

/** The display of the race results, shown as the world's race display after the race. Not built
 *  yet: only the step to its next animation phase, which the finished player's fire asks for. */
class RaceResultGUI : public RaceGUIBase
{
public:
    /** Ends the current animation phase of the display. */
    virtual void nextPhase() {}
};
