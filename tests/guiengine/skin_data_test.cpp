// The shipped skin: the generator rebuilds it byte for byte, it defines every element and colour
// the GUI draws with (each image loads and its borders fit), and the GUI images loaded by name
// exist.
#include "guiengine/skin_config.hpp"

#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace
{
/** Every element key the skin's drawing code and the widgets ask for. */
const char* const ELEMENT_KEYS[] = {"background::neutral",
                                    "button::neutral",
                                    "button::focused",
                                    "checkbox::neutral+unchecked",
                                    "checkbox::neutral+checked",
                                    "checkbox::focused+unchecked",
                                    "checkbox::focused+checked",
                                    "spinner::neutral",
                                    "spinner::focused",
                                    "spinner::down",
                                    "gaugefill::neutral",
                                    "progress::neutral",
                                    "progress::fill",
                                    "rating::neutral",
                                    "tab::neutral",
                                    "tab::focused",
                                    "tab::down",
                                    "focusHalo::neutral",
                                    "selectionHalo::neutral",
                                    "squareFocusHalo::neutral",
                                    "squareFocusHalo2::neutral",
                                    "squareFocusHalo3::neutral",
                                    "squareFocusHalo4::neutral",
                                    "list_header::neutral",
                                    "list_header::down",
                                    "list_sort_up::neutral",
                                    "list_sort_down::neutral",
                                    "section::neutral",
                                    "rounded_section::neutral",
                                    "listitem::focused",
                                    "scrollbar_background::neutral",
                                    "scrollbar_thumb::neutral",
                                    "scrollbar_button::neutral",
                                    "scrollbar_button::down",
                                    "tooltip::neutral",
                                    "window::neutral",
                                    "textbubble::neutral",
                                    "textbubble::focused",
                                    "left_arrow::neutral",
                                    "left_arrow::focus",
                                    "right_arrow::neutral",
                                    "right_arrow::focus"};

/** Every colour key. */
const char* const COLOUR_KEYS[] = {
    "text::neutral",       "text::focused",       "brighttext::neutral",    "dialog_background::neutral",
    "text_field::neutral", "text_field::focused", "text_field::background", "text_field::background_focused"};
} // namespace

// Compares in both directions: what the script writes to a temporary folder must match the data
// directory, and what lies directly in gui/skins must also come out of the script. After an edit
// to the script, its output has to be copied into the data directory, and a hand edit of a
// generated file fails here.
TEST(SkinDataTest, GeneratorRebuildsTheShippedSkinAndImages)
{
    TestEnv::TempDir out;
    const std::string data = TestEnv::repositoryDataDir();
    // Both paths stand in single quotes so that spaces in them survive the shell. Standard output
    // is thrown away, while error messages still reach the test log.
    const std::string command =
        "/usr/bin/python3 '" + data + "/../tools/make-skin.py' '" + out.str() + "' >/dev/null";
    // A failed script may leave half of its files behind, so the test stops here instead of
    // comparing them.
    ASSERT_EQ(0, std::system(command.c_str()));
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out.path()))
    {
        if (!entry.is_regular_file())
            continue;
        const std::string relative = fs::relative(entry.path(), out.path()).string();
        const std::string shipped = TestEnv::readFile(data + "/" + relative);
        // Emptiness serves as the sign of a file that isn't there, so a generated file of zero
        // bytes would fail here even if it were shipped.
        EXPECT_FALSE(shipped.empty()) << relative << " is not shipped";
        // The contents are compared inside EXPECT_TRUE because EXPECT_EQ would print both files,
        // images included, into the log on a mismatch.
        EXPECT_TRUE(shipped == TestEnv::readFile(entry.path()))
            << relative << " differs from the generator's output";
        files++;
    }
    // Without a lower bound, a script that exits with 0 but writes nothing would pass the loop
    // above with no comparison made.
    EXPECT_GT(files, 40);
    // Nothing is shipped in the skin folder that the generator no longer makes.
    for (const auto& entry : fs::directory_iterator(data + "/gui/skins"))
        EXPECT_TRUE(fs::exists(out.path() / "gui/skins" / entry.path().filename()))
            << entry.path() << " is not generated";
}

