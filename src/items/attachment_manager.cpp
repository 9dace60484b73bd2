// AttachmentManager: loads and keeps the attachment models and icons.
#include "items/attachment_manager.hpp"

#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "utils/log.hpp"

// Builds two tables, one mesh and one icon per attachment type, from a fixed list of file names.
// Loading first releases the meshes held so far, then takes a reference of its own on each mesh it
// finds; the destructor gives those references back through the same release step. A missing file
// leaves a null entry, which the getters hand out as it stands.
AttachmentManager* attachment_manager = nullptr;

namespace
{
struct AttachmentFiles
{
    Attachment::AttachmentType type;
    const char* model;
    const char* icon;
};

// Rows may stand in any order because each names its type, but a type without a row would keep
// null entries.
const AttachmentFiles kFiles[] = {
    {Attachment::ATTACH_PARACHUTE, "parachute.b3d", "parachute-attach-icon.png"},
    {Attachment::ATTACH_BOMB, "bomb.b3d", "bomb-attach-icon.png"},
    {Attachment::ATTACH_ANVIL, "anchor.b3d", "anchor-attach-icon.png"},
    {Attachment::ATTACH_SWATTER, "swatter.b3d", "swatter-icon.png"},
    {Attachment::ATTACH_ZORVEK_SWATTER, "swatter_zorvek.b3d", "swatter-icon.png"},
    {Attachment::ATTACH_RESET, "reset-button.b3d", "reset-attach-icon.png"},
    {Attachment::ATTACH_BUBBLEGUM_SHIELD, "bubblegum_shield.b3d", "shield-icon.png"},
    {Attachment::ATTACH_ZORVEK_BUBBLEGUM_SHIELD, "bubblegum_shield_zorvek.b3d", "shield-icon.png"},
};
} // namespace

AttachmentManager::~AttachmentManager()
{
    dropMeshes();
}

void AttachmentManager::dropMeshes()
{
    for (irr::scene::IAnimatedMesh*& mesh : m_attachments)
    {
        if (!mesh)
            continue;
        // When only the engine's cache holds it besides us, it leaves the cache too.
        const bool last_use = mesh->getReferenceCount() == 2;
        // The count had to be read before this, because drop() deletes an object when its last
        // reference goes.
        mesh->drop();
        if (last_use && irr_driver)
            irr_driver->removeMeshFromCache(mesh);
        // Cleared so that the next call, such as the one from the destructor, does not drop the
        // same reference twice.
        mesh = nullptr;
    }
}

void AttachmentManager::loadModels()
{
    // A second load (after a video-mode change) replaces the meshes of the old device.
    dropMeshes();
    for (const AttachmentFiles& f : kFiles)
    {
        const std::string model = file_manager ? file_manager->getModelFile(f.model) : std::string();
        irr::scene::IAnimatedMesh* mesh =
            model.empty() || !irr_driver ? nullptr : irr_driver->getAnimatedMesh(model);
        if (!mesh)
            Log::error("attachment", "Cannot load the attachment model '%s'.", f.model);
        else
            mesh->grab();
        m_attachments[f.type] = mesh;

        const std::string icon = file_manager ? file_manager->getModelFile(f.icon) : std::string();
        m_all_icons[f.type] =
            icon.empty() || !material_manager ? nullptr : material_manager->getMaterial(icon, true, true);
        if (!m_all_icons[f.type])
            Log::error("attachment", "Cannot load the attachment icon '%s'.", f.icon);
    }
}

void AttachmentManager::removeTextures() {}
