// Tests of the news: message conditions, the ticker's joined news and rotation, the important
// message shown once, and a news file without usable messages.
#include "addons/news_manager.hpp"

#include "config/user_config.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "karts/constants_env.hpp"
#include "karts/kart_fixture.hpp"
#include "support/driveline_text.hpp"
#include "support/test_env.hpp"
#include "utils/constants.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Feeds small news texts to a NewsManager and checks what the ticker and the important-message
// call give back. update() writes the text to news.xml in the add-ons folder and passes the same
// text, parsed, to updateNews(), so file and node agree; the tests then read m_news. The id of the
// last important message shown is global state in UserConfigParams, so it is saved and reset
// before each test and put back afterwards. The condition and redirect tests call static functions
// and leave m_news alone.
class NewsManagerTest : public ConstantsEnv::ManagersTest
{
protected:
    void SetUp() override
    {
        ConstantsEnv::ManagersTest::SetUp();
        m_last_id = UserConfigParams::m_last_important_message_id;
        // Below the ids the tests use, so a message with id 3 counts as not yet shown.
        UserConfigParams::m_last_important_message_id = -1;
    }
    void TearDown() override
    {
        UserConfigParams::m_last_important_message_id = m_last_id;
        ConstantsEnv::ManagersTest::TearDown();
    }
    // Hands on the result of updateNews(), which for this header is expected to be 60, the
    // frequency attribute.
    int update(const std::string& messages)
    {
        const std::string path = file_manager->getAddonsFile("news.xml");
        const std::string text = "<news version=\"1\" mtime=\"1\" frequency=\"60\">\n" + messages + "</news>\n";
        // The file has to exist before updateNews() runs: one test checks that the call removes
        // it, which would pass trivially if it had never been written.
        KartFixture::writeFile(path, text);
        return m_news.updateNews(TestEnv::parseXmlText(text).get(), path);
    }
    NewsManager m_news;
    int m_last_id = -1;
};

TEST_F(NewsManagerTest, ConditionGrammar)
{
    // An empty folder under karts is enough for "there" to count as installed; no folder is made
    // for "missing".
    std::filesystem::create_directories(file_manager->getAddonsDir() + "karts/there");
    const std::string v = Constants::GAME_VERSION;
    struct Case
    {
        // Parts are separated by ';' and all must hold: in "qvrversion < 99;there not installed"
        // the first part is true, the second false, so the whole is false.
        std::string condition;
        bool fulfilled;
    } cases[] = {
        {"", true},
        {"qvrversion < 99", true},
        {"qvrversion < " + v, false},
        {"qvrversion = " + v, true},
        {"qvrversion = 99", false},
        {"qvrversion > 0.0.1", true},
        {"qvrversion > " + v, false},
        {"qvrversion >= 99", true},             // unknown operator: assumed true
        {"missing not installed", true},
        {"there not installed", false},
        {"qvrversion < 99;there not installed", false},
        {"qvrversion < 99; there not installed", true}, // leading blank: four words, assumed true
        {"qvrversion  < 0.0.1", true},          // two blanks: an empty word, assumed true
        {"qvrversion < 99 ", true},             // one trailing blank is ignored
        {"qvrversion < 0.0.1 ", false},
        {"one two", true},
        {"a b c", true},
        // The program is 0.8.1.
        {"qvrversion = 0.8.1", true},
        {"qvrversion < 0.8.1", false},
        {"qvrversion > 0.8.0", true},
        {"qvrversion < 0.8.2", true},
    };
    // The condition is printed in quotes because some rows differ only in their blanks.
    for (const Case& c : cases)
        EXPECT_EQ(c.fulfilled, NewsManager::conditionFulfilled(c.condition)) << "'" << c.condition << "'";
}

TEST_F(NewsManagerTest, TheTickerShowsTheJoinedNewsAndTheImportantMessageOnce)
{
    // A and B are joined in file order. The important message stays out of the ticker, and
    // "hidden" is dropped because the version is not below 0.0.1.
    EXPECT_EQ(60, update("<message content=\"A\"/>\n<message content=\"Important\" id=\"3\" important=\"true\"/>\n"
                         "<message content=\"hidden\" condition=\"qvrversion < 0.0.1\"/>\n<message content=\"B\"/>\n"));
    // The joined news is one single text, so rotating comes back to it on every call.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(irr::core::stringw(L"A  +++  B"), m_news.getNextNewsMessage());
    // Id 3 is above the stored -1, so the message is returned and 3 is stored; the next call finds
    // nothing above 3 and returns an empty text.
    EXPECT_EQ(irr::core::stringw(L"Important"), m_news.getImportantMessage());
    EXPECT_EQ(3, (int)UserConfigParams::m_last_important_message_id);
    EXPECT_EQ(irr::core::stringw(L""), m_news.getImportantMessage());

    // An error text replaces the news until it is cleared.
    m_news.setErrorMessage(L"The news could not be downloaded from the add-ons server.");
    EXPECT_EQ(irr::core::stringw(L"The news could not be downloaded from the add-ons server."), m_news.getNextNewsMessage());
    m_news.setErrorMessage(L"");
    EXPECT_EQ(irr::core::stringw(L"A  +++  B"), m_news.getNextNewsMessage());
}

