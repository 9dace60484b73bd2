// RaceGUIDraw: the small drawing and text helpers the race displays share.
#pragma once

#include <irrlicht.h>

#include <functional>
#include <string>

namespace irr::gui
{
class ScalableFont;
}

/** Drawing helpers of the race displays: every one accepts a missing font, driver or texture (a
 *  race without window) and then draws nothing. */
namespace RaceGUIDraw
{
/** Widens a narrow (ASCII) text character by character. */
irr::core::stringw widen(const std::string& narrow);

/** Draws a text: at the rectangle's upper-left corner unless centred; with `ignore_rtl` the
 *  font's own right-to-left handling is off for this call (texts already reordered). */
void text(irr::gui::IGUIFont* font, const irr::core::stringw& text, const irr::core::recti& rect,
          const irr::video::SColor& color, bool hcenter, bool vcenter, bool ignore_rtl,
          const irr::core::recti* clip = nullptr);
/** Sets `font` to `scale`, then a step of 5 % smaller at a time (at most 20 steps) until `fits`
 *  holds: the font rounds each glyph's width down, not the whole text's, so the first guess can
 *  miss. The caller puts the font's scale back when it has drawn. */
void shrinkUntilFits(irr::gui::ScalableFont* font, float scale, const std::function<bool()>& fits);
/** Draws the whole texture (or `source`) scaled into `dest`, with its alpha channel. */
void image(irr::video::IVideoDriver* driver, const irr::video::ITexture* texture, const irr::core::recti& dest,
           const irr::core::recti* clip = nullptr, const irr::video::SColor* colors = nullptr,
           const irr::core::recti& source = irr::core::recti(0, 0, 0, 0));
/** The text's size in the font (0 x 0 without a font). */
irr::core::dimension2du size(irr::gui::IGUIFont* font, const irr::core::stringw& text);
} // namespace RaceGUIDraw
