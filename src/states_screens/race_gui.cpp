// RaceGUI: timer, mini-map, speedometer and nitro gauge, rank and lap lines, soccer scores.
#include "states_screens/race_gui.hpp"

#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material.hpp"
#include "graphics/material_manager.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/modaldialog.hpp"
#include "io/file_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/kart_properties.hpp"
#include "race/race_manager.hpp"
#include "race/soccer_world.hpp"
#include "race/world.hpp"
#include "race/world_with_rank.hpp"
#include "states_screens/race_gui_draw.hpp"
#include "tracks/track.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

using namespace irr;
using RaceGUIDraw::text;

namespace
{
const video::SColor WHITE(255, 255, 255, 255);

video::S3DVertex vertex(float x, float y, float u, float v)
{
    return video::S3DVertex(x, y, 0.0f, 0.0f, 0.0f, 0.0f, WHITE, u, v);
}
} // namespace

RaceGUI::Layout RaceGUI::computeLayout(unsigned int screen_height, int setting_width, unsigned int local_players,
                                       bool minimal)
{
    Layout l;
    const float scale = (float)screen_height / 480.0f;
    // A cell large enough for the biggest marker at this scale, as a power of two.
    const int c = (int)std::ceil(1.0 + std::log(32.0 * scale));
    l.marker_cell_size = 2 << std::max(0, c);
    l.marker_ai_size = (int)(14.0f * scale);
    l.marker_player_size = (int)(16.0f * scale);
    l.map_width = l.map_height = minimal ? (int)(160.0f * scale) : (int)(100.0f * scale);
    l.map_left = l.map_bottom = (int)(10.0f * scale);
    // With three players the mini-map goes into the empty fourth quarter.
    if (local_players == 3)
        l.map_left = setting_width - l.map_width;
    return l;
}

RaceGUI::RaceGUI()
{
    loadSharedResources();
    video::IVideoDriver* driver = GUIEngine::getDriver();
    const unsigned int players = race_manager ? race_manager->getNumLocalPlayers() : 1;
    m_layout = computeLayout(driver ? driver->getScreenSize().Height : 480u, UserConfigParams::m_width, players,
                             UserConfigParams::m_minimal_race_gui);
    m_marker_cell_size = m_layout.marker_cell_size;
    m_marker_ai_size = m_layout.marker_ai_size;
    m_marker_player_size = m_layout.marker_player_size;
    m_map_width = m_layout.map_width;
    m_map_height = m_layout.map_height;
    m_map_left = m_layout.map_left;
    m_map_bottom = m_layout.map_bottom;
    m_is_tutorial = race_manager && race_manager->getTrackName() == "tutorial";

    if (material_manager)
    {
        m_speed_meter_material = material_manager->getMaterial("speedback.png", false, false, true, true);
        m_speed_bar_material = material_manager->getMaterial("speedfore.png", false, false, true, true);
    }
    createMarkerTexture();

    m_lap_label = _("Lap");
    m_rank_label = _("Rank");
    gui::IGUIFont* font = GUIEngine::getFont();
    m_rank_lap_width = (int)RaceGUIDraw::size(font, m_lap_label).Width;
    m_timer_width = (int)RaceGUIDraw::size(font, L"99:99:99").Width;
    gui::IGUIFont* f = players > 2 ? GUIEngine::getSmallFont() : font;
    const bool long_count = race_manager && (race_manager->isFollowMode() || race_manager->isBattleMode() ||
                                             race_manager->getNumLaps() > 9);
    const int w = (int)RaceGUIDraw::size(f, long_count ? L"99/99" : L"9/9").Width + 26;
    m_rank_lap_width = std::max({m_rank_lap_width, w, (int)RaceGUIDraw::size(f, m_rank_label).Width});

    // Looked up once: a missing picture is reported once, not every frame.
    if (irr_driver && file_manager)
    {
        const std::string red = file_manager->getTextureFile("soccer_ball_red.png");
        const std::string blue = file_manager->getTextureFile("soccer_ball_blue.png");
        m_ball_red = red.empty() ? nullptr : irr_driver->getTexture(red, false, false, true);
        m_ball_blue = blue.empty() ? nullptr : irr_driver->getTexture(blue, false, false, true);
    }
}

RaceGUI::~RaceGUI() = default;

// ---------------------------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------------------------

