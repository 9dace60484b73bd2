// SelectChallengeDialog: a challenge's requirements per difficulty; starts it from the overworld.
#include "states_screens/dialogs/select_challenge.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "input/device_manager.hpp"
#include "input/input_manager.hpp"
#include "io/file_manager.hpp"
#include "network/network_manager.hpp"
#include "progression/challenge.hpp"
#include "progression/challenge_data.hpp"
#include "progression/game_slot.hpp"
#include "progression/grand_prix_data.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/world.hpp"
#include "states_screens/state_manager.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <iostream>
#include <utility>

using namespace GUIEngine;

namespace
{
const char* const BUTTONS[3] = {"novice", "intermediate", "expert"};
const char* const LABELS[3] = {"novice_label", "intermediate_label", "difficult_label"};
const char* const CUPS[3] = {"cup_bronze.png", "cup_silver.png", "cup_gold.png"};
} // namespace

const char* SelectChallengeDialog::focusedButton(int difficulty)
{
    return difficulty >= 0 && difficulty <= 2 ? BUTTONS[difficulty] : nullptr;
}

int SelectChallengeDialog::difficultyOfButton(const std::string& id)
{
    for (int d = 0; d < 3; d++)
        if (id == BUTTONS[d])
            return d;
    return -1;
}

irr::core::stringw SelectChallengeDialog::getLabel(RaceManager::Difficulty difficulty, const ChallengeData* data)
{
    irr::core::stringw label;
    if (!data)
        return label;
    auto line = [&label](const irr::core::stringw& text)
    {
        if (!label.empty())
            label += L"\n";
        label += text;
    };
    const int position = data->getPosition(difficulty);
    if (position != -1)
    {
        // In follow the leader the leader is not counted.
        const int rank = data->getMinorMode() == RaceManager::MINOR_MODE_FOLLOW_LEADER ? position - 1 : position;
        // I18N: what a challenge asks for; %i is a place in the race (1 for the first)
        line(_LTR("Required Rank : %i", rank));
    }
    if (data->getTime(difficulty) > 0.0f)
        // I18N: what a challenge asks for; %i is a time such as 01:30:00
        line(_LTR("Required Time : %i", StringUtils::timeToString(data->getTime(difficulty))));
    if (data->getEnergy(difficulty) > 0)
        // I18N: what a challenge asks for; %i is a number of nitro points
        line(_LTR("Required Nitro Points : %i", data->getEnergy(difficulty)));
    line(_LTR("Number of AI Karts : %i", data->getNumKarts(difficulty) - 1));
    return label;
}

irr::core::stringw SelectChallengeDialog::raceTypeText(const ChallengeData* data)
{
    if (!data)
        return irr::core::stringw();
    if (data->isGrandPrix())
        return _("Grand Prix");
    if (data->getEnergy(RaceManager::DIFFICULTY_EASY) > 0)
        return _("Nitro challenge");
    switch (data->getMinorMode())
    {
    case RaceManager::MINOR_MODE_FOLLOW_LEADER:
        return _("Follow the Leader");
    case RaceManager::MINOR_MODE_NORMAL_RACE:
        return _("Normal Race");
    case RaceManager::MINOR_MODE_TIME_TRIAL:
        return _("Time Trial");
    case RaceManager::MINOR_MODE_3_STRIKES:
        return _("3 Strikes Battle");
    case RaceManager::MINOR_MODE_SOCCER:
        return _("Soccer");
    case RaceManager::MINOR_MODE_EASTER_EGG:
        return _("Egg Hunt");
    default:
        return irr::core::stringw();
    }
}

