// Translations: the translation service, right-to-left reordering, UTF-8/UTF-16 conversion, _() family.
#pragma once

#include "utils/no_copy.hpp"
#include "utils/string_utils.hpp"

#include "tinygettext/dictionary.hpp"
#include "tinygettext/dictionary_manager.hpp"
#include "tinygettext/file_system.hpp"

#include <irrString.h>

#include <memory>
#include <string>
#include <vector>

/**
 * The game's translation service: one object, reached through the global `translations`.
 *
 * When built it picks the language from the environment ("LANGUAGE", else "LANG"; a list such as
 * "xx:de" takes its first known language), loads that language's catalog from the translation folder
 * and decides whether the language is written right to left (its catalog translates the marker
 * "   Is this a RTL language?" with a text that holds a capital Y).
 *
 * Most code uses the _() family below, which returns every result by value. The pointer forms
 * (`w_gettext`, `fribidize`, `utf8_to_wide`, `wide_to_utf8`) return a text that stays valid until the
 * next call of any of them on the same thread; the caller copies it at once.
 *
 * Thread safety: the download thread translates news and add-on texts while the main thread
 * translates the menus. The conversion and reordering buffers are shared by the whole process and
 * guarded by one mutex; every call copies its result out before it lets go of the lock (into the
 * returned value, or into a buffer of the calling thread for the pointer forms).
 */
class Translations : public NoCopy
{
public:
    /** The game's catalogs: the file manager's translation folder, listed through the file manager. */
    Translations();
    /** Catalogs from the given folder, listed and opened through the given adaptor. */
    Translations(const std::string& translation_dir, std::unique_ptr<tinygettext::FileSystem> filesystem);
    ~Translations();

    /** The translation of a UTF-8 message id (looked up in context when it is not null), or the id
     *  itself as wide text when the catalog has none. Valid until the next call on this thread. */
    const wchar_t* w_gettext(const char* message, const char* context = nullptr);
    /** The same for a wide message id (converted to UTF-8 first). */
    const wchar_t* w_gettext(const wchar_t* message, const char* context = nullptr);
    /** The text in display order: reordered when the language is right to left (the first 511
     *  characters; longer texts are cut with a warning), otherwise the argument itself. */
    const wchar_t* fribidize(const wchar_t* text);

    /** By-value forms of the above, safe to combine in one expression and to call from any thread. */
    irr::core::stringw translate(const char* message, const char* context = nullptr) const;
    irr::core::stringw translate(const wchar_t* message, const char* context = nullptr) const;
    /** The plural form for count n; without a translation the singular id for n == 1, else the plural id. */
    irr::core::stringw translatePlural(const char* singular, const char* plural, int n,
                                       const char* context = nullptr) const;
    irr::core::stringw fribidizeText(const irr::core::stringw& text) const;
    /** The lines of one paragraph, broken in reading order, each put in display order on its own.
     *  In a right-to-left language a paragraph that holds a right-to-left letter reads right to left
     *  on every line (also when it starts with a Latin name); one without reads left to right.
     *  Otherwise the lines come back as they are. */
    std::vector<irr::core::stringw> fribidizeLines(const std::vector<irr::core::stringw>& lines) const;

    bool isRTLLanguage() const { return m_rtl; }
    /** The English name of the chosen language, "Default language" without any, or empty. */
    std::string getCurrentLanguageName() const { return m_current_language_name; }
    /** "en" and the language of every catalog file in the translation folder (filled once per run). */
    const std::vector<std::string>& getLanguageList() const;
    /** Empties the language list, so that the next construction lists its folder's catalogs again:
     *  for a process that builds services over one data folder after another (the tests do). */
    static void forgetLanguageList();

    /** By-value conversions with the rules of utf8_to_wide and wide_to_utf8; they touch no shared
     *  buffer, so any thread may call them at any time (also while no service exists). */
    static irr::core::stringw utf8ToWide(const std::string& text);
    static std::string wideToUtf8(const irr::core::stringw& text);

private:
    // Both work on the shared buffers: call them with the lock held.
    const wchar_t* lookupLocked(const char* message, const char* context, const char* plural, int n) const;
    const wchar_t* fribidizeLocked(const wchar_t* text, int direction = 0) const;

