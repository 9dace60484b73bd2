// User settings: typed parameters, the catalogue of every setting, and the "config.xml" file.
#pragma once

#include "utils/ptr_vector.hpp"

#include <irrString.h>

#include <string>
#include <type_traits>
#include <vector>

class PlayerProfile;
class SavedGrandPrix;
class XMLNode;
class XMLWriter;

/**
 * One user setting: knows its XML name and comment, registers itself when it is built and
 * reads and writes itself in the settings file. A top-level setting is one element of the
 * file's root; a setting inside a group is one attribute of the group's element.
 */
class UserConfigParam
{
public:
    UserConfigParam() = default;
    UserConfigParam(const UserConfigParam&) = delete;
    /** A setting's name and comment never change; value settings copy only their value. */
    UserConfigParam& operator=(const UserConfigParam&) = delete;
    virtual ~UserConfigParam();

    /** Writes the setting as a top-level entry of the file. */
    virtual void write(XMLWriter& stream) const = 0;
    /** Writes the setting inside a group: one attribute line at the given nesting level. */
    virtual void writeInner(XMLWriter& stream, int level) const;
    /** Reads a top-level entry from its child element of the file's root. */
    virtual void findYourDataInAChildOf(const XMLNode* node) = 0;
    /** Reads the value from the attribute named like this setting. */
    virtual void findYourDataInAnAttributeOf(const XMLNode* node) = 0;
    /** The value as text, as written to the file. */
    virtual irr::core::stringw toString() const = 0;

    const std::string& getName() const { return m_xml_name; }
    const std::string& getComment() const { return m_comment; }

protected:
    /** The value text as it goes between double quotes in the file; texts escape markup. */
    virtual irr::core::stringw toXmlText() const { return toString(); }
    /** Stores the comment when there is one. */
    void setComment(const char* comment);
    /** Appends this setting to the list of top-level entries. */
    void registerTopLevel();
    /** Common top-level form of the value settings: comment line and one element. */
    void writeValueElement(XMLWriter& stream) const;
    /** The first child of `node` named like this setting, or null. */
    const XMLNode* findOwnChild(const XMLNode* node) const;

    std::string m_xml_name;
    std::string m_comment;
};

/** A group of settings stored together as the attributes of one element. */
class GroupUserConfigParam : public UserConfigParam
{
public:
    GroupUserConfigParam(const char* name, const char* comment = nullptr);
    GroupUserConfigParam(const char* name, GroupUserConfigParam* parent,
                         const char* comment = nullptr);

    void write(XMLWriter& stream) const override;
    void writeInner(XMLWriter& stream, int level) const override;
    void findYourDataInAChildOf(const XMLNode* node) override;
    void findYourDataInAnAttributeOf(const XMLNode* node) override;
    irr::core::stringw toString() const override;

    void addChild(UserConfigParam* child);
    void addChild(GroupUserConfigParam* child);
    /** Forgets the child groups without destroying them. */
    void clearChildren();

    const std::vector<UserConfigParam*>& getAttributes() const { return m_attributes; }
    const std::vector<GroupUserConfigParam*>& getChildren() const { return m_children; }

private:
    std::vector<UserConfigParam*> m_attributes;
    std::vector<GroupUserConfigParam*> m_children;
};

/**
 * What every single-value setting shares: the value and the default it was built with, the
 * registration (at the top level or in a group), the top-level element form `<name value="..."/>`
 * and the attribute form. `Derived` is the named setting class, so that assignments return it;
 * the kinds differ only in how they read the value (`readFrom`) and spell it (`toString`).
 */
template <typename T, typename Derived>
class ValueUserConfigParam : public UserConfigParam
{
public:
    /** Small values are handed out by value, texts by reference. */
    using ValueRef = std::conditional_t<std::is_arithmetic_v<T>, T, const T&>;

    ValueUserConfigParam(const T& value, const char* name, const char* comment = nullptr)
        : m_value(value), m_default_value(value)
    {
        m_xml_name = name;
        registerTopLevel();
        setComment(comment);
    }
    ValueUserConfigParam(const T& value, const char* name, GroupUserConfigParam* group,
                         const char* comment = nullptr)
        : m_value(value), m_default_value(value)
    {
        m_xml_name = name;
        group->addChild(this);
        setComment(comment);
    }