// Reads the skin file twice: SkinConfig turns it into the two static maps, which are checked
// against the key lists, and then the raw XML supplies the image names, since the border check
// needs the size of the decoded picture.
TEST(SkinDataTest, TheDefaultSkinDefinesEveryKeyWithAnImageThatFits)
{
    TestEnv::GameDirs dirs(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
    TestEnv::startFileManager();
    // The maps are static, so entries left by an earlier test in the same process could otherwise
    // stand in for keys the skin file lacks.
    SkinConfig::m_render_params.clear();
    SkinConfig::m_colors.clear();
    SkinConfig::loadFromFile(file_manager->getGUIDir() + "skins/Dodid.qvrskin");
    irr::video::IVideoDriver* driver = irr_driver->getVideoDriver();

    for (const char* key : ELEMENT_KEYS)
    {
        SCOPED_TRACE(key);
        // Uses find because operator[] would insert an absent key and hide the gap. The assertion
        // must come before it->second is read, as end() can't be dereferenced.
        auto it = SkinConfig::m_render_params.find(key);
        ASSERT_NE(SkinConfig::m_render_params.end(), it) << "missing from the skin";
        EXPECT_NE(nullptr, it->second.m_image);
    }
    for (const char* key : COLOUR_KEYS)
        EXPECT_EQ(1u, SkinConfig::m_colors.count(key)) << key;

    // Every element's image decodes, and its borders leave a body (the skin file's own list).
    std::unique_ptr<XMLNode> root(
        file_manager->createXMLTree(file_manager->getGUIDir() + "skins/Dodid.qvrskin"));
    ASSERT_TRUE(root);
    for (unsigned i = 0; i < root->getNumNodes(); i++)
    {
        const XMLNode* node = root->getNode(i);
        if (node->getName() != "element")
            continue;
        // Elements that give no state count as neutral: type "button" alone is looked up as
        // "button::neutral".
        std::string image, type, state = "neutral";
        node->get("image", &image);
        node->get("type", &type);
        node->get("state", &state);
        SCOPED_TRACE(image);
        irr::video::IImage* picture =
            driver->createImageFromFile((file_manager->getGUIDir() + "skins/" + image).c_str());
        ASSERT_NE(nullptr, picture);
        // at() throws if the loader stored nothing under this key, which fails the test;
        // operator[] would quietly add a default entry.
        const GUIEngine::BoxRenderParams& p = SkinConfig::m_render_params.at(type + "::" + state);
        // Strictly less, so at least one pixel of body is left: 8 + 8 in a 64-pixel image leaves
        // 48, while 32 + 32 would fail. The cast keeps the comparison signed, because Irrlicht's
        // dimensions are unsigned.
        EXPECT_LT(p.m_left_border + p.m_right_border, (int)picture->getDimension().Width);
        EXPECT_LT(p.m_top_border + p.m_bottom_border, (int)picture->getDimension().Height);
        picture->drop();
    }

    // The images the GUI and start-up load by name.
    for (const char* name : {"loading.png", "main_help.png", "bar.png", "top_bar.png", "options_video.png",
                             "gift.png", "banana.png", "keyboard.png", "gamepad.png", "hourglass.png"})
    {
        // A file that doesn't load is only recorded by EXPECT_NE, so one run reports all the bad
        // names; that is why drop() needs its own null check.
        irr::video::IImage* picture = driver->createImageFromFile((file_manager->getGUIDir() + name).c_str());
        EXPECT_NE(nullptr, picture) << name;
        if (picture)
            picture->drop();
    }
    // The badges and the placeholder the GUI finds in the textures folder.
    for (const char* name : {"gui_lock.png", "green_check.png", "red_mark.png", "cup_bronze.png",
                             "cup_silver.png", "cup_gold.png", "notes.png", "transparence.png"})
    {
        irr::video::IImage* picture =
            driver->createImageFromFile((file_manager->getTextureDir() + name).c_str());
        EXPECT_NE(nullptr, picture) << name;
        if (picture)
            picture->drop();
    }

    SkinConfig::m_render_params.clear();
    SkinConfig::m_colors.clear();
    TestEnv::stopFileManager();
}
