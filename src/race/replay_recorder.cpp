// ReplayRecorder: the running race's recorder.
#include "race/replay_recorder.hpp"

ReplayRecorder* ReplayRecorder::m_replay_recorder = nullptr;
