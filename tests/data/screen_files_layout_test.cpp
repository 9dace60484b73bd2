// Every shipped screen and dialog file laid out on the real OpenGL driver with the shipped skin,
// fonts and catalogs, at 640x480, 1024x768 and 1920x1080, in every shipped language (German has the
// longest texts, Hebrew is written right to left): each text wider (or taller) than its widget, each
// pair of sibling widgets that overlap and each element or line of text over a dialog's frame is
// reported by file, widget, window size and language. Screens are laid out as their files give them
// (the texts and rows their code fills in later are not there); dialogs in the window share their
// code opens them with, as files and as the game opens them, with what their code fills in (the
// pause menu over a race under way). The result screen (with its highscores and every caption its
// buttons take) and the reward screen (its messages and the rewards the camera shows) are laid out
// as the game fills them too, their texts measured with the fonts that draw them.
#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "guiengine/box_render_params.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/event_handler.hpp"
#include "guiengine/layout_manager.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/scalable_font.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/skin.hpp"
#include "guiengine/skin_config.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "io/file_manager.hpp"
#include "network/remote_kart_info.hpp"
#include "progression/grand_prix_data.hpp"
#include "progression/highscore_manager.hpp"
#include "progression/highscores.hpp"
#include "race/race_manager.hpp"
#include "race/race_test_doubles.hpp"
#include "race/world.hpp"
#include "shipped_gui.hpp"
#include "states_screens/credits.hpp"
#include "states_screens/dialogs/add_device_dialog.hpp"
#include "states_screens/dialogs/custom_video_settings_dialog.hpp"
#include "states_screens/dialogs/enter_player_name_dialog.hpp"
#include "states_screens/dialogs/gp_info_dialog.hpp"
#include "states_screens/dialogs/message_dialog.hpp"
#include "states_screens/dialogs/player_info_dialog.hpp"
#include "states_screens/dialogs/press_a_key_dialog.hpp"
#include "states_screens/dialogs/race_paused_dialog.hpp"
#include "states_screens/dialogs/select_challenge.hpp"
#include "states_screens/dialogs/track_info_dialog.hpp"
#include "states_screens/dialogs/tutorial_message_dialog.hpp"
#include "states_screens/feature_unlocked.hpp"
#include "states_screens/options_screen_video.hpp"
#include "states_screens/race_gui.hpp"
#include "states_screens/race_result_gui.hpp"
#include "states_screens/race_setup_rules.hpp"
#include "states_screens/state_manager.hpp"
#include "states_screens/tracks_screen.hpp"
#include "support/game_dirs.hpp"
#include "support/leak_check_off.hpp"
#include "support/test_env.hpp"
#include "support/visual_order.hpp"
#include "tracks/track.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace irr;

