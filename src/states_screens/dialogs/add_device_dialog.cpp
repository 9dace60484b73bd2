// AddDeviceDialog: explains how gamepads appear and adds a keyboard configuration.
#include "states_screens/dialogs/add_device_dialog.hpp"

#include "guiengine/engine.hpp"
#include "guiengine/layout_manager.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "input/device_manager.hpp"
#include "input/input_manager.hpp"
#include "states_screens/options_screen_input.hpp"
#include "utils/translation.hpp"

namespace
{
int textWidth(const irr::core::stringw& text)
{
    irr::gui::IGUIFont* font = GUIEngine::getFont();
    return font ? (int)font->getDimension(text.c_str()).Width : 8 * (int)text.size();
}
} // namespace

AddDeviceDialog::AddDeviceDialog() : ModalDialog(0.9f, 0.8f)
{
    const int w = getArea().getWidth(), b = getArea().getHeight();
    const int h = GUIEngine::getFontHeight();

    // In reading order: the lines are put in display order below, once broken.
    irr::core::stringw info =
        _LTR("To add a new Gamepad/Joystick device, simply start Quavaro with it connected "
             "and it will appear in the list.");
    info += L"\n\n";
    info += _LTR(
        "To add a keyboard config, you can use the button below, HOWEVER please note that most keyboards "
        "only support a limited amount of simultaneous keypresses and are thus inappropriate for "
        "multiplayer gameplay. (You can, however, connect multiple keyboards to the computer. Remember "
        "that everyone still needs different keybindings in this case.)");
    if (irr::gui::IGUIEnvironment* env = GUIEngine::getGUIEnv())
    {
        const irr::core::recti box(15, 15, w - 15, b - 2 * h - 65);
        irr::gui::IGUIStaticText* text =
            env->addStaticText(L"", box, false, true, getIrrlichtElement(), -1, false);
        // Each paragraph broken into the box's width and its lines put in display order, top to
        // bottom: the engine breaks a right-to-left text from its end, which put the keyboard
        // paragraph above the gamepad one. The lines come in display order, so the element keeps
        // them as they are; the font sets them against the right edge in a right-to-left language.
        text->setRightToLeft(false);
        text->setText(
            GUIEngine::LayoutManager::wrapForDisplay(text->getActiveFont(), info, box.getWidth()).c_str());
        // In a small window the explanation's lines run below its box (and the box cuts them):
        // it takes the small font there.
        if (text->getTextHeight() > box.getHeight() && GUIEngine::getSmallFont())
        {
            text->setOverrideFont(GUIEngine::getSmallFont());
            text->setText(
                GUIEngine::LayoutManager::wrapForDisplay(GUIEngine::getSmallFont(), info, box.getWidth())
                    .c_str());
        }
    }

    int top = b - 2 * h - 50;
    for (const char* id : {"addkeyboard", "cancel"})
    {
        const irr::core::stringw label =
            std::string(id) == "addkeyboard" ? _("Add Keyboard Configuration") : _("Cancel");
        auto* button = new GUIEngine::ButtonWidget();
        button->m_properties[GUIEngine::PROP_ID] = id;
        button->setText(label);
        button->m_w = textWidth(label) + 40;
        button->m_h = h + 10;
        button->m_x = w / 2 - button->m_w / 2;
        button->m_y = top;
        button->setParent(getIrrlichtElement());
        m_widgets.push_back(button);
        button->add();
        top += h + 20;
    }
    if (GUIEngine::Widget* cancel = getWidget("cancel"))
        cancel->setFocusForPlayer(0);
}

AddDeviceDialog::~AddDeviceDialog() = default;

GUIEngine::EventPropagation AddDeviceDialog::processEvent(const std::string& event_source)
{
    if (event_source == "cancel")
    {
        ModalDialog::dismiss();
        return GUIEngine::EVENT_BLOCK;
    }
    if (event_source == "addkeyboard")
    {
        if (input_manager != nullptr && input_manager->getDeviceManager() != nullptr)
        {
            input_manager->getDeviceManager()->addEmptyKeyboard();
            input_manager->getDeviceManager()->serialize();
        }
        ModalDialog::dismiss();
        if (auto* list = dynamic_cast<OptionsScreenInput*>(GUIEngine::getCurrentScreen()))
            list->rebuildDeviceList();
        return GUIEngine::EVENT_BLOCK;
    }
    return GUIEngine::EVENT_LET;
}
