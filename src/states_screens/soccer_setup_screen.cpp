// SoccerSetupScreen: every player's team and the goals that end a soccer match.
#include "states_screens/soccer_setup_screen.hpp"

#include "audio/sfx_manager.hpp"
#include "config/user_config.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/model_view_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "input/device_manager.hpp"
#include "input/input_manager.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "race/race_manager.hpp"
#include "states_screens/arenas_screen.hpp"
#include "states_screens/state_manager.hpp"

using namespace GUIEngine;

namespace
{
void playSound(const char* name)
{
    if (sfx_manager)
        sfx_manager->quickSound(name);
}
} // namespace

SoccerSetupScreen::SoccerSetupScreen() : Screen("soccer_setup.qvrgui", true) {}

SoccerSetupScreen::~SoccerSetupScreen()
{
    // The views belong to "central_div".
    m_kart_view_info.clear();
}

// An empty list counts as confirmed, as no entry speaks against it.
bool SoccerSetupScreen::allConfirmed(const std::vector<KartViewInfo>& infos)
{
    for (const KartViewInfo& info : infos)
        if (!info.confirmed)
            return false;
    return true;
}

// Counts the whole team, whether its players have confirmed or not; select relies on this.
int SoccerSetupScreen::countTeam(const std::vector<KartViewInfo>& infos, int team)
{
    int n = 0;
    for (const KartViewInfo& info : infos)
        n += (int)info.team == team;
    return n;
}

int SoccerSetupScreen::countConfirmed(const std::vector<KartViewInfo>& infos)
{
    int n = 0;
    for (const KartViewInfo& info : infos)
        n += info.confirmed;
    return n;
}

// Players confirm freely until one is left, and that last one is refused while a team is empty.
// With two players both on red, the first may confirm (0 of the needed 1 confirmed) and the second
// is refused until moving to blue. That way out is always open, because the last player is still
// unconfirmed and may change sides.
SoccerSetupScreen::SelectResult SoccerSetupScreen::select(std::vector<KartViewInfo>& infos, int player)
{
    if (player < 0 || player >= (int)infos.size())
        return SELECT_REFUSED;
    KartViewInfo& info = infos[(size_t)player];
    if (info.confirmed)
        return SELECT_ALREADY_CONFIRMED;
    const int n = (int)infos.size();
    if (countConfirmed(infos) >= n - 1 && (countTeam(infos, SOCCER_TEAM_RED) == 0 || countTeam(infos, SOCCER_TEAM_BLUE) == 0))
        return SELECT_REFUSED;
    info.confirmed = true;
    return SELECT_CONFIRMED;
}

// Gives one square per player in the order of `infos`, since the caller matches the two lists by
// index. Each team fills its half in rows of two, and the block of rows is centred vertically.
std::vector<SoccerSetupScreen::Rect> SoccerSetupScreen::layout(const Rect& central, int vs_width,
                                                               const std::vector<KartViewInfo>& infos)
{
    std::vector<Rect> out;
    // A quarter of the width left beside the "VS": 1000 wide with a 40 wide label gives 240, so
    // two views side by side fill one half.
    const int side = ((central.w - vs_width) / 2) / 2;
    const int cx = central.x + central.w / 2;
    const int cy = central.y + central.h / 2;
    const int centre[2] = {(central.x + cx - vs_width) / 2, (central.x + central.w + cx + vs_width) / 2};
    const int count[2] = {countTeam(infos, 0), countTeam(infos, 1)};
    int top[2];
    for (int t = 0; t < 2; t++)
        top[t] = cy - (((count[t] + 1) / 2) * side) / 2;
    // Three players need (3 + 1) / 2 = 2 rows, so with a side of 240 the block starts 240 above
    // the middle. The third player has k = 2, which is row 1, column 0, and stands alone there.
    int seen[2] = {0, 0};
    for (const KartViewInfo& info : infos)
    {
        const int t = info.team == SOCCER_TEAM_BLUE ? 1 : 0;
        const int k = seen[t]++;
        const int row = k / 2, column = k % 2;
        // Only the last row of an odd team holds a single, centred view.
        const int in_row = count[t] - 2 * row == 1 ? 1 : 2;
        out.push_back({centre[t] + column * side - (in_row * side) / 2, top[t] + row * side, side, side});
    }
    return out;
}

// Has to run after every change of team, as a move shifts the others of both teams too. A player
// without a view still takes up a square, which keeps the indices aligned.
void SoccerSetupScreen::updateKartViewsLayout()
{
    Widget* central = getWidget("central_div");
    Widget* vs = getWidget("vs");
    if (!central)
        return;
    const std::vector<Rect> rects =
        layout({central->m_x, central->m_y, central->m_w, central->m_h}, vs ? vs->m_w : 0, m_kart_view_info);
    for (size_t i = 0; i < rects.size() && i < m_kart_view_info.size(); i++)
        if (ModelViewWidget* view = m_kart_view_info[i].view)
            view->move(rects[i].x, rects[i].y, rects[i].w, rects[i].h);
}

