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

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>

namespace fs = std::filesystem;

// Feeds the add-ons manager hand-written installed files and server lists, then checks its
// records, the icons folder and the file it saves; a derived fixture adds the kart managers and
// runs archives through install and uninstall. The order matters: addons_installed.xml has to be
// written before the manager is created, because the constructor reads it, and merge() needs a
// manager. Tests create the global addons_manager and the fixture deletes it. Creating another one
// over the same folder plays the part of the next game start.
class AddonsManagerTest : public ConstantsEnv::ManagersTest
{
protected:
    void SetUp() override
    {
        ConstantsEnv::ManagersTest::SetUp();
        loadShipped();
        m_internet = UserConfigParams::m_internet_status;
        m_artist = UserConfigParams::m_artist_debug_mode;
        // Tests that need another value set it themselves; TearDown() puts back the values saved
        // above.
        UserConfigParams::m_internet_status = 0;
        UserConfigParams::m_artist_debug_mode = false;
        m_dir = file_manager->getAddonsDir();
    }
    void TearDown() override
    {
        // Deleting null does nothing, so a test may already have deleted the manager, provided it
        // also reset the pointer.
        delete addons_manager;
        addons_manager = nullptr;
        UserConfigParams::m_internet_status = m_internet;
        UserConfigParams::m_artist_debug_mode = m_artist;
        ConstantsEnv::ManagersTest::TearDown();
    }

    // Replaces the whole installed file. The lines go in unchanged between the root tags, so a
    // caller supplies complete elements, each with its own line break.
    void writeInstalled(const std::string& lines)
    {
        KartFixture::writeFile(m_dir + "addons_installed.xml",
                               "<?xml version=\"1.0\"?>\n<addons xmlns='x'>\n" + lines + "</addons>\n");
    }
    // Wraps the lines in a root element and gives the parsed tree to the manager; release() means
    // that this side no longer frees it.
    void merge(const std::string& server_lines)
    {
        addons_manager->initOnline(TestEnv::parseXmlText("<addons>\n" + server_lines + "</addons>\n").release());
    }
    // Takes the id with its addon_ prefix and gives null for an unknown one. The tests look a
    // record up again after a merge or install instead of keeping the pointer.
    const Addon* find(const std::string& id) const { return addons_manager->getAddon(id); }
    // The content is no real image; the tests look just at whether the file exists.
    void icon(const std::string& name) { KartFixture::writeFile(m_dir + "icons/" + name, "png"); }
    bool hasIcon(const std::string& name) const { return fs::exists(m_dir + "icons/" + name); }

    std::string m_dir;
    int m_internet = 0;
    bool m_artist = false;
};

TEST_F(AddonsManagerTest, TheMergeKeepsInstalledAddonsAndSweepsTheRest)
{
    // The icon-name values deliberately differ from the icon files written below: addon_gone.png
    // must still be deleted, so the sweep cannot depend on the stored name.
    writeInstalled("  <kart name=\"Kept\" id=\"kept\" installed=\"true\" installed-revision=\"2\" icon-name=\"x.png\"/>\n"
                   "  <kart name=\"Gone\" id=\"gone\" installed=\"false\" icon-name=\"x.png\"/>\n"
                   "  <kart name=\"Offered\" id=\"offered\" installed=\"false\"/>\n");
    icon("addon_gone.png");
    icon("addon_kept.png");
    addons_manager = new AddonsManager();
    EXPECT_EQ(AddonsManager::STATE_NOT_READY, addons_manager->getState());
    // The constructor takes in records that are not installed too. Dropping them is the merge's
    // work, as it needs the server's list to know what is still offered.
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
    // Kept, Offered and Fresh make three: Gone was dropped, Fresh was added, and the include and
    // message elements produced no record.
    EXPECT_EQ(3u, addons_manager->getNumAddons());

    ASSERT_TRUE(addons_manager->saveInstalled());
    const std::string file = TestEnv::readFile(m_dir + "addons_installed.xml");
    // The two blanks after "addons" are part of the expected text, so the root tag is compared
    // exactly as written.
    EXPECT_EQ(0u, file.find("<?xml version=\"1.0\"?>\n<addons  xmlns='"));
    EXPECT_NE(std::string::npos, file.find("  <kart name=\"Kept\" id=\"kept\""));
    // The closing tag and its line break are 10 characters, so this holds only when they are the
    // very end of the file.
    EXPECT_EQ(file.size() - 10, file.rfind("</addons>\n"));
}

