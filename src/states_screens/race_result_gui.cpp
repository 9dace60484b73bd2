// RaceResultGUI: the result table and its animation, the highscores, the soccer result and the
// buttons after a race.
#include "states_screens/race_result_gui.hpp"

#include "audio/music_manager.hpp"
#include "audio/sfx_base.hpp"
#include "audio/sfx_manager.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/scalable_font.hpp"
#include "guiengine/widget.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "io/file_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "progression/challenge_data.hpp"
#include "progression/game_slot.hpp"
#include "progression/grand_prix_data.hpp"
#include "progression/highscores.hpp"
#include "progression/unlock_manager.hpp"
#include "race/cutscene_world.hpp"
#include "race/demo_world.hpp"
#include "race/overworld.hpp"
#include "race/race_manager.hpp"
#include "race/soccer_world.hpp"
#include "race/world.hpp"
#include "race/world_with_rank.hpp"
#include "states_screens/feature_unlocked.hpp"
#include "states_screens/grand_prix_end.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "states_screens/race_gui_draw.hpp"
#include "states_screens/race_setup_screen.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <iostream>
#include <cmath>
#include <cstdio>
#include <exception>

using namespace irr;
using RaceGUIDraw::text;

namespace
{
// Shows the end of a race as a sequence of states that renderGlobal steps through, driven by
// onUpdate: rows scroll in, a grand prix then swaps them for the standings, counts up points and
// re-sorts, and at the end the buttons appear. init fills m_rows from the world through
// determineTableLayout, and determineGPLayout refills them for the standings; these rows and
// m_phase_time are what the drawing methods work from. eventCallback and onConfirm then end,
// repeat or continue the race, or show the rewards. The grand prix pictures are widgets made by
// hand, so the buttons' ways out remove them before the screen goes.
const video::SColor WHITE(255, 255, 255, 255);
const video::SColor RED(255, 255, 0, 0);

// Gives null for a missing font as well as for one of another class, so callers test the result
// before they use it.
gui::ScalableFont* scalable(gui::IGUIFont* font)
{
    return dynamic_cast<gui::ScalableFont*>(font);
}

/** The number right-aligned in at least three characters. */
core::stringw padded(int value, const char* prefix = "")
{
    char buffer[32];
    // With the prefix "+", 7 becomes "+  7" and 12 becomes "+ 12": the digits end in the same
    // column as long as the number has at most three characters.
    std::snprintf(buffer, sizeof(buffer), "%s%3d", prefix, value);
    return RaceGUIDraw::widen(buffer);
}

/** The finished race is deleted under this screen (the world does not own the screen). */
void deleteFinishedWorld()
{
    // The pointer is cleared along with the object because the drawing methods here test
    // World::m_world before they use it.
    delete World::m_world;
    World::m_world = nullptr;
}

bool isGrandPrix()
{
    // False without a race manager, so code behind a true result may use race_manager without a
    // test of its own.
    return race_manager && race_manager->getMajorMode() == RaceManager::MAJOR_MODE_GRAND_PRIX;
}
} // namespace

RaceResultGUI::RaceResultGUI() : Screen("race_result.qvrgui", /*pause_race*/ false)
{
}

RaceResultGUI::~RaceResultGUI() = default;

// ---------------------------------------------------------------------------------------------
// Highscores handed over by the world
// ---------------------------------------------------------------------------------------------

void RaceResultGUI::clearHighscores()
{
    m_new_highscore_kart.clear();
    m_new_highscore_player = nullptr;
    // Ranks count from 1 and the panel compares its index with rank - 1, so 0 gives -1 and marks
    // no entry as new.
    m_new_highscore_rank = 0;
    m_new_highscore_time = -1;
}

void RaceResultGUI::setHighscore(const std::string& kart, StateManager::ActivePlayer* player, int rank, int time)
{
    m_new_highscore_kart = kart;
    m_new_highscore_player = player;
    m_new_highscore_rank = rank;
    m_new_highscore_time = time;
}

// ---------------------------------------------------------------------------------------------
// Screen
// ---------------------------------------------------------------------------------------------

void RaceResultGUI::init()
{
    Screen::init();
    // Has to run before the first renderGlobal, which places the rows made here, and before
    // logTable, which prints them.
    determineTableLayout();
    // RR_INIT makes the next renderGlobal put the rows off the right edge, so a screen shown again
    // starts its animation from the beginning.
    m_anim_state = RR_INIT;
    m_phase_time = 0.0f;
    // Hidden until enableAllButtons picks the ones that fit the kind of race.
    for (const char* id : {"top", "middle", "bottom"})
        if (GUIEngine::Widget* button = getWidget(id))
            button->setVisible(false);
    if (music_manager)
        music_manager->stopMusic();
    // The handle is kept so that onUpdate can wait for the sound to end before the music starts,
    // and tearDown can stop it.
    m_finish_sfx = sfx_manager ? sfx_manager->quickSound("race_finish") : nullptr;
    m_music_looked_up = false;
    m_summary_music = nullptr;
    if (UserConfigParams::logGUI())
        logTable();
}

void RaceResultGUI::logTable() const
{
    // What the table and the highscore panel will show, once per visit (read by the window tests).
    for (size_t i = 0; i < m_rows.size(); i++)
        std::cout << "[RaceResultGUI] row " << i + 1 << ": '" << Translations::wideToUtf8(m_rows[i].m_display_name)
                  << "' " << Translations::wideToUtf8(m_rows[i].m_time_text)
                  << (m_rows[i].m_is_local_player ? " (player)" : "") << "\n";
    World* world = World::m_world;
    Highscores* scores = world ? world->getHighscores() : nullptr;
    if (!scores)
        std::cout << "[RaceResultGUI] no highscore panel\n";
    for (int i = 0; scores && i < scores->getNumberEntries(); i++)
    {
        std::string kart;
        core::stringw name;
        float time = 0.0f;
        scores->getEntry(i, kart, name, &time);
        std::cout << "[RaceResultGUI] highscore " << i + 1 << ": '" << Translations::wideToUtf8(name) << "' kart '"
                  << kart << "' " << StringUtils::timeToString(time)
                  << (i == m_new_highscore_rank - 1 ? " (new)" : "") << "\n";
    }
    std::cout << std::flush;
}

