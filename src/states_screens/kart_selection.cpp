// KartSelectionScreen: the screen where local players join with their devices and choose karts.
#include "states_screens/kart_selection.hpp"

#include "audio/sfx_manager.hpp"
#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/widgets/bubble_widget.hpp"
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"
#include "guiengine/widgets/model_view_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "input/device_manager.hpp"
#include "input/input_device.hpp"
#include "input/input_manager.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/overworld.hpp"
#include "race/race_manager.hpp"
#include "states_screens/player_kart_widget.hpp"
#include "states_screens/race_setup_screen.hpp"
#include "utils/translation.hpp"

#include <cstdlib>
#include <iostream>

using namespace GUIEngine;
using namespace KartSelectionRules;

// Runs the kart choice of the local players, from joining with a device to handing their karts to
// the race manager. Panel n in m_kart_widgets, active player n and selection n of the kart ribbon
// mean the same person, so joining and quitting must change them together. A confirm event passes
// through playerConfirm, which marks the panel ready, checks for shared profiles and karts, and
// calls allPlayersDone once nobody is left to wait for. Widgets added by hand (panels, the leaving
// panel, the join bubble) are also in the screen's widget list, so they have to be taken out
// before the list deletes its contents.
int g_root_id = -1;

namespace
{
/** The dispatcher of the loaded screen file (null while none is loaded). */
FocusDispatcher* g_dispatcher = nullptr;

// Does nothing when there is no sound manager, so callers need no check of their own.
void playSound(const char* name)
{
    if (sfx_manager)
        sfx_manager->quickSound(name);
}

// Null when there is no input manager; callers test the result before using it.
DeviceManager* deviceManager()
{
    return input_manager ? input_manager->getDeviceManager() : nullptr;
}

// Without an unlock manager nothing counts as locked, so every kart is then offered as usable.
bool slotLocked(const std::string& feature)
{
    return unlock_manager && unlock_manager->getCurrentSlot()->isLocked(feature);
}

void playLockSound()
{
    if (unlock_manager)
        unlock_manager->playLockSound();
}

// Writes only when GUI logging is on; the refusal itself and its sound are left to the caller.
void logLockedRefusal(int player_id, const std::string& kart)
{
    if (UserConfigParams::logGUI())
        std::cout << "[KartSelectionScreen] Player " << player_id << " cannot take the locked kart '" << kart
                  << "'" << std::endl;
}
} // namespace

KartSelectionScreen::KartSelectionScreen() : Screen("karts.qvrgui", true) {}

KartSelectionScreen::~KartSelectionScreen()
{
    // Panels take themselves out of the widget list when deleted.
    m_kart_widgets.deleteAll();
    deleteRemovedWidget();
}

// Takes the placeholder's current position and size, so the panels follow the screen file's
// layout. A missing placeholder gives a default Rect instead of a crash.
Rect KartSelectionScreen::playersArea()
{
    Widget* area = getWidget("playerskarts");
    if (!area)
        return Rect{};
    return Rect{area->m_x, area->m_y, area->m_w, area->m_h};
}

// Builds a snapshot for the rule functions, which work on plain data instead of widgets. Entry n
// describes panel n, so the indices the rules return can be used directly on m_kart_widgets.
std::vector<PanelChoice> KartSelectionScreen::panelChoices() const
{
    std::vector<PanelChoice> out;
    for (unsigned int i = 0; i < m_kart_widgets.size(); i++)
    {
        const PlayerKartWidget* w = m_kart_widgets[i];
        PanelChoice c;
        // A panel may have no player and a player may have no profile; both cases end up as a null
        // profile and guest false.
        const PlayerProfile* profile = w->getAssociatedPlayer() ? w->getAssociatedPlayer()->getProfile() : nullptr;
        c.profile = profile;
        c.guest = profile && profile->isGuestAccount();
        c.ready = w->isReady();
        c.kart = w->getKartInternalName();
        const std::string ident = kartIdentOfItem(c.kart);
        // The lock is looked up by the kart's ident, not by the ribbon's item code. An item that
        // yields no ident is never reported as locked here.
        c.kart_locked = !ident.empty() && slotLocked(ident);
        out.push_back(c);
    }
    return out;
}

void KartSelectionScreen::unload()
{
    // The panels, the leaving panel and the bubble sit in the widget list too; they are deleted
    // here, once, before the list deletes the rest.
    deleteRemovedWidget();
    removeJoinBubble();
    m_kart_widgets.deleteAll();
    Screen::unload();
}

