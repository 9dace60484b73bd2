// AddonsScreen: listing, filtering and sorting the add-ons, and waiting for a reload.
#include "states_screens/addons_screen.hpp"

#include "addons/addon.hpp"
#include "addons/addons_manager.hpp"
#include "addons/inetwork_http.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/qvr_modified_sprite_bank.hpp"
#include "guiengine/scalable_font.hpp"
#include "guiengine/widgets/list_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "guiengine/widgets/text_box_widget.hpp"
#include "io/file_manager.hpp"
#include "states_screens/dialogs/addons_loading.hpp"
#include "states_screens/dialogs/message_dialog.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sstream>

using namespace GUIEngine;
using namespace AddonsScreenRules;

namespace
{
// Shows the add-ons of one type as a filtered, sorted list and opens a dialog for the chosen row.
// loadedFromFile() builds the icon bank, init() resets the filters and the sort order, and
// loadList() then rebuilds the rows from the manager's records; tab, column and search events come
// back to loadList(). A reload sets m_reloading, which onUpdate() polls until the manager reports
// an error or is ready. The records are shared with the download thread, so they are read under
// their lock.
irr::core::stringw widen(const std::string& s)
{
    irr::core::stringw out;
    for (const char c : s)
        out += (wchar_t)(unsigned char)c;
    return out;
}

irr::gui::ScalableFont* normalFont()
{
    // Null when the engine has no font or one of another class, so callers test the result before
    // setting a tab stop.
    return dynamic_cast<irr::gui::ScalableFont*>(GUIEngine::getFont());
}

int textWidth(const irr::core::stringw& text)
{
    irr::gui::IGUIFont* font = GUIEngine::getFont();
    // Without a font each text measures 0, so rowLabel() cuts nothing as long as the width is not
    // negative.
    return font ? (int)font->getDimension(text.c_str()).Width : 0;
}
} // namespace

AddonsScreen::AddonsScreen() : Screen("addons_screen.qvrgui", true) {}

AddonsScreen::~AddonsScreen()
{
    // unloaded() sets the pointer to null after its own drop, so the reference is not released
    // twice.
    if (m_icon_bank)
        m_icon_bank->drop();
}

// ----------------------------------------------------------------------------
void AddonsScreen::loadedFromFile()
{
    // The order matters: the loop below ties positions 0, 1, 4 and 5 to the icon members.
    static const char* const ICONS[] = {"package.png",          "no-package.png", "package-featured.png",
                                        "no-package-featured.png", "loading.png",  "package-update.png"};
    // The bank is reference counted: the list box keeps its own reference while it shows it.
    if (m_icon_bank)
        m_icon_bank->drop();
    m_icon_bank = new irr::gui::QVRModifiedSpriteBank(GUIEngine::getGUIEnv());
    for (int i = 0; i < 6; i++)
    {
        irr::video::ITexture* t =
            irr_driver ? irr_driver->getTexture(file_manager->getGUIDir() + "/" + ICONS[i], false, false, true)
                       : nullptr;
        // A texture that did not load gives -1, the same value the spacer row uses for having no
        // icon.
        const int index = t ? m_icon_bank->addTextureAsSprite(t) : -1;
        if (i == 0)
            m_icon_installed = index;
        else if (i == 1)
            m_icon_not_installed = index;
        else if (i == 4)
            m_icon_loading = index;
        else if (i == 5)
            m_icon_update = index;
    }
    if (ListWidget* list = getWidget<ListWidget>("list_addons"))
        list->setColumnListener(this);
}

void AddonsScreen::unloaded()
{
    if (m_icon_bank)
        m_icon_bank->drop();
    m_icon_bank = nullptr;
}

