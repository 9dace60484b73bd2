// TutorialWorld: the tutorial.
#include "race/tutorial_world.hpp"

TutorialWorld::TutorialWorld()
{
    m_stop_music_when_paused = false;
}
