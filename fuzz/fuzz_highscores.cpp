// Fuzz target: arbitrary bytes as "highscore.xml": read into the tables, saved, and read back.
#include "fuzz/fuzz_game_folder.hpp"
#include "fuzz/fuzz_target.hpp"

#include "progression/highscore_manager.hpp"

#include <filesystem>
#include <string>
#include <system_error>

QUAVARO_FUZZ_TARGET(highscores)
{
    // The manager reads its XML through the file manager; its file lies in a folder of its own
    // that is emptied after every input (an unreadable file leaves a backup next to it).
    static const std::string dir = FuzzGameFolder::folder("fuzz_highscores", "highscores");
    FuzzGameFolder::writeBytes(dir + "highscore.xml", data, size);
    {
        FuzzTargets::QuietLog quiet(Log::LL_FATAL);
        const FuzzGameFolder::EnvOverride place("QUAVARO_HIGHSCOREDIR", dir);
        {
            // Reads the input; saves what it kept when it goes.
            HighscoreManager first;
            first.getHighscores("HST_STANDARD", 4, 2, "jungle", 3, false)->addData("pim", L"Ann", 61.5f);
        }
        // Reads what the game wrote.
        HighscoreManager second;
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(entry.path(), ec);
    return 0;
}
