// AddonsLoading: the add-on dialog's texts, buttons, download polling, install and removal.
#include "states_screens/dialogs/addons_loading.hpp"

#include "addons/addons_manager.hpp"
#include "addons/inetwork_http.hpp"
#include "addons/request.hpp"
#include "config/user_config.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/widgets/bubble_widget.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/progress_bar_widget.hpp"
#include "guiengine/widgets/rating_bar_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "io/file_manager.hpp"
#include "states_screens/addons_screen.hpp"
#include "states_screens/addons_screen_rules.hpp"
#include "states_screens/dialogs/message_dialog.hpp"
#include "tracks/track_manager.hpp"
#include "utils/translation.hpp"

#include <cstdio>

using namespace GUIEngine;

// Runs the dialog of one add-on on a private copy of its record. The texts and buttons are set
// from that copy, the button bar's choice starts an action, and onUpdate then follows a download
// by polling it. An install passes from processEvent through startDownload and onUpdate to
// doInstall, and the visible progress bar is the sign that a download is being followed. The
// request belongs to the dialog until stopDownload gives it up or doInstall deletes it. Dismissing
// deletes the dialog, so no member may be touched after a call that can dismiss.
AddonsLoading::AddonsLoading(float width, float height, const std::string& id) : ModalDialog(width, height)
{
    if (addons_manager)
    {
        // The lock covers both the lookup and the copy, so the record cannot change under the
        // returned pointer while it is copied. An unknown id leaves m_addon as
        // default-constructed.
        Synchronised<std::vector<Addon>>& records = addons_manager->getAddonsList();
        records.lock();
        if (const Addon* addon = addons_manager->getAddon(id))
            m_addon = *addon;
        records.unlock();
    }
    loadFromFile("addons_loading.qvrgui");
    // These pointers are looked up once and kept. A layout without one of the widgets leaves null,
    // so the later uses test for it.
    m_icon = getWidget<IconButtonWidget>("icon");
    m_progress = getWidget<ProgressBarWidget>("progress");
    m_install_button = getWidget<IconButtonWidget>("install");
    m_back_button = getWidget<IconButtonWidget>("back");
    // The focus goes to the button bar with "back" chosen, not to the button itself: Left and
    // Right then move along the bar's buttons instead of leaving the bar without a way back.
    if (RibbonWidget* actions = getWidget<RibbonWidget>("actions"))
    {
        actions->select("back", 0);
        actions->setFocusForPlayer(0);
    }
    // The bar has to start hidden: onUpdate takes a visible bar without a request for a failed
    // download and would close the dialog.
    if (m_progress)
        m_progress->setVisible(false);
    log("opened for '" + m_addon.getId() + "'");
}

AddonsLoading::~AddonsLoading()
{
    // A download still owned here is handed to the thread, which frees it.
    stopDownload();
    AddonsScreen::getInstance()->setLastSelected();
    log("closed");
}

void AddonsLoading::log(const std::string& what)
{
    // A driving test follows the dialog through these lines.
    if (!UserConfigParams::logGUI())
        return;
    printf("[AddonsLoading] %s\n", what.c_str());
    // Flushed per line, so a reader on a pipe sees it at once instead of when the buffer fills.
    fflush(stdout);
}