// Creates a view for each local player's kart and adds it to "central_div", which owns it; the
// entries in m_kart_view_info only point to it. The "VS" label is sized first because the layout
// at the end reads its width.
void SoccerSetupScreen::beforeAddingWidget()
{
    Widget* central = getWidget("central_div");
    LabelWidget* vs = getWidget<LabelWidget>("vs");
    if (!central || !race_manager)
        return;
    if (vs)
    {
        int w = 40, h = 30;
        // The fixed size above stands in when there is no title font.
        if (irr::gui::IGUIFont* font = GUIEngine::getTitleFont())
        {
            const irr::core::dimension2du size = font->getDimension(L"VS");
            w = (int)size.Width;
            h = (int)size.Height;
        }
        vs->m_w = w;
        vs->m_h = h;
        vs->m_x = central->m_x + central->m_w / 2 - w / 2;
        vs->m_y = central->m_y + central->m_h / 2 - h / 2;
    }

    m_kart_view_info.clear();
    for (unsigned int i = 0; i < race_manager->getNumLocalPlayers(); i++)
    {
        const std::string& kart = race_manager->getLocalKartInfo(i).getKartName();
        const KartProperties* properties = kart_properties_manager ? kart_properties_manager->getKart(kart) : nullptr;
        KartViewInfo info;
        info.local_player_id = (int)i;
        // Alternating sides puts players 0 and 2 on red and 1 and 3 on blue, so with two or more
        // players neither team starts empty.
        info.team = i % 2 == 0 ? SOCCER_TEAM_RED : SOCCER_TEAM_BLUE;
        if (properties && properties->getMasterKartModel())
        {
            KartModel* model = properties->getMasterKartModel();
            auto* view = new ModelViewWidget();
            // Position and size are provisional; the layout call after the loop sets the real
            // ones.
            view->m_x = 0;
            view->m_y = 0;
            view->m_w = 200;
            view->m_h = 200;
            view->clearModels();
            view->addModel(model->getMesh(), Vec3(0, 0, 0), Vec3(35, 35, 35),
                           model->getAnimationFrame(KartModel::FRAME_STRAIGHT));
            for (int w = 0; w < 4; w++)
                view->addModel(model->getWheelModel(w), model->getWheelGraphicsPosition(w), Vec3(1, 1, 1), -1);
            // A turning kart means its player has not confirmed yet; confirming brings it to a
            // fixed angle.
            view->setRotateContinuously(35.0f);
            view->update(0);
            central->m_children.push_back(view);
            info.view = view;
        }
        // The entry is added even when the kart has no model, because select and filterActions use
        // the player's number as the index.
        m_kart_view_info.push_back(info);
    }
    updateKartViewsLayout();
}

void SoccerSetupScreen::init()
{
    Screen::init();
    // A match needs at least one goal to end, so an unset or negative count becomes 3.
    if (UserConfigParams::m_num_goals <= 0)
        UserConfigParams::m_num_goals = 3;
    if (SpinnerWidget* goals = getWidget<SpinnerWidget>("goalamount"))
    {
        // A stored count outside the spinner's range is brought into it.
        goals->setValue((int)UserConfigParams::m_num_goals);
        UserConfigParams::m_num_goals = goals->getValue();
    }
    if (ButtonWidget* next = getWidget<ButtonWidget>("continue"))
    {
        // filterActions takes team choices only while player 0's focus is on this button, so it
        // gets the focus at once, although it stays switched off until everybody has confirmed.
        next->setFocusForPlayer(0);
        next->setDeactivated();
    }
    updateKartViewsLayout();
    if (input_manager)
    {
        // Each player picks a team with their own device here, so input is no longer limited to
        // the game master. The game keys allowed in menus below are taken back in tearDown.
        input_manager->setMasterPlayerOnly(false);
        if (DeviceManager* devices = input_manager->getDeviceManager())
            devices->setGameKeysInMenus(true);
    }
}

void SoccerSetupScreen::tearDown()
{
    if (input_manager && input_manager->getDeviceManager())
        input_manager->getDeviceManager()->setGameKeysInMenus(false);
    if (SpinnerWidget* goals = getWidget<SpinnerWidget>("goalamount"))
        UserConfigParams::m_num_goals = goals->getValue();
    if (Widget* central = getWidget("central_div"))
    {
        // Runs backwards because erasing shifts the later children down: going forwards, removing
        // child 1 would move child 2 into its place and skip it. The views have to go, as
        // beforeAddingWidget creates new ones.
        for (int i = (int)central->m_children.size() - 1; i >= 0; i--)
            if (dynamic_cast<ModelViewWidget*>(central->m_children.get((unsigned int)i)))
                central->m_children.erase(i);
    }
    // The entries point to the views just removed and must not outlive them.
    m_kart_view_info.clear();
    Screen::tearDown();
}

