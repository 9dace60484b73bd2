// RaceResultGUI: the screen after a race: the animated result table, the highscores or the soccer
// result, and the buttons that lead on.
#pragma once

#include "guiengine/screen.hpp"
#include "states_screens/dialogs/message_dialog.hpp"
#include "states_screens/race_gui_base.hpp"
#include "states_screens/state_manager.hpp"

#include <irrlicht.h>

#include <string>
#include <utility>
#include <vector>

class SFXBase;
namespace GUIEngine
{
class IconButtonWidget;
}

/**
 * The screen that follows every race: at once the world's race display (the world puts it in
 * place of its own display when the race ends) and a screen pushed over the race, which keeps
 * running behind it. The table of finishers scrolls in row by row (states 0 and 1); a grand prix
 * adds the standings, the points count-up and the re-sort (states 2 to 4); in state 5 the buttons
 * "top", "middle" and "bottom" lead to a new race set-up, a restart or the menu. Fire and Escape
 * end the current state of the animation.
 *
 * One instance for the whole run; `init` rebuilds the table from the current world each time the
 * screen is pushed.
 */
class RaceResultGUI : public RaceGUIBase,
                      public GUIEngine::Screen,
                      public GUIEngine::ScreenSingleton<RaceResultGUI>,
                      public MessageDialog::IConfirmDialogListener
{
public:
    /** One row of the table: one kart. */
    struct RowInfo
    {
        float m_scroll_start = 0.0f;
        float m_pos_x = 0.0f;
        float m_pos_y = 0.0f;
        bool m_is_local_player = false;
        float m_swap_radius = 0.0f;
        float m_swap_centre = 0.0f;
        irr::core::stringw m_display_name;
        float m_gained_points = 0.0f;
        int m_total_points = 0;
        float m_shown_points = 0.0f;
        irr::video::ITexture* m_icon_texture = nullptr;
        irr::core::stringw m_time_text;
    };

    /** The states of the table's animation. */
    enum AnimState
    {
        RR_INIT = 0,
        RR_RACE_RESULT = 1,
        RR_OLD_GP_RESULTS = 2,
        RR_INCREASE_POINTS = 3,
        RR_RESORT_TABLE = 4,
        RR_WAIT_TILL_END = 5
    };

    RaceResultGUI();
    ~RaceResultGUI() override;

    // ---- the race display ----
    /** Advances the animation and draws the table, the soccer result or the highscores. */
    void renderGlobal(float dt) override;
    irr::core::dimension2du getMiniMapSize() const override { return irr::core::dimension2du(0, 0); }
    /** The result screen shows no messages. */
    void clearAllMessages() override {}
    /** Messages posted while the results are up (a kart driving on, a screenshot) are dropped:
     *  nothing here would show or age them, and the queue would grow for as long as the screen
     *  stays. */
    void addMessage(const irr::core::stringw&, const AbstractKart*, float, const irr::video::SColor&, bool,
                    bool) override
    {
    }

    // ---- the screen ----
    void loadedFromFile() override {}
    /** Lays the table out from the finished race, hides the buttons, stops the music and plays the
     *  finish sound. */
    void init() override;
    void tearDown() override;
    /** Escape ends the current animation state; the screen stays. */
    bool onEscapePressed() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;
    /** The frame: the animation, then the summary music once the finish sound ended. */
    void onUpdate(float dt) override;
    /** Fire during the animation ends its current state (consumed); any other action, and fire
     *  while the buttons wait, goes on. */
    bool filterActions(PlayerAction action, int device_id, const unsigned int value, Input::InputType type,
                       int player_id) override;

    /** The player confirmed aborting the grand prix: the dialog closes and the menus follow. */
    void onConfirm() override;

    // ---- called by the world and the finished players ----
    void clearHighscores();
    /** The best highscore a local player made in this race (rank counted from 1). */
    void setHighscore(const std::string& kart, StateManager::ActivePlayer* player, int rank, int time);
    /** Ends the current animation state on the next frame. */
    void nextPhase() { m_phase_time = 9999.0f; }

    /** Shows the buttons for the next step (the animation reached its last state). */
    void enableAllButtons();

    // ---- read access (tests) ----
    int getAnimState() const { return m_anim_state; }
    float getPhaseTime() const { return m_phase_time; }
    const std::vector<RowInfo>& getRows() const { return m_rows; }
    int getNewHighscoreRank() const { return m_new_highscore_rank; }
    unsigned int getRowHeight() const { return m_row_height; }
    unsigned int getTableX() const { return m_table_x; }
    unsigned int getTableY() const { return m_table_y; }
    int getIconSize() const { return m_icon_size; }
    float getScrollTotalTime() const { return m_scroll_total_time; }
    /** The first `length` - 15 windows of a long name scroll by one character every 0.4 s; a name
     *  of at most 15 characters is shown whole. */
    static irr::core::stringw scrolledName(const irr::core::stringw& name, float phase_time);
    /** Where a highscore's time starts: 180 pixels right of its name at `name_x`, or further right
     *  when the widest name of the table (`names_width`, with the gap after it) needs more; moved
     *  left when a time `time_width` wide would run past the right edge of a screen `screen_width`
     *  wide (keeping a margin of 1 %), but never onto the names. */
    static int highscoreTimeX(int name_x, int names_width, int time_width, int screen_width);
    /** The part [first, end) of a grand prix of `num_tracks` races shown in the progress column
     *  after race `current` (0-based): all of them up to five, else the previous race, this one
     *  and the next three, kept inside the list. */
    static std::pair<int, int> gpProgressWindow(int num_tracks, int current);
    /** The progress pictures shown now (empty outside state 5 of a grand prix). */
    const std::vector<GUIEngine::IconButtonWidget*>& getGPProgressWidgets() const { return m_gp_progress_widgets; }

private:
    void determineTableLayout();
    /** Prints the table's rows and the highscore panel to the GUI log. */
    void logTable() const;
    void displayOneEntry(unsigned int x, unsigned int y, unsigned int n);
    void displayHighScores();
    void displaySoccerResults();
    /** Prepares the standings rows: old ranks, points before and of this race, the re-sort. */
    void determineGPLayout();
    /** Adds the column of track pictures of the grand prix, races driven with a check badge. */
    void enableGPProgress();
    /** Draws the title of the progress column. */
    void displayGPProgress();
    /** Removes and deletes the progress pictures this screen added (and only those). */
    void cleanupGPProgress();
    /** The ids of the challenges completed since their reward was last shown (the current
     *  player's game slot); their unlock scene follows this screen. */
    std::vector<std::string> recentlyCompletedChallenges() const;
    /** Leaves the finished race for the main menu (the game's first screen). */
    void backToMenu();
    /** Leaves for the rewards of the completed challenges: the unlock scene, or the end
     *  cutscene when the last challenge of the story was among them. */
    void showRewards(int player_id);

    float m_phase_time = 0.0f;
    int m_anim_state = RR_INIT;
    std::vector<RowInfo> m_rows;
    float m_row_delay = 0.1f;
    float m_row_scroll_time = 0.2f;
    float m_resort_time = 1.0f;
    float m_points_count_time = 1.0f;
    float m_scroll_total_time = 0.0f;
    unsigned int m_row_height = 0;
    int m_icon_size = 27;
    unsigned int m_name_width = 0;
    unsigned int m_time_width = 0;
    unsigned int m_gained_points_width = 0;
    unsigned int m_table_x = 0;
    unsigned int m_table_y = 0;
    unsigned int m_column_gap = 20;
    unsigned int m_gp_progress_x = 0;
    irr::gui::IGUIFont* m_table_font = nullptr;
    bool m_gp_order_changed = false;
    bool m_saved_monospace = false;
    SFXBase* m_finish_sfx = nullptr;
    std::string m_new_highscore_kart;
    StateManager::ActivePlayer* m_new_highscore_player = nullptr;
    int m_new_highscore_rank = 0;
    int m_new_highscore_time = -1;
    unsigned int m_total_points_width = 0;
    /** The summary music, looked up once per showing (a missing file is reported once). */
    bool m_music_looked_up = false;
    MusicInformation* m_summary_music = nullptr;
    /** The progress pictures, kept apart: their ids are track ids, which may equal the ids of the
     *  screen's own widgets, so they are never looked up by id. */
    std::vector<GUIEngine::IconButtonWidget*> m_gp_progress_widgets;
};
