// RaceGUIDraw: the small drawing and text helpers the race displays share.
#include "states_screens/race_gui_draw.hpp"

#include "guiengine/scalable_font.hpp"

#include <string>

using namespace irr;

namespace RaceGUIDraw
{
// Helpers that pass texts and pictures on to Irrlicht fonts and the video driver, with the null
// checks gathered here so that the race displays can call them without a window.
core::stringw widen(const std::string& narrow)
{
    core::stringw out;
    // The step through unsigned char keeps bytes above 127 positive: 0xE9 becomes 233, where a
    // signed char cast directly would turn negative.
    for (char c : narrow)
        out += (wchar_t)(unsigned char)c;
    return out;
}

void text(gui::IGUIFont* font, const core::stringw& message, const core::recti& rect, const video::SColor& color,
          bool hcenter, bool vcenter, bool ignore_rtl, const core::recti* clip)
{
    if (!font || message.empty())
        return;
    if (gui::ScalableFont* scalable = dynamic_cast<gui::ScalableFont*>(font))
        scalable->draw(message, rect, color, hcenter, vcenter, clip, ignore_rtl);
    else
        font->draw(message, rect, color, hcenter, vcenter, clip);
}

void shrinkUntilFits(gui::ScalableFont* font, float scale, const std::function<bool()>& fits)
{
    if (!font)
        return;
    for (int i = 0; i < 20; i++)
    {
        font->setScale(scale);
        if (fits())
            return;
        // Twenty tries shrink nineteen times before the last test, so the smallest scale set is
        // about 0.38 of the first; it stays set even if the text still does not fit.
        scale *= 0.95f;
    }
}

void image(video::IVideoDriver* driver, const video::ITexture* texture, const core::recti& dest,
           const core::recti* clip, const video::SColor* colors, const core::recti& source)
{
    if (!driver || !texture)
        return;
    const core::dimension2du size = texture->getOriginalSize();
    const core::recti whole(0, 0, (s32)size.Width, (s32)size.Height);
    driver->draw2DImage(texture, dest, source.getArea() == 0 ? whole : source, clip, colors, true);
}

core::dimension2du size(gui::IGUIFont* font, const core::stringw& message)
{
    return font ? font->getDimension(message.c_str()) : core::dimension2du(0, 0);
}
} // namespace RaceGUIDraw