void RaceGUI::renderGlobal(float dt)
{
    if (!renderGlobalStart(dt))
        return;
    World* world = World::m_world;
    const WorldStatus::Phase p = world->getPhase();
    if (!m_is_tutorial)
    {
        drawGlobalTimer();
        if (p == WorldStatus::PHASE_GO || p == WorldStatus::PHASE_MUSIC)
            drawMusicDescription();
    }
    drawGlobalMiniMap();
    if (!m_is_tutorial && (!UserConfigParams::m_minimal_race_gui || world->getIdent() == "BATTLE_3_STRIKES"))
        drawGlobalPlayerIcons(m_map_height);
    if (world->getTrack() && world->getTrack()->isSoccer())
        drawScores();
}

void RaceGUI::renderPlayerView(const Camera* camera, float dt)
{
    const AbstractKart* kart = camera ? camera->getKart() : nullptr;
    World* world = World::m_world;
    if (!kart || !world || !isEnabled())
        return;
    const core::recti& viewport = camera->getViewport();
    const float width = (float)(viewport.LowerRightCorner.X - viewport.UpperLeftCorner.X);
    const core::vector2df scaling = camera->getScaling() * (width / 800.0f);

    drawPlungerInFace(camera, dt);
    drawAllMessages(kart, viewport, scaling);
    const WorldStatus::Phase p = world->getPhase();
    if (p < WorldStatus::PHASE_GO || p > WorldStatus::PHASE_RESULT_DISPLAY)
        return;
    drawPowerupIcons(kart, viewport, scaling);
    if (!UserConfigParams::m_minimal_race_gui)
        drawSpeedAndEnergy(kart, viewport, scaling);
    if (!m_is_tutorial)
        drawRankLap(kart, viewport);
    RaceGUIBase::renderPlayerView(camera, dt);
}

void RaceGUI::drawMusicDescription()
{
    // With three or four players the middle of the screen's bottom is the lower left view's
    // speedometer. With four the description goes into the lower right view, between its left
    // edge and its dial; with three into the empty quarter, between its left edge and the
    // mini-map there. The minimal display draws no speedometer (neither dial nor number): there
    // it stays centred at the bottom.
    const unsigned int players = race_manager ? race_manager->getNumLocalPlayers() : 1;
    const int w = UserConfigParams::m_width, h = UserConfigParams::m_height;
    if (UserConfigParams::m_minimal_race_gui || (players != 3 && players != 4))
    {
        drawGlobalMusicDescription();
        return;
    }
    if (players == 3)
    {
        drawGlobalMusicDescription(w / 2 + 10, m_map_left - 10);
        return;
    }
    for (const Camera* camera : Camera::m_all_cameras)
    {
        const core::recti& vp = camera->getViewport();
        if (vp.LowerRightCorner.X != w || vp.LowerRightCorner.Y != h || vp.UpperLeftCorner.X <= 0)
            continue;
        const float width = (float)(vp.LowerRightCorner.X - vp.UpperLeftCorner.X);
        const core::vector2df scaling = camera->getScaling() * (width / 800.0f);
        const int dial = (int)(128.0f * std::min(scaling.X, scaling.Y));
        const int dial_left = (int)((float)(vp.LowerRightCorner.X - dial) - 24.0f * scaling.X);
        drawGlobalMusicDescription(vp.UpperLeftCorner.X + 10, dial_left - 10);
        return;
    }
    drawGlobalMusicDescription();
}

// ---------------------------------------------------------------------------------------------
// Timer and mini-map
// ---------------------------------------------------------------------------------------------

core::stringw RaceGUI::timerText(float t, bool has_target, float target, video::SColor* color)
{
    *color = WHITE;
    if (!has_target)
        return RaceGUIDraw::widen(StringUtils::timeToString(t));
    if (target > t)
        return RaceGUIDraw::widen(StringUtils::timeToString(target - t));
    *color = video::SColor(255, 255, 0, 0);
    return _("Challenge Failed");
}

void RaceGUI::drawGlobalTimer()
{
    World* world = World::m_world;
    if (!world || !world->shouldDrawTimer())
        return;
    video::SColor color;
    const bool has_target = race_manager && race_manager->hasTimeTarget();
    const core::stringw message =
        timerText(world->getTime(), has_target, has_target ? race_manager->getTimeTarget() : 0.0f, &color);
    int reserved = m_timer_width + 10;
    if (color.getGreen() == 0)
        reserved = (int)RaceGUIDraw::size(GUIEngine::getFont(), message).Width + 10;
    const int w = UserConfigParams::m_width;
    core::recti pos(w - reserved, 10, w, 50);
    if (race_manager && race_manager->getNumLocalPlayers() == 3)
        pos += core::vector2di(0, UserConfigParams::m_height / 2);
    text(GUIEngine::getFont(), message, pos, color, false, false, true);
}

