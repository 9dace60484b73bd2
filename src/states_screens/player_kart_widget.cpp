// PlayerKartWidget: one joined player's panel on the kart selection screen (name, kart view, kart
// name), with the name spinner, the focus dispatcher and the kart ribbon's hover listener.
#include "states_screens/player_kart_widget.hpp"

#include "audio/sfx_manager.hpp"
#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/layout_manager.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/model_view_widget.hpp"
#include "input/input_device.hpp"
#include "io/file_manager.hpp"
#include "items/item.hpp"
#include "items/item_manager.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "states_screens/kart_selection.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

using namespace GUIEngine;
using namespace KartSelectionRules;

// ---------------------------------------------------------------------------------------------
PlayerNameSpinner::PlayerNameSpinner(KartSelectionScreen* /*screen*/, int player_id)
    : SpinnerWidget(false), m_player_id(player_id)
{
}

PlayerNameSpinner::~PlayerNameSpinner()
{
    // The engine removes the image with the spinner's element.
    m_red_mark_widget = nullptr;
}

void PlayerNameSpinner::markAsIncorrect()
{
    if (m_incorrect)
        return;
    m_incorrect = true;
    if (!m_element || !irr_driver || !file_manager)
        return;
    irr::video::ITexture* texture = irr_driver->getTexture(file_manager->getTextureFile("red_mark.png"));
    const int w = m_w, h = m_h;
    irr::core::recti place(w - 2 * h, 0, w - h, h);
    m_red_mark_widget = GUIEngine::getGUIEnv()->addImage(place, m_element, -1, nullptr, true);
    m_red_mark_widget->setImage(texture);
    m_red_mark_widget->setScaleImage(true);
    m_red_mark_widget->setTabStop(false);
    m_red_mark_widget->setUseAlphaChannel(true);
}

bool PlayerNameSpinner::hasDeviceIcon() const
{
    return (m_badges & (BADGE_KEYBOARD | BADGE_GAMEPAD)) != 0;
}

int PlayerNameSpinner::getNameRoom() const
{
    // Both device images are square, and the skin draws a badge as high as a spinner of up to
    // 50 pixels (lower on a higher one): the icon is at most as wide as the spinner is high.
    return m_w - 2 * m_h - (hasDeviceIcon() ? m_h : 0);
}

void PlayerNameSpinner::placeBody()
{
    if (m_children.size() < 3 || !hasDeviceIcon())
        return;
    if (irr::gui::IGUIElement* body = m_children.get(1)->getIrrlichtElement())
        body->setRelativePosition(irr::core::recti(2 * m_h, 0, std::max(2 * m_h, m_w - m_h), m_h));
}

void PlayerNameSpinner::add()
{
    SpinnerWidget::add();
    placeBody();
}

void PlayerNameSpinner::move(const int x, const int y, const int w, const int h)
{
    SpinnerWidget::move(x, y, w, h);
    placeBody();
}

void PlayerNameSpinner::markAsCorrect()
{
    if (!m_incorrect)
        return;
    if (m_red_mark_widget)
        m_red_mark_widget->remove();
    m_red_mark_widget = nullptr;
    m_incorrect = false;
}

// ---------------------------------------------------------------------------------------------
namespace
{
irr::core::stringw profileName(StateManager::ActivePlayer* player)
{
    PlayerProfile* p = player ? player->getProfile() : nullptr;
    return p ? p->getName() : irr::core::stringw();
}

std::string idText(const char* format, int id)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), format, id);
    return buffer;
}
} // namespace

