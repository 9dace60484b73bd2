// Install, race and remove a track add-on without a window: a shipped track packed as the server
// would pack it, installed under its add-on id, raced on, then uninstalled.
#include "addons/addons_manager.hpp"

#include "config/user_config.hpp"
#include "io/file_manager.hpp"
#include "race/race_world_env.hpp"
#include "support/driveline_text.hpp"
#include "support/zip_writer.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

// Takes a track add-on from server entry to removal: the entry is merged, its archive is written
// where the record expects the download, then come install, a short race and uninstall. The
// fixture owns the global addons_manager for one test and holds the internet status at 0
// meanwhile. The world is deleted before the uninstall, so no race is using the track when its
// folder goes.
class AddonTrackRace : public RaceWorldEnv::ShippedRace
{
protected:
    void SetUp() override
    {
        ShippedRace::SetUp();
        m_internet = UserConfigParams::m_internet_status;
        UserConfigParams::m_internet_status = 0;
        addons_manager = new AddonsManager();
    }
    void TearDown() override
    {
        delete addons_manager;
        addons_manager = nullptr;
        UserConfigParams::m_internet_status = m_internet;
        ShippedRace::TearDown();
    }
    bool listed(const std::string& ident) const
    {
        const std::vector<std::string> ids = track_manager->getAllTrackIdentifiers();
        return std::find(ids.begin(), ids.end(), ident) != ids.end();
    }
    int m_internet = 0;
};

TEST_F(AddonTrackRace, InstallRaceAndUninstall)
{
    // release() gives up ownership of the parsed tree, so freeing it is left to initOnline().
    addons_manager->initOnline(
        TestEnv::parseXmlText("<addons><track name=\"Green Hills\" id=\"greenhills\" revision=\"1\" format=\"6\" "
                              "status=\"1\" file=\"http://h/greenhills.zip\"/></addons>")
            .release());
    // A copy, so the record stays usable whatever install() does to the manager's own list.
    const Addon record = *addons_manager->getAddon("addon_greenhills");

    std::vector<ZipWriter::Entry> entries;
    // The files come from meadow but are packed under greenhills/, the id without its addon_
    // prefix; the installed folder checked below is tracks/greenhills as well.
    for (const auto& e : fs::directory_iterator(TestEnv::repositoryDataDir() + "/tracks/meadow"))
        entries.push_back({"greenhills/" + e.path().filename().string(), TestEnv::readFile(e.path())});
    ZipWriter::write(file_manager->getAddonsFile(record.getZipSaveName()), ZipWriter::build(entries));

    std::string error;
    ASSERT_TRUE(addons_manager->install(record, &error)) << error;
    ASSERT_NE(nullptr, track_manager->getTrack("addon_greenhills"));
    EXPECT_TRUE(addons_manager->getAddon("addon_greenhills")->isInstalled());
    EXPECT_TRUE(listed("addon_greenhills"));

    start("addon_greenhills", 2, 1, 1);
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    EXPECT_EQ("addon_greenhills", World::m_world->getTrack()->getIdent());
    // At most 1200 steps of 1/60 s, which is 20 simulated seconds; the loop ends as soon as the
    // race phase begins.
    for (int frame = 0; frame < 60 * 20 && !World::m_world->isRacePhase(); frame++)
        World::updateCurrentWorld(1.0f / 60.0f);
    EXPECT_TRUE(World::m_world->isRacePhase()) << "the race did not get going";
    for (int frame = 0; frame < 60; frame++)
        World::updateCurrentWorld(1.0f / 60.0f);
    delete World::m_world;

    ASSERT_TRUE(addons_manager->uninstall(*addons_manager->getAddon("addon_greenhills")));
    EXPECT_FALSE(fs::exists(file_manager->getAddonsFile("tracks/greenhills")));
    EXPECT_EQ(nullptr, track_manager->getTrack("addon_greenhills"));
    EXPECT_FALSE(listed("addon_greenhills"));
    // Uninstalling keeps the record in the list and just clears its installed flag.
    EXPECT_FALSE(addons_manager->getAddon("addon_greenhills")->isInstalled());
}
