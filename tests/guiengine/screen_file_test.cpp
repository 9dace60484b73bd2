// Screen files: every element kind becomes its widget with its attributes and text, containers
// take their children (empty elements none), faulty files give what can be read; every shipped
// screen file parses cleanly.
#include "guiengine/screen.hpp"

#include "io/xml_input.hpp"

#include "guiengine/widgets/dynamic_ribbon_widget.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <irrlicht.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace GUIEngine;
namespace fs = std::filesystem;

namespace
{
class ScreenFileTest : public ::testing::Test
{
protected:
    void SetUp() override { m_device = irr::createDevice(irr::video::EDT_NULL); }
    void TearDown() override { m_device->drop(); }

    /** Parses a file into `out`; returns what went to standard error. */
    std::string parse(const std::string& path, PtrVector<Widget>& out,
                      irr::gui::IGUIElement* parent = nullptr)
    {
        // Through the same guard as the game's file manager: the engine's parser alone overruns
        // its buffer on a truncated tag.
        irr::io::IXMLReader* xml = nullptr;
        if (irr::io::IReadFile* file = m_device->getFileSystem()->createAndOpenFile(path.c_str()))
        {
            xml = XMLInput::createReader(m_device->getFileSystem(), file);
            file->drop();
        }
        testing::internal::CaptureStderr();
        Screen::parseScreenFileDiv(xml, out, parent);
        if (xml)
            xml->drop();
        return testing::internal::GetCapturedStderr();
    }
    std::string parseText(const std::string& text, PtrVector<Widget>& out)
    {
        return parse(m_tmp.write("screen.qvrgui", text), out);
    }

    irr::IrrlichtDevice* m_device = nullptr;
    TestEnv::TempDir m_tmp;
};

/** "kind id" lines of a tree, children indented: compared against the expected tree. */
void describe(const PtrVector<Widget>& list, std::vector<std::string>& out, const std::string& indent = "")
{
    for (unsigned i = 0; i < list.size(); i++)
    {
        out.push_back(indent + std::to_string(list[i]->m_type) + " " + list[i]->getID());
        describe(list[i]->m_children, out, indent + "  ");
    }
}
} // namespace

TEST_F(ScreenFileTest, EveryElementKindBecomesItsWidget)
{
    PtrVector<Widget> widgets;
    const std::string err = parse(TestEnv::fixturesDir() + "/gui/every_widget.qvrgui", widgets);
    EXPECT_EQ("", err);
    std::vector<std::string> tree;
    describe(widgets, tree);
    const std::vector<std::string> expected = {
        "8 topbar",
        "  5 header",
        "8 div",
        "  8 box",
        "    5 label",
        "    5 bright",
        "    6 bubble",
        "  8 roundedbox",
        "    2 button",
        "    4 checkbox",
        "    1 spinner",
        "    1 gauge",
        "    7 spacer",
        "  0 ribbon",
        "    3 ribbon_child",
        "  0 buttonbar",
        "  0 tabs",
        "  8 placeholder",
        "  8 empty_div",
        "  3 icon",
        "  13 progressbar",
        "  14 ratingbar",
        "  12 textbox",
        "  11 list",
        "  10 model",
        "  9 ribbon_grid",
        "  9 scrollable_ribbon",
        "  9 scrollable_toolbar",
        "8 bottombar",
    };
    EXPECT_EQ(expected, tree);

    // Settings of the element kinds.
    Widget* top = widgets[0];
    EXPECT_TRUE(top->m_top_bar);
    EXPECT_TRUE(dynamic_cast<LabelWidget*>(top->m_children[0])->m_title_font);
    Widget* div = widgets[1];
    EXPECT_TRUE(div->m_children[0]->m_show_bounding_box);
    EXPECT_FALSE(div->m_children[0]->m_is_bounding_box_round);
    EXPECT_TRUE(div->m_children[1]->m_is_bounding_box_round);
    EXPECT_TRUE(dynamic_cast<LabelWidget*>(div->m_children[0]->m_children[1])->isBright());
    EXPECT_TRUE(dynamic_cast<SpinnerWidget*>(div->m_children[1]->m_children[3])->isGauge());
    EXPECT_EQ(RIBBON_TOOLBAR, dynamic_cast<RibbonWidget*>(div->m_children[3])->getRibbonType());
    EXPECT_TRUE(div->m_children[5]->m_reserve_id);
    auto* icon = dynamic_cast<IconButtonWidget*>(div->m_children[7]);
    ASSERT_NE(nullptr, icon);
    EXPECT_FALSE(icon->m_focusable);
    EXPECT_FALSE(icon->isTabStop());
    EXPECT_TRUE(widgets[2]->m_bottom_bar);
    // The three dynamic ribbons: a grid of rows, one scrolling row with labels, one plain row.
    const struct
    {
        unsigned index;
        bool combo, multi_row;
    } ribbons[] = {{13, false, true}, {14, true, false}, {15, false, false}};
    for (const auto& r : ribbons)
    {
        SCOPED_TRACE(div->m_children[r.index]->getID());
        auto* ribbon = dynamic_cast<DynamicRibbonWidget*>(div->m_children[r.index]);
        ASSERT_NE(nullptr, ribbon);
        EXPECT_EQ(r.combo, ribbon->isCombo());
        EXPECT_EQ(r.multi_row, ribbon->isMultiRow());
    }

    // Attributes as raw texts, every known property present; the text attribute is the text.
    const Widget* spinner = div->m_children[1]->m_children[2];
    EXPECT_EQ("9", spinner->m_properties.at(PROP_MAX_VALUE));
    EXPECT_EQ("true", spinner->m_properties.at(PROP_WRAP_AROUND));
    EXPECT_EQ("", spinner->m_properties.at(PROP_ICON));
    EXPECT_EQ(24u, spinner->m_properties.size());
    EXPECT_EQ(irr::core::stringw(L"A label"), div->m_children[0]->m_children[0]->m_text);
    EXPECT_FALSE(div->m_children[0]->m_children[0]->m_text_rtl);
}

