// MaterialManager: owns every material of the run and finds the material of a texture.
#pragma once

#include "utils/no_copy.hpp"

#include <irrlicht.h>

#include <string>
#include <vector>

class Material;
class XMLNode;

/** The materials of the run, in creation order: the shared (permanent) materials first, then the
 *  temporary materials of the loaded track. Materials are only appended at the end or removed
 *  from the end; look-ups run from the end, so a track's own entry and, among equal names, the
 *  newest entry wins. One instance, `material_manager`. */
class MaterialManager : public NoCopy
{
public:
    MaterialManager();
    ~MaterialManager();

    /** Reads the texture directory's "materials.xml" and, when present, its "deprecated/materials.xml". */
    void loadMaterial();
    /** Reads a materials file and makes everything in the list shared.
     *  @throws std::runtime_error for an empty file name. */
    void addSharedMaterial(const std::string& filename, bool deprecated = false);
    /** Reads a materials file as temporary materials; a missing or foreign file adds nothing. */
    bool pushTempMaterial(const std::string& filename, bool deprecated = false);
    /** Creates one material per child of a "materials" root; a bad entry is reported and skipped. */
    bool pushTempMaterial(const XMLNode* root, const std::string& filename, bool deprecated = false);
    /** Creates the materials of a "materials" block as shared materials: they go behind the
     *  shared ones and before any temporary ones, so that a track's clean-up keeps them while a
     *  track's own entries still win the look-up. Returns the last material made, or null. */
    Material* addSharedMaterialBlock(const XMLNode* root, const std::string& filename);
    /** Deletes the temporary materials, newest first. */
    void popTempMaterial();
    /** Makes every material in the list shared. */
    void makeMaterialsPermanent();

    /** The material of a texture name, created (and its texture loaded) when there is none. An
     *  empty name gives the first material, or null when there is none. */
    Material* getMaterial(const std::string& t, bool is_full_path = false, bool make_permanent = false,
                          bool complain_if_not_found = true, bool strip_path = true);
    /** The material whose texture name is the base name of the texture's file, or null. */
    Material* getMaterialFor(irr::video::ITexture* t, irr::scene::IMeshBuffer* mb) const;
    /** Whether a material for the base name of `fname` exists. */
    bool hasMaterial(const std::string& fname) const;
    /** Appends a material; returns its position. */
    int addEntity(Material* m);

    /** Configures the engine material of a mesh buffer whose first texture is `t`. */
    void setAllMaterialFlags(irr::video::ITexture* t, irr::scene::IMeshBuffer* mb) const;
    /** Configures the engine material of a mesh buffer without texture. */
    void setAllUntexturedMaterialFlags(irr::scene::IMeshBuffer* mb) const;
    /** Sets the fog flags of a buffer's engine material (and the node's) by the texture's material. */
    void adjustForFog(irr::video::ITexture* t, irr::scene::IMeshBuffer* mb, irr::scene::ISceneNode* parent,
                      bool use_fog) const;

    unsigned int getNumMaterials() const { return (unsigned int)m_materials.size(); }
    Material* getMaterialAt(unsigned int i) const { return m_materials[i]; }
    /** The number of shared materials at the front of the list. */
    int getSharedMaterialCount() const { return m_shared_material_index; }

private:
    /** The newest material whose texture name equals `name`, or null. */
    Material* find(const std::string& name) const;

    int m_shared_material_index = 0;
    std::vector<Material*> m_materials;
};

extern MaterialManager* material_manager;
