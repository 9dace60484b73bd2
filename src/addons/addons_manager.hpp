// AddonsManager: the add-ons list and what is installed (not built yet).
#pragma once

class XMLNode;

/** The add-ons known from the add-ons server and those installed (one instance,
 *  `addons_manager`). Not built yet: the list stays empty. */
class AddonsManager
{
public:
    /** The state of the add-ons list: still loading, ready, or failed. */
    enum STATE_TYPE
    {
        STATE_INIT = 0,
        STATE_READY = 1,
        STATE_ERROR = 2
    };
    /** The state, read under the manager's lock. Not built yet: nothing is loading. */
    STATE_TYPE getState() const { return STATE_READY; }
    /** Marks as installed each add-on of the list whose kart or track was loaded from the
     *  add-ons directory. Not built yet: the list is empty. */
    void checkInstalledAddons() {}
    /** Fills the add-ons list from the root of an "addons.xml". Not built yet: reads nothing. */
    void initOnline(const XMLNode* /*xml*/) {}
};

/** The add-ons manager, or null before start-up has created it. */
extern AddonsManager* addons_manager;