void RaceGUI::drawGlobalMiniMap()
{
    World* world = World::m_world;
    Track* track = world ? world->getTrack() : nullptr;
    video::IVideoDriver* driver = GUIEngine::getDriver();
    if (!track || track->isArena() || track->isSoccer() || !driver)
        return;
    const int lower_y = UserConfigParams::m_height - m_map_bottom;
    const int upper_y = lower_y - m_map_height;
    if (video::ITexture* map = track->getMiniMap())
        RaceGUIDraw::image(driver, map, core::recti(m_map_left, upper_y, m_map_left + m_map_width, lower_y));

    const int S = m_marker_cell_size;
    for (unsigned int i = 0; i < world->getNumKarts(); i++)
    {
        const AbstractKart* kart = world->getKart(i);
        if (kart->isEliminated())
            continue;
        Vec3 draw_at;
        track->mapPoint2MiniMap(kart->getXYZ(), &draw_at);
        const bool player = kart->getController() && kart->getController()->isPlayerController();
        const float half = (float)((player ? m_marker_player_size : m_marker_ai_size) / 2);
        const core::recti dest(m_map_left + (int)(draw_at.getX() - half), lower_y - (int)(draw_at.getY() + half),
                               m_map_left + (int)(draw_at.getX() + half), lower_y - (int)(draw_at.getY() - half));
        if (m_marker)
            RaceGUIDraw::image(driver, m_marker, dest, nullptr, nullptr,
                               core::recti((int)i * S, 0, ((int)i + 1) * S, S));
    }
}

// ---------------------------------------------------------------------------------------------
// Speedometer and energy gauge
// ---------------------------------------------------------------------------------------------

std::vector<video::S3DVertex> RaceGUI::speedBarPolygon(float X, float Y, float W, float r)
{
    std::vector<video::S3DVertex> v;
    v.push_back(vertex(X + 0.7f * W, Y - 0.5f * W, 0.7f, 0.5f));
    v.push_back(vertex(X + 0.52f * W, Y, 0.52f, 1.0f));
    if (r <= 0.2f)
    {
        const float u = (1.0f - r / 0.2f) * 0.52f;
        v.push_back(vertex(X + u * W, Y, u, 1.0f));
    }
    else if (r <= 0.6f)
    {
        const float s = (r - 0.2f) / (0.6f - 0.2f);
        v.push_back(vertex(X, Y, 0.0f, 1.0f));
        v.push_back(vertex(X, Y - s * W, 0.0f, 1.0f - s));
    }
    else
    {
        const float s = (r - 0.6f) / (1.0f - 0.6f);
        v.push_back(vertex(X, Y, 0.0f, 1.0f));
        v.push_back(vertex(X, Y - W, 0.0f, 0.0f));
        v.push_back(vertex(X + s * W, Y - W, s, 0.0f));
    }
    return v;
}

std::vector<video::S3DVertex> RaceGUI::gaugePolygon(float X, float Y, float G, float r)
{
    std::vector<video::S3DVertex> v;
    v.push_back(vertex(X + 0.3f * G, Y - 0.6f * G, 0.3f, 0.4f));
    v.push_back(vertex(X, Y, 0.0f, 1.0f));
    if (r <= 0.4f)
    {
        const float t = r / 0.4f * 0.92f;
        v.push_back(vertex(X + 0.08f * G + t * G, Y, 0.08f + t, 1.0f));
    }
    else if (r <= 0.65f)
    {
        const float s = (r - 0.4f) / (0.65f - 0.4f);
        v.push_back(vertex(X + G, Y, 1.0f, 1.0f));
        v.push_back(vertex(X + G, Y - s * G, 1.0f, 1.0f - s));
    }
    else
    {
        const float s = (r - 0.65f) / (1.0f - 0.65f) * 0.39f;
        v.push_back(vertex(X + G, Y, 1.0f, 1.0f));
        v.push_back(vertex(X + G, Y - G, 1.0f, 0.0f));
        v.push_back(vertex(X + G - s * G, Y - G, 1.0f - s, 0.0f));
    }
    return v;
}

void RaceGUI::drawPolygon(video::ITexture* texture, const std::vector<video::S3DVertex>& vertices, bool reversed)
{
    video::IVideoDriver* driver = GUIEngine::getDriver();
    if (!driver || !texture || vertices.size() < 3)
        return;
    u16 indices[5];
    const size_t n = std::min<size_t>(vertices.size(), 5);
    for (size_t i = 0; i < n; i++)
        indices[i] = (u16)(reversed ? n - 1 - i : i);
    video::SMaterial m;
    m.setTexture(0, texture);
    m.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    driver->setMaterial(m);
    driver->draw2DVertexPrimitiveList(vertices.data(), (u32)n, indices, (u32)n - 2, video::EVT_STANDARD,
                                      scene::EPT_TRIANGLE_FAN, video::EIT_16BIT);
}

