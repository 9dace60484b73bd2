// The grand-prix dialog: layout in code, the screenshot cycle and the start buttons.
#include "states_screens/dialogs/gp_info_dialog.hpp"

#include "audio/sfx_manager.hpp"
#include "config/player_profile.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "io/file_manager.hpp"
#include "network/network_manager.hpp"
#include "progression/game_slot.hpp"
#include "progression/grand_prix_data.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/saved_grand_prix.hpp"
#include "progression/unlock_manager.hpp"
#include "race/race_manager.hpp"
#include "states_screens/state_manager.hpp"
#include "states_screens/tracks_screen.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <iostream>

using namespace GUIEngine;
using namespace irr;

namespace
{
// Puts text into display order, or returns it unchanged when no translations are loaded. The title
// and the track rows pass through it because their names come straight from the data.
core::stringw reordered(const core::stringw& text)
{
    return translations ? core::stringw(translations->fribidize(text.c_str())) : text;
}

// The fallback for each lookup that fails in screenshotFor. Without a file manager the path is
// built on the relative "data/" directory, so a path comes back either way.
std::string helpPicture()
{
    return (file_manager ? file_manager->getDataDir() : std::string("data/")) + "gui/main_help.png";
}
} // namespace

// Resolves the id anew on each call and keeps no pointer, so the constructor (index 0) and
// onUpdate (later indices) can both use it without sharing state.
std::string GPInfoDialog::screenshotFor(const std::string& gp_ident, int index)
{
    const GrandPrixData* gp = grand_prix_manager ? grand_prix_manager->getGrandPrix(gp_ident) : nullptr;
    if (!gp)
        return helpPicture();
    const std::vector<std::string> tracks = gp->getTrackNames();
    // With 3 tracks the indices 0 to 2 pass. The negative test has to come before the cast to
    // size_t below, which would turn -1 into a huge index. An empty grand prix fails here even for
    // index 0.
    if (index < 0 || index >= (int)tracks.size())
        return helpPicture();
    const Track* track = track_manager ? track_manager->getTrack(tracks[(size_t)index]) : nullptr;
    // An installed track that names no screenshot file gets the help picture too, just like a
    // missing one.
    if (!track || track->getScreenshotFile().empty())
        return helpPicture();
    return track->getScreenshotFile();
}

