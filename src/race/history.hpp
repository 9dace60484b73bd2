// History: records every frame of a race (controls, positions) and replays it from "history.dat".
#pragma once

#include "karts/controllers/kart_control.hpp"
#include "utils/vec3.hpp"

#include <LinearMath/btQuaternion.h>

#include <cstdio>
#include <string>
#include <vector>

/**
 * A debugging aid: during a race every frame's time step and each kart's control record, position
 * and rotation go into a ring of "max-frames" frames. A debug key writes the ring to "history.dat";
 * the command line ("--history") reads such a file back and replays the race, either by putting
 * the karts where they were (mode 1) or by feeding them the recorded controls (other modes).
 */
class History
{
public:
    /** What a history file holds, read without touching the race set-up (the reader checks every
     *  count against its limits before anything is allocated). */
    struct FileData
    {
        std::string m_version;
        int m_num_karts = 0;
        int m_num_players = 0;
        int m_difficulty = 0;
        /** Empty when the file names no track. */
        std::string m_track;
        std::vector<std::string> m_kart_ident;
        std::vector<float> m_deltas;
        /** Frame-major: frame * number of karts + kart. */
        std::vector<KartControl> m_controls;
        std::vector<Vec3> m_xyz;
        std::vector<btQuaternion> m_rotations;
    };

    History();
    virtual ~History() = default;

    /** Sets up the ring for the game constants' frame count and the race's karts. */
    void initRecording();
    /** n frames for the race manager's number of karts, new entries zero. */
    void allocateMemory(int n);
    /** Records this frame (mode 0) or replays the next one. */
    void update(float dt);

    /** Writes the ring to "history.dat" (current folder, else the config folder). */
    virtual void Save();
    /** Reads "history.dat" and sets the race up to replay it. False after a message when there is
     *  no file or it is broken (the caller ends the program). */
    virtual bool Load();
    bool startReplay() { return Load(); }

    /** Reads a history file's text (at most `max_karts` karts and `max_frames` frames). False with
     *  the reason in `error` when a mandatory line is missing or a value is out of range; warnings
     *  (another version, no track) go to standard error. */
    static bool readFile(FILE* file, int max_karts, int max_frames, FileData* data, std::string* error);
    /** Writes the recorded frames in the order they were recorded, with the given header. */
    void writeFile(FILE* file, const FileData& header) const;

    /** 0 records the race; 1 replays positions and rotations; another value replays the controls. */
    int replayHistory() const { return m_replay_mode; }
    void setReplayHistory(int mode) { m_replay_mode = mode; }

    /** The kart identifiers of a loaded history, in world order. */
    const std::vector<std::string>& getKartIdent() const { return m_kart_ident; }
    /** The recorded time step of the frame replayed last (0 before the first one). */
    float getLastDelta() const;
    /** Number of valid frames. */
    int getSize() const { return m_size; }
    bool hasWrapped() const { return m_wrapped; }
    int getCurrent() const { return m_current; }

    /** Recorded values of frame `frame` (in ring order) for kart `kart`. */
    const KartControl& getControl(int frame, int kart) const { return m_all_controls[index(frame, kart)]; }
    const Vec3& getXYZ(int frame, int kart) const { return m_all_xyz[index(frame, kart)]; }
    const btQuaternion& getRotation(int frame, int kart) const { return m_all_rotations[index(frame, kart)]; }

private:
    void updateSaving(float dt);
    void updateReplay(float dt);
    size_t index(int frame, int kart) const { return (size_t)frame * (size_t)m_num_karts + (size_t)kart; }

    int m_replay_mode = 0;
    int m_current = -1;
    bool m_wrapped = false;
    int m_size = 0;
    /** Karts per frame of the ring (the race's karts when it was allocated). */
    int m_num_karts = 0;
    std::vector<float> m_all_deltas;
    std::vector<KartControl> m_all_controls;
    std::vector<Vec3> m_all_xyz;
    std::vector<btQuaternion> m_all_rotations;
    std::vector<std::string> m_kart_ident;
};

/** The race history, or null while none is kept. */
extern History* history;
