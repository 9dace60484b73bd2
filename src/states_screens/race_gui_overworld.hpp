// RaceGUIOverworld: the display of the story mode's hub: big mini-map with challenge icons,
// challenge prompts and the player's cups and trophy points.
#pragma once

#include "states_screens/race_gui_base.hpp"

#include <irrlicht.h>

#include <string>
#include <vector>

class Challenge;
class Camera;
struct OverworldChallenge;

/**
 * Drawn over the overworld: a large mini-map (bottom left) with the player's kart and one icon
 * per challenge (lock, open challenge, or the cup of the best difficulty solved); the icon under
 * the mouse grows and is remembered so that a click can take the kart there. At the top: the
 * cups won per difficulty and the trophy points; when the kart stands at an open challenge, its
 * name, description and a prompt to press fire instead of the cups.
 */
class RaceGUIOverworld : public RaceGUIBase
{
public:
    /** Icon index per challenge state, also the order of the icon table. */
    enum IconState
    {
        ICON_LOCKED = 0,
        ICON_OPEN = 1,
        ICON_BRONZE = 2,
        ICON_SILVER = 3,
        ICON_GOLD = 4
    };

    /** The layout for a screen (exposed for the tests). */
    struct Layout
    {
        int marker_cell_size;
        int marker_challenge_size;
        int marker_player_size;
        int map_width;
        int map_height;
        int map_left;
        int map_bottom;
    };

    RaceGUIOverworld();
    ~RaceGUIOverworld() override;

    void renderGlobal(float dt) override;
    void renderPlayerView(const Camera* camera, float dt) override;
    irr::core::dimension2du getMiniMapSize() const override
    {
        return irr::core::dimension2du((unsigned int)m_map_width, (unsigned int)m_map_height);
    }

    /** The challenge whose icon was under the mouse in the last drawn frame, or null. */
    const OverworldChallenge* getHoveredChallenge() const { return m_hovered_challenge; }
    bool isNearChallenge() const { return m_near_challenge; }
    int getMapLeft() const { return m_map_left; }
    const Layout& getLayout() const { return m_layout; }

    /** The layout for a screen of `screen_width` x `screen_height` pixels and the number of local
     *  players (three move the map into the empty quarter). */
    static Layout computeLayout(int screen_width, int screen_height, unsigned int local_players);
    /** The icon of a challenge: the cup of the hardest difficulty solved, else the lock while its
     *  force field is up, else the open challenge. A challenge without state is open or locked. */
    static IconState iconState(const Challenge* state, bool locked);
    /** How far the map moves right on its first frame so that every challenge mapped at the given
     *  x positions (relative to the map's left edge) is on it. */
    static int firstFrameShift(const std::vector<float>& mapped_x);
    /** The screen rectangle of an icon of edge `size` at the mini-map point (px, py) of a map whose
     *  left edge and lower edge are given; hovered icons are 1.6 times larger. */
    static irr::core::recti iconRect(int map_left, int map_bottom, float px, float py, int size, bool hovered);
    /** Whether a kart at `kart` stands at the entry at `entry` (horizontal squared distance below
     *  20 and a height difference below 4). */
    static bool standsAt(const irr::core::vector3df& kart, const irr::core::vector3df& entry);
    /** The GUI log's name of an icon state ("locked", "open", "easy cup", ...). */
    static const char* iconStateName(IconState state);
    /** The GUI log's line of one challenge icon: its id, the centre and edge of the rectangle it
     *  is drawn in (window pixels, where a mouse click finds it), its state and whether the mouse
     *  is on it. */
    static std::string iconReportLine(const std::string& id, const irr::core::recti& rect, IconState state,
                                      bool hovered);

private:
    void drawGlobalMiniMap();
    void drawTrophyPoints();
    irr::video::ITexture* loadTexture(const std::string& path) const;

    Layout m_layout;
    bool m_near_challenge = false;
    irr::video::ITexture* m_cup_bronze = nullptr;
    irr::video::ITexture* m_cup_silver = nullptr;
    irr::video::ITexture* m_cup_gold = nullptr;
    irr::video::ITexture* m_lock_icon = nullptr;
    irr::video::ITexture* m_challenge_icon = nullptr;
    irr::video::ITexture* m_challenge_state_icons[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    int m_marker_challenge_size = 0;
    int m_marker_player_size = 0;
    int m_map_width = 0;
    int m_map_height = 0;
    int m_map_left = 0;
    bool m_first_frame = true;
    int m_map_bottom = 0;
    int m_points_width = 0;
    const OverworldChallenge* m_hovered_challenge = nullptr;
    irr::core::vector3df m_last_kart_position;
    /** What the GUI log last said about the icons and about the challenges in reach: a report
     *  is written when it changes, not every frame. */
    std::string m_logged_icons;
    std::string m_logged_reach;
};
