// RatingBarWidget: a row of stars showing a rating (not built yet).
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/** Not built yet: only what the screen-file reader needs to create it. */
class RatingBarWidget : public Widget
{
public:
    RatingBarWidget() : Widget(WT_RATINGBAR) {}
};
} // namespace GUIEngine
