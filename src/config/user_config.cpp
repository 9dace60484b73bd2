// User settings: typed parameters, the catalogue of every setting, and the "config.xml" file.
#include "config/user_config.hpp"

#include "addons/inetwork_http.hpp"
#include "config/player_profile.hpp"
#include "config/settings_file.hpp"
#include "guiengine/message_queue.hpp"
#include "io/file_manager.hpp"
#include "io/safe_file_writer.hpp"
#include "io/xml_cut_short.hpp"
#include "io/xml_node.hpp"
#include "io/xml_writer.hpp"
#include "progression/saved_grand_prix.hpp"
#include "utils/log.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace
{
/**
 * The top-level entries in registration order. A function-local static so that it exists
 * before the first setting of any source file registers, and outlives the last one.
 */
std::vector<UserConfigParam*>& allParams()
{
    static std::vector<UserConfigParam*> all_params;
    return all_params;
}

/** One wide character per byte, without decoding (bytes above 127 keep their code). */
irr::core::stringw widen(const std::string& text)
{
    irr::core::stringw out;
    out.reserve(static_cast<irr::u32>(text.size() + 1));
    // The loop variable is unsigned on purpose: with a signed char, a byte such as 0xE9 would turn
    // negative and widen to a huge code instead of 233. A two-byte UTF-8 letter comes out as two
    // wide characters, so the result suits ASCII text and raw bytes, not display of decoded text.
    for (unsigned char c : text)
        out.append(static_cast<wchar_t>(c));
    return out;
}

/** Four spaces per level, plus the four of every entry (groups nest one level, so at most 12). */
const wchar_t* indent(int level)
{
    // The result points into the tail of this one literal, so nothing is allocated and callers
    // must not free it. Level 0 yields the last 4 spaces, level 1 the last 8 and level 2 the last
    // 12, each ended by the literal's own terminator.
    static const wchar_t spaces[] = L"                    ";
    const int count = 4 + 4 * (level < 0 ? 0 : level);
    // The terminator is not a space, hence the minus one.
    const int available = (int)(sizeof(spaces) / sizeof(spaces[0])) - 1;
    // A request longer than the literal is cut to the whole literal, so the pointer cannot move in
    // front of the array.
    return spaces + available - (count < available ? count : available);
}
} // namespace

// ============================================================================
// UserConfigParam
// ============================================================================
UserConfigParam::~UserConfigParam()
{
    std::vector<UserConfigParam*>& all = allParams();
    // Settings that belong to a group were not registered here, so the search may well find
    // nothing. Only this top-level list is cleaned: a group's own lists keep their pointers, so a
    // member has to live for as long as its group is read or written.
    auto it = std::find(all.begin(), all.end(), this);
    if (it != all.end())
        all.erase(it);
}

// A null comment leaves the text as it was, so constructors can hand on an optional comment
// without testing it. An empty text later makes the writers leave the XML comment out.
void UserConfigParam::setComment(const char* comment)
{
    if (comment != nullptr)
        m_comment = comment;
}

// The list stores the address of the object itself, so a registered setting must stay at that
// address until its destructor takes it out. saveConfig() and readSettings() walk this list, which
// makes the order of these calls the order in the file.
void UserConfigParam::registerTopLevel()
{
    allParams().push_back(this);
}

// Produces one attribute line inside a start tag that the calling group has left open. The value
// goes through toXmlText() and not toString(), because a quote or ampersand in a text value would
// otherwise end the attribute early or break the file.
void UserConfigParam::writeInner(XMLWriter& stream, int level) const
{
    stream << indent(level) << m_xml_name << L"=\"" << toXmlText() << L"\"\n";
}

// A setting outside any group becomes an element of its own, with its comment in front. The
// comment is written as it stands, unlike the value, so a comment text must not contain two
// hyphens in a row, which XML forbids inside comments.
void UserConfigParam::writeValueElement(XMLWriter& stream) const
{
    if (!m_comment.empty())
        stream << L"    <!-- " << m_comment << L" -->\n";
    stream << L"    <" << m_xml_name << L" value=\"" << toXmlText() << L"\" />\n\n";
}

// Gives null both for a null parent and for a parent without an element of this name. Callers take
// null as "not in the file" and leave the setting at its present value.
const XMLNode* UserConfigParam::findOwnChild(const XMLNode* node) const
{
    return node ? node->getNode(m_xml_name) : nullptr;
}