// ----------------------------------------------------------------------------
void AddonsScreen::beforeAddingWidget()
{
    if (ListWidget* list = getWidget<ListWidget>("list_addons"))
    {
        // The columns are added anew on each call, so the old ones must go first or they would
        // pile up.
        list->clearColumns();
        list->addColumn(_("Add-on name"), 2);
        list->addColumn(_("Updated date"), 1);
    }
    if (SpinnerWidget* date = getWidget<SpinnerWidget>("filter_date"))
    {
        date->m_properties[PROP_MIN_VALUE] = "0";
        // The spinner's value is used as an index into dateFilters(), so the maximum is the last
        // index, not the count.
        date->m_properties[PROP_MAX_VALUE] = StringUtils::toString(dateFilters().size() - 1);
        date->clearLabels();
        for (const DateFilter& f : dateFilters())
            date->addLabel(_(f.label));
    }
    if (SpinnerWidget* rating = getWidget<SpinnerWidget>("filter_rating"))
    {
        rating->m_properties[PROP_MIN_VALUE] = "0";
        rating->m_properties[PROP_MAX_VALUE] = "6";
        rating->clearLabels();
        for (int i = 0; i <= 6; i++)
        {
            std::ostringstream text;
            // The labels run from 0 to 3 in half steps. loadList() uses the same factor, so value
            // 5 is shown as 2.5 and filters at 2.5; change both together.
            text << i * 0.5;
            rating->addLabel(widen(text.str()));
        }
    }
}

// ----------------------------------------------------------------------------
void AddonsScreen::init()
{
    Screen::init();
    m_reloading = false;
    m_sort = SortState();
    // The tabs stay off until loadList() has filled the list and activates them again.
    if (RibbonWidget* category = getWidget<RibbonWidget>("category"))
        category->setDeactivated();
    // The tab stop belongs to the shared engine font, so tearDown() must set it back to 0.5 for
    // other screens. Two thirds matches the 2 to 1 column widths.
    if (irr::gui::ScalableFont* font = normalFont())
        font->setTabStop(0.66f);
    if (UserConfigParams::logAddons())
        printf("[addons] Using directory <%s>\n", file_manager->getAddonsDir().c_str());

    m_icon_height = getHeight() * 0.125f;
    // The scale is relative to 128 pixels: a screen 1024 high gives icons of 128 and scale 1,
    // while 1080 gives 135 and about 1.05.
    if (m_icon_bank)
        m_icon_bank->setScale(m_icon_height / 128.0f);
    if (ListWidget* list = getWidget<ListWidget>("list_addons"))
        list->setIcons(m_icon_bank, (int)m_icon_height);

    m_type = "kart";
    if (Widget* reload = getWidget("reload"))
    {
        if (UserConfigParams::m_internet_status == 1)
            reload->setActivated();
        else
            reload->setDeactivated();
    }
    // The filters are cleared before loadList() at the end, because it reads its settings from
    // these widgets.
    if (TextBoxWidget* name = getWidget<TextBoxWidget>("filter_name"))
        name->setText(L"");
    if (SpinnerWidget* date = getWidget<SpinnerWidget>("filter_date"))
        date->setValue(0);
    if (SpinnerWidget* rating = getWidget<SpinnerWidget>("filter_rating"))
        rating->setValue(0);
    // This order is static, so a choice made on an earlier visit would otherwise outlive the reset
    // of m_sort.
    Addon::m_sort_order = Addon::SORT_DEFAULT;
    loadList();
}

void AddonsScreen::tearDown()
{
    if (irr::gui::ScalableFont* font = normalFont())
        font->setTabStop(0.5f);
}

