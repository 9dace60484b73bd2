// MaterialManager: not built yet; the calls the graphics driver makes do nothing so far.
#include "graphics/material_manager.hpp"

MaterialManager* material_manager = nullptr;

void MaterialManager::loadMaterial()
{
}

void MaterialManager::addSharedMaterial(const std::string& /*filename*/)
{
}

void MaterialManager::setAllMaterialFlags(irr::video::ITexture* /*texture*/, irr::scene::IMeshBuffer* /*mb*/)
{
}

void MaterialManager::setAllUntexturedMaterialFlags(irr::scene::IMeshBuffer* /*mb*/)
{
}