// One refused server entry. The description serves both as failure text and, after clean-up, as
// the test's name; the attributes are pasted into the kart element.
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
    // The id, revision and image are of the kind that the accepted Fresh entry has, so a refusal
    // must come from the parameter's attributes.
    merge(std::string("  <kart id=\"r\" revision=\"1\" image=\"http://h/r.png\" ") + GetParam().attributes + "/>\n");
    EXPECT_EQ(nullptr, find("addon_r")) << GetParam().what;
    EXPECT_EQ(0u, addons_manager->getNumAddons());
    EXPECT_FALSE(hasIcon("addon_r.png")) << GetParam().what;
}

// Kart formats 1 and 2 are accepted elsewhere in these tests, so 0 and 3 are the nearest values
// outside on either side. The last case gives an include range wide enough to contain the running
// version.
INSTANTIATE_TEST_SUITE_P(Cases, AddonsManagerReject,
                         ::testing::Values(RejectCase{"testing 0", "format=\"1\" testing=\"0\""},
                                           RejectCase{"format too old", "format=\"0\""},
                                           RejectCase{"format too new", "format=\"3\""},
                                           RejectCase{"shipped with this version",
                                                      "format=\"1\" min-include-version=\"0.0.1\" "
                                                      "max-include-version=\"99\""}),
                         [](const ::testing::TestParamInfo<RejectCase>& info) {
                             std::string name;
                             // GoogleTest wants parameter names made of letters, digits and
                             // underscores, and no two alike: "testing 0" becomes "testing_0". The
                             // cast is needed because isalnum() is undefined for negative char
                             // values.
                             for (const char* p = info.param.what; *p; p++)
                                 name += isalnum((unsigned char)*p) ? *p : '_';
                             return name;
                         });

TEST_F(AddonsManagerTest, UnsafeFolderNamesNeverEnterTheList)
{
    // This checks the first way in, the installed file; the merge below checks the second, the
    // server's list.
    writeInstalled("  <kart name=\"x\" id=\"../../config\" installed=\"true\"/>\n");
    addons_manager = new AddonsManager();
    EXPECT_EQ(0u, addons_manager->getNumAddons());
    // Capturing begins after the constructor has run, so the text examined below comes from the
    // merge alone.
    testing::internal::CaptureStderr();
    // Three ids are unusable as folder names: the parent folder, one with a separator and an empty
    // one. The skin entry fails differently, as an unknown element, and has its own message.
    merge("  <kart id=\"..\" format=\"1\"/>\n  <track id=\"a/b\" format=\"1\"/>\n  <kart id=\"\" format=\"1\"/>\n"
          "  <kart id=\"fine\" format=\"1\"/>\n  <skin id=\"s\"/>\n");
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(1u, addons_manager->getNumAddons());
    EXPECT_EQ("addon_fine", addons_manager->getAddonAt(0).getId());
    EXPECT_NE(std::string::npos, err.find("[addons] Found invalid node 'skin' while downloading addons.\n[addons] Ignored.\n"));
    EXPECT_NE(std::string::npos, err.find("unusable folder name '..'"));
}