PlayerKartWidget::PlayerKartWidget(KartSelectionScreen* parent, StateManager::ActivePlayer* associated_player,
                                   const Rect& area, int player_id, const std::string& kart_group,
                                   int irrlicht_widget_id)
    : Widget(WT_DIV), m_slide(area), m_irrlicht_widget_id(irrlicht_widget_id),
      m_associated_player(associated_player), m_player_id(player_id), m_parent_screen(parent)
{
    m_properties[PROP_ID] = idText("@p%i", player_id);
    setSize(area);

    m_player_ident_spinner = new PlayerNameSpinner(parent, player_id);
    m_player_ident_spinner->m_x = m_layout.name.x;
    m_player_ident_spinner->m_y = m_layout.name.y;
    m_player_ident_spinner->m_w = m_layout.name.w;
    m_player_ident_spinner->m_h = m_layout.name.h;
    if (parent->m_multiplayer && associated_player && associated_player->getDevice())
    {
        const InputDevice* device = associated_player->getDevice();
        if (device->getKind() == DK_KEYBOARD)
            m_player_ident_spinner->m_badges = BADGE_KEYBOARD;
        else if (device->getKind() == DK_GAMEPAD)
            m_player_ident_spinner->m_badges = BADGE_GAMEPAD;
    }
    if (irrlicht_widget_id == -1)
    {
        // The spinner's own id is not in the screen's tab order: up and down go on from the focus
        // dispatcher's place, right after the kart ribbon. Up thus reaches the karts (from the
        // spinner's own id it found nothing and wrapped round to the group tabs, where a player
        // other than the first sees no focus).
        m_player_ident_spinner->m_tab_down_root = g_root_id;
        m_player_ident_spinner->m_tab_up_root = g_root_id;
    }
    m_spinner_id = idText("@p%i_spinner", player_id);
    m_player_ident_spinner->m_properties[PROP_ID] = m_spinner_id;
    m_player_ident_spinner->m_properties[PROP_MIN_VALUE] = "0";
    if (parent->m_multiplayer)
    {
        m_player_ident_spinner->m_properties[PROP_MAX_VALUE] =
            std::to_string((int)UserConfigParams::m_all_players.size() - 1);
        m_player_ident_spinner->m_properties[PROP_WRAP_AROUND] = "true";
    }
    else
    {
        m_player_ident_spinner->m_properties[PROP_MAX_VALUE] = "0";
    }
    m_children.push_back(m_player_ident_spinner);

    m_model_view = new ModelViewWidget();
    m_model_view->m_x = m_layout.model.x;
    m_model_view->m_y = m_layout.model.y;
    m_model_view->m_w = m_layout.model.w;
    m_model_view->m_h = m_layout.model.h;
    m_model_view->m_properties[PROP_ID] = idText("@p%i_model", player_id);
    m_children.push_back(m_model_view);

    // The remembered kart, else the default kart, else the first of the group, else any kart.
    const KartProperties* kp = nullptr;
    if (kart_properties_manager)
    {
        const std::string wanted = kartIdentOfItem(UserConfigParams::m_default_kart);
        kp = kart_properties_manager->getKart(wanted);
        if (!kp)
            kp = kart_properties_manager->getKart("pim");
        if (!kp)
        {
            const int id = kart_properties_manager->getKartByGroup(kart_group, 0);
            kp = id >= 0 ? kart_properties_manager->getKartById(id) : nullptr;
        }
        if (!kp)
            kp = kart_properties_manager->getKartById(0);
    }
    if (!kp)
    {
        std::cerr << "[KartSelectionScreen] WARNING: Can't find default kart '"
                  << std::string(UserConfigParams::m_default_kart) << "' nor any other kart.\n";
        std::exit(-1);
    }
    m_kart_internal_name = kartItemCode(kp->getIdent());
    showKartModel(kp);
    m_model_view->setRotateContinuously(35.0f);

    m_kart_name = new LabelWidget(false, false);
    m_kart_name->setText(_(kp->getName()), false);
    m_kart_name->m_properties[PROP_TEXT_ALIGN] = "center";
    m_kart_name->m_properties[PROP_ID] = idText("@p%i_kartname", player_id);
    m_kart_name->m_x = m_layout.kart_name.x;
    m_kart_name->m_y = m_layout.kart_name.y;
    m_kart_name->m_w = m_layout.kart_name.w;
    m_kart_name->m_h = m_layout.kart_name.h;
    m_children.push_back(m_kart_name);
}

PlayerKartWidget::~PlayerKartWidget()
{
    if (m_player_id >= 0 && m_player_id < MAX_PLAYER_COUNT)
    {
        for (unsigned int i = 0; i < m_children.size(); i++)
            if (m_children[i]->isFocusedForPlayer(m_player_id))
                m_children[i]->unsetFocusForPlayer(m_player_id);
    }
    if (m_player_ident_spinner)
    {
        m_player_ident_spinner->setConfirmListener(nullptr);
        if (m_player_ident_spinner->getIrrlichtElement())
            m_player_ident_spinner->getIrrlichtElement()->remove();
        m_player_ident_spinner->elementRemoved();
    }
    if (m_model_view && m_model_view->getIrrlichtElement())
    {
        m_model_view->getIrrlichtElement()->remove();
        m_model_view->elementRemoved();
    }
    if (m_kart_name && m_kart_name->getIrrlichtElement())
    {
        m_kart_name->getIrrlichtElement()->remove();
        m_kart_name->elementRemoved();
    }
    if (m_ready_text)
        m_ready_text->remove();
    if (m_parent_screen)
        m_parent_screen->manualRemoveWidget(this);
    // The base destructor deletes the children.
}

