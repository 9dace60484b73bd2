// AttachmentManager: the meshes and icons of the attachments a kart can carry (not built yet).
#pragma once

/** Not built yet: only what the graphics driver calls when it replaces its device. */
class AttachmentManager
{
public:
    /** Nothing to release: the attachment meshes stay in the engine's cache. */
    void removeTextures();
    /** Loads the attachment meshes and icons. */
    void loadModels();
};

extern AttachmentManager* attachment_manager;
