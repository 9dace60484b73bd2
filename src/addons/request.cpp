// Request: the icon notification of a finished download.
#include "addons/request.hpp"

#include "addons/addon.hpp"

void Request::notifyAddon()
{
    if (m_addon)
        m_addon->setIconReady();
}