void PlayerKartWidget::setSize(const Rect& r)
{
    m_x = r.x;
    m_y = r.y;
    m_w = r.w;
    m_h = r.h;
    m_layout = panelLayout(r, GUIEngine::getFont() ? GUIEngine::getFontHeight() : 0);
}

void PlayerKartWidget::setPlayerID(int id)
{
    m_player_id = id;
    if (m_player_ident_spinner)
        m_player_ident_spinner->setID(id);
}

void PlayerKartWidget::showKartModel(const KartProperties* kp)
{
    KartModel* model = kp->getMasterKartModel();
    if (!model)
        return;
    m_model_view->clearModels();
    m_model_view->addModel(model->getMesh(), Vec3(0, 0, 0), Vec3(35, 35, 35),
                           model->getAnimationFrame(KartModel::FRAME_STRAIGHT));
    for (int i = 0; i < 4; i++)
        m_model_view->addModel(model->getWheelModel(i), model->getWheelGraphicsPosition(i));
    for (const SpeedWeightedObject& o : model->getSpeedWeightedObjects())
        m_model_view->addModel(o.m_model, o.m_position);
}

void PlayerKartWidget::add()
{
    m_player_ident_spinner->m_reserved_id =
        m_irrlicht_widget_id == -1 ? Widget::getNewNoFocusID() : m_irrlicht_widget_id;
    m_player_ident_spinner->add();
    if (m_player_ident_spinner->getIrrlichtElement())
        m_player_ident_spinner->getIrrlichtElement()->setTabStop(false);
    m_player_ident_spinner->setConfirmListener(this);

    m_model_view->add();
    m_kart_name->add();
    m_model_view->update(0);

    fillNameLabels();
    if (m_parent_screen->m_multiplayer)
    {
        const PlayerProfile* own = m_associated_player ? m_associated_player->getProfile() : nullptr;
        for (unsigned int i = 0; i < UserConfigParams::m_all_players.size(); i++)
            if (UserConfigParams::m_all_players[i] == own)
                m_player_ident_spinner->setValue((int)i);
    }
    else
    {
        m_player_ident_spinner->setValue(0);
        m_player_ident_spinner->setVisible(false);
    }
}

void PlayerKartWidget::fillNameLabels()
{
    PlayerNameSpinner* spinner = m_player_ident_spinner;
    if (!spinner)
        return;
    irr::gui::IGUIFont* font = GUIEngine::getFont();
    const int room = spinner->getNameRoom();
    m_label_room = room;
    // A name is shortened in reading order, then put in display order: the labels show the names
    // as they read (a right-to-left name reads right to left), so a label no longer spells its
    // profile's name, and the spinner's value is the profile's place in the list.
    auto shown = [font, room](const irr::core::stringw& name) {
        if (!font)
            return TranslationCalls::reorder(name);
        const std::wstring fitted = shortenToFit(name.c_str(), [font, room](const std::wstring& text) {
            return (int)font->getDimension(text.c_str()).Width <= room;
        });
        return TranslationCalls::reorder(irr::core::stringw(fitted.c_str()));
    };
    const int value = spinner->getValue();
    spinner->clearLabels();
    if (m_parent_screen->m_multiplayer)
    {
        for (unsigned int i = 0; i < UserConfigParams::m_all_players.size(); i++)
            spinner->addLabel(shown(UserConfigParams::m_all_players[i]->getName()));
    }
    else
    {
        spinner->addLabel(shown(profileName(m_associated_player)));
    }
    if (value >= 0 && value < (int)spinner->getLabels().size())
        spinner->setValue(value);
}