TEST_F(AddonsManagerTest, RefusedServerNamesAreLoggedWithoutTheirControlCharacters)
{
    addons_manager = new AddonsManager();
    testing::internal::CaptureStderr();
    // Raw ESC and BEL bytes, forming terminal sequences that set a window title and clear the
    // screen. A terminal showing the log would act on them if they were printed unchanged.
    merge("  <kart name=\"x\x1b]0;owned\x07\" id=\"a\x1b[2Jb\" format=\"1\"/>\n");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, addons_manager->getNumAddons());
    // The expected text holds a backslash, an x and two capital hex digits as four visible
    // characters, so the refused name stays recognisable in the log.
    EXPECT_NE(std::string::npos, err.find("unusable folder name 'a\\x1B[2Jb'")) << err;
    EXPECT_NE(std::string::npos, err.find("'x\\x1B]0;owned\\x07'")) << err;
    EXPECT_EQ(std::string::npos, err.find('\x1b')) << err;
    EXPECT_EQ(std::string::npos, err.find('\x07')) << err;
}

TEST_F(AddonsManagerTest, AnInstalledRecordIsRefreshedOnlyFromANewerApprovedEntry)
{
    const std::string installed =
        "  <kart name=\"K\" id=\"k\" installed=\"true\" installed-revision=\"3\"/>\n";
    // STATUS is a placeholder that the loop replaces with the attribute of the case.
    const std::string server = "  <kart name=\"K\" id=\"k\" revision=\"5\" format=\"1\" file=\"http://h/k.zip\" "
                               "description=\"new\" STATUS/>\n";
    struct Case
    {
        const char* status;
        bool artist;
        // The revision the record should show after the merge. The installed file states none, so
        // 0 means that the server's entry was not taken over, while 5 means that it was.
        int revision;
    } cases[] = {{"status=\"1\"", false, 5}, {"status=\"0\"", false, 0}, {"status=\"0\"", true, 5}};
    for (const Case& c : cases)
    {
        writeInstalled(installed);
        // Drops the previous case's manager, so that the new one reads the file just rewritten and
        // carries nothing over.
        delete addons_manager;
        addons_manager = new AddonsManager();
        // Set after the constructor and before the merge, which is where an entry's status is
        // judged.
        UserConfigParams::m_artist_debug_mode = c.artist;
        std::string line = server;
        line.replace(line.find("STATUS"), 6, c.status);
        merge(line);
        const Addon* k = find("addon_k");
        ASSERT_NE(nullptr, k) << c.status;
        EXPECT_EQ(c.revision, k->getRevision()) << c.status << " artist " << c.artist;
        EXPECT_EQ(3, k->getInstalledRevision());
        // With revision 5 against installed revision 3 an update is available; with the entry
        // ignored, 0 against 3 is none.
        EXPECT_EQ(c.revision == 5, k->isUpdateAvailable());
        EXPECT_EQ(c.revision == 5 ? "http://h/k.zip" : "", k->getZipFileName());
    }
}

TEST_F(AddonsManagerTest, AnUnreadableInstalledFileStartsEmptyAndIsRewritten)
{
    KartFixture::writeFile(m_dir + "addons_installed.xml", "this is not xml");
    addons_manager = new AddonsManager();
    EXPECT_EQ(0u, addons_manager->getNumAddons());
    // Saving must work after the failed read. The new record is not installed, yet the next
    // manager finds it, so the saved file also holds add-ons that are merely offered.
    merge("  <kart id=\"k\" format=\"1\"/>\n");
    ASSERT_TRUE(addons_manager->saveInstalled());
    delete addons_manager;
    addons_manager = new AddonsManager();
    ASSERT_EQ(1u, addons_manager->getNumAddons());
    EXPECT_EQ("addon_k", addons_manager->getAddonAt(0).getId());
}

namespace
{
/** Every character as a numeric reference: the reader turns it into exactly that text. */
std::string asReferences(const std::wstring& text)
{
    std::string out;
    for (const wchar_t c : text)
        out += "&#x" + ([&] {
            char b[16];
            // Eight hex digits and the terminator fit in the buffer. With a 32-bit wchar_t, as on
            // Linux, U+1F3CE becomes the single reference &#x1F3CE;.
            snprintf(b, sizeof(b), "%X", (unsigned)c);
            return std::string(b);
        })() + ";";
    return out;
}
} // namespace

