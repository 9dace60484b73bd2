// ArenasScreen: the choice of a battle arena or of a soccer field.
#include "states_screens/arenas_screen.hpp"

#include "audio/sfx_manager.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "progression/game_slot.hpp"
#include "progression/unlock_manager.hpp"
#include "race/race_manager.hpp"
#include "states_screens/dialogs/track_info_dialog.hpp"
#include "states_screens/state_manager.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"
#include "utils/translation.hpp"

#include <cstdlib>
#include <iostream>

using namespace GUIEngine;

// Fills a ribbon with the arenas or soccer fields of the selected group tab and turns a click on
// an item into a track info dialog. beforeAddingWidget creates the tabs, init fills the ribbon
// through buildTrackList, and a tab change fills it again. eventCallback tells items apart by code
// name: the random item goes through randomCandidates and pickRandom, a locked one plays a sound,
// and another is looked up by its ident. The choice between soccer and battle is not stored but
// asked from the race manager whenever it is needed.
const char* const ArenasScreen::ALL_ARENA_GROUPS_ID = "all";

namespace
{
bool soccerKind()
{
    // Without a race manager the screen falls back to battle arenas.
    return race_manager && race_manager->isSoccerMode();
}

bool isCandidate(const Track* track, bool soccer)
{
    // The null test comes first, so a caller can pass the result of getTrack unchecked.
    return track && (soccer ? track->isSoccer() : track->isArena());
}

bool slotLocked(const std::string& id)
{
    return unlock_manager && unlock_manager->getCurrentSlot()->isLocked(id);
}
} // namespace

ArenasScreen::ArenasScreen() : Screen("arenas.qvrgui", true) {}

ArenasScreen::~ArenasScreen() = default;

void ArenasScreen::beforeAddingWidget()
{
    const bool soccer = soccerKind();
    RibbonWidget* tabs = getWidget<RibbonWidget>("trackgroups");
    if (tabs && track_manager)
    {
        // The old tabs go first, otherwise a second call would add the groups again beside them.
        tabs->clearAllChildren();
        const std::vector<std::string>& groups =
            soccer ? track_manager->getAllSoccerArenaGroups() : track_manager->getAllArenaGroups();
        // With fewer than two groups there is nothing to combine, so the "All" tab is left out.
        if (groups.size() >= 2)
            tabs->addTextChild(_("All").c_str(), ALL_ARENA_GROUPS_ID);
        // The label is translated but the id stays the raw group name, because buildTrackList
        // hands that id back to the track manager.
        for (const std::string& group : groups)
            tabs->addTextChild(_(group.c_str()).c_str(), group);
    }
    DynamicRibbonWidget* tracks = getWidget<DynamicRibbonWidget>("tracks");
    if (tracks && track_manager)
    {
        int count = 0;
        // Adds 1 per matching track, whatever its group and whether or not it is locked. The
        // random item is not part of the count.
        for (unsigned int i = 0; i < track_manager->getNumberOfTracks(); i++)
            count += isCandidate(track_manager->getTrack(i), soccer);
        tracks->setItemCountHint(count);
    }
}

void ArenasScreen::init()
{
    Screen::init();
    // The ribbon has to be filled before its first item can be selected below.
    buildTrackList();
    DynamicRibbonWidget* tracks = getWidget<DynamicRibbonWidget>("tracks");
    if (tracks)
        tracks->setSelection(0, 0, true, false);
}

void ArenasScreen::buildTrackList()
{
    DynamicRibbonWidget* tracks = getWidget<DynamicRibbonWidget>("tracks");
    RibbonWidget* tabs = getWidget<RibbonWidget>("trackgroups");
    if (!tracks || !tabs)
    {
        std::cerr << "[ArenasScreen] The screen file lacks \"tracks\" or \"trackgroups\".\n";
        return;
    }
    tracks->clearItems();
    const bool soccer = soccerKind();
    std::vector<int> list;
    if (track_manager)
    {
        const std::string group = tabs->getSelectionIDString(0);
        if (group == ALL_ARENA_GROUPS_ID)
        {
            // Takes the index of every track, of either kind; the isCandidate test below sorts out
            // those that do not fit.
            for (unsigned int i = 0; i < track_manager->getNumberOfTracks(); i++)
                list.push_back((int)i);
        }
        else
        {
            list = soccer ? track_manager->getSoccerArenasInGroup(group) : track_manager->getArenasInGroup(group);
        }
    }
    // Without a track manager the list is still empty, so the loop body never uses the null
    // pointer.
    for (int index : list)
    {
        const Track* track = track_manager->getTrack((unsigned int)index);
        if (!isCandidate(track, soccer))
            continue;
        // Locked arenas share the code name "locked", so a click cannot tell which one was meant,
        // and the label hides the name while the screenshot stays visible.
        if (slotLocked(track->getIdent()))
            tracks->addItem(_("Locked : solve active challenges to gain access to more!"), "locked",
                            track->getScreenshotFile(), BADGE_LOCK, IconButtonWidget::ICON_PATH_ABSOLUTE);
        else
            tracks->addItem(track->getName(), track->getIdent(), track->getScreenshotFile(), 0,
                            IconButtonWidget::ICON_PATH_ABSOLUTE);
    }
    // Added after the loop so that it comes last, and present even when the group has no arena.
    // Its picture path is relative, unlike the absolute screenshot paths above.
    tracks->addItem(_("Random Arena"), "random_track", "/gui/track_random.png", 0,
                    IconButtonWidget::ICON_PATH_RELATIVE);
    tracks->updateItemDisplay();
}

