// SelectChallengeDialog: a challenge's requirements per difficulty; starts it from the overworld.
#pragma once

#include "guiengine/modaldialog.hpp"
#include "race/race_manager.hpp"

#include <irrlicht.h>

#include <string>

class Challenge;
class ChallengeData;
class World;

/**
 * Opened by the overworld when the player presses fire at a challenge orb. Shows the challenge's
 * name and race type, and per difficulty (novice, intermediate, expert) a button with the cup won
 * there and the requirements; a click starts the challenge's race at that difficulty. The
 * overworld is paused while the dialog is open.
 */
class SelectChallengeDialog : public GUIEngine::ModalDialog
{
public:
    SelectChallengeDialog(const float percent_width, const float percent_height, std::string challenge_id);
    /** Lets the overworld run again. */
    ~SelectChallengeDialog() override;

    GUIEngine::EventPropagation processEvent(const std::string& event_source) override;

    /** The requirement lines of one difficulty: rank, time, nitro points, number of AI karts, in
     *  reading order (each line translated, not reordered: the label wraps and orders them). */
    static irr::core::stringw getLabel(RaceManager::Difficulty difficulty, const ChallengeData* data);
    /** The race type shown for a challenge (empty for a mode without a name here). */
    static irr::core::stringw raceTypeText(const ChallengeData* data);
    /** The button focused for a difficulty setting; null for a value outside 0..2. */
    static const char* focusedButton(int difficulty);
    /** The difficulty a button starts; -1 for any other widget. */
    static int difficultyOfButton(const std::string& id);

    const std::string& getChallengeId() const { return m_challenge_id; }

private:
    std::string m_challenge_id;
    /** The world this dialog paused; only that one is let run again when it closes (after a
     *  click the challenge's race has replaced it before the dialog is deleted). */
    World* m_paused_world = nullptr;
};