namespace
{
using ShippedGuiEnv::Case;
using ShippedGuiEnv::ShippedGui;

/** The line the skin draws around a dialog, in pixels: nothing may lie on it or beyond it. */
constexpr int FRAME_BORDER = 4;

/** The lowest line of the glossy bar along the top of a dialog's frame, in pixels of the skin's
 *  window image: its top border is drawn unscaled in a dialog at least as high as the image, and
 *  shrinks with a lower one. A title lies below it. */
constexpr int WINDOW_BAR_BOTTOM = 26;
constexpr int WINDOW_IMAGE_HEIGHT = 128;

/** The room a text keeps from a sibling widget beside it: a text that ends on its widget's edge
 *  next to a spinner or check box reads as running into it. */
constexpr int TEXT_GAP = 4;

/** A shipped file and, for a dialog, the share of the window its code gives it. */
struct ScreenFile
{
    const char* file;
    bool dialog;
    float w, h;
    GUIEngine::ModalDialogLocation location;
};

const ScreenFile SCREEN_FILES[] = {
    {"addons_loading.qvrgui", true, 0.8f, 0.8f, GUIEngine::LOCATION_CENTER},
    {"addons_screen.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"arenas.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"confirm_dialog.qvrgui", true, 0.6f, 0.6f, GUIEngine::LOCATION_CENTER},
    {"confirm_resolution_dialog.qvrgui", true, 0.7f, 0.7f, GUIEngine::LOCATION_CENTER},
    {"credits.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"custom_video_settings.qvrgui", true, 0.8f, 0.8f, GUIEngine::LOCATION_CENTER},
    {"enter_player_name_dialog.qvrgui", true, 0.5f, 0.4f, GUIEngine::LOCATION_CENTER},
    {"feature_unlocked.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"grand_prix_lose.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"grand_prix_win.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"help1.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"help2.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"help3.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"help4.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"karts.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"main.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"options_audio.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"options_device.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"options_input.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"options_players.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"options_ui.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"options_video.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"overworld_dialog.qvrgui", true, 0.8f, 0.6f, GUIEngine::LOCATION_CENTER},
    {"press_a_key_dialog.qvrgui", true, 0.4f, 0.4f, GUIEngine::LOCATION_CENTER},
    {"race_paused_dialog.qvrgui", true, 0.8f, 0.6f, GUIEngine::LOCATION_CENTER},
    {"race_result.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"racesetup.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"select_challenge.qvrgui", true, 0.8f, 0.8f, GUIEngine::LOCATION_CENTER},
    {"soccer_setup.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"story_mode_lobby.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"track_info_dialog.qvrgui", true, 0.8f, 0.7f, GUIEngine::LOCATION_CENTER},
    {"tracks.qvrgui", false, 0, 0, GUIEngine::LOCATION_CENTER},
    {"tutorial_message_dialog.qvrgui", true, 0.85f, 0.25f, GUIEngine::LOCATION_BOTTOM},
};

/** A dialog that only shows its file. */
class FileDialog : public GUIEngine::ModalDialog
{
public:
    FileDialog(const ScreenFile& f) : ModalDialog(f.w, f.h, f.location) { loadFromFile(f.file); }
};

std::string name(const GUIEngine::Widget* w)
{
    if (!w->getID().empty())
        return w->getID();
    std::string text = core::stringc(w->getText()).c_str();
    return text.empty() ? "(type " + std::to_string(int(w->getType())) + ")" : "\"" + text + "\"";
}

std::string textOf(const gui::IGUIStaticText* text)
{
    return std::string("\"") + core::stringc(text->getText()).c_str() + "\"";
}

std::pair<gui::EGUI_ALIGNMENT, gui::EGUI_ALIGNMENT> alignmentOf(const gui::IGUIStaticText* text);

/** The horizontal extents, left and right, of the two parts of a line parted by a tab (a
 *  highscore's name and time) as one of the game's fonts lays them out in the text's rectangle:
 *  it puts the second part at its tab stop. False for a text without a tab or drawn by another
 *  font. */
bool tabbedParts(const gui::IGUIStaticText* text, std::pair<int, int> parts[2])
{
    const core::stringw all = text->getText();
    auto* font = dynamic_cast<gui::ScalableFont*>(text->getActiveFont());
    const s32 tab = all.findFirst(L'\t');
    if (tab < 0 || !font)
        return false;
    const auto [h_align, v_align] = alignmentOf(text);
    core::recti area = text->getAbsolutePosition();
    // The engine's static text hands a right-aligned line to its font from the text's width.
    if (h_align == gui::EGUIA_LOWERRIGHT)
        area.UpperLeftCorner.X = area.LowerRightCorner.X - text->getTextWidth();
    const std::vector<gui::ScalableFont::GlyphPlacement> glyphs =
        font->layoutText(all, area, h_align == gui::EGUIA_CENTER, v_align == gui::EGUIA_CENTER);
    parts[0] = parts[1] = {INT_MAX, INT_MIN};
    // A tab and a line break place no glyph.
    u32 glyph = 0;
    for (u32 i = 0; i < all.size() && glyph < glyphs.size(); i++)
    {
        if (all[i] == L'\t' || all[i] == L'\n' || all[i] == L'\r')
            continue;
        std::pair<int, int>& part = parts[s32(i) < tab ? 0 : 1];
        const wchar_t one[2] = {all[i], 0};
        part.first = std::min(part.first, glyphs[glyph].m_position.X);
        part.second = std::max(part.second, glyphs[glyph].m_position.X + int(font->getDimension(one).Width));
        glyph++;
    }
    for (int p = 0; p < 2; p++)
        if (parts[p].first > parts[p].second)
            parts[p] = parts[1 - p];
    return parts[0].first <= parts[0].second;
}

/** Whether a widget shows: divisions have no engine element and show with their parent. */
bool shown(GUIEngine::Widget* w)
{
    return w->getIrrlichtElement() ? w->isVisible() : true;
}

/** The part of a widget's rectangle inside the borders the skin draws for its kind of widget
 *  (`skin_type`, "button" for instance): the borders of the kind's box image as the skin scales
 *  them to the rectangle's height, less the share the skin lays outside the rectangle. A caption
 *  wider than this part lies over the frame of its button. */
core::recti insideSkinBorders(const std::string& skin_type, const core::recti& rect)
{
    const auto found = SkinConfig::m_render_params.find(skin_type + "::neutral");
    if (found == SkinConfig::m_render_params.end() || !found->second.m_image ||
        found->second.m_image->getSize().Height == 0)
        return rect;
    const GUIEngine::BoxRenderParams& box = found->second;
    const int height = rect.getHeight();
    const int image_h = int(box.m_image->getSize().Height);
    const float shrink = std::min(1.0f, float(height) / float(image_h));
    const int left = box.m_preserve_h_aspect_ratios ? box.m_left_border * height / image_h
                                                    : int(box.m_left_border * shrink);
    const int right = box.m_preserve_h_aspect_ratios ? box.m_right_border * height / image_h
                                                     : int(box.m_right_border * shrink);
    const int top = int(box.m_top_border * shrink);
    const int bottom = int(box.m_bottom_border * shrink);
    const float h_in = 1.0f - box.m_hborder_out_portion, v_in = 1.0f - box.m_vborder_out_portion;
    return core::recti(rect.UpperLeftCorner.X + int(h_in * left), rect.UpperLeftCorner.Y + int(v_in * top),
                       rect.LowerRightCorner.X - int(h_in * right),
                       rect.LowerRightCorner.Y - int(v_in * bottom));
}

/** Whether a caption drawn centred on an element (a button's) lies inside the frame the skin
 *  draws for it (insideSkinBorders of its kind of widget, `skin_type` as the skin file names it).
 *  A caption wider than that lies over the frame, though it fits the rectangle. Empty when it lies
 *  inside, else where it crosses the frame. */
std::string captionInsideFrame(const gui::IGUIElement* element, const core::stringw& caption,
                               const std::string& skin_type = "button")
{
    const auto params = SkinConfig::m_render_params.find(skin_type + "::neutral");
    if (params == SkinConfig::m_render_params.end() || !params->second.m_image ||
        params->second.m_image->getSize().Height == 0)
        return "the skin has no image for " + skin_type;
    const core::recti r = element->getAbsolutePosition();
    const core::recti inside = insideSkinBorders(skin_type, r);

    gui::IGUIFont* font = nullptr;
    if (element->getType() == gui::EGUIET_BUTTON)
        font = static_cast<const gui::IGUIButton*>(element)->getOverrideFont();
    else if (element->getType() == gui::EGUIET_STATIC_TEXT)
        font = static_cast<const gui::IGUIStaticText*>(element)->getActiveFont();
    if (!font)
        font = GUIEngine::getFont();
    const core::dimension2di size(font->getDimension(caption.c_str()));
    const core::vector2di at(r.getCenter().X - size.Width / 2, r.getCenter().Y - size.Height / 2);
    const core::recti drawn(at, size);
    // Across only: the font's line is taller than its letters (room for accents above and
    // descenders below), so a line a little taller than the frame's inside still shows its
    // letters clear of the top and bottom borders.
    if (drawn.UpperLeftCorner.X >= inside.UpperLeftCorner.X && drawn.LowerRightCorner.X <= inside.LowerRightCorner.X)
        return "";
    return "\"" + Translations::wideToUtf8(caption.c_str()) + "\" (" + std::to_string(size.Width) + "x" +
           std::to_string(size.Height) + " px) crosses the frame of its " + skin_type + ": inside it " +
           std::to_string(inside.getWidth()) + "x" + std::to_string(inside.getHeight()) + " px of " +
           std::to_string(r.getWidth()) + "x" + std::to_string(r.getHeight());
}

/** Collects what does not fit in one laid-out widget tree. */
class Checker
{
public:
    explicit Checker(std::string where) : m_where(std::move(where)) {}

    void check(PtrVector<GUIEngine::Widget>& list)
    {
        for (unsigned int i = 0; i < list.size(); i++)
        {
            GUIEngine::Widget* w = list[i];
            if (!shown(w))
                continue;
            checkText(w);
            checkTouch(w, list);
            for (unsigned int j = i + 1; j < list.size(); j++)
                checkOverlap(w, list[j]);
            // A ribbon places its children's elements itself (their widget rectangles are not
            // used): only their captions are checked, with the ribbon's.
            if (w->getType() == GUIEngine::WT_RIBBON)
            {
                auto* ribbon = static_cast<GUIEngine::RibbonWidget*>(w);
                if (ribbon->getRibbonType() == GUIEngine::RIBBON_TABS)
                    checkTabs(ribbon);
                else
                    for (unsigned int k = 0; k < w->m_children.size(); k++)
                        checkText(w->m_children[k]);
            }
            else if (w->getType() != GUIEngine::WT_DYNAMIC_RIBBON)
                check(w->m_children);
        }
    }

    const std::vector<std::string>& problems() const { return m_problems; }

private:
    void report(const GUIEngine::Widget* w, const std::string& what)
    {
        m_problems.push_back(m_where + " " + name(w) + ": " + what);
    }

    /** A static text's lines, measured with the font it is drawn with (the game's fonts, not the
     *  engine's built-in one), against its own rectangle; a wrapped text is broken at spaces. */
    void checkStatic(const GUIEngine::Widget* w, const gui::IGUIStaticText* text)
    {
        if (!text || !text->isVisible() || core::stringw(text->getText()).size() == 0)
            return;
        const core::recti area = text->getRelativePosition();
        const core::dimension2di size = textSize(text);
        if (size.Width > area.getWidth())
            report(w, textOf(text) + " is " + std::to_string(size.Width) + " px wide in " +
                          std::to_string(area.getWidth()) + " px");
        if (size.Height > area.getHeight())
            report(w, textOf(text) + " is " + std::to_string(size.Height) + " px high in " +
                          std::to_string(area.getHeight()) + " px");
    }

public:
    /** The width of a static text's widest line and the height of its lines, in the font it is
     *  drawn with (the game's fonts, not the engine's built-in one); a wrapped text is broken at
     *  spaces into its rectangle's width. */
    static core::dimension2di textSize(const gui::IGUIStaticText* text)
    {
        gui::IGUIFont* font = text->getOverrideFont() ? text->getOverrideFont() : GUIEngine::getFont();
        std::pair<int, int> parts[2];
        if (tabbedParts(text, parts))
            return core::dimension2di(std::max(parts[0].second, parts[1].second) -
                                          std::min(parts[0].first, parts[1].first),
                                      int(font->getDimension(L"X").Height));
        const core::recti area = text->getRelativePosition();
        const std::wstring all = text->getText();
        int width = 0;
        int lines = 0;
        std::wstring line;
        auto measure = [&](const std::wstring& t) { return int(font->getDimension(t.c_str()).Width); };
        std::wistringstream words(all);
        if (!text->isWordWrapEnabled())
        {
            width = measure(all);
            lines = 1;
        }
        else
        {
            for (std::wstring word; words >> word;)
            {
                const std::wstring longer = line.empty() ? word : line + L" " + word;
                if (!line.empty() && measure(longer) > area.getWidth())
                {
                    width = std::max(width, measure(line));
                    lines++;
                    line = word;
                }
                else
                    line = longer;
            }
            width = std::max(width, measure(line));
            lines++;
        }
        return core::dimension2di(width, lines * int(font->getDimension(L"X").Height));
    }

private:
    /** A label whose text reaches (within TEXT_GAP) the edge of its widget where a sibling widget
     *  stands beside it: the text reads as running into the sibling. */
    void checkTouch(GUIEngine::Widget* w, PtrVector<GUIEngine::Widget>& siblings)
    {
        gui::IGUIElement* element = w->getIrrlichtElement();
        auto* label = dynamic_cast<GUIEngine::LabelWidget*>(w);
        if (w->getType() != GUIEngine::WT_LABEL || !label || label->getScrollSpeed() != 0.0f || !element ||
            element->getType() != gui::EGUIET_STATIC_TEXT)
            return;
        const auto* text = static_cast<const gui::IGUIStaticText*>(element);
        if (!text->isVisible() || core::stringw(text->getText()).size() == 0)
            return;
        const int width = textSize(text).Width;
        if (width <= w->m_w - TEXT_GAP)
            return;
        for (unsigned int i = 0; i < siblings.size(); i++)
        {
            GUIEngine::Widget* b = siblings[i];
            if (b == w || !shown(b) || b->getType() == GUIEngine::WT_NONE || b->m_w <= 0 || b->m_h <= 0)
                continue;
            const bool beside_rows = b->m_y < w->m_y + w->m_h && w->m_y < b->m_y + b->m_h;
            const int gap_right = b->m_x - (w->m_x + w->m_w);
            const int gap_left = w->m_x - (b->m_x + b->m_w);
            if (beside_rows && ((gap_right >= 0 && gap_right < TEXT_GAP) || (gap_left >= 0 && gap_left < TEXT_GAP)))
                report(w, textOf(text) + " (" + std::to_string(width) + " px in " + std::to_string(w->m_w) +
                              " px) runs into " + name(b));
        }
    }

    /** A tab bar's tabs: each caption (a tab's own or the label beside its icon) fits its tab in
     *  width and height, and an icon tab keeps its icon. */
    void checkTabs(GUIEngine::RibbonWidget* tabs)
    {
        for (unsigned int k = 0; k < tabs->m_children.size(); k++)
        {
            GUIEngine::Widget* child = tabs->m_children[k];
            gui::IGUIElement* tab = child->getIrrlichtElement();
            if (!tab || child->m_text.size() == 0)
                continue;
            const core::recti area = tab->getRelativePosition();
            if (child->getType() == GUIEngine::WT_BUTTON)
            {
                auto* button = static_cast<gui::IGUIButton*>(tab);
                gui::IGUIFont* font = button->getOverrideFont() ? button->getOverrideFont() : GUIEngine::getFont();
                const core::dimension2du size = font->getDimension(child->m_text.c_str());
                if (int(size.Width) > area.getWidth() || int(size.Height) > area.getHeight())
                    report(child, std::string("tab \"") + core::stringc(child->m_text).c_str() + "\" is " +
                                      std::to_string(size.Width) + "x" + std::to_string(size.Height) + " px in a tab of " +
                                      std::to_string(area.getWidth()) + "x" + std::to_string(area.getHeight()) + " px");
                continue;
            }
            for (gui::IGUIElement* part : tab->getChildren())
            {
                if (part->getType() == gui::EGUIET_STATIC_TEXT)
                {
                    auto* label = static_cast<gui::IGUIStaticText*>(part);
                    checkStatic(child, label);
                    const core::recti r = label->getRelativePosition();
                    if (r.LowerRightCorner.X > area.getWidth() || r.LowerRightCorner.Y > area.getHeight())
                        report(child, textOf(label) + " lies outside its tab");
                }
                else if (part->getType() == gui::EGUIET_BUTTON && !part->isVisible() &&
                         !child->m_properties[GUIEngine::PROP_ICON].empty())
                    report(child, "the tab lost its icon");
            }
        }
    }

    void checkText(GUIEngine::Widget* w)
    {
        switch (w->getType())
        {
        case GUIEngine::WT_LABEL:
        {
            // A spinner's body is a plain widget of this kind over a static text. A scrolling line
            // (the news) runs through its widget on purpose.
            auto* label = dynamic_cast<GUIEngine::LabelWidget*>(w);
            gui::IGUIElement* element = w->getIrrlichtElement();
            if ((!label || label->getScrollSpeed() == 0.0f) && element &&
                element->getType() == gui::EGUIET_STATIC_TEXT)
                checkStatic(w, static_cast<const gui::IGUIStaticText*>(element));
            break;
        }
        case GUIEngine::WT_BUTTON:
        {
            const core::stringw text = w->getText();
            const int width = int(GUIEngine::getFont()->getDimension(text.c_str()).Width);
            if (text.size() > 0 && width > w->m_w)
                report(w, std::string("\"") + core::stringc(text).c_str() + "\" is " + std::to_string(width) +
                              " px wide in " + std::to_string(w->m_w) + " px");
            break;
        }
        case GUIEngine::WT_ICON_BUTTON:
            checkStatic(w, static_cast<GUIEngine::IconButtonWidget*>(w)->getLabel());
            break;
        case GUIEngine::WT_RIBBON:
            // A tab bar's captions are checked with its tabs.
            if (static_cast<GUIEngine::RibbonWidget*>(w)->getRibbonType() != GUIEngine::RIBBON_TABS)
                for (const gui::IGUIStaticText* caption : static_cast<GUIEngine::RibbonWidget*>(w)->getLabels())
                    checkStatic(w, caption);
            break;
        default:
            break;
        }
    }

    void checkOverlap(GUIEngine::Widget* a, GUIEngine::Widget* b)
    {
        if (!shown(b) || a->getType() == GUIEngine::WT_NONE || b->getType() == GUIEngine::WT_NONE)
            return;
        const core::recti ra(a->m_x, a->m_y, a->m_x + a->m_w, a->m_y + a->m_h);
        const core::recti rb(b->m_x, b->m_y, b->m_x + b->m_w, b->m_y + b->m_h);
        // A division without a box draws nothing of its own: a widget placed inside it (a picture
        // the code puts into a division kept for it) lies over nothing but what it holds.
        const auto plain = [](const GUIEngine::Widget* w) {
            return w->getType() == GUIEngine::WT_DIV && !w->m_show_bounding_box;
        };
        const auto inside = [](const core::recti& inner, const core::recti& outer) {
            return outer.isPointInside(inner.UpperLeftCorner) && outer.isPointInside(inner.LowerRightCorner);
        };
        if ((plain(a) && inside(rb, ra)) || (plain(b) && inside(ra, rb)))
        {
            GUIEngine::Widget* div = plain(a) && inside(rb, ra) ? a : b;
            GUIEngine::Widget* other = div == a ? b : a;
            for (unsigned int i = 0; i < div->m_children.size(); i++)
                if (shown(div->m_children[i]))
                    checkOverlap(div->m_children[i], other);
            return;
        }
        if (ra.getArea() <= 0 || rb.getArea() <= 0)
            return;
        core::recti both = ra;
        both.clipAgainst(rb);
        if (both.isValid() && both.getWidth() > 0 && both.getHeight() > 0)
        {
            std::ostringstream what;
            what << "overlaps " << name(b) << " by " << both.getWidth() << "x" << both.getHeight() << " px";
            report(a, what.str());
        }
    }

    std::string m_where;
    std::vector<std::string> m_problems;
};

/** Lines a static text takes in its font: wrapped at spaces into its width when it wraps. */
int lineCount(const gui::IGUIStaticText* text)
{
    gui::IGUIFont* font = text->getOverrideFont() ? text->getOverrideFont() : GUIEngine::getFont();
    const core::stringw all = text->getText();
    if (!text->isWordWrapEnabled())
    {
        int lines = 1;
        for (u32 i = 0; i < all.size(); i++)
            lines += all[i] == L'\n' ? 1 : 0;
        return lines;
    }
    return GUIEngine::LayoutManager::wrappedLineCount(font, all, text->getRelativePosition().getWidth());
}

/** A static text's alignment as it was set (the engine's interface has no getter for it). */
std::pair<gui::EGUI_ALIGNMENT, gui::EGUI_ALIGNMENT> alignmentOf(const gui::IGUIStaticText* text)
{
    io::IAttributes* attributes = irr_driver->getDevice()->getFileSystem()->createEmptyAttributes();
    text->serializeAttributes(attributes);
    const auto read = [attributes](const char* name)
    {
        const std::string value = attributes->getAttributeAsEnumeration(name);
        return value == "center"       ? gui::EGUIA_CENTER
               : value == "lowerRight" ? gui::EGUIA_LOWERRIGHT
                                       : gui::EGUIA_UPPERLEFT;
    };
    const auto both = std::make_pair(read("HTextAlign"), read("VTextAlign"));
    attributes->drop();
    return both;
}

/** Where a static text's lines are drawn: a box of their width and height placed in its rectangle
 *  as the text is aligned, its lines as the engine broke them. The game's fonts put every line
 *  that is not centred against the right edge of the rectangle they get in a right-to-left
 *  language. */
core::recti drawnRect(const gui::IGUIStaticText* text)
{
    const core::recti r = text->getAbsolutePosition();
    const core::stringw all = text->getText();
    if (all.size() == 0)
        return core::recti(r.getCenter(), r.getCenter());
    gui::IGUIFont* font = text->getActiveFont();
    // Lines follow each other a line's height less the font's negative kerning apart; the last
    // one is as high as a letter.
    const int line = int(font->getDimension(L"A").Height) + font->getKerningHeight();
    const int lines =
        text->isWordWrapEnabled() && line > 0 ? std::max(1, text->getTextHeight() / line) : lineCount(text);
    const int height = (lines - 1) * std::max(line, 0) + int(font->getDimension(L"X").Height);
    const int width = text->getTextWidth();
    auto [h_align, v_align] = alignmentOf(text);
    const bool scalable = dynamic_cast<gui::ScalableFont*>(font) != nullptr;
    if (scalable && translations && translations->isRTLLanguage() && h_align != gui::EGUIA_CENTER &&
        all.findFirst(L'\t') < 0)
        h_align = gui::EGUIA_LOWERRIGHT;
    const int x = h_align == gui::EGUIA_CENTER       ? r.getCenter().X - width / 2
                  : h_align == gui::EGUIA_LOWERRIGHT ? r.LowerRightCorner.X - width
                                                     : r.UpperLeftCorner.X;
    const int y = v_align == gui::EGUIA_CENTER       ? r.getCenter().Y - height / 2
                  : v_align == gui::EGUIA_LOWERRIGHT ? r.LowerRightCorner.Y - height
                                                     : r.UpperLeftCorner.Y;
    // A line of two parts parted by a tab reaches from the first part to the second.
    std::pair<int, int> parts[2];
    if (tabbedParts(text, parts))
        return core::recti(std::min(parts[0].first, parts[1].first), y,
                           std::max(parts[0].second, parts[1].second), y + height);
    return core::recti(x, y, x + width, y + height);
}

/** Captions and the values they name, by widget id: they read as one line. */
const std::pair<const char*, const char*> CAPTION_PAIRS[] = {{"race_type", "race_type_val"}};

/** Whether two drawn texts (or a text and a picture) come too close: they overlap, or stand side
 *  by side less than `gap` apart, which reads as one run of letters. */
bool tooClose(const core::recti& a, const core::recti& b, int gap = TEXT_GAP)
{
    if (a.getArea() <= 0 || b.getArea() <= 0)
        return false;
    core::recti wider(a.UpperLeftCorner.X - gap, a.UpperLeftCorner.Y, a.LowerRightCorner.X + gap,
                      a.LowerRightCorner.Y);
    wider.clipAgainst(b);
    return wider.isValid() && wider.getWidth() > 0 && wider.getHeight() > 0;
}

std::string span(const core::recti& r)
{
    return std::to_string(r.UpperLeftCorner.X) + "," + std::to_string(r.UpperLeftCorner.Y) + ".." +
           std::to_string(r.LowerRightCorner.X) + "," + std::to_string(r.LowerRightCorner.Y);
}

/** The visible static texts under an element, with the lines they draw. */
void collectTexts(gui::IGUIElement* element, std::vector<const gui::IGUIStaticText*>& out)
{
    for (gui::IGUIElement* child : element->getChildren())
    {
        if (!child->isVisible())
            continue;
        if (child->getType() == gui::EGUIET_STATIC_TEXT && core::stringw(child->getText()).size() > 0)
            out.push_back(static_cast<const gui::IGUIStaticText*>(child));
        collectTexts(child, out);
    }
}

/** The pictures of a widget tree: the images of its icon buttons, as drawn. */
void collectPictures(PtrVector<GUIEngine::Widget>& list, std::vector<core::recti>& out)
{
    for (unsigned int i = 0; i < list.size(); i++)
    {
        GUIEngine::Widget* w = list[i];
        if (!shown(w))
            continue;
        if (w->getType() == GUIEngine::WT_ICON_BUTTON && w->getIrrlichtElement())
            out.push_back(w->getIrrlichtElement()->getAbsolutePosition());
        collectPictures(w->m_children, out);
    }
}

/** Whether two texts of a dialog are a caption and the value it names. */
bool captionAndValue(GUIEngine::ModalDialog* dialog, const gui::IGUIElement* a, const gui::IGUIElement* b)
{
    const auto element = [dialog](const char* id)
    {
        GUIEngine::Widget* w = dialog->getWidget(id);
        return w ? w->getIrrlichtElement() : nullptr;
    };
    for (const auto& [caption, value] : CAPTION_PAIRS)
        if ((element(caption) == a && element(value) == b) || (element(caption) == b && element(value) == a))
            return true;
    return false;
}

/** The captions of the items of the ribbons of a widget tree, under their items' icons. */
void collectRibbonCaptions(PtrVector<GUIEngine::Widget>& list, std::vector<const gui::IGUIElement*>& out)
{
    for (unsigned int i = 0; i < list.size(); i++)
    {
        GUIEngine::Widget* w = list[i];
        if (w->getType() == GUIEngine::WT_RIBBON)
        {
            for (unsigned int k = 0; k < w->m_children.size(); k++)
                if (w->m_children[k]->getType() == GUIEngine::WT_ICON_BUTTON)
                    out.push_back(
                        static_cast<GUIEngine::IconButtonWidget*>(w->m_children.get(k))->getLabel());
        }
        else
            collectRibbonCaptions(w->m_children, out);
    }
}

/** Fails with every layout fault found, one a line. */
void expectNoLayoutFaults(const std::vector<std::string>& problems)
{
    std::string all;
    for (const std::string& p : problems)
        all += p + "\n";
    EXPECT_TRUE(problems.empty()) << problems.size() << " layout faults:\n" << all;
}

/** Skips the test when the X server granted a smaller window than the case's: the layout would
 *  be that of another size, checked under this one's name. */
#define SKIP_UNLESS_THE_WINDOW_IS_GRANTED(c)                                                             \
    do                                                                                                  \
    {                                                                                                   \
        const core::dimension2du granted = irr_driver->getVideoDriver()->getScreenSize();               \
        if (int(granted.Width) != (c).w || int(granted.Height) != (c).h)                                \
            GTEST_SKIP() << "the display granted a window of " << granted.Width << "x" << granted.Height \
                         << " only";                                                                    \
    } while (0)

/** Every line of text a screen shows inside the window: a label drawn past the window's edge
 *  loses its letters there (in a right-to-left language the first ones, which can leave another
 *  word). */
void checkTextsInWindow(int w, int h, const std::string& where, std::vector<std::string>& problems)
{
    std::vector<const gui::IGUIStaticText*> texts;
    collectTexts(GUIEngine::getGUIEnv()->getRootGUIElement(), texts);
    const core::recti window(0, 0, w, h);
    for (const gui::IGUIStaticText* text : texts)
    {
        const core::recti r = drawnRect(text);
        if (r.getArea() > 0 && !(window.isPointInside(r.UpperLeftCorner) && r.LowerRightCorner.X <= w &&
                                 r.LowerRightCorner.Y <= h))
            problems.push_back(where + " " + textOf(text) + " at " + span(r) + " runs off the window");
    }
}

/** No text of a dialog drawn over another, or over a picture, or run into either. */
void checkTextsApart(GUIEngine::ModalDialog* dialog, const std::string& where,
                     std::vector<std::string>& problems)
{
    std::vector<const gui::IGUIStaticText*> texts;
    collectTexts(dialog->getIrrlichtElement(), texts);
    std::vector<const gui::IGUIElement*> item_captions;
    collectRibbonCaptions(dialog->getWidgets(), item_captions);
    const auto item_caption = [&item_captions](const gui::IGUIElement* text)
    { return std::find(item_captions.begin(), item_captions.end(), text) != item_captions.end(); };
    std::vector<core::recti> pictures;
    collectPictures(dialog->getWidgets(), pictures);
    for (size_t i = 0; i < texts.size(); i++)
    {
        const core::recti a = drawnRect(texts[i]);
        // A text kept inside its rectangle loses the lines that do not fit.
        const core::recti own = texts[i]->getAbsolutePosition();
        if (texts[i]->isTextRestrainedInside() &&
            (a.getHeight() > own.getHeight() || a.getWidth() > own.getWidth()))
            problems.push_back(where + " " + textOf(texts[i]) + " takes " + std::to_string(a.getWidth()) +
                               "x" + std::to_string(a.getHeight()) + " px and is cut to its " +
                               std::to_string(own.getWidth()) + "x" + std::to_string(own.getHeight()));
        for (size_t j = i + 1; j < texts.size(); j++)
        {
            const core::recti b = drawnRect(texts[j]);
            // Two texts on one line less than two spaces (of the smaller font) apart read as
            // one; a caption and the value it names stand closer on purpose. The captions of a
            // row of choices stand each under its own icon: a space apart, they read as two.
            const bool pair = captionAndValue(dialog, texts[i], texts[j]);
            const int space = int(std::min(texts[i]->getActiveFont()->getDimension(L" ").Width,
                                           texts[j]->getActiveFont()->getDimension(L" ").Width));
            const int spaces = item_caption(texts[i]) && item_caption(texts[j]) ? 1 : 2;
            if (tooClose(a, b, pair ? TEXT_GAP : spaces * space))
                problems.push_back(where + " " + textOf(texts[i]) + " at " + span(a) + " and " +
                                   textOf(texts[j]) + " at " + span(b) + " run into each other");
        }
        // A text may end where a picture starts (the grand prix's track names end at its
        // screenshot); over it, it is hard to read.
        for (const core::recti& picture : pictures)
            if (tooClose(a, picture, 0))
                problems.push_back(where + " " + textOf(texts[i]) + " at " + span(a) +
                                   " lies over the picture at " + span(picture));
    }
}

/** The captions of the icon buttons of a widget tree outside ribbons, with the top of their
 *  picture, which makes their row. A ribbon's items each take the size their own caption needs
 *  under their picture (the pause menu's). */
void collectCaptions(PtrVector<GUIEngine::Widget>& list,
                     std::vector<std::pair<int, const gui::IGUIStaticText*>>& icons)
{
    for (unsigned int i = 0; i < list.size(); i++)
    {
        GUIEngine::Widget* w = list[i];
        if (!shown(w) || w->getType() == GUIEngine::WT_RIBBON)
            continue;
        if (w->getType() == GUIEngine::WT_ICON_BUTTON)
        {
            const gui::IGUIStaticText* label = static_cast<GUIEngine::IconButtonWidget*>(w)->getLabel();
            if (label && w->getIrrlichtElement())
                icons.push_back({w->getIrrlichtElement()->getAbsolutePosition().UpperLeftCorner.Y, label});
        }
        else
            collectCaptions(w->m_children, icons);
    }
}

/** The captions of one row of icon buttons side by side (the challenge dialog's levels) in one
 *  size. */
void checkCaptionSizes(PtrVector<GUIEngine::Widget>& list, const std::string& where,
                       std::vector<std::string>& problems)
{
    std::vector<std::pair<int, const gui::IGUIStaticText*>> icons;
    collectCaptions(list, icons);
    for (size_t i = 0; i < icons.size(); i++)
        for (size_t j = i + 1; j < icons.size(); j++)
            if (icons[i].first == icons[j].first &&
                icons[i].second->getActiveFont() != icons[j].second->getActiveFont())
                problems.push_back(where + " " + textOf(icons[j].second) + " is drawn in another size than " +
                                   textOf(icons[i].second) + " beside it");
}

/** A caption and the value it names read as one line in the language's order: the value follows
 *  the caption (to its right, or to its left in a right-to-left language), close beside it. */
void checkCaptionBeforeValue(GUIEngine::ModalDialog* dialog, const char* caption_id, const char* value_id,
                             const std::string& where, std::vector<std::string>& problems)
{
    constexpr int MOST_APART = 40;
    GUIEngine::Widget* caption = dialog->getWidget(caption_id);
    GUIEngine::Widget* value = dialog->getWidget(value_id);
    if (!caption || !value || !caption->getIrrlichtElement() || !value->getIrrlichtElement())
    {
        problems.push_back(where + " has no " + caption_id + " or " + value_id);
        return;
    }
    const core::recti c = drawnRect(static_cast<gui::IGUIStaticText*>(caption->getIrrlichtElement()));
    const core::recti v = drawnRect(static_cast<gui::IGUIStaticText*>(value->getIrrlichtElement()));
    const bool rtl = translations && translations->isRTLLanguage();
    const int gap =
        rtl ? c.UpperLeftCorner.X - v.LowerRightCorner.X : v.UpperLeftCorner.X - c.LowerRightCorner.X;
    if (gap < 0 || gap > MOST_APART)
        problems.push_back(
            where + " " + caption_id + " at " + span(c) + " and " + value_id + " at " + span(v) +
            (gap < 0 ? " read in the wrong order" : " stand " + std::to_string(gap) + " px apart"));
}

/** Every element a dialog shows, and every line of text, inside the dialog's frame: the dialog's
 *  rectangle less the frame the skin draws around it. */
void checkInsideFrame(gui::IGUIElement* element, const core::recti& frame, const std::string& where,
                      std::vector<std::string>& problems)
{
    for (gui::IGUIElement* child : element->getChildren())
    {
        if (!child->isVisible())
            continue;
        const bool is_text = child->getType() == gui::EGUIET_STATIC_TEXT;
        const core::recti r = is_text ? drawnRect(static_cast<gui::IGUIStaticText*>(child)) : child->getAbsolutePosition();
        if (r.getArea() > 0 && !(frame.isPointInside(r.UpperLeftCorner) && frame.isPointInside(r.LowerRightCorner)))
        {
            std::ostringstream what;
            what << where << " " << (is_text ? textOf(static_cast<gui::IGUIStaticText*>(child)) : "element")
                 << " at " << r.UpperLeftCorner.X << "," << r.UpperLeftCorner.Y << ".." << r.LowerRightCorner.X << ","
                 << r.LowerRightCorner.Y << " crosses the dialog's frame " << frame.UpperLeftCorner.X << ","
                 << frame.UpperLeftCorner.Y << ".." << frame.LowerRightCorner.X << "," << frame.LowerRightCorner.Y;
            problems.push_back(what.str());
        }
        checkInsideFrame(child, frame, where, problems);
    }
}

/** Every title of a dialog (a text in the title font) below the glossy bar along the top of its
 *  frame, where it can be read. */
void checkTitlesBelowBar(PtrVector<GUIEngine::Widget>& list, GUIEngine::ModalDialog* dialog, const std::string& where,
                         std::vector<std::string>& problems)
{
    const core::recti window = dialog->getIrrlichtElement()->getAbsolutePosition();
    const float shrink = std::min(1.0f, float(window.getHeight()) / float(WINDOW_IMAGE_HEIGHT));
    const int bar_bottom = window.UpperLeftCorner.Y + int(WINDOW_BAR_BOTTOM * shrink);
    for (unsigned int i = 0; i < list.size(); i++)
    {
        GUIEngine::Widget* w = list[i];
        gui::IGUIElement* element = w->getIrrlichtElement();
        if (!shown(w))
            continue;
        if (w->m_title_font && element && element->getType() == gui::EGUIET_STATIC_TEXT)
        {
            auto* text = static_cast<gui::IGUIStaticText*>(element);
            const core::recti r = drawnRect(text);
            if (core::stringw(text->getText()).size() > 0 && r.UpperLeftCorner.Y < bar_bottom)
                problems.push_back(where + " title " + textOf(text) + " starts at y " +
                                   std::to_string(r.UpperLeftCorner.Y) + ", on the frame's top bar (down to y " +
                                   std::to_string(bar_bottom) + ")");
        }
        checkTitlesBelowBar(w->m_children, dialog, where, problems);
    }
}

/** Every line of text of a dialog below the glossy bar along the top of its frame. */
void checkTextsBelowBar(GUIEngine::ModalDialog* dialog, const std::string& where,
                        std::vector<std::string>& problems)
{
    const core::recti window = dialog->getIrrlichtElement()->getAbsolutePosition();
    const float shrink = std::min(1.0f, float(window.getHeight()) / float(WINDOW_IMAGE_HEIGHT));
    const int bar_bottom = window.UpperLeftCorner.Y + int(WINDOW_BAR_BOTTOM * shrink);
    std::vector<const gui::IGUIStaticText*> texts;
    collectTexts(dialog->getIrrlichtElement(), texts);
    for (const gui::IGUIStaticText* text : texts)
    {
        const core::recti r = drawnRect(text);
        if (r.UpperLeftCorner.Y < bar_bottom)
            problems.push_back(where + " " + textOf(text) + " starts at y " +
                               std::to_string(r.UpperLeftCorner.Y) + ", on the frame's top bar (down to y " +
                               std::to_string(bar_bottom) + ")");
    }
}

/** The inside of a dialog's frame, in window coordinates. */
core::recti insideFrame(GUIEngine::ModalDialog* dialog)
{
    core::recti frame = dialog->getIrrlichtElement()->getAbsolutePosition();
    const int border = FRAME_BORDER;
    frame.UpperLeftCorner += core::vector2di(border, border);
    frame.LowerRightCorner -= core::vector2di(border, border);
    return frame;
}

/** A race of four karts, one of them the player's, in the world the race manager makes for it,
 *  its karts driving: a single race (what the pause dialog and the result screen read) or the
 *  first race of a grand prix, the points of each place coming with the constants. */
RaceDoubles::BareRace* startRace(bool grand_prix = false)
{
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE,
                                  [] { return new RaceDoubles::BareRace(); });
    race_manager->setMinorMode(RaceManager::MINOR_MODE_NORMAL_RACE);
    race_manager->setNumLocalPlayers(1);
    race_manager->setNumPlayers(1);
    // The grand prix's table names this game's karts, as wide as a player sees them.
    race_manager->setPlayerKart(0, RemoteKartInfo(0, grand_prix ? "pim" : "p0", L"unnamed player", 0));
    race_manager->setNumKarts(4);
    if (grand_prix)
        race_manager->setAIKartList({"oskar", "bruno", "tilly"});
    else
        race_manager->setAIKartList({"ai0", "ai1", "ai2"});
    if (grand_prix)
    {
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_GRAND_PRIX);
        race_manager->setGrandPrix(GrandPrixData("three", "Three", {"meadow", "meadow", "meadow"}, {1}, {}));
    }
    else
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
    race_manager->setTrack("meadow");
    race_manager->setNumLaps(1);
    race_manager->startNew(false);
    auto* world = static_cast<RaceDoubles::BareRace*>(World::m_world);
    if (!world)
        return nullptr;
    world->setRaceGUI(new RaceGUI());
    world->setPhase(WorldStatus::PHASE_RACE);
    return world;
}

/** A text as a font drew it: where its letters lie, measured with the font itself. */
struct DrawnText
{
    std::wstring text;
    core::recti rect;
};

/** Stands in for one of the GUI engine's fonts while it lives: measures and draws with that font
 *  and keeps where each text went (at the rectangle's corner, or about its middle when centred). */
class RecordingFont : public gui::IGUIFont
{
public:
    explicit RecordingFont(gui::IGUIFont** slot) : m_slot(slot), m_font(*slot) { *slot = this; }
    ~RecordingFont() override { *m_slot = m_font; }
    RecordingFont(const RecordingFont&) = delete;
    RecordingFont& operator=(const RecordingFont&) = delete;
    void draw(const core::stringw& text, const core::rect<s32>& position, video::SColor color, bool hcenter,
              bool vcenter, const core::rect<s32>* clip) override
    {
        const core::dimension2di size(m_font->getDimension(text.c_str()));
        core::vector2di at = position.UpperLeftCorner;
        if (hcenter)
            at.X = position.getCenter().X - size.Width / 2;
        if (vcenter)
            at.Y = position.getCenter().Y - size.Height / 2;
        m_drawn.push_back({text.c_str(), core::recti(at, size)});
        m_font->draw(text, position, color, hcenter, vcenter, clip);
    }
    core::dimension2d<u32> getDimension(const wchar_t* text) const override
    {
        return m_font->getDimension(text);
    }
    s32 getCharacterFromPos(const wchar_t* text, s32 x) const override
    {
        return m_font->getCharacterFromPos(text, x);
    }
    void setKerningWidth(s32 k) override { m_font->setKerningWidth(k); }
    void setKerningHeight(s32 k) override { m_font->setKerningHeight(k); }
    s32 getKerningWidth(const wchar_t* a = nullptr, const wchar_t* b = nullptr) const override
    {
        return m_font->getKerningWidth(a, b);
    }
    s32 getKerningHeight() const override { return m_font->getKerningHeight(); }
    void setInvisibleCharacters(const wchar_t* s) override { m_font->setInvisibleCharacters(s); }
    const std::vector<DrawnText>& drawn() const { return m_drawn; }

private:
    gui::IGUIFont** m_slot;
    gui::IGUIFont* m_font;
    std::vector<DrawnText> m_drawn;
};

/** Texts a screen's code drew: each inside the window, none over or against another. */
void checkDrawnApart(const std::vector<DrawnText>& texts, int w, int h, const std::string& where,
                     std::vector<std::string>& problems)
{
    const core::recti window(0, 0, w, h);
    for (size_t i = 0; i < texts.size(); i++)
    {
        const DrawnText& a = texts[i];
        if (!window.isPointInside(a.rect.UpperLeftCorner) || a.rect.LowerRightCorner.X > w ||
            a.rect.LowerRightCorner.Y > h)
            problems.push_back(where + " \"" + Translations::wideToUtf8(a.text.c_str()) + "\" at " +
                               span(a.rect) + " runs off the window");
        for (size_t j = i + 1; j < texts.size(); j++)
            if (tooClose(a.rect, texts[j].rect))
                problems.push_back(where + " \"" + Translations::wideToUtf8(a.text.c_str()) + "\" at " +
                                   span(a.rect) + " and \"" +
                                   Translations::wideToUtf8(texts[j].text.c_str()) + "\" at " +
                                   span(texts[j].rect) + " run into each other");
    }
}

/** Every button's caption, in the font it is drawn with, inside the frame the skin draws for its
 *  button (the buttons of ribbons are their tabs, checked with them). */
void checkCaptionsInsideButtonBorders(PtrVector<GUIEngine::Widget>& list, const std::string& where,
                                      std::vector<std::string>& problems)
{
    for (unsigned int i = 0; i < list.size(); i++)
    {
        GUIEngine::Widget* w = list[i];
        if (!shown(w) || w->getType() == GUIEngine::WT_RIBBON)
            continue;
        if (w->getType() == GUIEngine::WT_BUTTON && w->getIrrlichtElement())
        {
            const core::stringw text = w->getIrrlichtElement()->getText();
            const std::string fault = text.size() > 0 ? captionInsideFrame(w->getIrrlichtElement(), text) : "";
            if (!fault.empty())
                problems.push_back(where + " " + name(w) + " " + fault);
        }
        checkCaptionsInsideButtonBorders(w->m_children, where, problems);
    }
}

/** A line of two parts parted by a tab (a highscore's name and time): both parts as the font
 *  lays them out stay inside the line's rectangle and apart, two spaces at least: a name wider
 *  than the room before the tab stop ran under its time. */
void checkTabbedLinesApart(GUIEngine::ModalDialog* dialog, const std::string& where,
                           std::vector<std::string>& problems)
{
    std::vector<const gui::IGUIStaticText*> texts;
    collectTexts(dialog->getIrrlichtElement(), texts);
    for (const gui::IGUIStaticText* text : texts)
    {
        std::pair<int, int> parts[2];
        if (!tabbedParts(text, parts))
            continue;
        const core::recti own = text->getAbsolutePosition();
        const std::string line = "\"" + Translations::wideToUtf8(text->getText()) + "\"";
        for (int p = 0; p < 2; p++)
            if (parts[p].first < own.UpperLeftCorner.X || parts[p].second > own.LowerRightCorner.X)
                problems.push_back(where + " " + line + ": its " + (p == 0 ? "first" : "second") +
                                   " part at x " + std::to_string(parts[p].first) + ".." +
                                   std::to_string(parts[p].second) + " runs out of its line " +
                                   std::to_string(own.UpperLeftCorner.X) + ".." +
                                   std::to_string(own.LowerRightCorner.X));
        const int gap = std::max(parts[1].first - parts[0].second, parts[0].first - parts[1].second);
        const int least = 2 * int(text->getActiveFont()->getDimension(L" ").Width);
        if (gap < least)
            problems.push_back(where + " " + line + ": its parts at x " + std::to_string(parts[0].first) +
                               ".." + std::to_string(parts[0].second) + " and " +
                               std::to_string(parts[1].first) + ".." + std::to_string(parts[1].second) +
                               " run into each other");
    }
}

/** The lines a static text draws, top to bottom, as its font receives them (an empty line
 *  left out). */
std::vector<std::wstring> drawnLines(gui::IGUIStaticText* text)
{
    gui::IGUIFont* own_font = text->getOverrideFont();
    gui::IGUIFont* slot = text->getActiveFont();
    std::vector<DrawnText> drawn;
    {
        RecordingFont recording(&slot);
        text->setOverrideFont(&recording);
        video::IVideoDriver* driver = irr_driver->getVideoDriver();
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        text->draw();
        driver->endScene();
        text->setOverrideFont(own_font);
        drawn = recording.drawn();
    }
    std::stable_sort(drawn.begin(), drawn.end(),
                     [](const DrawnText& a, const DrawnText& b)
                     { return a.rect.UpperLeftCorner.Y < b.rect.UpperLeftCorner.Y; });
    std::vector<std::wstring> lines;
    for (const DrawnText& d : drawn)
        if (d.text.find_first_not_of(L' ') != std::wstring::npos)
            lines.push_back(d.text);
    return lines;
}

/** The words of a text, split at spaces. */
std::vector<std::wstring> wordsOf(const std::wstring& text)
{
    std::vector<std::wstring> words;
    std::wistringstream in(text);
    for (std::wstring word; in >> word;)
        words.push_back(word);
    return words;
}

/** A text of several paragraphs (message ids, translated) reads them in their order: every line
 *  drawn of one stands above every line of the next. A line belongs to the paragraph most of its
 *  words come from, in display order (FriBidi's order of the whole paragraph). */
void checkParagraphsInOrder(gui::IGUIStaticText* text, const std::vector<const char*>& paragraphs,
                            const std::string& where, std::vector<std::string>& problems)
{
    std::vector<std::vector<std::wstring>> words;
    for (const char* id : paragraphs)
        words.push_back(wordsOf(TestEnv::visualOrder(translations->translate(id).c_str())));
    int last = -1;
    std::vector<bool> seen(paragraphs.size(), false);
    for (const std::wstring& line : drawnLines(text))
    {
        int best = -1, most = 0;
        for (size_t p = 0; p < words.size(); p++)
        {
            int found = 0;
            for (const std::wstring& word : wordsOf(line))
                found += std::count(words[p].begin(), words[p].end(), word) > 0 ? 1 : 0;
            if (found > most)
            {
                most = found;
                best = int(p);
            }
        }
        if (best < 0)
            continue;
        seen[size_t(best)] = true;
        if (best < last)
            problems.push_back(where + " the line \"" + Translations::wideToUtf8(line.c_str()) +
                               "\" of paragraph " + std::to_string(best + 1) + " stands below paragraph " +
                               std::to_string(last + 1));
        last = std::max(last, best);
    }
    for (size_t p = 0; p < seen.size(); p++)
        if (!seen[p])
            problems.push_back(where + " paragraph " + std::to_string(p + 1) + " is not drawn");
}

/** The game's GUI on the real driver in a window of the case's size, in the case's language. */
class ScreenFilesLayout : public ShippedGui, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override { start(GetParam()); }
};