// ============================================================================
// GroupUserConfigParam
// ============================================================================
GroupUserConfigParam::GroupUserConfigParam(const char* name, const char* comment)
{
    m_xml_name = name;
    // Registration happens while the object is being built, so merely defining a group at
    // namespace scope puts it in the file.
    registerTopLevel();
    setComment(comment);
}

GroupUserConfigParam::GroupUserConfigParam(const char* name, GroupUserConfigParam* parent,
                                           const char* comment)
{
    m_xml_name = name;
    // Since `this` is a group pointer here, the overload that fills m_children is chosen; passed
    // as a plain UserConfigParam pointer it would land among the attributes. The group is not
    // registered at top level as well, or it would be written twice. The parent must already be
    // constructed.
    parent->addChild(this);
    setComment(comment);
}

// Writes the group in the order XML demands: one comment that gathers the texts of the group and
// its attributes, then the start tag with all attributes, then the child groups as nested
// elements. Child groups get no comment text of their own in the file.
void GroupUserConfigParam::write(XMLWriter& stream) const
{
    // One commented attribute is enough to need the comment block, even if the group itself has no
    // text. Without this test a group with no texts at all would get an empty comment.
    bool any_comment = !m_comment.empty();
    for (const UserConfigParam* attribute : m_attributes)
        any_comment = any_comment || !attribute->getComment().empty();

    if (any_comment)
    {
        stream << L"    <!-- " << m_comment;
        for (const UserConfigParam* attribute : m_attributes)
        {
            // Attributes without a text, such as "fullscreen" in the Video group, get no line in
            // the comment but are still written as attributes below.
            if (attribute->getComment().empty())
                continue;
            stream << L"\n             " << attribute->getName() << L" : "
                   << attribute->getComment();
        }
        stream << L" -->\n";
    }
    // The tag stays open here, because the attributes have to stand inside it; the closing bracket
    // follows after the loop.
    stream << L"    <" << m_xml_name << L"\n";
    for (const UserConfigParam* attribute : m_attributes)
        attribute->writeInner(stream, 1);
    stream << L"    >\n";
    for (const GroupUserConfigParam* child : m_children)
        child->writeInner(stream, 1);
    stream << L"    </" << m_xml_name << L">\n\n";
}

// For level 1 the element name is indented by 8 spaces and its attributes by 12. Children of this
// group are not visited, so a group nested any deeper would not reach the file.
void GroupUserConfigParam::writeInner(XMLWriter& stream, int level) const
{
    // Child groups are one empty element inside their parent; only one level of nesting.
    stream << indent(level) << L"<" << m_xml_name << L"\n";
    for (const UserConfigParam* attribute : m_attributes)
        attribute->writeInner(stream, level + 1);
    stream << indent(level) << L"/>\n";
}

// When the group's element is missing, all its attributes keep the values they have, which are the
// defaults on a first load. That is how a file from before a group existed still loads. Child
// groups are not read here.
void GroupUserConfigParam::findYourDataInAChildOf(const XMLNode* node)
{
    const XMLNode* child = findOwnChild(node);
    if (!child)
        return;
    for (UserConfigParam* attribute : m_attributes)
        attribute->findYourDataInAnAttributeOf(child);
}

void GroupUserConfigParam::findYourDataInAnAttributeOf(const XMLNode*)
{
    // A group is never an attribute; its owner reads child groups itself.
}

irr::core::stringw GroupUserConfigParam::toString() const
{
    return L"";
}

// Keeps the pointer without taking ownership. The position in the list is also the position of the
// attribute and of its comment line in the file.
void GroupUserConfigParam::addChild(UserConfigParam* child)
{
    m_attributes.push_back(child);
}

void GroupUserConfigParam::addChild(GroupUserConfigParam* child)
{
    m_children.push_back(child);
}

// Only forgets the child groups: it neither deletes them nor touches the attributes. Whoever
// created the children still has to free them.
void GroupUserConfigParam::clearChildren()
{
    m_children.clear();
}

// ============================================================================
// Value settings: how each kind reads and spells its value.
// ============================================================================
// ---- IntUserConfigParam ----
void IntUserConfigParam::readFrom(const XMLNode* node, const std::string& attribute)
{
    node->get(attribute, &m_value);
}

irr::core::stringw IntUserConfigParam::toString() const
{
    return irr::core::stringw(m_value);
}

