// Fuzz target: reads arbitrary bytes as "powerup.xml", then builds the draw lists and draws from them.
#include "fuzz/fuzz_engine_files.hpp"
#include "fuzz/fuzz_target.hpp"

#include "io/xml_input.hpp"
#include "io/xml_node.hpp"
#include "items/powerup_manager.hpp"

#include <irrlicht.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

// Takes the input through the whole life of a powerup file: parsed into an XML tree, loaded by a
// fresh manager, turned into weights for several race sizes, then drawn from. Input that fails to
// parse or load ends the run quietly with 0. Once a file is accepted, a weight list or a draw that
// breaks the checks below aborts the process.
QUAVARO_FUZZ_TARGET(powerup_file)
{
    if (size > (1u << 20))
        return 0; // the reader takes the whole file into memory; a megabyte says all there is
    FuzzTargets::QuietLog quiet;
    irr::io::IFileSystem* files = FuzzTargets::engineFileSystem();
    static char nothing = 0; // the engine makes no file of a null pointer
    // The last argument leaves the bytes with the caller: they are the fuzzer's buffer or the
    // static byte, and neither may be freed by the file.
    irr::io::IReadFile* file = files->createMemoryReadFile(
        size ? const_cast<uint8_t*>(data) : (void*)&nothing, (irr::s32)size, "powerup.xml", false);
    if (!file)
        return 0;
    irr::io::IXMLReader* reader = XMLInput::createReader(files, file);
    file->drop();
    if (!reader)
        return 0;
    std::unique_ptr<XMLNode> root;
    try
    {
        // If the constructor throws, root stays null, so the reader is dropped on both paths
        // before the null test.
        root = std::make_unique<XMLNode>(reader, "powerup.xml");
    }
    catch (const std::exception&)
    {
    }
    reader->drop();
    if (!root)
        return 0;

    PowerupManager manager;
    try
    {
        manager.loadPowerups(*root, "powerup.xml");
    }
    catch (const std::runtime_error&)
    {
        return 0; // an unknown powerup: start-up would end with the message
    }
    for (unsigned int karts : {0u, 1u, 2u, 5u, 8u, 20u})
    {
        // One manager serves all six kart counts, so each update runs on the state left by the
        // previous count.
        manager.updateWeightsForRace(karts);
        for (int c = 0; c < PowerupManager::POSITION_COUNT; c++)
        {
            const auto& weights = manager.getWeights((PowerupManager::PositionClass)c);
            if (!weights.empty() && weights.size() != PowerupManager::NUM_WEIGHTS)
            {
                std::fprintf(stderr, "fuzz_powerup_file: a class kept %zu weights\n", weights.size());
                std::abort();
            }
            for (unsigned int w : weights)
                if (w > PowerupManager::MAX_WEIGHT)
                {
                    std::fprintf(stderr, "fuzz_powerup_file: a weight of %u was kept\n", w);
                    std::abort();
                }
        }
        // Goes one past either end of the field: with 5 karts the positions are 0 to 6, with none
        // 0 and 1.
        for (unsigned int position = 0; position <= karts + 1; position++)
        {
            unsigned int n = 0;
            const PowerupManager::PowerupType type = manager.getRandomPowerup(position, &n);
            // A draw of nothing must come with a count of 0, and a real powerup with 1 or 3.
            if (type < PowerupManager::POWERUP_NOTHING || type >= PowerupManager::POWERUP_MAX ||
                (type == PowerupManager::POWERUP_NOTHING) != (n == 0) || (n != 0 && n != 1 && n != 3))
            {
                std::fprintf(stderr, "fuzz_powerup_file: drew kind %d x%u\n", (int)type, n);
                std::abort();
            }
        }
    }
    return 0;
}