void RaceResultGUI::tearDown()
{
    Screen::tearDown();
    // Gives the font back the digit mode that determineTableLayout found, as other screens use the
    // same font object.
    if (gui::ScalableFont* font = scalable(GUIEngine::getFont()))
        font->setMonospaceDigits(m_saved_monospace);
    if (m_finish_sfx && m_finish_sfx->getStatus() == SFXBase::SFX_PLAYING)
        m_finish_sfx->stop();
}

bool RaceResultGUI::onEscapePressed()
{
    // Longer than the running phase lasts, so the next renderGlobal ends it. The grand prix phases
    // each start their clock anew, so one press skips one phase: race result, old standings,
    // counting and, if the order changed, re-sorting take a press each.
    m_phase_time = 9999.0f;
    return false;
}

bool RaceResultGUI::filterActions(PlayerAction action, int /*device_id*/, const unsigned int /*value*/,
                                  Input::InputType /*type*/, int /*player_id*/)
{
    // Fire skips a phase just as Escape does. Once the buttons show, it no longer touches the
    // clock and the method returns true as for other actions.
    if (action == PA_FIRE && m_anim_state != RR_WAIT_TILL_END)
    {
        m_phase_time = 9999.0f;
        return false;
    }
    return true;
}

void RaceResultGUI::onUpdate(float dt)
{
    // The animation advances and draws from here, before the music is considered.
    renderGlobal(dt);
    // The summary music waits for the finish sound. Without that sound, or without a music
    // manager, it does not start at all.
    if (!m_finish_sfx || m_finish_sfx->getStatus() == SFXBase::SFX_PLAYING || !music_manager)
        return;
    // The music is looked up once per showing: a missing file is reported once, not every frame.
    if (!m_music_looked_up)
    {
        // Set before the attempt, so an exception below counts as looked up too; m_summary_music
        // then stays null from init and the screen is silent.
        m_music_looked_up = true;
        try
        {
            const std::string path = file_manager ? file_manager->getMusicFile("race_summary.music") : "";
            m_summary_music = path.empty() ? nullptr : music_manager->getMusicInformation(path);
        }
        catch (std::exception& e)
        {
            std::fprintf(stderr, "[RaceResultGUI] WARNING: exception caught when trying to load music: %s\n",
                         e.what());
        }
    }
    // Repeated on each update once the finish sound is over; just the lookup is remembered, not
    // that the music was started.
    if (m_summary_music)
        music_manager->startMusic(m_summary_music, true);
}

void RaceResultGUI::enableAllButtons()
{
    // The animations are over and the buttons take keys from this frame on (read by the window
    // tests, which end the animations with Escape and then press a button).
    if (UserConfigParams::logGUI())
        std::cout << "[RaceResultGUI] animations over: the buttons show" << std::endl;
    GUIEngine::Widget* top = getWidget("top");
    GUIEngine::Widget* middle = getWidget("middle");
    GUIEngine::Widget* bottom = getWidget("bottom");
    // Builds the column of track pictures first, also when completed challenges replace the usual
    // buttons below; showRewards removes it in that case.
    if (isGrandPrix())
        enableGPProgress();
    // A missing widget is skipped, so a screen file without one of the buttons still works. Each
    // of the button sets below gives the focus to exactly one button.
    const auto show = [](GUIEngine::Widget* w, const core::stringw& label, bool focus) {
        if (!w)
            return;
        // A button relabelled as a button: a caption too wide for it takes the small font.
        if (auto* button = dynamic_cast<GUIEngine::ButtonWidget*>(w))
            button->setLabel(label);
        else
            w->setText(label);
        w->setVisible(true);
        if (focus)
            w->setFocusForPlayer(0);
    };

    // Completed challenges come before the other choices: just "top" is shown, the other two stay
    // hidden from init, and its event leads to showRewards. The ids are still in the game slot
    // then, which is how eventCallback tells this case from a new race set-up.
    const size_t completed = recentlyCompletedChallenges().size();
    if (completed > 0)
    {
        show(top, completed == 1 ? _("You completed a challenge!") : _("You completed challenges!"), true);
        return;
    }
    if (!isGrandPrix())
    {
        show(middle, _("Restart"), false);
        if (race_manager && race_manager->raceWasStartedFromOverworld())
        {
            if (top)
                top->setVisible(false);
            show(bottom, _("Back to challenge selection"), true);
        }
        else
        {
            show(top, _("Setup New Race"), false);
            show(bottom, _("Back to the menu"), true);
        }
        return;
    }
    // In a grand prix "middle" goes on and has the focus, while "bottom" aborts, so a quick press
    // of fire continues the series.
    if (top)
        top->setVisible(false);
    show(bottom, _("Abort Grand Prix"), false);
    show(middle, _("Continue"), true);
}

void RaceResultGUI::backToMenu()
{
    // The screen stack becomes the main menu alone; a race started from the overworld goes back
    // there, next to the challenge it came from.
    StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
    if (race_manager && race_manager->raceWasStartedFromOverworld())
        OverWorld::enterOverWorld();
}

std::vector<std::string> RaceResultGUI::recentlyCompletedChallenges() const
{
    // Collected by value, so the list stays usable after showRewards has cleared the slot's
    // record. Without a current slot it is empty.
    std::vector<std::string> ids;
    const GameSlot* slot = unlock_manager ? unlock_manager->getCurrentGameSlot() : nullptr;
    if (slot)
        for (const ChallengeData* c : slot->getRecentlyUnlocked())
            if (c)
                ids.push_back(c->getId());
    return ids;
}