TEST_F(ScreenFileTest, LeavesDoNotTakeChildrenAndAnyContainerEndClosesALevel)
{
    PtrVector<Widget> widgets;
    const std::string err = parseText(R"(<qvrgui>
  <div id="d"><label id="l"><button id="b"/></label></div>
  <box id="x"><spacer id="s"/></div>
  <spacer id="after"/>
  <mystery id="m"><label id="inside_mystery"/></mystery>
)"
                                      "  <label id=\"\xE9\" text=\"\xDC"
                                      "n\xEF\"/>\n</qvrgui>",
                                      widgets);
    std::vector<std::string> tree;
    describe(widgets, tree);
    // The button written inside the label is the label's next sibling; "</div>" closes the box; an
    // unknown element is reported and its nested elements land in the current level.
    const std::vector<std::string> expected = {
        "8 d", "  5 l", "  2 b", "8 x", "  7 s", "7 after", "5 inside_mystery", "5 \xE9"};
    EXPECT_EQ(expected, tree);
    EXPECT_NE(std::string::npos,
              err.find("/!\\ Warning /!\\ : unknown tag found in QVR GUI file  : 'mystery'"))
        << err;
    // The file is Latin-1 here (the engine's reader widens each byte): non-ASCII attribute
    // characters keep their low byte, the text stays wide.
    EXPECT_EQ(irr::core::stringw(L"\u00dcn\u00ef"), widgets[4]->m_text);
}

TEST_F(ScreenFileTest, FaultyFilesGiveWhatCanBeRead)
{
    struct Case
    {
        const char* what;
        std::string text;
        size_t widgets;
    } cases[] = {
        {"empty", "", 0},
        {"truncated", "<qvrgui><div id=\"a\"><button id=\"b\"/><label", 1},
        {"not xml", "just words", 0},
        {"unclosed levels", "<qvrgui><div><div><div><button/>", 1},
        {"deep",
         std::string(2000, ' ') +
             []
             {
                 std::string s;
                 for (int i = 0; i < 400; i++)
                     s += "<div>";
                 return s + "<button/>";
             }(),
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PtrVector<Widget> widgets;
        parseText(c.text, widgets);
        EXPECT_EQ(c.widgets, widgets.size());
    }
    PtrVector<Widget> none;
    Screen::parseScreenFileDiv(nullptr, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(ScreenFileTest, DialogsPlaceEveryWidgetUnderTheirWindow)
{
    irr::gui::IGUIWindow* window =
        m_device->getGUIEnvironment()->addWindow(irr::core::rect<irr::s32>(0, 0, 100, 100), true);
    PtrVector<Widget> widgets;
    parseText("<div><button/></div>", widgets);
    PtrVector<Widget> in_dialog;
    parse(m_tmp.str() + "screen.qvrgui", in_dialog, window);
    EXPECT_EQ(nullptr, widgets[0]->m_parent);
    EXPECT_EQ(window, in_dialog[0]->m_parent);
    EXPECT_EQ(window, in_dialog[0]->m_children[0]->m_parent);
}

TEST_F(ScreenFileTest, EveryShippedScreenFileParsesCleanly)
{
    const fs::path gui = fs::path(TestEnv::repositoryDataDir()) / "gui";
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(gui))
    {
        if (entry.path().extension() != ".qvrgui")
            continue;
        SCOPED_TRACE(entry.path().string());
        PtrVector<Widget> widgets;
        const std::string err = parse(entry.path().string(), widgets);
        EXPECT_EQ("", err);
        EXPECT_FALSE(widgets.empty());
        files++;
    }
    // A walk that finds nothing checks nothing: the menus ship their screen files.
    EXPECT_GT(files, 0) << "no screen file (.qvrgui) below " << gui.string();
}
