// GrandPrixLose: the end of a grand prix in which no human player finished among the first three.
#pragma once

#include "guiengine/screen.hpp"

#include <irrlicht.h>

#include <memory>
#include <string>
#include <vector>

class KartModel;
class MusicInformation;

/**
 * A garage under a turning cloud sky: its door opens (0 to 6 s), the human players' karts drive
 * in a row toward it (0 to 9 s), the door closes behind them (9 to 15 s) and the camera drifts
 * (0 to 22.5 s). "continue" opens the unlock scene when the grand prix completed a challenge,
 * otherwise it goes back to the main menu, or into the overworld when the grand prix was
 * started there.
 */
class GrandPrixLose : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<GrandPrixLose>
{
public:
    static constexpr int MAX_KARTS = 4;

    GrandPrixLose();
    ~GrandPrixLose() override;

    /** The karts to show; only the first four are used. */
    void setKarts(std::vector<std::string> idents);

    void loadedFromFile() override;
    void init() override;
    void tearDown() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;
    void onUpdate(float dt) override;
    MusicInformation* getMusic() override { return m_music_info; }

    // ---- read access for the tests ----
    irr::scene::ISceneNode* getKartNode(int slot) const { return m_kart_nodes[slot]; }
    irr::scene::IAnimatedMeshSceneNode* getDoorNode() const { return m_door_node; }
    irr::scene::ICameraSceneNode* getCamera() const { return m_camera; }

private:
    float m_sky_heading = 0.0f;
    float m_elapsed = 0.0f;
    irr::scene::ISceneNode* m_building_node = nullptr;
    irr::scene::IAnimatedMeshSceneNode* m_door_node = nullptr;
    irr::scene::ISceneNode* m_kart_nodes[MAX_KARTS] = {};
    irr::scene::ISceneNode* m_sky_node = nullptr;
    irr::scene::ICameraSceneNode* m_camera = nullptr;
    irr::scene::ILightSceneNode* m_light_node = nullptr;
    std::vector<std::unique_ptr<KartModel>> m_kart_copies;
    float m_convoy_x = -17.0f, m_convoy_y = -3.0f, m_convoy_z = 0.0f;
    float m_cam_x = -17.0f, m_cam_y = 2.0f, m_cam_z = 5.5f;
    float m_look_x = 0.0f, m_look_z = -2.0f;
    MusicInformation* m_music_info = nullptr;
};
