// Hebrew as a player reads it, with the shipped catalogs, fonts and screens in a window: every text
// a dialog shows is put in display order exactly once, texts built in code and wrapped read their
// lines top to bottom (each from its right end), and the rows of the screens and of the challenge
// dialog keep the order of their screen files.
#include "guiengine/engine.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "states_screens/dialogs/gp_info_dialog.hpp"
#include "states_screens/dialogs/message_dialog.hpp"
#include "states_screens/dialogs/select_challenge.hpp"
#include "states_screens/dialogs/tutorial_message_dialog.hpp"
#include "utils/string_utils.hpp"
#include "hebrew_story_gui.hpp"
#include "utils/translation.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace irr;

namespace
{
class HebrewReading : public ShippedGuiEnv::HebrewStoryGui
{
protected:
    /** The translation of an id, put in display order once. */
    static std::wstring once(const char* id)
    {
        const core::stringw translated = translations->w_gettext(id);
        return translations->fribidize(translated.c_str());
    }

    static std::vector<std::wstring> lines(const core::stringw& text)
    {
        std::vector<std::wstring> out(1);
        for (u32 i = 0; i < text.size(); i++)
            if (text[i] == L'\n')
                out.emplace_back();
            else
                out.back() += text[i];
        return out;
    }

    static std::wstring reversed(std::wstring text) { return std::wstring(text.rbegin(), text.rend()); }

    static std::string utf8(const std::wstring& text) { return Translations::wideToUtf8(text.c_str()); }

    static core::recti rect(GUIEngine::Widget* w)
    {
        return w && w->getIrrlichtElement() ? w->getIrrlichtElement()->getAbsolutePosition() : core::recti();
    }
};
} // namespace

TEST_F(HebrewReading, EveryShownTextIsPutInDisplayOrderOnce)
{
    // A row: where the text is shown, the text id and the text the player sees there.
    struct Row
    {
        const char* where;
        std::wstring expected;
        std::wstring shown;
    };
    std::vector<Row> rows;
    auto shownBy = [](const char* id) {
        GUIEngine::Widget* w = GUIEngine::ModalDialog::getCurrent()->getWidget(id);
        return w ? std::wstring(w->getText().c_str()) : std::wstring(L"(no widget " + std::wstring(id, id + std::strlen(id)) + L")");
    };

    new GPInfoDialog("green_cup", 0.8f, 0.7f);
    picture("he-grand-prix-dialog");
    rows.push_back({"grand-prix dialog: start button", once("Start Grand Prix"), shownBy("start")});
    GUIEngine::ModalDialog::dismiss();

    new MessageDialog(L"-", MessageDialog::MESSAGE_DIALOG_OK_CANCEL, nullptr, false);
    rows.push_back({"message dialog: OK button", once("OK"), shownBy("confirm")});
    GUIEngine::ModalDialog::dismiss();

    new SelectChallengeDialog(0.8f, 0.8f, "canyon_race");
    rows.push_back({"challenge dialog: race type", once("Normal Race"), shownBy("race_type_val")});
    rows.push_back({"challenge dialog: type caption", once("Type:"), shownBy("race_type")});
    GUIEngine::ModalDialog::dismiss();

    for (const Row& row : rows)
    {
        // Each text must be one that a second reordering changes, or the row could not tell.
        ASSERT_NE(row.expected, std::wstring(translations->fribidize(row.expected.c_str()))) << row.where;
        EXPECT_EQ(utf8(row.expected), utf8(row.shown)) << row.where;
    }
}

