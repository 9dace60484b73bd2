// ModalDialog: opening, laying out, closing and replacing the one dialog over the current screen.
#include "guiengine/modaldialog.hpp"

#include "graphics/irr_driver.hpp"
#include "guiengine/element_visibility.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/layout_manager.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/skin.hpp"
#include "guiengine/widgets/list_widget.hpp"
#include "io/file_manager.hpp"
#include "utils/log.hpp"

#include <cstdio>
#include <vector>

namespace GUIEngine
{
ModalDialog* modalWindow = nullptr;
bool pointer_was_shown = true;

namespace
{
/** How many event scopes are open. */
int g_scope_depth = 0;
/** Dialogs closed inside an event scope, deleted when the outermost one ends. */
std::vector<ModalDialog*> g_closed_dialogs;
/** The open dialog, the screen under it and the widget of that screen that player 0 focused when
 *  the dialog opened (not owned; only compared with the screen's widgets before use). */
const ModalDialog* g_focus_owner = nullptr;
Screen* g_screen_below = nullptr;
Widget* g_focus_below = nullptr;
/** The row selected in that widget when it is a list (a list loses its selection with the focus). */
int g_row_below = -1;
/** How many rows that list had: a dialog that added or removed rows (a player removed) leaves the
 *  selection as the screen set it, since the old row number now names another row. */
int g_rows_below = -1;

irr::gui::IGUIEnvironment* environment()
{
    return getGUIEnv();
}

irr::video::IVideoDriver* videoDriver()
{
    if (irr::video::IVideoDriver* driver = getDriver())
        return driver;
    return irr_driver ? irr_driver->getVideoDriver() : nullptr;
}

/** Gives player 0's focus back to the screen under the closed dialog: to the widget that had it
 *  when the dialog opened, or else to the screen's first focusable widget. */
void giveFocusBack(ModalDialog* dialog)
{
    // A focus that stays on the dialog's widgets (deleted with it) or on nothing leaves a screen
    // where Return does nothing until an arrow key is pressed.
    Widget* focus = getFocusForPlayer(0);
    if (focus != nullptr && !dialog->isMyChild(focus) && isShown(focus->getIrrlichtElement()))
        return;
    Screen* screen = getCurrentScreen();
    if (screen == nullptr || modalWindow != nullptr)
    {
        if (focus != nullptr && dialog->isMyChild(focus))
            focusNothingForPlayer(0);
        return;
    }
    Widget* target = nullptr;
    // The widget focused before is used only while it is still one of the same screen's shown widgets.
    if (screen == g_screen_below && g_focus_below != nullptr && screen->isMyChild(g_focus_below) &&
        isShown(g_focus_below->getIrrlichtElement()))
        target = g_focus_below;
    if (target == nullptr)
        target = screen->getFirstWidget();
    if (target != nullptr)
    {
        target->setFocusForPlayer(0);
        // A focused list without a selected row ignores Return: it gets its row back, or its first.
        if (ListWidget* list = dynamic_cast<ListWidget*>(target))
        {
            const bool same_list = target == g_focus_below;
            const int row = same_list && g_row_below >= 0 ? g_row_below : 0;
            const bool rows_changed = same_list && g_rows_below != list->getItemCount();
            if (!rows_changed && list->getSelectionID() < 0 && list->getItemCount() > 0)
                list->setSelectionID(row < list->getItemCount() ? row : 0);
        }
    }
    else if (focus != nullptr && dialog->isMyChild(focus))
        focusNothingForPlayer(0);
}

/** Closes the dialog now; deletes it now, or at the end of the event being handled. */
void closeAndDelete(ModalDialog* dialog)
{
    if (g_scope_depth > 0)
        g_closed_dialogs.push_back(dialog);
    else
        delete dialog;
}
} // namespace

ModalDialog::EventScope::EventScope()
{
    g_scope_depth++;
}

ModalDialog::EventScope::~EventScope()
{
    if (--g_scope_depth > 0)
        return;
    // Deleting a dialog may close others (a destructor that dismisses), so take the list first.
    while (!g_closed_dialogs.empty())
    {
        std::vector<ModalDialog*> closed;
        closed.swap(g_closed_dialogs);
        for (ModalDialog* dialog : closed)
            delete dialog;
    }
}

ModalDialog::ModalDialog(const float percent_width, const float percent_height, ModalDialogLocation location)
    : m_dialog_location(location)
{
    doInit(percent_width, percent_height);
}

void ModalDialog::doInit(const float percent_width, const float percent_height)
{
    irr::video::IVideoDriver* driver = videoDriver();
    const irr::core::dimension2du frame_size =
        driver ? driver->getCurrentRenderTargetSize() : irr::core::dimension2du(0, 0);
    const int w = (int)frame_size.Width;
    const int h = (int)frame_size.Height;
    const int width = (int)(w * percent_width);
    const int height = (int)(h * percent_height);
    switch (m_dialog_location)
    {
    case LOCATION_CENTER:
        m_area = irr::core::recti(w / 2 - width / 2, h / 2 - height / 2, w / 2 - width / 2 + width,
                                  h / 2 - height / 2 + height);
        break;
    case LOCATION_BOTTOM:
        m_area = irr::core::recti(w / 2 - width / 2, h - height - 15, w / 2 - width / 2 + width, h - 15);
        break;
    default:
        m_area = irr::core::recti(0, 0, 0, 0);
        break;
    }

    // The dialog this one replaces closes first: it gives back the pointer's visibility and the
    // input mode it found, which this one then keeps in turn.
    if (modalWindow != nullptr)
    {
        Log::warn("GUIEngine", "Showing a modal dialog while the previous one is still open. "
                               "Destroying the previous dialog.");
        ModalDialog* previous = modalWindow;
        previous->close();
        closeAndDelete(previous);
    }
    modalWindow = this;
    g_focus_owner = this;
    g_screen_below = getCurrentScreen();
    g_focus_below = getFocusForPlayer(0);
    const ListWidget* list_below = dynamic_cast<const ListWidget*>(g_focus_below);
    g_row_below = list_below ? list_below->getSelectionID() : -1;
    g_rows_below = list_below ? list_below->getItemCount() : -1;

    pointer_was_shown = irr_driver ? irr_driver->isPointerShown() : true;
    if (irr_driver)
        irr_driver->showPointer();

    openWindow();

    if (Skin* skin = getSkin())
    {
        skin->m_dialog = true;
        skin->m_dialog_size = 0.0f;
    }

    if (input_manager)
    {
        m_previous_mode = input_manager->getMode();
        input_manager->setMode(InputManager::IDM_MENU);
    }
}

void ModalDialog::openWindow()
{
    irr::gui::IGUIEnvironment* env = environment();
    if (env == nullptr)
        return;
    m_irrlicht_window = env->addWindow(m_area, true, nullptr, nullptr, -1);
    // The dialog holds its window until it goes: the engine's close button would otherwise
    // delete it under the open dialog. The dialog closes through its own widgets and escape.
    m_irrlicht_window->grab();
    if (irr::gui::IGUIButton* close_button = m_irrlicht_window->getCloseButton())
        close_button->setVisible(false);
}

void ModalDialog::closeWindow()
{
    if (m_irrlicht_window == nullptr)
        return;
    m_irrlicht_window->remove();
    m_irrlicht_window->drop();
    m_irrlicht_window = nullptr;
}

void ModalDialog::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (Skin* skin = getSkin())
    {
        skin->m_dialog = false;
        skin->m_dialog_size = 0.0f;
    }
    // The window itself goes when the dialog is deleted: until then the code of a dialog closed
    // from its own event may still use its widgets. Hidden, it is neither drawn nor hovered.
    if (m_irrlicht_window)
    {
        if (irr::gui::IGUIEnvironment* env = environment())
            env->removeFocus(m_irrlicht_window);
        m_irrlicht_window->setVisible(false);
    }
    if (modalWindow == this)
        modalWindow = nullptr;
    if (g_focus_owner == this)
    {
        g_focus_owner = nullptr;
        giveFocusBack(this);
    }
    if (irr_driver)
    {
        if (pointer_was_shown)
            irr_driver->showPointer();
        else
            irr_driver->hidePointer();
    }
    if (input_manager)
        input_manager->setMode(m_previous_mode);
}