// Runs once per load of the screen file, while init() runs on each showing. The dispatcher is
// therefore created here and init() only adds it to the widget list if it is not there yet.
void KartSelectionScreen::loadedFromFile()
{
    g_dispatcher = new FocusDispatcher(this);
    m_first_widget = g_dispatcher;
    m_game_master_confirmed = false;
    m_multiplayer_message = nullptr;
    m_last_widget = getWidget<RibbonWidget>("kartgroups");
}

void KartSelectionScreen::unloaded()
{
    // The dispatcher was in the widget list and went with it.
    g_dispatcher = nullptr;
}

// Fills the tabs and announces the number of karts before the widgets are added, so that both
// ribbons can be laid out for their real contents.
void KartSelectionScreen::beforeAddingWidget()
{
    RibbonWidget* tabs = getWidget<RibbonWidget>("kartgroups");
    if (tabs)
    {
        // Tabs from an earlier pass would otherwise appear twice.
        tabs->clearAllChildren();
        if (kart_properties_manager)
        {
            const std::vector<std::string>& groups = kart_properties_manager->getAllGroups();
            // The "all" tab is only useful with several groups: one group gives one tab, two
            // groups give three.
            if (groups.size() >= 2)
                tabs->addTextChild(_("All").c_str(), "all");
            for (const std::string& g : groups)
                tabs->addTextChild(_(g).c_str(), g);
        }
    }
    DynamicRibbonWidget* karts = getWidget<DynamicRibbonWidget>("karts");
    if (karts && kart_properties_manager)
        karts->setItemCountHint((int)kart_properties_manager->getNumberOfKarts());
}

// Starts a fresh selection on each showing: old panels and players are dropped, the ribbon is
// filled, and the player who opened the screen joins. The ribbon has to be filled before a kart
// can be selected in it.
void KartSelectionScreen::init()
{
    Screen::init();
    RibbonWidget* tabs = getWidget<RibbonWidget>("kartgroups");
    DynamicRibbonWidget* karts = getWidget<DynamicRibbonWidget>("karts");
    if (!tabs || !karts)
    {
        std::cerr << "[KartSelectionScreen] The screen file lacks \"kartgroups\" or \"karts\".\n";
        return;
    }
    tabs->select(UserConfigParams::m_last_used_kart_group, 0);

    Widget* placeholder = getWidget("playerskarts");
    if (g_dispatcher && placeholder)
    {
        // The dispatcher and g_root_id take the placeholder's reserved id, so that navigation
        // arriving there, or leaving a name spinner, meets the place where the panels are.
        g_dispatcher->setRootID(placeholder->m_reserved_id);
        g_root_id = placeholder->m_reserved_id;
        // The screen can be shown again without being reloaded, and the list must hold the
        // dispatcher just once because it deletes what it holds.
        if (!m_widgets.contains(g_dispatcher))
        {
            m_widgets.push_back(g_dispatcher);
            g_dispatcher->add();
        }
    }

    m_game_master_confirmed = false;
    // Undoes the deactivation that playerConfirm() applied when player 0 confirmed on an earlier
    // visit.
    tabs->setActivated();

    // The panels point to active players, so they go before resetActivePlayers() deletes those.
    m_kart_widgets.deleteAll();
    if (DeviceManager* dm = deviceManager())
    {
        // The players of the last visit or race are about to be deleted: no device and no
        // single-player binding may keep naming them (a gamepad that the single player used is
        // tied to that player behind its back), or their input would reach a deleted player
        // instead of joining. The single-player mode binds the new first player again.
        dm->setOnlyPlayer(nullptr);
        dm->setAssignMode(ASSIGN_NONE);
    }
    StateManager::get()->resetActivePlayers();
    // From here on a device that belongs to nobody can be noticed and join.
    if (DeviceManager* dm = deviceManager())
        dm->setAssignMode(ASSIGN_DETECT_NEW);

    karts->registerHoverListener(new KartHoverListener(this));
    setKartsFromCurrentGroup();

    // The first player gets the device used last, which is normally the one that opened the
    // screen. With no such device the first keyboard is taken; with no keyboard either,
    // playerJoin() refuses the null device.
    InputDevice* device = deviceManager() ? deviceManager()->getLatestUsedDevice() : nullptr;
    if (!device && deviceManager() && deviceManager()->getKeyboardCount() > 0)
        device = deviceManager()->getKeyboard(0);
    playerJoin(device, true);

    karts->updateItemDisplay();
    // The stored default kart may be missing from the current group or locked and so listed under
    // another code; the first item is selected then.
    if (!karts->setSelection(std::string(UserConfigParams::m_default_kart), 0, true))
        karts->setSelection(0, 0, true);

    // Game keys act in menus only while this screen is shown; tearDown() switches them off again.
    if (DeviceManager* dm = deviceManager())
        dm->setGameKeysInMenus(true);
}