void PlayerKartWidget::fillReadyText()
{
    if (!m_ready_text)
        return;
    const Rect r = m_layout.ready;
    m_ready_width = r.w;
    irr::gui::IGUIFont* font = GUIEngine::getFont();
    // The profile's name as it is spelt, not the spinner's label (already in display order): the
    // line is put in display order once, line by line, as the static text breaks it, and reads
    // in its language's order, also with a left-to-right name in a right-to-left line.
    auto line = [](const std::wstring& name) {
        // I18N: kart selection; %s is the name of a player who has chosen a kart
        return _LTR("%s is ready", irr::core::stringw(name.c_str()));
    };
    if (!font)
    {
        m_ready_text->setText(TranslationCalls::reorder(line(profileName(m_associated_player).c_str())).c_str());
        return;
    }
    const int line_height = (int)font->getDimension(L"X").Height;
    const int max_lines = std::max(1, line_height > 0 ? r.h / line_height : 1);
    auto fits = [&](const std::wstring& name) {
        const irr::core::stringw shown = LayoutManager::wrapForDisplay(font, line(name), r.w);
        int lines = 0;
        irr::u32 start = 0;
        for (irr::u32 i = 0; i <= shown.size(); i++)
        {
            if (i < shown.size() && shown[i] != L'\n')
                continue;
            lines++;
            if ((int)font->getDimension(shown.subString(start, i - start).c_str()).Width > r.w)
                return false;
            start = i + 1;
        }
        return lines <= max_lines;
    };
    const std::wstring name = shortenToFit(profileName(m_associated_player).c_str(), fits);
    m_ready_text->setText(LayoutManager::wrapForDisplay(font, line(name), r.w).c_str());
}

void PlayerKartWidget::move(const int x, const int y, const int w, const int h)
{
    m_slide.moveTo(Rect{x, y, w, h});
}

namespace
{
void placeWidget(Widget* w, const Rect& r)
{
    // The widget's own move: a spinner places its arrows and body anew in its new width.
    w->move(r.x, r.y, r.w, r.h);
}
} // namespace

void PlayerKartWidget::onUpdate(float dt)
{
    if (!m_slide.step(dt))
        return;
    setSize(m_slide.current());
    if (m_player_ident_spinner)
    {
        placeWidget(m_player_ident_spinner, m_layout.name);
        if (m_player_ident_spinner->getNameRoom() != m_label_room)
            fillNameLabels();
    }
    if (m_ready_text)
    {
        const Rect& r = m_layout.ready;
        m_ready_text->setRelativePosition(irr::core::recti(r.x, r.y, r.x + r.w, r.y + r.h));
        if (r.w != m_ready_width)
            fillReadyText();
    }
    placeWidget(m_model_view, m_layout.model);
    placeWidget(m_kart_name, m_layout.kart_name);
    if (m_not_updated_yet)
    {
        // The view's picture was made for the start size: rebuild it for the new one at once, so
        // that no frame draws the picture of the provider just dropped.
        m_model_view->clearRttProvider();
        m_model_view->update(0);
        m_not_updated_yet = false;
    }
}

void PlayerKartWidget::markAsReady()
{
    if (m_ready)
        return;
    m_ready = true;

    // The line takes the spinner's place and the band above it, room for two lines.
    const Rect r = m_layout.ready;
    if (GUIEngine::getGUIEnv())
    {
        m_ready_text = GUIEngine::getGUIEnv()->addStaticText(L"", irr::core::recti(r.x, r.y, r.x + r.w, r.y + r.h),
                                                             false, true, nullptr, -1, false);
        m_ready_text->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
        // Its lines come in display order: the element keeps them as they are.
        m_ready_text->setRightToLeft(false);
        fillReadyText();
    }

    m_children.remove(m_player_ident_spinner);
    m_player_ident_spinner->setConfirmListener(nullptr);
    if (m_player_ident_spinner->getIrrlichtElement())
        m_player_ident_spinner->getIrrlichtElement()->remove();
    m_player_ident_spinner->elementRemoved();
    delete m_player_ident_spinner;
    m_player_ident_spinner = nullptr;

    if (sfx_manager)
        sfx_manager->quickSound("wee");
    m_model_view->setRotateTo(30.0f, 1.0f);
    m_model_view->m_badges |= BADGE_CHECK;
}

EventPropagation PlayerKartWidget::transmitEvent(Widget* /*w*/, const std::string& originator, const int /*player_id*/)
{
    if (m_ready)
        return EVENT_LET;
    if (originator == m_spinner_id && m_player_ident_spinner)
    {
        if (UserConfigParams::logGUI())
            std::cout << "[KartSelectionScreen] Identity changed for player " << m_player_id << " : "
                      << irr::core::stringc(m_player_ident_spinner->getStringValue().c_str()).c_str() << std::endl;
        const int index = m_player_ident_spinner->getValue();
        if (m_parent_screen->m_multiplayer && m_associated_player && index >= 0 &&
            index < (int)UserConfigParams::m_all_players.size())
            m_associated_player->setPlayerProfile(UserConfigParams::m_all_players[index]);
    }
    return EVENT_LET;
}