class TrackDialogLayout : public ShippedGui
{
protected:
    void SetUp() override { start(Case{"en", 1024, 768}); }
};

class TrackDialogInGerman : public ShippedGui
{
protected:
    void SetUp() override { start(Case{"de", 1024, 768}); }
};

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.language) + "_" + std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
}
} // namespace

TEST_P(ScreenFilesLayout, EveryTextFitsItsWidgetAndNoSiblingsOverlap)
{
    const Case& c = GetParam();
    const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
    // The layout follows the window the X server granted: a smaller screen than asked for would
    // check another size under this one's name.
    const core::dimension2du granted = irr_driver->getVideoDriver()->getScreenSize();
    if (int(granted.Width) != c.w || int(granted.Height) != c.h)
        GTEST_SKIP() << "the display granted a window of " << granted.Width << "x" << granted.Height
                     << " only, not " << size;
    // The files shipped are the files listed: a new screen file is checked too.
    std::vector<std::string> shipped;
    for (const auto& entry : fs::directory_iterator(TestEnv::repositoryDataDir() + "/gui"))
        if (entry.path().extension() == ".qvrgui")
            shipped.push_back(entry.path().filename().string());
    std::vector<std::string> listed;
    for (const ScreenFile& f : SCREEN_FILES)
        listed.push_back(f.file);
    std::sort(shipped.begin(), shipped.end());
    EXPECT_EQ(shipped, listed) << "a screen file is missing from the list (or the list names a removed one)";

    std::vector<std::string> problems;
    for (const ScreenFile& f : SCREEN_FILES)
    {
        Checker checker(std::string(f.file) + " " + size + " " + c.language + ":");
        if (f.dialog)
        {
            auto* dialog = new FileDialog(f);
            irr_driver->update(0.05f);
            checker.check(dialog->getWidgets());
            checkInsideFrame(dialog->getIrrlichtElement(), insideFrame(dialog),
                             std::string(f.file) + " " + size + " " + c.language + ":", problems);
            checkTitlesBelowBar(dialog->getWidgets(), dialog, std::string(f.file) + " " + size + " " + c.language + ":",
                                problems);
            if (std::getenv("QUAVARO_GUI_PICTURES"))
                picture(std::string("file-") + f.file + "-" + c.language + "-" + size);
            GUIEngine::ModalDialog::dismiss();
        }
        else
        {
            GUIEngine::Screen screen(f.file);
            screen.loadFromFile();
            ASSERT_TRUE(screen.isLoaded()) << f.file;
            GUIEngine::setCurrentScreen(&screen);
            // The kart selection fills its group tabs as it opens: all karts, then the shipped
            // groups.
            if (auto* groups = screen.getWidget<GUIEngine::RibbonWidget>("kartgroups"))
            {
                groups->clearAllChildren();
                groups->addTextChild(_("All").c_str(), "all");
                groups->addTextChild(_("standard").c_str(), "standard");
                groups->addTextChild(_("villains").c_str(), "villains");
            }
            screen.addWidgets();
            if (std::getenv("QUAVARO_GUI_PICTURES"))
                picture(std::string("file-") + f.file + "-" + c.language + "-" + size);
            // The graphics level's tooltip lists the level's settings below its spinner: it
            // stays inside the window, its lines wrapped when they are wider than the window.
            if (GUIEngine::Widget* level = screen.getWidget("gfx_level"))
            {
                gui::IGUIFont* small = GUIEngine::getSmallFont();
                const core::stringw text = GUIEngine::Skin::wrapTooltip(small, OptionsScreenVideo::gfxTooltip(), c.w);
                const core::dimension2du drawn = small->getDimension(text.c_str());
                const core::recti area = GUIEngine::Skin::tooltipArea(
                    core::dimension2di(int(drawn.Width), int(drawn.Height)),
                    core::position2di(level->m_x + 15, level->m_y + level->m_h), level->m_y, granted);
                if (area.UpperLeftCorner.X < 0 || area.UpperLeftCorner.Y < 0 || area.LowerRightCorner.X > c.w ||
                    area.LowerRightCorner.Y > c.h)
                    problems.push_back(std::string(f.file) + " " + size + " " + c.language +
                                       ": the graphics level's tooltip at " + std::to_string(area.UpperLeftCorner.X) +
                                       "," + std::to_string(area.UpperLeftCorner.Y) + ".." +
                                       std::to_string(area.LowerRightCorner.X) + "," +
                                       std::to_string(area.LowerRightCorner.Y) + " runs off the window");
                const core::stringw shown = OptionsScreenVideo::gfxTooltip();
                if (shown.find(L"%s") >= 0 || shown.find(L"s%") >= 0)
                    problems.push_back(std::string(f.file) + " " + size + " " + c.language +
                                       ": the graphics level's tooltip shows a placeholder instead of its values");
                if (area.isPointInside(core::position2di(level->m_x + level->m_w / 2, level->m_y + level->m_h / 2)))
                    problems.push_back(std::string(f.file) + " " + size + " " + c.language +
                                       ": the graphics level's tooltip covers its spinner");
            }
            irr_driver->update(0.05f);
            checker.check(screen.getWidgets());
            checkTextsInWindow(c.w, c.h, std::string(f.file) + " " + size + " " + c.language + ":", problems);
            GUIEngine::clear();
            GUIEngine::setCurrentScreen(nullptr);
            screen.unload();
        }
        problems.insert(problems.end(), checker.problems().begin(), checker.problems().end());
    }
    expectNoLayoutFaults(problems);
}

