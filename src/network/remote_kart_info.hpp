// RemoteKartInfo: one participant of a race, on this machine or another.
#pragma once

#include <irrlicht.h>

#include <string>

/** The side a kart plays for in soccer; no team outside soccer. */
enum SoccerTeam
{
    SOCCER_TEAM_NONE = -1,
    SOCCER_TEAM_RED = 0,
    SOCCER_TEAM_BLUE = 1
};

/** A participant: kart, player name, local and global player ids, host and soccer team. */
class RemoteKartInfo
{
public:
    RemoteKartInfo() = default;
    explicit RemoteKartInfo(const std::string& kart_name) : m_kart_name(kart_name) {}
    RemoteKartInfo(int local_id, const std::string& kart_name, const irr::core::stringw& user_name,
                   int host_id, SoccerTeam team = SOCCER_TEAM_NONE)
        : m_kart_name(kart_name), m_user_name(user_name), m_local_player_id(local_id), m_host_id(host_id),
          m_soccer_team(team)
    {
    }

    const std::string& getKartName() const { return m_kart_name; }
    void setKartName(const std::string& name) { m_kart_name = name; }
    const irr::core::stringw& getPlayerName() const { return m_user_name; }
    void setPlayerName(const irr::core::stringw& name) { m_user_name = name; }
    int getLocalPlayerId() const { return m_local_player_id; }
    void setLocalPlayerId(int id) { m_local_player_id = id; }
    int getGlobalPlayerId() const { return m_global_player_id; }
    void setGlobalPlayerId(int id) { m_global_player_id = id; }
    int getHostId() const { return m_host_id; }
    void setHostId(int id) { m_host_id = id; }
    SoccerTeam getSoccerTeam() const { return m_soccer_team; }
    void setSoccerTeam(SoccerTeam team) { m_soccer_team = team; }

private:
    std::string m_kart_name;
    irr::core::stringw m_user_name;
    int m_local_player_id = -1;
    int m_global_player_id = -1;
    int m_host_id = -1;
    SoccerTeam m_soccer_team = SOCCER_TEAM_NONE;
};