void RaceResultGUI::showRewards(int player_id)
{
    if (isGrandPrix())
        cleanupGPProgress();
    // Read before the slot is cleared on the next lines; the other way round the search for the
    // last challenge would find nothing.
    const std::vector<std::string> completed = recentlyCompletedChallenges();
    if (GameSlot* slot = unlock_manager ? unlock_manager->getCurrentGameSlot() : nullptr)
        slot->clearRecentlyUnlocked();
    if (std::find(completed.begin(), completed.end(), "emberhold") != completed.end())
    {
        // The last challenge finishes the story: its end cutscene follows instead of the chest.
        if (StateManager::ActivePlayer* player = StateManager::get()->getActivePlayer(player_id))
            player->setKart(nullptr);
        deleteFinishedWorld();
        StateManager::get()->enterGameState();
        // The race's special settings go with it, so that its time target, computer kart and super
        // power do not carry over to what is played next.
        race_manager->clearTimeTarget();
        race_manager->setAIKartOverride("");
        race_manager->setAISuperPower(0);
        CutsceneWorld::playSequence({"endcutscene"});
        return;
    }
    FeatureUnlockedCutScene* scene = FeatureUnlockedCutScene::getInstance();
    // The scene is told about the trophy and the unlocked things before it is pushed, while the
    // finished world still exists.
    scene->addTrophy(race_manager->getDifficulty());
    scene->findWhatWasUnlocked(race_manager->getDifficulty());
    // This screen leaves the stack before the world it draws is deleted and before the scene is
    // pushed, so the scene does not lie on top of the old results.
    StateManager::get()->popMenu();
    deleteFinishedWorld();
    StateManager::get()->pushScreen(scene);
    race_manager->setAIKartOverride("");
}

void RaceResultGUI::eventCallback(GUIEngine::Widget* /*widget*/, const std::string& name, const int player_id)
{
    if (!recentlyCompletedChallenges().empty())
    {
        // "top" has two meanings: with completed challenges it opens the rewards, otherwise it
        // stands for a new race set-up further down. Hence this test comes before the one for the
        // kind of race.
        if (name == "top")
        {
            showRewards(player_id);
            return;
        }
        std::fprintf(stderr, "Incorrect event '%s' when things are unlocked.\n", name.c_str());
    }

    if (!isGrandPrix())
    {
        // An unknown name is refused before the screen leaves: popping first would leave the
        // finished race without its result screen and ignoring Escape.
        if (name != "top" && name != "middle" && name != "bottom")
        {
            std::fprintf(stderr, "Incorrect event '%s' for normal race.\n", name.c_str());
            return;
        }
        // The screen goes first for all three choices, since the race it shows is restarted or
        // ended right after.
        StateManager::get()->popMenu();
        if (name == "middle")
        {
            race_manager->rerunRace();
            return;
        }
        // "top" (a new race set-up) and "bottom" (the menu): the race ends and the menus follow.
        race_manager->exitRace(true);
        race_manager->setAIKartOverride("");
        if (name == "top")
        {
            GUIEngine::Screen* stack[] = {MainMenuScreen::getInstance(), RaceSetupScreen::getInstance(), nullptr};
            StateManager::get()->resetAndSetStack(stack);
            return;
        }
        backToMenu();
        return;
    }

    if (name == "middle")
    {
        // The picture widgets belong to this screen, so they are taken out before it leaves the
        // stack and before the next race is begun.
        cleanupGPProgress();
        StateManager::get()->popMenu();
        race_manager->next();
        GrandPrixEnd::showScene();
        return;
    }
    if (name == "bottom")
    {
        // The dialog belongs to the GUI engine; this screen listens to it (not owned by it).
        new MessageDialog(_LTR("Do you really want to abort the Grand Prix?"), MessageDialog::MESSAGE_DIALOG_CONFIRM,
                          this, false);
        return;
    }
    // The track pictures send events too, with the track's id as name. They are visible widgets,
    // so a click on one passes without a message; a name with no widget or a hidden one is
    // reported.
    GUIEngine::Widget* widget = getWidget(name.c_str());
    if (!widget || !widget->isVisible())
        std::fprintf(stderr, "Incorrect event '%s' when things are unlocked.\n", name.c_str());
}

void RaceResultGUI::onConfirm()
{
    // The dialog refers to this screen as its listener, so it is closed before the screen is
    // popped. What follows is the way to the menu that a normal race takes, with the picture
    // column removed in addition.
    GUIEngine::ModalDialog::dismiss();
    cleanupGPProgress();
    StateManager::get()->popMenu();
    race_manager->exitRace(true);
    race_manager->setAIKartOverride("");
    backToMenu();
}

// ---------------------------------------------------------------------------------------------
// Table layout and animation
// ---------------------------------------------------------------------------------------------

