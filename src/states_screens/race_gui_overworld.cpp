// RaceGUIOverworld: mini-map with challenge icons, prompts, cups and trophy points of the hub.
#include "states_screens/race_gui_overworld.hpp"

#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/scalable_font.hpp"
#include "io/file_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/kart_properties.hpp"
#include "progression/challenge.hpp"
#include "progression/challenge_data.hpp"
#include "progression/game_slot.hpp"
#include "progression/grand_prix_data.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "states_screens/race_gui_draw.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

using namespace irr;
using RaceGUIDraw::text;

namespace
{
// Draws the hub's display: renderGlobal puts the cups and points at the top and then the mini-map
// with karts, challenge icons and prompts, while renderPlayerView adds messages and power-ups per
// camera. The constructor turns the screen size into pixel sizes through computeLayout, and the
// other static helpers hold the rules for icons, hit areas and reach. drawGlobalMiniMap leaves two
// results behind: the hovered challenge, and m_near_challenge, which drawTrophyPoints reads one
// frame later because it runs first. The map's left edge is corrected once, on the first frame
// drawn.
const video::SColor WHITE(255, 255, 255, 255);
const video::SColor PROMPT(255, 255, 150, 60);
} // namespace

RaceGUIOverworld::Layout RaceGUIOverworld::computeLayout(int screen_width, int screen_height,
                                                         unsigned int local_players)
{
    Layout l;
    // The hub's map is larger than a race's: it is scaled for 420 lines, not 480.
    const float scale = (float)screen_height / 420.0f;
    // The cell edge is a power of two that grows with the natural logarithm of the scale: 420
    // lines give ln 32 = 3.47, c = 5 and 2 << 5 = 64 pixels, 840 lines give c = 6 and 128. The max
    // keeps the shift count from going negative on tiny screens.
    const int c = (int)std::ceil(1.0 + std::log(32.0 * scale));
    l.marker_cell_size = 2 << std::max(0, c);
    l.map_left = 20;
    l.marker_challenge_size = (int)(12.0f * scale);
    l.marker_player_size = (int)(24.0f * scale);
    l.map_width = l.map_height = (int)(250.0f * scale);
    l.map_bottom = screen_height - 10;
    // Three players put the map against the right edge: 1680 x 840 gives a width of 500 and a left
    // edge of 1180.
    if (local_players == 3)
        l.map_left = screen_width - l.map_width;
    return l;
}

RaceGUIOverworld::IconState RaceGUIOverworld::iconState(const Challenge* state, bool locked)
{
    if (state)
    {
        // The order from hard to easy makes the first hit the best cup, and a solved challenge
        // shows its cup even while `locked` is true.
        if (state->isSolved(RaceManager::DIFFICULTY_HARD))
            return ICON_GOLD;
        if (state->isSolved(RaceManager::DIFFICULTY_MEDIUM))
            return ICON_SILVER;
        if (state->isSolved(RaceManager::DIFFICULTY_EASY))
            return ICON_BRONZE;
    }
    return locked ? ICON_LOCKED : ICON_OPEN;
}

int RaceGUIOverworld::firstFrameShift(const std::vector<float>& mapped_x)
{
    // Starting at 0 means that points already on the map cause no shift: {-12.5, 30} gives 12,
    // while {5, 30} and an empty list give 0. The fraction is cut off.
    float mx = 0.0f;
    for (float x : mapped_x)
        mx = std::min(mx, x);
    return -(int)mx;
}

core::recti RaceGUIOverworld::iconRect(int map_left, int map_bottom, float px, float py, int size, bool hovered)
{
    // The division is done on integers, so half is a whole number: edge 24 gives 12, hovered it
    // becomes 38 and gives 19. py counts upwards from the map's lower edge while screen y counts
    // downwards, so with map_bottom 470, py 100 and half 12 the icon spans y 358 to 382.
    const float half = (float)((hovered ? (int)(size * 1.6f) : size) / 2);
    return core::recti(map_left + (int)(px - half), map_bottom - (int)(py + half), map_left + (int)(px + half),
                       map_bottom - (int)(py - half));
}