EventPropagation PlayerKartWidget::onSpinnerConfirmed()
{
    KartSelectionScreen::getInstance()->playerConfirm(m_player_id);
    return EVENT_BLOCK;
}

void PlayerKartWidget::showSelection(const std::string& code, const irr::core::stringw& display_name)
{
    if (isRandomItem(code))
    {
        m_model_view->clearModels();
        m_model_view->addModel(ItemManager::hasLoadedMeshes() ? ItemManager::getItemModel(Item::ITEM_BONUS_BOX)
                                                              : nullptr,
                               Vec3(0, -12, 0), Vec3(35, 35, 35));
        m_model_view->update(0);
        m_kart_name->setText(_("Random Kart"), false);
    }
    else if (isLockedItem(code))
    {
        m_model_view->clearModels();
        if (irr_driver && file_manager)
            m_model_view->addModel(irr_driver->getMesh(file_manager->getDataDir() + "models/chest.b3d"),
                                   Vec3(0, 0, 0), Vec3(15, 15, 15), 20);
        m_model_view->update(0);
        if (m_parent_screen->m_multiplayer)
            m_kart_name->setText(_("Locked"), false);
        else
            m_kart_name->setText(_("Locked : solve active challenges to gain access to more!"), false);
    }
    else
    {
        const KartProperties* kp =
            kart_properties_manager ? kart_properties_manager->getKart(kartIdentOfItem(code)) : nullptr;
        if (kp)
        {
            showKartModel(kp);
            m_model_view->update(0);
            m_kart_name->setText(display_name, false);
        }
        else
        {
            std::cerr << "[KartSelectionScreen] WARNING: could not find a kart named '" << code << "'\n";
        }
    }
    m_kart_internal_name = code;
}

bool sameKart(const PlayerKartWidget& a, const PlayerKartWidget& b)
{
    return KartSelectionRules::sameKart(a.getKartInternalName(), b.getKartInternalName());
}

// ---------------------------------------------------------------------------------------------
FocusDispatcher::FocusDispatcher(KartSelectionScreen* parent) : Widget(WT_BUTTON), m_parent(parent)
{
    m_x = 0;
    m_y = 0;
    m_w = 1;
    m_h = 1;
    m_supports_multiplayer = true;
}

void FocusDispatcher::setRootID(int id)
{
    m_reserved_id = id;
    if (m_element)
        m_element->setID(id);
    m_is_initialised = true;
}

void FocusDispatcher::add()
{
    if (!GUIEngine::getGUIEnv())
        return;
    irr::gui::IGUIButton* button = GUIEngine::getGUIEnv()->addButton(
        irr::core::recti(m_x, m_y, m_x + m_w, m_y + m_h), nullptr, m_reserved_id, L"Dispatcher", L"");
    m_id = button->getID();
    button->setTabStop(true);
    button->setTabGroup(false);
    button->setTabOrder(m_id);
    button->setVisible(false);
    m_element = button;
}

EventPropagation FocusDispatcher::focused(const int player_id)
{
    if (!m_is_initialised)
        return EVENT_LET;
    if (UserConfigParams::logGUI())
        std::cout << "[KartSelectionScreen] FocusDispatcher focused by player " << player_id << std::endl;
    for (unsigned int i = 0; i < m_parent->m_kart_widgets.size(); i++)
    {
        PlayerKartWidget* w = m_parent->m_kart_widgets[i];
        if (w->getPlayerID() != player_id)
            continue;
        if (!w->isReady() && w->getPlayerIDSpinner())
            w->getPlayerIDSpinner()->setFocusForPlayer(player_id);
        return EVENT_BLOCK;
    }
    return EVENT_LET;
}

// ---------------------------------------------------------------------------------------------
void KartHoverListener::onSelectionChanged(DynamicRibbonWidget* ribbon, const std::string& selection_id,
                                           const irr::core::stringw& selection_name, const int player_id)
{
    if (player_id < 0 || player_id >= (int)m_parent->m_kart_widgets.size())
        return;
    PlayerKartWidget* w = m_parent->m_kart_widgets[player_id];
    if (w->isReady())
    {
        // A confirmed choice cannot change: the cursor goes back to it.
        if (selection_id != w->getKartInternalName())
            ribbon->setSelection(w->getKartInternalName(), player_id, true);
        return;
    }
    w->showSelection(selection_id, selection_name);
    m_parent->validateKartChoices();
}
