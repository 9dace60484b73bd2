// RaceGUI: the heads-up display of a race: timer, mini-map, speedometer and nitro gauge, rank and
// lap, soccer scores, over the shared parts of the race display base.
#pragma once

#include "states_screens/race_gui_base.hpp"

#include <irrlicht.h>

#include <vector>

class AbstractKart;
class Camera;
class Material;

/**
 * The display of every race mode but the overworld and cutscenes. Screen-wide, once a frame: the
 * timer (top right), the mini-map with a marker per kart (bottom left), the kart icon column, the
 * soccer scores, and with three local players a black fourth quarter. Per camera: the speedometer
 * with the nitro gauge and the rank and lap lines. The layout is computed once, in the
 * constructor, from the screen size and the race's set-up.
 */
class RaceGUI : public RaceGUIBase
{
public:
    /** The layout the constructor computes from the screen (exposed for the tests). */
    struct Layout
    {
        int marker_cell_size;
        int marker_ai_size;
        int marker_player_size;
        int map_width;
        int map_height;
        int map_left;
        int map_bottom;
    };

    RaceGUI();
    ~RaceGUI() override;

    void renderGlobal(float dt) override;
    void renderPlayerView(const Camera* camera, float dt) override;
    irr::core::dimension2du getMiniMapSize() const override
    {
        return irr::core::dimension2du((unsigned int)m_map_width, (unsigned int)m_map_height);
    }

    /** The layout for a driver screen height, the "width" setting, the number of local players and
     *  the minimal-display setting. */
    static Layout computeLayout(unsigned int screen_height, int setting_width, unsigned int local_players,
                                bool minimal);
    /** The speed bar's cut-out of the dial whose lower left corner is (X, Y), edge W, at ratio r
     *  (0..1 of the top speed shown). */
    static std::vector<irr::video::S3DVertex> speedBarPolygon(float X, float Y, float W, float r);
    /** The energy gauge's cut-out at ratio r (lower left corner (X, Y), edge G); r above 1 runs past
     *  the full gauge's end along the top edge. */
    static std::vector<irr::video::S3DVertex> gaugePolygon(float X, float Y, float G, float r);
    /** The timer's text and colour for race time t with a time target (none when `has_target` is
     *  false): the time, a countdown, or "Challenge Failed" in red. */
    static irr::core::stringw timerText(float t, bool has_target, float target, irr::video::SColor* color);

    int getRankLapWidth() const { return m_rank_lap_width; }
    int getTimerWidth() const { return m_timer_width; }
    const Layout& getLayout() const { return m_layout; }
    bool isTutorial() const { return m_is_tutorial; }

private:
    void drawGlobalTimer();
    /** The music description, centred at the bottom of the screen or, with three or four players
     *  beside their speedometers, in the free part of the empty quarter or of the lower right
     *  view's bottom. */
    void drawMusicDescription();
    void drawGlobalMiniMap();
    void drawSpeedAndEnergy(const AbstractKart* kart, const irr::core::recti& viewport,
                            const irr::core::vector2df& scaling);
    void drawEnergyMeter(int x, int y, const AbstractKart* kart, const irr::core::recti& viewport,
                         const irr::core::vector2df& scaling);
    void drawRankLap(const AbstractKart* kart, const irr::core::recti& viewport);
    /** The y under the timer's letters at the screen's top right corner (0 while no timer is
     *  drawn there). */
    int timerBottom() const;
    void drawScores();
    /** Draws a polygon of the dial or gauge as one triangle fan (indices as given). */
    void drawPolygon(irr::video::ITexture* texture, const std::vector<irr::video::S3DVertex>& vertices,
                     bool reversed);

    Material* m_speed_meter_material = nullptr;
    Material* m_speed_bar_material = nullptr;
    irr::core::stringw m_lap_label;
    irr::core::stringw m_rank_label;
    Layout m_layout{};
    int m_marker_ai_size = 0;
    int m_marker_player_size = 0;
    int m_map_width = 0;
    int m_map_height = 0;
    int m_map_left = 0;
    int m_map_bottom = 0;
    int m_rank_lap_width = 0;
    int m_timer_width = 0;
    bool m_is_tutorial = false;
    /** The soccer ball icons, looked up once (a missing file is not asked for every frame). */
    irr::video::ITexture* m_ball_red = nullptr;
    irr::video::ITexture* m_ball_blue = nullptr;
};
