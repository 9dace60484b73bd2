// RaceGUIBase: timed messages, the start referee and texts, the icon column, the marker texture,
// the plunger, the powerup row, the music description and the lightning flash.
#include "states_screens/race_gui_base.hpp"

#include "audio/music_information.hpp"
#include "audio/music_manager.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/referee.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/scalable_font.hpp"
#include "io/file_manager.hpp"
#include "items/attachment.hpp"
#include "items/attachment_manager.hpp"
#include "items/powerup.hpp"
#include "items/powerup_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/abstract_kart_animation.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/explosion_animation.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "karts/rescue_animation.hpp"
#include "race/follow_the_leader.hpp"
#include "race/linear_world.hpp"
#include "race/race_manager.hpp"
#include "race/three_strikes_battle.hpp"
#include "race/world.hpp"
#include "race/world_with_rank.hpp"
#include "states_screens/race_gui_draw.hpp"
#include "tracks/quad_graph.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace irr;
using RaceGUIDraw::text;

// Holds the state and drawing that race displays have in common. The fonts' line heights, texts
// and pictures are loaded first, init() then sizes the per-kart arrays and reset() fills in the
// start positions, so these run in that order before a race is drawn. During the race update()
// drives the referee's height and sign from the world's phase, and renderGlobalStart() ages flash
// and messages and tells its caller whether the race part is to be drawn. The remaining methods
// draw one element each, and several carry state from frame to frame: the icon column its last
// positions, the plunger its current move, the flash its remaining time.
RaceGUIBase::RaceGUIBase() = default;

RaceGUIBase::~RaceGUIBase()
{
    // The marker texture is given back through irr_driver, so this step is skipped when the driver
    // is already gone.
    if (m_marker && irr_driver)
        irr_driver->removeTexture(m_marker);
    m_marker = nullptr;
    delete m_referee;
}

void RaceGUIBase::loadSharedResources()
{
    // The extra 10 and 5 pixels are the spacing between lines; drawAllMessages() steps by these
    // heights.
    m_line_height = GUIEngine::getFontHeight() + 10;
    m_small_line_height = GUIEngine::getSmallFontHeight() + 5;
    m_text_ready = _("Ready!");
    m_text_set = _("Set!");
    m_text_go = _("Go!");
    m_text_goal = _("GOAL!");

    // Without them the start sequence and the icon column cannot be drawn: the game stops. (A
    // program that loads no pictures at all, without material manager, has nothing to look up.)
    const auto essential = [](const char* file) -> Material* {
        // Callers of the stored materials test them for null, because this early return leaves
        // them unset.
        if (!material_manager)
            return nullptr;
        Material* material = material_manager->getMaterial(file, false, false, true, true);
        if (!material || !material->getTexture())
            Log::fatal("RaceGuiBase", "Can't find '%s' texture, aborting.", file);
        return material;
    };
    m_music_icon = essential("notes.png");
    m_plunger_face = essential("plungerface.png");
    m_icons_frame = essential("icons-frame.png");

    if (irr_driver && file_manager)
    {
        const std::string gui = file_manager->getGUIDir();
        // Unlike the three materials above, the gauge pictures are stored without a check, and a
        // failed lookup does not stop the game here.
        m_gauge_full = irr_driver->getTexture(gui + "gauge_full.png", false, false, true);
        m_gauge_full_bright = irr_driver->getTexture(gui + "gauge_full_bright.png", false, false, true);
        m_gauge_empty = irr_driver->getTexture(gui + "gauge_empty.png", false, false, true);
        m_gauge_goal = irr_driver->getTexture(gui + "gauge_goal.png", false, false, true);
    }
    // Two karts closer than this along the track get overlapping icons in drawGlobalPlayerIcons().
    // The gap is divided by it there, so it must not be zero.
    m_overlap_distance = 2.0f;
    // The weight of an icon's previous position against its target: a larger value makes the icons
    // glide more slowly, and 0 makes them jump.
    m_icon_inertia = 2.0f;
    // I18N: race display, follows a list of places; %i is the number of places shown
    m_text_top = _("Top %i");
}

// ---------------------------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------------------------

void RaceGUIBase::init()
{
    // Without a race manager the arrays stay empty, and preRenderCallback() then returns at its
    // index test.
    const unsigned int n = race_manager ? race_manager->getNumberOfKarts() : 0;
    m_kart_display_infos.resize(n);
    // One referee node is moved in front of every player's kart before that player's view.
    if (!m_referee && irr_driver && Referee::isLoaded())
        m_referee = new Referee();
    // The zero vectors are placeholders that give the arrays their size; reset() writes the real
    // places once the karts stand on the grid.
    m_referee_positions.resize(n, Vec3(0, 0, 0));
    m_referee_rotations.resize(n, Vec3(0, 0, 0));
}

void RaceGUIBase::reset()
{
    World* world = World::m_world;
    // The smaller of both counts keeps the loop inside the arrays and the world's kart list, and
    // is 0 when there is no world.
    const unsigned int n = std::min<unsigned int>((unsigned int)m_referee_positions.size(),
                                                  world ? world->getNumKarts() : 0);
    for (unsigned int i = 0; i < n; i++)
    {
        const AbstractKart* kart = world->getKart(i);
        const btTransform trans = kart->getTrans();
        // The kart's transform turns the offset, given in the kart's own frame, into a world
        // position, so the referee stands in the same place relative to every kart, whatever its
        // direction.
        m_referee_positions[i] = Vec3(trans(Referee::getStartOffset()));
        Vec3 rotation = Referee::getStartRotation();
        // The heading is in radians and the rotation in degrees: a heading of pi/2 adds 90
        // degrees.
        rotation.setY(rotation.getY() + kart->getHeading() * 57.29577951308232f);
        m_referee_rotations[i] = rotation;
    }
    // The referee begins 10 units above its place, and update() lowers it during the track intro.
    m_referee_height = 10.0f;
    // update() takes the referee out of the scene once the start is over, so a restarted race has
    // to put it back.
    if (m_referee)
        m_referee->attachToSceneNode();
    // State 0 means that no plunger is shown; a plunger from the previous run would otherwise go
    // on in the middle of its move.
    m_plunger_state = 0;
    m_plunger_move_time = 0.0f;
    m_plunger_offset = core::vector2di(0, 0);
    m_plunger_speed = core::vector2df(0.0f, 0.0f);
    clearAllMessages();
}

