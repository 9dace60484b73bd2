// CutsceneWorld: plays a cutscene track (animated objects, a camera path, timed sounds and
// particles, subtitles), alone or as one part of a sequence.
#pragma once

#include "race/world.hpp"

#include <irrlicht.h>

#include <map>
#include <string>
#include <vector>

struct Subtitle;
class TrackObject;

/**
 * A cutscene: a "track" whose scene holds animated objects, a camera object ("cutscene_camera")
 * and emitters triggered by frame numbers (25 frames a second). No kart is driven and there is no
 * clock display; the cutscene's own clock follows real time, so that slow loading does not cut
 * it short. Fire or escape skip it (it fades out over 2 s). When it ends, the next part of its
 * sequence plays, or the game goes on: the end cutscene to the credits, the intro to the kart
 * selection of a new story, any other back to the overworld.
 */
class CutsceneWorld : public World
{
public:
    /** Frames per second of the cutscene's trigger conditions and subtitles. */
    static constexpr float FRAMES_PER_SECOND = 25.0f;

    /** What a trigger condition asks for. */
    enum ConditionKind
    {
        CONDITION_NONE,    ///< not a timed condition
        CONDITION_FRAME,   ///< "frame N": start at N / 25 s
        CONDITION_UNTIL,   ///< "until N": play looped from the start, stop at N / 25 s
        CONDITION_INVALID  ///< a timed condition whose number does not parse
    };

    CutsceneWorld();
    ~CutsceneWorld() override;

    /** Plays the sequence of cutscene tracks from its first part. */
    static void playSequence(const std::vector<std::string>& parts);
    /** The sequence being played (the next part follows the current track). */
    void setParts(const std::vector<std::string>& parts) { m_parts = parts; }
    const std::vector<std::string>& getParts() const { return m_parts; }

    void init() override;
    void update(float dt) override;
    bool isRaceOver() override;
    void enterRaceOverState() override;
    void createRaceGUI() override;
    std::string getIdent() const override { return IDENT_CUSTSCENE; }
    unsigned int getNumberOfRescuePositions() const override { return 0; }
    int getRescuePositionIndex(AbstractKart* /*kart*/) override { return 0; }
    btTransform getRescueTransform(unsigned int /*index*/) const override { return btTransform::getIdentity(); }
    bool raceHasLaps() override { return false; }
    bool shouldDrawTimer() const override { return false; }
    void onFirePressed(Controller* controller) override;
    void escapePressed() override;

    /** Reads a trigger condition; for a timed one `seconds` is its frame number / 25. */
    static ConditionKind readCondition(const std::string& condition, float* seconds);
    /** The fade (0 clear, 1 black) at a clock time of a cutscene of the given duration. */
    static float fadeLevel(double clock, double duration);
    /** The subtitle shown at a clock time: the first whose frame range holds it, else empty. */
    static irr::core::stringw subtitleAt(const std::vector<Subtitle>& subtitles, double clock);
    /** The duration after a skip at `clock`: 2 s later, unless less than 2 s were left. */
    static double durationAfterSkip(double clock, double duration);

    double getDuration() const { return m_duration; }
    double getClock() const { return m_clock; }
    bool isAborted() const { return m_aborted; }
    irr::scene::ICameraSceneNode* getCamera() const { return m_camera; }
    /** For the tests: the real time the cutscene's clock follows (seconds). */
    void setRealTimeSource(double (*source)()) { m_real_time = source; }

private:
    /** Starts what is due at the current clock: sounds, then particles, then the stops. */
    void triggerDue();

    std::vector<std::string> m_parts;
    std::multimap<float, TrackObject*> m_sounds_to_trigger;
    std::multimap<float, TrackObject*> m_particles_to_trigger;
    std::multimap<float, TrackObject*> m_sounds_to_stop;
    irr::scene::ICameraSceneNode* m_camera = nullptr;
    double m_duration = -1.0;
    bool m_aborted = false;
    bool m_second_reset = false;
    double m_time_at_start = 0.0;
    double m_clock = 0.0;
    double (*m_real_time)() = nullptr;
};
