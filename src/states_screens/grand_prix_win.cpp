// GrandPrixWin: the podium scene at the end of a won grand prix.
#include "states_screens/grand_prix_win.hpp"

#include "audio/sfx_base.hpp"
#include "audio/sfx_manager.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_model.hpp"
#include "progression/game_slot.hpp"
#include "progression/unlock_manager.hpp"
#include "race/race_manager.hpp"
#include "states_screens/feature_unlocked.hpp"
#include "states_screens/grand_prix_scene.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/translation.hpp"

#include <cmath>
#include <cstdio>

using namespace irr;

namespace
{
/** The current player's slot when it lists challenges completed since the last reward. */
GameSlot* slotWithCompletedChallenges()
{
    // Yields null as well without an unlock manager or a current slot, so callers need just one
    // check.
    GameSlot* slot = unlock_manager ? unlock_manager->getCurrentGameSlot() : nullptr;
    return slot && !slot->getRecentlyUnlocked().empty() ? slot : nullptr;
}

/** How high each slot's kart rises (slot 1 is the winner's) and how fast. */
const float RISE_LIMIT[3] = {-2.645f, -2.47f, -2.82f};
// Each speed equals the distance from the starting height -2.97 to the slot's limit, so the three
// karts arrive together after about one second: the winner climbs -2.47 + 2.97 = 0.5 at 0.5 per
// second, the third 0.15 at 0.15. Change a limit and its speed must change with it.
const float RISE_SPEED[3] = {0.325f, 0.5f, 0.15f};
/** The height the camera looks at. Low enough that the karts on the podium stand in the upper
 *  two thirds of the picture, clear of the "Continue" button below them (looking at -2 put the
 *  second and third place behind it). */
const float LOOK_Y = -2.6f;
} // namespace

GrandPrixWin::GrandPrixWin() : Screen("grand_prix_win.qvrgui", /*pause_race*/ true)
{
    setNeeds3D(true);
    m_throttle_FPS = false;
    m_music_info = GrandPrixScene::loadMusic("GrandPrixWin", "win_theme.music");
}

GrandPrixWin::~GrandPrixWin() = default;

void GrandPrixWin::loadedFromFile()
{
    for (int i = 0; i < 3; i++)
        m_kart_nodes[i] = nullptr;
    // init places the steps by these values and setKarts and onUpdate the karts, so both line up
    // as long as they read the same arrays.
    m_step_x[0] = 1.4f;
    m_step_x[1] = 2.2f;
    m_step_x[2] = 3.0f;
    m_step_z[0] = 0.0f;
    m_step_z[1] = 0.5f;
    m_step_z[2] = 0.0f;
}