TEST_F(NewsManagerTest, ImportantMessagesRotateAndTheLowestUnseenIdIsShown)
{
    // Ids up to 2 count as seen, which rules out "two" as the important message but not as ticker
    // text.
    UserConfigParams::m_last_important_message_id = 2;
    update("<message content=\"five\" id=\"5\" important=\"true\"/>\n<message content=\"two\" id=\"2\" important=\"true\"/>\n"
           "<message content=\"seven\" id=\"7\" important=\"true\"/>\n");
    // Without ordinary news the important messages take the ticker one at a time, in file order,
    // and the fourth call wraps round to the first.
    EXPECT_EQ(irr::core::stringw(L"five"), m_news.getNextNewsMessage());
    EXPECT_EQ(irr::core::stringw(L"two"), m_news.getNextNewsMessage());
    EXPECT_EQ(irr::core::stringw(L"seven"), m_news.getNextNewsMessage());
    EXPECT_EQ(irr::core::stringw(L"five"), m_news.getNextNewsMessage());
    // The choice goes by id, not by ticker position: 5 is the lowest above 2, and once 5 is
    // stored, 7 is next.
    EXPECT_EQ(irr::core::stringw(L"five"), m_news.getImportantMessage());
    EXPECT_EQ(5, (int)UserConfigParams::m_last_important_message_id);
    EXPECT_EQ(irr::core::stringw(L"seven"), m_news.getImportantMessage());
}

TEST_F(NewsManagerTest, ANewsFileWithoutUsableMessagesIsRemoved)
{
    // The only message fails its condition, so the list ends up empty although the file itself
    // parses.
    update("<message content=\"old\" condition=\"qvrversion < 0.0.1\"/>\n");
    EXPECT_FALSE(std::filesystem::exists(file_manager->getAddonsFile("news.xml")));
    // With neither news nor an error text set by the test, the ticker falls back to this fixed
    // text.
    EXPECT_EQ(irr::core::stringw(L"Can't access qvraddons server..."), m_news.getNextNewsMessage());
    EXPECT_EQ(irr::core::stringw(L""), m_news.getImportantMessage());
}

TEST_F(NewsManagerTest, ARedirectIsTakenOnlyToAnHttpOrHttpsAddressWithAHost)
{
    // The downloads speak nothing else: another address, or one that does not parse, would
    // become the add-ons server and fail every download until config.xml was edited by hand.
    const std::pair<const char*, const char*> files[] = {
        {"redirect_file.xml", ""},
        {"redirect_ftp.xml", ""},
        {"redirect_no_scheme.xml", ""},
        {"redirect_scheme_relative.xml", ""},
        {"redirect_http_in_path.xml", ""},
        {"redirect_unclosed_bracket.xml", ""},
        {"redirect_no_host.xml", ""},
        {"redirect_port_without_host.xml", ""},
        {"redirect_blank_in_host.xml", ""},
        {"redirect_http.xml", "http://example.invalid/dl/xml"},
        {"redirect_https_upper_case.xml", "HTTPS://example.invalid/dl/xml"},
        {"redirect_ipv6_literal.xml", "http://[::1]:8080/dl/xml"},
    };
    for (const auto& f : files)
    {
        // Names the fixture file in any failure below, since all files share the same checks.
        SCOPED_TRACE(f.first);
        const XMLNode news(TestEnv::fixturesDir() + "/news/" + f.first);
        // Captured anew for each file, so a message found in the output belongs to this redirect.
        testing::internal::CaptureStdout();
        EXPECT_EQ(f.second, NewsManager::getRedirect(&news));
        const std::string out = testing::internal::GetCapturedStdout();
        // An empty expectation stands for a refused redirect, which must also be logged, not just
        // dropped.
        if (*f.second == '\0')
            EXPECT_NE(std::string::npos, out.find("Ignored the news file's redirect")) << out;
    }
    EXPECT_EQ("", NewsManager::getRedirect(nullptr));
}