void RaceResultGUI::determineTableLayout()
{
    GUIEngine::Widget* table = getWidget("result-table");
    m_table_font = GUIEngine::getFont();
    gui::ScalableFont* font = scalable(m_table_font);
    if (font)
    {
        // Digits of equal width are on while the columns are measured, so times with different
        // digits need the same room. The earlier mode is kept for tearDown.
        m_saved_monospace = font->getMonospaceDigits();
        font->setMonospaceDigits(true);
    }
    World* world = World::m_world;
    WorldWithRank* ranked = dynamic_cast<WorldWithRank*>(world);
    // In follow mode the table starts at position 2, so the kart in first position gets no row and
    // m_rows[0] stands for position 2.
    const unsigned int first = race_manager && race_manager->isFollowMode() ? 2 : 1;
    const unsigned int karts = world ? world->getNumKarts() : 0;
    // Compared before subtracting because the numbers are unsigned: no karts with first = 2 would
    // wrap to a huge count, but 1 > 2 is false and gives 0. Four karts with first = 2 give 3 rows.
    const unsigned int rows = karts + 1 > first ? karts - first + 1 : 0;
    m_rows.assign(rows, RowInfo());

    m_name_width = 0;
    // The time column holds every text drawn in it: the finish times and "Eliminated" (the
    // grand-prix standings widen it for theirs), so the points after it never lie on them.
    m_time_width = 0;
    for (unsigned int p = first; p <= karts; p++)
    {
        RowInfo& row = m_rows[p - first];
        // A world without ranks lists the karts in their own order. The world is not null here,
        // because without one `karts` is 0 and the loop does not run.
        const AbstractKart* kart = ranked ? ranked->getKartAtPosition(p) : world->getKart(p - 1);
        // A position nobody holds leaves its row empty.
        if (!kart)
            continue;
        row.m_is_local_player = kart->getController() && kart->getController()->isPlayerController();
        // Put in display order once here, which is why displayOneEntry draws the name with the
        // font's own right-to-left handling off.
        row.m_display_name = translations ? core::stringw(translations->fribidize(kart->getName().c_str()))
                                          : kart->getName();
        const KartProperties* kp = kart->getKartProperties();
        row.m_icon_texture = kp && kp->getIconMaterial() ? kp->getIconMaterial()->getTexture() : nullptr;
        if (kart->isEliminated())
            row.m_time_text = _("Eliminated");
        else
        {
            row.m_time_text = RaceGUIDraw::widen(StringUtils::timeToString(kart->getFinishTime()));
        }
        m_name_width = std::max(m_name_width, RaceGUIDraw::size(m_table_font, row.m_display_name).Width);
        m_time_width = std::max(m_time_width, RaceGUIDraw::size(m_table_font, row.m_time_text).Width);
    }
    m_row_delay = 0.1f;
    m_row_scroll_time = 0.2f;
    m_resort_time = 1.0f;
    m_points_count_time = 1.0f;
    m_table_y = table ? (unsigned int)std::max(0, table->m_y) : 0;
    // The last row starts after (rows - 1) delays, needs its own scroll time and then the full
    // table stands for 2 seconds: 5 rows give 0.4 + 0.2 + 2 = 2.6 seconds. The test for rows > 0
    // avoids an unsigned wrap.
    m_scroll_total_time = (rows > 0 ? (rows - 1) * m_row_delay : 0.0f) + m_row_scroll_time + 2.0f;
    m_row_height = (unsigned int)(RaceGUIDraw::size(m_table_font, L"Y").Height * 1.5f);
    const int table_height = table ? table->m_h : 0;
    // Rows that do not fit are pressed together: 12 rows of 30 pixels need 360, so a table 300
    // pixels high gets rows of 25. With few rows the height stays at one and a half lines.
    if (rows > 0 && table && table_height < (int)(rows * m_row_height))
        m_row_height = (unsigned int)std::max(0, table_height) / rows;
    m_icon_size = 27;
    // In a tall table the icon follows the width, 40 pixels per 800: a table 1200 pixels wide
    // gives 60.
    if (table && table_height > 599)
        m_icon_size = (int)(table->m_w / 800.0f * 40);
    m_column_gap = 20;
    // The point columns are measured from sample texts, so their places do not move while the
    // numbers count.
    m_gained_points_width = RaceGUIDraw::size(m_table_font, L"+99").Width;
    m_total_points_width = RaceGUIDraw::size(m_table_font, L"999").Width;
    if (font)
        font->setMonospaceDigits(false);
    m_table_x = table ? (unsigned int)std::max(0, table->m_x) : 0;
    m_gp_progress_x = (unsigned int)(UserConfigParams::m_width * 0.65f);
}

void RaceResultGUI::determineGPLayout()
{
    World* world = World::m_world;
    if (!world || !race_manager)
        return;
    const unsigned int n = std::min(race_manager->getNumberOfKarts(), world->getNumKarts());
    std::vector<int> old_rank(n, 0);
    for (unsigned int i = 0; i < n; i++)
    {
        // The rank from before this race. It picks the row, so m_rows is now ordered by the old
        // standings and no longer by the finish of the race; a kart without a valid row is left
        // out.
        const int r = race_manager->getKartGPRank(i);
        if (r < 0 || r >= (int)m_rows.size())
            continue;
        old_rank[i] = r;
        RowInfo& row = m_rows[(size_t)r];
        const AbstractKart* kart = world->getKart(i);
        const KartProperties* kp = kart->getKartProperties();
        row.m_icon_texture = kp && kp->getIconMaterial() ? kp->getIconMaterial()->getTexture() : nullptr;
        row.m_display_name = translations ? core::stringw(translations->fribidize(kart->getName().c_str()))
                                          : kart->getName();
        row.m_is_local_player = kart->getController() && kart->getController()->isPlayerController();
        row.m_time_text = kart->isEliminated()
                              ? _("Eliminated")
                              : RaceGUIDraw::widen(StringUtils::timeToString(race_manager->getOverallTime(i)));
        m_time_width = std::max(m_time_width, RaceGUIDraw::size(m_table_font, row.m_time_text).Width);
        // The rows fly in a second time, now with the old standings, so their delay and place off
        // the right edge are set again as RR_INIT did.
        row.m_scroll_start = r * m_row_delay;
        row.m_pos_x = (float)UserConfigParams::m_width;
        row.m_pos_y = (float)(m_table_y + r * m_row_height);
        // The count starts from the score before this race, with the points for the finish
        // position beside it. renderGlobal moves the second into the first until m_total_points is
        // reached.
        row.m_shown_points = (float)race_manager->getKartPrevScore(i);
        row.m_gained_points = (float)race_manager->getPositionScore(kart->getPosition());
    }
    // Must stand between the two loops: the first needs the old ranks, which are kept in old_rank,
    // and the second reads the new ones from the same getter.
    race_manager->computeGPRanks();
    m_gp_order_changed = false;
    for (unsigned int i = 0; i < n; i++)
    {
        const int r = old_rank[i];
        if (race_manager->getKartGPRank(i) < 0 || r >= (int)m_rows.size())
            continue;
        const int now = race_manager->getKartGPRank(i);
        RowInfo& row = m_rows[(size_t)r];
        if (r != now)
            m_gp_order_changed = true;
        // In signed pixels: a kart that falls back (now > r) swings down, and a product with the
        // unsigned row height would wrap its negative rank difference to some four billion rows
        // (the row then ended far above the screen, drawn at its top edge over the title).
        const float row_height = (float)m_row_height;
        row.m_swap_radius = (float)(r - now) * row_height * 0.5f;
        row.m_total_points = race_manager->getKartScore(i);
        // The row travels on a half circle between both places. From rank 3 to 1 with rows of 30
        // pixels and the table at 100, the radius is 30 and the centre 160: it starts at 160 + 30
        // = 190 and ends at 160 - 30 = 130, the place of rank 1.
        row.m_swap_centre = (float)(r + now) * row_height * 0.5f + (float)m_table_y;
    }
}

