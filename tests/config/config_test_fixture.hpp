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

namespace ConfigTestSettings
{
/** Sets one setting (a group: each of its settings and child groups) back to its default. */
inline void revert(UserConfigParam* setting)
{
    if (auto* group = dynamic_cast<GroupUserConfigParam*>(setting))
    {
        for (UserConfigParam* attribute : group->getAttributes())
            revert(attribute);
        for (GroupUserConfigParam* child : group->getChildren())
            revert(child);
    }
    else if (auto* i = dynamic_cast<IntUserConfigParam*>(setting))
        i->revertToDefaults();
    else if (auto* t = dynamic_cast<TimeUserConfigParam*>(setting))
        t->revertToDefaults();
    else if (auto* b = dynamic_cast<BoolUserConfigParam*>(setting))
        b->revertToDefaults();
    else if (auto* f = dynamic_cast<FloatUserConfigParam*>(setting))
        f->revertToDefaults();
    else if (auto* s = dynamic_cast<StringUserConfigParam*>(setting))
        s->revertToDefaults();
    else if (auto* w = dynamic_cast<WStringUserConfigParam*>(setting))
        w->revertToDefaults();
}

/** Every setting of the catalogue back to its default: the settings are one set for the whole
 *  process, and a settings file read by one test (music off, a quieter volume) would otherwise
 *  still be there for the next test run in the same process. */
inline void revertAll()
{
    using namespace UserConfigParams;
    UserConfigParam* const all[] = {
        &m_audio_group, &m_race_setup_group, &m_default_kart, &m_last_used_kart_group, &m_wiimote_group,
        &m_gp_start_order, &m_video_group, &m_server_address, &m_server_port, &m_graphics_quality,
        &m_cache_overworld, &m_minimal_race_gui, &m_crashed, &m_log_errors_to_console,
        &m_reverse_look_threshold, &m_camera_style, &m_item_style, &m_last_track, &m_last_used_track_group,
        &m_skin_file, &m_default_player, &m_addon_group, &m_language, &m_artist_debug_mode};
    for (UserConfigParam* setting : all)
        revert(setting);
}
} // namespace ConfigTestSettings

/** Each test gets a fresh folder with "data/" (the data root), "home/" (PWD) and "home/config/"
 *  (QUAVARO_SAVEDIR, the folder of "config.xml"), the graphics driver, the file manager and a
 *  `user_config`, and starts with every setting at its default. Profiles, saved grand prix and
 *  queued messages are dropped afterwards, and the settings go back to their defaults. */
class ConfigTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigTestSettings::revertAll();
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
        ConfigTestSettings::revertAll();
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
