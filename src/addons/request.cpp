// Request: the icon notification of a finished download.
#include "addons/request.hpp"

#include "addons/addon.hpp"
#include "addons/addons_manager.hpp"

void Request::notifyAddon()
{
    if (m_addon == nullptr)
        return;
    // The record lives in the manager's list, which the menus read under its lock.
    if (addons_manager)
        addons_manager->getAddonsList().lock();
    m_addon->setIconReady();
    if (addons_manager)
        addons_manager->getAddonsList().unlock();
}