TEST_F(AddonsManagerTest, NamesAndDesignersReadBackExactlyAfterASave)
{
    // Texts that look like references or XML, or hold characters either decoding step changes.
    const std::wstring texts[] = {
        L"&#65;",      L"&\"",        L"&amp;",     L"&&#x22;",    L"a & b",      L"<track id=\"x\"/>",
        L"ends with &", L"&#",        L"&#x;",      L"'quoted'",   L"Caf\u00e9",  L"\u65e5\u672c \U0001F3CE",
        L"tab\there",  L"two\nlines", L"\u007f",    L"  spaced  ", L"&lt;",       L"",
    };
    std::string lines;
    int n = 0;
    // The 18 texts become the karts k0 to k17. The designer repeats the text after "by ", so both
    // attributes are tested and the designer is never empty, even for the empty text.
    for (const std::wstring& t : texts)
        lines += "  <kart id=\"k" + std::to_string(n++) + "\" name=\"" + asReferences(t) + "\" designer=\"" +
                 asReferences(L"by " + t) + "\" installed=\"true\" installed-revision=\"2\"/>\n";
    writeInstalled(lines);
    // Two rounds: the file this game wrote must read back as what it was written from.
    for (int round = 0; round < 2; round++)
    {
        // Round 0 reads the hand-written file made of references; round 1 reads what round 0
        // saved. An escaping mistake in the writer therefore shows up in round 1.
        addons_manager = new AddonsManager();
        ASSERT_EQ(std::size(texts), addons_manager->getNumAddons()) << "round " << round;
        n = 0;
        for (const std::wstring& t : texts)
        {
            const Addon* a = find("addon_k" + std::to_string(n++));
            ASSERT_NE(nullptr, a);
            EXPECT_EQ(t, std::wstring(a->getName().c_str())) << "round " << round << ", " << a->getId();
            EXPECT_EQ(L"by " + t, std::wstring(a->getDesigner().c_str())) << "round " << round;
            EXPECT_TRUE(a->isInstalled());
        }
        ASSERT_TRUE(addons_manager->saveInstalled());
        delete addons_manager;
        // Without this, TearDown() would delete the same manager a second time after the last
        // round.
        addons_manager = nullptr;
    }
    // The written file is one line per add-on, so no raw line break came through.
    const std::string file = TestEnv::readFile(m_dir + "addons_installed.xml");
    // 18 add-on lines plus the XML declaration, the opening tag and the closing tag make 21 line
    // breaks. The name containing a line break would raise the count if it were written raw.
    EXPECT_EQ(std::size(texts) + 3, (size_t)std::count(file.begin(), file.end(), '\n')) << file;
}

