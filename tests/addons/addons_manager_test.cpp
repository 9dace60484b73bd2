// Tests of the add-ons manager: merging the server's list with the installed one and sweeping,
// the installed-add-ons file, and installing and removing a kart add-on from a downloaded archive.
#include "addons/addons_manager.hpp"

#include "config/user_config.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "karts/constants_env.hpp"
#include "karts/kart_fixture.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "support/driveline_text.hpp"
#include "support/zip_writer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

class AddonsManagerTest : public ConstantsEnv::ManagersTest
{
protected:
    void SetUp() override
    {
        ConstantsEnv::ManagersTest::SetUp();
        loadShipped();
        m_internet = UserConfigParams::m_internet_status;
        m_artist = UserConfigParams::m_artist_debug_mode;
        UserConfigParams::m_internet_status = 0;
        UserConfigParams::m_artist_debug_mode = false;
        m_dir = file_manager->getAddonsDir();
    }
    void TearDown() override
    {
        delete addons_manager;
        addons_manager = nullptr;
        UserConfigParams::m_internet_status = m_internet;
        UserConfigParams::m_artist_debug_mode = m_artist;
        ConstantsEnv::ManagersTest::TearDown();
    }

    void writeInstalled(const std::string& lines)
    {
        KartFixture::writeFile(m_dir + "addons_installed.xml",
                               "<?xml version=\"1.0\"?>\n<addons xmlns='x'>\n" + lines + "</addons>\n");
    }
    void merge(const std::string& server_lines)
    {
        addons_manager->initOnline(TestEnv::parseXmlText("<addons>\n" + server_lines + "</addons>\n").release());
    }
    const Addon* find(const std::string& id) const { return addons_manager->getAddon(id); }
    void icon(const std::string& name) { KartFixture::writeFile(m_dir + "icons/" + name, "png"); }
    bool hasIcon(const std::string& name) const { return fs::exists(m_dir + "icons/" + name); }

    std::string m_dir;
    int m_internet = 0;
    bool m_artist = false;
};

TEST_F(AddonsManagerTest, TheMergeKeepsInstalledAddonsAndSweepsTheRest)
{
    writeInstalled("  <kart name=\"Kept\" id=\"kept\" installed=\"true\" installed-revision=\"2\" icon-name=\"x.png\"/>\n"
                   "  <kart name=\"Gone\" id=\"gone\" installed=\"false\" icon-name=\"x.png\"/>\n"
                   "  <kart name=\"Offered\" id=\"offered\" installed=\"false\"/>\n");
    icon("addon_gone.png");
    icon("addon_kept.png");
    addons_manager = new AddonsManager();
    EXPECT_EQ(AddonsManager::STATE_NOT_READY, addons_manager->getState());
    ASSERT_EQ(3u, addons_manager->getNumAddons());

    merge("  <kart name=\"Offered\" id=\"offered\" revision=\"1\" format=\"1\" status=\"1\"/>\n"
          "  <kart name=\"Fresh\" id=\"fresh\" revision=\"1\" format=\"2\" image=\"http://h/f.png\"/>\n"
          "  <include file=\"x\"/>\n  <message content=\"m\"/>\n");
    EXPECT_EQ(AddonsManager::STATE_READY, addons_manager->getState());
    EXPECT_TRUE(addons_manager->isReady());
    ASSERT_NE(nullptr, find("addon_kept"));
    EXPECT_TRUE(find("addon_kept")->isInstalled());
    EXPECT_EQ(nullptr, find("addon_gone"));
    EXPECT_FALSE(hasIcon("addon_gone.png"));
    EXPECT_TRUE(hasIcon("addon_kept.png"));
    ASSERT_NE(nullptr, find("addon_offered"));
    ASSERT_NE(nullptr, find("addon_fresh"));
    EXPECT_EQ(3u, addons_manager->getNumAddons());

    ASSERT_TRUE(addons_manager->saveInstalled());
    const std::string file = TestEnv::readFile(m_dir + "addons_installed.xml");
    EXPECT_EQ(0u, file.find("<?xml version=\"1.0\"?>\n<addons  xmlns='"));
    EXPECT_NE(std::string::npos, file.find("  <kart name=\"Kept\" id=\"kept\""));
    EXPECT_EQ(file.size() - 10, file.rfind("</addons>\n"));
}

struct RejectCase
{
    const char* what;
    const char* attributes;
};

class AddonsManagerReject : public AddonsManagerTest, public ::testing::WithParamInterface<RejectCase>
{
};

