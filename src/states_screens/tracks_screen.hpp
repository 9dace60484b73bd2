// TracksScreen: the choice of a track (by group, or a random one) or of a grand prix.
#pragma once

#include "guiengine/screen.hpp"
#include "states_screens/track_selection_rules.hpp"

#include <string>

/**
 * The game master picks a grand prix (top ribbon, each item showing its tracks in turn) or a track
 * of the selected group (bottom ribbon) or the random item, which walks through the group's
 * unlocked tracks in shuffled order. A track opens the track info dialog, a grand prix its dialog;
 * locked ones only play the lock sound. The last track and group are remembered.
 */
class TracksScreen : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<TracksScreen>
{
public:
    TracksScreen();

    void loadedFromFile() override {}
    void beforeAddingWidget() override;
    void init() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;

    /** Refills the track ribbon for the selected group and shuffles the random queue. */
    void buildTrackList();
    /** Selects and focuses the track item with this code name (nothing when none has it). */
    void setFocusOnTrack(const std::string& code_name);
    /** The same on the grand-prix ribbon. */
    void setFocusOnGP(const std::string& code_name);

    const TrackSelectionRules::RandomTrackQueue& getRandomTrackQueue() const { return m_random_track_queue; }

private:
    /** Opens the track info dialog for the track, remembering the item to focus afterwards. */
    void openTrackDialog(const std::string& focus_item, const std::string& track_id, const char* context);

    TrackSelectionRules::RandomTrackQueue m_random_track_queue;
};
