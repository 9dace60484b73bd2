// PlayerKartWidget: one joined player's panel on the kart selection screen (name, kart view, kart
// name), with the name spinner, the focus dispatcher and the kart ribbon's hover listener.
#pragma once

#include "guiengine/widget.hpp"
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "states_screens/kart_selection_rules.hpp"
#include "states_screens/state_manager.hpp"

#include <string>

class KartProperties;
class KartSelectionScreen;

namespace GUIEngine
{
class LabelWidget;
class ModelViewWidget;
} // namespace GUIEngine

/** The spinner of player profiles in a panel; a red mark shows a profile someone else took. */
class PlayerNameSpinner : public GUIEngine::SpinnerWidget
{
public:
    PlayerNameSpinner(KartSelectionScreen* screen, int player_id);
    ~PlayerNameSpinner() override;
    void setID(int player_id) { m_player_id = player_id; }
    /** Shows the red mark (once). */
    void markAsIncorrect();
    /** Takes the red mark away. */
    void markAsCorrect();
    bool isIncorrect() const { return m_incorrect; }
    /** Places the body between the device icon and the right arrow (below). */
    void add() override;
    void move(const int x, const int y, const int w, const int h) override;
    /** The width the body leaves a name: between the arrows, less the device icon. */
    int getNameRoom() const;

private:
    /** The skin draws the device icon just past the left arrow, over the body: a name centred
     *  between the arrows would run under it. The body keeps to the room right of the icon. */
    void placeBody();
    bool hasDeviceIcon() const;

    int m_player_id;
    bool m_incorrect = false;
    irr::gui::IGUIImage* m_red_mark_widget = nullptr;
};

/** One player's panel: a band left free, the profile spinner, the turning kart and its name. The
 *  panel slides to new places as players join and leave. */
class PlayerKartWidget : public GUIEngine::Widget, public GUIEngine::SpinnerWidget::ISpinnerConfirmListener
{
public:
    PlayerKartWidget(KartSelectionScreen* parent, StateManager::ActivePlayer* associated_player,
                     const KartSelectionRules::Rect& area, int player_id, const std::string& kart_group,
                     int irrlicht_widget_id = -1);
    ~PlayerKartWidget() override;

    /** Creates the children's engine elements and fills the name spinner. */
    void add() override;
    /** Starts a slide to the rectangle. */
    void move(const int x, const int y, const int w, const int h) override;
    /** Advances the slide and places the children. */
    void onUpdate(float dt);
    /** The confirmation: "... is ready" instead of the spinner, a sound, the kart faces the player. */
    void markAsReady();
    GUIEngine::EventPropagation transmitEvent(GUIEngine::Widget* w, const std::string& originator,
                                              const int player_id) override;
    GUIEngine::EventPropagation onSpinnerConfirmed() override;

    /** Shows the kart (or the random box, or the locked chest) for a ribbon selection. */
    void showSelection(const std::string& code, const irr::core::stringw& display_name);

    bool isReady() const { return m_ready; }
    int getPlayerID() const { return m_player_id; }
    void setPlayerID(int id);
    StateManager::ActivePlayer* getAssociatedPlayer() const { return m_associated_player; }
    const std::string& getKartInternalName() const { return m_kart_internal_name; }
    void setKartInternalName(const std::string& name) { m_kart_internal_name = name; }
    PlayerNameSpinner* getPlayerIDSpinner() const { return m_player_ident_spinner; }
    GUIEngine::ModelViewWidget* getModelView() const { return m_model_view; }
    GUIEngine::LabelWidget* getKartNameLabel() const { return m_kart_name; }
    const KartSelectionRules::Rect& getRect() const { return m_slide.current(); }
    const KartSelectionRules::PanelLayout& getLayout() const { return m_layout; }
    /** The "... is ready" text shown once the player confirmed; null before. */
    const irr::gui::IGUIStaticText* getReadyText() const { return m_ready_text; }

private:
    void setSize(const KartSelectionRules::Rect& r);
    void showKartModel(const KartProperties* kp);
    /** Fills the name spinner with the profiles' names, each shortened with an ellipsis when it is
     *  wider than the spinner leaves it; the spinner keeps its value. */
    void fillNameLabels();
    /** Puts "... is ready" into its line, in display order, the name shortened when the line
     *  would not fit its room otherwise. */
    void fillReadyText();

    bool m_ready = false;
    KartSelectionRules::PanelSlide m_slide;
    KartSelectionRules::PanelLayout m_layout;
    int m_irrlicht_widget_id;
    StateManager::ActivePlayer* m_associated_player;
    int m_player_id;
    std::string m_spinner_id;
    PlayerNameSpinner* m_player_ident_spinner = nullptr;
    GUIEngine::ModelViewWidget* m_model_view = nullptr;
    GUIEngine::LabelWidget* m_kart_name = nullptr;
    KartSelectionScreen* m_parent_screen;
    irr::gui::IGUIStaticText* m_ready_text = nullptr;
    std::string m_kart_internal_name;
    bool m_not_updated_yet = true;
    /** The room the name spinner's labels were fitted to (-1: not yet). */
    int m_label_room = -1;
    /** The width the ready line was fitted to (-1: not yet). */
    int m_ready_width = -1;
};

/** An invisible widget that sends each player's focus on to that player's own name spinner. */
class FocusDispatcher : public GUIEngine::Widget
{
public:
    explicit FocusDispatcher(KartSelectionScreen* parent);
    void setRootID(int id);
    void add() override;
    GUIEngine::EventPropagation focused(const int player_id) override;

private:
    KartSelectionScreen* m_parent;
    bool m_is_initialised = false;
};

/** Shows each player's ribbon selection in that player's panel. */
class KartHoverListener : public GUIEngine::DynamicRibbonHoverListener
{
public:
    explicit KartHoverListener(KartSelectionScreen* parent) : m_parent(parent) {}
    void onSelectionChanged(GUIEngine::DynamicRibbonWidget* ribbon, const std::string& selection_id,
                            const irr::core::stringw& selection_name, const int player_id) override;

private:
    KartSelectionScreen* m_parent;
};

/** Whether two panels hold the same real kart (two random choices are not the same). */
bool sameKart(const PlayerKartWidget& a, const PlayerKartWidget& b);