    void write(XMLWriter& stream) const override { writeValueElement(stream); }
    void findYourDataInAChildOf(const XMLNode* node) override
    {
        const XMLNode* child = findOwnChild(node);
        if (child)
            readFrom(child, "value");
    }
    void findYourDataInAnAttributeOf(const XMLNode* node) override { readFrom(node, m_xml_name); }

    /** Sets the value back to the one the setting was built with. */
    void revertToDefaults() { m_value = m_default_value; }
    ValueRef getDefaultValue() const { return m_default_value; }
    ValueRef getValue() const { return m_value; }

    operator T() const { return m_value; }
    Derived& operator=(const T& value)
    {
        m_value = value;
        return static_cast<Derived&>(*this);
    }
    /** Copies only the value, never the name, comment or default (`m_prev_width = m_width`).
     *  The named classes declare no copy assignment of their own: theirs calls this one. */
    ValueUserConfigParam& operator=(const ValueUserConfigParam& other)
    {
        m_value = other.m_value;
        return *this;
    }

protected:
    /** Reads the value from `attribute` of `node`; a missing attribute keeps it. */
    virtual void readFrom(const XMLNode* node, const std::string& attribute) = 0;

    T m_value;
    T m_default_value;
};

class IntUserConfigParam : public ValueUserConfigParam<int, IntUserConfigParam>
{
public:
    using ValueUserConfigParam::ValueUserConfigParam;
    using ValueUserConfigParam::operator=;
    irr::core::stringw toString() const override;

private:
    void readFrom(const XMLNode* node, const std::string& attribute) override;
};

/** A calendar time in seconds. */
class TimeUserConfigParam : public ValueUserConfigParam<long, TimeUserConfigParam>
{
public:
    using ValueUserConfigParam::ValueUserConfigParam;
    using ValueUserConfigParam::operator=;
    irr::core::stringw toString() const override;

private:
    void readFrom(const XMLNode* node, const std::string& attribute) override;
};

class BoolUserConfigParam : public ValueUserConfigParam<bool, BoolUserConfigParam>
{
public:
    using ValueUserConfigParam::ValueUserConfigParam;
    using ValueUserConfigParam::operator=;
    irr::core::stringw toString() const override;

private:
    void readFrom(const XMLNode* node, const std::string& attribute) override;
};

class FloatUserConfigParam : public ValueUserConfigParam<float, FloatUserConfigParam>
{
public:
    using ValueUserConfigParam::ValueUserConfigParam;
    using ValueUserConfigParam::operator=;
    irr::core::stringw toString() const override;

private:
    void readFrom(const XMLNode* node, const std::string& attribute) override;
};

/** An 8-bit text (identifiers, file names, addresses). */
class StringUserConfigParam : public ValueUserConfigParam<std::string, StringUserConfigParam>
{
public:
    using ValueUserConfigParam::ValueUserConfigParam;
    using ValueUserConfigParam::operator=;
    irr::core::stringw toString() const override;

    StringUserConfigParam& operator=(const char* value)
    {
        m_value = value;
        return *this;
    }
    const char* c_str() const { return m_value.c_str(); }
    bool operator==(const std::string& other) const { return m_value == other; }
    bool operator!=(const std::string& other) const { return m_value != other; }

protected:
    irr::core::stringw toXmlText() const override;

private:
    void readFrom(const XMLNode* node, const std::string& attribute) override;
};

/** A wide text (names shown to the player). */
class WStringUserConfigParam
    : public ValueUserConfigParam<irr::core::stringw, WStringUserConfigParam>
{
public:
    using ValueUserConfigParam::ValueUserConfigParam;
    using ValueUserConfigParam::operator=;
    irr::core::stringw toString() const override;

    WStringUserConfigParam& operator=(const wchar_t* value)
    {
        m_value = value;
        return *this;
    }
    const wchar_t* c_str() const { return m_value.c_str(); }

protected:
    irr::core::stringw toXmlText() const override;

private:
    void readFrom(const XMLNode* node, const std::string& attribute) override;
};

