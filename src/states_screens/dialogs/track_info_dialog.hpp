// TrackInfoDialog: a chosen track's picture, designer, laps, direction and best times; starts the race.
#pragma once

#include "guiengine/modaldialog.hpp"

#include <string>
#include <vector>

namespace GUIEngine
{
class CheckBoxWidget;
class IconButtonWidget;
class LabelWidget;
class SpinnerWidget;
} // namespace GUIEngine

/**
 * Opened by the track and arena screens for one track. Shows its screenshot, name and designer;
 * offers the number of laps (in modes that count laps) and reverse driving (where the track and
 * the mode allow it); lists the three best times of exactly this race set-up; and starts a single
 * race. Every change is written to the race manager at once.
 */
class TrackInfoDialog : public GUIEngine::ModalDialog
{
public:
    TrackInfoDialog(const std::string& focus_item, const std::string& track_ident,
                    const irr::core::stringw& track_name, irr::video::ITexture* screenshot, float percent_width,
                    float percent_height);
    /** Gives the track screen's ribbon the focus back on the item that opened the dialog. */
    ~TrackInfoDialog() override;

    GUIEngine::EventPropagation processEvent(const std::string& event_source) override;
    /** Refills the three highscore lines for the current race set-up. */
    void updateHighScores();

    const std::string& getTrackId() const { return m_track_id; }
    GUIEngine::SpinnerWidget* getLapsSpinner() const { return m_laps_spinner; }
    GUIEngine::CheckBoxWidget* getReverseBox() const { return m_reverse_box; }
    GUIEngine::LabelWidget* getScoreLabel(int i) const { return m_score_labels[i]; }

protected:
    /** Starts the race on the track. */
    void onEnterPressedInternal() override;

private:
    /** Places the times of the highscore lines (after a tab) clear of the names shown. */
    void placeScoreTimes(const std::vector<irr::core::stringw>& names,
                         const std::vector<irr::core::stringw>& times);

    std::string m_track_id;
    std::string m_focus_item;
    GUIEngine::SpinnerWidget* m_laps_spinner = nullptr;
    GUIEngine::CheckBoxWidget* m_reverse_box = nullptr;
    GUIEngine::IconButtonWidget* m_score_icons[3] = {nullptr, nullptr, nullptr};
    GUIEngine::LabelWidget* m_score_labels[3] = {nullptr, nullptr, nullptr};
};