std::pair<int, int> RaceResultGUI::gpProgressWindow(int num_tracks, int current)
{
    // The pair is a half-open range of at most five tracks. Up to five tracks are shown
    // completely, and a negative count gives an empty range.
    if (num_tracks <= 5)
        return {0, std::max(0, num_tracks)};
    if (current <= 0)
        return {0, 5};
    // The usual window has one track before the current one and three after it: track 3 of 10
    // gives {2, 7}. Near the end it stops moving, so track 7 gives {5, 10} and not a range past
    // the list.
    if (current + 4 <= num_tracks)
        return {current - 1, current + 4};
    return {num_tracks - 5, num_tracks};
}

void RaceResultGUI::enableGPProgress()
{
    if (!isGrandPrix() || !race_manager)
        return;
    // A second call (the buttons shown again) must not stack a second column.
    cleanupGPProgress();
    const std::vector<std::string> ids = race_manager->getGrandPrix().getTrackNames();
    const int current = race_manager->getTrackNumber();
    const std::pair<int, int> window = gpProgressWindow((int)ids.size(), current);
    const double w = (double)UserConfigParams::m_width;
    const double h = (double)UserConfigParams::m_height;
    // The column's places follow the window; the screen file puts the table (and with it the
    // column's title) above the first picture and the buttons below the last.
    for (int i = window.first; i < window.second; i++)
    {
        const Track* track = track_manager ? track_manager->getTrack(ids[(size_t)i]) : nullptr;
        auto* icon = new GUIEngine::IconButtonWidget(GUIEngine::IconButtonWidget::SCALE_KEEP_CUSTOM_RATIO, false,
                                                     false, GUIEngine::IconButtonWidget::ICON_PATH_ABSOLUTE);
        icon->setCustomAspectRatio(4.0f / 3.0f);
        icon->m_x = (int)(0.67 * w);
        // Placed by the position in the window, not by the track's number: on 1000 lines the
        // pictures start about 135 pixels apart from 100 on, and the fifth ends near 767.
        icon->m_y = (int)((0.1 + 0.135 * (i - window.first)) * h);
        icon->m_w = (int)(0.17 * w);
        icon->m_h = (int)(0.1275 * h);
        std::string picture = track ? track->getScreenshotFile() : std::string();
        // An unknown track and one without a screenshot both get the help picture, so the column
        // has no gaps.
        if (picture.empty())
            picture = (file_manager ? file_manager->getDataDir() : std::string("data/")) + "gui/main_help.png";
        icon->m_properties[GUIEngine::PROP_ICON] = picture;
        // The id is what eventCallback receives on a click and uses to find the widget again.
        icon->m_properties[GUIEngine::PROP_ID] = ids[(size_t)i];
        // Track numbers count from 0 and `current` is the race just finished, so it gets its check
        // mark too.
        if (i <= current)
            icon->m_badges |= GUIEngine::BADGE_CHECK;
        // The engine element is made just where there is a GUI environment; the widget itself is
        // registered either way.
        if (GUIEngine::getGUIEnv())
            icon->add();
        manualAddWidget(icon);
        // This list is what cleanupGPProgress walks to remove and delete the widgets, so one
        // missing here would stay behind.
        m_gp_progress_widgets.push_back(icon);
    }
    if (UserConfigParams::logMisc())
        std::cout << "[RaceResultGUI] grand prix standings after race " << current + 1 << " of " << ids.size()
                  << std::endl;
}

void RaceResultGUI::displayGPProgress()
{
    if (!m_table_font)
        return;
    const core::stringw shown = _("Grand Prix progress:"); // in display order already
    // The rectangle has no extent: for a text that is not centred, just its upper-left corner
    // counts. The table's texts are placed in the same way.
    text(m_table_font, shown, core::recti(m_gp_progress_x, m_table_y, m_gp_progress_x, m_table_y),
         video::SColor(255, 255, 0, 0), false, false, true);
}

void RaceResultGUI::cleanupGPProgress()
{
    for (GUIEngine::IconButtonWidget* icon : m_gp_progress_widgets)
    {
        // The screen lets go of the widget first, so it does not keep a pointer to something
        // deleted. The label and the element go next, and elementRemoved follows before the widget
        // itself is deleted.
        manualRemoveWidget(icon);
        // The engine elements go with the widget; the screen's own elements stay.
        if (irr::gui::IGUIStaticText* label = icon->getLabel())
            label->remove();
        if (irr::gui::IGUIElement* element = icon->getIrrlichtElement())
            element->remove();
        icon->elementRemoved();
        delete icon;
    }
    // Without this a second call would delete the same widgets again. With an empty list a call
    // does nothing, so enableGPProgress can start with one.
    m_gp_progress_widgets.clear();
}