std::vector<int> ArenasScreen::randomCandidates(const std::string& tab, bool soccer)
{
    std::vector<int> candidates;
    if (!track_manager)
        return candidates;
    auto members = [&](const std::string& group)
    { return soccer ? track_manager->getSoccerArenasInGroup(group) : track_manager->getArenasInGroup(group); };
    if (tab == ALL_ARENA_GROUPS_ID)
    {
        const std::vector<std::string>& groups =
            soccer ? track_manager->getAllSoccerArenaGroups() : track_manager->getAllArenaGroups();
        // Duplicates are kept: a track that belongs to two groups takes two places in the list and
        // is twice as likely to be drawn.
        for (const std::string& group : groups)
            for (int index : members(group))
                candidates.push_back(index);
    }
    else
    {
        candidates = members(tab);
    }
    return candidates;
}

int ArenasScreen::pickRandom(const std::vector<int>& candidates, const std::function<int()>& random)
{
    // This test also protects the modulo below from a division by zero.
    if (candidates.empty())
        return -1;
    const int r = random();
    // The remainder keeps the position inside the list: with 3 candidates, a draw of 7 picks
    // position 1 and a draw of -5 picks position 2.
    return candidates[(size_t)((r < 0 ? -r : r) % (int)candidates.size())];
}

void ArenasScreen::openTrackDialog(const std::string& focus_item, int track_index)
{
    Track* track = track_manager ? track_manager->getTrack((unsigned int)track_index) : nullptr;
    if (!track)
        return;
    irr::video::ITexture* screenshot = nullptr;
    if (irr_driver)
    {
        // The message names the arena if loading its texture fails. It is withdrawn right after
        // the load so that it does not turn up with an unrelated texture.
        irr_driver->setTextureErrorMessage("While loading screenshot for arena '%s':", track->getFilename());
        screenshot = irr_driver->getTexture(track->getScreenshotFile());
        irr_driver->unsetTextureErrorMessage();
    }
    new TrackInfoDialog(focus_item, track->getIdent(), track->getName(), screenshot, 0.8f, 0.7f);
}

void ArenasScreen::eventCallback(Widget* widget, const std::string& name, const int)
{
    if (name == "tracks")
    {
        DynamicRibbonWidget* tracks = dynamic_cast<DynamicRibbonWidget*>(widget);
        if (!tracks)
            return;
        const std::string selection = tracks->getSelectionIDString(0);
        if (UserConfigParams::logGUI())
            std::cout << "Clicked on arena " << selection << std::endl;
        if (selection == "random_track")
        {
            RibbonWidget* tabs = getWidget<RibbonWidget>("trackgroups");
            const std::string tab = tabs ? tabs->getSelectionIDString(0) : std::string(ALL_ARENA_GROUPS_ID);
            // The draw follows the tab selected at the time of the click, and a new one is made
            // for each click.
            const int index = pickRandom(randomCandidates(tab, soccerKind()), [] { return std::rand(); });
            if (index < 0)
            {
                // Nothing to draw from: say so instead of opening anything.
                if (sfx_manager)
                    sfx_manager->quickSound("anvil");
                return;
            }
            // Passes the random item's code name rather than the drawn track's, so the focus
            // afterwards goes to the item that was clicked.
            openTrackDialog("random_track", index);
        }
        else if (selection == "locked")
        {
            if (unlock_manager)
                unlock_manager->playLockSound();
        }
        else if (selection != RibbonWidget::NO_ITEM_ID && !selection.empty())
        {
            if (track_manager)
                for (unsigned int i = 0; i < track_manager->getNumberOfTracks(); i++)
                    if (track_manager->getTrack(i)->getIdent() == selection)
                        openTrackDialog(selection, (int)i);
        }
    }
    else if (name == "trackgroups")
    {
        // The tab's new selection is not passed on: buildTrackList reads it from the widget
        // itself.
        buildTrackList();
    }
    else if (name == "back")
    {
        StateManager::get()->escapePressed();
    }
}

void ArenasScreen::setFocusOnTrack(const std::string& code_name)
{
    if (DynamicRibbonWidget* tracks = getWidget<DynamicRibbonWidget>("tracks"))
        tracks->setSelection(code_name, 0, true, false);
}
