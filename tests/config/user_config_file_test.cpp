// Tests of the settings file "config.xml": first start, versions, bad files, profiles, saving.
#include "config_test_fixture.hpp"

#include "addons/inetwork_http.hpp"
#include "progression/saved_grand_prix.hpp"
#include "support/test_env.hpp"
#include "tinygettext/std_file_system.hpp"
#include "utils/translation.hpp"

#include <fstream>
#include <optional>
#include <regex>

namespace
{
// Both texts are compared whole with the queued messages, so they have to match the loader's
// wording to the letter. VersionDecidesWhetherTheFileIsRead also tells its cases apart by
// comparing pointers with these constants, so its table must name them and not repeat the
// literals.
const char* const kTooOld = "Your config file was too old, so it was deleted and a new one will be created.";
const char* const kMalformed =
    "Your config file was malformed, so it was deleted and a new one will be created.";

// Wraps loading and saving so that a test can look at what was logged. load() leaves both streams
// in m_out and m_err for the checks after it. save() returns its error text instead and does not
// touch the two members, so after a save they still describe the last load.
class UserConfigFileTest : public ConfigTestBase
{
protected:
    /** Loads the settings file, capturing what goes to the standard streams. */
    bool load()
    {
        // googletest allows one capture per stream at a time, so each capture started here has to
        // be ended below before load() or save() runs again. The result is held in a variable
        // because the streams must be collected after the call and before the return.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool result = user_config->loadConfig();
        m_out = testing::internal::GetCapturedStdout();
        m_err = testing::internal::GetCapturedStderr();
        return result;
    }

    /** Saves the settings file, capturing the standard error stream. */
    std::string save()
    {
        // Standard output is not captured during a save. An empty result means that the save
        // reported no error.
        testing::internal::CaptureStderr();
        user_config->saveConfig();
        return testing::internal::GetCapturedStderr();
    }

    /** The texts of the queued menu messages. */
    static std::vector<std::string> messages()
    {
        std::vector<std::string> texts;
        for (const GUIEngine::MenuMessage& m : GUIEngine::gui_messages)
        {
            std::string narrow;
            // Cuts each wide character to one char. That is enough for the plain ASCII messages
            // compared here; other characters would not survive.
            for (irr::u32 i = 0; i < m.m_message.size(); i++)
                narrow += char(m.m_message[i]);
            texts.push_back(narrow);
        }
        return texts;
    }

    // The first name a backup gets. When it is taken by other content, the loader goes on with
    // ".1" up to ".9" behind it.
    std::string backupPath() const { return configPath() + ".bak"; }

