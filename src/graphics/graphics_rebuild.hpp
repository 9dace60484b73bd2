// GraphicsRebuild: the calls into other managers with which the graphics driver releases and rebuilds them around a new device.
#pragma once

#include <string>

namespace irr
{
class IrrlichtDevice;
namespace video
{
class ITexture;
class IVideoDriver;
} // namespace video
} // namespace irr

/** Everything outside the graphics driver that holds engine textures, meshes or GUI elements
 *  must let them go before the device is replaced and load them again on the new one. Each step
 *  is one call into one manager; `IrrDriver::applyResolutionSettings` fixes their order.
 *
 *  The default implementation calls the game's global managers (each step does nothing when its
 *  manager does not exist). Tests install a subclass that records the order. */
class GraphicsRebuild
{
public:
    virtual ~GraphicsRebuild() = default;

    // ---- before the old device closes ----
    virtual void removeCachedTrackData();
    virtual void removeAttachmentTextures();
    virtual void removeProjectileTextures();
    virtual void removeItemTextures();
    virtual void unloadAllKarts();
    virtual void unloadPowerups();
    virtual void cleanupReferee();
    virtual void cleanupParticleKinds();
    virtual void deleteInputManager();
    virtual void clearGUI();
    virtual void cleanUpGUI();
    virtual void deleteMaterialManager();

    // ---- after the new device is open ----
    virtual void initGUI(irr::IrrlichtDevice* device, irr::video::IVideoDriver* driver);
    /** Creates the material manager and loads the shared materials. */
    virtual void createMaterialManager();
    /** Creates the input manager in menu mode. */
    virtual void createInputManager();
    virtual void addLoadingIcon(irr::video::ITexture* icon);
    virtual void addSharedMaterial(const std::string& materials_file);
    virtual void loadAllPowerups();
    virtual void loadDefaultItemMeshes();
    virtual void loadProjectileData();
    virtual void initReferee();
    /** Loads every kart with a loading icon per kart. */
    virtual void loadAllKarts();
    virtual void loadAttachmentModels();
    virtual void reshowCurrentScreen();
};
