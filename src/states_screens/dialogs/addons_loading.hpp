// AddonsLoading: the add-on dialog (details, install with download progress, update, remove).
#pragma once

#include "addons/addon.hpp"
#include "guiengine/modaldialog.hpp"

#include <string>

class Request;

namespace GUIEngine
{
class IconButtonWidget;
class ProgressBarWidget;
} // namespace GUIEngine

/**
 * Opened by the add-ons screen for one add-on. Shows a copy of its record taken at opening and
 * offers install (or update) and uninstall by its state. Installing downloads the archive on the
 * download thread while a progress bar follows it; Escape or "back" during the download cancels it
 * and the dialog closes at once (the thread frees the request).
 */
class AddonsLoading : public GUIEngine::ModalDialog
{
public:
    AddonsLoading(float width, float height, const std::string& id);
    /** Gives the add-ons screen's list the focus back on the row the dialog came from. */
    ~AddonsLoading() override;

    GUIEngine::EventPropagation processEvent(const std::string& event_source) override;
    void escapePressed() override;
    void onUpdate(float dt) override;
    void beforeAddingWidgets() override;
    void init() override;

    const Addon& getAddon() const { return m_addon; }
    bool isDownloading() const { return m_download_request != nullptr; }

private:
    void startDownload();
    /** Gives the running download up: cancelled, and freed by the download thread. */
    void stopDownload();
    /** Installs the downloaded archive; returns true when the dialog was dismissed. */
    bool doInstall();
    /** Removes the add-on; returns true when the dialog was dismissed. */
    bool doUninstall();
    /** Writes "[AddonsLoading] `what`" with the GUI log on. */
    static void log(const std::string& what);

    GUIEngine::ProgressBarWidget* m_progress = nullptr;
    GUIEngine::IconButtonWidget* m_back_button = nullptr;
    GUIEngine::IconButtonWidget* m_install_button = nullptr;
    GUIEngine::IconButtonWidget* m_icon = nullptr;
    Addon m_addon;
    bool m_icon_shown = false;
    Request* m_download_request = nullptr;
};