    tinygettext::DictionaryManager m_dictionary_manager;
    tinygettext::Dictionary m_dictionary;
    /** Holds an untranslated id and the text of a failed reordering; guarded by the shared lock. */
    mutable irr::core::stringw m_converted_string;
    bool m_rtl = false;
    std::string m_current_language_name;
};

extern Translations* translations;

/** UTF-8 to wide text with one UTF-16 code unit per character. Malformed bytes become U+FFFD with a
 *  warning. Valid until the next conversion or translation call on this thread. */
const wchar_t* utf8_to_wide(const char* text);
/** Wide text (UTF-16 code units, or whole code points) to UTF-8. A lone surrogate becomes U+FFFD
 *  with a warning. Valid until the next conversion or translation call on this thread. */
const char* wide_to_utf8(const wchar_t* text);

namespace TranslationCalls
{
inline std::string asId(const char* text)
{
    return text ? std::string(text) : std::string();
}
inline const std::string& asId(const std::string& text)
{
    return text;
}

/** Translates (through `translations`, or not at all while it does not exist), fills the
 *  placeholders when values are given and reorders for display when asked. */
irr::core::stringw translateId(const std::string& message, const char* context);
irr::core::stringw translateId(const irr::core::stringw& message, const char* context);
irr::core::stringw translatePluralId(const std::string& singular, const std::string& plural, int n,
                                     const char* context);
irr::core::stringw reorder(const irr::core::stringw& text);

template <typename... Args>
irr::core::stringw finish(irr::core::stringw text, bool for_display, const Args&... values)
{
    // Without values the text stays as it is, so a lone "%" is never taken for a placeholder.
    if constexpr (sizeof...(Args) > 0)
        text = StringUtils::insertValues(text, values...);
    return for_display ? reorder(text) : text;
}

template <typename Id, typename... Args>
irr::core::stringw call(bool for_display, const char* context, const Id& message, const Args&... values)
{
    if constexpr (std::is_same_v<std::decay_t<Id>, irr::core::stringw> ||
                  std::is_same_v<std::decay_t<Id>, const wchar_t*> ||
                  std::is_same_v<std::decay_t<Id>, wchar_t*>)
        return finish(translateId(irr::core::stringw(message), context), for_display, values...);
    else
        return finish(translateId(asId(message), context), for_display, values...);
}

template <typename S, typename P, typename... Args>
irr::core::stringw callPlural(bool for_display, const char* context, const S& singular, const P& plural,
                              int n, const Args&... values)
{
    return finish(translatePluralId(asId(singular), asId(plural), n, context), for_display, values...);
}
} // namespace TranslationCalls

/** _("text", values...): translated, "%s"/"%d"/"%N" placeholders filled with the values, reordered
 *  for right-to-left languages. The id may be narrow (UTF-8) or wide. */
#define _(...) ::TranslationCalls::call(true, nullptr, __VA_ARGS__)
/** As _(), but not reordered: for texts that are joined with others and reordered afterwards. */
#define _LTR(...) ::TranslationCalls::call(false, nullptr, __VA_ARGS__)
/** _C("context", "text", values...): the translation made for that context. */
#define _C(context, ...) ::TranslationCalls::call(true, context, __VA_ARGS__)
/** _P("one lap", "%d laps", n, values...): the plural form for n; values fill the placeholders
 *  (pass n again to show it). */
#define _P(...) ::TranslationCalls::callPlural(true, nullptr, __VA_ARGS__)
/** _CP("context", "one lap", "%d laps", n, values...): a plural form within a context. */
#define _CP(context, ...) ::TranslationCalls::callPlural(true, context, __VA_ARGS__)
/** N_("text"): marks a text for the catalogs without translating it (it is translated where shown). */
#define N_(text) text