bool RaceGUIOverworld::standsAt(const core::vector3df& kart, const core::vector3df& entry)
{
    // Height is tested apart from the circle, so a kart on a level well above or below the entry
    // does not count. On the ground, offsets of 4 and 1 give 17 and are in reach, 4 and 2 give
    // exactly 20 and are not.
    const float dx = kart.X - entry.X, dz = kart.Z - entry.Z;
    return dx * dx + dz * dz < 20.0f && std::fabs(kart.Y - entry.Y) < 4.0f;
}

const char* RaceGUIOverworld::iconStateName(IconState state)
{
    switch (state)
    {
    case ICON_LOCKED:
        return "locked";
    case ICON_OPEN:
        return "open";
    case ICON_BRONZE:
        return "easy cup";
    case ICON_SILVER:
        return "medium cup";
    case ICON_GOLD:
        return "hard cup";
    }
    // Reached just for a value outside the enum, as each enumerator returns above.
    return "unknown";
}

std::string RaceGUIOverworld::iconReportLine(const std::string& id, const core::recti& rect, IconState state,
                                             bool hovered)
{
    const core::vector2di centre = rect.getCenter();
    std::ostringstream line;
    line << "[RaceGUIOverworld] icon '" << id << "' at " << centre.X << " " << centre.Y << " size "
         << rect.getWidth() << " " << iconStateName(state) << (hovered ? " (hovered)" : "");
    return line.str();
}

video::ITexture* RaceGUIOverworld::loadTexture(const std::string& path) const
{
    // Without a graphics driver the null result is silent; an empty path with a driver is
    // reported. RaceGUIDraw::image skips a null texture, so a missing picture costs just its icon.
    if (!irr_driver || path.empty())
    {
        if (irr_driver)
            std::fprintf(stderr, "[RaceGUIOverworld] missing picture\n");
        return nullptr;
    }
    return irr_driver->getTexture(path, false, false, true);
}

RaceGUIOverworld::RaceGUIOverworld()
{
    loadSharedResources();
    video::IVideoDriver* driver = GUIEngine::getDriver();
    const int height = driver ? (int)driver->getScreenSize().Height : UserConfigParams::m_height;
    const unsigned int players = race_manager ? race_manager->getNumLocalPlayers() : 1;
    m_layout = computeLayout(UserConfigParams::m_width, height, players);
    // These copies can part from m_layout: the first frame may move m_map_left, after which
    // getMapLeft gives the shifted edge and getLayout the computed one.
    m_marker_cell_size = m_layout.marker_cell_size;
    m_marker_challenge_size = m_layout.marker_challenge_size;
    m_marker_player_size = m_layout.marker_player_size;
    m_map_width = m_layout.map_width;
    m_map_height = m_layout.map_height;
    m_map_left = m_layout.map_left;
    m_map_bottom = m_layout.map_bottom;
    // The cell size is set before the marker texture is made; drawGlobalMiniMap later cuts
    // m_marker into cells of that same edge.
    createMarkerTexture();
    // Room for four digits at the right edge of the screen; 0 without a font.
    m_points_width = (int)RaceGUIDraw::size(GUIEngine::getFont(), L"1000").Width;

    if (file_manager)
    {
        m_cup_bronze = loadTexture(file_manager->getTextureFile("cup_bronze.png"));
        m_cup_silver = loadTexture(file_manager->getTextureFile("cup_silver.png"));
        m_cup_gold = loadTexture(file_manager->getTextureFile("cup_gold.png"));
        m_lock_icon = loadTexture(file_manager->getTextureFile("gui_lock.png"));
        m_challenge_icon = loadTexture(file_manager->getGUIDir() + "challenge.png");
    }
    // Indexed by IconState, so a new state needs an entry here and a larger array. Entries stay
    // null when file_manager is missing.
    m_challenge_state_icons[ICON_LOCKED] = m_lock_icon;
    m_challenge_state_icons[ICON_OPEN] = m_challenge_icon;
    m_challenge_state_icons[ICON_BRONZE] = m_cup_bronze;
    m_challenge_state_icons[ICON_SILVER] = m_cup_silver;
    m_challenge_state_icons[ICON_GOLD] = m_cup_gold;
}

RaceGUIOverworld::~RaceGUIOverworld() = default;

