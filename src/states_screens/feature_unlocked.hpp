// FeatureUnlockedCutScene: the reward scene after a completed challenge: a chest opens and the
// trophy, then the unlocked tracks and grand prix, rise out of it.
#pragma once

#include "guiengine/screen.hpp"
#include "race/race_manager.hpp"

#include <irrlicht.h>

#include <memory>
#include <string>
#include <vector>

class GrandPrixData;
class KartModel;
class KartProperties;
class MusicInformation;
class Track;

/**
 * Under a slowly turning sky box the chest turns and opens (1 s to 3 s), the rewards rise out
 * of it, spread apart and grow while the camera pulls back (3 s to 10 s); afterwards their
 * messages are shown. "continue" (or Escape) first fast-forwards to the end of the animation,
 * then leaves: to the next race of a grand prix, or to the main menu (and the overworld when the
 * race was started there). The caller fills the chest (addTrophy, findWhatWasUnlocked) before
 * showing the screen; the scene is built from it in init.
 */
class FeatureUnlockedCutScene : public GUIEngine::Screen,
                                public GUIEngine::ScreenSingleton<FeatureUnlockedCutScene>
{
public:
    /** One reward in the chest: a model, a kart or one or more pictures (shown in turn). */
    struct UnlockedThing
    {
        UnlockedThing(const std::string& model, const irr::core::stringw& msg);
        UnlockedThing(const KartProperties* kart, const irr::core::stringw& msg);
        UnlockedThing(const std::vector<irr::video::ITexture*>& pictures, float w, float h,
                      const irr::core::stringw& msg);
        UnlockedThing(irr::video::ITexture* picture, float w, float h, const irr::core::stringw& msg);
        ~UnlockedThing();
        UnlockedThing(const UnlockedThing&) = delete;
        UnlockedThing& operator=(const UnlockedThing&) = delete;

        const KartProperties* m_reward_kart = nullptr;
        std::string m_model_file;
        std::vector<irr::video::ITexture*> m_images;
        float m_image_width = 0.0f;
        float m_image_height = 0.0f;
        int m_shown_image = -1;
        irr::scene::ISceneNode* m_node = nullptr;
        irr::core::stringw m_message;
    };

    FeatureUnlockedCutScene();
    ~FeatureUnlockedCutScene() override;

    /** The trophy of a challenge completed at `d` (none for the best difficulty). */
    void addTrophy(RaceManager::Difficulty d);
    /** Every track and grand prix that the trophy of `d` unlocks for the current player. */
    void findWhatWasUnlocked(RaceManager::Difficulty d);
    void addUnlockedTrack(const Track* track);
    void addUnlockedGP(const GrandPrixData* gp);
    void addUnlockedPicture(irr::video::ITexture* picture, float w, float h, const irr::core::stringw& msg);
    void addUnlockedPictures(const std::vector<irr::video::ITexture*>& pictures, float w, float h,
                             const irr::core::stringw& msg);
    void addUnlockedKart(const KartProperties* kart, const irr::core::stringw& msg);

    void loadedFromFile() override {}
    void init() override;
    void tearDown() override;
    bool onEscapePressed() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;
    void onUpdate(float dt) override;
    MusicInformation* getInGameMenuMusic() override;

    /** Fast-forwards an unfinished animation; leaves once it is finished. */
    void continueButtonPressed();

    // ---- read access for the tests ----
    const std::vector<std::unique_ptr<UnlockedThing>>& getContents() const { return m_contents; }
    double getElapsed() const { return m_elapsed; }
    irr::scene::IAnimatedMeshSceneNode* getChestNode() const { return m_chest_node; }
    irr::scene::ICameraSceneNode* getCamera() const { return m_camera; }
    irr::scene::ISceneNode* getSkyNode() const { return m_sky_node; }
    /** The top edge of reward i's message, in pixels: the first one 10 pixels under the title's
     *  band (a tenth of the window's height), each later one a line (and 10 pixels) lower. */
    int messageTop(size_t i) const;

    /** Seconds of the animation; the messages show after it and continue leaves. */
    static constexpr double ANIMATION_TIME = 10.0;

private:
    /** Draws the title, and the messages once the animation is over. */
    void drawTexts();
    /** Removes every node of the scene and empties the chest. */
    void removeScene();

    std::vector<std::unique_ptr<UnlockedThing>> m_contents;
    std::vector<std::unique_ptr<KartModel>> m_kart_copies;
    float m_sky_heading = 0.0f;
    double m_elapsed = 0.0;
    irr::scene::ISceneNode* m_sky_node = nullptr;
    irr::scene::ICameraSceneNode* m_camera = nullptr;
    irr::scene::IAnimatedMeshSceneNode* m_chest_node = nullptr;
    irr::scene::ILightSceneNode* m_light_node = nullptr;
};
