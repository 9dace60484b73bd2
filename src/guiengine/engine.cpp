// GUIEngine: the menu engine's free functions (not built yet beyond the frame time).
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
} // namespace GUIEngine