TEST_F(HebrewReading, TheInternetQuestionReadsItsLinesTopToBottom)
{
    // The first start's question, as the game asks it.
    new MessageDialog(_LTR("Quavaro may connect to a server to download add-ons and notify you of updates. "
                           "Would you like this feature to be enabled? (To change this setting at a later "
                           "time, go to options, select tab 'User Interface', and edit \"Allow Quavaro to "
                           "connect to the internet\")."),
                      MessageDialog::MESSAGE_DIALOG_CONFIRM, nullptr, false);
    picture("he-internet-question");
    auto* label = GUIEngine::ModalDialog::getCurrent()->getWidget<GUIEngine::LabelWidget>("title");
    ASSERT_NE(nullptr, label);
    const std::vector<std::wstring> shown = lines(label->getText());
    ASSERT_GE(shown.size(), 2u) << utf8(label->getText().c_str());
    // The translation begins with the game's name and ends with the word for the internet: the
    // name stands at the right end of the top line (where a Hebrew reader starts), the internet in
    // the bottom line.
    const std::wstring& top = shown.front();
    EXPECT_EQ(L"Quavaro", top.substr(top.size() >= 7 ? top.size() - 7 : 0)) << utf8(top);
    EXPECT_NE(std::wstring::npos, shown.back().find(reversed(L"\u05DC\u05D0\u05D9\u05E0\u05D8\u05E8\u05E0\u05D8")))
        << utf8(shown.back());
    // The lines are the label's own: each fits its width, so the text element keeps them.
    gui::IGUIFont* font = static_cast<gui::IGUIStaticText*>(label->getIrrlichtElement())->getActiveFont();
    for (const std::wstring& line : shown)
        EXPECT_LE(int(font->getDimension(line.c_str()).Width), rect(label).getWidth()) << utf8(line);
}

TEST_F(HebrewReading, TheTutorialHintReadsItsLinesTopToBottom)
{
    // A hint as the tutorial gives it: translated, its key's name filled in, in reading order.
    new TutorialMessageDialog(
        StringUtils::insertValues(
            _LTR("Collect gift boxes, and fire the weapon with <%s> to blow away these boxes!"), L"space"),
        false);
    picture("he-tutorial-hint");
    auto* label = GUIEngine::ModalDialog::getCurrent()->getWidget<GUIEngine::LabelWidget>("title");
    ASSERT_NE(nullptr, label);
    const std::vector<std::wstring> shown = lines(label->getText());
    ASSERT_GE(shown.size(), 2u) << utf8(label->getText().c_str());
    // The translation begins with "collect" and ends with "these": the first word stands at the
    // right end of the top line, the last one in the bottom line.
    const std::wstring collect = reversed(L"\u05D0\u05E1\u05D5\u05E3");
    const std::wstring& top = shown.front();
    ASSERT_GE(top.size(), collect.size());
    EXPECT_EQ(collect, top.substr(top.size() - collect.size())) << utf8(top);
    EXPECT_NE(std::wstring::npos, shown.back().find(reversed(L"\u05D4\u05D0\u05DC\u05D4"))) << utf8(shown.back());
    EXPECT_NE(std::wstring::npos, label->getText().find(L"space")) << "the key's name is filled in";
}

TEST_F(HebrewReading, TheChallengeRequirementsReadTheirLinesTopToBottom)
{
    new SelectChallengeDialog(0.8f, 0.8f, "canyon_race");
    picture("he-challenge-dialog");
    for (const char* id : {"novice_label", "intermediate_label", "difficult_label"})
    {
        SCOPED_TRACE(id);
        auto* label = GUIEngine::ModalDialog::getCurrent()->getWidget<GUIEngine::LabelWidget>(id);
        ASSERT_NE(nullptr, label);
        const std::vector<std::wstring> shown = lines(label->getText());
        // "Required Rank : %i" comes first and "Number of AI Karts : %i" after it; each begins
        // (at its right end) with its first word.
        const std::wstring rank_word = reversed(L"\u05DE\u05E7\u05D5\u05DD");   // "place"
        const std::wstring karts_word = reversed(L"\u05DE\u05E1\u05E4\u05E8"); // "number"
        ASSERT_GE(shown.size(), 2u) << utf8(label->getText().c_str());
        const std::wstring& first = shown.front();
        ASSERT_GE(first.size(), rank_word.size());
        EXPECT_EQ(rank_word, first.substr(first.size() - rank_word.size())) << utf8(first);
        const std::wstring& second = shown[1];
        ASSERT_GE(second.size(), karts_word.size());
        EXPECT_EQ(karts_word, second.substr(second.size() - karts_word.size())) << utf8(second);
    }
}

