// The shipped data of the race set-up menus: each screen file holds the widgets its code looks up,
// with the kinds the code expects; every picture the screens name exists; the generator rebuilds
// the shipped pictures byte for byte.
#include "guiengine/screen.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/check_box_widget.hpp"
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "states_screens/race_setup_rules.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;
using namespace GUIEngine;

namespace
{
/** The widgets of a screen file, read as the screens read them. */
class ScreenFile
{
public:
    // Reads the file through a null-driver device of its own, so no window or display is needed.
    // If the file can't be opened, the reader is null and the widget list stays empty, which
    // empty() then reports.
    explicit ScreenFile(const std::string& name)
    {
        irr::SIrrlichtCreationParameters params;
        params.DriverType = irr::video::EDT_NULL;
        params.LoggingLevel = irr::ELL_NONE;
        m_device = irr::createDeviceEx(params);
        irr::io::IXMLReader* xml =
            m_device->getFileSystem()->createXMLReader((TestEnv::repositoryDataDir() + "/gui/" + name).c_str());
        if (xml)
        {
            // The parser appends the widgets it reads to m_widgets, and this object frees them.
            // The reader came from a create call, so it is dropped here once parsing is done.
            Screen::parseScreenFileDiv(xml, m_widgets);
            xml->drop();
        }
    }
    ~ScreenFile()
    {
        // Done by hand because the member itself is destroyed only after this body, when the
        // device has already been dropped.
        m_widgets.deleteAll();
        m_device->drop();
    }
    // The widget returned still belongs to this object, so the pointer must not be used after the
    // ScreenFile is gone.
    Widget* find(const char* id) { return AbstractTopLevelContainer::getWidget(id, &m_widgets); }
    bool empty() const { return m_widgets.empty(); }

private:
    irr::IrrlichtDevice* m_device = nullptr;
    PtrVector<Widget> m_widgets;
};

// One expectation about a screen file. The predicate decides, while the last text only completes
// the failure message and must be kept in step with it by hand.
struct Required
{
    const char* id;
    std::function<bool(Widget*)> is_kind;
    const char* kind;
};

// Builds a predicate on dynamic_cast, so a class derived from T passes as well and a null pointer
// does not.
template <typename T> std::function<bool(Widget*)> kind()
{
    return [](Widget* w) { return dynamic_cast<T*>(w) != nullptr; };
}
// For widgets whose presence is all that matters. It accepts everything, so the kind text given
// beside it is never printed.
std::function<bool(Widget*)> anyKind()
{
    return [](Widget*) { return true; };
}

// The ASSERT macros return from this helper only, so a test that calls it for several files still
// goes on to the next one. Within a file, a missing widget ends the check, while a wrong kind is
// recorded and the loop continues.
void expectWidgets(const char* file, const std::vector<Required>& required)
{
    ScreenFile screen(file);
    ASSERT_FALSE(screen.empty()) << file << " could not be read";
    for (const Required& r : required)
    {
        Widget* w = screen.find(r.id);
        ASSERT_NE(nullptr, w) << file << " has no widget \"" << r.id << "\"";
        EXPECT_TRUE(r.is_kind(w)) << file << ": \"" << r.id << "\" is not a " << r.kind;
    }
}
} // namespace