// ---- TimeUserConfigParam ----
void TimeUserConfigParam::readFrom(const XMLNode* node, const std::string& attribute)
{
    // The read goes through a long long that starts with the current value, so the assignment
    // below changes nothing if the read stores nothing.
    long long value = m_value;
    node->get(attribute, &value);
    m_value = static_cast<long>(value);
}

irr::core::stringw TimeUserConfigParam::toString() const
{
    return widen(std::to_string(m_value));
}

// ---- BoolUserConfigParam ----
void BoolUserConfigParam::readFrom(const XMLNode* node, const std::string& attribute)
{
    // Only the exact words are accepted, unlike the lenient boolean read of data files.
    std::string text;
    // `text` starts empty, so a value that could not be read ends in the last branch just like
    // "1", "yes" or "True": a message is printed and the setting keeps its earlier value.
    node->get(attribute, &text);
    if (text == "true")
        m_value = true;
    else if (text == "false")
        m_value = false;
    else
        std::cerr << "Unknown value for " << m_xml_name << "; expected true or false\n";
}

// These must stay the exact words that readFrom() accepts, or a saved setting would be refused at
// the next start.
irr::core::stringw BoolUserConfigParam::toString() const
{
    return m_value ? L"true" : L"false";
}

// ---- FloatUserConfigParam ----
void FloatUserConfigParam::readFrom(const XMLNode* node, const std::string& attribute)
{
    node->get(attribute, &m_value);
}

irr::core::stringw FloatUserConfigParam::toString() const
{
    // "%0.6f" of the value widened to double, independent of the C locale.
    std::ostringstream out;
    // Without the classic locale, a global locale with a decimal comma would write 0.7 as
    // "0,700000", and large numbers could get grouping marks.
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(6);
    // The six decimals also round away float noise: 0.7f is about 0.699999988 as a double and is
    // written as "0.700000". Anything smaller than half a millionth is saved as zero.
    out << static_cast<double>(m_value);
    return widen(out.str());
}

// ---- StringUserConfigParam ----
void StringUserConfigParam::readFrom(const XMLNode* node, const std::string& attribute)
{
    node->get(attribute, &m_value);
}

irr::core::stringw StringUserConfigParam::toString() const
{
    return widen(m_value);
}

// Free text can hold quotes, ampersands or angle brackets, so it is escaped for the file only;
// toString() keeps returning the plain text for other uses. Numbers and booleans cannot contain
// such characters.
irr::core::stringw StringUserConfigParam::toXmlText() const
{
    return XMLWriter::escape(toString());
}

// ---- WStringUserConfigParam ----
void WStringUserConfigParam::readFrom(const XMLNode* node, const std::string& attribute)
{
    node->get(attribute, &m_value);
}

irr::core::stringw WStringUserConfigParam::toString() const
{
    return m_value;
}

// Same split as for narrow strings, but the text is already wide, so characters outside ASCII are
// passed on whole and not byte by byte.
irr::core::stringw WStringUserConfigParam::toXmlText() const
{
    return XMLWriter::escape(m_value);
}