// ----------------------------------------------------------------------------
void AddonsLoading::beforeAddingWidgets()
{
    const AddonsScreenRules::DialogButtons buttons = AddonsScreenRules::dialogButtons(
        m_addon, addons_manager && addons_manager->hasError(), UserConfigParams::m_internet_status == 1);
    if (RibbonWidget* actions = getWidget<RibbonWidget>("actions"))
    {
        if (!buttons.install)
            actions->removeChildNamed("install");
        else if (buttons.install_is_update)
        {
            // Only the label changes. The id stays "install", so processEvent takes the same path
            // for a first install and for an update.
            for (unsigned int i = 0; i < actions->m_children.size(); i++)
                if (actions->m_children[i]->m_properties[PROP_ID] == "install")
                    actions->m_children[i]->setText(_("Update"));
        }
        if (!buttons.uninstall)
            actions->removeChildNamed("uninstall");
    }
    if (LabelWidget* name = getWidget<LabelWidget>("name"))
        name->setText(m_addon.getName(), false);
    if (BubbleWidget* description = getWidget<BubbleWidget>("description"))
        description->setText(m_addon.getDescription());
    if (LabelWidget* revision = getWidget<LabelWidget>("revision"))
        // I18N: %d is the revision number of an add-on
        revision->setText(_("Version: %d", m_addon.getRevision()), false);
    if (RatingBarWidget* rating = getWidget<RatingBarWidget>("rating"))
    {
        rating->setRating(m_addon.getRating());
        rating->setStarNumber(3);
    }
    if (LabelWidget* flags = getWidget<LabelWidget>("flags"))
        flags->setText(AddonsScreenRules::flagsText(m_addon, UserConfigParams::m_artist_debug_mode), false);
    if (LabelWidget* size = getWidget<LabelWidget>("size"))
        size->setText(AddonsScreenRules::sizeText(m_addon.getSize()), false);
}

void AddonsLoading::init()
{
    LabelWidget* flags = getWidget<LabelWidget>("flags");
    if (flags == nullptr)
        return;
    // The font is set on the Irrlicht element itself, so the widget must have been added by now.
    // The cast gives null for a missing element or one of another type, and the font then stays as
    // it is.
    if (auto* text = dynamic_cast<irr::gui::IGUIStaticText*>(flags->getIrrlichtElement()))
        text->setOverrideFont(GUIEngine::getSmallFont());
}

// ----------------------------------------------------------------------------
EventPropagation AddonsLoading::processEvent(const std::string& event_source)
{
    // The buttons report through their bar, so the event names "actions" and the button itself is
    // read from the bar's selection for player 0.
    if (event_source != "actions")
        return EVENT_LET;
    RibbonWidget* actions = getWidget<RibbonWidget>("actions");
    const std::string selection = actions ? actions->getSelectionIDString(0) : "";
    if (selection == "back")
    {
        stopDownload();
        ModalDialog::dismiss(); // deletes this dialog: nothing may follow
        return EVENT_BLOCK;
    }
    if (selection == "install")
    {
        // An installed add-on without an update is not downloaded again, but the event is still
        // consumed.
        if (m_addon.isInstalled() && !m_addon.isUpdateAvailable())
            return EVENT_BLOCK;
        if (m_progress)
        {
            // Showing the bar is what makes onUpdate start polling, so it is reset to 0 first and
            // does not show the end of an earlier attempt.
            m_progress->setValue(0);
            m_progress->setVisible(true);
        }
        if (m_back_button)
            m_back_button->setText(_("Cancel"));
        // With the bar of buttons hidden, no second install or an uninstall can be chosen from it
        // while the download runs.
        actions->setVisible(false);
        startDownload();
        return EVENT_BLOCK;
    }
    if (selection == "uninstall")
    {
        doUninstall();
        return EVENT_BLOCK;
    }
    return EVENT_LET;
}

void AddonsLoading::escapePressed()
{
    stopDownload();
    ModalDialog::escapePressed(); // dismisses (deletes) the dialog last
}

// ----------------------------------------------------------------------------
void AddonsLoading::startDownload()
{
    // The pointer is overwritten without freeing an older request, so none may be held on entry.
    // With manage_memory false the request stays with the dialog, which can poll it but must also
    // delete it or hand it over.
    if (INetworkHttp::m_network_http)
        m_download_request = INetworkHttp::m_network_http->downloadFileAsynchron(
            m_addon.getZipFileName(), m_addon.getZipSaveName(), /*priority*/ 5, /*manage_memory*/ false);
    log(m_download_request ? "downloading '" + m_addon.getZipFileName() + "'" : "no download service");
    // The dialog is not closed here. The next onUpdate finds the visible bar without a request and
    // reports the failure.
    if (m_download_request == nullptr && m_progress)
    {
        // No download service (internet not allowed): the attempt fails at once.
        m_progress->setValue(-100);
    }
}

