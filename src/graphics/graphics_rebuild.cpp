// GraphicsRebuild: each step calls the game's global manager, when it exists.
#include "graphics/graphics_rebuild.hpp"

#include "graphics/material_manager.hpp"
#include "graphics/particle_kind_manager.hpp"
#include "graphics/referee.hpp"
#include "guiengine/engine.hpp"
#include "input/input_manager.hpp"
#include "items/attachment_manager.hpp"
#include "items/item_manager.hpp"
#include "items/powerup_manager.hpp"
#include "items/projectile_manager.hpp"
#include "karts/kart_properties_manager.hpp"
#include "states_screens/state_manager.hpp"
#include "tracks/track_manager.hpp"

// Releases what the game's managers hold of the old graphics device and loads it again on the new
// one. IrrDriver::applyResolutionSettings calls the release steps, closes the device, deletes the
// material manager, opens the new device and then runs the loading steps. Besides the global
// manager pointers, the steps share one flag, g_reload_item_meshes: removeItemTextures sets it and
// loadDefaultItemMeshes reads it.
void GraphicsRebuild::removeCachedTrackData()
{
    if (track_manager)
        track_manager->removeAllCachedData();
}

void GraphicsRebuild::removeAttachmentTextures()
{
    if (attachment_manager)
        attachment_manager->removeTextures();
}

void GraphicsRebuild::removeProjectileTextures()
{
    if (projectile_manager)
        projectile_manager->removeTextures();
}

namespace
{
/** Whether the item meshes were loaded when the old device closed: tools and tests that never
 *  load them do not need their files after a rebuild. */
bool g_reload_item_meshes = false;
} // namespace

void GraphicsRebuild::removeItemTextures()
{
    // Asked before the textures go, so that the flag records the state the game was in before the
    // release.
    g_reload_item_meshes = ItemManager::hasLoadedMeshes();
    ItemManager::removeTextures();
}

void GraphicsRebuild::unloadAllKarts()
{
    if (kart_properties_manager)
        kart_properties_manager->unloadAllKarts();
}

void GraphicsRebuild::unloadPowerups()
{
    if (powerup_manager)
        powerup_manager->unloadPowerups();
}

void GraphicsRebuild::cleanupReferee()
{
    Referee::cleanup();
}

void GraphicsRebuild::cleanupParticleKinds()
{
    ParticleKindManager::get()->cleanup();
}

void GraphicsRebuild::deleteInputManager()
{
    // Deleting a null pointer does nothing, so no test is needed. The pointer stays null until
    // createInputManager, so nothing reaches the freed object through it.
    delete input_manager;
    input_manager = nullptr;
}

void GraphicsRebuild::clearGUI()
{
    GUIEngine::clear();
}

void GraphicsRebuild::cleanUpGUI()
{
    GUIEngine::cleanUp();
}

// Unlike the other release steps, this one runs after the old device has closed. Until
// createMaterialManager runs, IrrDriver::setAllMaterialFlags returns early.
void GraphicsRebuild::deleteMaterialManager()
{
    delete material_manager;
    material_manager = nullptr;
}

void GraphicsRebuild::initGUI(irr::IrrlichtDevice* device, irr::video::IVideoDriver* driver)
{
    GUIEngine::init(device, driver, StateManager::get());
}

void GraphicsRebuild::createMaterialManager()
{
    // The old pointer is overwritten without a delete, so deleteMaterialManager must have run
    // before.
    material_manager = new MaterialManager();
    material_manager->loadMaterial();
}

void GraphicsRebuild::createInputManager()
{
    input_manager = new InputManager();
    input_manager->setMode(InputManager::IDM_MENU);
}

void GraphicsRebuild::addLoadingIcon(irr::video::ITexture* icon)
{
    GUIEngine::addLoadingIcon(icon);
}

void GraphicsRebuild::addSharedMaterial(const std::string& materials_file)
{
    // Without a material manager the file is skipped silently, so createMaterialManager has to
    // come first.
    if (material_manager)
        material_manager->addSharedMaterial(materials_file);
}

void GraphicsRebuild::loadAllPowerups()
{
    if (powerup_manager)
        powerup_manager->loadAllPowerups();
}

void GraphicsRebuild::loadDefaultItemMeshes()
{
    // Still false when removeItemTextures has never run; nothing is loaded then.
    if (g_reload_item_meshes)
        ItemManager::loadDefaultItemMeshes();
}

void GraphicsRebuild::loadProjectileData()
{
    if (projectile_manager)
        projectile_manager->loadData();
}

void GraphicsRebuild::initReferee()
{
    Referee::init();
}

void GraphicsRebuild::loadAllKarts()
{
    if (kart_properties_manager)
        kart_properties_manager->loadAllKarts(true);
}

void GraphicsRebuild::loadAttachmentModels()
{
    if (attachment_manager)
        attachment_manager->loadModels();
}

void GraphicsRebuild::reshowCurrentScreen()
{
    GUIEngine::reshowCurrentScreen();
}