// ============================================================================
// The catalogue. The order of definition is the order of the entries in "config.xml".
// ============================================================================
namespace UserConfigParams
{
// clang-format off
GroupUserConfigParam  m_audio_group("Audio", "Audio Settings");
// The first argument is the default, used until a file supplies something else. The group's
// address is handed to the constructor, and objects of one source file are constructed from top to
// bottom, so a group has to be defined above its settings. The quoted name is the key in the file:
// renaming it makes existing files lose that value.
BoolUserConfigParam   m_sfx(true, "sfx_on", &m_audio_group,
                            "Whether sound effects are enabled or not (true or false)");
BoolUserConfigParam   m_music(true, "music_on", &m_audio_group,
                              "Whether musics are enabled or not (true or false)");
FloatUserConfigParam  m_sfx_volume(1.0f, "sfx_volume", &m_audio_group,
                                   "Volume for sound effects, see openal AL_GAIN for interpretation");
FloatUserConfigParam  m_music_volume(0.7f, "music_volume", &m_audio_group,
                                     "Music volume from 0.0 to 1.0");

GroupUserConfigParam  m_race_setup_group("RaceSetup", "Race Setup Settings");
IntUserConfigParam    m_num_karts(4, "numkarts", &m_race_setup_group,
                                  "Default number of karts. -1 means use all");
IntUserConfigParam    m_num_laps(4, "numlaps", &m_race_setup_group, "Default number of laps.");
IntUserConfigParam    m_num_goals(3, "numgoals", &m_race_setup_group,
                                  "Default number of goals in soccer mode.");
IntUserConfigParam    m_difficulty(0, "difficulty", &m_race_setup_group,
                                   "Default race difficulty. 0=easy, 1=medium, 2=hard");
IntUserConfigParam    m_game_mode(0, "game_mode", &m_race_setup_group,
                                  "Game mode. 0=standard, 1=time trial, 2=follow the leader, 3=3 strikes");
// No group is given here, so this is a top-level entry with an element of its own, placed between
// the RaceSetup and WiiMote groups because of where it is defined.
StringUserConfigParam m_default_kart("pim", "kart",
                                     "Kart to select by default (the last used kart)");
StringUserConfigParam m_last_used_kart_group("all", "last_kart_group", "Last selected kart group");

GroupUserConfigParam  m_wiimote_group("WiiMote", "Settings for the wiimote");
FloatUserConfigParam  m_wiimote_raw_max(20.0f, "wiimote-raw-max", &m_wiimote_group,
                                        "At what raw input value maximum steering is reached (between 1 and 25).");
FloatUserConfigParam  m_wiimote_weight_linear(1.0f, "wiimote-weight-linear", &m_wiimote_group,
                                              "A weight applied to the linear component of mapping wiimote angle to steering angle");
FloatUserConfigParam  m_wiimote_weight_square(0.0f, "wiimote-weight-square", &m_wiimote_group,
                                              "A weight applied to the square component of mapping wiimote angle to steering angle");
FloatUserConfigParam  m_wiimote_weight_asin(0.0f, "wiimote-weight-asin", &m_wiimote_group,
                                            "A weight applied to the asin component of mapping wiimote angle to steering angle");
FloatUserConfigParam  m_wiimote_weight_sin(0.0f, "wiimote-weight-sin", &m_wiimote_group,
                                           "A weight applied to the sin component of mapping wiimote angle to steering angle");

GroupUserConfigParam  m_gp_start_order("GpStartOrder", "Order karts start in GP");
BoolUserConfigParam   m_gp_most_points_first(true, "most_points_first", &m_gp_start_order,
                                             "Starting order from most to least points (true) or other way around (false)");
BoolUserConfigParam   m_gp_player_last(false, "player_last", &m_gp_start_order,
                                       "Always put the player at the back or not (Bully mode).");

GroupUserConfigParam  m_video_group("Video", "Video Settings");
IntUserConfigParam    m_width(1024, "width", &m_video_group, "Screen/window width in pixels");
IntUserConfigParam    m_height(768, "height", &m_video_group, "Screen/window height in pixels");
BoolUserConfigParam   m_fullscreen(false, "fullscreen", &m_video_group);
IntUserConfigParam    m_prev_width(1024, "prev_width", &m_video_group, "Previous screen/window width");
IntUserConfigParam    m_prev_height(768, "prev_height", &m_video_group, "Previous screen/window height");
BoolUserConfigParam   m_prev_fullscreen(false, "prev_fullscreen", &m_video_group);
BoolUserConfigParam   m_remember_window_location(false, "remember_window_location", &m_video_group);
IntUserConfigParam    m_window_x(-1, "window_x", &m_video_group, "If remember_window_location is true");
IntUserConfigParam    m_window_y(-1, "window_y", &m_video_group, "If remember_window_location is true");
BoolUserConfigParam   m_display_fps(false, "show_fps", &m_video_group, "Display frame per seconds");
IntUserConfigParam    m_max_fps(120, "max_fps", &m_video_group, "Maximum fps, should be at least 60");

// The LAN client's default server is this machine itself.
StringUserConfigParam m_server_address("localhost", "server_adress",
                                       "Information about last server used");
IntUserConfigParam    m_server_port(2305, "server_port", "Information about last server used");

GroupUserConfigParam  m_graphics_quality("GFX", "Graphics Quality Settings");
BoolUserConfigParam   m_fbo(false, "fbo", &m_graphics_quality, "Use frame buffer objects (FBOs)");
BoolUserConfigParam   m_graphical_effects(true, "anim_gfx", &m_graphics_quality, "Scenery animations");
IntUserConfigParam    m_xmas_mode(0, "christmas-mode", &m_graphics_quality,
                                  "Christmas hats: 0 use calendar, 1 always on, 2 always off");
BoolUserConfigParam   m_weather_effects(true, "weather_gfx", &m_graphics_quality, "Weather effects");
IntUserConfigParam    m_show_steering_animations(2, "steering_animations", &m_graphics_quality,
                                                 "Whether to display kart animations (0=disabled for all; 1=enabled for humans, disabled for AIs; 2=enabled for all");
IntUserConfigParam    m_anisotropic(8, "anisotropic", &m_graphics_quality,
                                    "Quality of anisotropic filtering (usual values include 2-4-8-16; 0 to disable)");
BoolUserConfigParam   m_trilinear(true, "trilinear", &m_graphics_quality,
                                  "Whether trilinear filtering is allowed to be used (true or false)");
IntUserConfigParam    m_antialiasing(0, "antialiasing", &m_graphics_quality,
                                     "Whether antialiasing is enabled (0 = disabled, 1 = 2x, 2 = 4x, 3 = 8x");
BoolUserConfigParam   m_vsync(false, "vsync", &m_graphics_quality, "Whether vertical sync is enabled");
BoolUserConfigParam   m_pixel_shaders(true, "pixel_shaders", &m_graphics_quality,
                                      "Whether to enable pixel shaders (splatting, normal maps, ...)");
BoolUserConfigParam   m_postprocess_enabled(false, "postprocess_enabled", &m_graphics_quality,
                                            "Whether post-processing (motion blur...) should be enabled");

// These three have no comment text, so their elements appear in the file without an explanation in
// front.
BoolUserConfigParam   m_cache_overworld(true, "cache-overworld");
BoolUserConfigParam   m_minimal_race_gui(false, "minimal-race-gui");
BoolUserConfigParam   m_crashed(false, "crashed");
BoolUserConfigParam   m_log_errors_to_console(true, "log_errors", "Enable logging to console.");
IntUserConfigParam    m_reverse_look_threshold(0, "reverse_look_threshold",
                                               "If the kart is driving backwards faster than this value,\n"
                                               "switch automatically to reverse camera (set to 0 to disable).");
IntUserConfigParam    m_camera_style(0, "camera_style", "Camera Style");
StringUserConfigParam m_item_style("items", "item_style", "Name of the .items file to use.");
StringUserConfigParam m_last_track("sandmeadow", "last_track", "Name of the last track used.");
StringUserConfigParam m_last_used_track_group("all", "last_track_group", "Last selected track group");
StringUserConfigParam m_skin_file("Dodid.qvrskin", "skin_file", "Name of the skin to use");
WStringUserConfigParam m_default_player(L"", "default_player",
                                        "Which player to use by default (if empty, will prompt)");

GroupUserConfigParam  m_addon_group("AddonAndNews", "Addon and news related settings");
// Downloads fetch names relative to this address, after a "/". The project runs no public add-ons
// server yet, so the default is a reserved name that never resolves: no download can reach a host
// that nobody here controls. Installations point it at their server (or the news file replaces it).
StringUserConfigParam m_server_addons("http://addons.quavaro.invalid/dl/xml", "server_addons",
                                      &m_addon_group, "The server used for addon.");
TimeUserConfigParam   m_news_last_updated(0, "news_last_updated", &m_addon_group,
                                          "Time news was updated last.");
IntUserConfigParam    m_news_frequency(0, "news_frequency", &m_addon_group,
                                       "How often news should be updated.");
StringUserConfigParam m_display_count("", "news_display_count", &m_addon_group,
                                      "How often all news messages have been displayed");
IntUserConfigParam    m_last_important_message_id(-1, "last_important_message_id", &m_addon_group,
                                                  "Don't show important message with this or a lower id again");
IntUserConfigParam    m_internet_status(0, "enable_internet", &m_addon_group,
                                        "Status of internet: 0 user wasn't asked, 1: allowed, 2: not allowed");
TimeUserConfigParam   m_addons_last_updated(0, "addon_last_updated", &m_addon_group,
                                            "Time addon-list was updated last.");

StringUserConfigParam m_language("system", "language",
                                 "Which language to use (language code or 'system')");
BoolUserConfigParam   m_artist_debug_mode(false, "artist_debug_mode",
                                          "Whether to enable track debugging features");
// clang-format on

std::vector<std::string> m_blacklist_res;
// The list owns its profiles: readSettings() and the UserConfig destructor free them through
// deleteAll(). Code that only reorders the list has to take the pointers out without deleting
// them, as sortPlayers() does.
PtrVector<PlayerProfile, OWNING> m_all_players;
PtrVector<SavedGrandPrix, OWNING> m_saved_grand_prix_list;

// From here on these are plain variables and not settings. They are not registered, so they are
// neither read from nor written to the settings file and start with these values in each run.
int m_camera_debug = 0;
int m_track_debug = 0;
bool m_no_start_screen = false;
bool m_race_now = false;
bool m_ftl_debug = false;
bool m_slipstream_debug = false;
bool m_check_debug = false;
bool m_gamepad_debug = false;
bool m_gamepad_visualisation = false;
bool m_profiler_enabled = false;
bool m_hw_skinning_enabled = false;
bool m_physics_debug = false;
bool m_rendering_debug = false;
bool m_material_debug = false;
bool m_tutorial_debug = false;
bool m_wiimote_debug = false;

// A set of log bits joined by applyDebugSwitch(); zero means that no debug category was asked for.
int m_verbosity = 0;

// Compares the whole argument with a fixed table, so "--debug=GUI" or "--debug=gui,misc" does not
// match. On a match the category is switched on and true is returned; otherwise m_verbosity stays
// as it was and false tells the caller that the argument was not one of these.
bool applyDebugSwitch(const std::string& argument)
{
    static const struct
    {
        const char* name;
        int bits;
    } SWITCHES[] = {
        {"--debug=memory", LOG_MEMORY}, {"--debug=gui", LOG_GUI},         {"--debug=addons", LOG_ADDONS},
        {"--debug=misc", LOG_MISC},     {"--debug=flyable", LOG_FLYABLE}, {"--debug=all", LOG_ALL},
    };
    for (const auto& s : SWITCHES)
    {
        if (argument == s.name)
        {
            // The bits are added and not assigned, so "--debug=gui" followed by "--debug=misc"
            // enables both categories.
            m_verbosity |= s.bits;
            return true;
        }
    }
    return false;
}
} // namespace UserConfigParams

