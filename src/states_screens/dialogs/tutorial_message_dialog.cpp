// TutorialMessageDialog: the hint's window, the race's pause and the released controls.
#include "states_screens/dialogs/tutorial_message_dialog.hpp"

#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "karts/abstract_kart.hpp"
#include "race/world.hpp"
#include "states_screens/state_manager.hpp"

namespace
{
bool racing()
{
    return StateManager::get()->getGameState() == GUIEngine::GAME && World::m_world != nullptr;
}
} // namespace

TutorialMessageDialog::TutorialMessageDialog(const irr::core::stringw& text, bool stop_game)
    : GUIEngine::ModalDialog(0.85f, 0.25f, GUIEngine::LOCATION_BOTTOM), m_text(text), m_stop_game(stop_game)
{
    if (m_stop_game && racing())
        World::m_world->schedulePause(WorldStatus::PHASE_IN_GAME_MENU);

    loadFromFile("tutorial_message_dialog.qvrgui");
    if (GUIEngine::LabelWidget* title = getWidget<GUIEngine::LabelWidget>("title"))
        // The text comes in reading order: a right-to-left text is wrapped first and each line
        // reordered then, so that its lines stay in their order.
        title->setTextInReadingOrder(text);
    if (GUIEngine::ButtonWidget* button = getWidget<GUIEngine::ButtonWidget>("continue"))
        button->setFocusForPlayer(0);

    // The tutorial's player kart is the world's first kart.
    if (World::m_world != nullptr && World::m_world->getNumKarts() > 0)
        World::m_world->getKart(0)->getControls().reset();
}

TutorialMessageDialog::~TutorialMessageDialog()
{
    if (m_stop_game && racing())
        World::m_world->scheduleUnpause();
}

GUIEngine::EventPropagation TutorialMessageDialog::processEvent(const std::string& event_source)
{
    if (event_source == "continue")
    {
        GUIEngine::ModalDialog::dismiss();
        return GUIEngine::EVENT_BLOCK;
    }
    return GUIEngine::EVENT_LET;
}