void RaceGUIOverworld::renderGlobal(float dt)
{
    // When this refuses the frame, m_first_frame stays true and the map's shift waits for the
    // first frame that is drawn.
    if (!renderGlobalStart(dt))
        return;
    drawTrophyPoints();
    drawGlobalMiniMap();
    m_first_frame = false;
}

void RaceGUIOverworld::renderPlayerView(const Camera* camera, float dt)
{
    const AbstractKart* kart = camera ? camera->getKart() : nullptr;
    World* world = World::m_world;
    if (!kart || !world || !isEnabled())
        return;
    const core::recti& viewport = camera->getViewport();
    const float width = (float)(viewport.LowerRightCorner.X - viewport.UpperLeftCorner.X);
    // Relative to a viewport 800 pixels wide: one of 400 pixels halves the camera's scaling.
    const core::vector2df scaling = camera->getScaling() * (width / 800.0f);
    drawAllMessages(kart, viewport, scaling);
    const WorldStatus::Phase p = world->getPhase();
    // The comparison relies on the order of the phases in their enum. Outside this range the
    // player sees the messages but no power-ups.
    if (p < WorldStatus::PHASE_GO || p > WorldStatus::PHASE_RESULT_DISPLAY)
        return;
    drawPowerupIcons(kart, viewport, scaling);
    RaceGUIBase::renderPlayerView(camera, dt);
}

void RaceGUIOverworld::drawTrophyPoints()
{
    const GameSlot* slot = unlock_manager ? unlock_manager->getCurrentGameSlot() : nullptr;
    if (!slot)
        return; // no current player: no cups to show
    video::IVideoDriver* driver = GUIEngine::getDriver();
    gui::IGUIFont* font = GUIEngine::getFont();
    const int w = UserConfigParams::m_width;
    auto number = [](int n) { return RaceGUIDraw::widen(StringUtils::toString(n)); };

    core::recti points_rect(w - m_points_width - 10, 10, w, 50);
    const int size = w / 20;
    core::recti pos(size, 10, 2 * size, 10 + size);
    gui::ScalableFont* scalable = dynamic_cast<gui::ScalableFont*>(font);
    if (scalable)
        scalable->setShadow(video::SColor(255, 0, 0, 0));

    // The gold cup's size serves as source rectangle for the three cups and the challenge icon, so
    // these pictures need its dimensions to show whole. Without a gold cup the empty rectangle
    // makes RaceGUIDraw::image take the whole texture.
    const core::recti source = m_cup_gold ? core::recti(core::position2di(0, 0), core::dimension2di(
                                                            (s32)m_cup_gold->getOriginalSize().Width,
                                                            (s32)m_cup_gold->getOriginalSize().Height))
                                          : core::recti(0, 0, 0, 0);
    const struct
    {
        video::ITexture* cup;
        int count;
    } blocks[] = {{m_cup_bronze, slot->getNumEasySolved()},
                  {m_cup_silver, slot->getNumMediumSolved()},
                  {m_cup_gold, slot->getNumHardSolved()}};
    for (int k = 0; k < 3; k++)
    {
        // A block takes 3.5 sizes: on a screen 1000 pixels wide, size is 50, the cups stand at x
        // 50, 225 and 400 and their counts at 125, 300 and 475.
        if (k > 0)
            pos += core::vector2di(2 * size, 0);
        // m_near_challenge still holds the previous frame's value here. The title of a prompt uses
        // the same corner, so the cups make way for it; the points on the right stay.
        if (!m_near_challenge)
            RaceGUIDraw::image(driver, blocks[k].cup, pos, nullptr, nullptr, source);
        pos += core::vector2di((int)(size * 1.5f), 0);
        if (!m_near_challenge)
            text(font, number(blocks[k].count), pos, WHITE, false, true, true);
    }

    const core::recti icon(points_rect.UpperLeftCorner.X - size - 5, 10, points_rect.UpperLeftCorner.X - 5, 10 + size);
    RaceGUIDraw::image(driver, m_challenge_icon, icon, nullptr, nullptr, source);
    points_rect.UpperLeftCorner.X += 5;
    points_rect.LowerRightCorner.Y = 10 + size;
    text(font, number(slot->getPoints()), points_rect, WHITE, false, true, true);

    // The font object comes from the engine and is used elsewhere too, so the shadow must go off
    // again before other texts are drawn with it.
    if (scalable)
        scalable->disableShadow();
}