void RaceResultGUI::renderGlobal(float dt)
{
    // The clock of the current state. The first switch decides from it whether the state is over,
    // and the second places the rows for the state that then holds.
    m_phase_time += dt;
    const bool gp = isGrandPrix();
    const float width = (float)UserConfigParams::m_width;
    switch (m_anim_state)
    {
    case RR_INIT:
        for (unsigned int i = 0; i < m_rows.size(); i++)
        {
            // Rows start just off the right edge, and each begins to move one delay after the row
            // above it.
            m_rows[i].m_scroll_start = i * m_row_delay;
            m_rows[i].m_pos_x = width;
            m_rows[i].m_pos_y = (float)(m_table_y + i * m_row_height);
        }
        m_anim_state = RR_RACE_RESULT;
        break;
    case RR_RACE_RESULT:
        if (m_phase_time > m_scroll_total_time)
        {
            // Needed when Escape or fire ended the scrolling early: rows still on their way are
            // put in their column at once.
            for (RowInfo& row : m_rows)
                row.m_pos_x = (float)m_table_x;
            if (!gp)
            {
                m_anim_state = RR_WAIT_TILL_END;
                enableAllButtons();
            }
            else
            {
                // Overwrites the rows of the race with those of the standings, so it may run only
                // after the race result has been shown in full or skipped.
                determineGPLayout();
                m_anim_state = RR_OLD_GP_RESULTS;
                m_phase_time = 0.0f;
            }
        }
        break;
    case RR_OLD_GP_RESULTS:
        if (m_phase_time > m_scroll_total_time)
        {
            m_anim_state = RR_INCREASE_POINTS;
            m_phase_time = 0.0f;
            for (RowInfo& row : m_rows)
                row.m_pos_x = (float)m_table_x;
        }
        break;
    case RR_INCREASE_POINTS:
        // Counting takes one second, and the totals then stand for another before the rows move.
        if (m_phase_time > m_points_count_time + 1.0f)
        {
            m_anim_state = RR_RESORT_TABLE;
            // With an unchanged order the clock starts past the end, at 2 seconds against 1, so
            // the next frame leaves the re-sort state.
            m_phase_time = m_gp_order_changed ? 0.0f : 1.0f + m_resort_time;
            for (RowInfo& row : m_rows)
            {
                // Sets the exact totals, which a skipped count has not reached yet.
                row.m_gained_points = 0.0f;
                row.m_shown_points = (float)row.m_total_points;
            }
        }
        break;
    case RR_RESORT_TABLE:
        if (m_phase_time > m_resort_time)
        {
            m_anim_state = RR_WAIT_TILL_END;
            // The end of the half circle, which is the place of the new rank.
            for (RowInfo& row : m_rows)
                row.m_pos_y = row.m_swap_centre - row.m_swap_radius;
            enableAllButtons();
        }
        break;
    case RR_WAIT_TILL_END:
        if (gp)
            displayGPProgress();
        // The clock is not set back on entering this state. After a normal race it is already
        // above 2.2 seconds, so the demo goes on with the next frame.
        if (m_phase_time - m_resort_time > 1.0f && dynamic_cast<DemoWorld*>(World::m_world))
        {
            // The demo leaves the results by itself.
            race_manager->exitRace(true);
            backToMenu();
            // Leaves before the drawing below, as the race has ended and its rows should not be
            // drawn any more.
            return;
        }
        break;
    default:
        break;
    }

    // Crosses nine tenths of the screen in one scroll time: at width 1000 that is 900 / 0.2 = 4500
    // pixels a second, or 75 in a frame of a sixtieth of a second.
    const float v = width * 0.9f / m_row_scroll_time;
    if (race_manager && race_manager->isSoccerMode())
    {
        displaySoccerResults();
    }
    else
    {
        for (unsigned int i = 0; i < m_rows.size(); i++)
        {
            RowInfo& row = m_rows[i];
            float x = row.m_pos_x;
            float y = row.m_pos_y;
            switch (m_anim_state)
            {
            case RR_RACE_RESULT:
            case RR_OLD_GP_RESULTS:
                if (m_phase_time > row.m_scroll_start)
                {
                    // The table's left edge is the stop, so a long frame does not carry a row past
                    // its column.
                    row.m_pos_x = std::max((float)m_table_x, row.m_pos_x - dt * v);
                    x = row.m_pos_x;
                }
                break;
            case RR_INCREASE_POINTS:
            {
                // All rows count at the pace of the first place. If that place gives 10 points, a
                // row with 4 is finished after 0.4 seconds and the limits below hold it there.
                const float increment = race_manager->getPositionScore(1) * dt / m_points_count_time;
                row.m_shown_points = std::min((float)row.m_total_points, row.m_shown_points + increment);
                row.m_gained_points = std::max(0.0f, row.m_gained_points - increment);
                break;
            }
            case RR_RESORT_TABLE:
            {
                // The angle runs from 0 to pi, so y goes from the old place to the new one.
                // Halfway, x is off by the radius: rows that rise swing to the left and rows that
                // fall, with a negative radius, to the right, which lets them pass each other.
                const double angle = m_phase_time / m_resort_time * M_PI;
                x = row.m_pos_x - row.m_swap_radius * (float)std::sin(angle);
                y = row.m_swap_centre + row.m_swap_radius * (float)std::cos(angle);
                break;
            }
            default:
                break;
            }
            // Negative positions are cut to 0 before the conversion, since the parameters are
            // unsigned.
            displayOneEntry((unsigned int)std::max(0.0f, x), (unsigned int)std::max(0.0f, y), i);
        }
    }
    // In a grand prix the highscores show just with the race result; later the right side belongs
    // to the progress column.
    if (!gp || m_anim_state == RR_RACE_RESULT)
        displayHighScores();
}