void GrandPrixWin::init()
{
    Screen::init();
    m_challenge_label = nullptr;
    video::IVideoDriver* driver = GUIEngine::getDriver();
    if (slotWithCompletedChallenges() && driver && GUIEngine::getGUIEnv())
    {
        const core::stringw message = _("You completed a challenge!");
        const int w = (int)driver->getScreenSize().Width;
        const int h = (int)driver->getScreenSize().Height;
        gui::IGUIFont* font = GUIEngine::getFont();
        const int tw = font ? (int)font->getDimension(message.c_str()).Width : 0;
        // The line is the text plus 30 pixels wide, centred, with its top two line heights above
        // the bottom edge. On an 800 x 600 screen with a text width of 170 and a font height of
        // 25, mw is 200 and lh 40, so x is 300, x2 is 500 and y is 520.
        const int mw = tw + 30;
        const int lh = GUIEngine::getFontHeight() + 15;
        const int x = w / 2 - mw / 2;
        const int x2 = w / 2 + mw / 2;
        const int y = h - 2 * lh;
        m_challenge_label = new GUIEngine::LabelWidget(false, false);
        m_challenge_label->m_properties[GUIEngine::PROP_ID] = "label";
        m_challenge_label->m_properties[GUIEngine::PROP_TEXT_ALIGN] = "center";
        m_challenge_label->m_x = x;
        m_challenge_label->m_y = y;
        m_challenge_label->m_w = mw;
        m_challenge_label->m_h = lh;
        m_challenge_label->setText(message, false);
        m_challenge_label->add();
        manualAddWidget(m_challenge_label);
        const std::string cup = file_manager ? file_manager->getTextureFile("cup_gold.png") : std::string();
        video::ITexture* cup_texture = cup.empty() || !irr_driver ? nullptr : irr_driver->getTexture(cup);
        // The cups are squares of one line height that touch the label's two ends: in the same
        // example 260 to 300 and 500 to 540.
        for (const core::recti& r : {core::recti(x - lh, y, x, y + lh), core::recti(x2, y, x2 + lh, y + lh)})
        {
            gui::IGUIImage* image = GUIEngine::getGUIEnv()->addImage(r);
            image->setImage(cup_texture);
            image->setScaleImage(true);
            image->setUseAlphaChannel(true);
            // Keeps the pictures out of keyboard navigation, as there is nothing to activate on
            // them.
            image->setTabStop(false);
        }
    }

    // Reset before the driver check, so a reused screen starts again at stage 1 even when no 3-D
    // scene can be built.
    m_stage = 1;
    m_sky_heading = 0.0f;
    m_elapsed = 0.0;
    if (!irr_driver)
        return;
    m_sky_node = GrandPrixScene::addCloudSky();
    m_cam_x = 3.0f;
    m_cam_y = 0.0f;
    m_cam_z = -5.0f;
    m_camera = irr_driver->addCameraSceneNode();
    m_camera->setPosition(core::vector3df(m_cam_x, m_cam_y, m_cam_z));
    m_camera->setUpVector(core::vector3df(0.0f, 1.0f, 0.0f));
    irr_driver->getSceneManager()->setActiveCamera(m_camera);
    m_look_x = 1.5f;
    m_look_z = 0.0f;
    m_camera->setTarget(core::vector3df(m_look_x, LOOK_Y, m_look_z));
    m_camera->setFOV(0.8726646f);
    m_camera->updateAbsolutePosition();

    m_village_node = GrandPrixScene::addModel("village.b3d", core::vector3df(2.0f, -3.0f, 0.0f));
    // A step whose model fails to load stays null; onUpdate checks for that and moves the kart
    // alone.
    for (int i = 0; i < 3; i++)
        m_step_nodes[i] = GrandPrixScene::addModel("wood_podium.b3d", core::vector3df(m_step_x[i], -3.6f, m_step_z[i]));

    irr_driver->setAmbientLight(video::SColor(255, 95, 95, 95));
    m_light_node = irr_driver->getSceneManager()->addLightSceneNode(
        nullptr, core::vector3df(0.0f, 200.0f, 100.0f), video::SColorf(0.25f, 0.25f, 0.25f, 1.0f), 300.0f);
    m_light_node->getLightData().AmbientColor = video::SColorf(0.25f, 0.25f, 0.25f, 1.0f);
    m_light_node->getLightData().DiffuseColor = video::SColorf(0.25f, 0.25f, 0.25f, 1.0f);
    m_light_node->getLightData().SpecularColor = video::SColorf(0.0f, 0.0f, 0.0f, 1.0f);

    m_end_sound = sfx_manager ? sfx_manager->quickSound("gp_end") : nullptr;
}

