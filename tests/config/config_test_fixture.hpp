// A test fixture for the user settings: graphics driver and file manager over temporary folders.
#pragma once

#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/message_queue.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "io/xml_writer.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

/** Each test gets a fresh folder with "data/" (the data root), "home/" (PWD) and "home/config/"
 *  (QUAVARO_SAVEDIR, the folder of "config.xml"), the graphics driver, the file manager and a
 *  `user_config`. Profiles, saved grand prix and queued messages are dropped afterwards. */
class ConfigTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnv::startFileManager();
        user_config = new UserConfig();
        GUIEngine::gui_messages.clear();
    }

    void TearDown() override
    {
        delete user_config; // deletes the profiles and saved grand prix
        user_config = nullptr;
        TestEnv::stopFileManager();
        GUIEngine::gui_messages.clear();
    }

    /** The folder of "config.xml". */
    std::filesystem::path configDir() const { return m_dirs.configDir(); }
    /** The settings file as the game names it. */
    std::string configPath() const { return user_config->getFilePath(); }

    /** Writes a settings file with the given text (UTF-8 is read byte by byte). */
    void writeConfig(const std::string& content) const
    {
        m_tmp.write("home/config/config.xml", content);
    }

    /** The saved settings file decoded to UTF-8. */
    std::string savedConfig() const { return TestEnv::decodeUtf32(TestEnv::readFile(configPath())); }

    /** Writes `content` into a file and parses it as the game parses its files. */
    std::unique_ptr<XMLNode> parse(const std::string& content) const
    {
        return std::make_unique<XMLNode>(m_tmp.write("parse.xml", content));
    }

    /** Writes one setting through `write` into a file and returns the file decoded to UTF-8. */
    template <typename F>
    std::string writeToText(F write) const
    {
        const std::string path = (m_tmp.path() / "out.xml").string();
        {
            XMLWriter writer(path.c_str());
            write(writer);
            EXPECT_TRUE(writer.close());
        }
        return TestEnv::decodeUtf32(TestEnv::readFile(path));
    }

    /** The names of the loaded profiles in list order, as UTF-8 of their low bytes. */
    static std::vector<std::string> playerNames()
    {
        std::vector<std::string> names;
        for (unsigned int i = 0; i < UserConfigParams::m_all_players.size(); i++)
        {
            const irr::core::stringw name = UserConfigParams::m_all_players[i]->getName();
            std::string narrow;
            for (irr::u32 j = 0; j < name.size(); j++)
                narrow += char(name[j]);
            names.push_back(narrow);
        }
        return names;
    }

    TestEnv::GameDirs m_dirs;
    const TestEnv::TempDir& m_tmp = m_dirs.tmp();
};
