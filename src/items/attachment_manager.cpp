// AttachmentManager: not built yet; the calls the graphics driver makes do nothing so far.
#include "items/attachment_manager.hpp"

AttachmentManager* attachment_manager = nullptr;

void AttachmentManager::removeTextures()
{
}

void AttachmentManager::loadModels()
{
}