TEST(SetupScreensData, ScreenFilesHoldTheWidgetsTheirCodeLooksUp)
{
    expectWidgets("karts.qvrgui", {{"kartgroups", kind<RibbonWidget>(), "ribbon"},
                                   {"karts", kind<DynamicRibbonWidget>(), "dynamic ribbon"},
                                   {"playerskarts", anyKind(), "widget"},
                                   {"back", anyKind(), "widget"}});
    expectWidgets("racesetup.qvrgui", {{"difficulty", kind<RibbonWidget>(), "ribbon"},
                                       {"gamemode", kind<DynamicRibbonWidget>(), "dynamic ribbon"},
                                       {"aikartamount", kind<SpinnerWidget>(), "spinner"},
                                       {"back", anyKind(), "widget"}});
    expectWidgets("tracks.qvrgui", {{"gps", kind<DynamicRibbonWidget>(), "dynamic ribbon"},
                                    {"tracks", kind<DynamicRibbonWidget>(), "dynamic ribbon"},
                                    {"trackgroups", kind<RibbonWidget>(), "ribbon"},
                                    {"back", anyKind(), "widget"}});
    // Kept in a vector because the three score rows are appended below: 8 fixed entries, 3 icons
    // and 3 labels make 14.
    std::vector<Required> dialog = {{"name", kind<LabelWidget>(), "label"},
                                    {"author", kind<LabelWidget>(), "label"},
                                    {"screenshot_div", anyKind(), "widget"},
                                    {"lapcountspinner", kind<SpinnerWidget>(), "spinner"},
                                    {"reverse", kind<CheckBoxWidget>(), "check box"},
                                    {"reverse-text", kind<LabelWidget>(), "label"},
                                    {"highscores", kind<LabelWidget>(), "label"},
                                    {"start", anyKind(), "widget"}};
    for (const char* id : {"iconscore1", "iconscore2", "iconscore3"})
        dialog.push_back({id, kind<IconButtonWidget>(), "icon button"});
    for (const char* id : {"highscore1", "highscore2", "highscore3"})
        dialog.push_back({id, kind<LabelWidget>(), "label"});
    expectWidgets("track_info_dialog.qvrgui", dialog);
}

TEST(SetupScreensData, TheArenaAndSoccerScreenFilesHoldTheirWidgets)
{
    expectWidgets("arenas.qvrgui", {{"tracks", kind<DynamicRibbonWidget>(), "dynamic ribbon"},
                                    {"trackgroups", kind<RibbonWidget>(), "ribbon"},
                                    {"back", anyKind(), "widget"}});
    expectWidgets("soccer_setup.qvrgui", {{"central_div", anyKind(), "container"},
                                          {"vs", kind<LabelWidget>(), "label"},
                                          {"goalamount", kind<SpinnerWidget>(), "spinner"},
                                          {"continue", kind<ButtonWidget>(), "button"},
                                          {"back", anyKind(), "widget"}});
}

TEST(SetupScreensData, TheDifficultyRibbonHasItsFourChildrenInOrder)
{
    // The remembered difficulty is used as the child index.
    ScreenFile screen("racesetup.qvrgui");
    // The cast of a null pointer is null again, so the assertion below catches both a missing
    // widget and one of another kind.
    auto* ribbon = dynamic_cast<RibbonWidget*>(screen.find("difficulty"));
    ASSERT_NE(nullptr, ribbon);
    // Fatal, because the loop below indexes children 0 to 3 without a further check.
    ASSERT_EQ(4u, ribbon->m_children.size());
    // The position in this array is the remembered value: 0 must find "novice" and 3 "best".
    // Reordering the children in the screen file would make a stored value select another
    // difficulty.
    const char* ids[] = {"novice", "intermediate", "expert", "best"};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(ids[i], ribbon->m_children[i]->getID());
}

TEST(SetupScreensData, EveryPictureTheScreensNameIsShipped)
{
    const std::string data = TestEnv::repositoryDataDir();
    // Each path starts with a slash because it is appended directly to the data directory; the
    // icons of the mode items are joined in the same way.
    std::vector<std::string> pictures = {"/gui/random_kart.png", "/gui/track_random.png", "/models/chest.b3d",
                                         "/textures/red_mark.png", "/gui/main_help.png"};
    // Asks for the modes of one player and of two, so that icons offered to just one of them are
    // covered. An icon in both lists is simply looked up twice.
    for (int players : {1, 2})
        for (const RaceSetupRules::ModeItem& m : RaceSetupRules::raceModeItems(players, true, players == 2))
            pictures.push_back(m.icon);
    // Not fatal, so a single run names every missing picture.
    for (const std::string& p : pictures)
        EXPECT_TRUE(fs::is_regular_file(data + p)) << p << " is not shipped";
}

TEST(SetupScreensData, GeneratorRebuildsTheShippedPictures)
{
    // The count is checked as well as the contents, so a generator that writes fewer files can't
    // pass unnoticed. Adding a picture to it means raising the number below.
    const int files = TestEnv::expectGeneratorReproducesShippedFiles("make-setup-art.py", "--data ");
    EXPECT_EQ(9, files) << "eight pictures and the chest";
}