// The leaving panel and the bubble are removed while the widget list is still intact. The panels
// follow after the base class has torn down its side.
void KartSelectionScreen::tearDown()
{
    if (DeviceManager* dm = deviceManager())
        dm->setGameKeysInMenus(false);
    deleteRemovedWidget();
    removeJoinBubble();
    Screen::tearDown();
    m_kart_widgets.deleteAll();
}

// Does nothing without a bubble, so it can be called from any state. The bubble leaves the widget
// list first, then its Irrlicht element is removed and the widget told so, and only then is it
// deleted.
void KartSelectionScreen::removeJoinBubble()
{
    if (!m_multiplayer_message)
        return;
    manualRemoveWidget(m_multiplayer_message);
    if (m_multiplayer_message->getIrrlichtElement())
        m_multiplayer_message->getIrrlichtElement()->remove();
    m_multiplayer_message->elementRemoved();
    delete m_multiplayer_message;
    m_multiplayer_message = nullptr;
}

// Ends a leaving panel's life, whether its slide has finished or not. It is no longer in
// m_kart_widgets, so m_removed_widget is the last pointer through which it can be deleted.
void KartSelectionScreen::deleteRemovedWidget()
{
    if (!m_removed_widget)
        return;
    manualRemoveWidget(m_removed_widget);
    delete m_removed_widget;
    m_removed_widget = nullptr;
}

// Rebuilds the ribbon's items only; the players' selections are not restored here, which is why
// the tab event in eventCallback() does that afterwards.
void KartSelectionScreen::setKartsFromCurrentGroup()
{
    RibbonWidget* tabs = getWidget<RibbonWidget>("kartgroups");
    DynamicRibbonWidget* karts = getWidget<DynamicRibbonWidget>("karts");
    if (!tabs || !karts)
        return;
    std::string group = tabs->getSelectionIDString(0);
    // Stored before effectiveKartGroup() can replace the group, so the config remembers the tab
    // that was really selected.
    UserConfigParams::m_last_used_kart_group = group;
    const bool has_karts =
        kart_properties_manager && !kart_properties_manager->getKartsInGroup(group).empty();
    group = effectiveKartGroup(group, has_karts);

    karts->clearItems();
    // Without a selected tab the ribbon stays empty, but it is still redrawn below so that the old
    // karts disappear.
    if (group != RibbonWidget::NO_ITEM_ID && kart_properties_manager)
    {
        std::vector<const KartProperties*> list;
        if (group == "all")
        {
            for (unsigned int i = 0; i < kart_properties_manager->getNumberOfKarts(); i++)
                list.push_back(kart_properties_manager->getKartById((int)i));
        }
        else
        {
            for (int id : kart_properties_manager->getKartsInGroup(group))
                list.push_back(kart_properties_manager->getKartById(id));
        }
        int usable = 0;
        for (const KartProperties* kp : list)
        {
            if (!kp)
                continue;
            // Locked karts stay visible under a separate item code with a lock badge.
            // playerConfirm() recognises that code and refuses it.
            if (slotLocked(kp->getIdent()))
            {
                karts->addItem(_("Locked : solve active challenges to gain access to more!"),
                               lockedKartItemCode(kp->getIdent()), kp->getIconFile(), BADGE_LOCK,
                               IconButtonWidget::ICON_PATH_ABSOLUTE);
            }
            else
            {
                karts->addItem(_(kp->getName()), kartItemCode(kp->getIdent()), kp->getIconFile(), 0,
                               IconButtonWidget::ICON_PATH_ABSOLUTE);
                usable++;
            }
        }
        // A random choice needs at least two unlocked karts to draw from. With three karts of
        // which two are locked, usable is 1 and no random item is added; with one locked, usable
        // is 2 and the ribbon ends with it.
        if (usable > 1)
            karts->addItem(_("Random Kart"), RANDOM_KART_ID, "/gui/random_kart.png", 0,
                           IconButtonWidget::ICON_PATH_RELATIVE);
    }
    karts->updateItemDisplay();
}