TEST_P(ScreenFilesLayout, TheResultAndRewardScreensKeepTheirTextsApartAsTheGameFillsThem)
{
    // Both screens draw at places their code takes from the window: the grand-prix progress
    // column of up to five pictures from a tenth of the height down, under its title at the
    // table's top; the reward messages from under the title's band down. Their
    // files keep the table, the title and the buttons clear of them. Then both as the game fills
    // them: the result screen of a single race with its highscores and every caption its buttons
    // take, the reward screen with the trophy's and an unlocked track's messages under the
    // rewards the chest lifted.
    const Case& c = GetParam();
    SKIP_UNLESS_THE_WINDOW_IS_GRANTED(c);
    const int fh = GUIEngine::getFontHeight();
    ASSERT_GT(fh, 0);
    const auto laidOut = [](GUIEngine::Screen& screen) {
        screen.loadFromFile();
        ASSERT_TRUE(screen.isLoaded()) << screen.getName();
        GUIEngine::setCurrentScreen(&screen);
        screen.addWidgets();
    };
    const auto leave = [](GUIEngine::Screen& screen) {
        GUIEngine::clear();
        GUIEngine::setCurrentScreen(nullptr);
        screen.unload();
    };
    {
        SCOPED_TRACE("race_result.qvrgui");
        GUIEngine::Screen screen("race_result.qvrgui");
        laidOut(screen);
        GUIEngine::Widget* table = screen.getWidget("result-table");
        ASSERT_NE(nullptr, table);
        const int first_picture = int(0.1 * c.h);
        const int last_picture_bottom = int((0.1 + 0.135 * 4) * c.h) + int(0.1275 * c.h);
        EXPECT_LE(table->m_y + fh, first_picture) << "the first progress picture covers the column's title";
        for (const char* id : {"top", "middle", "bottom"})
        {
            GUIEngine::Widget* button = screen.getWidget(id);
            ASSERT_NE(nullptr, button) << id;
            EXPECT_GE(button->m_y, last_picture_bottom) << "the fifth progress picture lies over " << id;
        }
        leave(screen);
    }
    {
        SCOPED_TRACE("feature_unlocked.qvrgui");
        GUIEngine::Screen screen("feature_unlocked.qvrgui");
        laidOut(screen);
        GUIEngine::Widget* button = screen.getWidget("continue");
        ASSERT_NE(nullptr, button);
        // The messages of a trophy and four unlocked tracks or grand prix, from under the title.
        EXPECT_GE(button->m_y, c.h / 10 + 10 + 4 * (10 + fh) + fh)
            << "the lowest message runs under the continue button";
        EXPECT_LE(button->m_y + button->m_h, c.h) << "the button runs off the window";
        EXPECT_GE(button->m_y, c.h / 10) << "the button lies in the title's band";
        leave(screen);
    }

    std::vector<std::string> problems;
    const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.language + ":";
    {
        SCOPED_TRACE("the result screen of a single race");
        TestEnv::TempDir scores_dir;
        TestEnv::ScopedEnv scores_env("QUAVARO_HIGHSCOREDIR", scores_dir.path().string());
        highscore_manager = new HighscoreManager();
        RaceDoubles::BareRace* world = startRace();
        ASSERT_NE(nullptr, world) << race_manager->getStartError();
        StateManager::get()->enterGameState();
        world->finishInOrder({1, 3, 0, 2}, {58.25f, 61.5f, 63.0f, 70.75f});
        // Earlier races of the player, under the name a new player gets, and a long one.
        Highscores* table = world->getHighscores();
        ASSERT_NE(nullptr, table);
        table->addData("p0", L"unnamed player", 3599.99f);
        table->addData("p0", L"Annelie-Marguerite", 62.0f);
        world->setPhase(WorldStatus::PHASE_RESULT_DISPLAY);
        world->terminateRace();
        auto* results = dynamic_cast<RaceResultGUI*>(world->getRaceGUI());
        ASSERT_NE(nullptr, results);
        for (int state = 0; state < 8 && results->getAnimState() != RaceResultGUI::RR_WAIT_TILL_END; state++)
        {
            results->renderGlobal(0.05f);
            results->nextPhase();
        }
        results->renderGlobal(0.05f);
        ASSERT_EQ(RaceResultGUI::RR_WAIT_TILL_END, results->getAnimState());
        {
            RecordingFont small(&GUIEngine::Private::g_small_font);
            results->renderGlobal(0.0f);
            ASSERT_FALSE(small.drawn().empty()) << "no highscore drawn";
            checkDrawnApart(small.drawn(), c.w, c.h, "result screen " + where + " highscores:", problems);
        }
        {
            // The first name alone long, the others short: the times stand clear of it too.
            table->addData("ai0", L"Annelie-Marguerite", 20.0f);
            table->addData("ai1", L"Bo", 21.0f);
            table->addData("ai2", L"Al", 22.0f);
            std::string kart;
            core::stringw first;
            float time = 0.0f;
            table->getEntry(0, kart, first, &time);
            ASSERT_EQ(L"Annelie-Marguerite", std::wstring(first.c_str()));
            RecordingFont small(&GUIEngine::Private::g_small_font);
            results->renderGlobal(0.0f);
            ASSERT_EQ(2u * table->getNumberEntries(), small.drawn().size()) << "a name and a time per entry";
            checkDrawnApart(small.drawn(), c.w, c.h, "result screen " + where + " highscores, the first name long:",
                            problems);
        }
        // Every caption the game gives each button, in the size it takes for it, inside the
        // button's frame.
        const std::pair<const char*, std::vector<core::stringw>> captions[] = {
            {"top", {_("You completed a challenge!"), _("You completed challenges!"), _("Setup New Race")}},
            {"middle", {_("Restart"), _("Continue")}},
            {"bottom", {_("Back to challenge selection"), _("Back to the menu"), _("Abort Grand Prix")}},
        };
        for (const auto& [id, texts] : captions)
        {
            auto* button = results->getWidget<GUIEngine::ButtonWidget>(id);
            ASSERT_NE(nullptr, button) << id;
            ASSERT_NE(nullptr, button->getIrrlichtElement()) << id;
            for (const core::stringw& text : texts)
            {
                button->setLabel(text);
                const std::string fault = captionInsideFrame(button->getIrrlichtElement(), text);
                if (!fault.empty())
                    problems.push_back("result screen " + where + " " + id + " " + fault);
            }
        }
        if (std::getenv("QUAVARO_GUI_PICTURES"))
            picture(std::string("result-") + c.language + "-" + std::to_string(c.w) + "x" +
                    std::to_string(c.h));
        results->tearDown();
        GUIEngine::clear();
        GUIEngine::setCurrentScreen(nullptr);
        delete World::m_world;
        delete highscore_manager;
        highscore_manager = nullptr;
    }
    {
        SCOPED_TRACE("the reward screen of an easy challenge that unlocked a track");
        startStory();
        Track* track = track_manager->getTrack("meadow");
        ASSERT_NE(nullptr, track);
        FeatureUnlockedCutScene* reward = FeatureUnlockedCutScene::getInstance();
        reward->addTrophy(RaceManager::DIFFICULTY_EASY);
        reward->addUnlockedTrack(track);
        StateManager::get()->pushScreen(reward);
        while (reward->getElapsed() <= FeatureUnlockedCutScene::ANIMATION_TIME)
            reward->onUpdate(0.4f);
        // One frame as the game draws it: the scene, then the texts over it.
        video::IVideoDriver* driver = irr_driver->getVideoDriver();
        scene::ISceneManager* scene_manager = irr_driver->getSceneManager();
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        scene_manager->drawAll();
        std::vector<DrawnText> messages;
        {
            RecordingFont normal(&GUIEngine::Private::g_font);
            RecordingFont small(&GUIEngine::Private::g_small_font);
            reward->onUpdate(0.0f);
            // The title is drawn in its own font, in the top tenth.
            for (const RecordingFont* font : {&normal, &small})
                for (const DrawnText& t : font->drawn())
                    messages.push_back(t);
        }
        driver->endScene();
        ASSERT_EQ(reward->getContents().size(), messages.size()) << "one message per reward";
        checkDrawnApart(messages, c.w, c.h, "reward screen " + where, problems);
        // The rewards as the camera shows them, turning about their upright axis: the room each
        // sweeps is clear of every message.
        for (const auto& thing : reward->getContents())
        {
            ASSERT_NE(nullptr, thing->m_node);
            thing->m_node->updateAbsolutePosition();
            const core::aabbox3df box = thing->m_node->getBoundingBox();
            const core::vector3df scale = thing->m_node->getScale();
            float radius = 0.0f;
            core::vector3df corners[8];
            box.getEdges(corners);
            for (const core::vector3df& corner : corners)
                radius = std::max(radius, std::hypot(corner.X * scale.X, corner.Z * scale.Z));
            const core::vector3df centre = thing->m_node->getAbsolutePosition();
            core::recti shown;
            bool first = true;
            for (int step = 0; step < 24; step++)
                for (const float y : {box.MinEdge.Y * scale.Y, box.MaxEdge.Y * scale.Y})
                {
                    const float a = step * core::PI / 12.0f;
                    const core::vector3df point =
                        centre + core::vector3df(radius * std::cos(a), y, radius * std::sin(a));
                    const core::vector2di at =
                        scene_manager->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(
                            point, reward->getCamera());
                    if (first)
                        shown = core::recti(at, at);
                    else
                        shown.addInternalPoint(at);
                    first = false;
                }
            for (const DrawnText& m : messages)
                if (tooClose(m.rect, shown))
                    problems.push_back("reward screen " + where + " the reward at " + span(shown) +
                                       " covers \"" + Translations::wideToUtf8(m.text.c_str()) + "\" at " +
                                       span(m.rect));
        }
        if (std::getenv("QUAVARO_GUI_PICTURES"))
            picture(std::string("reward-") + c.language + "-" + std::to_string(c.w) + "x" +
                    std::to_string(c.h));
        reward->tearDown();
        GUIEngine::clear();
        GUIEngine::setCurrentScreen(nullptr);
    }
    expectNoLayoutFaults(problems);
}