// ============================================================================
// UserConfig
// ============================================================================
UserConfig* user_config = nullptr;

// saveConfig() writes this number and loadConfig() compares against it. Raising it makes the next
// start refuse every file saved under a lower number and begin with defaults, so a new setting
// alone is no reason to raise it: a missing entry simply keeps its default.
const int UserConfig::m_current_config_version = 8;

// Stores just the file name. The folder is asked from file_manager at each load and save, so the
// object can be created before the file manager is.
UserConfig::UserConfig() : m_filename("config.xml") {}

UserConfig::~UserConfig()
{
    UserConfigParams::m_all_players.deleteAll();
    UserConfigParams::m_saved_grand_prix_list.deleteAll();
}

// Needs an existing file_manager. An empty folder name is not caught here; saveConfig() tests for
// that itself before it builds the path.
std::string UserConfig::getFilePath() const
{
    return file_manager->getConfigDir() + "/" + m_filename;
}

void UserConfig::keepBackup(const std::string& path) const
{
    SettingsFile::keepBackup(path, "UserConfig");
}

namespace
{
/** Profiles order by use, most used first; a guest always counts as -1. */
int effectiveUseCount(const PlayerProfile* profile)
{
    // With -1 a guest ranks below a profile that was never used and has a count of 0.
    return profile->isGuestAccount() ? -1 : profile->getUseFrequency();
}

/**
 * Orders the loaded profiles by their use counts, larger first. A profile passes its direct
 * predecessor when both are equal but not an equal profile further up (so two equal profiles
 * swap). Indices are signed so that an empty or one-element list is safe.
 */
void sortPlayers(PtrVector<PlayerProfile, OWNING>& players)
{
    // An insertion sort on a plain copy of the pointers. For counts 3, 5a, 5b the first pass gives
    // 5a, 3, 5b and the second 5a, 5b, 3. Equal neighbours do trade places: three equal profiles
    // A, B, C come out as B, C, A.
    std::vector<PlayerProfile*> list;
    for (int i = 0; i < static_cast<int>(players.size()); i++)
        list.push_back(players.get(i));

    const int n = static_cast<int>(list.size());
    for (int j = 0; j + 1 < n; j++)
    {
        PlayerProfile* t = list[j + 1];
        // Already in order behind a larger count, so the profile stays. An equal count does not
        // stop here, which is what makes equal neighbours swap.
        if (effectiveUseCount(list[j]) > effectiveUseCount(t))
            continue;
        list[j + 1] = list[j];
        int i = j;
        // The comparison is strict, in contrast to the one above: beyond its direct predecessor
        // the profile moves up only past smaller counts. Each step shifts the passed profile one
        // place down, leaving slot i free for the profile being moved.
        while (i > 0 && effectiveUseCount(t) > effectiveUseCount(list[i - 1]))
        {
            list[i] = list[i - 1];
            i--;
        }
        list[i] = t;
    }

    // The pointers are still needed for refilling, so they are removed one at a time and not
    // through deleteAll(), which would free the profiles. Going from the back keeps the remaining
    // indices valid.
    while (players.size() > 0)
        players.remove(players.size() - 1);
    for (PlayerProfile* profile : list)
        players.push_back(profile);
}
} // namespace