void RaceGUIBase::renderGlobal(float dt)
{
    // The time may end slightly below zero, which is why renderPlayerView() tests for zero or
    // less.
    if (m_flash_time > 0.0f)
        m_flash_time -= dt;
}

bool RaceGUIBase::renderGlobalStart(float dt)
{
    // The qualified name calls this class's version directly. A derived renderGlobal() that calls
    // this method would otherwise be entered again without end.
    RaceGUIBase::renderGlobal(dt);
    cleanupMessages(dt);
    World* world = World::m_world;
    // The artists' debug key hides the whole display (the messages still age).
    if (!world || !isEnabled())
        return false;
    const unsigned int players = race_manager ? race_manager->getNumLocalPlayers() : 1;
    video::IVideoDriver* driver = GUIEngine::getDriver();
    // Drawn before the start texts, so that they stay visible where they overlap the quarter. On
    // an 800 x 600 screen the rectangle runs from (400, 300) to (800, 600).
    if (players == 3 && !GUIEngine::ModalDialog::isADialogActive() && driver)
    {
        const int w = UserConfigParams::m_width, h = UserConfigParams::m_height;
        driver->draw2DRectangle(video::SColor(255, 0, 0, 0), core::recti(w / 2, h / 2, w, h));
    }
    // This test and the one in the return statement compare phases by their order in the enum, so
    // a phase inserted there can change what is drawn.
    const WorldStatus::Phase p = world->getPhase();
    if (p >= WorldStatus::PHASE_READY && p <= WorldStatus::PHASE_GO)
        drawGlobalReadySetGo();
    else if (p == WorldStatus::PHASE_GOAL)
        drawGlobalGoal();
    // True from the go signal up to the result display. Before that the caller has the start texts
    // alone on the screen.
    return p >= WorldStatus::PHASE_GO && p <= WorldStatus::PHASE_RESULT_DISPLAY;
}

