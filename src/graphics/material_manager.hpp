// MaterialManager: the surface materials of textures, applied to the meshes the game loads (not built yet).
#pragma once

#include <string>

namespace irr
{
namespace video
{
class ITexture;
}
namespace scene
{
class IMeshBuffer;
}
} // namespace irr

/** Not built yet: only what the graphics driver calls. */
class MaterialManager
{
public:
    /** Loads the shared materials. */
    void loadMaterial();
    /** Adds the materials of a "materials.xml" to the shared ones. */
    void addSharedMaterial(const std::string& filename);
    /** Applies the material of `texture` to the buffer that uses it. */
    void setAllMaterialFlags(irr::video::ITexture* texture, irr::scene::IMeshBuffer* mb);
    /** Applies the settings every buffer gets, textured or not. */
    void setAllUntexturedMaterialFlags(irr::scene::IMeshBuffer* mb);
};

extern MaterialManager* material_manager;
