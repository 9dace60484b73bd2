// GrandPrixWin: the end of a grand prix in which a human player finished among the first three.
#pragma once

#include "guiengine/screen.hpp"

#include <irrlicht.h>

#include <memory>
#include <string>
#include <vector>

class KartModel;
class MusicInformation;
class SFXBase;
namespace GUIEngine
{
class LabelWidget;
}

/**
 * A village square with three podium steps under a turning cloud sky: the three best karts drive
 * onto their steps (stage 1), turn about with them (stage 2), and the steps rise, the winner's
 * highest (stage 3), while the camera glides closer. When the grand prix completed a challenge a
 * line between two gold cups says so and "continue" opens the unlock scene; otherwise it returns
 * to the main menu. Slots: 0 left (second place), 1 centre (winner), 2 right (third place).
 */
class GrandPrixWin : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<GrandPrixWin>
{
public:
    GrandPrixWin();
    ~GrandPrixWin() override;

    /** The karts in grand-prix rank order (winner, second, third); an empty ident is no kart. */
    void setKarts(const std::string idents[3]);

    void loadedFromFile() override;
    void init() override;
    void tearDown() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;
    void onUpdate(float dt) override;
    MusicInformation* getMusic() override { return m_music_info; }

    // ---- read access for the tests ----
    int getStage() const { return m_stage; }
    irr::scene::ISceneNode* getKartNode(int slot) const { return m_kart_nodes[slot]; }
    irr::scene::ISceneNode* getStepNode(int slot) const { return m_step_nodes[slot]; }
    irr::scene::ICameraSceneNode* getCamera() const { return m_camera; }
    GUIEngine::LabelWidget* getChallengeLabel() const { return m_challenge_label; }

private:
    float m_sky_heading = 0.0f;
    double m_elapsed = 0.0;
    irr::scene::ISceneNode* m_village_node = nullptr;
    irr::scene::ISceneNode* m_step_nodes[3] = {};
    irr::scene::ISceneNode* m_kart_nodes[3] = {};
    std::vector<std::unique_ptr<KartModel>> m_kart_copies;
    irr::scene::ISceneNode* m_sky_node = nullptr;
    irr::scene::ICameraSceneNode* m_camera = nullptr;
    irr::scene::ILightSceneNode* m_light_node = nullptr;
    GUIEngine::LabelWidget* m_challenge_label = nullptr;
    int m_stage = 1;
    float m_kart_pos_x[3] = {};
    float m_kart_pos_y[3] = {};
    float m_kart_pos_z[3] = {};
    float m_step_x[3] = {1.4f, 2.2f, 3.0f};
    float m_step_z[3] = {0.0f, 0.5f, 0.0f};
    float m_kart_heading[3] = {};
    float m_cam_x = 3.0f, m_cam_y = 0.0f, m_cam_z = -5.0f;
    float m_look_x = 1.5f, m_look_z = 0.0f;
    MusicInformation* m_music_info = nullptr;
    SFXBase* m_end_sound = nullptr;
};