void RaceGUIBase::renderPlayerView(const Camera* camera, float /*dt*/)
{
    // A null camera has no viewport to cover, and without time left there is nothing to add to the
    // picture.
    if (m_flash_time <= 0.0f || !camera)
        return;
    // Immediate-mode OpenGL only exists behind the OpenGL driver.
    video::IVideoDriver* driver = GUIEngine::getDriver();
    if (!driver || driver->getDriverType() != video::EDT_OPENGL)
        return;
    const core::recti& vp = camera->getViewport();
    // The remaining flash time serves directly as the brightness, so the flash dims by itself as
    // renderGlobal() counts it down.
    const float f = m_flash_time;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Both factors are one, so the colour is added to the picture already drawn: black would
    // change nothing, and brighter values wash the view out.
    glBlendFunc(GL_ONE, GL_ONE);
    // Blue fades later than red and green, so the flash turns bluish towards its end: at f = 0.8
    // the colour is (0.56, 0.56, 0.7), at f = 0.4 it is (0.28, 0.28, 0.42).
    glColor4f(0.7f * f, 0.7f * f, 0.7f * std::min(1.0f, 1.5f * f), 1.0f);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    glBegin(GL_QUADS);
    glVertex3d(vp.UpperLeftCorner.X, vp.UpperLeftCorner.Y, 0);
    glVertex3d(vp.UpperLeftCorner.X, vp.LowerRightCorner.Y, 0);
    glVertex3d(vp.LowerRightCorner.X, vp.LowerRightCorner.Y, 0);
    glVertex3d(vp.LowerRightCorner.X, vp.UpperLeftCorner.Y, 0);
    glEnd();
    // Texturing and ordinary alpha blending are switched back on for the drawing that follows;
    // with the additive mode left on, later pictures would glow through each other.
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// ---------------------------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------------------------

void RaceGUIBase::addMessage(const core::stringw& message, const AbstractKart* kart, float time,
                             const video::SColor& color, bool important, bool big_font)
{
    // Messages are drawn in the order they were added. A null kart makes the message appear in the
    // view of every kart.
    m_messages.emplace_back(message, kart, time, color, important, big_font);
}

void RaceGUIBase::cleanupMessages(float dt)
{
    // erase() returns the element after the removed one, so the iterator advances only when
    // nothing is erased.
    for (auto it = m_messages.begin(); it != m_messages.end();)
    {
        it->m_remaining_time -= dt;
        // A message added with time 0 outlasts the frame it was added in and goes at the next call
        // with a positive dt.
        if (it->m_remaining_time < 0.0f)
            it = m_messages.erase(it);
        else
            ++it;
    }
}

void RaceGUIBase::drawAllMessages(const AbstractKart* kart, const core::recti& viewport,
                                  const core::vector2df& scaling)
{
    // The viewport's corners are screen coordinates, so the middle is half their sum and not half
    // the width. This keeps the texts inside the right-hand views of a split screen too.
    const int centre = (viewport.UpperLeftCorner.X + viewport.LowerRightCorner.X) / 2;
    const int half = (viewport.LowerRightCorner.X - viewport.UpperLeftCorner.X) / 2;
    const int x0 = centre - half;
    const int x1 = centre + half;
    const unsigned int players = race_manager ? race_manager->getNumLocalPlayers() : 1;

    // The unimportant messages are shown to a single player with the full display; with more
    // players or the minimal display they age unseen.
    if (players <= 1 && !UserConfigParams::m_minimal_race_gui)
    {
        // This list starts at the bottom and grows upwards, one small line per message, so the
        // oldest message shown is the lowest.
        int y = viewport.LowerRightCorner.Y - m_small_line_height - 10;
        for (const TimedMessage& msg : m_messages)
        {
            // Skipped messages take no line, so the list has no gaps for another kart's messages.
            if (msg.m_important || (msg.m_kart && msg.m_kart != kart))
                continue;
            text(GUIEngine::getSmallFont(), msg.m_text, core::recti(x0, y, x1, y + m_line_height), msg.m_color, true,
                 true, false);
            y -= m_small_line_height;
        }
    }

    if (video::IVideoDriver* driver = GUIEngine::getDriver())
        driver->enableMaterial2D(true);
    // The important messages start 164 scaled pixels below the top of the view and grow downwards;
    // with a vertical scaling of 0.5 that is 82 pixels.
    int y = (int)(viewport.UpperLeftCorner.Y + 164 * scaling.Y);
    // From three players on the views are a quarter of the screen, so the small font and its line
    // height replace the normal ones.
    gui::IGUIFont* font = players <= 2 ? GUIEngine::getFont() : GUIEngine::getSmallFont();
    const int line = players <= 2 ? m_line_height : m_small_line_height;
    for (const TimedMessage& msg : m_messages)
    {
        if (!msg.m_important || (msg.m_kart && msg.m_kart != kart))
            continue;
        const core::recti pos(x0, y, x1, y + line);
        if (msg.m_big_font)
        {
            text(GUIEngine::getTitleFont(), msg.m_text, pos, msg.m_color, true, true, false);
            // A title line moves the next message down by the title font's own height, so big and
            // normal messages can be mixed without overlapping.
            y += GUIEngine::getTitleFontHeight();
        }
        else
        {
            text(font, msg.m_text, pos, msg.m_color, true, true, false);
            y += line;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Start referee and start texts
// ---------------------------------------------------------------------------------------------

void RaceGUIBase::update(float dt)
{
    World* world = World::m_world;
    // Everything below concerns the referee, so a display without one has nothing to update.
    if (!m_referee || !world)
        return;
    switch (world->getPhase())
    {
    case WorldStatus::PHASE_SETUP:
        m_referee_height = 10.0f;
        m_referee->selectReadySetGo(0);
        break;
    case WorldStatus::PHASE_TRACK_INTRO:
        m_referee->selectReadySetGo(0);
        // At 5 units per second the way down from 10 takes two seconds; the clamp stops the
        // referee at its place if the intro lasts longer.
        m_referee_height = std::max(0.0f, m_referee_height - 5.0f * dt);
        break;
    case WorldStatus::PHASE_READY:
        // Sets the referee down even when the intro was too short to lower it fully or did not
        // take place.
        m_referee_height = 0.0f;
        m_referee->selectReadySetGo(0);
        break;
    case WorldStatus::PHASE_SET:
        m_referee_height = 0.0f;
        m_referee->selectReadySetGo(1);
        break;
    case WorldStatus::PHASE_GO:
        m_referee->selectReadySetGo(2);
        // The referee rises out of the view for as long as the go phase lasts, and nothing limits
        // the height here.
        m_referee_height += 5.0f * dt;
        break;
    case WorldStatus::PHASE_IN_GAME_MENU:
        // A pause during the start keeps the referee where it is.
        break;
    default:
        // Any later phase needs no referee. reset() attaches it again for the next start.
        m_referee->removeFromSceneGraph();
        break;
    }
}

void RaceGUIBase::preRenderCallback(const Camera* camera)
{
    // There is one node for all views, so this has to run before each player's view is rendered;
    // otherwise the referee would stand in front of another player's kart.
    if (!m_referee || !camera || !camera->getKart() || !m_referee->getSceneNode())
        return;
    const unsigned int i = camera->getKart()->getWorldKartId();
    if (i >= m_referee_positions.size())
        return;
    // The height is added to a copy, because adding it to the stored place would raise the referee
    // further with each view and frame.
    Vec3 position = m_referee_positions[i];
    position.setY(position.getY() + m_referee_height);
    m_referee->getSceneNode()->setPosition(position.toIrrVector());
    m_referee->getSceneNode()->setRotation(m_referee_rotations[i].toIrrVector());
}

void RaceGUIBase::drawCentredTitle(const core::stringw& message)
{
    const int w = UserConfigParams::m_width;
    const int h = UserConfigParams::m_height;
    // The rectangle is a single point, the middle of the screen, and the text is centred on it; on
    // an 800 x 600 screen that is (400, 300).
    text(GUIEngine::getTitleFont(), message, core::recti(w / 2, h / 2, w / 2, h / 2),
         video::SColor(255, 255, 255, 255), true, true, false);
}

void RaceGUIBase::drawGlobalReadySetGo()
{
    World* world = World::m_world;
    if (!world)
        return;
    switch (world->getPhase())
    {
    case WorldStatus::PHASE_READY:
        drawCentredTitle(m_text_ready);
        break;
    case WorldStatus::PHASE_SET:
        drawCentredTitle(m_text_set);
        break;
    case WorldStatus::PHASE_GO:
        // The energy target is tested before the follow mode, and the plain text is left for races
        // that have neither.
        if (race_manager && race_manager->getEnergyTarget() > 0)
            drawCentredTitle(_("Collect nitro!"));
        else if (race_manager && race_manager->isFollowMode())
            drawCentredTitle(_("Follow the leader!"));
        else
            drawCentredTitle(m_text_go);
        break;
    default:
        break;
    }
}

void RaceGUIBase::drawGlobalGoal()
{
    drawCentredTitle(m_text_goal);
}

float RaceGUIBase::musicFade(float f)
{
    // Rises from 0 to 1 over the first tenth, stays at 1 and falls back to 0 over the last tenth:
    // 0.05 gives 0.5, and so does 0.95. Input outside 0 to 1 gives a negative result, such as -2
    // for 1.2, which the caller takes as nothing to draw.
    if ((double)f < 0.1)
        return f / 0.1f;
    if ((double)f > 0.9)
        return 1.0f - (f - 0.9f) / 0.1f;
    return 1.0f;
}

float RaceGUIBase::musicDescriptionTime(const World* world)
{
    if (!world)
        return 0.0f;
    // This mode's clock counts down, so the elapsed time is the start value less the current one:
    // a clock started at 30 that shows 25 gives 5 seconds.
    if (const auto* leader = dynamic_cast<const FollowTheLeaderRace*>(world))
        return leader->getClockStartTime() - leader->getTime();
    return world->getTime();
}

void RaceGUIBase::drawGlobalMusicDescription(int span_left, int span_right)
{
    // A negative span_right, tested further below, stands for the whole screen; otherwise the
    // description is fitted between span_left and span_right.
    if (!UserConfigParams::m_music || !music_manager || !music_manager->getCurrentMusic() || !World::m_world)
        return;
    const MusicInformation* mi = music_manager->getCurrentMusic();
    const float t = musicDescriptionTime(World::m_world);
    // A credit time of 2 s or less leaves no show time: nothing to fade in.
    const float show = (qvr_config ? qvr_config->m_music_credit_time : 0.0f) - 2.0f;
    if (show <= 0.0f)
        return;
    // With a credit time of 10 seconds the show lasts 8, so 0.4 seconds into the race t / show is
    // 0.05 and r is 0.5.
    const float r = musicFade(t / show);
    if (r <= 0.0f)
        return;

    const int w = UserConfigParams::m_width;
    const int h = UserConfigParams::m_height;
    const core::stringw title = core::stringw(L"\"") + mi->getTitle() + L"\"";
    core::stringw composer;
    if (!mi->getComposer().empty())
        // I18N: race display, the line under the music's title: %s is the composer's name
        composer = _("by %s", mi->getComposer());

    gui::IGUIFont* font = GUIEngine::getFont();
    // Without a span the texts may take up two thirds of the screen's width, 800 pixels of 1200.
    int cap = (int)(2 * w / 3.0);
    // The middle of the screen; in a span, the middle that centres the whole of icon and texts
    // in it (the icon reaches 69 pixels left of the texts, the texts 20 pixels right of the box).
    int middle = w / 2;
    if (span_right >= 0)
    {
        // The 89 pixels are the 69 for the icon and the 20 on the right. For a span from 400 to
        // 800 on a screen 800 wide, the cap is 311 and the middle 624, so icon and texts reach
        // from 400 to 799. A span narrower than 89 gives a cap of 0 instead of a negative width.
        cap = std::max(0, std::min(cap, span_right - span_left - 89));
        middle = (span_left + span_right) / 2 + 24;
    }
    // A text wider than the span leaves beside the icon is drawn smaller, just as wide as fits.
    gui::ScalableFont* scalable = span_right >= 0 ? dynamic_cast<gui::ScalableFont*>(font) : nullptr;
    // The font object is shared with the rest of the display, so its scale is kept here and put
    // back after the texts are drawn.
    const float font_scale = scalable ? scalable->getScale() : 1.0f;
    auto widest = [&] {
        return std::max(font ? (int)font->getDimension(title.c_str()).Width : 0,
                        composer.empty() || !font ? 0 : (int)font->getDimension(composer.c_str()).Width);
    };
    // The first try scales by the ratio of room to text, 0.75 for 300 pixels of room and 400 of
    // text at scale 1. The widths are then measured again, because glyphs need not shrink exactly
    // in proportion. The test for a positive cap avoids a scale of zero.
    if (scalable && cap > 0 && widest() > cap)
        RaceGUIDraw::shrinkUntilFits(scalable, font_scale * (float)cap / (float)widest(),
                                     [&] { return widest() <= cap; });
    // Measured after any shrinking, so that the box and the icon beside it match the text as it is
    // drawn.
    const int w1 = std::min(cap, font ? (int)font->getDimension(title.c_str()).Width : 0);
    const int w2 = composer.empty() || !font ? 0 : std::min(cap, (int)font->getDimension(composer.c_str()).Width);
    const int box = std::max(w1, w2);
    const int left = middle - box / 2 + 20;
    const int right = middle + box / 2 + 20;
    // The texts slide in from below: at r = 0 they are 40 pixels under the bottom edge, at r = 0.5
    // still 10 under it, and at r = 1 they are 80 pixels above it. The cube makes most of the rise
    // happen late.
    const int text_y = (int)(h - 80 * r * r * r + 40 * (1 - r));
    const video::SColor white(255, 255, 255, 255);
    // The composer's line 40 pixels below the title's, or a whole line of a font taller than
    // that (a large window's), which would otherwise reach into the title's.
    const int below = std::max(40, font ? (int)font->getDimension(L"X").Height : 0);
    if (!composer.empty())
        text(font, composer, core::recti(left, text_y + below, right, text_y + below), white, true, true, false);
    text(font, title, core::recti(left, text_y, right, text_y), white, true, true, false);
    // Must come before the return below, or a missing icon would leave the shared font shrunk.
    if (scalable)
        scalable->setScale(font_scale);

    video::ITexture* notes = m_music_icon ? m_music_icon->getTexture() : nullptr;
    video::IVideoDriver* driver = GUIEngine::getDriver();
    if (!notes || !driver)
        return;
    // Sine and cosine make the width largest while the height is in mid-swing, so the icon
    // wobbles, about once every 0.7 seconds.
    const int pulse_x = (int)(10 * std::sin(9 * t));
    const int pulse_y = (int)(10 * std::cos(9 * t));
    // Fully faded in, each edge swings between 54 and 74 pixels. The square of r lets the wobble
    // fade faster than the icon itself.
    const int size_x = (int)(pulse_x * r * r + 64 * r);
    const int size_y = (int)(pulse_y * r * r + 64 * r);
    const int cx = middle - box / 2 - 32;
    // The icon stays at its place and grows there while the texts slide; at its largest it still
    // ends 11 pixels above the bottom edge.
    const int cy = h - 48;
    RaceGUIDraw::image(driver, notes,
                       core::recti(cx - size_x / 2, cy - size_y / 2, cx + size_x / 2, cy + size_y / 2));
}

// ---------------------------------------------------------------------------------------------
// Plunger and powerups
// ---------------------------------------------------------------------------------------------

void RaceGUIBase::drawPlungerInFace(const Camera* camera, float dt)
{
    const AbstractKart* kart = camera ? camera->getKart() : nullptr;
    // The remaining blocking time drives the whole animation; a missing camera or kart counts as
    // not blocked.
    const float d = kart ? kart->getBlockedByPlungerTime() : 0.0f;
    if (d <= 0.0f)
    {
        // Going back to state 0 makes the next plunger start in the centre again.
        m_plunger_state = 0;
        return;
    }
    const core::recti& vp = camera->getViewport();
    const int w = vp.getWidth();
    const int h = vp.getHeight();
    // States 1 and 2 are the slow slides that take turns, and 3 is the final flight. With a move
    // time of 0 the step below picks a move at once, so a new plunger normally starts with the
    // slide of state 1.
    if (m_plunger_state == 0)
    {
        m_plunger_move_time = 0.0f;
        m_plunger_offset = core::vector2di(0, 0);
        m_plunger_speed = core::vector2df(0.0f, 0.0f);
        m_plunger_state = 2;
    }
    World* world = World::m_world;
    // While the race is paused the face keeps its place and is still drawn.
    if (!world || world->getPhase() != WorldStatus::PHASE_IN_GAME_MENU)
    {
        m_plunger_move_time -= dt;
        // A new move is chosen once less than a frame is left of the current one. State 3 is
        // excluded, since the final flight must run to its end without being restarted.
        if (m_plunger_move_time < dt && m_plunger_state != 3)
        {
            // The flight takes 0.3 seconds, so it begins when that much of the blocking time is
            // left and ends about when the view is free again.
            if (d < 0.3f)
            {
                m_plunger_state = 3;
                m_plunger_move_time = 0.3f;
                // A viewport too narrow for a random span flies straight up.
                const int span = (int)(0.3f * w);
                // The sideways goal lies within 15 percent of the width on either side: a view 800
                // wide has a span of 240 and goals from -120 to 119. The upward speed covers half
                // the view's height in the same 0.3 seconds.
                const int target = (span > 0 ? std::rand() % span : 0) - (int)(0.5f * 0.3f * w);
                m_plunger_speed = core::vector2df(target / 0.3f, 0.5f * h / 0.3f);
            }
            else
            {
                // A slide lasts from 0.1 to 0.345 seconds. The speeds below divide by this time,
                // so the distance aimed at is 5 or 2 percent of the height, however long the slide
                // takes.
                m_plunger_move_time = (std::rand() % 50) / 200.0f + 0.1f;
                if (m_plunger_state == 1)
                {
                    m_plunger_state = 2;
                    m_plunger_speed = core::vector2df(0.0f, 0.05f * h / m_plunger_move_time);
                }
                else
                {
                    m_plunger_state = 1;
                    m_plunger_speed = core::vector2df(0.0f, 0.02f * h / m_plunger_move_time);
                }
            }
        }
        m_plunger_offset.X += (int)(m_plunger_speed.X * dt);
        m_plunger_offset.Y += (int)(m_plunger_speed.Y * dt);
    }

    video::IVideoDriver* driver = GUIEngine::getDriver();
    video::ITexture* face = m_plunger_face ? m_plunger_face->getTexture() : nullptr;
    if (!driver || !face)
        return;
    // The width sets both edges, so the picture stays square in wide and in narrow views.
    const int s = (int)(0.6f * w);
    const int x = vp.UpperLeftCorner.X + w / 2 - s / 2 + m_plunger_offset.X;
    // The vertical offset counts upwards while screen coordinates grow downwards, so it is
    // subtracted.
    const int y = vp.UpperLeftCorner.Y + h / 2 - s / 2 - m_plunger_offset.Y;
    RaceGUIDraw::image(driver, face, core::recti(x, y, x + s, y + s), &vp);
}

void RaceGUIBase::drawPowerupIcons(const AbstractKart* kart, const core::recti& viewport,
                                   const core::vector2df& scaling)
{
    const Powerup* powerup = kart ? kart->getPowerup() : nullptr;
    // A kart that has finished shows no powerups, even if it still holds some.
    if (!powerup || powerup->getType() == PowerupManager::POWERUP_NOTHING || kart->hasFinishedRace() ||
        powerup->getNum() <= 0)
        return;
    // The row stops at five icons, however many the kart holds.
    const int n = std::min(powerup->getNum(), 5);
    // The smaller of the two scales is used for both edges, so the icons stay square when the view
    // is stretched.
    const float s = std::min(scaling.X, scaling.Y);
    const int icon = (int)(64 * s);
    // The step is shorter than the icon, 30 against 64 pixels at scale 1, so each icon partly
    // covers the one before it.
    const int step = (int)(30 * s);
    const int y = viewport.UpperLeftCorner.Y + (int)(20 * scaling.Y);
    // Half of all steps lies left of the view's middle: three icons at scale 1 start 45 pixels
    // left of it.
    int x = viewport.UpperLeftCorner.X + viewport.getWidth() / 2 - (n * step) / 2;
    Material* material = powerup->getIcon();
    video::ITexture* texture = material ? material->getTexture() : nullptr;
    video::IVideoDriver* driver = GUIEngine::getDriver();
    if (!texture || !driver)
        return;
    for (int i = 0; i < n; i++)
    {
        RaceGUIDraw::image(driver, texture, core::recti(x, y, x + icon, y + icon));
        x += step;
    }
}

// ---------------------------------------------------------------------------------------------
// Kart icon column
// ---------------------------------------------------------------------------------------------

core::dimension2di RaceGUIBase::iconSizes(int screen_w, int screen_h, int num_karts, int available)
{
    // The result is not a width and a height but two square edges, the player's icon in Width and
    // the computer kart's in Height. On an 800 x 600 screen a is 50 and b is 35, which become the
    // upper and lower bounds for the size.
    const int a = (int)(screen_w / 800.0 * 50);
    const int b = (int)(screen_h / 600.0 * 35);
    const int lo = std::min(a, b);
    const int hi = std::max(a, b);
    // Low screens get fixed sizes, whatever the number of karts.
    if (screen_h < 600)
        return core::dimension2di(35, 28);
    int size = lo;
    // No kart, or no room at all: the smallest size (the column then sums up with "Top %i").
    if (num_karts > 0 && available > 0)
        size = std::max(lo, std::min(hi, (int)((unsigned int)available / (unsigned int)num_karts) - 2));
    // Whole-number arithmetic rounds down, so a size of 38 gives 30 for the computer karts.
    return core::dimension2di(size, size * 4 / 5);
}

void RaceGUIBase::updateKartDisplayInfos()
{
    World* world = World::m_world;
    if (!world)
        return;
    // The array is only ever enlarged here, as the icon column indexes it by the kart's number in
    // the world.
    if (m_kart_display_infos.size() < world->getNumKarts())
        m_kart_display_infos.resize(world->getNumKarts());
    // A lap race, and the battle (every kart's lives), give each kart's text, colour, title and lap.
    std::vector<LinearWorld::KartDisplayInfo> infos;
    if (LinearWorld* linear = dynamic_cast<LinearWorld*>(world))
        linear->getKartsDisplayInfo(&infos);
    else if (ThreeStrikesBattle* battle = dynamic_cast<ThreeStrikesBattle*>(world))
        battle->getKartsDisplayInfo(&infos);
    if (!infos.empty())
    {
        // Both bounds are tested, because the world's list and the display's own need not have the
        // same length.
        for (size_t i = 0; i < infos.size() && i < m_kart_display_infos.size(); i++)
        {
            m_kart_display_infos[i].m_text = infos[i].m_text;
            m_kart_display_infos[i].m_color = infos[i].m_color;
            m_kart_display_infos[i].m_special_title = infos[i].m_special_title;
            m_kart_display_infos[i].m_lap = infos[i].m_lap;
        }
        return;
    }
    // Worlds that supply nothing get neutral entries, so that no text or lap from an earlier call
    // remains on show.
    for (KartIconDisplayInfo& info : m_kart_display_infos)
    {
        info.m_text = L"";
        info.m_special_title = L"";
        info.m_color = video::SColor(255, 255, 255, 255);
        info.m_lap = -1;
    }
}

void RaceGUIBase::drawGlobalPlayerIcons(int bottom_margin)
{
    World* world = World::m_world;
    if (!world || !race_manager || race_manager->isSoccerMode())
        return;
    const int W = UserConfigParams::m_width;
    const int H = UserConfigParams::m_height;
    const unsigned int L = race_manager->getNumLocalPlayers();
    const int N = (int)race_manager->getNumberOfKarts();
    // The caller's margin keeps the column clear of whatever it draws at the bottom left.
    int x_base = 10, y_base = 20, available = H - bottom_margin - 20;
    // With three players the column moves into the black quarter: on an 800 x 600 screen it starts
    // at (410, 320) and has 280 pixels of height.
    if (L == 3)
    {
        x_base = W / 2 + 10;
        y_base = H / 2 + 20;
        available = H - y_base;
    }
    const core::dimension2di sizes = iconSizes(W, H, N, available);
    const int icon_size = sizes.Width;
    const int ai_icon_size = sizes.Height;
    const int line = icon_size + 2;

    const unsigned int num_karts = world->getNumKarts();
    // The first time, the icons are put straight at their places, so they do not glide in from
    // elsewhere. With lines of 37 pixels, the third kart starts 74 below the first.
    if (m_previous_icon_positions.empty() && num_karts > 0)
    {
        for (unsigned int i = 0; i < num_karts; i++)
            m_previous_icon_positions.emplace_back(x_base, (world->getKart(i)->getPosition() - 1) * line + y_base);
    }
    // Karts that were not there at the first call start at the top of the column and glide to
    // their place.
    if (m_previous_icon_positions.size() < num_karts)
        m_previous_icon_positions.resize(num_karts, core::position2di(x_base, y_base));
    const int limit = L == 3 ? H - ai_icon_size : H - bottom_margin - icon_size;

    updateKartDisplayInfos();
    const RaceManager::MinorRaceModeType mode = race_manager->getMinorMode();
    // These modes have no distance along a track to compare, so their icons are simply stacked.
    const bool battle = mode == RaceManager::MINOR_MODE_3_STRIKES || mode == RaceManager::MINOR_MODE_EASTER_EGG;
    LinearWorld* linear = dynamic_cast<LinearWorld*>(world);
    WorldWithRank* ranked = dynamic_cast<WorldWithRank*>(world);
    const float lap_length = QuadGraph::m_quad_graph ? QuadGraph::m_quad_graph->getLapLength() : 0.0f;
    const float t = world->getTime();
    video::IVideoDriver* driver = GUIEngine::getDriver();

    int x_target = x_base;
    // One line above the column, because the first kart drawn adds a line and so lands exactly on
    // y_base.
    int y_target = y_base - icon_size - 2;
    float previous_distance = 0.0f;
    for (unsigned int p = 1; p <= num_karts; p++)
    {
        AbstractKart* kart = ranked ? ranked->getKartAtPosition(p) : nullptr;
        // Where the world keeps no ranking, or has no kart for this place, the karts are taken in
        // the order of their numbers.
        if (!kart || kart->getPosition() == -1)
            kart = world->getKart(p - 1);
        // Skipped before any target is moved, so an eliminated kart leaves no gap.
        if (kart->isEliminated())
            continue;
        const unsigned int i = kart->getWorldKartId();
        if (i >= m_kart_display_infos.size() || i >= m_previous_icon_positions.size())
            continue;
        const KartIconDisplayInfo& info = m_kart_display_infos[i];

        if (battle || p == 1 || !linear)
        {
            y_target += line;
            x_target = x_base;
            if (linear && !battle)
                previous_distance = linear->getDistanceDownTrackForKart(i) + info.m_lap * lap_length;
        }
        else
        {
            // The whole distance driven, so that karts on either side of the finish line compare
            // correctly: 120 into a lap of 500 with a lap value of 2 is 1120.
            const float dist = linear->getDistanceDownTrackForKart(i) + info.m_lap * lap_length;
            const float gap = previous_distance - dist;
            // Finished karts get a full line of their own, however close together they came in.
            if (gap < m_overlap_distance && !kart->hasFinishedRace())
            {
                // The closer the kart, the further right and the less far down its icon goes. With
                // a gap of 0.5, lines of 37 and the previous target at (10, 20), q is 0.25 and the
                // new target is (23, 29). At q = 1 this gives the ordinary next line, so icons do
                // not jump when karts separate.
                const float q = gap / m_overlap_distance;
                x_target = (int)(x_base + (1 - q) * (x_target - x_base + line / 2));
                y_target = (int)(y_target + line * q);
            }
            else
            {
                y_target += line;
                x_target = x_base;
            }
            previous_distance = dist;
        }

        // Each call moves the icon part of the way to its target: with an inertia of 2, a target
        // of 160 and a previous value of 100 give 120. As the step belongs to a call and not to a
        // time, the gliding speed depends on the frame rate.
        const float k = m_icon_inertia;
        const core::position2di prev = m_previous_icon_positions[i];
        const int x = (int)((x_target + prev.X * k) / (1 + k));
        const int y = (int)((y_target + prev.Y * k) / (1 + k));
        // Stored before the test below, so that an icon just past the limit keeps gliding too.
        m_previous_icon_positions[i] = core::position2di(x, y);

        // The smoothed position decides, not the target. The column ends at the first icon that
        // would not fit, and p - 1 is the place before it: stopping at the ninth place shows "Top
        // 8".
        if (y > limit)
        {
            const core::stringw top = StringUtils::insertValues(m_text_top, (int)(p - 1));
            text(GUIEngine::getFont(), top, core::recti(x_base, y_base - 22, x_base, y_base - 22),
                 video::SColor(255, 255, 255, 255), false, false, false);
            break;
        }

        const bool player = kart->getController() && kart->getController()->isPlayerController();
        const int w = player ? icon_size : ai_icon_size;
        const core::recti R(x, y, x + w, y + w);
        // The offset is the large icon's edge for both kinds of kart, so the texts stay in one
        // column beside small icons.
        if (!info.m_text.empty())
            text(GUIEngine::getFont(), info.m_text, core::recti(x + icon_size, y + 5, x + icon_size, y + 5),
                 info.m_color, false, false, true);
        if (!info.m_special_title.empty())
            text(GUIEngine::getFont(), info.m_special_title,
                 core::recti(x + icon_size, y + 5, x + icon_size, y + 5), info.m_color, false, false, true);
        if (!driver)
            continue;

        const KartProperties* kp = kart->getKartProperties();
        // The frame is drawn before the icon and so lies behind it, marking the local players'
        // karts in their own colour.
        if (player && m_icons_frame && m_icons_frame->getTexture())
        {
            const video::SColor base = kp ? kp->getColor() : video::SColor(255, 255, 255, 255);
            video::SColor colors[4];
            for (int c = 0; c < 4; c++)
            {
                colors[c] = base;
                // The four corners follow each other by a quarter turn, so a bright spot runs
                // round the frame about every 3.1 seconds. At t = 0 their alpha values are 200,
                // 100, 0 and 100.
                colors[c].setAlpha((u32)((int)(std::cos(2 * t + c * M_PI / 2) * 100) + 100));
            }
            RaceGUIDraw::image(driver, m_icons_frame->getTexture(), R, nullptr, colors);
        }

        video::ITexture* icon =
            kp && kp->getIconMaterial() ? kp->getIconMaterial()->getTexture() : nullptr;
        const AbstractKartAnimation* anim = kart->getKartAnimation();
        if (icon)
        {
            if (!anim)
            {
                // A squashed kart's icon keeps its width and half its height, centred: an edge of
                // 40 is drawn from y + 10 to y + 30.
                if (kart->isSquashed())
                    RaceGUIDraw::image(driver, icon, core::recti(x, y + w / 4, x + w, y + 3 * w / 4));
                else
                    RaceGUIDraw::image(driver, icon, R);
            }
            else if (dynamic_cast<const RescueAnimation*>(anim))
            {
                // The icon is moved left by up to 100 pixels: a timer of 1 gives the full shift, a
                // timer of 0 none.
                const float hshift = (float)(std::sin(anim->getAnimationTimer() * M_PI / 2) * 100);
                RaceGUIDraw::image(driver, icon, core::recti((int)(x - hshift), y, (int)(x + w - hshift), y + w));
            }
            else if (dynamic_cast<const ExplosionAnimation*>(anim))
            {
                // The icon is cut into four quarters that move apart diagonally, each by up to 50
                // pixels at a timer of 1; at 0 they join into the whole icon.
                const float d = (float)(std::sin(anim->getAnimationTimer() * M_PI / 2) * 50);
                const core::dimension2du size = icon->getOriginalSize();
                const int tw = (int)size.Width, th = (int)size.Height;
                const float cx = x + w / 2, cy = y + w / 2;
                const float X = (float)x, Y = (float)y, Wf = (float)w;
                // The first four values are the edges on the screen, the last two the quarter's
                // corner in the picture, counted in the texture's original size.
                const auto piece = [&](float l, float tp, float r, float b, int sx, int sy) {
                    RaceGUIDraw::image(driver, icon, core::recti((int)l, (int)tp, (int)r, (int)b),
                                       nullptr, nullptr, core::recti(sx, sy, sx + tw / 2, sy + th / 2));
                };
                piece(X - d, Y - d, cx - d, cy - d, 0, 0);
                piece(cx + d, Y - d, X + Wf + d, cy - d, tw / 2, 0);
                piece(X - d, cy + d, cx - d, Y + Wf + d, 0, th / 2);
                piece(cx + d, cy + d, X + Wf + d, Y + Wf + d, tw / 2, th / 2);
            }
        }

        // Drawn after the icon and shifted 10 pixels right and up, so the kart beneath can still
        // be recognised.
        if (kart->getBlockedByPlungerTime() > 0.0f && powerup_manager)
        {
            Material* plunger = powerup_manager->getIcon(PowerupManager::POWERUP_PLUNGER);
            if (plunger && plunger->getTexture())
                RaceGUIDraw::image(driver, plunger->getTexture(), core::recti(x + 10, y - 10, x + w + 10, y + w - 10));
        }
        const Attachment* attachment = kart->getAttachment();
        if (attachment && attachment->getType() != Attachment::ATTACH_NOTHING && attachment_manager)
        {
            Material* mark = attachment_manager->getIcon(attachment->getType());
            // The attachment is shifted to the left instead, so it and a plunger can both be seen
            // on one icon.
            if (mark && mark->getTexture())
                RaceGUIDraw::image(driver, mark->getTexture(), core::recti(x - 20, y - 10, x + w - 20, y + w - 10));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Marker texture
// ---------------------------------------------------------------------------------------------

void RaceGUIBase::createRegularPolygon(unsigned int n, float radius, const core::vector2df& center,
                                       const video::SColor& color, video::S3DVertex* v, u16* index)
{
    // Returning here also avoids the division by zero in the step. The caller provides room for n
    // entries in both arrays.
    if (n == 0)
        return;
    const float step = (float)(2.0 * M_PI / n);
    for (unsigned int i = 0; i < n; i++)
    {
        const float a = i * step;
        // Starts at the top and goes clockwise on the screen, where y grows downwards: four
        // corners come out as top, right, bottom and left. Just position, colour and index are
        // written; the other vertex fields keep the caller's values.
        v[i].Pos.X = center.X + radius * std::sin(a);
        v[i].Pos.Y = center.Y - radius * std::cos(a);
        v[i].Color = color;
        index[i] = (u16)i;
    }
}

void RaceGUIBase::createMarkerTexture()
{
    video::IVideoDriver* driver = GUIEngine::getDriver();
    // The cell size has to be set before this call; with 0 there would be no texture to draw on.
    if (!driver || !irr_driver || !race_manager || m_marker_cell_size <= 0)
        return;
    // Render targets need a real renderer: the window-less device keeps no marker texture.
    if (!driver->queryFeature(video::EVDF_RENDER_TO_TARGET) || driver->getDriverType() == video::EDT_NULL)
        return;
    const unsigned int N = race_manager->getNumberOfKarts();
    // The width is the smallest power of two of cells that holds all karts: 5 karts get 8 cells,
    // and the last three stay empty. Kart i owns cell i.
    unsigned int P = 1;
    while (P < N)
        P *= 2;
    const int S = m_marker_cell_size;
    // One pixel less than half a cell keeps neighbouring markers apart: a cell of 32 has a radius
    // of 15, leaving a pixel free on each side.
    const int radius = S / 2 - 1;

    // From here on the drawing goes to the texture, until renderToTexture() ends it below.
    IrrDriver::RTTProvider rtt(core::dimension2du(P * S, S), "RaceGUI::markers", true);
    scene::ICameraSceneNode* camera = irr_driver->addCameraSceneNode();
    core::matrix4 projection;
    projection.makeIdentity();
    for (int i = 0; i < 16; i++)
        projection[i] = 0.0f;
    // An orthographic projection in which one unit is one pixel: 8 cells of 32 make 256 pixels, so
    // a point 128 right of the camera's centre maps to 1, the edge of the texture.
    projection[0] = 2.0f / (P * S);
    projection[5] = 2.0f / S;
    projection[10] = 0.5f;
    projection[14] = 0.5f;
    projection[15] = 1.0f;
    camera->setProjectionMatrix(projection, true);
    // The camera looks straight along z at the middle of the texture, which puts the texture's
    // edges at the edges of the projection.
    camera->setPosition(core::vector3df(P * S / 2.0f, S / 2.0f, 0.0f));
    camera->setUpVector(core::vector3df(0, 1, 0));
    camera->setTarget(core::vector3df(P * S / 2.0f, S / 2.0f, 4.0f));
    camera->render();
    driver->setMaterial(video::SMaterial());

    for (unsigned int i = 0; i < N; i++)
    {
        const KartProperties* kp =
            kart_properties_manager ? kart_properties_manager->getKart(race_manager->getKartIdent(i)) : nullptr;
        // An unknown kart leaves its cell empty, and the cells after it keep their numbers.
        if (!kp)
            continue;
        // With cells of 32, the marker of kart 2 is centred at (80, 16).
        const core::vector2df centre(i * S + S / 2.0f, S / 2.0f);
        // A kart's own mini-map picture fills its cell and takes the place of the coloured
        // polygon.
        if (video::ITexture* icon = kp->getMinimapIcon())
        {
            RaceGUIDraw::image(driver, icon, core::recti(i * S, 0, (i + 1) * S, S));
            continue;
        }
        // A downloaded kart may name any number of corners: 3 to 64 keep a drawable fan.
        const unsigned int n = (unsigned int)std::clamp(kp->getShape(), 3, 64);
        std::vector<video::S3DVertex> vertices(n + 1);
        std::vector<u16> indices(n + 1);
        createRegularPolygon(n, (float)radius, centre, kp->getColor(), vertices.data(), indices.data());
        // A fan of n corners consists of n - 2 triangles, 3 for a pentagon, which is why at least
        // three corners are needed.
        driver->draw2DVertexPrimitiveList(vertices.data(), n, indices.data(), n - 2, video::EVT_STANDARD,
                                          scene::EPT_TRIANGLE_FAN, video::EIT_16BIT);
    }
    // The camera has to exist until the picture is finished, so it is removed after this step.
    m_marker = rtt.renderToTexture(-1, true);
    irr_driver->removeCameraSceneNode(camera);
}
