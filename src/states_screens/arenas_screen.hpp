// ArenasScreen: the choice of a battle arena or, for soccer, of a field (by group, or a random one).
#pragma once

#include "guiengine/screen.hpp"

#include <functional>
#include <string>
#include <vector>

/**
 * The game master picks the arena of a three-strikes battle or the field of a soccer match from
 * the arenas (or fields) of the selected group, or the random item at the end. Choosing one opens
 * the track info dialog, which starts the match. Locked arenas are listed but only play the lock
 * sound. Nothing is remembered between visits.
 */
class ArenasScreen : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<ArenasScreen>
{
public:
    /** Code name of the tab that shows every group. */
    static const char* const ALL_ARENA_GROUPS_ID;

    ArenasScreen();
    ~ArenasScreen() override;

    void loadedFromFile() override {}
    void beforeAddingWidget() override;
    void init() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;

    /** Refills the ribbon with the arenas (or fields) of the selected group and the random item. */
    void buildTrackList();
    /** Selects and focuses the item with this code name for player 0. */
    void setFocusOnTrack(const std::string& code_name);

    /** The track indices the random item draws from: every member of every group for the "all"
     *  tab (a track in several groups once per group), else the members of that group. */
    static std::vector<int> randomCandidates(const std::string& tab, bool soccer);
    /** The candidate drawn with `random` (the C library's rand in the game); -1 when there is
     *  none to draw from. */
    static int pickRandom(const std::vector<int>& candidates, const std::function<int()>& random);

private:
    /** Opens the track info dialog for a track, with the item to focus afterwards. */
    void openTrackDialog(const std::string& focus_item, int track_index);
};
