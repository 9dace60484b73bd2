// RaceGUIDraw: the small drawing and text helpers the race displays share.
#include "states_screens/race_gui_draw.hpp"

#include "guiengine/scalable_font.hpp"

#include <algorithm>
#include <string>

using namespace irr;

namespace RaceGUIDraw
{
core::stringw widen(const std::string& narrow)
{
    core::stringw out;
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

void textOnPlate(gui::IGUIFont* font, const core::stringw& message, const core::position2di& corner,
                 const core::recti& plate, const video::SColor& color)
{
    if (!font || message.empty())
        return;
    core::dimension2du d = size(font, message);
    const core::recti at(corner, core::dimension2di((s32)d.Width, (s32)d.Height));
    if (at.UpperLeftCorner.X >= plate.UpperLeftCorner.X && at.UpperLeftCorner.Y >= plate.UpperLeftCorner.Y &&
        at.LowerRightCorner.X <= plate.LowerRightCorner.X && at.LowerRightCorner.Y <= plate.LowerRightCorner.Y)
    {
        text(font, message, at, color, false, false, false);
        return;
    }
    gui::ScalableFont* scalable = dynamic_cast<gui::ScalableFont*>(font);
    const float before = scalable ? scalable->getScale() : 1.0f;
    if (scalable && d.Width > 0 && d.Height > 0 && plate.getWidth() > 0 && plate.getHeight() > 0)
    {
        shrinkUntilFits(scalable,
                        before * std::min((float)plate.getWidth() / (float)d.Width,
                                          (float)plate.getHeight() / (float)d.Height),
                        [&] {
                            d = size(font, message);
                            return (s32)d.Width <= plate.getWidth() && (s32)d.Height <= plate.getHeight();
                        });
    }
    const core::position2di centre = plate.getCenter();
    text(font, message,
         core::recti(centre.X - (s32)d.Width / 2, centre.Y - (s32)d.Height / 2, centre.X - (s32)d.Width / 2 + (s32)d.Width,
                     centre.Y - (s32)d.Height / 2 + (s32)d.Height),
         color, false, false, false);
    if (scalable)
        scalable->setScale(before);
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