// Returns true when the settings of the file were applied, which includes a file that was cut
// short or carries no version. False means that nothing was applied and the defaults stand: the
// file is missing, has no usable root element or is too old. In the last two cases keepBackup()
// runs before returning, since the next save replaces the file.
bool UserConfig::loadConfig()
{
    const std::string filename = getFilePath();
    // With an error code, exists() reports a failed lookup as false and does not throw, so a
    // folder that cannot be examined is handled like a first start.
    std::error_code error;
    if (!std::filesystem::exists(filename, error))
    {
        // A first start: nothing to read and nothing lost.
        Log::info("UserConfig", "No settings file '%s' yet; the default settings are used.", filename.c_str());
        return false;
    }
    // A file cut short still gives the settings read before the cut (checked just below).
    bool cut_short = false;
    XMLNode* root = XMLCut::readPrefix(filename, &cut_short);
    if (!root || root->getName() != "qvrconfig")
    {
        Log::warn("UserConfig", "Could not read the settings file '%s'; the default settings are used.",
                  filename.c_str());
        // The root may be null here, when nothing could be read, or an element of another name;
        // delete accepts both.
        delete root;
        keepBackup(filename);
        return false;
    }
    if (cut_short)
    {
        // Cut short (a full disk, a crash while copying): what was read before the cut is used,
        // the players it holds among it, and the whole file is kept as it was.
        Log::warn("UserConfig", "The settings file '%s' ends in the middle; the settings read before "
                  "the cut are used and the missing ones get their defaults.", filename.c_str());
        keepBackup(filename);
    }

    // Preset to the current number so that a file without a version passes the age test below and
    // its settings are still read.
    int config_file_version = m_current_config_version;
    if (root->get("version", &config_file_version) == 0)
    {
        // Queued now and shown once the menus exist.
        GUIEngine::showMessage(
            _("Your config file was malformed, so it was deleted and a new one will be created."),
            10.0f);
        Log::error("UserConfig", "Warning, malformed user config file! Contains no version");
        // If the file was also cut short, this is the second call for the same content.
        // keepBackup() then finds the identical copy and only logs it, so no second copy is made.
        keepBackup(filename);
    }
    // Only lower numbers are refused: with a current version of 8, a file of version 7 is set
    // aside, while 8 and also 9 are read. Entries that nobody here looks for are simply not picked
    // up.
    if (config_file_version < m_current_config_version)
    {
        GUIEngine::showMessage(
            _("Your config file was too old, so it was deleted and a new one will be created."),
            10.0f);
        std::cout << "Your config file was too old, so it was deleted and a new one will be "
                     "created."
                  << std::endl;
        // The next save replaces it: the players, their unique ids (which the progress is kept
        // under) and the saved grand prix stay recoverable from the copy.
        Log::warn("UserConfig", "The settings file '%s' is of version %d, older than %d; it is not read.",
                  filename.c_str(), config_file_version, m_current_config_version);
        keepBackup(filename);
        delete root;
        return false;
    }

    readSettings(root);
    delete root;
    return true;
}

