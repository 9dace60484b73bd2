// GrandPrixLose: the garage scene at the end of a lost grand prix.
#include "states_screens/grand_prix_lose.hpp"

#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_model.hpp"
#include "progression/game_slot.hpp"
#include "progression/unlock_manager.hpp"
#include "race/overworld.hpp"
#include "race/race_manager.hpp"
#include "states_screens/feature_unlocked.hpp"
#include "states_screens/grand_prix_scene.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/translation.hpp"

#include <cstdio>

using namespace irr;

namespace
{
// Plays the lost grand prix as one timeline. init builds sky, camera, garage and light and sets
// the clock to zero, setKarts then adds the karts, and onUpdate works out door, row and camera
// from the seconds elapsed rather than adding up small steps, so a slow frame makes them jump but
// not lag. tearDown removes the nodes before the kart copies and nulls the pointers, which lets
// the singleton be shown again. eventCallback chooses the screen that follows.
const float DOOR_OPEN_TIME = 6.0f;
const float DOOR_CLOSE_START = 9.0f;
const float DRIVE_TIME = 9.0f;
const float CAMERA_TIME = 22.5f;
const float KART_SPACING = 2.0f;
} // namespace

GrandPrixLose::GrandPrixLose() : Screen("grand_prix_lose.qvrgui", /*pause_race*/ true)
{
    setNeeds3D(true);
    m_throttle_FPS = false;
    m_music_info = GrandPrixScene::loadMusic("GrandPrixLose", "lose_theme.music");
}

GrandPrixLose::~GrandPrixLose() = default;

void GrandPrixLose::loadedFromFile()
{
    for (int i = 0; i < MAX_KARTS; i++)
        m_kart_nodes[i] = nullptr;
}

void GrandPrixLose::init()
{
    Screen::init();
    // The screen object is reused, so clock and sky angle restart here; a leftover m_elapsed would
    // begin the next showing in the middle of the timeline.
    m_sky_heading = 0.0f;
    m_elapsed = 0.0f;
    if (!irr_driver)
        return;
    m_sky_node = GrandPrixScene::addCloudSky();
    m_cam_x = -17.0f;
    m_cam_y = 2.0f;
    m_cam_z = 5.5f;
    m_camera = irr_driver->addCameraSceneNode();
    m_camera->setPosition(core::vector3df(m_cam_x, m_cam_y, m_cam_z));
    m_camera->setUpVector(core::vector3df(0.0f, 1.0f, 0.0f));
    irr_driver->getSceneManager()->setActiveCamera(m_camera);
    m_look_x = 0.0f;
    m_look_z = -2.0f;
    // onUpdate moves the camera but leaves this target alone, so the view turns slightly as the
    // camera drifts.
    m_camera->setTarget(core::vector3df(m_look_x, -2.0f, m_look_z));
    // The angle is in radians: 0.8726646 is 50 degrees.
    m_camera->setFOV(0.8726646f);
    m_camera->updateAbsolutePosition();

    // A missing door model leaves a node without a mesh, which draws nothing.
    const std::string door = file_manager ? file_manager->getModelFile("gplose_door.b3d") : std::string();
    m_door_node = irr_driver->addAnimatedMesh(door.empty() ? nullptr : irr_driver->getAnimatedMesh(door));
    m_door_node->setPosition(core::vector3df(2.0f, -3.0f, 0.0f));
    // Speed 0 keeps Irrlicht from playing the door animation by itself; onUpdate picks the frame.
    m_door_node->setAnimationSpeed(0.0f);
    // Building and door share one position, so moving one means moving the other.
    m_building_node = GrandPrixScene::addModel("gplose.b3d", core::vector3df(2.0f, -3.0f, 0.0f));

    irr_driver->setAmbientLight(video::SColor(255, 120, 120, 120));
    m_light_node = irr_driver->getSceneManager()->addLightSceneNode(
        nullptr, core::vector3df(0.0f, 200.0f, 100.0f), video::SColorf(1.0f, 1.0f, 1.0f, 1.0f), 300.0f);
    m_light_node->getLightData().DiffuseColor = video::SColorf(1.0f, 1.0f, 1.0f, 1.0f);
    m_light_node->getLightData().SpecularColor = video::SColorf(1.0f, 0.0f, 0.0f, 0.0f);
}

// Replaces the karts of an earlier call. The index in idents is the place in the row: an ident
// without a node leaves its slot null and a gap in the row.
void GrandPrixLose::setKarts(std::vector<std::string> idents)
{
    if (idents.size() > (size_t)MAX_KARTS)
        idents.resize(MAX_KARTS);
    for (int i = 0; i < MAX_KARTS; i++)
    {
        if (m_kart_nodes[i] && irr_driver)
            irr_driver->removeNode(m_kart_nodes[i]);
        m_kart_nodes[i] = nullptr;
    }
    for (size_t i = 0; i < idents.size(); i++)
    {
        std::unique_ptr<KartModel> copy;
        scene::ISceneNode* node = GrandPrixScene::addKart(idents[i], &copy);
        if (!node)
        {
            std::fprintf(stderr, "[GrandPrixLose] WARNING: could not find a kart named '%s'\n", idents[i].c_str());
            continue;
        }
        // The copy must outlive this loop, so its ownership moves to the member; tearDown frees it
        // after removing the node.
        m_kart_copies.push_back(std::move(copy));
        // Each kart starts at the same spot; the next onUpdate spreads them by KART_SPACING.
        m_convoy_x = -17.0f;
        m_convoy_y = -3.0f;
        m_convoy_z = 0.0f;
        node->setPosition(core::vector3df(m_convoy_x, m_convoy_y, m_convoy_z));
        node->updateAbsolutePosition();
        // A quarter turn about the vertical axis points the kart along +x, the way the row drives.
        node->setRotation(core::vector3df(0.0f, 90.0f, 0.0f));
        m_kart_nodes[i] = node;
    }
}