// Checks everything that can fail before changing any state, so a false result leaves players,
// panels and bubble as they were. Then it creates the active player, adds a panel for it and lays
// out the panels again.
bool KartSelectionScreen::playerJoin(InputDevice* device, bool first_player)
{
    if (UserConfigParams::logGUI())
        // Flushed at once, like the screen's other log lines: standard output may be a file, and
        // a join must show in it when it happens.
        std::cout << "[KartSelectionScreen]  playerJoin() invoked" << std::endl;
    if (!m_multiplayer && !first_player)
        return false;
    DynamicRibbonWidget* karts = getWidget<DynamicRibbonWidget>("karts");
    if (!karts)
    {
        std::cerr << "[KartSelectionScreen] playerJoin(): Called outside of kart selection screen.\n";
        return false;
    }
    if (!device)
    {
        std::cerr << "[KartSelectionScreen] playerJoin(): Received null device pointer\n";
        return false;
    }
    // Player numbers therefore run from 0 to 3.
    if (StateManager::get()->activePlayerCount() >= 4)
    {
        std::cerr << "[KartSelectionScreen] Maximum number of players reached\n";
        playSound("anvil");
        return false;
    }

    const Rect area = playersArea();
    Rect start = area;
    // The panel starts one screen width to the right of its area and slides in: with an area at x
    // 100 on a screen 1000 wide it begins at x 1100.
    start.x += getWidth();

    PlayerProfile* profile = unlock_manager ? unlock_manager->getCurrentPlayer() : nullptr;
    if (!profile && !UserConfigParams::m_all_players.empty())
        profile = UserConfigParams::m_all_players[0];
    // Players who join later start with the first guest profile, since the current profile is
    // already used by the first player. If there is no guest account they keep the default found
    // above.
    if (!first_player)
    {
        for (unsigned int i = 0; i < UserConfigParams::m_all_players.size(); i++)
        {
            if (UserConfigParams::m_all_players[i]->isGuestAccount())
            {
                profile = UserConfigParams::m_all_players[i];
                break;
            }
        }
        // The invitation occupies the space that the second panel is about to need.
        removeJoinBubble();
    }

    const int new_player_id = StateManager::get()->createActivePlayer(profile, device);
    RibbonWidget* tabs = getWidget<RibbonWidget>("kartgroups");
    const std::string group = tabs ? tabs->getSelectionIDString(0) : std::string("all");
    PlayerKartWidget* panel =
        new PlayerKartWidget(this, StateManager::get()->getActivePlayer(new_player_id), start,
                             (int)m_kart_widgets.size(), group);
    // The panel is put both in the widget list, for drawing and events, and in m_kart_widgets,
    // which owns it. It is appended last, so its index equals the new player's number.
    manualAddWidget(panel);
    m_kart_widgets.push_back(panel);
    panel->add();

    // While the first player is alone in multiplayer mode, the panel takes one half and the
    // invitation the other. In every other case the whole area is divided evenly among all panels,
    // which moves the earlier ones as well.
    if (m_multiplayer && first_player)
    {
        const Rect half = firstPlayerHalf(area);
        panel->move(half.x, half.y, half.w, half.h);
        m_multiplayer_message = new BubbleWidget();
        m_multiplayer_message->m_properties[PROP_TEXT_ALIGN] = "center";
        m_multiplayer_message->setText(_("Everyone:\nPress 'Select' now to join the game!"));
        const Rect b = joinBubbleRect(area);
        m_multiplayer_message->m_x = b.x;
        m_multiplayer_message->m_y = b.y;
        m_multiplayer_message->m_w = b.w;
        m_multiplayer_message->m_h = b.h;
        // Navigation must not stop on a text that offers nothing to do.
        m_multiplayer_message->m_focusable = false;
        m_multiplayer_message->add();
        manualAddWidget(m_multiplayer_message);
    }
    else
    {
        const int count = (int)m_kart_widgets.size();
        for (int n = 0; n < count; n++)
        {
            const Rect slot = panelSlot(area, n, count);
            m_kart_widgets[n]->move(slot.x, slot.y, slot.w, slot.h);
        }
    }

    if (!first_player)
    {
        // Player n starts on item n, so that players joining in turn begin on different karts:
        // player 1 on the second item, player 2 on the third.
        karts->setSelection(new_player_id, new_player_id, true);
        if (panel->getPlayerIDSpinner())
            panel->getPlayerIDSpinner()->setFocusForPlayer(new_player_id);
    }

    if (!m_multiplayer)
    {
        // Ties input to the single player, whichever device it comes from. It has to wait until
        // the player exists.
        if (DeviceManager* dm = deviceManager())
            dm->setOnlyPlayer(StateManager::get()->getActivePlayer(0));
    }
    return true;
}