// Fills the registered settings first and then rebuilds the players and saved grand prix from
// their repeated elements. The caller deletes the tree right after this returns, so no object
// built here may keep a pointer to its node.
void UserConfig::readSettings(const XMLNode* root)
{
    // Copy the list: reading never adds or removes entries, but stay safe if it did.
    const std::vector<UserConfigParam*> entries = allParams();
    // Every entry searches for its own element by name, so the order of elements in the file does
    // not matter for reading.
    for (UserConfigParam* entry : entries)
        entry->findYourDataInAChildOf(root);

    // Emptied before filling, so loading a second time replaces the profiles and does not double
    // them. Pointers to earlier profiles are invalid from here on.
    UserConfigParams::m_all_players.deleteAll();
    std::vector<XMLNode*> players;
    root->getNodes("Player", players);
    for (const XMLNode* node : players)
        UserConfigParams::m_all_players.push_back(new PlayerProfile(node));
    // Sorted once after all are added, since the order in the file need not match the use counts.
    sortPlayers(UserConfigParams::m_all_players);

    UserConfigParams::m_saved_grand_prix_list.deleteAll();
    std::vector<XMLNode*> saved_gps;
    root->getNodes("SavedGP", saved_gps);
    for (const XMLNode* node : saved_gps)
        UserConfigParams::m_saved_grand_prix_list.push_back(new SavedGrandPrix(node));
}