TEST_F(HebrewReading, TheRaceTypeCaptionStandsRightOfItsValue)
{
    // Read from the right, "Type:" comes first: the caption stands right of its value, against
    // the middle of the row, and the value ends at the middle's gap.
    new SelectChallengeDialog(0.8f, 0.8f, "canyon_race");
    GUIEngine::ModalDialog* dialog = GUIEngine::ModalDialog::getCurrent();
    GUIEngine::Widget* caption_widget = dialog->getWidget("race_type");
    GUIEngine::Widget* value_widget = dialog->getWidget("race_type_val");
    ASSERT_NE(nullptr, caption_widget);
    ASSERT_NE(nullptr, value_widget);
    const core::recti caption = rect(caption_widget);
    const core::recti value = rect(value_widget);
    ASSERT_GT(caption.getWidth(), 0);
    ASSERT_GT(value.getWidth(), 0);
    EXPECT_LE(value.LowerRightCorner.X, caption.UpperLeftCorner.X)
        << "caption " << caption.UpperLeftCorner.X << ".." << caption.LowerRightCorner.X << ", value "
        << value.UpperLeftCorner.X << ".." << value.LowerRightCorner.X;
    // The caption's box is as wide as its text, which the font puts against the box's right edge.
    const auto* text = static_cast<const gui::IGUIStaticText*>(caption_widget->getIrrlichtElement());
    EXPECT_EQ(int(text->getActiveFont()->getDimension(text->getText()).Width), caption.getWidth());
    const int middle = dialog->getArea().getCenter().X;
    EXPECT_LE(value.LowerRightCorner.X, middle);
    EXPECT_GE(caption.UpperLeftCorner.X, middle);
}

TEST_F(HebrewReading, RowsStandInTheOrderOfTheirScreenFiles)
{
    // Rows of a setting and its caption (check boxes, spinners) and of a picture and its text:
    // each child of a horizontal row starts where the one before it in the file ends, or further
    // right, as in a left-to-right language.
    int checked_rows = 0;
    for (const char* file :
         {"help1.qvrgui", "help2.qvrgui", "help3.qvrgui", "help4.qvrgui", "options_audio.qvrgui",
          "options_ui.qvrgui", "options_video.qvrgui", "racesetup.qvrgui"})
    {
        SCOPED_TRACE(file);
        GUIEngine::Screen screen(file);
        screen.loadFromFile();
        ASSERT_TRUE(screen.isLoaded());
        GUIEngine::setCurrentScreen(&screen);
        screen.addWidgets();
        std::vector<GUIEngine::Widget*> stack;
        for (unsigned int i = 0; i < screen.getWidgets().size(); i++)
            stack.push_back(screen.getWidgets().get(i));
        while (!stack.empty())
        {
            GUIEngine::Widget* w = stack.back();
            stack.pop_back();
            for (unsigned int i = 0; i < w->m_children.size(); i++)
                stack.push_back(w->m_children.get(i));
            if (w->getType() != GUIEngine::WT_DIV ||
                w->m_properties[GUIEngine::PROP_LAYOUT] != "horizontal-row" || w->m_children.size() < 2)
                continue;
            checked_rows++;
            for (unsigned int i = 1; i < w->m_children.size(); i++)
            {
                const GUIEngine::Widget* before = w->m_children.get(i - 1);
                const GUIEngine::Widget* after = w->m_children.get(i);
                EXPECT_GE(after->m_x, before->m_x + before->m_w)
                    << "'" << after->getID() << "' (type " << int(after->getType()) << ") at " << after->m_x
                    << " stands left of the end of '" << before->getID() << "' (type "
                    << int(before->getType()) << ") at " << before->m_x << ".." << before->m_x + before->m_w;
            }
        }
        GUIEngine::clear();
        GUIEngine::setCurrentScreen(nullptr);
        screen.unload();
    }
    EXPECT_GT(checked_rows, 0) << "the screens have rows to check";
}