TEST_P(ScreenFilesLayout, TheGrandPrixStandingsKeepTheirColumnsApartWhileThePointsCountUp)
{
    // The computer's karts finish; the player, still driving when the race ends, is eliminated.
    // While the points count up, each row shows its name, its time or "Eliminated", the points of
    // this race and the total: none over another, all in the window.
    const Case& c = GetParam();
    SKIP_UNLESS_THE_WINDOW_IS_GRANTED(c);
    startStory();
    TestEnv::TempDir scores_dir;
    TestEnv::ScopedEnv scores_env("QUAVARO_HIGHSCOREDIR", scores_dir.path().string());
    highscore_manager = new HighscoreManager();
    std::vector<std::string> problems;
    {
        // The table measures and draws its rows with the normal font, which it takes as it opens
        // (through the recording font it cannot give the digits one common width: the times are
        // measured and drawn as they are).
        RecordingFont table_font(&GUIEngine::Private::g_font);
        RaceDoubles::BareRace* world = startRace(true);
        ASSERT_NE(nullptr, world) << race_manager->getStartError();
        StateManager::get()->enterGameState();
        std::vector<unsigned int> computers;
        for (unsigned int i = 0; i < world->getNumKarts(); i++)
            if (world->getKart(i) != world->getPlayerKart(0))
                computers.push_back(i);
        ASSERT_EQ(3u, computers.size());
        world->finishInOrder(computers, {58.25f, 61.5f, 63.0f});
        world->endRaceEarly();
        ASSERT_TRUE(world->getPlayerKart(0)->isEliminated());
        auto* results = dynamic_cast<RaceResultGUI*>(world->getRaceGUI());
        ASSERT_NE(nullptr, results);
        size_t frame = 0;
        for (int state = 0; state < 8 && results->getAnimState() != RaceResultGUI::RR_INCREASE_POINTS; state++)
        {
            results->nextPhase();
            frame = table_font.drawn().size();
            results->renderGlobal(0.0f);
        }
        ASSERT_EQ(RaceResultGUI::RR_INCREASE_POINTS, results->getAnimState());
        const std::vector<DrawnText> drawn(table_font.drawn().begin() + long(frame), table_font.drawn().end());
        const auto shows = [&drawn](const std::wstring& text) {
            return std::any_of(drawn.begin(), drawn.end(), [&text](const DrawnText& t) { return t.text == text; });
        };
        ASSERT_TRUE(shows(_("Eliminated").c_str())) << "the player's row does not say it was eliminated";
        ASSERT_TRUE(shows(L"+  1")) << "the last place's point is not counting up";
        const std::string where =
            "grand-prix standings " + std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.language + ":";
        checkDrawnApart(drawn, c.w, c.h, where, problems);
        // Sorted by the new totals, the table stands beside the grand prix's progress, whose
        // title starts at a fixed share of the window: the widest row ends before it.
        for (int state = 0; state < 8 && results->getAnimState() != RaceResultGUI::RR_WAIT_TILL_END; state++)
        {
            results->nextPhase();
            results->renderGlobal(0.0f);
        }
        ASSERT_EQ(RaceResultGUI::RR_WAIT_TILL_END, results->getAnimState());
        frame = table_font.drawn().size();
        results->renderGlobal(0.0f);
        const std::vector<DrawnText> sorted(table_font.drawn().begin() + long(frame), table_font.drawn().end());
        ASSERT_TRUE(std::any_of(sorted.begin(), sorted.end(), [](const DrawnText& t)
                                { return t.text == _("Grand Prix progress:").c_str(); }))
            << "no progress title beside the final standings";
        checkDrawnApart(sorted, c.w, c.h, where + " final", problems);
        // In a right-to-left language the recording font, which cannot be told that the table's
        // texts are in display order already, would draw them against their right edge: no picture.
        if (std::getenv("QUAVARO_GUI_PICTURES") && !translations->isRTLLanguage())
            picture(std::string("standings-") + c.language + "-" + std::to_string(c.w) + "x" + std::to_string(c.h));
        results->tearDown();
        GUIEngine::clear();
        GUIEngine::setCurrentScreen(nullptr);
        delete World::m_world;
    }
    delete highscore_manager;
    highscore_manager = nullptr;
    expectNoLayoutFaults(problems);
}

