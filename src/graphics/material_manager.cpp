// MaterialManager: the shared and temporary materials, reading materials files and configuring mesh buffers.
#include "graphics/material_manager.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material.hpp"
#include "graphics/texture_filtering.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "race/world.hpp"
#include "tracks/track.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

// Keeps the game's materials in one list, shared ones in front and temporary ones behind, with
// m_shared_material_index marking where the temporary part starts. Materials files are parsed into
// new entries at the end; a loader then either moves that boundary past them or leaves them for
// popTempMaterial to delete. Look-ups by texture name scan from the end, so a temporary material
// hides a shared one of the same name. The mesh buffer functions use the same look-up to turn a
// texture into render state.
MaterialManager* material_manager = nullptr;

using namespace irr;

MaterialManager::MaterialManager()
{
    m_materials.reserve(256);
}

MaterialManager::~MaterialManager()
{
    // The list owns its materials, shared and temporary alike, including those handed in through
    // addEntity.
    for (Material* m : m_materials)
        delete m;
    m_materials.clear();
}

void MaterialManager::loadMaterial()
{
    const std::string dir = file_manager->getTextureDir();
    addSharedMaterial(dir + "materials.xml", false);
    // Loaded second, so on equal names the look-up finds the deprecated entry before the regular
    // one.
    const std::string deprecated = dir + "deprecated/materials.xml";
    if (irr_driver->getDevice()->getFileSystem()->existFile(deprecated.c_str()))
        addSharedMaterial(deprecated, true);
}

void MaterialManager::addSharedMaterial(const std::string& filename, bool deprecated)
{
    // Only an empty name throws; a file that does not exist passes through pushTempMaterial
    // without a warning and adds nothing.
    if (filename.empty())
        throw std::runtime_error("FATAL: File '" + filename + "' not found\n");
    pushTempMaterial(filename, deprecated);
    m_shared_material_index = (int)m_materials.size();
}

bool MaterialManager::pushTempMaterial(const std::string& filename, bool deprecated)
{
    std::unique_ptr<XMLNode> root(file_manager->createXMLTree(filename));
    if (!root || root->getName().empty())
    {
        // Most folders have no materials file; only one that is there but unreadable (or without
        // any element) is reported.
        std::error_code ec;
        // The error code overload makes a failed query count as "no such file" instead of
        // throwing.
        if (std::filesystem::is_regular_file(filename, ec))
            Log::warn("material", "Materials file '%s' cannot be read; no materials are taken from it.",
                      filename.c_str());
        // True is returned here as well, so the result does not tell the caller whether materials
        // were added.
        return true;
    }
    if (root->getName() != "materials")
    {
        Log::warn("material",
                  "Materials file '%s' has the root element '%s' instead of 'materials'; "
                  "no materials are taken from it.",
                  filename.c_str(), root->getName().c_str());
        return true;
    }
    return pushTempMaterial(root.get(), filename, deprecated);
}

bool MaterialManager::pushTempMaterial(const XMLNode* root, const std::string& filename, bool deprecated)
{
    // Texture names defined by this file so far: a second entry for one of them shadows the first
    // (look-ups run newest first), which is almost certainly a mistake in the file.
    std::unordered_set<std::string> names;
    for (unsigned int i = 0; i < root->getNumNodes(); i++)
    {
        const XMLNode* node = root->getNode(i);
        if (!node)
        {
            std::fprintf(stderr, "Unknown node in material.xml file\n");
            continue;
        }
        try
        {
            // The size before the push is the position the new material will take, so its index
            // matches its slot.
            Material* m = new Material(node, (int)m_materials.size(), deprecated);
            m_materials.push_back(m);
            // insert() reports false for a name already in the set; the duplicate stays in the
            // list and only triggers the warning.
            if (!names.insert(m->getTexFname()).second)
                Log::warn("material",
                          "Material '%s' is defined more than once in '%s'; the last entry is used.",
                          m->getTexFname().c_str(), filename.c_str());
        }
        catch (std::exception& e)
        {
            // The constructor throws before it owns anything, so nothing is left to free.
            std::fprintf(stderr, "%s", e.what());
            std::fprintf(stderr, "  (entry %u of '%s' skipped)\n", i + 1, filename.c_str());
        }
    }
    return true;
}

Material* MaterialManager::addSharedMaterialBlock(const XMLNode* root, const std::string& filename)
{
    // Build the block at the end, then move it in front of the temporary materials.
    std::vector<Material*> temporary(m_materials.begin() + m_shared_material_index, m_materials.end());
    // Drops only the pointers; the materials live on in `temporary`. With 10 shared and 3
    // temporary materials and a block of 2, the block lands in slots 10 and 11, the boundary
    // becomes 12 and the temporary ones return in slots 12 to 14.
    m_materials.resize(m_shared_material_index);
    pushTempMaterial(root, filename, false);
    // Null when the block added nothing, even if older shared materials exist.
    Material* last = (int)m_materials.size() > m_shared_material_index ? m_materials.back() : nullptr;
    m_shared_material_index = (int)m_materials.size();
    m_materials.insert(m_materials.end(), temporary.begin(), temporary.end());
    return last;
}

