// LinearWorld: a race along a driveline with laps: distances, laps, positions, lap messages.
#pragma once

#include "race/world_with_rank.hpp"
#include "tracks/track_sector.hpp"

#include <vector>

class SFXBase;

/**
 * The world of races along a driveline with laps. It follows every kart's lap, its distance down
 * the track and its estimated finish time, ranks the karts by distance, shows the lap messages and
 * the wrong-way warning, switches to the fast music near the end, and gives the texts of the kart
 * icons. A kart starts a lap when the track's lap line reports it (newLap).
 */
class LinearWorld : public WorldWithRank
{
public:
    /** What the world knows of one kart's progress. */
    struct KartInfo
    {
        /** Laps started: -1 before the kart first crosses the start line, 0 on the first lap. */
        int m_race_lap = -1;
        /** Clock when the kart last crossed the line. */
        float m_time_at_last_lap = 99999.9f;
        /** Clock at the start of the current lap. */
        float m_lap_start_time = 0.0f;
        /** Estimated finish time; -1 until the last lap. */
        float m_estimated_finish = -1.0f;
        /** Distance driven in the race: laps times the lap length plus the distance in this lap. */
        float m_overall_distance = 0.0f;
        TrackSector m_track_sector;

        void reset()
        {
            m_race_lap = -1;
            m_time_at_last_lap = 99999.9f;
            m_lap_start_time = 0.0f;
            m_estimated_finish = -1.0f;
            m_overall_distance = 0.0f;
            m_track_sector.reset();
        }
    };

    /** The icon text of one kart (see getKartsDisplayInfo). */
    struct KartDisplayInfo
    {
        irr::core::stringw m_text;
        irr::video::SColor m_color;
        irr::core::stringw m_special_title;
        int m_lap = -1;
    };

    LinearWorld();
    ~LinearWorld() override;

    void init() override;
    void reset() override;
    void update(float dt) override;
    /** The kart `kart_index` crossed the lap line in the driving direction. */
    void newLap(unsigned int kart_index) override;
    /** Recomputes every kart's race position. */
    void updateRacePosition();
    /** Shows "WRONG WAY!" to a player driving against the track. */
    virtual void checkForWrongDirection(unsigned int kart_index);

    float estimateFinishTimeForKart(AbstractKart* kart) override;
    unsigned int getNumberOfRescuePositions() const override;
    int getRescuePositionIndex(AbstractKart* kart) override;
    btTransform getRescueTransform(unsigned int index) const override;
    bool raceHasLaps() override { return true; }
    int getKartLaps(unsigned int kart_index) const override;
    bool haveBonusBoxes() const override { return true; }
    bool useChecklineRequirements() const override { return true; }
    /** One entry per kart: the icon's text and colour, the kart's lap. */
    virtual void getKartsDisplayInfo(std::vector<KartDisplayInfo>* info);

    /** The track sector of the kart with this world id (created on first use). */
    TrackSector& getTrackSector(unsigned int kart_index);
    /** The driveline node the kart is on, or -1 for a kart the world does not follow. */
    int getSectorForKart(const AbstractKart* kart) const;
    /** The kart's distance along the lap, from its track sector. */
    float getDistanceDownTrackForKart(unsigned int kart_index);
    float getDistanceToCenterForKart(unsigned int kart_index);
    int getLapForKart(unsigned int kart_index) const { return m_kart_info[kart_index].m_race_lap; }
    float getEstimatedFinishTime(unsigned int kart_index) const
    {
        return m_kart_info[kart_index].m_estimated_finish;
    }
    float getTimeAtLapForKart(unsigned int kart_index) const
    {
        return m_kart_info[kart_index].m_time_at_last_lap;
    }
    float getOverallDistance(unsigned int kart_index) const
    {
        return m_kart_info[kart_index].m_overall_distance;
    }
    float getFastestLap() const { return m_fastest_lap; }
    float getDistanceIncrease() const { return m_distance_increase; }
    const KartInfo& getKartInfo(unsigned int kart_index) const { return m_kart_info[kart_index]; }
    /** The laps of this race (9999 in the modes without laps). */
    int getRaceLaps() const;

protected:
    /** The kart's info, created when a kart is added after init (test worlds). */
    KartInfo& info(unsigned int kart_index);
    /** The lap length of the driveline (0 without one). */
    float lapLength() const;
    /** Sets the overall distance from the lap and the distance along the lap. */
    void updateOverallDistance(unsigned int kart_index);

    SFXBase* m_last_lap_sfx = nullptr;
    bool m_last_lap_sfx_played = false;
    bool m_last_lap_sfx_playing = false;
    float m_fastest_lap = 10000000.0f;
    float m_distance_increase = 1.0f;
    std::vector<KartInfo> m_kart_info;
};
