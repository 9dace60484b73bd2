// Fuzz target: loads arbitrary bytes as the progress file "challenges.xml", saves the result and
// checks that loading and saving it again gives the same file.
#include "fuzz/fuzz_game_folder.hpp"
#include "fuzz/fuzz_target.hpp"

#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "progression/unlock_manager.hpp"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace
{
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/** Two challenges that need no track, kart or grand prix ("any" mode), and an unlock manager with
 *  them, made once. */
UnlockManager* setUp()
{
    static UnlockManager* manager = []
    {
        const std::string dir = FuzzGameFolder::folder("fuzz_progress_file", "progress_challenges");
        const std::string levels = "<easy><karts number=\"1\"/><requirements position=\"1\"/></easy>"
                                   "<medium><karts number=\"1\"/><requirements position=\"1\"/></medium>"
                                   "<hard><karts number=\"1\"/><requirements position=\"1\"/></hard>";
        for (const char* id : {"first", "second"})
        {
            std::ofstream out(dir + id + ".challenge", std::ios::binary);
            out << "<challenge version=\"2\"><mode major=\"any\" minor=\"quickrace\"/><requirements/>" << levels
                << "<unlock mode=\"FOLLOW_LEADER\"/></challenge>";
        }
        const FuzzTargets::QuietLog quiet(Log::LL_FATAL);
        // The manager reads whatever the data folder holds, then gets the two above. It stays
        // private to this target: the global pointer is put back (the test binary runs other
        // tests in the same process).
        UnlockManager* previous = unlock_manager;
        UnlockManager* made = new UnlockManager();
        unlock_manager = previous;
        made->addChallenge(dir + "first.challenge");
        made->addChallenge(dir + "second.challenge");
        return made;
    }();
    return manager;
}
} // namespace

QUAVARO_FUZZ_TARGET(progress_file)
{
    UnlockManager* manager = setUp();
    const FuzzTargets::QuietLog quiet(Log::LL_FATAL);
    // Slots of earlier inputs go, so that every input starts from the same state.
    manager->deleteSlotsIfNeeded();
    {
        std::ofstream out(manager->getFilename(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    manager->load();
    if (!manager->save())
        return 0;
    const std::string first = readAll(manager->getFilename());
    manager->deleteSlotsIfNeeded();
    manager->load();
    manager->save();
    if (readAll(manager->getFilename()) != first)
    {
        std::cerr << "fuzz_progress_file: the saved progress did not load back the same\n" << first;
        std::abort();
    }
    // Leaves no backup files behind to fill the folder.
    for (int n = 0; n <= 9; n++)
        std::remove((manager->getFilename() + ".bak" + (n ? "." + std::to_string(n) : std::string())).c_str());
    return 0;
}
