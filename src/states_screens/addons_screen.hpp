// AddonsScreen: the list of karts, tracks and arenas offered by the add-ons server and installed.
#pragma once

#include "guiengine/screen.hpp"
#include "guiengine/widgets/list_widget.hpp"
#include "states_screens/addons_screen_rules.hpp"

#include <string>

namespace irr
{
namespace gui
{
class QVRModifiedSpriteBank;
}
} // namespace irr

/**
 * Lists the add-ons of one type (tabs for karts, tracks and arenas), filtered by words, date and
 * rating and sorted by the list's column headers. A row opens the add-on dialog; "reload" makes
 * the download thread fetch the server's lists again and the screen waits for the manager.
 */
class AddonsScreen : public GUIEngine::Screen,
                     public GUIEngine::ScreenSingleton<AddonsScreen>,
                     public GUIEngine::IListWidgetHeaderListener
{
public:
    AddonsScreen();
    ~AddonsScreen() override;

    void loadedFromFile() override;
    void unloaded() override;
    void beforeAddingWidget() override;
    void init() override;
    void tearDown() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;
    void onUpdate(float dt) override;
    void onColumnClicked(int column_id) override;

    /** Rebuilds the list from the manager's records with the current type, filters and order. */
    void loadList();
    /** Gives the list the focus again on the row the add-on dialog was opened from. */
    void setLastSelected();

    const std::string& getType() const { return m_type; }
    bool isReloadPending() const { return m_reloading; }

private:
    /** The row text: name (and designer) fitted into `width` pixels, a tab and the date; a name
     *  that cannot fit is cut after `cut` characters. */
    irr::core::stringw rowLabel(const Addon& addon, int width, int cut) const;

    int m_icon_update = 5;
    int m_icon_installed = 0;
    int m_icon_not_installed = 1;
    int m_icon_loading = 4;
    irr::gui::QVRModifiedSpriteBank* m_icon_bank = nullptr;
    std::string m_type = "kart";
    int m_selected_index = -1;
    float m_icon_height = 0.0f;
    bool m_reloading = false;
    AddonsScreenRules::SortState m_sort;
};
