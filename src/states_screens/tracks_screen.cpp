// TracksScreen: the choice of a track (by group, or a random one) or of a grand prix.
#include "states_screens/tracks_screen.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "io/file_manager.hpp"
#include "progression/grand_prix_data.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/race_manager.hpp"
#include "states_screens/dialogs/gp_info_dialog.hpp"
#include "states_screens/dialogs/track_info_dialog.hpp"
#include "states_screens/state_manager.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"
#include "utils/translation.hpp"

#include <cstdlib>
#include <iostream>

using namespace GUIEngine;
using namespace TrackSelectionRules;

namespace
{
// Without an unlock manager everything counts as unlocked. init() asks with a grand prix id and
// buildTrackList() with a track ident.
bool slotLocked(const std::string& feature)
{
    return unlock_manager && unlock_manager->getCurrentSlot()->isLocked(feature);
}

// Without a race manager the mode counts as a normal race, so init() still lists the grands prix.
// The plain int is what buildTrackList() hands on to trackItems().
int minorMode()
{
    return race_manager ? (int)race_manager->getMinorMode() : (int)RaceManager::MINOR_MODE_NORMAL_RACE;
}
} // namespace

TracksScreen::TracksScreen() : Screen("tracks.qvrgui", true) {}

void TracksScreen::beforeAddingWidget()
{
    Screen::init();
    RibbonWidget* tabs = getWidget<RibbonWidget>("trackgroups");
    if (tabs && track_manager)
    {
        // Clearing first keeps the tabs from doubling when this runs a second time.
        tabs->clearAllChildren();
        const std::vector<std::string>& groups = track_manager->getAllTrackGroups();
        // One group gives one tab; two groups give three, with "All" in front of them.
        if (groups.size() >= 2)
            tabs->addTextChild(_("All").c_str(), ALL_TRACK_GROUPS_ID);
        // Only the label is translated. The tab id stays the raw group name, because
        // buildTrackList() passes it to getTracksInGroup().
        for (const std::string& g : groups)
            tabs->addTextChild(_(g).c_str(), g);
    }
    DynamicRibbonWidget* tracks = getWidget<DynamicRibbonWidget>("tracks");
    // The hint counts the tracks of the whole manager, whatever group is selected later.
    if (tracks && track_manager)
        tracks->setItemCountHint((int)track_manager->getNumberOfTracks());
}

// The order of the steps matters: a tab must be selected before buildTrackList() reads it, and the
// track ribbon must be filled before the last track can be selected in it.
void TracksScreen::init()
{
    DynamicRibbonWidget* gps = getWidget<DynamicRibbonWidget>("gps");
    DynamicRibbonWidget* tracks = getWidget<DynamicRibbonWidget>("tracks");
    RibbonWidget* tabs = getWidget<RibbonWidget>("trackgroups");
    // All three widgets are checked before one of them is touched, so an incomplete screen file
    // leaves no half-filled screen.
    if (!gps || !tracks || !tabs)
    {
        std::cerr << "[TracksScreen] The screen file lacks \"gps\", \"tracks\" or \"trackgroups\".\n";
        return;
    }

    // An egg hunt offers no grand prix: its row stays empty under its heading.
    gps->clearItems();
    if (minorMode() != RaceManager::MINOR_MODE_EASTER_EGG && grand_prix_manager)
    {
        for (unsigned int i = 0; i < grand_prix_manager->getNumberOfGrandPrix(); i++)
        {
            const GrandPrixData* gp = grand_prix_manager->getGrandPrixByIndex(i);
            if (!gp)
                continue;
            // The look-up passed in gives an empty string for a track that the manager does not
            // find, so grandPrixImages() must cope with empty file names.
            std::vector<std::string> images = grandPrixImages(
                gp->getTrackNames(),
                [](const std::string& id) {
                    const Track* t = track_manager ? track_manager->getTrack(id) : nullptr;
                    return t ? t->getScreenshotFile() : std::string();
                },
                gp->getId());
            // The help picture is named relative to the data folder; the items use full paths.
            for (std::string& image : images)
                if (image == "gui/main_help.png" && file_manager)
                    image = file_manager->getDataDir() + image;
            // Locked grands prix share the id "locked" in place of their own. eventCallback()
            // recognises them by it, and so cannot tell which one was clicked.
            if (slotLocked(gp->getId()))
                gps->addAnimatedItem(_("Locked!"), "locked", images, 1.5f, BADGE_LOCK | BADGE_CUP,
                                     IconButtonWidget::ICON_PATH_ABSOLUTE);
            else
                gps->addAnimatedItem(TranslationCalls::reorder(gp->getName()), gp->getId(), images, 1.5f,
                                     BADGE_CUP, IconButtonWidget::ICON_PATH_ABSOLUTE);
        }
    }
    // This also runs when the row stayed empty, so that the display follows the clearItems()
    // above.
    gps->updateItemDisplay();

    tabs->select(UserConfigParams::m_last_used_track_group, 0);
    buildTrackList();

    // The message stays set in the driver until it is unset below. Left standing, it would name
    // the last track for texture errors that have nothing to do with it.
    if (irr_driver)
        irr_driver->setTextureErrorMessage("While loading screenshot in track screen for last track '%s':",
                                           UserConfigParams::m_last_track);
    // The last track may be absent from the ribbon, for instance when it belongs to another group;
    // then the first item is selected instead.
    if (!tracks->setSelection(std::string(UserConfigParams::m_last_track), 0, true, false))
        tracks->setSelection(0, 0, true, false);
    if (irr_driver)
        irr_driver->unsetTextureErrorMessage();
}