void RaceGUI::drawEnergyMeter(int x, int y, const AbstractKart* kart, const core::recti& /*viewport*/,
                              const core::vector2df& scaling)
{
    const float m = std::min(scaling.X, scaling.Y);
    const int G = (int)(78.0f * m);
    const KartProperties* kp = kart->getKartProperties();
    const float max = kp ? kp->getNitroMax() : 0.0f;
    // A kart without nitro capacity shows an empty gauge instead of dividing by zero.
    float state = max > 0.0f ? kart->getEnergy() / max : 0.0f;
    state = std::clamp(state, 0.0f, 1.0f);
    const float X = (float)(x - G) - 9.0f * scaling.X;
    const float Y = (float)y - 30.0f * scaling.Y;
    video::IVideoDriver* driver = GUIEngine::getDriver();
    if (m_gauge_empty && driver)
        driver->draw2DImage(m_gauge_empty, core::recti((int)X, (int)Y - G, (int)X + G, (int)Y),
                            core::recti(0, 0, 256, 256), nullptr, nullptr, true);
    const int target = race_manager ? race_manager->getEnergyTarget() : 0;
    if (target > 0 && max > 0.0f)
        drawPolygon(m_gauge_goal, gaugePolygon(X, Y, (float)G, (float)target / max), true);
    if (state > 0.0f)
    {
        const bool bright = kart->getControls().m_nitro || kart->isOnMinNitroTime() != 0.0f;
        drawPolygon(bright ? m_gauge_full_bright : m_gauge_full, gaugePolygon(X, Y, (float)G, state), true);
    }
}

void RaceGUI::drawSpeedAndEnergy(const AbstractKart* kart, const core::recti& viewport,
                                 const core::vector2df& scaling)
{
    const float m = std::min(scaling.X, scaling.Y);
    const int W = (int)(128.0f * m);
    drawEnergyMeter(viewport.LowerRightCorner.X, viewport.LowerRightCorner.Y, kart, viewport, scaling);
    const float X = (float)(viewport.LowerRightCorner.X - W) - 24.0f * scaling.X;
    const float Y = (float)viewport.LowerRightCorner.Y - 10.0f * scaling.Y;
    video::IVideoDriver* driver = GUIEngine::getDriver();
    if (m_speed_meter_material && m_speed_meter_material->getTexture())
        RaceGUIDraw::image(driver, m_speed_meter_material->getTexture(),
                           core::recti((int)X, (int)(Y - W), (int)(X + W), (int)Y));
    const float speed = kart->getSpeed();
    if (!(speed > 0.0f))
        return;
    float r = speed / 0.2777778f / 110.0f;
    if (r > 1.0f)
        r = 1.0f;
    if (m_speed_bar_material)
        drawPolygon(m_speed_bar_material->getTexture(), speedBarPolygon(X, Y, (float)W, r), false);

    const core::stringw number = RaceGUIDraw::widen(std::to_string((int)(10.0f * speed)));
    core::recti pos((int)(X + 0.5f * W), (int)(Y - 0.62f * W), (int)(X + 0.8f * W), (int)(Y - 0.5f * W));
    const int width = pos.LowerRightCorner.X - pos.UpperLeftCorner.X;
    gui::IGUIFont* font = width > 55 ? GUIEngine::getLargeFont()
                          : width > 40 ? GUIEngine::getFont()
                                       : GUIEngine::getSmallFont();
    // The number lies partly over its dial. In a quarter of the screen the dial is so small that
    // the small font's number reaches past the viewport's right edge: it is moved left to end on
    // that edge instead of running into the next player's view or off the window.
    const int overflow =
        pos.UpperLeftCorner.X + (int)RaceGUIDraw::size(font, number).Width - viewport.LowerRightCorner.X;
    if (overflow > 0)
        pos -= core::vector2di(overflow, 0);
    text(font, number, pos, WHITE, false, false, false);
}

// ---------------------------------------------------------------------------------------------
// Rank, lap and soccer scores
// ---------------------------------------------------------------------------------------------