GPInfoDialog::GPInfoDialog(const std::string& gp_ident, const float percent_width, const float percent_height)
    : ModalDialog(percent_width, percent_height), m_gp_ident(gp_ident)
{
    const int W = getArea().getWidth();
    const int H = getArea().getHeight();
    // The window is split into three bands: the title above y1, the list and the picture between
    // y1 and y2, the buttons below y2. A height of 700 gives y1 = 100 and y2 = 600.
    const int y1 = H / 7;
    const int y2 = (H * 6) / 7;

    const GrandPrixData* gp = grand_prix_manager ? grand_prix_manager->getGrandPrix(gp_ident) : nullptr;
    if (!gp)
    {
        std::cerr << "ERROR at " << __FILE__ << " : " << __LINE__ << "; trying to continue" << std::endl;
        ModalDialog::dismiss();
        return;
    }
    gui::IGUIEnvironment* env = getGUIEnv();

    if (env)
    {
        gui::IGUIStaticText* title =
            env->addStaticText(reordered(gp->getName()).c_str(), core::recti(0, 0, W, y1), false, true,
                               getIrrlichtElement(), -1, false);
        title->setTabStop(false);
        title->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
    }

    // The track list.
    const std::vector<std::string> tracks = gp->getTrackNames();
    const int n = (int)tracks.size();
    // Rows are one and a half font heights tall unless the list would then overrun its band. With
    // 500 pixels and a font height of 20, 4 tracks get min(100, 30) = 30 and 24 tracks get min(20,
    // 30) = 20. Dividing by n + 1 leaves room for the empty row above the first track and avoids a
    // division by zero for an empty list.
    const int h = std::min((y2 - y1) / (n + 1), (int)(getFontHeight() * 1.5f));
    for (int t = 0; t < n; t++)
    {
        const Track* track = track_manager ? track_manager->getTrack(tracks[(size_t)t]) : nullptr;
        core::stringw line;
        if (track)
        {
            line = track->getName();
        }
        else
        {
            line = L"MISSING : ";
            line += core::stringw(tracks[(size_t)t].c_str());
            // One missing track is enough to break the whole grand prix. The flag has to be
            // settled in this loop, before the button section below reads it.
            m_broken = true;
        }
        auto* label = new LabelWidget(false, false);
        label->m_x = 20;
        // The first row starts one row height below y1. With 24 rows of 20 pixels the last one
        // starts at y1 + 480 and ends exactly at y1 + 500, which is y2 for a height of 700.
        label->m_y = y1 + (t + 1) * h;
        label->m_w = W / 2 - 20;
        label->m_h = h;
        label->setText(reordered(line), false);
        label->setParent(getIrrlichtElement());
        // Without a GUI environment the widget is still created and listed, and only its on-screen
        // element is left out. The picture and the buttons below follow the same rule.
        if (env)
            label->add();
        m_widgets.push_back(label);
    }

    // The screenshot, cycled by onUpdate.
    m_screenshot_button = new IconButtonWidget(IconButtonWidget::SCALE_KEEP_CUSTOM_RATIO, false, false,
                                               IconButtonWidget::ICON_PATH_ABSOLUTE);
    m_screenshot_button->setCustomAspectRatio(4.0f / 3.0f);
    m_screenshot_button->m_x = W / 2;
    m_screenshot_button->m_y = y1;
    m_screenshot_button->m_w = W / 2;
    // For a window of 800 by 700 this is 490, whose 4:3 width of 653 exceeds 380, so the width
    // becomes 380. At 1400 by 700 the limit is 680 and the full half of 700 stays.
    m_screenshot_button->m_h = (y2 - y1) - 10;
    // A 4:3 picture of that height wider than the half is shrunk to the half's full width and
    // would lie on the frame's right border: its place then ends as far from the window's edge
    // as the track list starts from the left one.
    if ((int)(m_screenshot_button->m_h * (4.0f / 3.0f)) > W / 2 - 20)
        m_screenshot_button->m_w = W / 2 - 20;
    // Index 0 matches m_shown_time starting at zero, so onUpdate first replaces this picture after
    // 1.5 s.
    m_screenshot_button->m_properties[PROP_ICON] = screenshotFor(gp_ident, 0);
    m_screenshot_button->setParent(getIrrlichtElement());
    if (env)
        m_screenshot_button->add();
    m_widgets.push_back(m_screenshot_button);

    // The buttons.
    const PlayerProfile* profile = StateManager::get()->getActivePlayerProfile(0);
    // A saved run counts only if the player, the grand prix, the difficulty, the kart count and
    // the local player count are all the ones set now. The null test of race_manager must stay
    // ahead of the calls on it, and an absent profile is looked up under an empty id.
    m_offers_continue =
        !m_broken && race_manager &&
        SavedGrandPrix::getSavedGP(profile ? profile->getUniqueId() : std::string(), gp_ident,
                                   race_manager->getDifficulty(), (int)race_manager->getNumberOfKarts(),
                                   (int)race_manager->getNumLocalPlayers()) != nullptr;
    // Builds one button in the bottom band and appends it to m_widgets. The returned pointer lets
    // the caller add a badge or set the focus afterwards. The id given here is the string
    // processEvent compares.
    const auto button = [&](const char* id, const core::stringw& text, int x, int width) {
        auto* b = new ButtonWidget();
        b->m_properties[PROP_ID] = id;
        b->m_x = x;
        b->m_y = y2;
        b->m_w = width;
        b->m_h = H - y2 - 15;
        b->setText(text); // _() has put it in display order already
        b->setParent(getIrrlichtElement());
        if (env)
        {
            b->add();
            if (gui::IGUIElement* element = b->getIrrlichtElement())
            {
                element->setTabStop(true);
                element->setTabGroup(false);
            }
        }
        m_widgets.push_back(b);
        return b;
    };
    ButtonWidget* focus = nullptr;
    if (m_broken)
    {
        focus = button("cannot_start", _("This Grand Prix is broken!"), W / 2 - 200, 400);
        focus->m_badges |= BADGE_RED_MARK;
    }
    else if (m_offers_continue)
    {
        // The pair is centred as a whole. In a window 800 wide, "start" spans 90 to 490 and
        // "continue" 510 to 710, leaving 90 pixels on each side. The focus goes to "start", so a
        // saved run is continued only by choosing it.
        button("continue", _("Continue"), W / 2 + 110, 200);
        focus = button("start", _("Start Grand Prix"), W / 2 - 310, 400);
    }
    else
    {
        focus = button("start", _("Start Grand Prix"), W / 2 - 200, 400);
    }
    if (env && focus)
        focus->setFocusForPlayer(0);
    std::cout << "[GPInfoDialog] grand prix '" << gp_ident << "'"
              << (m_broken ? " is broken" : m_offers_continue ? " offers to continue" : " offers to start")
              << std::endl;
}