// Works in three stages: collect the tracks of the selected group, describe them as plain
// TrackEntry values, and let trackItems() decide which items appear. trackItems() also fills the
// queue for the random item.
void TracksScreen::buildTrackList()
{
    DynamicRibbonWidget* tracks = getWidget<DynamicRibbonWidget>("tracks");
    RibbonWidget* tabs = getWidget<RibbonWidget>("trackgroups");
    if (!tracks || !tabs)
        return;
    tracks->clearItems();

    std::vector<const Track*> list;
    if (track_manager)
    {
        const std::string& group = tabs->getSelectionIDString(0);
        // The "All" id is no group name, so it walks over the track indices instead of asking for
        // a group.
        if (group == ALL_TRACK_GROUPS_ID)
        {
            for (unsigned int i = 0; i < track_manager->getNumberOfTracks(); i++)
                list.push_back(track_manager->getTrack(i));
        }
        else
        {
            for (int i : track_manager->getTracksInGroup(group))
                list.push_back(track_manager->getTrack((unsigned int)i));
        }
    }
    // entries[i] must describe list[i], since item.entry is used below as an index into list.
    // Skipping a track in this loop would shift the later items to wrong tracks.
    std::vector<TrackEntry> entries;
    for (const Track* t : list)
    {
        TrackEntry e;
        e.id = t->getIdent();
        e.arena = t->isArena();
        e.soccer = t->isSoccer();
        e.internal = t->isInternal();
        e.has_eggs = t->hasEasterEggs();
        // The lock state is looked up here, so trackItems() gets it as a plain value.
        e.locked = slotLocked(t->getIdent());
        entries.push_back(e);
    }
    std::vector<std::string> queue;
    for (const TrackItem& item : trackItems(entries, minorMode(), &queue))
    {
        // A negative entry stands for the random item, which has no track. It must be handled
        // before list is indexed, because -1 cast to size_t becomes a huge index.
        if (item.entry < 0)
        {
            tracks->addItem(_("Random Track"), RANDOM_TRACK_ID, "/gui/track_random.png", 0,
                            IconButtonWidget::ICON_PATH_RELATIVE);
            continue;
        }
        const Track* t = list[(size_t)item.entry];
        // A locked track still shows its screenshot, but its item carries the shared locked id, so
        // a click on it cannot open the dialog.
        if (item.code == LOCKED_TRACK_ID)
            tracks->addItem(_("Locked : solve active challenges to gain access to more!"), LOCKED_TRACK_ID,
                            t->getScreenshotFile(), BADGE_LOCK, IconButtonWidget::ICON_PATH_ABSOLUTE);
        else
            tracks->addItem(TranslationCalls::reorder(t->getName()), t->getIdent(), t->getScreenshotFile(), 0,
                            IconButtonWidget::ICON_PATH_ABSOLUTE);
    }
    tracks->updateItemDisplay();
    // The queue is rebuilt with each refill, so changing the group also changes what the random
    // item can draw. std::rand follows whatever seed the program has set.
    m_random_track_queue.rebuild(queue, [] { return std::rand(); });
}