    // Output of the latest load(), standard output and standard error apart.
    std::string m_out, m_err;
};

/** Replaces every unique id by "@ID@" (they hold the time and random bits). */
std::string maskIds(const std::string& text)
{
    // Matches lower-case hex digits, at least one. For example, unique_id="51a2" becomes
    // unique_id="@ID@", while an empty or upper-case id stays as it is and makes the comparison
    // with the golden file fail.
    return std::regex_replace(text, std::regex("unique_id=\"[0-9a-f]+\""), "unique_id=\"@ID@\"");
}

TEST_F(UserConfigFileTest, FirstStartWritesTheGoldenFile)
{
    // The second profile takes its name from this variable, and the golden file contains that
    // name, so the result must not depend on who runs the test.
    TestEnv::ScopedEnv username("USERNAME", std::string("tester"));
    EXPECT_FALSE(load());
    // A first start is no error: there is nothing to keep.
    EXPECT_EQ(m_err, "");
    EXPECT_NE(m_out.find("No settings file '" + configPath() + "' yet"), std::string::npos) << m_out;
    EXPECT_FALSE(std::filesystem::exists(backupPath()));

    user_config->addDefaultPlayer();
    // The failed load adds no profiles of its own: the list holds just the two from
    // addDefaultPlayer(), the guest first.
    EXPECT_EQ(playerNames(), (std::vector<std::string>{"Guest", "tester"}));
    EXPECT_TRUE(UserConfigParams::m_all_players[0]->isGuestAccount());
    EXPECT_FALSE(UserConfigParams::m_all_players[1]->isGuestAccount());
    EXPECT_EQ(save(), "");

    const std::string text = savedConfig();
    ASSERT_FALSE(text.empty());
    // The ids are checked here against the live profiles, because the golden comparison masks them
    // and could not notice a wrong one.
    const std::string guest_id = UserConfigParams::m_all_players[0]->getUniqueId();
    const std::string tester_id = UserConfigParams::m_all_players[1]->getUniqueId();
    EXPECT_NE(text.find("unique_id=\"" + guest_id + "\""), std::string::npos);
    EXPECT_NE(text.find("unique_id=\"" + tester_id + "\""), std::string::npos);

    const std::string golden =
        TestEnv::readFile(TestEnv::fixturesDir() + "/config/first_start_config.xml");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(maskIds(text), golden);
    // Saving goes through a ".tmp" file next to the settings file, and a successful save must not
    // leave it behind.
    EXPECT_FALSE(std::filesystem::exists(configPath() + ".tmp"));
}

TEST_F(UserConfigFileTest, UnreadableFilesAreLikeMissingOnesAndBackedUp)
{
    // A foreign root element, an empty file and binary bytes. The last string needs its length of
    // 15 (3 bytes and 12 characters), since its leading zero byte would otherwise end it at once.
    const std::string cases[] = {
        "<?xml version=\"1.0\"?>\n<otherconfig version=\"8\"><Audio sfx_on=\"false\"/></otherconfig>\n",
        "", // no element at all
        std::string("\x00\x01\xff garbage <<<", 15),
    };
    for (const std::string& content : cases)
    {
        // Prints the content with unprintable bytes escaped, so that a failure in the binary case
        // can still be read.
        SCOPED_TRACE(testing::PrintToString(content));
        writeConfig(content);
        // Drops the copy made in the previous round. With that name taken, the loader would put
        // this round's copy under ".1" and the checks below would look at the wrong file.
        std::filesystem::remove(backupPath());
        EXPECT_FALSE(load());
        EXPECT_NE(m_out.find("Could not read the settings file '" + configPath() + "'"), std::string::npos)
            << m_out;
        // The first case carries sfx_on="false" under a foreign root element. The setting staying
        // true shows that nothing below such a root is applied.
        EXPECT_TRUE(bool(UserConfigParams::m_sfx));
        EXPECT_TRUE(std::filesystem::exists(backupPath()));
        EXPECT_EQ(TestEnv::readFile(backupPath()), content);
        // The next save replaces the file; the copy stays.
        EXPECT_EQ(save(), "");
        EXPECT_NE(savedConfig().find("<qvrconfig version=\"8\" >"), std::string::npos);
        EXPECT_EQ(TestEnv::readFile(backupPath()), content);
    }
}

TEST_F(UserConfigFileTest, AFileCutShortIsKeptAsABackupAndWhatWasReadBeforeTheCutIsUsed)
{
    // A saved file with a setting changed near its start and two profiles at its end.
    TestEnv::ScopedEnv username("USERNAME", std::string("Alice"));
    user_config->addDefaultPlayer();
    // Set to the opposite of what each round starts with below, so that a value read before the
    // cut can be told from one that was never read.
    UserConfigParams::m_sfx = false;
    EXPECT_EQ(save(), "");
    const std::string whole = TestEnv::readFile(configPath());
    const std::string text = savedConfig();
    // Each character takes four bytes after a four-byte mark, so character i of the text starts at
    // byte 4 + 4 * i. A text of 1000 characters gives a file of 4004 bytes. The cuts below rely on
    // this to fall between whole characters.
    ASSERT_EQ(whole.size(), 4 + 4 * text.size()) << "the file is expected in UTF-32 after a byte-order mark";
    const size_t first_player = text.find("<Player");
    const size_t second_player = text.find("<Player", first_player + 1);
    ASSERT_NE(std::string::npos, second_player);
    // The sound setting must come before the profiles, or the cuts near them would not leave it in
    // the file.
    ASSERT_LT(text.find("sfx_on"), first_player);

    // The cuts are counted in characters: the first leaves "<qvrc", the second stops ten
    // characters before the first profile, and the third leaves "<Pl" of the second one. The
    // random bytes need their length of 10 because of the zero byte among them.
    const struct
    {
        const char* what;
        std::string content;
        bool readable; // whether loading keeps what was read
        std::vector<std::string> players;
    } cases[] = {
        {"cut in the first element", whole.substr(0, 4 + 4 * (text.find("<qvrconfig") + 5)), false, {}},
        {"cut in the middle, before the profiles", whole.substr(0, 4 + 4 * (first_player - 10)), true, {}},
        {"cut after the first profile", whole.substr(0, 4 + 4 * (second_player + 3)), true, {"Guest"}},
        {"random bytes", std::string("\x13\x9c\xffQ<\x02\x00\xfe\x80\x7f", 10), false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Memory still holds what was saved above. Without this reset, the old profiles and the
        // old sound setting could pass for values read from the cut file.
        UserConfigParams::m_all_players.deleteAll();
        UserConfigParams::m_sfx = true;
        writeConfig(c.content);
        std::filesystem::remove(backupPath());
        // A file cut after its root element was opened still counts as loaded, although it is also
        // backed up.
        EXPECT_EQ(c.readable, load());
        // Kept byte for byte before anything new is written, with a warning naming both files.
        EXPECT_EQ(TestEnv::readFile(backupPath()), c.content);
        EXPECT_NE(m_out.find("was kept as '" + backupPath() + "'"), std::string::npos) << m_out;
        EXPECT_NE(m_out.find(configPath()), std::string::npos) << m_out;
        if (c.readable)
        {
            EXPECT_NE(m_out.find("ends in the middle"), std::string::npos) << m_out;
            EXPECT_FALSE(bool(UserConfigParams::m_sfx)) << "the setting before the cut was read";
            // Only a profile that is complete before the cut is taken over; Alice, whose element
            // is broken off, is missing from the list.
            EXPECT_EQ(playerNames(), c.players);
        }
    }
}

TEST_F(UserConfigFileTest, ALaterUnreadableFileNeverReplacesAnOlderBackup)
{
    // The first loss: the player's old settings go to "config.xml.bak", the next save writes the
    // defaults. Then the new file breaks too.
    const std::string first = "<otherconfig><Player name=\"Old\"/></otherconfig>";
    // Has to differ from the first text, since content that is already backed up is not copied
    // again.
    const std::string second = "<otherconfig><Player name=\"New\"/></otherconfig>";
    writeConfig(first);
    EXPECT_FALSE(load());
    // Replaces the broken file, so from here on the backup is the only place where the first text
    // exists.
    EXPECT_EQ(save(), "");
    writeConfig(second);
    EXPECT_FALSE(load());
    // The plain backup name holds the first text, so the second one moves on to the first numbered
    // name.
    EXPECT_NE(m_out.find("was kept as '" + backupPath() + ".1'"), std::string::npos) << m_out;
    EXPECT_EQ(TestEnv::readFile(backupPath()), first);
    EXPECT_EQ(TestEnv::readFile(backupPath() + ".1"), second);

    // The same unreadable file on the next start (the save failed, say) is not copied again.
    EXPECT_FALSE(load());
    EXPECT_NE(m_out.find("is already kept as '" + backupPath() + ".1'"), std::string::npos) << m_out;
    EXPECT_FALSE(std::filesystem::exists(backupPath() + ".2"));

    // Once every numbered name is taken, nothing is replaced and the log says why.
    for (int n = 2; n <= 9; n++)
        std::ofstream(backupPath() + "." + std::to_string(n)) << "older " << n;
    // A text that matches no existing backup, so the loader needs a free name and finds none: the
    // plain name and ".1" to ".9" are all in use.
    writeConfig("<otherconfig>third</otherconfig>");
    EXPECT_FALSE(load());
    EXPECT_NE(m_out.find("was not kept"), std::string::npos) << m_out;
    EXPECT_EQ(TestEnv::readFile(backupPath()), first);
    EXPECT_EQ(TestEnv::readFile(backupPath() + ".1"), second);
    EXPECT_EQ(TestEnv::readFile(backupPath() + ".9"), "older 9");
    // The numbering ends at 9; the loader gives up rather than going on to ".10".
    EXPECT_FALSE(std::filesystem::exists(backupPath() + ".10"));
}

TEST_F(UserConfigFileTest, VersionDecidesWhetherTheFileIsRead)
{
    struct Case
    {
        const char* version; // null: no attribute
        // The expected result of the load, which also decides whether the values in the file are
        // applied.
        bool loads;
        const char* message; // null: none
        bool backup;
    };
    // The limit is 8: version 7 is the nearest one refused, and the newer 9 loads without a
    // message. A missing or non-numeric version is the mixed case, in which the file is loaded but
    // also reported and backed up.
    const Case cases[] = {
        {"8", true, nullptr, false},  {"9", true, nullptr, false},   {"7", false, kTooOld, true},
        {"1", false, kTooOld, true}, {nullptr, true, kMalformed, true},
        // A version that is no number: the read leaves 8 in place, so the file is read.
        {"abc", true, kMalformed, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version ? c.version : "(none)");
        // Messages pile up in a global queue, and the check below expects exactly one or none for
        // each case.
        GUIEngine::gui_messages.clear();
        std::filesystem::remove(backupPath());
        // Differs from the 9 in the file, so that the check after the load shows whether the
        // file's value was applied: 9 if so, otherwise still 4.
        UserConfigParams::m_num_laps = 4;
        const std::string version = c.version ? std::string(" version=\"") + c.version + "\"" : "";
        const std::string content = "<?xml version=\"1.0\"?>\n<qvrconfig" + version +
                                    " >\n<RaceSetup numlaps=\"9\" />\n<Player name=\"P\" "
                                    "guest=\"false\" use_frequency=\"1\" unique_id=\"1\" />\n</qvrconfig>\n";
        writeConfig(content);

        EXPECT_EQ(load(), c.loads);
        EXPECT_EQ(int(UserConfigParams::m_num_laps), c.loads ? 9 : 4);
        EXPECT_EQ(UserConfigParams::m_all_players.size(), c.loads ? 1u : 0u);
        EXPECT_EQ(messages(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        if (c.message)
        {
            EXPECT_EQ(GUIEngine::gui_messages[0].m_time, 10.0f);
        }
        // Both sides are truth values, so this checks the absence of the text in the other cases
        // as well as its presence in the too-old ones. The comparison with kTooOld is one of
        // pointers.
        EXPECT_EQ(m_out.find(std::string(kTooOld) + "\n") != std::string::npos, c.message == kTooOld);
        EXPECT_EQ(m_out.find("Warning, malformed user config file! Contains no version") != std::string::npos,
                  c.message == kMalformed);
        EXPECT_EQ(std::filesystem::exists(backupPath()), c.backup);
        // The old file stays until the next save replaces it; one that is not read whole (too
        // old, no version) is also copied, and the copy outlives the next save.
        EXPECT_EQ(TestEnv::readFile(configPath()), content);
        if (c.backup)
        {
            EXPECT_EQ(TestEnv::readFile(backupPath()), content);
            EXPECT_NE(m_out.find(backupPath()), std::string::npos) << m_out;
            EXPECT_EQ(save(), "");
            // The saved file is laid out differently and holds more settings than the short text
            // above, so a difference proves that it was really replaced.
            EXPECT_NE(TestEnv::readFile(configPath()), content);
            EXPECT_EQ(TestEnv::readFile(backupPath()), content);
        }
        if (c.message == kTooOld)
        {
            // c.version may be used without a null check here, because the cases with kTooOld all
            // have a version.
            EXPECT_NE(m_out.find("is of version " + std::string(c.version) + ", older than 8"), std::string::npos)
                << m_out;
        }
        // A refused file is expected to leave no profiles, which can only be checked if the
        // previous case's profile is gone.
        UserConfigParams::m_all_players.deleteAll();
    }
}

TEST_F(UserConfigFileTest, MissingElementsAndAttributesKeepCurrentValues)
{
    // Values that the file below does not mention. They are set away from their defaults where it
    // matters, such as music being off, so that a reset to the default would be noticed as well as
    // a wrong read.
    UserConfigParams::m_num_laps = 13;
    UserConfigParams::m_language = "de";
    UserConfigParams::m_music = false;
    // Covers three kinds of gaps: an element missing altogether, a group with only some of its
    // attributes, and skin_file present without its value.
    writeConfig("<qvrconfig version=\"8\">\n"
                "  <Audio sfx_on=\"false\" sfx_volume=\"0.25\" />\n"
                "  <kart value=\"tilly\" />\n"
                "  <skin_file />\n"
                "</qvrconfig>\n");
    EXPECT_TRUE(load());
    // Only the boolean read reports a missing attribute.
    EXPECT_EQ(m_err, "Unknown value for music_on; expected true or false\n");
    EXPECT_FALSE(bool(UserConfigParams::m_sfx));
    EXPECT_FALSE(bool(UserConfigParams::m_music));
    // 0.25 has an exact binary form, so comparing the floats for equality is sound.
    EXPECT_EQ(float(UserConfigParams::m_sfx_volume), 0.25f);
    EXPECT_EQ(float(UserConfigParams::m_music_volume), 0.7f);
    EXPECT_EQ(UserConfigParams::m_default_kart.getValue(), "tilly");
    EXPECT_EQ(UserConfigParams::m_skin_file.getValue(), "Dodid.qvrskin");
    EXPECT_EQ(int(UserConfigParams::m_num_laps), 13);
    EXPECT_EQ(UserConfigParams::m_language.getValue(), "de");
    EXPECT_EQ(UserConfigParams::m_all_players.size(), 0u);
}

TEST_F(UserConfigFileTest, BooleansOtherThanTheExactWordsAreRejected)
{
    writeConfig("<qvrconfig version=\"8\">\n"
                "  <Audio sfx_on=\"yes\" music_on=\"TRUE\" />\n"
                "  <crashed value=\"1\" />\n"
                "  <minimal-race-gui value=\"true\" />\n"
                "</qvrconfig>\n");
    // The starting values are chosen against lenient reading: taking "TRUE" or "1" as true would
    // switch music and crashed on, and taking "yes" as false would switch the sound effects off.
    UserConfigParams::m_sfx = true;
    UserConfigParams::m_music = false;
    UserConfigParams::m_crashed = false;
    EXPECT_TRUE(load());
    // The whole text is compared, so the order of the reports and the absence of one for the
    // accepted "true" are checked too.
    EXPECT_EQ(m_err, "Unknown value for sfx_on; expected true or false\n"
                     "Unknown value for music_on; expected true or false\n"
                     "Unknown value for crashed; expected true or false\n");
    EXPECT_TRUE(bool(UserConfigParams::m_sfx));
    EXPECT_FALSE(bool(UserConfigParams::m_music));
    EXPECT_FALSE(bool(UserConfigParams::m_crashed));
    EXPECT_TRUE(bool(UserConfigParams::m_minimal_race_gui));
}

TEST_F(UserConfigFileTest, ProfilesSortByUseButSaveInFileOrder)
{
    writeConfig("<qvrconfig version=\"8\">\n"
                "<Player name=\"A\" guest=\"false\" use_frequency=\"5\" unique_id=\"a1\" />\n"
                "<Player name=\"G\" guest=\"true\" use_frequency=\"9\" unique_id=\"b2\" />\n"
                "<Player name=\"B\" guest=\"false\" use_frequency=\"7\" unique_id=\"c3\" />\n"
                "</qvrconfig>\n");
    EXPECT_TRUE(load());
    // Most used first, so B with 7 comes before A with 5. The guest goes last even though its
    // count of 9 is the highest.
    EXPECT_EQ(playerNames(), (std::vector<std::string>{"B", "A", "G"}));

    EXPECT_EQ(save(), "");
    const std::string text = savedConfig();
    const size_t a = text.find("name=\"A\""), g = text.find("name=\"G\""), b = text.find("name=\"B\"");
    // Only this position needs a check of its own. If A or G were missing, npos would make one of
    // the comparisons below fail, but a missing B would be larger than any position and pass.
    ASSERT_NE(b, std::string::npos);
    EXPECT_LT(a, g);
    EXPECT_LT(g, b);
}

TEST_F(UserConfigFileTest, EqualUseCountsOrderAsTheLoaderSortsThem)
{
    struct Case
    {
        // Name and use count of each profile, in file order.
        std::vector<std::pair<const char*, int>> players;
        std::vector<std::string> expected;
    };
    // The sort does not keep the file order of equal counts: A and B with 3 each come out as B, A,
    // and three equal ones as B, C, A. These rows pin that exact order, so another sorting method
    // would show up here even if it ordered unequal counts correctly.
    const Case cases[] = {
        {{}, {}},
        {{{"A", 0}}, {"A"}},
        {{{"A", 3}, {"B", 3}}, {"B", "A"}},
        {{{"A", 3}, {"B", 3}, {"C", 3}}, {"B", "C", "A"}},
        {{{"A", 1}, {"B", 2}, {"C", 3}}, {"C", "B", "A"}},
        {{{"A", 3}, {"B", 2}, {"C", 1}}, {"A", "B", "C"}},
    };
    for (const Case& c : cases)
    {
        std::string xml = "<qvrconfig version=\"8\">\n";
        for (const auto& p : c.players)
            xml += std::string("<Player name=\"") + p.first + "\" guest=\"false\" use_frequency=\"" +
                   std::to_string(p.second) + "\" unique_id=\"1\" />\n";
        writeConfig(xml + "</qvrconfig>\n");
        EXPECT_TRUE(load());
        // The profiles are not deleted between the cases, so this also shows that a load replaces
        // the list instead of adding to it.
        EXPECT_EQ(playerNames(), c.expected);
    }
}

TEST_F(UserConfigFileTest, DefaultPlayerIsNamedFromTheEnvironment)
{
    struct Case
    {
        // No value means that the variable is not set, which differs from being set to an empty
        // text.
        std::optional<std::string> username, user, logname;
        const char* expected;
    };
    // The variables are asked in the order USERNAME, USER, LOGNAME, and the first one that is set
    // gives the name. "unnamed player" is used only when none of them is.
    const Case cases[] = {
        {"u1", "u2", "u3", "u1"},
        {std::nullopt, "u2", "u3", "u2"},
        {std::nullopt, std::nullopt, "u3", "u3"},
        {std::nullopt, std::nullopt, std::nullopt, "unnamed player"},
        {"", "u2", "u3", ""}, // set but empty still wins
        {"J\xc3\xb6rg", std::nullopt, std::nullopt, "J\xc3\xb6rg"}, // widened byte by byte
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // All three are controlled in each case, or a variable from the machine running the test
        // could supply the name.
        TestEnv::ScopedEnv username("USERNAME", c.username), user("USER", c.user),
            logname("LOGNAME", c.logname);
        UserConfigParams::m_all_players.deleteAll();
        user_config->addDefaultPlayer();
        EXPECT_EQ(playerNames(), (std::vector<std::string>{"Guest", c.expected}));
    }
}

TEST_F(UserConfigFileTest, InAnyLanguageOnlyTheGuestNameIsTranslated)
{
    // With no user name in the environment the first profile is "unnamed player" in every
    // language, while the guest profile takes the translated guest name.
    TestEnv::ScopedEnv username("USERNAME", std::nullopt), user("USER", std::nullopt),
        logname("LOGNAME", std::nullopt), language("LANGUAGE", std::string("he")), lang("LANG", std::nullopt);
    Translations hebrew(TestEnv::repositoryDataDir() + "/po", std::make_unique<TinyGettextTest::StdFileSystem>());
    Translations* const before = translations;
    translations = &hebrew;
    UserConfigParams::m_all_players.deleteAll();
    user_config->addDefaultPlayer();
    // Put back right after the call and before any ASSERT, which may leave the test early.
    // Otherwise the global pointer would go on pointing to a local object that no longer exists.
    translations = before;
    ASSERT_EQ(UserConfigParams::m_all_players.size(), 2u);
    const irr::core::stringw guest = hebrew.translate("Guest");
    // If the catalog had no translation, the comparison below would also pass with the
    // untranslated name and prove nothing.
    ASSERT_NE(std::wstring(guest.c_str()), L"Guest") << "no Hebrew guest name in the catalog";
    EXPECT_EQ(std::wstring(UserConfigParams::m_all_players[0]->getName().c_str()), std::wstring(guest.c_str()));
    EXPECT_EQ(std::wstring(UserConfigParams::m_all_players[1]->getName().c_str()), L"unnamed player");
}

TEST_F(UserConfigFileTest, PostLoadInitNamesEveryGuestProfile)
{
    // The guest was saved under a name in another language. It stands first in the file but ends
    // up behind Sam, because guests are sorted last.
    writeConfig("<qvrconfig version=\"8\">\n"
                "<Player name=\"Invit\xc3\xa9\" guest=\"true\" use_frequency=\"0\" unique_id=\"1\" />\n"
                "<Player name=\"Sam\" guest=\"false\" use_frequency=\"0\" unique_id=\"2\" />\n"
                "</qvrconfig>\n");
    EXPECT_TRUE(load());
    // Gives guest profiles the guest name of the current language; the names of other profiles
    // stay as loaded.
    user_config->postLoadInit();
    EXPECT_EQ(playerNames(), (std::vector<std::string>{"Sam", "Guest"}));
}

TEST_F(UserConfigFileTest, PlayerNameWithMarkupSurvivesSaveAndLoad)
{
    // Three characters with a meaning in XML and one outside ASCII. In the file, the first three
    // become entities while the accented letter is written as itself.
    const irr::core::stringw name(L"a\"b<c&d \u00e9");
    UserConfigParams::m_all_players.push_back(new PlayerProfile(name));
    // Copied out because the load below replaces the profile it comes from.
    const std::string id = UserConfigParams::m_all_players[0]->getUniqueId();
    EXPECT_EQ(save(), "");
    EXPECT_NE(savedConfig().find("name=\"a&quot;b&lt;c&amp;d \u00e9\""), std::string::npos);

    EXPECT_TRUE(load());
    // One profile, not two: the one pushed above is gone, so the name and id checked next come
    // from the file.
    ASSERT_EQ(UserConfigParams::m_all_players.size(), 1u);
    EXPECT_EQ(UserConfigParams::m_all_players[0]->getName(), name);
    EXPECT_EQ(UserConfigParams::m_all_players[0]->getUniqueId(), id);
}

TEST_F(UserConfigFileTest, PlayerNamesEndingJustAfterAnEscapeKeepEveryCharacter)
{
    // One character after an escaped one, a lone '&', and text that looks like an entity.
    const std::vector<const wchar_t*> names = {L"Tom&J", L"a<b", L"x>y", L"\"Q", L"Jo\"s", L"&", L"&&",
                                               L"R&D&\u00e9", L"a&lt;b", L"O'Neil&Co"};
    for (const wchar_t* name : names)
    {
        SCOPED_TRACE(irr::core::stringc(name).c_str());
        UserConfigParams::m_all_players.deleteAll();
        UserConfigParams::m_all_players.push_back(new PlayerProfile(irr::core::stringw(name)));
        EXPECT_EQ(save(), "");
        const std::string first = savedConfig();
        // Every save and load keeps the name, so the file stays the same too.
        for (int round = 0; round < 2; round++)
        {
            EXPECT_TRUE(load());
            ASSERT_EQ(UserConfigParams::m_all_players.size(), 1u);
            EXPECT_EQ(UserConfigParams::m_all_players[0]->getName(), irr::core::stringw(name));
            EXPECT_EQ(save(), "");
        }
        EXPECT_EQ(savedConfig(), first);
    }
}

TEST_F(UserConfigFileTest, ValuesKeptOnlyByTheFileComeBackUnchanged)
{
    // Includes a negative position, a list of numbers kept as text, and a time of 4102444800,
    // which does not fit into a signed 32-bit integer.
    writeConfig("<qvrconfig version=\"8\">\n"
                "<WiiMote wiimote-raw-max=\"12.500000\" wiimote-weight-sin=\"0.250000\" />\n"
                "<Video window_x=\"33\" window_y=\"-7\" />\n"
                "<item_style value=\"fancy\" />\n"
                "<AddonAndNews news_display_count=\"1 2 3\" news_last_updated=\"4102444800\" />\n"
                "<default_player value=\"Sam\" />\n"
                "</qvrconfig>\n");
    testing::internal::CaptureStderr(); // missing booleans of the groups are reported
    EXPECT_TRUE(user_config->loadConfig());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(save(), "");
    const std::string text = savedConfig();
    // The expected texts include indentation and line ends, so the layout counts too: attributes
    // of a group stand on lines of their own with eight spaces, single values with four. Fractions
    // are written with six decimals.
    for (const char* expected : {"        wiimote-raw-max=\"12.500000\"\n", "        wiimote-weight-sin=\"0.250000\"\n",
                                 "        window_x=\"33\"\n", "        window_y=\"-7\"\n",
                                 "    <item_style value=\"fancy\" />\n",
                                 "        news_display_count=\"1 2 3\"\n",
                                 "        news_last_updated=\"4102444800\"\n",
                                 "    <default_player value=\"Sam\" />\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

TEST_F(UserConfigFileTest, DeletedProfilesAreNotSaved)
{
    UserConfigParams::m_all_players.push_back(new PlayerProfile(irr::core::stringw(L"Keep")));
    UserConfigParams::m_all_players.push_back(new PlayerProfile(irr::core::stringw(L"Drop")));
    UserConfigParams::m_all_players.push_back(new PlayerProfile(irr::core::stringw(L"Last")));
    // Index 1 is "Drop".
    UserConfigParams::m_all_players.erase(1);
    EXPECT_EQ(save(), "");
    const std::string text = savedConfig();
    EXPECT_EQ(text.find("Drop"), std::string::npos);
    EXPECT_LT(text.find("name=\"Keep\""), text.find("name=\"Last\""));
    size_t players = 0;
    // The writer ends the line after the element's name, so the search includes the line break.
    // The count is also what notices a missing "Last", since npos would pass the order check
    // above.
    for (size_t at = text.find("<Player\n"); at != std::string::npos; at = text.find("<Player\n", at + 1))
        players++;
    EXPECT_EQ(players, 2u);
}

TEST_F(UserConfigFileTest, FailedSavesReportAndKeepThePreviousFile)
{
    UserConfigParams::m_all_players.push_back(new PlayerProfile(irr::core::stringw(L"Pat")));
    EXPECT_EQ(save(), "");
    const std::string previous = TestEnv::readFile(configPath());
    ASSERT_FALSE(previous.empty());
    // Changes a setting so that a save that got through would give a file different from the
    // previous one.
    UserConfigParams::m_num_laps = 11;
    const std::string prefix = "[UserConfig::saveConfig] ERROR: Failed to write config to " + configPath() + "; cause : ";

    // The temporary file is a link to a full device: every write fails.
    if (std::filesystem::exists("/dev/full"))
    {
        // Saving opens the temporary path and follows the link. The device refuses writes as if
        // the disk were full, so the failure comes while writing and not while opening.
        std::filesystem::create_symlink("/dev/full", configPath() + ".tmp");
        const std::string err = save();
        EXPECT_EQ(err.compare(0, prefix.size(), prefix), 0) << err;
        // The settings file is only replaced once the temporary one has been written completely,
        // so the old content is still there.
        EXPECT_EQ(TestEnv::readFile(configPath()), previous);
        // Had the temporary path been moved into place despite the failure, the settings file
        // would now be the link.
        EXPECT_FALSE(std::filesystem::is_symlink(configPath()));
    }

    // The folder is gone.
    std::filesystem::rename(configDir(), m_tmp.path() / "moved");
    std::string err = save();
    EXPECT_EQ(err.compare(0, prefix.size(), prefix), 0) << err;
    EXPECT_NE(err.find("Failed to open file for writing : "), std::string::npos) << err;
    // A save does not create a missing folder; it only reports the failure.
    EXPECT_FALSE(std::filesystem::exists(configDir()));

    // The folder's place is taken by a file.
    m_tmp.write("home/config", "not a folder");
    err = save();
    EXPECT_EQ(err.compare(0, prefix.size(), prefix), 0) << err;
    EXPECT_EQ(TestEnv::readFile(configDir()), "not a folder");
    // The settings moved away with the folder, and neither of the failed saves has changed them.
    EXPECT_EQ(TestEnv::readFile(m_tmp.path() / "moved" / "config.xml"), previous);
}

TEST_F(UserConfigFileTest, SavedGrandPrixSurvivesSaveAndLoad)
{
    // The first entry is complete apart from an unknown child element that has to be skipped. The
    // second lacks most attributes, to show what is filled in for them.
    writeConfig("<qvrconfig version=\"8\">\n"
                "<SavedGP player_id=\"51a2b3c40012abcd\" gp_id=\"to_the_moon\" difficulty=\"2\" "
                "player_karts=\"1\" last_track=\"1\">\n"
                "  <Kart ident=\"pim\" score=\"10\" local_player_id=\"0\" global_player_id=\"0\" "
                "overall_time=\"75.5\" />\n"
                "  <Kart ident=\"zorvek\" score=\"8\" local_player_id=\"-1\" global_player_id=\"-1\" "
                "overall_time=\"80.25\" />\n"
                "  <Other />\n"
                "</SavedGP>\n"
                "<SavedGP player_id=\"x\" difficulty=\"1\">\n"
                "  <Kart score=\"4\" />\n"
                "</SavedGP>\n"
                "</qvrconfig>\n");
    // The first round reads the text above, the second what the save at the end of the first one
    // wrote. The same checks must hold for both.
    for (int round = 0; round < 2; round++)
    {
        SCOPED_TRACE(round == 0 ? "as written by hand" : "after a save");
        EXPECT_TRUE(load());
        auto& list = UserConfigParams::m_saved_grand_prix_list;
        // Still two in the second round, so a load replaces this list as well instead of adding to
        // it.
        ASSERT_EQ(list.size(), 2u);
        const SavedGrandPrix* first = list[0];
        EXPECT_EQ(first->getPlayerID(), "51a2b3c40012abcd");
        EXPECT_EQ(first->getGPID(), "to_the_moon");
        EXPECT_EQ(first->getDifficulty(), 2);
        EXPECT_EQ(first->getPlayerKarts(), 1);
        // The attribute is called last_track, but its value is what getNextTrack() returns.
        EXPECT_EQ(first->getNextTrack(), 1);
        ASSERT_EQ(first->getTotalKarts(), 2);
        EXPECT_EQ(first->getKart(1).getIdent(), "zorvek");
        EXPECT_EQ(first->getKart(1).getScore(), 8);
        EXPECT_EQ(first->getKart(1).getLocalPlayerId(), -1);
        EXPECT_EQ(first->getKart(1).getGlobalPlayerId(), -1);
        EXPECT_EQ(first->getKart(1).getOverallTime(), 80.25f);
        const SavedGrandPrix* second = list[1];
        // A missing text attribute reads as "-", both here and for the kart below.
        EXPECT_EQ(second->getGPID(), "-");
        EXPECT_EQ(second->getDifficulty(), 1);
        ASSERT_EQ(second->getTotalKarts(), 1);
        EXPECT_EQ(second->getKart(0).getIdent(), "-");
        EXPECT_EQ(second->getKart(0).getScore(), 4);
        EXPECT_EQ(save(), "");
    }
    // Checks the nesting and the number format as written: the 75.5 read from the file is saved as
    // 75.500000.
    EXPECT_NE(savedConfig().find("    <!-- Represents the saved state of a GP -->\n"
                                 "    <SavedGP\n"
                                 "        player_id=\"51a2b3c40012abcd\"\n"
                                 "        gp_id=\"to_the_moon\"\n"
                                 "        difficulty=\"2\"\n"
                                 "        player_karts=\"1\"\n"
                                 "        last_track=\"1\"\n"
                                 "    >\n"
                                 "        <Kart\n"
                                 "            ident=\"pim\"\n"
                                 "            score=\"10\"\n"
                                 "            local_player_id=\"0\"\n"
                                 "            global_player_id=\"0\"\n"
                                 "            overall_time=\"75.500000\"\n"
                                 "        />\n"),
              std::string::npos)
        << savedConfig();
}

TEST_F(UserConfigFileTest, SavedGrandPrixLookupAndRemoval)
{
    // Two entries that differ only in gp_id, each with two karts of which one belongs to a player.
    writeConfig("<qvrconfig version=\"8\">\n"
                "<SavedGP player_id=\"p\" gp_id=\"a\" difficulty=\"1\" player_karts=\"1\">"
                "<Kart/><Kart/></SavedGP>\n"
                "<SavedGP player_id=\"p\" gp_id=\"b\" difficulty=\"1\" player_karts=\"1\">"
                "<Kart/><Kart/></SavedGP>\n"
                "</qvrconfig>\n");
    EXPECT_TRUE(load());
    auto& list = UserConfigParams::m_saved_grand_prix_list;
    ASSERT_EQ(list.size(), 2u);
    // Matches player "p", grand prix "b", difficulty 1, two karts in all and one player kart. Each
    // call below changes one of these values and must find nothing, so all five take part in the
    // lookup.
    EXPECT_EQ(SavedGrandPrix::getSavedGP("p", "b", 1, 2, 1), list[1]);
    EXPECT_EQ(SavedGrandPrix::getSavedGP("p", "b", 2, 2, 1), nullptr);
    EXPECT_EQ(SavedGrandPrix::getSavedGP("p", "b", 1, 3, 1), nullptr);
    EXPECT_EQ(SavedGrandPrix::getSavedGP("p", "b", 1, 2, 2), nullptr);
    EXPECT_EQ(SavedGrandPrix::getSavedGP("q", "b", 1, 2, 1), nullptr);

    // Takes the entry out of the shared list that this reference names, so index 0 means the
    // former second entry from here on.
    list[0]->remove();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->getGPID(), "b");
    list[0]->clearKarts();
    EXPECT_EQ(list[0]->getTotalKarts(), 0);
    EXPECT_EQ(save(), "");
    const std::string text = savedConfig();
    EXPECT_EQ(text.find("gp_id=\"a\""), std::string::npos);
    EXPECT_NE(text.find("gp_id=\"b\""), std::string::npos);
    // An entry without karts is still saved, just with no kart elements inside.
    EXPECT_EQ(text.find("<Kart"), std::string::npos);
}
} // namespace

namespace
{
/** A download service whose thread changed the add-ons server and the news time; like the real
 *  one, it hands the changes to the settings only when asked. */
class ChangedDownloadSettings : public INetworkHttp
{
public:
    void applySettings() override
    {
        UserConfigParams::m_server_addons = "http://127.0.0.1:9/other";
        UserConfigParams::m_news_last_updated = 1234567;
        // Counted so that the test can tell that one save asks exactly once.
        handed_over++;
    }
    int handed_over = 0;
};
} // namespace

TEST_F(UserConfigFileTest, ASaveTakesOverTheSettingsTheDownloadThreadChanged)
{
    auto* http = new ChangedDownloadSettings();
    // Saving finds the service through this global pointer.
    INetworkHttp::m_network_http = http;
    EXPECT_EQ(save(), "");
    const std::string saved = savedConfig();
    // Read before destroy(), after which http must not be used.
    const int handed_over = http->handed_over;
    INetworkHttp::destroy();
    // Settings are global, so the test's server and time are taken back before the checks. The
    // last check below also relies on the server being the default one again.
    UserConfigParams::m_server_addons.revertToDefaults();
    UserConfigParams::m_news_last_updated.revertToDefaults();
    EXPECT_EQ(1, handed_over);
    EXPECT_NE(saved.find("server_addons=\"http://127.0.0.1:9/other\""), std::string::npos)
        << "the download thread's server was not saved";
    EXPECT_NE(saved.find("news_last_updated=\"1234567\""), std::string::npos) << saved;

    // Without a download service the save goes on as before.
    EXPECT_EQ(save(), "");
    EXPECT_NE(savedConfig().find("server_addons=\"" + std::string(UserConfigParams::m_server_addons) + "\""),
              std::string::npos);
}

TEST_F(UserConfigFileTest, TheFixtureSetsEverySavedSettingBackToItsDefault)
{
    // Every setting as its default, saved; then a file where each value of that one differs.
    ASSERT_EQ(save(), "");
    const std::string defaults = savedConfig();
    // Makes sure that the starting point really is the default, as the check for "false" further
    // down relies on this value being flipped.
    ASSERT_NE(defaults.find("music_on=\"true\""), std::string::npos) << defaults;
    // Group 1 is the name of an attribute, group 2 the text between its quotes, which may be
    // empty.
    const std::regex value("([A-Za-z_][A-Za-z0-9_-]*)=\"([^\"]*)\"");
    const std::regex integer("-?[0-9]+"), decimal("-?[0-9]+\\.[0-9]+");
    std::string changed;
    // Marks the end of the part already copied. The text between two attributes is carried over
    // unchanged, so only the values differ from the file of defaults.
    auto from = defaults.cbegin();
    for (std::sregex_iterator it(defaults.begin(), defaults.end(), value), end; it != end; ++it)
    {
        const std::smatch& m = *it;
        changed.append(from, m[0].first);
        from = m[0].second;
        const std::string name = m[1], text = m[2];
        // The fallback for text values; the branches below replace it where an appended letter
        // would not give a valid value.
        std::string other = text + "x";
        // These two describe the file itself and are no settings, so they stay as they are.
        if (name == "version" || name == "encoding")
            other = text;
        else if (text == "true" || text == "false")
            other = text == "true" ? "false" : "true";
        else if (std::regex_match(text, integer))
            other = std::to_string(std::stol(text) + 1);
        else if (std::regex_match(text, decimal))
            other = std::to_string(std::stod(text) + 0.5);
        // For example, "true" becomes "false", "3" becomes "4", and "1.000000" becomes "1.500000".
        changed += name + "=\"" + other + "\"";
    }
    // Adds what follows the last attribute, including the closing tag.
    changed.append(from, defaults.cend());
    writeConfig(changed);
    ASSERT_TRUE(load()) << m_out << m_err;
    ASSERT_EQ(save(), "");
    const std::string loaded = savedConfig();
    // Shows that the changed values really were loaded and saved. Without this, the final
    // comparison would also pass if the load had changed nothing.
    EXPECT_NE(loaded.find("music_on=\"false\""), std::string::npos) << loaded;
    EXPECT_NE(loaded.find("sfx_volume=\"1.500000\""), std::string::npos) << loaded;

    // What the fixture does between two tests brings back the file of defaults, word for word.
    ConfigTestSettings::revertAll();
    ASSERT_EQ(save(), "");
    // A setting that was changed by the load but left out of revertAll() would show up here as a
    // difference, so this also guards settings added later.
    EXPECT_EQ(savedConfig(), defaults);
}