// ----------------------------------------------------------------------------
irr::core::stringw AddonsScreen::rowLabel(const Addon& addon, int width, int cut) const
{
    const irr::core::stringw date = widen(addon.getDateAsString());
    irr::core::stringw first;
    // With a designer this stays empty and measures 0, so the cut below is passed over unless the
    // width is negative.
    if (addon.getDesigner().size() == 0)
        first = addon.getName() + L"\t" + date;
    if (textWidth(first) > width)
    {
        // The width can be negative when the icon takes more than the name column; an empty text
        // then ends here as bare dots.
        if (cut < 1 || first.size() == 0)
            return L"...";
        // The cut applies to name, tab and date together, so a row shortened here may lose its
        // date.
        return first.subString(0, std::min<int>(cut, (int)first.size())) + L"...";
    }
    irr::core::stringw label = addon.getDesigner().size() == 0
                                   ? addon.getName()
                                   // I18N: list of add-ons; the first %s is the add-on's name, the second its designer
                                   : _C("addons", "%s by %s", addon.getName(), addon.getDesigner());
    // A name and designer too wide for one line are split over two, and each line is then cut on
    // its own.
    if (textWidth(label) > width)
    {
        // I18N: list of add-ons, on two lines; the first %s is the add-on's name, the second its designer
        const irr::core::stringw two = _("%s\nby %s", addon.getName(), addon.getDesigner());
        label = L"";
        irr::gui::IGUIFont* font = GUIEngine::getFont();
        for (const irr::core::stringw& line : StringUtils::split(two, '\n'))
        {
            irr::core::stringw shown = line;
            if (textWidth(line) > width)
            {
                // Measuring to 14 pixels short of the width leaves room for the dots.
                int k = font ? font->getCharacterFromPos(line.c_str(), width - 14) : (int)line.size();
                // The font gives a negative index when no character lies at that point; the whole
                // line is then kept.
                if (k < 0 || k > (int)line.size())
                    k = (int)line.size();
                shown = (k < 1 || line.size() == 0) ? irr::core::stringw(L"...") : line.subString(0, k) + L"...";
            }
            if (label.size() > 0)
                label += L"\n";
            label += shown;
        }
    }
    // The date follows the last line of the label, after the tab that moves it to the second
    // column.
    return label + L"\t" + date;
}

// ----------------------------------------------------------------------------
void AddonsScreen::loadList()
{
    ListWidget* list = getWidget<ListWidget>("list_addons");
    if (list == nullptr || addons_manager == nullptr)
        return;
    Filter filter;
    filter.type = m_type;
    if (TextBoxWidget* name = getWidget<TextBoxWidget>("filter_name"))
        filter.words = name->getText();
    if (SpinnerWidget* date = getWidget<SpinnerWidget>("filter_date"))
        filter.date_index = date->getValue();
    if (SpinnerWidget* rating = getWidget<SpinnerWidget>("filter_rating"))
        filter.min_rating = rating->getValue() * 0.5f;
    filter.now = time(nullptr);
    filter.artist_debug = UserConfigParams::m_artist_debug_mode;
    filter.internet = UserConfigParams::m_internet_status == 1;
    filter.manager_error = addons_manager->hasError();

    // The download thread may rebuild the list: hold its lock while pointers into it are used.
    Synchronised<std::vector<Addon>>& records = addons_manager->getAddonsList();
    // No return may be added between here and the unlock, or the lock would stay held.
    records.lock();
    // These pointers lead into the shared records and are valid just while the lock is held.
    std::vector<const Addon*> shown;
    for (const Addon& addon : records.getData())
        if (isListed(addon, filter))
            shown.push_back(&addon);
    const bool descending = m_sort.descending;
    // The sort is stable, and descending order uses > instead of reversing the result, so equal
    // add-ons keep the manager's order both ways.
    std::stable_sort(shown.begin(), shown.end(),
                     [descending](const Addon* a, const Addon* b) { return descending ? *a > *b : *a < *b; });

    list->clear();
    // The name column's two thirds less the icon: a list 1500 wide with icons of 135 leaves 864
    // pixels.
    const int width = (int)(list->m_w * 0.6666f - m_icon_height);
    // The character limit grows with the screen: a width of 1920 gives 20 + 34 = 54.
    const int cut = 20 + (int)(getWidth() * 0.018);
    for (const Addon* addon : shown)
    {
        const int icon = rowIcon(*addon);
        // The add-on's id becomes the row's internal name, which eventCallback() reads back on a
        // click.
        list->addItem(addon->getId(), rowLabel(*addon, width, cut), icon);
        if (filter.artist_debug && !addon->testStatus(Addon::STATUS_APPROVED))
            list->markItemRed(list->getItemID(addon->getId()), true);
    }
    // The rows are built by now, and nothing below uses the record pointers.
    records.unlock();

    if (RibbonWidget* category = getWidget<RibbonWidget>("category"))
    {
        category->setActivated();
        category->select("tab_" + m_type, 0);
    }
}