// For a plain click both ids are the same. For the random item, focus_item is RANDOM_TRACK_ID
// while track_id is the track drawn from the queue.
void TracksScreen::openTrackDialog(const std::string& focus_item, const std::string& track_id, const char* context)
{
    Track* track = track_manager ? track_manager->getTrack(track_id) : nullptr;
    if (!track)
        return;
    // Stays null without a driver, and the dialog is then opened with a null screenshot.
    irr::video::ITexture* screenshot = nullptr;
    if (irr_driver)
    {
        irr_driver->setTextureErrorMessage(context, track->getFilename());
        screenshot = irr_driver->getTexture(track->getScreenshotFile());
        irr_driver->unsetTextureErrorMessage();
    }
    // The pointer is not kept, so this screen never deletes the dialog itself.
    new TrackInfoDialog(focus_item, track_id, TranslationCalls::reorder(track->getName()), screenshot, 0.8f, 0.7f);
}

// The widget name picks the branch; a name not listed here is ignored.
void TracksScreen::eventCallback(Widget* widget, const std::string& name, const int)
{
    if (name == "tracks")
    {
        DynamicRibbonWidget* tracks = dynamic_cast<DynamicRibbonWidget*>(widget);
        if (!tracks)
            return;
        const std::string selection = tracks->getSelectionIDString(0);
        if (UserConfigParams::logGUI())
            std::cout << "Clicked on track " << selection << std::endl;
        // Stored before the kind of item is known, so the random and locked ids are remembered
        // too, and init() looks for them like for a track.
        UserConfigParams::m_last_track = selection;
        if (selection == RANDOM_TRACK_ID)
        {
            // The queue is empty when trackItems() put no track into it; the click then does
            // nothing.
            if (m_random_track_queue.empty())
                return;
            const std::string id = m_random_track_queue.next();
            openTrackDialog(RANDOM_TRACK_ID, id, "While loading screenshot for track '%s':");
        }
        else if (selection == LOCKED_TRACK_ID)
        {
            if (unlock_manager)
                unlock_manager->playLockSound();
        }
        else if (selection != RibbonWidget::NO_ITEM_ID && !selection.empty())
        {
            openTrackDialog(selection, selection, "While loading screenshot for track '%s'");
        }
    }
    else if (name == "gps")
    {
        DynamicRibbonWidget* gps = dynamic_cast<DynamicRibbonWidget*>(widget);
        if (!gps)
            return;
        const std::string selection = gps->getSelectionIDString(0);
        // Must stay the same text as the id that init() gives to locked grands prix.
        if (selection == "locked")
        {
            if (unlock_manager)
                unlock_manager->playLockSound();
        }
        else if (!selection.empty() && selection != RibbonWidget::NO_ITEM_ID && grand_prix_manager &&
                 grand_prix_manager->getGrandPrix(selection))
        {
            // Only a known grand prix opens the dialog (it would close itself at once otherwise).
            new GPInfoDialog(selection, 0.8f, 0.7f);
        }
    }
    else if (name == "trackgroups")
    {
        // Remembered for the next init(). Unlike there, the last track is not selected again after
        // the refill.
        if (RibbonWidget* tabs = getWidget<RibbonWidget>("trackgroups"))
            UserConfigParams::m_last_used_track_group = tabs->getSelectionIDString(0);
        buildTrackList();
    }
    else if (name == "back")
    {
        StateManager::get()->escapePressed();
    }
}

// Finds items of the selected group alone, as the ribbon holds no others. A locked track is not
// found by its ident, because its item has the locked id.
void TracksScreen::setFocusOnTrack(const std::string& code_name)
{
    if (DynamicRibbonWidget* tracks = getWidget<DynamicRibbonWidget>("tracks"))
        tracks->setSelection(code_name, 0, true, false);
}

void TracksScreen::setFocusOnGP(const std::string& code_name)
{
    if (DynamicRibbonWidget* gps = getWidget<DynamicRibbonWidget>("gps"))
        gps->setSelection(code_name, 0, true, false);
}
