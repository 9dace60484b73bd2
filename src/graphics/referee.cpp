// Referee: not built yet; the calls the graphics driver makes do nothing so far.
#include "graphics/referee.hpp"

void Referee::init()
{
}

void Referee::cleanup()
{
}
