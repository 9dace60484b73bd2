// GUIEngine: not built yet; the calls the graphics driver makes do nothing so far.
#include "guiengine/engine.hpp"

namespace GUIEngine
{
namespace
{
float g_latest_dt = 0.0f;
} // namespace

float getLatestDt()
{
    return g_latest_dt;
}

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