void GrandPrixLose::onUpdate(float dt)
{
    m_elapsed += dt;
    const float t = m_elapsed;
    m_sky_heading += 2.0f * dt;
    if (m_sky_heading > 360.0f)
        m_sky_heading -= 360.0f;
    if (m_sky_node)
        m_sky_node->setRotation(core::vector3df(0.0f, m_sky_heading, 0.0f));

    if (m_door_node)
    {
        // Opening maps 0 to 6 s onto the frames up to the last; closing runs them backwards from 9
        // s, so at 12 s the factor is 1 - 3/6 = 0.5. In between the frame is left as it is. Past
        // 15 s the factor is negative and Irrlicht clamps the frame to the start.
        const float last = (float)m_door_node->getEndFrame();
        if (t < DOOR_OPEN_TIME)
            m_door_node->setCurrentFrame(t / DOOR_OPEN_TIME * last);
        else if (t > DOOR_CLOSE_START)
            m_door_node->setCurrentFrame((1.0f - (t - DOOR_CLOSE_START) / DOOR_OPEN_TIME) * last);
    }

    if (t <= DRIVE_TIME)
    {
        // The row's x runs from -17 to -5. At 4.5 s it is 0.5 * 12 - 17 = -11, and slot 3 stands
        // at -11 + 2 * 3 = -5.
        m_convoy_x = t / DRIVE_TIME * 12.0f - 17.0f;
        for (int i = 0; i < MAX_KARTS; i++)
            if (m_kart_nodes[i])
                m_kart_nodes[i]->setPosition(
                    core::vector3df(m_convoy_x + KART_SPACING * (float)i, m_convoy_y, m_convoy_z));
    }

    if (t <= CAMERA_TIME)
    {
        // p reaches 1.5 at 22.5 s, not 1, so the drift ends near (-14, 1.25, 4.75).
        const float p = t / 15.0f;
        m_cam_x = 2.0f * p - 17.0f;
        m_cam_y = 2.0f - 0.5f * p;
        m_cam_z = 5.5f - 0.5f * p;
    }
    if (m_camera)
    {
        m_camera->setPosition(core::vector3df(m_cam_x, m_cam_y, m_cam_z));
        m_camera->setUpVector(core::vector3df(0.0f, 1.0f, 0.0f));
        m_camera->updateAbsolutePosition();
    }

    video::IVideoDriver* driver = GUIEngine::getDriver();
    if (driver && GUIEngine::getTitleFont())
        GUIEngine::getTitleFont()->draw(
            _("Better luck next time!"),
            core::recti(0, 0, (int)driver->getScreenSize().Width, (int)driver->getScreenSize().Height),
            video::SColor(255, 255, 255, 255), true, false);
}

void GrandPrixLose::eventCallback(GUIEngine::Widget* /*widget*/, const std::string& name, const int /*player_id*/)
{
    if (name != "continue")
        return;
    if (race_manager)
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
    GameSlot* slot = unlock_manager ? unlock_manager->getCurrentGameSlot() : nullptr;
    if (slot && !slot->getRecentlyUnlocked().empty())
    {
        // Emptied before the unlock scene opens, so the same challenges are not rewarded a second
        // time.
        slot->clearRecentlyUnlocked();
        const RaceManager::Difficulty d = race_manager ? race_manager->getDifficulty() : RaceManager::DIFFICULTY_EASY;
        FeatureUnlockedCutScene* scene = FeatureUnlockedCutScene::getInstance();
        scene->addTrophy(d);
        scene->findWhatWasUnlocked(d);
        StateManager::get()->replaceTopMostScreen(scene);
        return;
    }
    if (race_manager && race_manager->raceWasStartedFromOverworld())
    {
        // The menu stack is reset to the main menu before the overworld is entered, so this screen
        // does not stay on it.
        StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
        OverWorld::enterOverWorld();
        return;
    }
    StateManager::get()->popMenu();
}

void GrandPrixLose::tearDown()
{
    Screen::tearDown();
    if (irr_driver)
    {
        irr_driver->removeNode(m_sky_node);
        irr_driver->removeCameraSceneNode(m_camera);
        irr_driver->removeNode(m_light_node);
        irr_driver->removeNode(m_building_node);
        irr_driver->removeNode(m_door_node);
        for (int i = 0; i < MAX_KARTS; i++)
            irr_driver->removeNode(m_kart_nodes[i]);
    }
    m_sky_node = nullptr;
    m_camera = nullptr;
    m_light_node = nullptr;
    m_building_node = nullptr;
    m_door_node = nullptr;
    for (int i = 0; i < MAX_KARTS; i++)
        m_kart_nodes[i] = nullptr;
    m_kart_copies.clear();
}