// May be called repeatedly: the pointer is cleared, so the destructor's call after "back" or
// Escape finds nothing left to do.
void AddonsLoading::stopDownload()
{
    if (m_download_request == nullptr)
        return;
    // The thread frees a request it still runs; one that has ended already is ours to delete.
    if (!m_download_request->handOver())
        delete m_download_request;
    m_download_request = nullptr;
}

void AddonsLoading::onUpdate(float /*dt*/)
{
    if (m_progress && m_progress->isVisible())
    {
        // Below 0 means failed, 1 or more means finished, and anything between is shown as a
        // truncated percentage: 0.256 gives 25. A missing request counts as -1.
        const float p = m_download_request ? m_download_request->getProgress() : -1.0f;
        m_progress->setValue((int)(p * 100.0f));
        if (p < 0.0f)
        {
            log("download failed");
            m_progress->setVisible(false);
            stopDownload();
            // The message dialog is opened only once this one is closed. The object is deleted by
            // then, hence the immediate return.
            ModalDialog::dismiss();
            new MessageDialog(_LTR("Sorry, downloading the add-on failed"));
            return;
        }
        if (p >= 1.0f)
        {
            if (m_back_button)
                m_back_button->setText(_("Back"));
            // A successful install deletes the dialog, so the icon check below must not be
            // reached.
            doInstall();
            return;
        }
    }
    // Also runs while a download is in progress. The flag makes the image load once, on the first
    // update that finds the icon ready.
    if (!m_icon_shown && m_addon.isIconReady() && m_icon)
    {
        m_icon->setImage(file_manager->getAddonsFile("icons/" + m_addon.getIconBasename()),
                         IconButtonWidget::ICON_PATH_ABSOLUTE);
        m_icon_shown = true;
    }
}

// ----------------------------------------------------------------------------
bool AddonsLoading::doInstall()
{
    // Called once the progress has reached 1, so the request is deleted directly instead of being
    // handed over. Clearing the pointer keeps the destructor's stopDownload from freeing it twice.
    delete m_download_request;
    m_download_request = nullptr;
    std::string error;
    // Without an add-ons manager this counts as a failure, with no error text to log.
    const bool ok = addons_manager && addons_manager->install(m_addon, &error);
    // The track list is reloaded after a failed install too.
    if (track_manager)
        track_manager->loadTrackList();
    if (ok)
    {
        log("installed '" + m_addon.getId() + "'");
        // The log line and the list refresh come before dismissing, because m_addon is gone
        // afterwards.
        AddonsScreen::getInstance()->loadList();
        ModalDialog::dismiss();
        return true;
    }
    log("install failed: " + error);
    if (BubbleWidget* description = getWidget<BubbleWidget>("description"))
        description->setText(_("Problems installing the addon '%s'.", m_addon.getName()));
    // Needed on failure: the request is already gone, so a bar left visible would make the next
    // onUpdate report a failed download and close the dialog.
    if (m_progress)
        m_progress->setVisible(false);
    if (RibbonWidget* actions = getWidget<RibbonWidget>("actions"))
        actions->setVisible(true);
    // Only the label changes, so choosing the button again starts a fresh download through the
    // "install" path.
    if (m_install_button)
        m_install_button->setText(_("Try again"));
    return false;
}

bool AddonsLoading::doUninstall()
{
    stopDownload();
    const bool ok = addons_manager && addons_manager->uninstall(m_addon);
    if (ok)
    {
        log("uninstalled '" + m_addon.getId() + "'");
        AddonsScreen::getInstance()->loadList();
        ModalDialog::dismiss();
        return true;
    }
    // Printed whether or not the GUI log is on, since the player has to remove the directory by
    // hand. The dialog stays open with its buttons.
    printf("[addons]Directory '%s' can not be removed.\n", m_addon.getDataDir().c_str());
    printf("[addons]Please remove this directory manually.\n");
    if (BubbleWidget* description = getWidget<BubbleWidget>("description"))
        description->setText(_("Problems removing the addon '%s'.", m_addon.getName()));
    if (m_progress)
        m_progress->setVisible(false);
    if (RibbonWidget* actions = getWidget<RibbonWidget>("actions"))
        actions->setVisible(true);
    return false;
}
