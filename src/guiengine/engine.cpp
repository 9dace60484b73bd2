// GUIEngine: not built yet; the calls the graphics driver makes do nothing so far.
#include "guiengine/engine.hpp"

namespace GUIEngine
{
void init(irr::IrrlichtDevice* /*device*/, irr::video::IVideoDriver* /*driver*/,
          AbstractStateManager* /*state_manager*/)
{
}

void cleanUp()
{
}

void clear()
{
}

void reshowCurrentScreen()
{
}

void addLoadingIcon(irr::video::ITexture* /*icon*/)
{
}
} // namespace GUIEngine
