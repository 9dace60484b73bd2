// GPInfoDialog: the dialog that presents a grand prix (its tracks, a cycling screenshot) and starts
// or continues it.
#pragma once

#include "guiengine/modaldialog.hpp"

#include <string>

namespace GUIEngine
{
class IconButtonWidget;
}

/**
 * Opened from the track screen's grand-prix row. Lays itself out in code from its window's size:
 * the name as title, one line per track (a track that is not installed reads "MISSING : id" and
 * makes the grand prix broken), a screenshot changing every 1.5 s, and "start" (with "continue"
 * when a saved run of the same set-up exists) or, for a broken grand prix, "cannot_start".
 *
 * Callers check the id first (`grand_prix_manager->getGrandPrix`); an unknown id is reported and
 * the dialog closes at once.
 */
class GPInfoDialog : public GUIEngine::ModalDialog
{
public:
    GPInfoDialog(const std::string& gp_ident, const float percent_width, const float percent_height);
    /** Gives the focus back to the grand prix on the track screen. */
    ~GPInfoDialog() override;

    GUIEngine::EventPropagation processEvent(const std::string& event_source) override;
    void onUpdate(float dt) override;

    const std::string& getGPIdent() const { return m_gp_ident; }
    bool isBroken() const { return m_broken; }
    bool offersContinue() const { return m_offers_continue; }
    GUIEngine::IconButtonWidget* getScreenshotButton() const { return m_screenshot_button; }
    /** The picture shown for track `index` of the grand prix: its screenshot, or the help picture
     *  for a track that is not installed or an index outside the list. */
    static std::string screenshotFor(const std::string& gp_ident, int index);

protected:
    /** Return starts the grand prix anew, also when a saved run would match; on a broken grand
     *  prix it behaves like "cannot_start". */
    void onEnterPressedInternal() override;

private:
    /** Closes the dialog and starts the grand prix (continuing its saved run or not). */
    void start(bool continue_saved);

    std::string m_gp_ident;
    GUIEngine::IconButtonWidget* m_screenshot_button = nullptr;
    float m_shown_time = 0.0f;
    bool m_broken = false;
    bool m_offers_continue = false;
};
