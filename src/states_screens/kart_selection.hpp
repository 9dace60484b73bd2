// KartSelectionScreen: the screen where local players join with their devices and choose karts.
#pragma once

#include "guiengine/screen.hpp"
#include "states_screens/kart_selection_rules.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/ptr_vector.hpp"

#include <string>
#include <vector>

class InputDevice;
class PlayerKartWidget;

namespace GUIEngine
{
class BubbleWidget;
class DynamicRibbonWidget;
} // namespace GUIEngine

/**
 * Kart selection for one to four local players. The player who opened the screen joins at once;
 * in multiplayer mode every other keyboard or gamepad joins with select and leaves with cancel
 * while unconfirmed. Each player has a panel; all choose from one kart ribbon filtered by group
 * tabs that only player 0 controls. When every player confirmed a valid choice, the race manager
 * gets the local players and their karts (random choices drawn) and the race set-up follows.
 */
class KartSelectionScreen : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<KartSelectionScreen>
{
public:
    KartSelectionScreen();
    ~KartSelectionScreen() override;

    void setMultiplayer(bool multiplayer) { m_multiplayer = multiplayer; }
    bool isMultiplayer() const { return m_multiplayer; }
    /** The screen was opened from the overworld, or story mode goes to the overworld next. */
    void setFromOverworld(bool from) { m_from_overworld = from; }
    void setGoToOverworldNext(bool go) { m_go_to_overworld_next = go; }

    /** Adds a player for the device (at most four); true when one was added. */
    virtual bool playerJoin(InputDevice* device, bool first_player);
    /** Lets an unconfirmed player leave; true when removed. */
    virtual bool playerQuit(StateManager::ActivePlayer* player);
    /** The player confirms the kart selected in the ribbon. */
    void playerConfirm(int player_id);
    /** Commits every choice and leaves the screen. */
    void allPlayersDone();
    /** Re-indexes and re-lays out the panels after a player left. */
    void renumberKarts();
    /** Marks shared profiles; true when none is shared. */
    bool validateIdentChoices();
    /** Marks shared karts; true when none is shared. */
    bool validateKartChoices();
    /** Refills the kart ribbon from player 0's group tab. */
    void setKartsFromCurrentGroup();

    void unload() override;
    void loadedFromFile() override;
    void unloaded() override;
    void beforeAddingWidget() override;
    void init() override;
    void tearDown() override;
    bool onEscapePressed() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;
    void onUpdate(float dt) override;

    /** The panels, entry n for active player n. */
    PtrVector<PlayerKartWidget, OWNING> m_kart_widgets;
    bool m_multiplayer = false;

    /** The rectangle the panels share. */
    KartSelectionRules::Rect playersArea();
    /** The panel sliding out after its player left, or null. */
    PlayerKartWidget* getRemovedWidget() const { return m_removed_widget; }
    GUIEngine::BubbleWidget* getJoinBubble() const { return m_multiplayer_message; }
    bool isGameMasterConfirmed() const { return m_game_master_confirmed; }

private:
    /** The panels' choices as the rules see them. */
    std::vector<KartSelectionRules::PanelChoice> panelChoices() const;
    void removeJoinBubble();
    void deleteRemovedWidget();
    void enterOverworld();

    bool m_from_overworld = false;
    bool m_go_to_overworld_next = false;
    bool m_game_master_confirmed = false;
    PlayerKartWidget* m_removed_widget = nullptr;
    GUIEngine::BubbleWidget* m_multiplayer_message = nullptr;
};

/** The placeholder's reserved id, where down-navigation from a name spinner continues. */
extern int g_root_id;