SelectChallengeDialog::SelectChallengeDialog(const float percent_width, const float percent_height,
                                             std::string challenge_id)
    : ModalDialog(percent_width, percent_height), m_challenge_id(std::move(challenge_id))
{
    loadFromFile("select_challenge.qvrgui");
    m_paused_world = World::m_world;
    if (m_paused_world)
        m_paused_world->schedulePause(WorldStatus::PHASE_IN_GAME_MENU);

    if (const char* focus = focusedButton(UserConfigParams::m_difficulty))
        if (Widget* w = getWidget(focus))
            w->setFocusForPlayer(0);

    // Everything below checks what it uses: a challenge, track or grand prix that is not
    // installed leaves its part of the dialog empty.
    const GameSlot* slot = unlock_manager ? unlock_manager->getCurrentGameSlot() : nullptr;
    const Challenge* state = slot ? slot->getChallenge(m_challenge_id) : nullptr;
    const ChallengeData* data = unlock_manager ? unlock_manager->getChallenge(m_challenge_id) : nullptr;
    if (!data)
        Log::error("SelectChallenge", "Cannot find challenge <%s>", m_challenge_id.c_str());

    for (int d = 0; d < 3; d++)
    {
        if (state && state->isSolved((RaceManager::Difficulty)d) && file_manager)
        {
            IconButtonWidget* button = getWidget<IconButtonWidget>(BUTTONS[d]);
            const std::string cup = file_manager->getTextureFile(CUPS[d]);
            if (button && !cup.empty())
                button->setImage(cup, IconButtonWidget::ICON_PATH_ABSOLUTE);
        }
        if (LabelWidget* label = getWidget<LabelWidget>(LABELS[d]))
            label->setTextInReadingOrder(getLabel((RaceManager::Difficulty)d, data));
    }

    if (data)
    {
        irr::core::stringw title;
        if (data->isGrandPrix())
        {
            const GrandPrixData* gp = grand_prix_manager ? grand_prix_manager->getGrandPrix(data->getGPId()) : nullptr;
            if (gp)
                title = gp->getName();
            else
                Log::error("SelectChallenge", "Cannot find grand prix <%s>", data->getGPId().c_str());
        }
        else
        {
            Track* track = track_manager ? track_manager->getTrack(data->getTrackId()) : nullptr;
            if (track)
                title = track->getName();
            else
                Log::error("SelectChallenge", "Cannot find track <%s>", data->getTrackId().c_str());
        }
        if (LabelWidget* label = getWidget<LabelWidget>("title"))
            label->setText(TranslationCalls::reorder(title), true);
    }
    if (LabelWidget* label = getWidget<LabelWidget>("race_type_val"))
        label->setText(raceTypeText(data), false);
    // The screen file puts "Type:" against the middle from the left and its value against the
    // middle from the right. Read from the right, the caption comes first: it takes the value's
    // place (its text starting at the middle's gap, the fonts putting it against the right edge
    // of its box) and the value the caption's, ending at the gap.
    Widget* caption = getWidget("race_type");
    Widget* value = getWidget("race_type_val");
    if (translations && translations->isRTLLanguage() && caption && value && caption->getIrrlichtElement())
    {
        auto* text = static_cast<irr::gui::IGUIStaticText*>(caption->getIrrlichtElement());
        irr::gui::IGUIFont* font = text->getActiveFont();
        const int width = font ? (int)font->getDimension(text->getText()).Width : caption->m_w;
        const int caption_x = caption->m_x, caption_w = caption->m_w;
        caption->move(value->m_x, caption->m_y, std::min(width, value->m_w), caption->m_h);
        value->move(caption_x, value->m_y, caption_w, value->m_h);
    }
    if (UserConfigParams::logGUI())
    {
        const Widget* focus = GUIEngine::getFocusForPlayer(0);
        std::cout << "[SelectChallengeDialog] opened for '" << m_challenge_id << "' ("
                  << Translations::wideToUtf8(raceTypeText(data)) << "), focus on '"
                  << (focus ? focus->getID() : std::string()) << "'" << std::endl;
    }
}

SelectChallengeDialog::~SelectChallengeDialog()
{
    if (UserConfigParams::logGUI())
        std::cout << "[SelectChallengeDialog] closed" << std::endl;
    if (m_paused_world && World::m_world == m_paused_world)
        m_paused_world->scheduleUnpause();
}

EventPropagation SelectChallengeDialog::processEvent(const std::string& event_source)
{
    // Closing the dialog deletes its widgets (and the string they gave).
    const std::string source = event_source;
    const int difficulty = difficultyOfButton(source);
    if (difficulty < 0)
        return EVENT_LET;
    const ChallengeData* data = unlock_manager ? unlock_manager->getChallenge(m_challenge_id) : nullptr;
    if (!data)
    {
        Log::error("SelectChallenge", "Cannot find challenge <%s>\n", m_challenge_id.c_str());
        return EVENT_LET;
    }
    // A challenge whose track or grand prix is not installed cannot start: the dialog stays.
    if (data->isGrandPrix() ? !(grand_prix_manager && grand_prix_manager->getGrandPrix(data->getGPId()))
                            : !(track_manager && track_manager->getTrack(data->getTrackId())))
    {
        Log::error("SelectChallenge", "Challenge <%s> needs a track or grand prix that is not installed",
                   m_challenge_id.c_str());
        return EVENT_LET;
    }
    if (GameSlot* slot = unlock_manager->getCurrentGameSlot())
        slot->setCurrentChallenge(m_challenge_id);
    if (UserConfigParams::logGUI())
        std::cout << "[SelectChallengeDialog] starting '" << m_challenge_id << "' at difficulty " << difficulty << " ('"
                  << source << "')" << std::endl;

    // The overworld goes with the dialog: the race that replaces it must not be unpaused.
    m_paused_world = nullptr;
    ModalDialog::dismiss();
    race_manager->exitRace(true);

    race_manager->setNumLocalPlayers(1);
    race_manager->setLocalKartInfo(0, UserConfigParams::m_default_kart);
    race_manager->setReverseTrack(false);

    DeviceManager* devices = input_manager ? input_manager->getDeviceManager() : nullptr;
    if (devices)
    {
        devices->setOnlyPlayer(StateManager::get()->getActivePlayer(0));
        devices->setAssignMode(ASSIGN_FIXED);
    }
    StateManager::get()->enterGameState();

    data->setRace((RaceManager::Difficulty)difficulty);
    UserConfigParams::m_difficulty = difficulty;

    NetworkManager::setupPlayerKartInfo();
    // The challenge's opponents (its own kart for every AI when it names one).
    race_manager->computeRandomKartList();
    race_manager->startNew(true);
    if (irr_driver)
        irr_driver->hidePointer();
    return EVENT_BLOCK;
}