// Call it after init and before the next onUpdate: with no kart nodes present, onUpdate finds
// nothing to move and leaves stage 1 at once. It relies on m_step_x, and replaces the karts of an
// earlier call.
void GrandPrixWin::setKarts(const std::string idents[3])
{
    // Slot 0 (left) shows the second, slot 1 (centre) the winner, slot 2 (right) the third.
    const std::string by_slot[3] = {idents[1], idents[0], idents[2]};
    for (int i = 0; i < 3; i++)
    {
        if (m_kart_nodes[i] && irr_driver)
            irr_driver->removeNode(m_kart_nodes[i]);
        m_kart_nodes[i] = nullptr;
        // Stage 2 skips karts that have reached 180 degrees, so a heading left from the last
        // showing would cancel the turn.
        m_kart_heading[i] = 0.0f;
        if (by_slot[i].empty())
            continue;
        std::unique_ptr<KartModel> copy;
        scene::ISceneNode* node = GrandPrixScene::addKart(by_slot[i], &copy);
        if (!node)
        {
            std::fprintf(stderr, "[GrandPrixWin] WARNING : kart '%s' not found!\n", by_slot[i].c_str());
            continue;
        }
        // The member takes over the model, which has to last as long as its node is shown.
        m_kart_copies.push_back(std::move(copy));
        m_kart_pos_x[i] = m_step_x[i];
        m_kart_pos_y[i] = -2.97f;
        // Karts start in front of the steps on the camera's side and drive straight along z; x is
        // already that of the step.
        m_kart_pos_z[i] = -4.0f;
        node->setPosition(core::vector3df(m_kart_pos_x[i], m_kart_pos_y[i], m_kart_pos_z[i]));
        node->setRotation(core::vector3df(0.0f, 0.0f, 0.0f));
        node->setScale(core::vector3df(0.4f, 0.4f, 0.4f));
        m_kart_nodes[i] = node;
    }
}

// Runs a small state machine: drive up, turn, rise. Each stage ends on the first update in which
// no kart had anything left to do, so empty slots do not hold it up and the slowest kart sets the
// pace. Positions are advanced by dt and kept in the members, unlike a timeline computed from the
// clock.
void GrandPrixWin::onUpdate(float dt)
{
    m_elapsed += dt;
    m_sky_heading += 2.0f * dt;
    if (m_sky_heading > 360.0f)
        m_sky_heading -= 360.0f;
    if (m_sky_node)
        m_sky_node->setRotation(core::vector3df(0.0f, m_sky_heading, 0.0f));

    if (m_stage == 1)
    {
        bool moving = false;
        for (int i = 0; i < 3; i++)
        {
            if (!m_kart_nodes[i])
                continue;
            float& z = m_kart_pos_z[i];
            // Karts drive one unit per second, so one step is dt long. Stopping within one step
            // keeps a kart from swinging back and forth across its goal. The rest is not snapped
            // away: with dt 0.5 a kart going from -4 to 0 stops at -0.5.
            if (std::fabs(z - m_step_z[i]) > dt)
            {
                z += z < m_step_z[i] ? dt : -dt;
                moving = true;
            }
            m_kart_nodes[i]->setPosition(core::vector3df(m_kart_pos_x[i], m_kart_pos_y[i], z));
        }
        if (!moving)
            m_stage = 2;
    }
    else if (m_stage == 2)
    {
        bool turning = false;
        for (int i = 0; i < 3; i++)
        {
            if (!m_kart_nodes[i] || m_kart_heading[i] >= 180.0f)
                continue;
            // At 25 degrees per second the half turn takes 7.2 s. It may end a little past 180, by
            // less than one update's share.
            m_kart_heading[i] += 25.0f * dt;
            const core::vector3df rot(0.0f, m_kart_heading[i], 0.0f);
            m_kart_nodes[i]->setRotation(rot);
            // Kart and step get the same heading, so they turn as one; the step of an empty slot
            // stands still.
            if (m_step_nodes[i])
                m_step_nodes[i]->setRotation(rot);
            // Set even in the update that reaches 180, so stage 3 starts one update later.
            turning = true;
        }
        if (!turning)
            m_stage = 3;
    }
    else
    {
        for (int i = 0; i < 3; i++)
        {
            if (!m_kart_nodes[i] || m_kart_pos_y[i] >= RISE_LIMIT[i])
                continue;
            m_kart_pos_y[i] += RISE_SPEED[i] * dt;
            m_kart_nodes[i]->setPosition(core::vector3df(m_kart_pos_x[i], m_kart_pos_y[i], m_kart_pos_z[i]));
            // The offset works out to the kart's height minus 0.63, which keeps the step right
            // under the kart. At -2.97 it gives the step's starting height -3.6, and at the
            // winner's limit -2.47 it gives -3.1.
            if (m_step_nodes[i])
                m_step_nodes[i]->setPosition(
                    core::vector3df(m_step_x[i], -3.6f - (-3.0f - m_kart_pos_y[i]) - 0.03f, m_step_z[i]));
        }
    }

    // The stage may have changed just above, so the camera sets off in the same update in which
    // the last kart stops.
    if (m_stage >= 2)
    {
        const float s = 0.1f * dt;
        const float winner_x = m_step_x[1];
        // Depth closes from -5 to about -2 in some 15 s, twice as fast as the other camera
        // movements.
        if (m_cam_z < -2.0f)
            m_cam_z += 0.2f * dt;
        // x may be approached from either side, so it snaps to the goal once within one step;
        // otherwise it would jitter around it.
        if (std::fabs(m_cam_x - winner_x) <= s)
            m_cam_x = winner_x;
        else
            m_cam_x += m_cam_x < winner_x ? s : -s;
        // The look point and the height move in one direction up to a threshold, so they need no
        // snap and pass it by less than one step.
        if (m_look_x < winner_x)
            m_look_x += s;
        if (m_cam_y > -1.8f)
            m_cam_y -= s;
        if (m_camera)
        {
            m_camera->setTarget(core::vector3df(m_look_x, LOOK_Y, m_look_z));
            m_camera->setPosition(core::vector3df(m_cam_x, m_cam_y, m_cam_z));
            m_camera->setUpVector(core::vector3df(0.0f, 1.0f, 0.0f));
            m_camera->updateAbsolutePosition();
        }
    }

    video::IVideoDriver* driver = GUIEngine::getDriver();
    // The rectangle is the top tenth of the screen, and the title is centred in it both ways.
    if (driver && GUIEngine::getTitleFont())
        GUIEngine::getTitleFont()->draw(
            _("You completed the Grand Prix!"),
            core::recti(0, 0, (int)driver->getScreenSize().Width, (int)driver->getScreenSize().Height / 10),
            video::SColor(255, 255, 255, 255), true, true);
}