void AddonsScreen::setLastSelected()
{
    // The index is -1 until a row has opened the add-on dialog. It is a row position, not an
    // add-on id.
    if (m_selected_index < 0)
        return;
    if (ListWidget* list = getWidget<ListWidget>("list_addons"))
    {
        list->setFocusForPlayer(0);
        list->setSelectionID(m_selected_index);
    }
}

void AddonsScreen::onColumnClicked(int column_id)
{
    const int order = clickColumn(m_sort, column_id);
    // A negative result leaves the sort order as it was; the list is rebuilt either way.
    if (order >= 0)
        Addon::m_sort_order = order;
    loadList();
}

// ----------------------------------------------------------------------------
void AddonsScreen::eventCallback(Widget* widget, const std::string& name, const int /*player_id*/)
{
    if (name == "back")
        StateManager::get()->escapePressed();
    else if (name == "category")
    {
        const std::string tab = static_cast<RibbonWidget*>(widget)->getSelectionIDString(0);
        if (tab == "tab_kart" || tab == "tab_track" || tab == "tab_arena")
        {
            // Dropping the four characters of "tab_" turns "tab_track" into "track"; loadList()
            // adds them again to select the tab.
            m_type = tab.substr(4);
            loadList();
        }
    }
    else if (name == "reload")
    {
        // A second click while a reload is pending must not queue another one.
        if (m_reloading || INetworkHttp::m_network_http == nullptr)
            return;
        m_reloading = true;
        INetworkHttp::m_network_http->insertReInit();
        if (ListWidget* list = getWidget<ListWidget>("list_addons"))
        {
            list->clear();
            list->addItem("spacer", L"", -1);
            list->addItem("loading", _("Please wait while addons are updated"), m_icon_loading);
        }
    }
    else if (name == "list_addons")
    {
        ListWidget* list = getWidget<ListWidget>("list_addons");
        const std::string id = list ? list->getSelectionInternalName() : "";
        if (id.empty() || addons_manager == nullptr)
            return;
        Synchronised<std::vector<Addon>>& records = addons_manager->getAddonsList();
        records.lock();
        // Rows such as "loading" have ids that need not name an add-on. The pointer is tested and
        // not kept, since it must not be used after the unlock; the dialog gets the id instead.
        const bool known = addons_manager->getAddon(id) != nullptr;
        records.unlock();
        if (!known)
            return;
        m_selected_index = list->getSelectionID();
        new AddonsLoading(0.8f, 0.8f, id);
    }
    else if (name == "filter_search")
        loadList();
}

void AddonsScreen::onUpdate(float /*dt*/)
{
    if (!m_reloading || addons_manager == nullptr)
        return;
    // Losing the connection is tested first, so the wait ends even if the manager reports neither
    // an error nor readiness.
    if (UserConfigParams::m_internet_status != 1)
    {
        loadList();
        m_reloading = false;
    }
    else if (addons_manager->hasError())
    {
        // The flag is cleared before the dialog opens, so later frames do not open another for the
        // same failure.
        m_reloading = false;
        new MessageDialog(_LTR("Sorry, an error occurred while contacting the add-ons website. Make sure you are "
                            "connected to the Internet and that Quavaro is not blocked by a firewall"));
        loadList();
    }
    else if (addons_manager->isReady())
    {
        m_reloading = false;
        loadList();
    }
}
