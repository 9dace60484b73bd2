// SoccerSetupScreen: every player's team (left red, right blue) and the goals that end a match.
#pragma once

#include "guiengine/screen.hpp"
#include "network/remote_kart_info.hpp"

#include <vector>

namespace GUIEngine
{
class ModelViewWidget;
}

/**
 * While the first player's cursor rests on "continue", each player moves their kart between the
 * sides with left and right, confirms with select and takes the confirmation back with cancel.
 * The last confirmation is refused while a side is empty. Once everybody confirmed, "continue"
 * stores the teams and the goal count and opens the arena selection.
 */
class SoccerSetupScreen : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<SoccerSetupScreen>
{
public:
    struct KartViewInfo
    {
        GUIEngine::ModelViewWidget* view = nullptr;
        bool confirmed = false;
        int local_player_id = 0;
        SoccerTeam team = SOCCER_TEAM_RED;
    };
    /** What a select did. */
    enum SelectResult
    {
        SELECT_CONFIRMED,
        SELECT_ALREADY_CONFIRMED,
        /** Refused: the confirmation would leave a side empty. */
        SELECT_REFUSED
    };
    struct Rect
    {
        int x, y, w, h;
    };

    SoccerSetupScreen();
    ~SoccerSetupScreen() override;

    void loadedFromFile() override {}
    void beforeAddingWidget() override;
    void init() override;
    void tearDown() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;
    bool filterActions(PlayerAction action, int device_id, const unsigned int value, Input::InputType type,
                       int player_id) override;

    bool areAllKartsConfirmed() const { return allConfirmed(m_kart_view_info); }
    int getNumKartsInTeam(int team) const { return countTeam(m_kart_view_info, team); }
    int getNumConfirmedKarts() const { return countConfirmed(m_kart_view_info); }
    void updateKartViewsLayout();

    // The rules, on a list of records (without widgets).
    static bool allConfirmed(const std::vector<KartViewInfo>& infos);
    static int countTeam(const std::vector<KartViewInfo>& infos, int team);
    static int countConfirmed(const std::vector<KartViewInfo>& infos);
    /** A player's select: confirms the side unless that would leave a side empty. */
    static SelectResult select(std::vector<KartViewInfo>& infos, int player);
    /** Where each view goes: squares in rows of two, centred on their team's side of the area. */
    static std::vector<Rect> layout(const Rect& central, int vs_width, const std::vector<KartViewInfo>& infos);

private:
    /** Activates "continue" and stores the teams when everybody confirmed; deactivates it else. */
    void updateContinue();
    /** Whether "continue" has player 0's focus. */
    bool continueFocused();

    std::vector<KartViewInfo> m_kart_view_info;
};
