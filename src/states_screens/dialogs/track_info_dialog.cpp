// TrackInfoDialog: a chosen track's picture, designer, laps, direction and best times; starts the race.
#include "states_screens/dialogs/track_info_dialog.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/scalable_font.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/widgets/check_box_widget.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "network/network_manager.hpp"
#include "progression/highscore_manager.hpp"
#include "progression/highscores.hpp"
#include "progression/unlock_manager.hpp"
#include "race/race_manager.hpp"
#include "states_screens/race_setup_rules.hpp"
#include "states_screens/tracks_screen.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

using namespace GUIEngine;
using namespace RaceSetupRules;

namespace
{
// Falls back to a normal race when there is no race manager, so the set-up rules that take this
// number still get a valid mode.
int currentMode()
{
    return race_manager ? (int)race_manager->getMinorMode() : (int)RaceManager::MINOR_MODE_NORMAL_RACE;
}

/** The spinner's range: from the screen file's values, else from the widget. */
void spinnerRange(const SpinnerWidget* spinner, int* min, int* max)
{
    *min = spinner->getMin();
    *max = spinner->getMax();
    const auto lo = spinner->m_properties.find(PROP_MIN_VALUE);
    const auto hi = spinner->m_properties.find(PROP_MAX_VALUE);
    // The widget's own range is kept unless its maximum is below its minimum or is 0; only then
    // are the screen file's properties read. A widget reporting 0..0 with properties "1" and "20"
    // gives 1..20. A missing or empty property leaves the widget's number in place.
    if (*max < *min || *max == 0)
    {
        if (lo != spinner->m_properties.end() && !lo->second.empty())
            *min = std::atoi(lo->second.c_str());
        if (hi != spinner->m_properties.end() && !hi->second.empty())
            *max = std::atoi(hi->second.c_str());
    }
}
} // namespace

// Fills the widgets loaded from the screen file and brings the race manager in line with them. The
// order matters: laps and direction are written to the race manager before the best times are
// looked up, because updateHighScores reads them from there. Each widget is tested before use, so
// a screen file without one of them still opens.
TrackInfoDialog::TrackInfoDialog(const std::string& focus_item, const std::string& track_ident,
                                 const irr::core::stringw& track_name, irr::video::ITexture* screenshot,
                                 float percent_width, float percent_height)
    : ModalDialog(percent_width, percent_height), m_track_id(track_ident), m_focus_item(focus_item)
{
    loadFromFile("track_info_dialog.qvrgui");
    if (UserConfigParams::logGUI())
        std::cout << "[TrackInfoDialog] track '" << track_ident << "'" << std::endl;
    const int mode = currentMode();
    const bool has_laps = modeHasLaps(mode);

    if (LabelWidget* name = getWidget<LabelWidget>("name"))
        name->setText(track_name, false);

    Track* track = track_manager ? track_manager->getTrack(track_ident) : nullptr;
    if (LabelWidget* author = getWidget<LabelWidget>("author"))
        // I18N: %s is the name of the track's designer
        author->setText(_("Track by %s", track ? track->getDesigner() : irr::core::stringw()), false);

    // The screen file only reserves an area for the picture. The button is built here, takes over
    // that area's position and size, and has to have these and its icon before add() creates its
    // element.
    if (Widget* area = getWidget("screenshot_div"))
    {
        IconButtonWidget* picture = new IconButtonWidget(IconButtonWidget::SCALE_KEEP_CUSTOM_RATIO, false, false,
                                                         IconButtonWidget::ICON_PATH_RELATIVE);
        picture->setCustomAspectRatio(4.0f / 3.0f);
        picture->m_x = area->m_x;
        picture->m_y = area->m_y;
        picture->m_w = area->m_w;
        picture->m_h = area->m_h;
        picture->m_properties[PROP_ICON] = "gui/main_help.png";
        picture->setParent(getIrrlichtElement());
        picture->add();
        // Without a screenshot the help image set above stays visible.
        if (screenshot)
            picture->setImage(screenshot);
        m_widgets.push_back(picture);
    }

    SpinnerWidget* laps = getWidget<SpinnerWidget>("lapcountspinner");
    if (has_laps && laps)
    {
        // Set only in modes with laps. A null spinner later tells processEvent and
        // onEnterPressedInternal that there is no lap count to read.
        m_laps_spinner = laps;
        if (UserConfigParams::m_artist_debug_mode)
            laps->setMin(0);
        int min = 1, max = 20;
        spinnerRange(laps, &min, &max);
        // Repeated after spinnerRange, which may have taken a minimum from the screen file. With a
        // range of 1..20, a configured count of 0 then stays 0 in artist debug mode and becomes 1
        // otherwise; 50 becomes 20 in both.
        if (UserConfigParams::m_artist_debug_mode)
            min = 0;
        // A lap count from an edited config.xml is brought into the spinner's range.
        laps->setValue(clampLaps(UserConfigParams::m_num_laps, min, max));
        // Read back from the spinner, so that the race manager holds the number shown and not the
        // unclamped one from the configuration.
        if (race_manager)
            race_manager->setNumLaps(laps->getValue());
    }
    else
    {
        // Modes without laps show neither the spinner nor its caption.
        if (laps)
            laps->setVisible(false);
        if (Widget* text = getWidget("lap-text"))
            text->setVisible(false);
    }

    CheckBoxWidget* reverse = getWidget<CheckBoxWidget>("reverse");
    // A track that cannot be found counts as one that cannot be driven in reverse.
    const bool allows_reverse = track && track->reverseAvailable();
    if (reverseOffered(allows_reverse, mode) && reverse)
    {
        m_reverse_box = reverse;
        reverse->setState(race_manager && race_manager->getReverseTrack());
    }
    else
    {
        if (reverse)
            reverse->setVisible(false);
        if (Widget* text = getWidget("reverse-text"))
            text->setVisible(false);
        // Clears a direction left over from an earlier set-up; otherwise the race manager would
        // keep a reverse setting the player has no box to turn off.
        if (race_manager)
            race_manager->setReverseTrack(false);
    }

    if (!highscoresShown(mode))
    {
        // The icon and label arrays stay null in this branch, which is why updateHighScores and
        // placeScoreTimes test each entry before using it.
        for (const char* id : {"iconscore1", "iconscore2", "iconscore3", "highscores", "highscore1", "highscore2",
                               "highscore3"})
            if (Widget* w = getWidget(id))
                w->setVisible(false);
    }
    else
    {
        m_score_icons[0] = getWidget<IconButtonWidget>("iconscore1");
        m_score_icons[1] = getWidget<IconButtonWidget>("iconscore2");
        m_score_icons[2] = getWidget<IconButtonWidget>("iconscore3");
        m_score_labels[0] = getWidget<LabelWidget>("highscore1");
        m_score_labels[1] = getWidget<LabelWidget>("highscore2");
        m_score_labels[2] = getWidget<LabelWidget>("highscore3");
        updateHighScores();
    }

    if (Widget* start = getWidget("start"))
        start->setFocusForPlayer(0);
}