// Removes the player from the panels, the active players and the ribbon in one go. It refuses the
// last remaining player and anyone who is already ready. Everybody behind the leaving player moves
// down by one number.
bool KartSelectionScreen::playerQuit(StateManager::ActivePlayer* player)
{
    DynamicRibbonWidget* karts = getWidget<DynamicRibbonWidget>("karts");
    if (!karts)
    {
        std::cerr << "[KartSelectionScreen] ERROR: playerQuit() called outside of kart selection screen, "
                  << "or the XML file for this screen was changed without adapting the code accordingly\n";
        return false;
    }
    if (m_kart_widgets.size() < 2)
        return false;

    int index = -1;
    // Ribbon selections are stored per player number, so the karts are noted before the numbers
    // shift. With karts a, b and c, player 1 leaving turns the list into a, c, and the former
    // player 2 gets c selected again as player 1.
    std::vector<std::string> remembered(m_kart_widgets.size());
    for (unsigned int n = 0; n < m_kart_widgets.size(); n++)
    {
        if (m_kart_widgets[n]->getAssociatedPlayer() == player)
        {
            if (m_kart_widgets[n]->isReady())
            {
                playSound("anvil");
                return false;
            }
            index = (int)n;
        }
        else
        {
            remembered[n] = m_kart_widgets[n]->getKartInternalName();
        }
    }
    if (index < 0)
    {
        std::cerr << "[KartSelectionScreen] WARNING: playerQuit cannot find passed player\n";
        return false;
    }
    if (UserConfigParams::logGUI())
        std::cout << "playerQuit( " << index << " )" << std::endl;
    // Must happen while the index still means the leaving player; after renumbering, this focus
    // would belong to the next one.
    for (unsigned int i = 0; i < m_widgets.size(); i++)
        if (m_widgets[i]->isFocusedForPlayer(index))
            m_widgets[i]->unsetFocusForPlayer(index);

    // Just one panel can be sliding out at a time, so an earlier one still on its way is deleted
    // now.
    deleteRemovedWidget();
    m_removed_widget = m_kart_widgets[index];
    m_kart_widgets.remove(index);
    remembered.erase(remembered.begin() + index);
    // Comes before renumberKarts(), which compares each panel's player with the active player of
    // the same number.
    StateManager::get()->removeActivePlayer(index);
    renumberKarts();

    const Rect area = playersArea();
    const Rect target = leavingTarget(m_removed_widget->getRect(), area);
    // The panel outlives its player for the length of this movement; onUpdate() deletes it once
    // its width or height reaches zero.
    m_removed_widget->move(target.x, target.y, target.w, target.h);

    for (unsigned int n = 0; n < m_kart_widgets.size(); n++)
    {
        if (remembered[n].empty())
            continue;
        if (!karts->setSelection(remembered[n], (int)n, true))
            std::cerr << "[KartSelectionScreen] Failed to select kart " << remembered[n] << " for player " << n
                      << ", what's going on??\n";
    }

    // The leaving player may have been the only one the others were waiting for. Unlike in
    // playerConfirm(), a single ready player is enough to go on here, even in multiplayer mode.
    bool all_ready = true;
    for (unsigned int n = 0; n < m_kart_widgets.size(); n++)
        all_ready = all_ready && m_kart_widgets[n]->isReady();
    if (all_ready)
        allPlayersDone();
    return true;
}