/** Every user setting, built in this order during static initialisation. */
namespace UserConfigParams
{
// ---- Audio ----
extern GroupUserConfigParam m_audio_group;
extern BoolUserConfigParam m_sfx;
extern BoolUserConfigParam m_music;
extern FloatUserConfigParam m_sfx_volume;
extern FloatUserConfigParam m_music_volume;

// ---- Race setup ----
extern GroupUserConfigParam m_race_setup_group;
extern IntUserConfigParam m_num_karts;
extern IntUserConfigParam m_num_laps;
extern IntUserConfigParam m_num_goals;
extern IntUserConfigParam m_difficulty;
extern IntUserConfigParam m_game_mode;
extern StringUserConfigParam m_default_kart;
extern StringUserConfigParam m_last_used_kart_group;

// ---- Wiimote (kept only by the file) ----
extern GroupUserConfigParam m_wiimote_group;
extern FloatUserConfigParam m_wiimote_raw_max;
extern FloatUserConfigParam m_wiimote_weight_linear;
extern FloatUserConfigParam m_wiimote_weight_square;
extern FloatUserConfigParam m_wiimote_weight_asin;
extern FloatUserConfigParam m_wiimote_weight_sin;

// ---- Grand prix start order ----
extern GroupUserConfigParam m_gp_start_order;
extern BoolUserConfigParam m_gp_most_points_first;
extern BoolUserConfigParam m_gp_player_last;

// ---- Video ----
extern GroupUserConfigParam m_video_group;
extern IntUserConfigParam m_width;
extern IntUserConfigParam m_height;
extern BoolUserConfigParam m_fullscreen;
extern IntUserConfigParam m_prev_width;
extern IntUserConfigParam m_prev_height;
extern BoolUserConfigParam m_prev_fullscreen;
extern BoolUserConfigParam m_remember_window_location;
extern IntUserConfigParam m_window_x;
extern IntUserConfigParam m_window_y;
extern BoolUserConfigParam m_display_fps;
extern IntUserConfigParam m_max_fps;

// ---- Network ----
extern StringUserConfigParam m_server_address;
extern IntUserConfigParam m_server_port;

// ---- Graphics quality ----
extern GroupUserConfigParam m_graphics_quality;
extern BoolUserConfigParam m_fbo;
extern BoolUserConfigParam m_graphical_effects;
extern IntUserConfigParam m_xmas_mode;
extern BoolUserConfigParam m_weather_effects;
extern IntUserConfigParam m_show_steering_animations;
extern IntUserConfigParam m_anisotropic;
extern BoolUserConfigParam m_trilinear;
extern IntUserConfigParam m_antialiasing;
extern BoolUserConfigParam m_vsync;
extern BoolUserConfigParam m_pixel_shaders;
extern BoolUserConfigParam m_postprocess_enabled;

// ---- Miscellaneous ----
extern BoolUserConfigParam m_cache_overworld;
extern BoolUserConfigParam m_minimal_race_gui;
extern BoolUserConfigParam m_crashed;
extern BoolUserConfigParam m_log_errors_to_console;
extern IntUserConfigParam m_reverse_look_threshold;
extern IntUserConfigParam m_camera_style;
extern StringUserConfigParam m_item_style;
extern StringUserConfigParam m_last_track;
extern StringUserConfigParam m_last_used_track_group;
extern StringUserConfigParam m_skin_file;
extern WStringUserConfigParam m_default_player;

// ---- Add-ons and news (also used by the download thread) ----
extern GroupUserConfigParam m_addon_group;
extern StringUserConfigParam m_server_addons;
extern TimeUserConfigParam m_news_last_updated;
extern IntUserConfigParam m_news_frequency;
extern StringUserConfigParam m_display_count;
extern IntUserConfigParam m_last_important_message_id;
extern IntUserConfigParam m_internet_status;
extern TimeUserConfigParam m_addons_last_updated;

extern StringUserConfigParam m_language;
extern BoolUserConfigParam m_artist_debug_mode;

// ---- Plain members, not stored in the file under names of their own ----
/** Screen sizes ("WxH") that the command-line size options refuse. */
extern std::vector<std::string> m_blacklist_res;
/** The local player profiles; each is also a top-level "Player" group. */
extern PtrVector<PlayerProfile, OWNING> m_all_players;
/** Saved states of unfinished grand prix; each is also a top-level "SavedGP" group. */
extern PtrVector<SavedGrandPrix, OWNING> m_saved_grand_prix_list;

// Debug switches set from the command line only.
extern int m_camera_debug;
extern int m_track_debug;
extern bool m_no_start_screen;
extern bool m_race_now;
extern bool m_ftl_debug;
extern bool m_slipstream_debug;
extern bool m_check_debug;
extern bool m_gamepad_debug;
extern bool m_gamepad_visualisation;
extern bool m_profiler_enabled;
extern bool m_hw_skinning_enabled;
extern bool m_physics_debug;
extern bool m_rendering_debug;
extern bool m_material_debug;
extern bool m_tutorial_debug;
extern bool m_wiimote_debug;

/** Bits of m_verbosity, one per kind of extra debug output. */
enum VerbosityFlags
{
    LOG_MEMORY = 0x0001,  ///< mesh and texture cache sizes around track loading
    LOG_GUI = 0x0002,     ///< screen changes and menu events
    LOG_ADDONS = 0x0004,  ///< add-ons and news downloads
    LOG_MISC = 0x0008,    ///< miscellaneous loading and setup messages
    LOG_FLYABLE = 0x0010, ///< projectile target tracking
    LOG_ALL = 0xffff
};

/** Extra debug output switches: a bit mask set only by the command line, never saved. */
extern int m_verbosity;

inline bool logMemory()
{
    return (m_verbosity & LOG_MEMORY) != 0;
}
inline bool logGUI()
{
    return (m_verbosity & LOG_GUI) != 0;
}
inline bool logAddons()
{
    return (m_verbosity & LOG_ADDONS) != 0;
}
inline bool logMisc()
{
    return (m_verbosity & LOG_MISC) != 0;
}
inline bool logFlyable()
{
    return (m_verbosity & LOG_FLYABLE) != 0;
}

/** Applies one "--debug=..." command-line switch ("memory", "gui", "addons", "misc", "flyable"
 *  or "all") to m_verbosity. Returns false, leaving the mask unchanged, for any other text. */
bool applyDebugSwitch(const std::string& argument);
} // namespace UserConfigParams

