// AbstractStateManager: the menus' stack of screens and the game state (not built yet).
#pragma once

namespace GUIEngine
{
/** Not built yet: only the type the graphics driver hands to the GUI engine. */
class AbstractStateManager
{
public:
    virtual ~AbstractStateManager() = default;
};
} // namespace GUIEngine