// Expects the leaving panel and its active player to be gone already. Going upwards matters: when
// panel n takes number n, the previous holder of that number has already moved or left, so no
// focus is overwritten.
void KartSelectionScreen::renumberKarts()
{
    const Rect area = playersArea();
    const int count = (int)m_kart_widgets.size();
    for (int n = 0; n < count; n++)
    {
        PlayerKartWidget* w = m_kart_widgets[n];
        if (w->getAssociatedPlayer() != StateManager::get()->getActivePlayer(n))
        {
            std::cerr << "[KartSelectionScreen]  WARNING: Internal inconsistency, PlayerKartWidget has IDs and "
                         "pointers that do not correspond to one player\n";
            std::fprintf(stderr, "    Player: %p  -  Index: %d  -  m_associatedPlayer: %p\n",
                         (void*)StateManager::get()->getActivePlayer(n), n, (void*)w->getAssociatedPlayer());
        }
        // The widget the player focused keeps the focus under the new number.
        const int old_id = w->getPlayerID();
        Widget* focused = nullptr;
        if (old_id >= 0 && old_id < MAX_PLAYER_COUNT)
        {
            for (unsigned int i = 0; i < m_widgets.size() && !focused; i++)
                if (m_widgets[i]->isFocusedForPlayer(old_id))
                    focused = m_widgets[i];
            // The focus is released under the old number and set again after setPlayerID(). If
            // player 1 of three left, the former player 2 gives up focus 2 and gets focus 1 on the
            // same widget.
            if (focused)
                focused->unsetFocusForPlayer(old_id);
        }
        w->setPlayerID(n);
        if (focused)
            focused->setFocusForPlayer(n);
        const Rect slot = panelSlot(area, n, count);
        w->move(slot.x, slot.y, slot.w, slot.h);
    }
    if (DynamicRibbonWidget* karts = getWidget<DynamicRibbonWidget>("karts"))
        karts->updateItemDisplay();
}

// Refuses locked, empty or taken choices with a sound and leaves the player unconfirmed. Otherwise
// the panel becomes ready, and the last player to confirm triggers the move to the next screen.
void KartSelectionScreen::playerConfirm(int player_id)
{
    DynamicRibbonWidget* karts = getWidget<DynamicRibbonWidget>("karts");
    if (!karts || player_id < 0 || player_id >= (int)m_kart_widgets.size())
        return;
    const std::string selection = karts->getSelectionIDString(player_id);
    if (isLockedItem(selection))
    {
        logLockedRefusal(player_id, selection);
        playLockSound();
        return;
    }
    if (player_id == 0)
        UserConfigParams::m_default_kart = selection;

    switch (confirmRefusal(panelChoices(), player_id, selection, (int)karts->getItems().size()))
    {
    case ConfirmRefusal::LOCKED:
        logLockedRefusal(player_id, m_kart_widgets[player_id]->getKartInternalName());
        playLockSound();
        return;
    case ConfirmRefusal::EMPTY_KART:
        playSound("anvil");
        return;
    case ConfirmRefusal::TAKEN:
        if (UserConfigParams::logGUI())
            std::cout << "[KartSelectionScreen] You can't select this identity or kart, someone already took it!!"
                      << std::endl;
        playSound("anvil");
        return;
    case ConfirmRefusal::NONE:
        break;
    }

    m_kart_widgets[player_id]->markAsReady();
    if (UserConfigParams::logGUI())
        std::cout << "[KartSelectionScreen] Player " << player_id << " is ready on '"
                  << m_kart_widgets[player_id]->getKartInternalName() << "'" << std::endl;
    // The tabs belong to player 0. Once that player has confirmed, changing the group would take
    // away the karts the others are still choosing from.
    if (player_id == 0)
    {
        m_game_master_confirmed = true;
        if (RibbonWidget* tabs = getWidget<RibbonWidget>("kartgroups"))
            tabs->setDeactivated();
    }

    // Both checks are stored first instead of being joined with &&, so the kart marks are
    // refreshed even when the profiles already conflict.
    const bool idents_ok = validateIdentChoices();
    const bool karts_ok = validateKartChoices();
    bool all_ready = true;
    for (unsigned int n = 0; n < m_kart_widgets.size(); n++)
        all_ready = all_ready && m_kart_widgets[n]->isReady();
    // In multiplayer mode a first player who confirms alone does not start the race, because
    // others may still want to join.
    if (idents_ok && karts_ok && all_ready && (!m_multiplayer || m_kart_widgets.size() > 1))
        allPlayersDone();
}

// Resets every name spinner before marking the conflicting ones, so that a mark disappears as soon
// as its conflict is solved. A panel without a spinner is skipped.
bool KartSelectionScreen::validateIdentChoices()
{
    for (unsigned int n = 0; n < m_kart_widgets.size(); n++)
        if (PlayerNameSpinner* s = m_kart_widgets[n]->getPlayerIDSpinner())
            s->markAsCorrect();
    const Conflicts c = identConflicts(panelChoices());
    for (int n : c.marked)
        if (PlayerNameSpinner* s = m_kart_widgets[n]->getPlayerIDSpinner())
            s->markAsIncorrect();
    return c.ok;
}