// Player 0's focus decides for all players whether keys choose teams or move through the menu.
bool SoccerSetupScreen::continueFocused()
{
    ButtonWidget* next = getWidget<ButtonWidget>("continue");
    return next && next->isFocusedForPlayer(0);
}

// Teams reach the race manager only when everybody has confirmed. Withdrawing a confirmation
// switches the button off again, and the next full confirmation writes all teams anew.
void SoccerSetupScreen::updateContinue()
{
    ButtonWidget* next = getWidget<ButtonWidget>("continue");
    if (areAllKartsConfirmed())
    {
        if (next)
            next->setActivated();
        for (const KartViewInfo& info : m_kart_view_info)
            if (race_manager && info.local_player_id < (int)race_manager->getNumLocalPlayers())
                race_manager->setLocalKartSoccerTeam((unsigned int)info.local_player_id, info.team);
    }
    else if (next)
    {
        next->setDeactivated();
    }
}

// Returning true lets the action go on to the menu, false consumes it. While "continue" has the
// focus, left and right pick a team, select confirms it and cancel withdraws it. Apart from the
// early returns, each path ends in updateContinue, so the button follows the confirmations.
bool SoccerSetupScreen::filterActions(PlayerAction action, int, const unsigned int, Input::InputType,
                                      int player_id)
{
    const bool focused = continueFocused();
    // Stays null for a player without an entry, so the cases below test it before use.
    KartViewInfo* own =
        player_id >= 0 && player_id < (int)m_kart_view_info.size() ? &m_kart_view_info[(size_t)player_id] : nullptr;
    bool result = true;
    switch (action)
    {
    case PA_MENU_UP:
    case PA_MENU_DOWN:
        // Only the game master may move the focus, since it decides for everybody what the other
        // keys do.
        result = player_id == 0;
        break;
    case PA_MENU_LEFT:
    case PA_MENU_RIGHT:
        // A confirmed player keeps the team until cancelling. The red marks are cleared on all
        // views because the move may have filled the empty team that caused a refusal.
        if (focused && own && !own->confirmed)
        {
            for (KartViewInfo& info : m_kart_view_info)
                if (info.view)
                    info.view->m_badges &= ~BADGE_RED_MARK;
            own->team = action == PA_MENU_LEFT ? SOCCER_TEAM_RED : SOCCER_TEAM_BLUE;
            updateKartViewsLayout();
        }
        break;
    case PA_MENU_SELECT:
    {
        // Once all have confirmed, select passes through and presses the button. The press that
        // confirms the last player is consumed further down, so it cannot start the match set-up
        // by itself.
        if (!focused || areAllKartsConfirmed())
            return true;
        const SelectResult outcome = select(m_kart_view_info, player_id);
        if (outcome == SELECT_REFUSED)
        {
            // An unknown player is refused silently; the sound and the mark are for a player who
            // would leave a team empty.
            if (own && !own->confirmed)
            {
                playSound("anvil");
                if (own->view)
                    own->view->m_badges |= BADGE_RED_MARK;
            }
            return false;
        }
        if (outcome == SELECT_CONFIRMED && own)
        {
            if (own->view)
            {
                own->view->setRotateTo(10.0f, 4.0f);
                own->view->m_badges |= BADGE_CHECK;
            }
            playSound("wee");
        }
        result = false;
        break;
    }
    case PA_MENU_CANCEL:
        // Away from the button, cancel leaves the screen, which is up to the game master. On the
        // button it is consumed even for a player who had not confirmed.
        if (!focused)
            return player_id == 0;
        for (KartViewInfo& info : m_kart_view_info)
            if (info.view)
                info.view->m_badges &= ~BADGE_RED_MARK;
        if (own)
        {
            own->confirmed = false;
            if (own->view)
            {
                own->view->setRotateContinuously(35.0f);
                own->view->m_badges &= ~BADGE_CHECK;
            }
        }
        result = false;
        break;
    default:
        break;
    }
    updateContinue();
    return result;
}

void SoccerSetupScreen::eventCallback(Widget*, const std::string& name, const int)
{
    if (name == "continue")
    {
        if (race_manager)
            if (SpinnerWidget* goals = getWidget<SpinnerWidget>("goalamount"))
                race_manager->setMaxGoal(goals->getValue());
        StateManager::get()->pushScreen(ArenasScreen::getInstance());
        // Undoes what init allowed: the arena is chosen by the game master alone.
        if (input_manager)
            input_manager->setMasterPlayerOnly(true);
    }
    else if (name == "back")
    {
        StateManager::get()->escapePressed();
    }
}