TrackInfoDialog::~TrackInfoDialog()
{
    Screen* current = GUIEngine::getCurrentScreen();
    // The name check is what makes the cast valid: the dialog can also be opened from another
    // screen, which is not a TracksScreen.
    if (current && current->getName() == "tracks.qvrgui")
        static_cast<TracksScreen*>(current)->setFocusOnTrack(m_focus_item);
}

void TrackInfoDialog::updateHighScores()
{
    if (!highscore_manager || !race_manager)
        return;
    const int mode = currentMode();
    // The list is chosen by mode, kart count, difficulty, track, laps and direction together, so
    // changing the laps or the direction shows a different list.
    Highscores* scores = highscore_manager->getHighscores(
        highscoreType(mode), (int)race_manager->getNumberOfKarts(), (int)race_manager->getDifficulty(), m_track_id,
        race_manager->getNumLaps(), race_manager->getReverseTrack());
    // No list counts as zero entries. With two entries, rows 0 and 1 are filled, row 2 reads
    // "(Empty)", and names and times hold two elements each.
    const int n = scores ? scores->getNumberEntries() : 0;
    std::vector<irr::core::stringw> names, times;
    for (int i = 0; i < 3; i++)
    {
        irr::core::stringw line;
        if (i < n)
        {
            std::string kart;
            irr::core::stringw name;
            float time = 0.0f;
            scores->getEntry(i, kart, name, &time);
            names.push_back(name);
            times.push_back(StringUtils::timeToString(time).c_str());
            // The tab separates name and time; placeScoreTimes decides where the part after it is
            // drawn.
            line = name + L"\t" + times.back();
            const KartProperties* kp = kart_properties_manager ? kart_properties_manager->getKart(kart) : nullptr;
            if (kp && m_score_icons[i])
                m_score_icons[i]->setImage(kp->getIconFile(), IconButtonWidget::ICON_PATH_ABSOLUTE);
        }
        else
        {
            line = _("(Empty)");
            if (m_score_icons[i] && file_manager)
                m_score_icons[i]->setImage(file_manager->getGUIDir() + "random_kart.png",
                                           IconButtonWidget::ICON_PATH_ABSOLUTE);
        }
        if (m_score_labels[i])
            m_score_labels[i]->setText(line, false);
    }
    placeScoreTimes(names, times);
}