TEST_P(AddonsManagerReject, TheEntryIsLeftOutAndItsIconDeleted)
{
    addons_manager = new AddonsManager();
    icon("addon_r.png");
    merge(std::string("  <kart id=\"r\" revision=\"1\" image=\"http://h/r.png\" ") + GetParam().attributes + "/>\n");
    EXPECT_EQ(nullptr, find("addon_r")) << GetParam().what;
    EXPECT_EQ(0u, addons_manager->getNumAddons());
    EXPECT_FALSE(hasIcon("addon_r.png")) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, AddonsManagerReject,
                         ::testing::Values(RejectCase{"testing 0", "format=\"1\" testing=\"0\""},
                                           RejectCase{"format too old", "format=\"0\""},
                                           RejectCase{"format too new", "format=\"3\""},
                                           RejectCase{"shipped with this version",
                                                      "format=\"1\" min-include-version=\"0.0.1\" "
                                                      "max-include-version=\"99\""}),
                         [](const ::testing::TestParamInfo<RejectCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; p++)
                                 name += isalnum((unsigned char)*p) ? *p : '_';
                             return name;
                         });

TEST_F(AddonsManagerTest, UnsafeFolderNamesNeverEnterTheList)
{
    writeInstalled("  <kart name=\"x\" id=\"../../config\" installed=\"true\"/>\n");
    addons_manager = new AddonsManager();
    EXPECT_EQ(0u, addons_manager->getNumAddons());
    testing::internal::CaptureStderr();
    merge("  <kart id=\"..\" format=\"1\"/>\n  <track id=\"a/b\" format=\"1\"/>\n  <kart id=\"\" format=\"1\"/>\n"
          "  <kart id=\"fine\" format=\"1\"/>\n  <skin id=\"s\"/>\n");
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(1u, addons_manager->getNumAddons());
    EXPECT_EQ("addon_fine", addons_manager->getAddonAt(0).getId());
    EXPECT_NE(std::string::npos, err.find("[addons] Found invalid node 'skin' while downloading addons.\n[addons] Ignored.\n"));
    EXPECT_NE(std::string::npos, err.find("unusable folder name '..'"));
}

TEST_F(AddonsManagerTest, AnInstalledRecordIsRefreshedOnlyFromANewerApprovedEntry)
{
    const std::string installed =
        "  <kart name=\"K\" id=\"k\" installed=\"true\" installed-revision=\"3\"/>\n";
    const std::string server = "  <kart name=\"K\" id=\"k\" revision=\"5\" format=\"1\" file=\"http://h/k.zip\" "
                               "description=\"new\" STATUS/>\n";
    struct Case
    {
        const char* status;
        bool artist;
        int revision;
    } cases[] = {{"status=\"1\"", false, 5}, {"status=\"0\"", false, 0}, {"status=\"0\"", true, 5}};
    for (const Case& c : cases)
    {
        writeInstalled(installed);
        delete addons_manager;
        addons_manager = new AddonsManager();
        UserConfigParams::m_artist_debug_mode = c.artist;
        std::string line = server;
        line.replace(line.find("STATUS"), 6, c.status);
        merge(line);
        const Addon* k = find("addon_k");
        ASSERT_NE(nullptr, k) << c.status;
        EXPECT_EQ(c.revision, k->getRevision()) << c.status << " artist " << c.artist;
        EXPECT_EQ(3, k->getInstalledRevision());
        EXPECT_EQ(c.revision == 5, k->isUpdateAvailable());
        EXPECT_EQ(c.revision == 5 ? "http://h/k.zip" : "", k->getZipFileName());
    }
}

TEST_F(AddonsManagerTest, AnUnreadableInstalledFileStartsEmptyAndIsRewritten)
{
    KartFixture::writeFile(m_dir + "addons_installed.xml", "this is not xml");
    addons_manager = new AddonsManager();
    EXPECT_EQ(0u, addons_manager->getNumAddons());
    merge("  <kart id=\"k\" format=\"1\"/>\n");
    ASSERT_TRUE(addons_manager->saveInstalled());
    delete addons_manager;
    addons_manager = new AddonsManager();
    ASSERT_EQ(1u, addons_manager->getNumAddons());
    EXPECT_EQ("addon_k", addons_manager->getAddonAt(0).getId());
}

TEST_F(AddonsManagerTest, IconsAreReadyWithoutDownloadWhenCurrent)
{
    UserConfigParams::m_internet_status = 1; // no download service exists: nothing may be queued
    writeInstalled("  <kart id=\"k\" installed=\"true\" icon-revision=\"2\" icon-name=\"addon_k.png\"/>\n");
    icon("addon_k.png");
    addons_manager = new AddonsManager();
    merge("  <kart id=\"k\" revision=\"2\" format=\"1\" status=\"1\" image=\"http://h/k.png\"/>\n"
          "  <kart id=\"old\" revision=\"3\" format=\"1\" image=\"http://h/o.png\"/>\n");
    EXPECT_TRUE(find("addon_k")->isIconReady());
    EXPECT_FALSE(find("addon_old")->isIconReady());
}

// ---- installing and removing ----

class AddonsInstallTest : public AddonsManagerTest
{
protected:
    void SetUp() override
    {
        AddonsManagerTest::SetUp();
        material_manager = new MaterialManager();
        kart_properties_manager = new KartPropertiesManager();
        kart_properties_manager->unloadAllKarts();
    }
    void TearDown() override
    {
        kart_properties_manager->unloadAllKarts();
        delete kart_properties_manager;
        kart_properties_manager = nullptr;
        delete unlock_manager;
        unlock_manager = nullptr;
        delete material_manager;
        material_manager = nullptr;
        AddonsManagerTest::TearDown();
    }