void RaceGUIOverworld::drawGlobalMiniMap()
{
    World* world = World::m_world;
    Track* track = world ? world->getTrack() : nullptr;
    // This way out leaves m_hovered_challenge and m_near_challenge as they were, since both are
    // reset further down.
    if (!track || track->isArena() || track->isSoccer())
        return;
    video::IVideoDriver* driver = GUIEngine::getDriver();
    const std::vector<OverworldChallenge>& challenges = track->getChallengeList();

    if (m_first_frame)
    {
        std::vector<float> xs;
        for (const OverworldChallenge& c : challenges)
        {
            Vec3 at;
            track->mapPoint2MiniMap(Vec3(c.m_position), &at);
            xs.push_back(at.getX());
        }
        // Added to m_map_left for good, hence the guard: repeated per frame, a shift would push
        // the map further to the right each time.
        m_map_left += firstFrameShift(xs);
    }

    if (video::ITexture* map = track->getMiniMap())
        RaceGUIDraw::image(driver, map,
                           core::recti(m_map_left, m_map_bottom - m_map_height, m_map_left + m_map_width, m_map_bottom));

    // Karts: the computer's first, then the players' on top.
    const int S = m_marker_cell_size;
    for (int pass = 0; pass < 2; pass++)
    {
        for (unsigned int i = 0; i < world->getNumKarts(); i++)
        {
            const AbstractKart* kart = world->getKart(i);
            const bool player = kart->getController() && kart->getController()->isPlayerController();
            if (player != (pass == 1) || kart->isEliminated())
                continue;
            // The last kart drawn wins. As players come in the second pass, the prompts below
            // follow the last player's kart, if one is still in the race.
            m_last_kart_position = kart->getXYZ().toIrrVector();
            Vec3 at;
            track->mapPoint2MiniMap(kart->getXYZ(), &at);
            const int size = player ? m_marker_player_size : m_marker_challenge_size;
            const core::recti dest = iconRect(m_map_left, m_map_bottom, at.getX(), at.getY(), size, false);
            if (player && m_icons_frame && m_icons_frame->getTexture())
            {
                const video::SColor c = kart->getKartProperties() ? kart->getKartProperties()->getColor() : WHITE;
                const video::SColor frame(255, c.getRed(), c.getGreen(), c.getBlue());
                const video::SColor colors[4] = {frame, frame, frame, frame};
                RaceGUIDraw::image(driver, m_icons_frame->getTexture(), dest, nullptr, colors);
            }
            // The cells lie in one row in kart order: with S = 64, kart 2 has x 128 to 192.
            if (m_marker)
                RaceGUIDraw::image(driver, m_marker, dest, nullptr, nullptr,
                                   core::recti((int)i * S, 0, ((int)i + 1) * S, S));
        }
    }

    // Challenge icons; the one under the mouse grows and is remembered.
    const GameSlot* slot = unlock_manager ? unlock_manager->getCurrentGameSlot() : nullptr;
    m_hovered_challenge = nullptr;
    const core::vector2di mouse = irr_driver ? irr_driver->getMouseLocation() : core::vector2di(-1, -1);
    std::string icons;
    for (const OverworldChallenge& c : challenges)
    {
        if (c.m_challenge_id == "tutorial")
            continue;
        Vec3 at;
        track->mapPoint2MiniMap(Vec3(c.m_position), &at);
        const bool locked = c.m_force_field_set && c.m_force_field.m_is_locked;
        const IconState state = iconState(slot ? slot->getChallenge(c.m_challenge_id) : nullptr, locked);
        core::recti rect = iconRect(m_map_left, m_map_bottom, at.getX(), at.getY(), m_marker_challenge_size, false);
        // The test uses the normal size, so a mouse on the rim that just the grown icon covers
        // does not count as hovering.
        if (rect.isPointInside(mouse))
        {
            rect = iconRect(m_map_left, m_map_bottom, at.getX(), at.getY(), m_marker_challenge_size, true);
            // Points at the element of the track's list, not at a copy, so it is valid only as
            // long as that list.
            m_hovered_challenge = &c;
        }
        // Without a player there is no progress to show: the map stays without icons.
        if (slot)
        {
            RaceGUIDraw::image(driver, m_challenge_state_icons[state], rect);
            icons += iconReportLine(c.m_challenge_id, rect, state, m_hovered_challenge == &c) + "\n";
        }
    }
    // Where each icon is and what it shows, for the window tests that click on them; written
    // again when an icon changes (hovered, solved), not every frame.
    if (UserConfigParams::logGUI() && icons != m_logged_icons)
    {
        m_logged_icons = icons;
        std::cout << icons << std::flush;
    }

    // The prompt of the challenge the kart stands at. Its title and description follow the font's
    // right-to-left mode (right-aligned in Hebrew); only the counts and points are always drawn left
    // to right. The prompt to press fire goes centred along the bottom of the screen.
    const int w = UserConfigParams::m_width, h = UserConfigParams::m_height;
    gui::IGUIFont* title_font = GUIEngine::getTitleFont();
    gui::IGUIFont* font = GUIEngine::getFont();
    core::recti pos(15, 10, w / 2 + 15, GUIEngine::getTitleFontHeight() + 10);
    const core::recti prompt_rect(0, h - 2 * GUIEngine::getFontHeight(), w, h);
    m_near_challenge = false;
    std::string reach;
    for (const OverworldChallenge& c : challenges)
    {
        const bool tutorial = c.m_challenge_id == "tutorial";
        // The tutorial has a prompt regardless of a force field; other locked challenges have
        // none.
        if (!tutorial && c.m_force_field_set && c.m_force_field.m_is_locked)
            continue;
        if (!standsAt(m_last_kart_position, c.m_position))
            continue;
        m_near_challenge = true;
        reach += " '" + c.m_challenge_id + "'";
        if (tutorial)
        {
            text(title_font, _("Tutorial"), pos, WHITE, false, true, false);
            text(font, _("Press fire to play the tutorial"), prompt_rect, PROMPT, true, true, false);
            continue;
        }
        const ChallengeData* data = unlock_manager ? unlock_manager->getChallenge(c.m_challenge_id) : nullptr;
        if (!data)
        {
            std::fprintf(stderr, "[RaceGUIOverworld] ERROR: Cannot find challenge <%s>\n", c.m_challenge_id.c_str());
            return;
        }
        core::stringw title;
        if (data->isGrandPrix())
        {
            const GrandPrixData* gp = grand_prix_manager ? grand_prix_manager->getGrandPrix(data->getGPId()) : nullptr;
            if (!gp)
            {
                std::fprintf(stderr, "[RaceGUIOverworld] ERROR: Cannot find GP <%s>, referenced from challenge <%s>\n",
                             data->getGPId().c_str(), c.m_challenge_id.c_str());
                return;
            }
            title = gp->getName();
        }
        else
        {
            Track* t = track_manager ? track_manager->getTrack(data->getTrackId()) : nullptr;
            if (!t)
            {
                std::fprintf(stderr,
                             "[RaceGUIOverworld] ERROR: Cannot find track <%s>, referenced from challenge <%s>\n",
                             data->getTrackId().c_str(), c.m_challenge_id.c_str());
                return;
            }
            title = t->getName();
        }
        // The names come translated by their owners, in reading order: put in display order here.
        text(title_font, TranslationCalls::reorder(title), pos, WHITE, false, true, false);
        pos.UpperLeftCorner.Y += GUIEngine::getTitleFontHeight();
        pos.LowerRightCorner.Y = h;
        text(font, data->getChallengeDescription(), pos, WHITE, false, false, false);
        text(font, _("Press fire to start the challenge"), prompt_rect, PROMPT, true, true, false);
    }
    // The challenges whose prompt is shown (those fire would start), with the kart's place.
    if (reach.empty())
        reach = " none";
    // Just the names are compared, so a kart moving within reach of the same challenge writes
    // nothing new.
    if (UserConfigParams::logGUI() && reach != m_logged_reach)
    {
        m_logged_reach = reach;
        std::cout << "[RaceGUIOverworld] in reach:" << reach << " (kart 0 at " << m_last_kart_position.X << " "
                  << m_last_kart_position.Y << " " << m_last_kart_position.Z << ")" << std::endl;
    }
}