void GrandPrixWin::eventCallback(GUIEngine::Widget* /*widget*/, const std::string& name, const int /*player_id*/)
{
    if (name != "continue")
        return;
    if (race_manager)
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
    GameSlot* slot = slotWithCompletedChallenges();
    // Without a completed challenge there is nothing to unlock, and the menu is simply popped.
    if (!slot)
    {
        StateManager::get()->popMenu();
        return;
    }
    // Cleared before the scene change, so the challenge message and the reward do not come up
    // again for the same challenges.
    slot->clearRecentlyUnlocked();
    const RaceManager::Difficulty d = race_manager ? race_manager->getDifficulty() : RaceManager::DIFFICULTY_EASY;
    FeatureUnlockedCutScene* scene = FeatureUnlockedCutScene::getInstance();
    scene->addTrophy(d);
    scene->findWhatWasUnlocked(d);
    StateManager::get()->replaceTopMostScreen(scene);
}

void GrandPrixWin::tearDown()
{
    Screen::tearDown();
    if (irr_driver)
    {
        irr_driver->removeNode(m_sky_node);
        irr_driver->removeCameraSceneNode(m_camera);
        irr_driver->removeNode(m_light_node);
        irr_driver->removeNode(m_village_node);
        for (int i = 0; i < 3; i++)
        {
            irr_driver->removeNode(m_step_nodes[i]);
            irr_driver->removeNode(m_kart_nodes[i]);
        }
    }
    m_sky_node = nullptr;
    m_camera = nullptr;
    m_light_node = nullptr;
    m_village_node = nullptr;
    for (int i = 0; i < 3; i++)
    {
        m_step_nodes[i] = nullptr;
        m_kart_nodes[i] = nullptr;
    }
    // Freed after the nodes that show these models have been removed.
    m_kart_copies.clear();
    if (m_challenge_label)
    {
        // This screen created the label and deletes it. It has to leave the screen's widget list
        // first, or the list would keep a dangling pointer.
        manualRemoveWidget(m_challenge_label);
        delete m_challenge_label;
        m_challenge_label = nullptr;
    }
    // The sound may outlast a short visit, so it is cut off when the player leaves early. The
    // pointer is then dropped without deleting the sound.
    if (m_end_sound && m_end_sound->getStatus() == SFXBase::SFX_PLAYING)
        m_end_sound->stop();
    m_end_sound = nullptr;
}