TEST_F(AddonsManagerTest, IconsAreReadyWithoutDownloadWhenCurrent)
{
    UserConfigParams::m_internet_status = 1; // no download service exists: nothing may be queued
    // The stored icon revision equals the revision in the server's entry, and the file exists, so
    // the icon counts as current. The second kart has neither a stored record nor a file.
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
        // install() loads karts, which needs both of these managers. The list is emptied so that a
        // kart found later was loaded by the test itself.
        material_manager = new MaterialManager();
        kart_properties_manager = new KartPropertiesManager();
        kart_properties_manager->unloadAllKarts();
    }
    void TearDown() override
    {
        kart_properties_manager->unloadAllKarts();
        delete kart_properties_manager;
        kart_properties_manager = nullptr;
        // SetUp() does not create this one; the delete has an effect only if the pointer is set.
        delete unlock_manager;
        unlock_manager = nullptr;
        delete material_manager;
        material_manager = nullptr;
        // The add-ons manager goes after the kart and material managers, at a time when their
        // pointers are already null.
        AddonsManagerTest::TearDown();
    }

    /** The archive of a loadable kart, its files inside a folder as the server packs them. */
    std::string kartArchive(const std::string& name)
    {
        // The kart is written to a source folder apart from karts/, so finding it there later
        // proves that install() put it there. Entries are named like "zoom/kart.xml"; subfolders
        // are not walked.
        const std::string src = m_tmp.str() + "src/" + name;
        KartFixture::writeKart(src, "", KartFixture::rootAttributes(name));
        std::vector<ZipWriter::Entry> entries;
        for (const auto& e : fs::directory_iterator(src))
            entries.push_back({name + "/" + e.path().filename().string(), TestEnv::readFile(e.path())});
        return ZipWriter::build(entries);
    }
    /** The entries of a loadable kart, its name shown in `root_name` (which tells revisions apart). */
    std::vector<ZipWriter::Entry> kartEntries(const std::string& name, const std::string& root_name)
    {
        // root_name is part of the source path, so "first" and "second" of the kart upd are built
        // in src-first/upd and src-second/upd and their files cannot mix.
        const std::string src = m_tmp.str() + "src-" + root_name + "/" + name;
        KartFixture::writeKart(src, "", KartFixture::rootAttributes(root_name));
        std::vector<ZipWriter::Entry> entries;
        for (const auto& e : fs::directory_iterator(src))
            entries.push_back({name + "/" + e.path().filename().string(), TestEnv::readFile(e.path())});
        // A directory listing has no fixed order. Sorting gives the same archive on each run, and
        // an entry appended by the caller is last in it.
        std::sort(entries.begin(), entries.end(),
                  [](const ZipWriter::Entry& a, const ZipWriter::Entry& b) { return a.name < b.name; });
        return entries;
    }
    /** Every file of a folder with its content. */
    static std::map<std::string, std::string> contentOf(const std::string& dir)
    {
        std::map<std::string, std::string> out;
        // With an error code a missing folder does not throw: the iterator equals the end and the
        // result is an empty map. Empty subfolders do not show up, as just regular files are
        // recorded.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_regular_file())
                out[fs::relative(it->path(), dir).string()] = TestEnv::readFile(it->path());
        return out;
    }
    /** An entry whose stored checksum is wrong: it fails after being unpacked. */
    static ZipWriter::Entry damaged(const std::string& name)
    {
        ZipWriter::Entry e{name, "damaged contents"};
        // The content does not match this value, while the entry's name and data are ordinary, so
        // the checksum comparison is what fails.
        e.declared_crc = 0x12345678;
        return e;
    }
};

TEST_F(AddonsInstallTest, InstallLoadsTheKartAndUninstallRemovesEverything)
{
    addons_manager = new AddonsManager();
    merge("  <kart name=\"Zoom\" id=\"zoom\" revision=\"4\" format=\"1\" file=\"http://h/dl/zoom-4.zip\"/>\n");
    // A copy taken before the install: its archive name is still needed afterwards, to check that
    // the download was removed.
    const Addon record = *find("addon_zoom");
    ZipWriter::write(m_dir + record.getZipSaveName(), kartArchive("zoom"));
    // An install of the same kart cut short by a crash left a file in the unpack folder.
    KartFixture::writeFile(m_dir + "tmp/unpack-kart-zoom/left-by-a-crash.txt", "stale");

    std::string error;
    ASSERT_TRUE(addons_manager->install(record, &error)) << error;
    EXPECT_FALSE(fs::exists(m_dir + "karts/zoom/left-by-a-crash.txt")) << "a file of the crashed install came along";
    EXPECT_TRUE(find("addon_zoom")->isInstalled());
    EXPECT_EQ(4, find("addon_zoom")->getInstalledRevision());
    // A successful install deletes the archive. The tests of failed installs below expect it to
    // stay.
    EXPECT_FALSE(fs::exists(m_dir + record.getZipSaveName()));
    const KartProperties* kp = kart_properties_manager->getKart("addon_zoom");
    ASSERT_NE(nullptr, kp);
    // The folder carries the bare id, while the kart manager knows the kart under the prefixed
    // one.
    EXPECT_EQ(m_dir + "karts/zoom/", kp->getKartDir());
    EXPECT_NE(std::string::npos, TestEnv::readFile(m_dir + "addons_installed.xml").find("installed=\"true\""));

    // A new manager (the next start) finds the kart installed.
    delete addons_manager;
    // No server list is merged here, so the installed state can come only from the file that
    // install() saved.
    addons_manager = new AddonsManager();
    ASSERT_NE(nullptr, find("addon_zoom"));
    EXPECT_TRUE(find("addon_zoom")->isInstalled());

    ASSERT_TRUE(addons_manager->uninstall(*find("addon_zoom")));
    EXPECT_FALSE(fs::exists(m_dir + "karts/zoom"));
    EXPECT_EQ(nullptr, kart_properties_manager->getKart("addon_zoom"));
    EXPECT_FALSE(find("addon_zoom")->isInstalled());
    // Uninstalling clears the flag but leaves the revision number as it was.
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

    // Stage one: the archive itself cannot be opened. Nothing is unpacked and the file stays on
    // disk, as the log says.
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
    // Stage two: unpacking works, but the kart element is never closed, so loading fails. The
    // entry also lies at the archive's root, without a folder around it.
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
    // Built straight from an element, this record never passes through the manager's list reading,
    // so install() and uninstall() have to check the folder themselves.
    const Addon hostile(*TestEnv::parseXmlText("<kart id=\"../..\" file=\"x.zip\"/>"));
    addons_manager = new AddonsManager();
    std::string error;
    // No x.zip was written, yet the error speaks of the folder: the path is judged before the
    // archive matters.
    EXPECT_FALSE(addons_manager->install(hostile, &error));
    EXPECT_NE(std::string::npos, error.find("outside the add-ons folder")) << error;
    EXPECT_FALSE(addons_manager->uninstall(hostile));
    EXPECT_EQ("keep", TestEnv::readFile(m_tmp.str() + "home/Quavaro/precious.txt"));
}