ModalDialog::~ModalDialog()
{
    close();
    closeWindow();
    elementsWereDeleted();
    // The container deletes the widgets.
}

void ModalDialog::loadFromFile(const char* xml_file)
{
    const std::string path = file_manager ? file_manager->getGUIDir() + (xml_file ? xml_file : "") : "";
    irr::io::IXMLReader* xml = file_manager ? file_manager->createXMLReader(path) : nullptr;
    if (xml == nullptr)
    {
        std::fprintf(stderr, "Cannot open file %s\n", xml_file ? xml_file : "");
        return;
    }
    Screen::parseScreenFileDiv(xml, m_widgets, m_irrlicht_window);
    xml->drop();
    loadedFromFile();
    LayoutManager::calculateLayout(m_widgets, this);
    beforeAddingWidgets();
    addWidgetsRecursively(m_widgets);
    init();
}

void ModalDialog::clearWindow()
{
    for (unsigned int i = 0; i < m_widgets.size(); i++)
    {
        if (irr::gui::IGUIElement* element = m_widgets[i]->getIrrlichtElement())
            element->remove();
    }
    elementsWereDeleted();
    m_widgets.deleteAll();
    closeWindow();
    openWindow();
    m_first_widget = nullptr;
    m_last_widget = nullptr;
}

void ModalDialog::escapePressed()
{
    if (modalWindow == this)
        dismiss();
}

bool ModalDialog::isADialogActive()
{
    return modalWindow != nullptr;
}

ModalDialog* ModalDialog::getCurrent()
{
    return modalWindow;
}

void ModalDialog::dismiss()
{
    ModalDialog* dialog = modalWindow;
    if (dialog == nullptr)
        return;
    dialog->close();
    modalWindow = nullptr;
    closeAndDelete(dialog);
}

void ModalDialog::onEnterPressed()
{
    if (modalWindow)
        modalWindow->onEnterPressedInternal();
}
} // namespace GUIEngine
