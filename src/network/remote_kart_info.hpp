// RemoteKartInfo: one race participant's kart and player (not built yet: the kart name only).
#pragma once

#include <string>

/** A participant of a race: its kart, player name and ids. Not built yet: only the kart name,
 *  which the random kart choice of the computer drivers reads. */
class RemoteKartInfo
{
public:
    RemoteKartInfo() = default;
    explicit RemoteKartInfo(const std::string& kart_name) : m_kart_name(kart_name) {}

    const std::string& getKartName() const { return m_kart_name; }
    void setKartName(const std::string& kart_name) { m_kart_name = kart_name; }

private:
    std::string m_kart_name;
};