void TrackInfoDialog::placeScoreTimes(const std::vector<irr::core::stringw>& names,
                                      const std::vector<irr::core::stringw>& times)
{
    // The font draws what follows the tab of a line at its tab stop (half the line's width): a
    // name wider than that ran under its time. The times start after the widest name and a gap,
    // as the result screen's highscores do, in the normal font when they still end in the line,
    // else in the small one.
    LabelWidget* line = m_score_labels[0];
    // The first line stands for all three: its width is used to work out one tab stop shared by
    // every row.
    if (!line || !line->getIrrlichtElement())
        return;
    if (names.empty())
    {
        // With only "(Empty)" rows there is nothing to align, so a font set for an earlier list is
        // removed again.
        for (LabelWidget* label : m_score_labels)
            if (label && label->getIrrlichtElement())
                static_cast<irr::gui::IGUIStaticText*>(label->getIrrlichtElement())->setOverrideFont(nullptr);
        return;
    }
    const int width = line->getIrrlichtElement()->getRelativePosition().getWidth();
    irr::gui::ScalableFont* chosen = nullptr;
    int stop = 0;
    // The normal font is tried first and the small one second. If the times fit with neither, the
    // last scalable font tried is used.
    for (irr::gui::IGUIFont* font : {GUIEngine::getFont(), GUIEngine::getSmallFont()})
    {
        auto* scalable = dynamic_cast<irr::gui::ScalableFont*>(font);
        if (!scalable)
            continue;
        const auto widest = [scalable](const std::vector<irr::core::stringw>& texts)
        {
            int most = 0;
            for (const irr::core::stringw& text : texts)
                most = std::max(most, (int)scalable->getDimension(text.c_str()).Width);
            return most;
        };
        // The gap is also what a right-to-left line keeps between the end of its name and the stop.
        chosen = scalable;
        // For a 400 pixel line, a widest name of 150 and a gap of 20, the stop is max(200, 170) =
        // 200, and times 90 wide end at 290, so the normal font is kept. A name of 320 moves the
        // stop to 340 and the end to 430, past the line, so the small font is measured next.
        stop = std::max(width / 2, widest(names) + (int)scalable->getDimension(L"XX").Width);
        if (stop + widest(times) <= width)
            break;
    }
    // Also keeps the division below from running with a width of zero.
    if (!chosen || width <= 0)
        return;
    // The tab stop is set on a copy, because the chosen font is shared with the rest of the
    // interface.
    irr::gui::ScalableFont* spaced = chosen->getHollowCopy();
    // The stop is given as a fraction of the line: 200 of 400 pixels becomes 0.5.
    spaced->setTabStop((float)stop / (float)width);
    for (LabelWidget* label : m_score_labels)
        if (label && label->getIrrlichtElement())
            static_cast<irr::gui::IGUIStaticText*>(label->getIrrlichtElement())->setOverrideFont(spaced);
    // Gives up this method's own reference; the labels hold theirs through setOverrideFont.
    spaced->drop();
}

// The first two branches close the dialog, so they return at once without touching a member or
// event_source, whose string may belong to a deleted widget. The other two store the new setting,
// refresh the times and let the event pass on.
EventPropagation TrackInfoDialog::processEvent(const std::string& event_source)
{
    if (event_source == "start")
    {
        onEnterPressedInternal();
        return EVENT_BLOCK;
    }
    if (event_source == "closePopup")
    {
        ModalDialog::dismiss();
        return EVENT_BLOCK;
    }
    if (event_source == "reverse" && m_reverse_box)
    {
        // Has to come before updateHighScores, which takes the direction from the race manager and
        // not from the box.
        if (race_manager)
            race_manager->setReverseTrack(m_reverse_box->getState());
        if (highscoresShown(currentMode()))
            updateHighScores();
    }
    else if (event_source == "lapcountspinner" && m_laps_spinner)
    {
        const int laps = m_laps_spinner->getValue();
        if (race_manager)
            race_manager->setNumLaps(laps);
        // Kept in the user's configuration too, where the constructor finds it the next time the
        // dialog opens.
        UserConfigParams::m_num_laps = laps;
        updateHighScores();
    }
    return EVENT_LET;
}

void TrackInfoDialog::onEnterPressedInternal()
{
    // Both widgets are read before the dialog is dismissed, as they go with it. In a mode without
    // laps the count passed to startSingleRace is -1.
    const int laps = m_laps_spinner ? m_laps_spinner->getValue() : -1;
    const bool reverse = m_reverse_box ? m_reverse_box->getState() : false;
    if (race_manager)
        race_manager->setReverseTrack(reverse);
    // Closing deletes this dialog: keep what the race needs.
    const std::string track = m_track_id;
    if (unlock_manager)
        unlock_manager->getCurrentSlot()->setCurrentChallenge("");
    ModalDialog::dismiss();
    if (UserConfigParams::logGUI())
        std::cout << "[TrackInfoDialog] starting a race on '" << track << "'" << std::endl;
    if (race_manager)
    {
        // The computer karts of the race set-up's count, drawn for the players the race will
        // have (as a race from the command line does); without them the player raced alone.
        NetworkManager::setupPlayerKartInfo();
        race_manager->computeRandomKartList();
        race_manager->startSingleRace(track, laps, false);
    }
}
