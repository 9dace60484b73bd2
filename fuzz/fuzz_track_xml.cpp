// Fuzz target: arbitrary bytes read as a track's "track.xml" (with the same bytes as its egg file).
#include "fuzz/fuzz_target.hpp"
#include "fuzz/fuzz_game_folder.hpp"

#include "tracks/bezier_curve.hpp"
#include "tracks/track.hpp"

#include <exception>
#include <string>

namespace
{
/** The track folder the inputs go to. */
const std::string& trackFolder()
{
    static const std::string folder = FuzzGameFolder::folder("fuzz_track_xml", "tracks/fuzzed");
    return folder;
}
} // namespace

QUAVARO_FUZZ_TARGET(track_xml)
{
    const std::string dir = trackFolder();
    FuzzGameFolder::writeBytes(dir + "track.xml", data, size);
    FuzzGameFolder::writeBytes(dir + "easter_eggs.xml", data, size);
    try
    {
        Track track(dir + "track.xml");
        // Whatever the file held, reading the description back must be safe.
        track.getName();
        for (const auto& curve : track.getCurves())
        {
            const float end = float(curve->getNumPoints());
            for (float t = -1.0f; t <= end; t += 0.25f)
                curve->getXYZ(t);
        }
        track.getModes().at(0);
        track.getGroups().at(0);
    }
    catch (const std::runtime_error&)
    {
        // A rejected track file is the expected outcome for most inputs.
    }
    return 0;
}
