// The main menu in each shipped language: the screen file's labels pass through the translation
// service with the language's catalog loaded, and Hebrew labels come out in display order.
#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "states_screens/menu_env.hpp"
#include "states_screens/options_screen_ui.hpp"
#include "utils/translation.hpp"

#include <string>

namespace
{
struct MenuLanguage
{
    const char* code;
    bool rtl;
    // The labels of three entries, as a reader of the language writes them (logical order).
    const wchar_t* single_player;
    const wchar_t* options;
    const wchar_t* quit;
};

const MenuLanguage LANGUAGES[] = {
    {"de", false, L"Einzelspieler", L"Optionen", L"Beenden"},
    {"fr", false, L"Un joueur", L"Options", L"Quitter"},
    {"he", true, L"\u05e9\u05d7\u05e7\u05df \u05d9\u05d7\u05d9\u05d3", L"\u05d0\u05e4\u05e9\u05e8\u05d5\u05d9\u05d5\u05ea",
     L"\u05d9\u05e6\u05d9\u05d0\u05d4"},
};

/** How a label is shown: a text made of Hebrew letters and spaces only is drawn in reverse. */
std::wstring shown(const MenuLanguage& language, const wchar_t* text)
{
    std::wstring s(text);
    return language.rtl ? std::wstring(s.rbegin(), s.rend()) : s;
}

std::wstring textOf(const GUIEngine::Widget* widget)
{
    return widget ? std::wstring(widget->getText().c_str()) : L"(no widget)";
}

/** The row (a division) that holds the widget with this id, searched through the whole tree. */
GUIEngine::Widget* rowOf(PtrVector<GUIEngine::Widget>& widgets, const std::string& id)
{
    for (unsigned int i = 0; i < widgets.size(); i++)
    {
        GUIEngine::Widget* w = widgets[i];
        for (unsigned int j = 0; j < w->m_children.size(); j++)
            if (w->m_children[j]->m_properties[GUIEngine::PROP_ID] == id)
                return w;
        if (GUIEngine::Widget* found = rowOf(w->m_children, id))
            return found;
    }
    return nullptr;
}

class TranslatedMainMenu : public MenuTest::MenuFixture, public testing::WithParamInterface<MenuLanguage>
{
protected:
    void SetUp() override
    {
        MenuTest::MenuFixture::SetUp();
        translations = new Translations();
    }
    void TearDown() override
    {
        MenuTest::MenuFixture::TearDown();
        delete translations;
        translations = nullptr;
    }
    TestEnv::ScopedEnv m_language{"LANGUAGE", std::string(GetParam().code)};
};
} // namespace

TEST_P(TranslatedMainMenu, ShowsTheButtonsInTheLanguage)
{
    const MenuLanguage& language = GetParam();
    ASSERT_EQ(language.rtl, translations->isRTLLanguage());
    StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
    MainMenuScreen* menu = MainMenuScreen::getInstance();

    const std::pair<const char*, const wchar_t*> entries[] = {
        {"new", language.single_player}, {"options", language.options}, {"quit", language.quit}};
    for (const auto& [id, label] : entries)
    {
        SCOPED_TRACE(id);
        const auto* button = menu->getWidget<GUIEngine::IconButtonWidget>(id);
        ASSERT_NE(nullptr, button);
        EXPECT_EQ(shown(language, label), textOf(button));
        EXPECT_EQ(language.rtl, button->m_text_rtl);
    }
    // The game's own name stays as it is in every language.
    EXPECT_EQ(std::wstring(L"Quavaro"), textOf(menu->getWidget<GUIEngine::LabelWidget>("title")));
}

TEST_P(TranslatedMainMenu, CheckBoxesKeepTheirPlaceFromTheScreenFileInEveryLanguage)
{
    StateManager::get()->resetAndGoToScreen(OptionsScreenUI::getInstance());
    for (const char* id : {"enable-internet", "showfps", "minimal-racegui"})
    {
        SCOPED_TRACE(id);
        GUIEngine::Widget* row = rowOf(OptionsScreenUI::getInstance()->getWidgets(), id);
        ASSERT_NE(nullptr, row);
        const GUIEngine::Widget* box = nullptr;
        const GUIEngine::Widget* label = nullptr;
        for (unsigned int i = 0; i < row->m_children.size(); i++)
        {
            const GUIEngine::Widget* w = row->m_children[i];
            if (w->m_type == GUIEngine::WT_CHECKBOX)
                box = w;
            else if (w->m_type == GUIEngine::WT_LABEL)
                label = w;
        }
        ASSERT_TRUE(box && label);
        // Nothing of the row leaves it, and the box never overlaps its label.
        EXPECT_GE(std::min(box->m_x, label->m_x), row->m_x);
        EXPECT_LE(std::max(box->m_x + box->m_w, label->m_x + label->m_w), row->m_x + row->m_w);
        // The screen file puts the box before its label, and a right-to-left language keeps that
        // order: only the texts are put in reading order, the rows are not mirrored.
        EXPECT_LE(box->m_x + box->m_w, label->m_x) << "the box stays left of its label, as its screen file puts it";
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedLanguages, TranslatedMainMenu, testing::ValuesIn(LANGUAGES),
                         [](const testing::TestParamInfo<MenuLanguage>& info) { return std::string(info.param.code); });