TEST_F(AddonsInstallTest, AFailedUnpackOnAFreshInstallLeavesNothingBehind)
{
    addons_manager = new AddonsManager();
    merge("  <kart name=\"Half\" id=\"half\" revision=\"1\" format=\"1\" file=\"half.zip\"/>\n");
    const Addon record = *find("addon_half");
    const std::string zip = m_dir + record.getZipSaveName();
    // Every file of a loadable kart comes out whole; only the last entry is damaged.
    std::vector<ZipWriter::Entry> entries = kartEntries("half", "half");
    // The preceding entries hold a complete kart, so an installer that looked just for a loadable
    // folder would accept this one.
    entries.push_back(damaged("half/zz-extra.txt"));
    ZipWriter::write(zip, ZipWriter::build(entries));

    std::string error;
    EXPECT_FALSE(addons_manager->install(record, &error));
    EXPECT_NE(std::string::npos, error.find("checksum")) << error;
    EXPECT_FALSE(fs::exists(m_dir + "karts/half")) << "half an add-on was left in the karts folder";
    EXPECT_TRUE(fs::exists(zip));
    // Comparing the whole content of tmp/ shows that the archive is there unchanged and nothing
    // else is. The extra parentheses keep the macro from splitting at the commas inside the
    // braces.
    EXPECT_EQ((std::map<std::string, std::string>{{"addon_half.zip", TestEnv::readFile(zip)}}),
              contentOf(m_dir + "tmp"))
        << "the staging folder was left behind";
    EXPECT_FALSE(find("addon_half")->isInstalled());
    EXPECT_EQ(nullptr, kart_properties_manager->getKart("addon_half"));

    // The next start keeps the add-on not installed.
    delete addons_manager;
    addons_manager = new AddonsManager();
    // A record that is not installed survives a merge only if the server still offers it, hence
    // the same entry again.
    merge("  <kart name=\"Half\" id=\"half\" revision=\"1\" format=\"1\" file=\"half.zip\"/>\n");
    ASSERT_NE(nullptr, find("addon_half"));
    EXPECT_FALSE(find("addon_half")->isInstalled());
}