TEST_P(ScreenFilesLayout, TheTrackScreenNamesEveryChoiceWholeInTheWindow)
{
    // Under the track row the screen names the chosen item (a track, the random track, or the
    // hint of a locked track), wrapped to the row's width below the row's bottom edge, which lies
    // near the window's: every line of each name shows in the window.
    const Case& c = GetParam();
    SKIP_UNLESS_THE_WINDOW_IS_GRANTED(c);
    startStory();
    // A new player, for whom the tracks of the challenges are still locked.
    PlayerProfile* player = new PlayerProfile(L"Ann");
    UserConfigParams::m_all_players.push_back(player);
    struct Leave
    {
        ~Leave() { UserConfigParams::m_all_players.deleteAll(); }
    } leave;
    unlock_manager->setCurrentGameSlotId(player->getUniqueId());
    unlock_manager->createSlotsIfNeeded();
    race_manager->setMinorMode(RaceManager::MINOR_MODE_NORMAL_RACE);
    TracksScreen* screen = TracksScreen::getInstance();
    StateManager::get()->resetAndGoToScreen(screen);
    auto* tracks = screen->getWidget<GUIEngine::DynamicRibbonWidget>("tracks");
    ASSERT_NE(nullptr, tracks);
    ASSERT_NE(nullptr, tracks->getLabel());
    std::vector<std::string> codes;
    for (const GUIEngine::ItemDescription& item : tracks->getItems())
        if (std::find(codes.begin(), codes.end(), item.m_item_id) == codes.end())
            codes.push_back(item.m_item_id);
    ASSERT_NE(codes.end(), std::find(codes.begin(), codes.end(), "locked")) << "no locked track to look at";
    std::vector<std::string> problems;
    const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.language + ":";
    for (const std::string& code : codes)
    {
        screen->setFocusOnTrack(code);
        irr_driver->update(0.05f);
        checkTextsInWindow(c.w, c.h, "track screen " + where + " with " + code + " chosen:", problems);
        if (code == "locked")
        {
            EXPECT_EQ(Translations::wideToUtf8(_("Locked : solve active challenges to gain access to more!").c_str()),
                      Translations::wideToUtf8(tracks->getLabel()->getText()));
            if (std::getenv("QUAVARO_GUI_PICTURES"))
                picture(std::string("tracks-locked-") + c.language + "-" + std::to_string(c.w) + "x" +
                        std::to_string(c.h));
        }
    }
    expectNoLayoutFaults(problems);
}

