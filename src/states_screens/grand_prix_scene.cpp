// Helpers shared by the menus' small 3-D scenes (the grand-prix win and lose scenes).
#include "states_screens/grand_prix_scene.hpp"

#include "audio/music_manager.hpp"
#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"

#include <cstdio>
#include <exception>

using namespace irr;

// Loads the pieces from which the grand prix scenes are assembled: music, sky, static models and
// karts. Each helper copes with absent managers and answers a failed load with null, so a scene
// can go on without that piece. Callers keep the returned nodes and remove them themselves.
MusicInformation* GrandPrixScene::loadMusic(const char* screen, const std::string& file)
{
    if (!music_manager || !file_manager)
        return nullptr;
    try
    {
        return music_manager->getMusicInformation(file_manager->getMusicFile(file));
    }
    catch (std::exception& e)
    {
        std::fprintf(stderr, "[%s] WARNING: exception caught when trying to load music: %s\n", screen, e.what());
        return nullptr;
    }
}

scene::ISceneNode* GrandPrixScene::addCloudSky()
{
    const std::string path = file_manager ? file_manager->getTextureFile("clouds.png") : std::string();
    // The path is tested first, so an empty one is not passed on to the texture loader.
    video::ITexture* clouds = path.empty() || !irr_driver ? nullptr : irr_driver->getTexture(path, false, false, true);
    return clouds ? irr_driver->addSkyDome(clouds, 16, 16, 1.0f, 2.0f) : nullptr;
}

scene::ISceneNode* GrandPrixScene::addModel(const std::string& file, const core::vector3df& position)
{
    const std::string path = file_manager ? file_manager->getModelFile(file) : std::string();
    scene::IMesh* mesh = path.empty() || !irr_driver ? nullptr : irr_driver->getMesh(path);
    if (!mesh)
    {
        // The scene goes on without the model rather than with an empty node.
        std::fprintf(stderr, "WARNING: the scene model '%s' cannot be loaded\n", file.c_str());
        return nullptr;
    }
    scene::ISceneNode* node = irr_driver->addMesh(mesh);
    node->setPosition(position);
    return node;
}

// Each step of the lookup may yield null, and then *copy is left untouched. On success the caller
// must keep the copy as long as it shows the node.
scene::ISceneNode* GrandPrixScene::addKart(const std::string& ident, std::unique_ptr<KartModel>* copy)
{
    const KartProperties* kp = kart_properties_manager ? kart_properties_manager->getKart(ident) : nullptr;
    KartModel* master = kp ? kp->getMasterKartModel() : nullptr;
    if (!master || !irr_driver)
        return nullptr;
    // The master model belongs to the kart's properties, so the scene poses a copy of its own.
    copy->reset(master->makeCopy());
    scene::ISceneNode* node = (*copy)->attachModel(false);
    // The empty braces set each wheel value to zero for the still pose.
    const float wheels[KartModel::WHEEL_COUNT] = {};
    (*copy)->update(0.0f, 0.0f, 0.0f, wheels, 0.0f);
    return node;
}