bool KartSelectionScreen::validateKartChoices()
{
    if (m_kart_widgets.empty())
        return true;
    // Clears just the red mark bit, so other badges on the model stay.
    for (unsigned int n = 0; n < m_kart_widgets.size(); n++)
        m_kart_widgets[n]->getModelView()->m_badges &= ~BADGE_RED_MARK;
    DynamicRibbonWidget* karts = getWidget<DynamicRibbonWidget>("karts");
    // The rule also needs the number of items in the ribbon; a missing ribbon counts as none.
    const int items = karts ? (int)karts->getItems().size() : 0;
    const std::vector<PanelChoice> choices = panelChoices();
    const Conflicts c = kartConflicts(choices, items);
    if (!c.ok && UserConfigParams::logGUI())
    {
        std::cout << "[KartSelectionScreen] Kart conflict!!" << std::endl;
        for (size_t n = 0; n < choices.size(); n++)
            std::cout << "    Player " << n << " chose " << choices[n].kart << std::endl;
    }
    for (int n : c.marked)
    {
        if (UserConfigParams::logGUI())
            std::cout << "    --> Setting red badge on player " << n << std::endl;
        m_kart_widgets[n]->getModelView()->m_badges |= BADGE_RED_MARK;
    }
    return c.ok;
}

// Draws the random karts first and commits only when that worked: use counts, race manager data
// and device assignment stay untouched if a kart is missing for somebody.
void KartSelectionScreen::allPlayersDone()
{
    // Other players' input is shut out of the screens that follow. The failure branch below has to
    // lift this again, as the players then stay here.
    if (input_manager)
        input_manager->setMasterPlayerOnly(true);
    RibbonWidget* tabs = getWidget<RibbonWidget>("kartgroups");
    if (tabs)
        UserConfigParams::m_last_used_kart_group = tabs->getSelectionIDString(0);

    const int count = StateManager::get()->activePlayerCount();
    if (UserConfigParams::logGUI())
    {
        std::cout << "[KartSelectionScreen] " << count << " players :" << std::endl;
        for (int n = 0; n < count; n++)
        {
            StateManager::ActivePlayer* p = StateManager::get()->getActivePlayer(n);
            std::cout << "     Player " << n << " is "
                      << irr::core::stringc(p->getProfile() ? p->getProfile()->getName().c_str() : L"").c_str()
                      << " on " << (p->getDevice() ? p->getDevice()->getName() : std::string()) << std::endl;
        }
    }

    DynamicRibbonWidget* karts = getWidget<DynamicRibbonWidget>("karts");
    std::vector<std::string> items;
    if (karts)
        for (const ItemDescription& d : karts->getItems())
            items.push_back(d.m_item_id);
    std::vector<std::string> choices;
    for (unsigned int n = 0; n < m_kart_widgets.size(); n++)
        choices.push_back(m_kart_widgets[n]->getKartInternalName());
    // The ribbon's items are the pool for random choices, so the draw follows the group shown. The
    // random source is passed in, which keeps the rule itself free of global state.
    const KartResolution resolved = resolveKarts(choices, items, [] { return std::rand(); });
    if (!resolved.ok)
    {
        // No free kart is left for a random choice: the players stay and can choose again.
        std::cerr << "[KartSelectionScreen] No free kart is left for player " << resolved.failed_panel << ".\n";
        playSound("anvil");
        if (input_manager)
            input_manager->setMasterPlayerOnly(false);
        return;
    }

    for (int n = 0; n < count; n++)
        if (PlayerProfile* p = StateManager::get()->getActivePlayerProfile(n))
            p->incrementUseFrequency();
    if (race_manager)
    {
        race_manager->setNumLocalPlayers((unsigned int)count);
        for (size_t n = 0; n < resolved.karts.size() && (int)n < count; n++)
            race_manager->setLocalKartInfo((unsigned int)n, resolved.karts[n]);
    }

    if (DeviceManager* dm = deviceManager())
    {
        // Ends the detection of new devices, so that nobody can join any more.
        dm->setAssignMode(ASSIGN_FIXED);
        // A player left alone (the others left the multi-player selection) races like a single
        // player, with every device: otherwise only the device they joined with would drive, and
        // the keys of the first keyboard would do nothing in the race.
        const bool alone = count == 1;
        dm->setOnlyPlayer(m_multiplayer && !alone ? nullptr : StateManager::get()->getActivePlayer(0));
    }

    // Both flags apply to one visit only and are cleared before leaving, or the next ordinary
    // selection would end in the overworld too.
    if (m_from_overworld || m_go_to_overworld_next)
    {
        m_from_overworld = false;
        m_go_to_overworld_next = false;
        enterOverworld();
        return;
    }
    StateManager::get()->pushScreen(RaceSetupScreen::getInstance());
}