TEST_P(ScreenFilesLayout, EveryLineOfTheCreditsFitsTheirBox)
{
    // The credits draw each name and detail line on one line of its own, without wrapping: a
    // name in the box's width, a detail 32 px further right, so each must fit what is left of the
    // box there (the translators' section of the language included).
    const Case& c = GetParam();
    SKIP_UNLESS_THE_WINDOW_IS_GRANTED(c);
    GUIEngine::Screen screen("credits.qvrgui");
    screen.loadFromFile();
    ASSERT_TRUE(screen.isLoaded());
    GUIEngine::setCurrentScreen(&screen);
    screen.addWidgets();
    GUIEngine::Widget* area = screen.getWidget("animated_area");
    ASSERT_NE(area, nullptr);
    const int box = area->m_w - 30;
    GUIEngine::clear();
    GUIEngine::setCurrentScreen(nullptr);
    screen.unload();

    CreditsScreen credits;
    ASSERT_TRUE(credits.readCreditsFile(TestEnv::repositoryDataDir() + "/CREDITS"));
    gui::IGUIFont* font = GUIEngine::getFont();
    ASSERT_NE(font, nullptr);
    std::vector<std::string> too_wide;
    auto check = [&](const core::stringw& text, int room) {
        const int width = int(font->getDimension(text.c_str()).Width);
        if (width > room)
            too_wide.push_back(std::string("\"") + core::stringc(text).c_str() + "\" is " + std::to_string(width) +
                               " px wide in " + std::to_string(room));
    };
    for (unsigned int i = 0; i < credits.getSections().size(); i++)
        for (const CreditsEntry& entry : credits.getSections().get(i)->m_entries)
        {
            check(entry.m_name, box);
            for (const core::stringw& line : entry.m_subentries)
                check(line, box - 32);
        }
    std::string all;
    for (const std::string& t : too_wide)
        all += t + "\n";
    EXPECT_TRUE(too_wide.empty()) << "credits lines wider than their box:\n" << all;
}