    /** The archive of a loadable kart, its files inside a folder as the server packs them. */
    std::string kartArchive(const std::string& name)
    {
        const std::string src = m_tmp.str() + "src/" + name;
        KartFixture::writeKart(src, "", KartFixture::rootAttributes(name));
        std::vector<ZipWriter::Entry> entries;
        for (const auto& e : fs::directory_iterator(src))
            entries.push_back({name + "/" + e.path().filename().string(), TestEnv::readFile(e.path())});
        return ZipWriter::build(entries);
    }
};

TEST_F(AddonsInstallTest, InstallLoadsTheKartAndUninstallRemovesEverything)
{
    addons_manager = new AddonsManager();
    merge("  <kart name=\"Zoom\" id=\"zoom\" revision=\"4\" format=\"1\" file=\"http://h/dl/zoom-4.zip\"/>\n");
    const Addon record = *find("addon_zoom");
    ZipWriter::write(m_dir + record.getZipSaveName(), kartArchive("zoom"));

    std::string error;
    ASSERT_TRUE(addons_manager->install(record, &error)) << error;
    EXPECT_TRUE(find("addon_zoom")->isInstalled());
    EXPECT_EQ(4, find("addon_zoom")->getInstalledRevision());
    EXPECT_FALSE(fs::exists(m_dir + record.getZipSaveName()));
    const KartProperties* kp = kart_properties_manager->getKart("addon_zoom");
    ASSERT_NE(nullptr, kp);
    EXPECT_EQ(m_dir + "karts/zoom/", kp->getKartDir());
    EXPECT_NE(std::string::npos, TestEnv::readFile(m_dir + "addons_installed.xml").find("installed=\"true\""));

    // A new manager (the next start) finds the kart installed.
    delete addons_manager;
    addons_manager = new AddonsManager();
    ASSERT_NE(nullptr, find("addon_zoom"));
    EXPECT_TRUE(find("addon_zoom")->isInstalled());

    ASSERT_TRUE(addons_manager->uninstall(*find("addon_zoom")));
    EXPECT_FALSE(fs::exists(m_dir + "karts/zoom"));
    EXPECT_EQ(nullptr, kart_properties_manager->getKart("addon_zoom"));
    EXPECT_FALSE(find("addon_zoom")->isInstalled());
    EXPECT_EQ(4, find("addon_zoom")->getInstalledRevision());
    EXPECT_NE(std::string::npos, TestEnv::readFile(m_dir + "addons_installed.xml").find("installed=\"false\""));
    // Removing it again finds no folder and still succeeds.
    EXPECT_TRUE(addons_manager->uninstall(*find("addon_zoom")));
}

TEST_F(AddonsInstallTest, ABrokenArchiveOrKartIsReportedAndNotInstalled)
{
    addons_manager = new AddonsManager();
    merge("  <kart name=\"Bad\" id=\"bad\" revision=\"1\" format=\"1\" file=\"bad.zip\"/>\n");
    const Addon record = *find("addon_bad");
    const std::string zip = m_dir + record.getZipSaveName();

    KartFixture::writeFile(zip, "this is not a zip archive at all");
    testing::internal::CaptureStderr();
    std::string error;
    EXPECT_FALSE(addons_manager->install(record, &error));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("[addons] Failed to unzip '" + zip + "'"));
    EXPECT_NE(std::string::npos, err.find("[addons] Zip file will not be removed."));
    EXPECT_TRUE(fs::exists(zip));
    EXPECT_FALSE(find("addon_bad")->isInstalled());

    // A valid archive whose kart file is broken.
    ZipWriter::write(zip, ZipWriter::build({{"kart.xml", "<kart version=\"1\" name=\"bad\""}}));
    EXPECT_FALSE(addons_manager->install(record, &error));
    EXPECT_NE(std::string::npos, error.find("could not be loaded")) << error;
    EXPECT_FALSE(find("addon_bad")->isInstalled());
    EXPECT_EQ(nullptr, kart_properties_manager->getKart("addon_bad"));
    EXPECT_FALSE(fs::exists(m_dir + "karts/bad"));
}

TEST_F(AddonsInstallTest, AnInstallOrUninstallNeverReachesOutsideTheAddonsFolder)
{
    // A record that slipped past the reader (built by hand from a hostile element) is refused again.
    KartFixture::writeFile(m_tmp.str() + "home/Quavaro/precious.txt", "keep");
    const Addon hostile(*TestEnv::parseXmlText("<kart id=\"../..\" file=\"x.zip\"/>"));
    addons_manager = new AddonsManager();
    std::string error;
    EXPECT_FALSE(addons_manager->install(hostile, &error));
    EXPECT_NE(std::string::npos, error.find("outside the add-ons folder")) << error;
    EXPECT_FALSE(addons_manager->uninstall(hostile));
    EXPECT_EQ("keep", TestEnv::readFile(m_tmp.str() + "home/Quavaro/precious.txt"));
}
