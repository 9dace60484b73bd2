// AttachmentManager: the meshes and icons of the attachments a kart can carry.
#pragma once

#include "items/attachment.hpp"
#include "utils/no_copy.hpp"

#include <irrlicht.h>

class Material;

/** Holds one model and one icon per attachment type for the whole run (`attachment_manager`). */
class AttachmentManager : public NoCopy
{
public:
    AttachmentManager() = default;
    /** Drops the reference on each mesh; a mesh only the engine's cache still holds leaves it. */
    ~AttachmentManager();
    /** Loads every attachment model and icon by its fixed file name. Missing files leave that
     *  type without a mesh or icon (reported in the log). */
    void loadModels();
    /** Nothing to release: the meshes stay referenced until the manager goes. */
    void removeTextures();

    irr::scene::IAnimatedMesh* getMesh(Attachment::AttachmentType type) const
    {
        return type < Attachment::ATTACH_MAX ? m_attachments[type] : nullptr;
    }
    Material* getIcon(Attachment::AttachmentType type) const
    {
        return type < Attachment::ATTACH_MAX ? m_all_icons[type] : nullptr;
    }

private:
    /** Drops the meshes held so far. */
    void dropMeshes();

    irr::scene::IAnimatedMesh* m_attachments[Attachment::ATTACH_MAX] = {};
    Material* m_all_icons[Attachment::ATTACH_MAX] = {};
};

extern AttachmentManager* attachment_manager;
