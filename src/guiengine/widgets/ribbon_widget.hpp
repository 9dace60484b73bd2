// RibbonWidget: a strip of child buttons of which each player has one selected (not built yet).
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/** The kinds of ribbon: a choice among options, a toolbar of actions, a tab bar. */
enum RibbonType
{
    RIBBON_COMBO = 0,
    RIBBON_TOOLBAR = 1,
    RIBBON_TABS = 2
};

/** Not built yet: only what the screen-file reader needs to create it. */
class RibbonWidget : public Widget
{
public:
    explicit RibbonWidget(RibbonType type = RIBBON_COMBO) : Widget(WT_RIBBON), m_ribbon_type(type) {}
    RibbonType getRibbonType() const { return m_ribbon_type; }

private:
    RibbonType m_ribbon_type;
};
} // namespace GUIEngine