TEST_P(ScreenFilesLayout, EveryDialogAsTheGameOpensItFitsItsFrame)
{
    // The dialogs with what their code fills in (names, requirements, wrapped questions, pictures)
    // at the share of the window the game gives them.
    const Case& c = GetParam();
    const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
    SKIP_UNLESS_THE_WINDOW_IS_GRANTED(c);
    startStory();
    PlayerProfile* player = new PlayerProfile(L"Annelie-Marguerite");
    UserConfigParams::m_all_players.push_back(player);
    // The track dialog lists the best times of its set-up.
    TestEnv::TempDir scores_dir;
    TestEnv::ScopedEnv scores_env("QUAVARO_HIGHSCOREDIR", scores_dir.path().string());
    highscore_manager = new HighscoreManager();
    struct DropScores
    {
        ~DropScores()
        {
            delete highscore_manager;
            highscore_manager = nullptr;
        }
    } drop_scores;
    const std::pair<const char*, std::function<GUIEngine::ModalDialog*()>> dialogs[] = {
        {"grand-prix", [] { return new GPInfoDialog("green_cup", 0.8f, 0.7f); }},
        {"challenge", [] { return new SelectChallengeDialog(0.8f, 0.8f, "canyon_race"); }},
        {"internet-question",
         []
         {
             return new MessageDialog(
                 _LTR("Quavaro may connect to a server to download add-ons and notify you of updates. "
                      "Would you like this feature to be enabled? (To change this setting at a later "
                      "time, go to options, select tab 'User Interface', and edit \"Allow Quavaro to "
                      "connect to the internet\")."),
                 MessageDialog::MESSAGE_DIALOG_CONFIRM, nullptr, false);
         }},
        // In a race under way: every choice, ending the race too.
        {"pause",
         []
         {
             startRace();
             return new RacePausedDialog(0.8f, 0.6f);
         }},
        {"custom-graphics", [] { return new CustomVideoSettingsialog(0.8f, 0.8f); }},
        {"track",
         []
         {
             race_manager->setMinorMode(RaceManager::MINOR_MODE_NORMAL_RACE);
             Track* track = track_manager->getTrack("meadow");
             auto* dialog = new TrackInfoDialog("meadow", "meadow", track ? track->getName() : L"Meadow",
                                                nullptr, 0.8f, 0.7f);
             // Best times of the race set up, one under the name a new player gets and one of a
             // long name.
             Highscores* table = highscore_manager->getHighscores(
                 RaceSetupRules::highscoreType(RaceManager::MINOR_MODE_NORMAL_RACE),
                 int(race_manager->getNumberOfKarts()), int(race_manager->getDifficulty()), "meadow",
                 race_manager->getNumLaps(), race_manager->getReverseTrack());
             table->addData("kart_a", L"unnamed player", 50.51f);
             table->addData("kart_b", L"Annelie-Marguerite", 62.0f);
             dialog->updateHighScores();
             return dialog;
         }},
        {"new-player", [] { return new EnterPlayerNameDialog(nullptr, 0.5f, 0.4f); }},
        {"player", [player] { return new PlayerInfoDialog(player, 0.5f, 0.6f); }},
        {"press-a-key", [] { return new PressAKeyDialog(0.4f, 0.4f); }},
        {"add-device", [] { return new AddDeviceDialog(); }},
        {"tutorial",
         []
         {
             return new TutorialMessageDialog(
                 StringUtils::insertValues(_LTR("Collect gift boxes, and fire the weapon with <%s> to blow away "
                                                "these boxes!"),
                                           L"space"),
                 false);
         }},
    };
    std::vector<std::string> problems;
    const bool pictures = std::getenv("QUAVARO_GUI_PICTURES") != nullptr;
    for (const auto& [name, open] : dialogs)
    {
        const std::string where = std::string(name) + " dialog " + size + " " + c.language + ":";
        GUIEngine::ModalDialog* dialog = open();
        ASSERT_EQ(dialog, GUIEngine::ModalDialog::getCurrent()) << where << " did not open";
        irr_driver->update(0.05f);
        Checker checker(where);
        checker.check(dialog->getWidgets());
        problems.insert(problems.end(), checker.problems().begin(), checker.problems().end());
        checkInsideFrame(dialog->getIrrlichtElement(), insideFrame(dialog), where, problems);
        checkTitlesBelowBar(dialog->getWidgets(), dialog, where, problems);
        // The grand-prix dialog centres its name in the band from the top of its window, and the
        // add-device explanation starts 15 pixels down: on the frame's bar they are whole.
        if (std::string(name) != "grand-prix" && std::string(name) != "add-device")
            checkTextsBelowBar(dialog, where, problems);
        checkTextsApart(dialog, where, problems);
        checkTabbedLinesApart(dialog, where, problems);
        checkCaptionsInsideButtonBorders(dialog->getWidgets(), where, problems);
        checkCaptionSizes(dialog->getWidgets(), where, problems);
        if (std::string(name) == "add-device")
        {
            // The explanation: how gamepads come, then the keyboards, in every language.
            gui::IGUIStaticText* explanation = nullptr;
            for (gui::IGUIElement* child : dialog->getIrrlichtElement()->getChildren())
                if (!explanation && child->getType() == gui::EGUIET_STATIC_TEXT)
                    explanation = static_cast<gui::IGUIStaticText*>(child);
            if (!explanation)
                problems.push_back(where + " has no explanation");
            else
                checkParagraphsInOrder(
                    explanation,
                    {"To add a new Gamepad/Joystick device, simply start Quavaro with it connected and "
                     "it will appear in the list.",
                     "To add a keyboard config, you can use the button below, HOWEVER please note that "
                     "most keyboards only support a limited amount of simultaneous keypresses and are "
                     "thus inappropriate for multiplayer gameplay. (You can, however, connect multiple "
                     "keyboards to the computer. Remember that everyone still needs different "
                     "keybindings in this case.)"},
                    where, problems);
        }
        for (const auto& [caption, value] : CAPTION_PAIRS)
            if (dialog->getWidget(caption))
                checkCaptionBeforeValue(dialog, caption, value, where, problems);
        if (pictures)
            picture(std::string("dialog-") + name + "-" + c.language + "-" + size);
        GUIEngine::ModalDialog::dismiss();
        delete World::m_world;
    }
    UserConfigParams::m_all_players.deleteAll();
    expectNoLayoutFaults(problems);
}

TEST_P(ScreenFilesLayout, TheOverworldPromptsFitAlongTheBottomOfTheWindow)
{
    // The hub draws its prompt on one line, centred in the window's whole width in the two lines
    // of the normal font along its bottom edge: a translation wider than the window loses both
    // its ends there.
    const Case& c = GetParam();
    SKIP_UNLESS_THE_WINDOW_IS_GRANTED(c);
    gui::IGUIFont* font = GUIEngine::getFont();
    ASSERT_NE(nullptr, font);
    for (const core::stringw& prompt :
         {_("Press fire to start the challenge"), _("Press fire to play the tutorial")})
    {
        const core::dimension2du size = font->getDimension(prompt.c_str());
        EXPECT_LE(int(size.Width), c.w)
            << "\"" << Translations::wideToUtf8(prompt.c_str()) << "\" is wider than the window";
        EXPECT_LE(int(size.Height), 2 * GUIEngine::getFontHeight());
    }
}

// Every language the game ships, at the smallest, the usual and a large window.
INSTANTIATE_TEST_SUITE_P(SizesAndLanguages, ScreenFilesLayout,
                         testing::Values(Case{"en", 640, 480}, Case{"en", 1024, 768}, Case{"en", 1920, 1080},
                                         Case{"de", 640, 480}, Case{"de", 1024, 768}, Case{"de", 1920, 1080},
                                         Case{"fr", 640, 480}, Case{"fr", 1024, 768}, Case{"fr", 1920, 1080},
                                         Case{"he", 640, 480}, Case{"he", 1024, 768}, Case{"he", 1920, 1080}),
                         caseName);

TEST_F(TrackDialogLayout, TheLapCountCaptionGoesWithItsSpinner)
{
    const std::pair<RaceManager::MinorRaceModeType, bool> modes[] = {
        {RaceManager::MINOR_MODE_NORMAL_RACE, true},   {RaceManager::MINOR_MODE_TIME_TRIAL, true},
        {RaceManager::MINOR_MODE_FOLLOW_LEADER, false}, {RaceManager::MINOR_MODE_EASTER_EGG, false},
        {RaceManager::MINOR_MODE_3_STRIKES, false},    {RaceManager::MINOR_MODE_SOCCER, false},
    };
    for (const auto& [mode, laps] : modes)
    {
        SCOPED_TRACE(int(mode));
        race_manager->setMinorMode(mode);
        auto* dialog = new TrackInfoDialog("meadow", "meadow", L"Meadow", nullptr, 0.8f, 0.7f);
        GUIEngine::Widget* spinner = dialog->getWidget<GUIEngine::SpinnerWidget>("lapcountspinner");
        GUIEngine::Widget* caption = dialog->getWidget("lap-text");
        ASSERT_NE(nullptr, spinner);
        ASSERT_NE(nullptr, caption);
        EXPECT_EQ(laps, spinner->isVisible());
        EXPECT_EQ(laps, caption->isVisible()) << "the caption shows exactly when its spinner does";
        GUIEngine::ModalDialog::dismiss();
    }
}

TEST_F(TrackDialogLayout, AClickOnBackClosesTheDialogWithoutARace)
{
    // A click outside the dialog goes nowhere (it is modal): a player with only a mouse needs a
    // button inside it that leaves without starting the race, in every mode.
    for (const RaceManager::MinorRaceModeType mode :
         {RaceManager::MINOR_MODE_NORMAL_RACE, RaceManager::MINOR_MODE_EASTER_EGG, RaceManager::MINOR_MODE_3_STRIKES})
    {
        SCOPED_TRACE(int(mode));
        race_manager->setMinorMode(mode);
        auto* dialog = new TrackInfoDialog("meadow", "meadow", L"Meadow", nullptr, 0.8f, 0.7f);
        GUIEngine::Widget* back = dialog->getWidget("closePopup");
        ASSERT_NE(nullptr, back) << "the dialog has no button that closes it";
        ASSERT_NE(nullptr, back->getIrrlichtElement());
        EXPECT_TRUE(back->isVisible());
        const core::recti area = back->getIrrlichtElement()->getAbsolutePosition();
        const core::recti window = dialog->getIrrlichtElement()->getAbsolutePosition();
        EXPECT_TRUE(window.isRectCollided(area) && window.isPointInside(area.getCenter()))
            << "Back lies outside the dialog";
        GUIEngine::EventHandler* events = GUIEngine::EventHandler::get();
        events->setAcceptEvents(true);
        SEvent click{};
        click.EventType = EET_GUI_EVENT;
        click.GUIEvent.Caller = back->getIrrlichtElement();
        click.GUIEvent.EventType = gui::EGET_BUTTON_CLICKED;
        events->OnEvent(click);
        EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive()) << "the click left the dialog open";
        EXPECT_EQ(nullptr, World::m_world) << "the click started a race";
        GUIEngine::ModalDialog::dismiss();
    }
}

TEST_F(TrackDialogInGerman, TheDesignerStandsAsTheTrackFileNamesThem)
{
    // The line around the name is translated; the designer's name is the track file's own text.
    startStory();
    race_manager->setMinorMode(RaceManager::MINOR_MODE_NORMAL_RACE);
    Track* track = track_manager->getTrack("meadow");
    ASSERT_NE(nullptr, track);
    ASSERT_EQ(L"The Quavaro team", std::wstring(track->getDesigner().c_str()));
    const core::stringw line = _("Track by %s");
    ASSERT_NE(L"Track by %s", std::wstring(line.c_str())) << "no German for the designer's line";
    auto* dialog = new TrackInfoDialog("meadow", "meadow", track->getName(), nullptr, 0.8f, 0.7f);
    auto* author = dialog->getWidget<GUIEngine::LabelWidget>("author");
    ASSERT_NE(nullptr, author);
    EXPECT_EQ(std::wstring(_("Track by %s", track->getDesigner()).c_str()), std::wstring(author->getText().c_str()));
    EXPECT_NE(std::wstring::npos, std::wstring(author->getText().c_str()).find(L"The Quavaro team"));
    GUIEngine::ModalDialog::dismiss();
}
