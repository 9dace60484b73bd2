// World: the running race (not built yet: only the current-world pointer and its track).
#pragma once

class Track;

/** The race that is running; `m_world` is null in the menus.
 *  Not built yet: only what the graphics code reads of the running world. */
class World
{
public:
    /** The running world, or null. */
    static World* m_world;

    virtual ~World() = default;

    /** The track of this race. */
    Track* getTrack() const { return m_track; }

protected:
    Track* m_track = nullptr;
};