// The file holds the guest's name in whatever language was active when it was saved, so the name
// is set again from the current translation. It has to run after loadConfig() has filled the list;
// with an empty list it does nothing.
void UserConfig::postLoadInit()
{
    for (unsigned int i = 0; i < UserConfigParams::m_all_players.size(); i++)
    {
        PlayerProfile* player = UserConfigParams::m_all_players.get(i);
        if (player->isGuestAccount())
            player->setName(_LTR("Guest"));
    }
}

// Appends two profiles, the guest first and then one named after the system user. It does not look
// for existing profiles, so each call adds another pair; it is meant for a list that has no
// players yet.
void UserConfig::addDefaultPlayer()
{
    // The first variable that is set wins, even when it is empty; its bytes are widened one by
    // one. Without any, the profile is named "unnamed player" in every language.
    std::string username = "unnamed player";
    for (const char* variable : {"USERNAME", "USER", "LOGNAME"})
    {
        // getenv() gives null for an unset variable, and a std::string must not be assigned from
        // null. With USERNAME unset and USER set to "player1", the name becomes "player1" and
        // LOGNAME is not consulted.
        if (const char* value = std::getenv(variable))
        {
            username = value;
            break;
        }
    }
    const irr::core::stringw name = widen(username);

    PlayerProfile* guest = new PlayerProfile(_LTR("Guest"));
    guest->setGuestAccount(true);
    UserConfigParams::m_all_players.push_back(guest);

    UserConfigParams::m_all_players.push_back(new PlayerProfile(name));
}

// Writes every registered entry, in registration order, as a complete new document. A failure is
// printed and not returned, so callers cannot tell from the call whether the save worked.
void UserConfig::saveConfig()
{
    // What the download thread changed (server address, news and add-on times) is taken over
    // first: a run that never shows the main menu again, which takes it over every frame, would
    // otherwise save without it.
    if (INetworkHttp::m_network_http)
        INetworkHttp::m_network_http->applySettings();
    // Checked before building the path: with an empty folder name the file would be aimed at the
    // root of the file system.
    const std::string dir = file_manager->getConfigDir();
    if (dir.empty())
    {
        std::cerr << "User config firectory does not exist, cannot save config file!\n";
        return;
    }
    const std::string filename = dir + "/" + m_filename;
    // The document goes to a temporary file next to the old one, and only a completely written
    // file replaces it: a full disk or a crash never costs the player's settings and ids.
    std::string error;
    // The function passed in receives the name of the temporary file, not the final one, and its
    // result tells the saver whether the document is complete. It captures nothing, which works
    // because the version number is a static member.
    const bool saved = SafeFileWriter::save(
        filename,
        [](const std::string& temporary) {
            XMLWriter configfile(temporary.c_str());
            configfile << L"<?xml version=\"1.0\"?>\n";
            configfile << L"<qvrconfig version=\"" << irr::core::stringw(m_current_config_version)
                       << L"\" >\n\n";
            // Groups write their own attributes and children, so only top-level entries are
            // visited; a grouped setting that was also registered would appear twice.
            for (const UserConfigParam* entry : allParams())
                entry->write(configfile);
            configfile << L"</qvrconfig>\n";
            // Closing explicitly matters, because buffered text may reach the disk only now: a
            // full disk can show up at this point even though all earlier writes seemed to work.
            // Leaving it to the destructor would lose that result.
            return configfile.close();
        },
        &error);
    if (!saved)
    {
        // The values in memory are untouched by a failed save, so a later call can try again.
        std::cerr << "[UserConfig::saveConfig] ERROR: Failed to write config to " << filename
                  << "; cause : " << error << "\n";
    }
}