void KartSelectionScreen::enterOverworld()
{
    OverWorld::enterOverWorld();
}

// Group, kart and back events are handled here. Anything else goes to all the panels, after which
// profiles and karts are checked again because a panel may have changed its choice. A group event
// after player 0 has confirmed no longer refills the ribbon.
void KartSelectionScreen::eventCallback(Widget* widget, const std::string& name, const int player_id)
{
    if (name == "kartgroups" && !m_game_master_confirmed)
    {
        setKartsFromCurrentGroup();
        RibbonWidget* tabs = getWidget<RibbonWidget>("kartgroups");
        if (tabs)
            UserConfigParams::m_last_used_kart_group = tabs->getSelectionIDString(0);
        DynamicRibbonWidget* karts = getWidget<DynamicRibbonWidget>("karts");
        for (unsigned int n = 0; n < m_kart_widgets.size() && karts; n++)
        {
            // Player 0 is left out because that player is operating the tabs and should keep the
            // focus there.
            if (n > 0)
            {
                for (unsigned int i = 0; i < m_widgets.size(); i++)
                    if (m_widgets[i]->isFocusedForPlayer((int)n))
                        m_widgets[i]->unsetFocusForPlayer((int)n);
            }
            PlayerKartWidget* w = m_kart_widgets[n];
            if (w->isReady())
                continue;
            // Players keep their kart across a tab change when the new group contains it;
            // otherwise they get a random item from the new ribbon.
            if (karts->setSelection(w->getKartInternalName(), (int)n, n > 0))
                continue;
            if (UserConfigParams::logGUI())
                std::cout << "[KartSelectionScreen] Player " << n << " lost their selection when switching tabs!!!"
                          << std::endl;
            const int count = (int)karts->getItems().size();
            // An empty ribbon has to be caught here, since the modulo below would divide by zero.
            // With count 5 it yields an index from 0 to 4.
            if (count == 0)
            {
                std::cerr << "[KartSelectionScreen] WARNING : 0 items in the ribbon\n";
                continue;
            }
            if (!karts->setSelection(std::rand() % count, (int)n, n > 0))
                std::cerr << "[KartSelectionScreen] WARNING: setting kart of player " << n << " failed :(\n";
        }
        return;
    }
    if (name == "karts")
    {
        playerConfirm(player_id);
        return;
    }
    if (name == "back")
    {
        // Going back cancels the planned continuation into the overworld. If the player came from
        // there, that is where back leads, instead of the previous screen.
        m_go_to_overworld_next = false;
        if (m_from_overworld)
        {
            m_from_overworld = false;
            enterOverworld();
        }
        else
        {
            StateManager::get()->escapePressed();
        }
        return;
    }
    for (unsigned int n = 0; n < m_kart_widgets.size(); n++)
        m_kart_widgets[n]->transmitEvent(widget, name, player_id);
    validateIdentChoices();
    validateKartChoices();
}

// Follows the same rules as the "back" button. False means that entering the overworld has already
// dealt with the key; true leaves the usual step back to the caller.
bool KartSelectionScreen::onEscapePressed()
{
    m_go_to_overworld_next = false;
    if (m_from_overworld)
    {
        m_from_overworld = false;
        enterOverworld();
        return false;
    }
    return true;
}

// Moves all panels on by one frame. The leaving panel needs its own call because it is no longer
// in m_kart_widgets.
void KartSelectionScreen::onUpdate(float dt)
{
    for (unsigned int n = 0; n < m_kart_widgets.size(); n++)
        m_kart_widgets[n]->onUpdate(dt);
    if (m_removed_widget)
    {
        m_removed_widget->onUpdate(dt);
        // The reference points into the panel, so it must not be used after deleteRemovedWidget().
        const Rect& r = m_removed_widget->getRect();
        if (r.w <= 0 || r.h <= 0)
            deleteRemovedWidget();
    }
}