/** Loads and saves "config.xml" in the user configuration folder. */
class UserConfig
{
public:
    /** The version written into every file and the lowest version that loading accepts. */
    static const int m_current_config_version;

    UserConfig();
    ~UserConfig();

    /** Reads the file; false when it is missing, unreadable, foreign or too old. */
    bool loadConfig();
    /** Takes every setting, player and saved grand prix from a settings tree (the root element
     *  of "config.xml"); a setting the tree does not name keeps its value. */
    void readSettings(const XMLNode* root);
    /** Gives every guest profile the translated guest name. */
    void postLoadInit();
    /** Appends a guest profile and one named after the user. */
    void addDefaultPlayer();
    /** Writes the whole file safely; failures are reported on the error stream, never thrown. */
    void saveConfig();

    /** The path of the settings file. */
    std::string getFilePath() const;

    /** A text for the menus to show the player (set by loaders that had to discard data). */
    void setWarning(const irr::core::stringw& warning) { m_warning = warning; }
    const irr::core::stringw& getWarning() const { return m_warning; }

private:
    /** Keeps a copy of an unreadable settings file: "config.xml.bak", or when that already holds
     *  another unreadable file, the first free "config.xml.bak.1" to "config.xml.bak.9". An
     *  existing backup is never replaced. */
    void keepBackup(const std::string& path) const;

    std::string m_filename;
    irr::core::stringw m_warning;
};

extern UserConfig* user_config;

// The owning lists above delete their elements in inline code, which needs the complete types
// wherever it is used; include them here so that no caller can delete an incomplete type.
#include "config/player_profile.hpp"
#include "progression/saved_grand_prix.hpp"
