// A small world for the LAN tests: karts that stand where they are put and remember what the
// network did to them (speed, crashes, controls through a network controller).
#pragma once

#include "network/network_kart.hpp"
#include "states_screens/race_gui_base.hpp"
#include "support/test_world.hpp"

#include <memory>
#include <string>
#include <vector>

namespace NetTest
{
class RecordingKart : public TestDoubles::StillKart
{
public:
    explicit RecordingKart(unsigned int id) : StillKart(id) {}
    ~RecordingKart() override { delete m_network_controller; }
    float getSpeed() const override { return m_speed; }
    void setSpeed(float speed) override { m_speed = speed; }
    void crashed(const Material*, const Vec3& normal) override
    {
        m_track_crashes++;
        m_last_normal = normal;
    }
    /** Driven from another machine: received controls are accepted. */
    void makeRemote()
    {
        m_network_controller = new NetworkController(this);
        setController(m_network_controller);
    }
    int getPosition() const override { return m_position; }
    void setPosition(int position) override { m_position = position; }
    void finishedRace(float time) override
    {
        m_finished = true;
        m_finish_time = time;
    }
    bool hasFinishedRace() const override { return m_finished; }
    float getFinishTime() const override { return m_finish_time; }
    float m_speed = 0.0f;
    int m_position = 1;
    bool m_finished = false;
    float m_finish_time = 0.0f;
    int m_track_crashes = 0;
    Vec3 m_last_normal;

private:
    Controller* m_network_controller = nullptr;
};

/** A race display that keeps the messages it is asked to show (as narrow text). */
class MessageGUI : public RaceGUIBase
{
public:
    void addMessage(const irr::core::stringw& message, const AbstractKart*, float time,
                    const irr::video::SColor&, bool, bool) override
    {
        std::string text;
        for (unsigned int i = 0; i < message.size(); i++)
            text += (char)message[i];
        messages.push_back(text);
        times.push_back(time);
    }
    std::vector<std::string> messages;
    std::vector<float> times;
};

/** A world of `n` recording karts, the running world while it lives. */
class KartsWorld : public World
{
public:
    explicit KartsWorld(unsigned int n) : m_previous(World::m_world)
    {
        for (unsigned int i = 0; i < n; i++)
        {
            m_owned.push_back(std::make_unique<RecordingKart>(i));
            m_karts.push_back(m_owned.back().get());
        }
        World::m_world = this;
    }
    ~KartsWorld() override
    {
        m_race_gui = nullptr;
        m_karts.clear();
        if (World::m_world == this)
            World::m_world = m_previous;
    }
    RecordingKart* kart(unsigned int i) { return m_owned[i].get(); }
    /** The world's race display (the test keeps it). */
    void showMessagesIn(RaceGUIBase* gui) { m_race_gui = gui; }

private:
    World* m_previous;
    std::vector<std::unique_ptr<RecordingKart>> m_owned;
};
} // namespace NetTest