void RaceResultGUI::displayOneEntry(unsigned int x, unsigned int y, unsigned int n)
{
    const RowInfo& row = m_rows[n];
    const video::SColor color = row.m_is_local_player ? RED : WHITE;
    video::IVideoDriver* driver = GUIEngine::getDriver();
    if (row.m_icon_texture)
        RaceGUIDraw::image(driver, row.m_icon_texture,
                           core::recti((int)x, (int)y, (int)x + m_icon_size, (int)y + m_icon_size));
    // The icon's room is added even if there is no icon, so the names line up in all rows.
    unsigned int cx = x + m_icon_size + m_column_gap;
    text(m_table_font, row.m_display_name, core::recti(cx, y, cx, y), color, false, false, true);
    cx += m_name_width + m_column_gap;
    // Follow mode has no times, and the columns after them move left to fill the room.
    if (!race_manager || !race_manager->isFollowMode())
    {
        text(m_table_font, row.m_time_text, core::recti(cx, y, cx, y), color, false, false, true);
        cx += m_time_width + m_column_gap;
    }
    if (isGrandPrix() && m_anim_state != RR_RACE_RESULT)
    {
        // The gained points vanish when they have been counted down to 0, but the total keeps its
        // place because px adds their width in any case.
        if (row.m_gained_points > 0)
            text(m_table_font, padded((int)row.m_gained_points, "+"), core::recti(cx, y, cx, y), color, false, false,
                 true);
        const unsigned int px = cx + m_gained_points_width + m_column_gap;
        text(m_table_font, padded((int)row.m_shown_points), core::recti(px, y, px, y), color, false, false, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Highscores and soccer
// ---------------------------------------------------------------------------------------------

core::stringw RaceResultGUI::scrolledName(const core::stringw& name, float phase_time)
{
    const int length = (int)name.size();
    if (length <= 15)
        return name;
    // The window moves one letter every 0.4 seconds and starts over: a name of 20 letters at 1.3
    // seconds starts at 3 and shows letters 3 to 17, counted from 0. The divisor is at least 1, as
    // shorter names have returned above.
    const int start = ((int)(phase_time / 0.4f)) % (length - 15);
    return name.subString((u32)start, 15);
}

int RaceResultGUI::highscoreTimeX(int name_x, int names_width, int time_width, int screen_width)
{
    // At 640 pixels the fixed column ran off the screen ("01:29:5"); in a large window a name
    // of fifteen letters in the small font is wider than the fixed 180 pixels.
    const int after_names = name_x + names_width;
    const int fixed = std::max(name_x + 180, after_names);
    // Keeps a hundredth of the width free on the right. At 640 pixels with names from 399, 120
    // wide, and times 70 wide, the fixed place 579 gives way to 564. Names that reach beyond this
    // limit win, so the time does not cover them.
    const int last = screen_width - screen_width / 100 - time_width;
    return std::max(after_names, std::min(fixed, last));
}

void RaceResultGUI::displayHighScores()
{
    World* world = World::m_world;
    Highscores* scores = world ? world->getHighscores() : nullptr;
    if (!scores)
        return;
    const int W = UserConfigParams::m_width;
    const int x = (int)(W * 0.55f);
    int y = (int)m_table_y;
    text(GUIEngine::getFont(), _("Highscores"), core::recti(x, y, x, y), WHITE, false, false,
         true);
    y = (int)m_table_y + 50;
    video::IVideoDriver* driver = GUIEngine::getDriver();
    gui::IGUIFont* small = GUIEngine::getSmallFont();
    // The times stand in one column after the widest name shown.
    int names_width = 0;
    for (int i = 0; small && i < scores->getNumberEntries(); i++)
    {
        std::string kart;
        core::stringw name;
        float time = 0.0f;
        scores->getEntry(i, kart, name, &time);
        // Measured in the form and at the moment in which it is drawn below: a scrolling name
        // changes its letters and with them its width.
        const core::stringw shown = TranslationCalls::reorder(scrolledName(name, m_phase_time));
        names_width =
            std::max(names_width, (int)small->getDimension(shown.c_str()).Width + (int)m_column_gap);
    }
    for (int i = 0; i < scores->getNumberEntries(); i++)
    {
        std::string kart;
        core::stringw name;
        float time = 0.0f;
        scores->getEntry(i, kart, name, &time);
        // The world hands over the rank counted from 1, so rank 3 marks index 2; without a new
        // highscore nothing is red.
        const video::SColor color = i == m_new_highscore_rank - 1 ? RED : WHITE;
        int cx = x;
        // A kart that is not installed shows its name and time without an icon.
        const KartProperties* kp = kart_properties_manager ? kart_properties_manager->getKart(kart) : nullptr;
        video::ITexture* icon = kp && kp->getIconMaterial() ? kp->getIconMaterial()->getTexture() : nullptr;
        if (icon)
        {
            RaceGUIDraw::image(driver, icon, core::recti(x, y, x + m_icon_size, y + m_icon_size));
            cx = x + m_icon_size + (int)m_column_gap;
        }
        // The window scrolls along the name as it reads; what it shows is put in display order (a
        // right-to-left name reads right to left; the table keeps the name as typed).
        text(GUIEngine::getSmallFont(), TranslationCalls::reorder(scrolledName(name, m_phase_time)),
             core::recti(cx, y, cx, y), color, false, false, true);
        const core::stringw time_text = RaceGUIDraw::widen(StringUtils::timeToString(time));
        const int time_width = small ? (int)small->getDimension(time_text.c_str()).Width : 0;
        const int tx = highscoreTimeX(cx, names_width, time_width, W);
        text(small, time_text, core::recti(tx, y, tx, y), color, false, false, true);
        // A fixed step, unlike the table's rows, which shrink to fit.
        y += 50;
    }
}

void RaceResultGUI::displaySoccerResults()
{
    SoccerWorld* soccer = dynamic_cast<SoccerWorld*>(World::m_world);
    if (!soccer)
        return;
    const int W = UserConfigParams::m_width;
    const int cx = W / 2;
    // The rows are not drawn in soccer, but RR_INIT has placed them, so the first one gives the
    // top of this display.
    int y = m_rows.empty() ? (int)m_table_y : (int)m_rows[0].m_pos_y;
    const int red = soccer->getScore(0);
    const int blue = soccer->getScore(1);

    const core::stringw result = red > blue   ? _("Red Team Wins")
                                 : blue > red ? _("Blue Team Wins")
                                              : _("It's a draw");
    text(GUIEngine::getTitleFont(), result, core::recti(cx, y, cx, y), WHITE, true, true, false);
    y += (int)RaceGUIDraw::size(GUIEngine::getFont(), result).Height;

    video::ITexture* red_ball = nullptr;
    video::ITexture* blue_ball = nullptr;
    if (irr_driver && file_manager)
    {
        const std::string r = file_manager->getTextureFile("soccer_ball_red.png");
        const std::string b = file_manager->getTextureFile("soccer_ball_blue.png");
        red_ball = r.empty() ? nullptr : irr_driver->getTexture(r, false, false, true);
        blue_ball = b.empty() ? nullptr : irr_driver->getTexture(b, false, false, true);
    }
    // Without the ball pictures the scores keep the place of 64-pixel balls.
    const core::dimension2du ball = red_ball ? red_ball->getOriginalSize() : core::dimension2du(64, 64);
    const int w = (int)ball.Width, h = (int)ball.Height;
    video::IVideoDriver* driver = GUIEngine::getDriver();
    const core::recti source(0, 0, w, h);
    const int red_left = W / 4;
    // Mirrors the red side. The balls are drawn at half size: for W = 800 and w = 64 red spans 200
    // to 232 and blue 568 to 600, both 200 pixels from their edge.
    const int blue_left = W / 4 + (W / 2 - w / 2);
    if (driver && red_ball)
        driver->draw2DImage(red_ball, core::recti(red_left, y, red_left + w / 2, y + h / 2), source, nullptr, nullptr,
                            true);
    if (driver && blue_ball)
        driver->draw2DImage(blue_ball, core::recti(blue_left, y, blue_left + w / 2, y + h / 2), source, nullptr,
                            nullptr, true);

    const core::stringw blue_text = RaceGUIDraw::widen(std::to_string(blue));
    const core::stringw red_text = RaceGUIDraw::widen(std::to_string(red));
    const int sh = (int)RaceGUIDraw::size(GUIEngine::getFont(), blue_text).Height;
    const int y2 = y + h / 2 + sh / 4;
    // The middle of the ball at half size, so score and scorers are centred below it: 584 for blue
    // and 216 for red in the same example.
    const int blue_x = blue_left + w / 4;
    const int red_x = red_left + w / 4;
    gui::IGUIFont* title = GUIEngine::getTitleFont();
    text(title, blue_text, core::recti(blue_x, y2, blue_x, y2), WHITE, true, false, false);
    text(title, red_text, core::recti(red_x, y2, red_x, y2), WHITE, true, false, false);
    text(title, L"-", core::recti(cx, y2, cx, y2), WHITE, true, false, false);

    // Under each score, that side's scorers with the time of each goal, squeezed evenly between
    // the scores and the table's bottom edge when they are too many for the font's line height.
    GUIEngine::Widget* table = getWidget("result-table");
    const int bottom = table ? table->m_y + table->m_h : (int)UserConfigParams::m_height;
    const int y3 = y2 + sh / 2 + sh / 4;
    for (unsigned int team = 0; team < 2; team++)
    {
        const std::vector<int>& scorers = soccer->getScorers(team);
        const std::vector<float>& times = soccer->getScoreTimes(team);
        const int x = team == 0 ? red_x : blue_x;
        int line_y = y3;
        for (size_t i = 0; i < scorers.size(); i++)
        {
            // The kart's number is checked against the world, and a goal without a valid kart is
            // still listed, as "?".
            const AbstractKart* kart = scorers[i] >= 0 && scorers[i] < (int)soccer->getNumKarts()
                                           ? soccer->getKart((unsigned int)scorers[i])
                                           : nullptr;
            // Translated, not reordered: the line is joined with the time. The name is no format.
            core::stringw name = kart ? kart->getName() : core::stringw(L"?");
            if (kart && translations)
                name = translations->w_gettext(name.c_str());
            const float time = i < times.size() ? times[i] : 0.0f;
            const core::stringw line = name + L" " + RaceGUIDraw::widen(StringUtils::timeToString(time));
            const core::dimension2du extent = RaceGUIDraw::size(GUIEngine::getFont(), line);
            int step = (int)extent.Height;
            const int count = (int)scorers.size();
            // One line more than needed is reckoned as margin. With 200 pixels, 9 goals and lines
            // of 30, 300 do not fit, so the step becomes 20 and the last line stands 180 below y3.
            if (bottom - y3 < step * (count + 1))
                step = (bottom - y3) / (count + 1);
            line_y += step;
            if (line_y > bottom)
                break;
            text(GUIEngine::getSmallFont(), line, core::recti(x, line_y, x, line_y), WHITE, true, false, false);
            const KartProperties* kp = kart ? kart->getKartProperties() : nullptr;
            video::ITexture* icon = kp && kp->getIconMaterial() ? kp->getIconMaterial()->getTexture() : nullptr;
            if (driver && icon)
            {
                // The line is centred on x, so half its measured width to the left is where it
                // begins; the icon of 30 pixels ends there.
                const int right = x - (int)extent.Width / 2;
                const core::dimension2du size = icon->getOriginalSize();
                driver->draw2DImage(icon, core::recti(right - 30, line_y, right, line_y + 30),
                                    core::recti(0, 0, (int)size.Width, (int)size.Height), nullptr, nullptr, true);
            }
        }
    }
}