TEST_F(AddonsInstallTest, AFailedUpdateKeepsTheInstalledRevisionWhole)
{
    // Both entries are approved with status 1; without that, revision 2 would not reach the record
    // of an installed add-on.
    const std::string rev1 = "  <kart name=\"Upd\" id=\"upd\" revision=\"1\" status=\"1\" format=\"1\" file=\"upd.zip\"/>\n";
    const std::string rev2 = "  <kart name=\"Upd\" id=\"upd\" revision=\"2\" status=\"1\" format=\"1\" file=\"upd.zip\"/>\n";
    addons_manager = new AddonsManager();
    merge(rev1);
    const std::string zip = m_dir + find("addon_upd")->getZipSaveName();
    std::vector<ZipWriter::Entry> first = kartEntries("upd", "first");
    // A marker that revision 2 lacks: it must survive the failed updates and disappear with the
    // successful one.
    first.push_back({"upd/only-in-one.txt", "revision one"});
    ZipWriter::write(zip, ZipWriter::build(first));
    std::string error;
    ASSERT_TRUE(addons_manager->install(*find("addon_upd"), &error)) << error;
    // A snapshot of paths and contents. Each failed update is compared with it, so a changed,
    // missing or additional file is noticed.
    const std::map<std::string, std::string> installed = contentOf(m_dir + "karts/upd");
    ASSERT_EQ(first.size(), installed.size());

    struct Case
    {
        const char* what;
        std::vector<ZipWriter::Entry> entries;
        const char* reason;
    };
    std::vector<ZipWriter::Entry> damaged_last = kartEntries("upd", "second");
    // Reusing the marker's name means that unpacking over the installed folder would overwrite
    // revision 1's copy before the checksum fails.
    damaged_last.push_back(damaged("upd/only-in-one.txt")); // a file revision 1 has
    const Case cases[] = {
        {"an entry fails to unpack", damaged_last, "checksum"},
        {"the new kart does not load", {{"upd/kart.xml", "<kart version=\"1\" name=\"second\""}}, "could not be loaded"},
    };
    for (const Case& c : cases)
    {
        // Offered again for each case, so both begin with revision 1 installed and revision 2
        // available.
        merge(rev2);
        const Addon record = *find("addon_upd");
        ASSERT_EQ(2, record.getRevision());
        ZipWriter::write(zip, ZipWriter::build(c.entries));
        EXPECT_FALSE(addons_manager->install(record, &error)) << c.what;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << c.what << ": " << error;
        EXPECT_EQ(installed, contentOf(m_dir + "karts/upd")) << c.what << ": revision 1 is not whole";
        EXPECT_TRUE(find("addon_upd")->isInstalled()) << c.what;
        EXPECT_EQ(1, find("addon_upd")->getInstalledRevision()) << c.what;
        const KartProperties* kp = kart_properties_manager->getKart("addon_upd");
        ASSERT_NE(nullptr, kp) << c.what << ": the installed kart is gone";
        // The name tells the revisions apart: "first" shows that the kart in memory is the old
        // one, not a remainder of the attempt.
        EXPECT_EQ("first", kp->getName()) << c.what;
        // contentOf() gives paths relative to tmp/, so the first four characters, "tmp/", are cut
        // from the save name before comparing.
        for (const auto& kv : contentOf(m_dir + "tmp"))
            EXPECT_EQ(record.getZipSaveName().substr(4), kv.first) << c.what << ": a staging folder stayed in tmp/";
        EXPECT_NE(std::string::npos,
                  TestEnv::readFile(m_dir + "addons_installed.xml").find("installed-revision=\"1\""))
            << c.what;
    }

    // A good revision 2 replaces the folder whole: the file only revision 1 had is gone.
    merge(rev2);
    // Overwrites the archive that the last failed case left in place.
    ZipWriter::write(zip, ZipWriter::build(kartEntries("upd", "second")));
    ASSERT_TRUE(addons_manager->install(*find("addon_upd"), &error)) << error;
    EXPECT_FALSE(fs::exists(m_dir + "karts/upd/only-in-one.txt"));
    EXPECT_EQ(2, find("addon_upd")->getInstalledRevision());
    ASSERT_NE(nullptr, kart_properties_manager->getKart("addon_upd"));
    EXPECT_EQ("second", kart_properties_manager->getKart("addon_upd")->getName());
}