void MaterialManager::popTempMaterial()
{
    // Going backwards keeps i on the last element, so pop_back removes exactly the pointer just
    // deleted. With 5 materials and the boundary at 3, slots 4 and 3 go and 0 to 2 stay.
    for (int i = (int)m_materials.size() - 1; i >= m_shared_material_index; i--)
    {
        delete m_materials[i];
        m_materials.pop_back();
    }
}

void MaterialManager::makeMaterialsPermanent()
{
    // Moves the boundary to the end without touching the list, so a later popTempMaterial spares
    // everything loaded up to now.
    m_shared_material_index = (int)m_materials.size();
}

Material* MaterialManager::find(const std::string& name) const
{
    for (int i = (int)m_materials.size() - 1; i >= 0; i--)
    {
        const std::string& texname = m_materials[i]->getTexFname();
        if (texname.size() == name.size() && texname == name)
            return m_materials[i];
    }
    return nullptr;
}

Material* MaterialManager::getMaterial(const std::string& fname, bool is_full_path, bool make_permanent,
                                       bool complain_if_not_found, bool strip_path)
{
    // An empty name yields the first material in the list as a stand-by and creates nothing.
    if (fname.empty())
        return m_materials.empty() ? nullptr : m_materials[0];

    const std::string key = strip_path ? StringUtils::getBasename(fname) : fname;
    if (Material* m = find(key))
        return m;

    // The look-up used the key, but the constructor gets the name as passed in, since it may need
    // the path to load the texture.
    Material* m = new Material(fname, (int)m_materials.size(), is_full_path, complain_if_not_found);
    m_materials.push_back(m);
    if (make_permanent)
        m_shared_material_index = (int)m_materials.size();
    return m;
}

Material* MaterialManager::getMaterialFor(video::ITexture* t, scene::IMeshBuffer*) const
{
    if (!t)
        return nullptr;
    // Entries are matched by file name alone, so the folder the texture was loaded from plays no
    // part.
    return find(StringUtils::getBasename(t->getName().getPath().c_str()));
}

bool MaterialManager::hasMaterial(const std::string& fname) const
{
    return find(StringUtils::getBasename(fname)) != nullptr;
}

int MaterialManager::addEntity(Material* m)
{
    // Ownership passes to the manager. The material counts as temporary until the boundary moves
    // past it, so popTempMaterial may delete it.
    m_materials.push_back(m);
    return (int)m_materials.size() - 1;
}

void MaterialManager::setAllMaterialFlags(video::ITexture* t, scene::IMeshBuffer* mb) const
{
    video::SMaterial& material = mb->getMaterial();
    if (Material* m = getMaterialFor(t, mb))
    {
        m->setMaterialProperties(&material, mb);
        return;
    }

    // A texture without entry still gets the player's filtering and the track's fog.
    TextureFiltering::applyPlayerFiltering(&material);
    material.ColorMaterial = video::ECM_DIFFUSE_AND_AMBIENT;
    // Without a running world or a track, the buffer keeps the fog flag it already had.
    if (World::m_world && World::m_world->getTrack())
        material.FogEnable = World::m_world->getTrack()->isFogEnabled();
    if (material.MaterialType == video::EMT_LIGHTMAP)
    {
        // This light map type also takes dynamic lighting into account, so the material colours
        // are set to white to avoid tinting the result.
        material.MaterialType = video::EMT_LIGHTMAP_LIGHTING;
        material.AmbientColor = material.DiffuseColor = material.EmissiveColor = material.SpecularColor =
            video::SColor(255, 255, 255, 255);
    }
}

void MaterialManager::setAllUntexturedMaterialFlags(scene::IMeshBuffer* mb) const
{
    video::SMaterial& material = mb->getMaterial();
    if (material.getTexture(0))
        return;
    // Black emissive and specular colours remove glow and highlights, leaving the vertex colours
    // to supply diffuse and ambient.
    material.EmissiveColor = video::SColor(255, 0, 0, 0);
    material.SpecularColor = video::SColor(255, 0, 0, 0);
    material.MaterialType = video::EMT_SOLID;
    material.ColorMaterial = video::ECM_DIFFUSE_AND_AMBIENT;
}

void MaterialManager::adjustForFog(video::ITexture* t, scene::IMeshBuffer* mb, scene::ISceneNode* parent,
                                   bool use_fog) const
{
    // A texture without an entry leaves the fog flags unchanged.
    if (Material* m = getMaterialFor(t, mb))
        m->adjustForFog(parent, &mb->getMaterial(), use_fog);
}
