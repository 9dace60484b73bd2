// Test helpers for the race flow: karts that take positions and finish like real ones, drivers
// that say whether a player drives, and a world without track whose karts the test moves.
#pragma once

#include "karts/controllers/controller.hpp"
#include "race/race_manager.hpp"
#include "race/standard_race.hpp"
#include "tests/support/test_world.hpp"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace RaceDoubles
{
/** A driver: a player's or the computer's. */
class TestController : public Controller
{
public:
    TestController(AbstractKart* kart, bool player) : Controller(kart), m_player(player) {}
    bool isPlayerController() const override { return m_player; }
    void newLap(int lap) override { last_lap = lap; }
    int last_lap = -2;

private:
    bool m_player;
};

/** A kart that stands where it is put, takes race positions, and finishes and is eliminated like
 *  the real kart (finishing books it with the race manager once). It owns its driver. */
class PlaceKart : public TestDoubles::StillKart
{
public:
    PlaceKart(unsigned int id, const std::string& ident, int start_position)
        : StillKart(id), m_ident(ident), m_initial_position(start_position), m_position(start_position)
    {
    }
    ~PlaceKart() override { delete m_owned_controller; }
    void setController(Controller* controller) override
    {
        delete m_owned_controller;
        m_owned_controller = controller;
        StillKart::setController(controller);
    }
    int getPosition() const override { return m_position; }
    void setPosition(int position) override { m_position = position; }
    int getInitialPosition() const override { return m_initial_position; }
    bool isEliminated() const override { return m_eliminated; }
    void eliminate() override { m_eliminated = true; }
    bool hasFinishedRace() const override { return m_finished; }
    float getFinishTime() const override { return m_finish_time; }
    void finishedRace(float time) override
    {
        if (m_finished)
            return;
        m_finished = true;
        m_finish_time = time;
        race_manager->kartFinishedRace(this, time);
    }
    void reset() override
    {
        StillKart::reset();
        m_finished = false;
        m_eliminated = false;
        m_finish_time = 0.0f;
        m_position = m_initial_position;
    }
    irr::core::stringw getName() const override { return irr::core::stringw(m_ident.c_str()); }
    const std::string& ident() const { return m_ident; }

private:
    std::string m_ident;
    int m_initial_position;
    int m_position;
    bool m_eliminated = false;
    bool m_finished = false;
    float m_finish_time = 0.0f;
    Controller* m_owned_controller = nullptr;
};

/** A standard race without track: init makes a PlaceKart (or what `newKart` makes) per kart status
 *  of the race manager (players with a player's driver); the test moves and finishes them. An init
 *  hook may fail. */
class BareRace : public StandardRace
{
public:
    /** The final-lap fanfare has been started in this race. */
    bool lastLapSfxPlayed() const { return m_last_lap_sfx_played; }
    static inline std::function<void()> init_hook;
    static inline int inits = 0;
    static inline int resets = 0;

    void init() override
    {
        inits++;
        m_owns_race = true;
        if (init_hook)
            init_hook();
        for (unsigned int i = 0; i < race_manager->getNumberOfKarts(); i++)
        {
            PlaceKart* kart = newKart(i);
            const bool player = race_manager->getKartType(i) == RaceManager::KT_PLAYER;
            kart->setController(new TestController(kart, player));
            m_karts.push_back(kart);
            if (player)
            {
                m_player_karts.push_back(kart);
                m_num_players++;
            }
        }
        m_position_index.assign(m_karts.size(), 0);
        m_kart_info.assign(m_karts.size(), KartInfo());
    }
    void reset() override
    {
        resets++;
        StandardRace::reset();
    }
    /** The kart of the race manager's kart status `i`. */
    virtual PlaceKart* newKart(unsigned int i)
    {
        return new PlaceKart(i, race_manager->getKartIdent(i), (int)i + 1);
    }
    /** The progress record of a kart, for tests that place karts at known distances. */
    KartInfo& kartInfo(unsigned int id) { return info(id); }
    void setRaceGUI(RaceGUIBase* gui) { m_race_gui = gui; }
    /** Finishes the karts in the given order (world ids), with the given times. */
    void finishInOrder(const std::vector<unsigned int>& ids, const std::vector<float>& times)
    {
        for (size_t p = 0; p < ids.size(); p++)
        {
            setKartPosition(ids[p], (unsigned int)p + 1);
            m_karts[ids[p]]->finishedRace(times[p]);
        }
    }
};
} // namespace RaceDoubles