int RaceGUI::timerBottom() const
{
    World* world = World::m_world;
    if (m_is_tutorial || !world || !world->shouldDrawTimer())
        return 0;
    // The timer's text starts at y = 10 (see drawGlobalTimer); its height is the normal font's.
    return 10 + (int)RaceGUIDraw::size(GUIEngine::getFont(), L"99:99:99").Height;
}

void RaceGUI::drawRankLap(const AbstractKart* kart, const core::recti& viewport)
{
    World* world = World::m_world;
    if (!world || kart->hasFinishedRace())
        return;
    // A left-to-right line starts at the rectangle's left side, 10 pixels more than the widest
    // line away from the viewport's edge; a right-to-left one ends on the edge (the font's glyphs
    // end where their advance ends, so its last letter keeps its last column).
    core::recti pos(viewport.LowerRightCorner.X - m_rank_lap_width - 10, viewport.UpperLeftCorner.Y,
                    viewport.LowerRightCorner.X, viewport.LowerRightCorner.Y);
    const unsigned int players = race_manager ? race_manager->getNumPlayers() : 1;
    // The timer stands in the screen's top right corner (unless three players moved it down): the
    // lines start below it, at 40, or under its letters where the font of a large window makes
    // them reach lower than that.
    if (viewport.UpperLeftCorner.Y == 0 && viewport.LowerRightCorner.X == (int)UserConfigParams::m_width &&
        players != 3)
        pos.UpperLeftCorner.Y = std::max(40, timerBottom());
    const unsigned int local = race_manager ? race_manager->getNumLocalPlayers() : 1;
    gui::IGUIFont* font = local > 2 ? GUIEngine::getSmallFont() : GUIEngine::getFont();
    const int h = (int)RaceGUIDraw::size(font, L"X").Height;
    const core::vector2di down(0, h);

    const RaceManager::MinorRaceModeType mode =
        race_manager ? race_manager->getMinorMode() : RaceManager::MINOR_MODE_NORMAL_RACE;
    const bool shows_rank = dynamic_cast<WorldWithRank*>(world) && mode != RaceManager::MINOR_MODE_EASTER_EGG &&
                            mode != RaceManager::MINOR_MODE_SOCCER && mode != RaceManager::MINOR_MODE_3_STRIKES;
    if (shows_rank)
    {
        text(font, m_rank_label, pos, WHITE, false, false, false);
        pos += down;
        char line[32];
        std::snprintf(line, sizeof(line), "%d/%d", kart->getPosition(), (int)world->getCurrentNumKarts());
        text(font, RaceGUIDraw::widen(line), pos, WHITE, false, false, false);
        pos += down;
    }
    if (world->raceHasLaps())
    {
        const int lap = world->getKartLaps(kart->getWorldKartId());
        if (lap < 0)
            return;
        text(font, m_lap_label, pos, WHITE, false, false, false);
        pos += down;
        char line[32];
        std::snprintf(line, sizeof(line), "%d/%d", lap + 1, race_manager ? race_manager->getNumLaps() : 0);
        text(font, RaceGUIDraw::widen(line), pos, WHITE, false, false, false);
    }
}

void RaceGUI::drawScores()
{
    SoccerWorld* soccer = dynamic_cast<SoccerWorld*>(World::m_world);
    video::IVideoDriver* driver = GUIEngine::getDriver();
    if (!soccer || !driver)
        return;
    const int S = m_marker_cell_size;
    int x = 5;
    for (unsigned int t = 0; t < soccer->getNumKarts(); t++)
    {
        const int j = soccer->getTeamLeader(t);
        if (j < 0)
            break;
        const core::recti marker(x, 5, x + 2 * m_marker_player_size, 5 + 2 * m_marker_player_size);
        if (m_marker)
            RaceGUIDraw::image(driver, m_marker, marker, nullptr, nullptr, core::recti(j * S, 0, (j + 1) * S, S));
        std::ostringstream score;
        score << soccer->getScore(t);
        const core::stringw number = RaceGUIDraw::widen(score.str());
        const int h = (int)RaceGUIDraw::size(GUIEngine::getFont(), number).Height;
        text(GUIEngine::getFont(), number,
             core::recti(x + 5, marker.LowerRightCorner.Y + 5, marker.LowerRightCorner.X, marker.LowerRightCorner.Y + h),
             WHITE, false, false, false);
        video::ITexture* ball = t == 0 ? m_ball_red : t == 1 ? m_ball_blue : nullptr;
        const int k = (int)(m_marker_player_size / 1.25);
        if (ball)
            RaceGUIDraw::image(driver, ball, core::recti(x, 5, x + k, 5 + k));
        x += marker.LowerRightCorner.X;
    }
}