GPInfoDialog::~GPInfoDialog()
{
    // The dialog can also close while another screen, or none, is current. The focus is handed
    // back only when the track screen is the one showing.
    Screen* current = getCurrentScreen();
    if (current && current->getName() == "tracks.qvrgui")
        TracksScreen::getInstance()->setFocusOnGP(m_gp_ident);
}

void GPInfoDialog::start(bool continue_saved)
{
    // The dialog is deleted by dismiss: everything needed afterwards is copied first.
    const std::string id = m_gp_ident;
    ModalDialog::dismiss();
    // From here on only the local id, the parameter and the globals may be used. The grand prix is
    // looked up again by its id, and if it cannot be found the dialog has closed and nothing
    // starts.
    const GrandPrixData* gp = grand_prix_manager ? grand_prix_manager->getGrandPrix(id) : nullptr;
    if (gp && race_manager)
    {
        std::cout << "[GPInfoDialog] " << (continue_saved ? "continuing" : "starting") << " grand prix '" << id
                  << "'" << std::endl;
        // The players and the computer karts of the race set-up's count, as for a single race
        // from the track dialog (a continued grand prix takes its saved karts instead).
        NetworkManager::setupPlayerKartInfo();
        race_manager->computeRandomKartList();
        race_manager->startGP(*gp, false, continue_saved);
    }
}

EventPropagation GPInfoDialog::processEvent(const std::string& event_source)
{
    // The flags are tested again here, so "start" on a broken grand prix or "continue" without a
    // matching saved run falls through to EVENT_LET and does nothing.
    if (event_source == "start" && !m_broken)
    {
        // This deletes the dialog, so no member may be touched between the call and the return.
        start(false);
        return EVENT_BLOCK;
    }
    if (event_source == "continue" && m_offers_continue)
    {
        start(true);
        return EVENT_BLOCK;
    }
    if (event_source == "cannot_start")
    {
        if (sfx_manager)
            sfx_manager->quickSound("anvil");
        return EVENT_LET;
    }
    return EVENT_LET;
}

void GPInfoDialog::onEnterPressedInternal()
{
    if (m_broken)
    {
        // A broken grand prix cannot start: the same answer as its button, the dialog stays.
        if (sfx_manager)
            sfx_manager->quickSound("anvil");
        return;
    }
    // The slot's current challenge is emptied before the grand prix starts. Without an unlock
    // manager or a current slot this step is skipped.
    if (GameSlot* slot = unlock_manager ? unlock_manager->getCurrentGameSlot() : nullptr)
        slot->setCurrentChallenge("");
    start(false);
}

void GPInfoDialog::onUpdate(float dt)
{
    const float old = m_shown_time;
    m_shown_time += dt;
    // The picture number is the whole part of time / 1.5. Going from 1.4 s to 1.6 s changes it
    // from 0 to 1 and goes on, while 1.6 s to 1.7 s stays at 1 and returns before any lookup.
    if ((int)(m_shown_time / 1.5f) == (int)(old / 1.5f))
        return;
    const GrandPrixData* gp = grand_prix_manager ? grand_prix_manager->getGrandPrix(m_gp_ident) : nullptr;
    const int n = gp ? (int)gp->getTrackNames().size() : 0;
    int i = (int)(m_shown_time / 1.5f);
    // With 3 tracks, index 3 is reached at 4.5 s and the cycle starts over at 0. An unknown or
    // empty grand prix has n = 0, so it lands here at each change and shows the help picture.
    if (i >= n)
    {
        m_shown_time = 0.0f;
        i = 0;
    }
    // The pointer is still null if the constructor returned early for an unknown id.
    if (m_screenshot_button)
        m_screenshot_button->setImage(screenshotFor(m_gp_ident, i), IconButtonWidget::ICON_PATH_ABSOLUTE);
}
