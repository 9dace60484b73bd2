// ReplayPlay: the global replay player (not built yet).
#include "race/replay_play.hpp"

ReplayPlay* ReplayPlay::m_replay_play = nullptr;
