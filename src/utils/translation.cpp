// The translation service: language choice, look-ups, right-to-left reordering, UTF-8/UTF-16 conversion.
#include "utils/translation.hpp"

#include "io/file_manager.hpp"
#include "tinygettext/file_system.hpp"
#include "tinygettext/language.hpp"
#include "tinygettext/qvr_file_system.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <fribidi/fribidi.h>
#include <utf8.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <locale.h>
#include <mutex>
#include <set>

// Turns UTF-8 or wide message ids into wide text in the chosen language and puts it in display
// order where that language needs it. The constructor picks a dictionary from the environment and
// settles the writing direction; later calls only read both. Look-ups, pointer conversions and
// reordering fill buffers shared by the process, so each such call takes g_buffer_lock and copies
// the result out before releasing it. The by-value conversions use local storage and need no lock.
// The TranslationCalls functions go through this pointer and hand back the untranslated or
// unreordered text while it is null.
Translations* translations = nullptr;

namespace
{
// I18N: Do not translate this text word for word. Translate it with "YES" (with a capital Y) when
// your language is written from right to left, and with "No" otherwise.
const char* const RTL_MARKER = N_("   Is this a RTL language?");

/** Texts longer than this are cut before they are reordered. */
constexpr size_t MAX_REORDER_LENGTH = 511;

/** "en" and the language of every catalog; filled by the first construction and kept until exit. */
std::vector<std::string> g_language_list;

// The conversion and reordering buffers of the whole process. They are reused from call to call
// and only grow; g_buffer_lock guards them and every service object's converted-text field.
std::mutex g_buffer_lock;
// Holds one UTF-16 code unit per element, even where wchar_t is 32 bits wide.
std::vector<wchar_t> utf16line;
std::vector<char> utf8line;
// The extra element in these three arrays keeps room for the terminating zero after a text of full
// length.
FriBidiChar fribidiInput[MAX_REORDER_LENGTH + 1];
FriBidiChar fribidiOutput[MAX_REORDER_LENGTH + 1];
wchar_t fribidiVisual[MAX_REORDER_LENGTH + 1];

// What the pointer forms hand out: a copy per thread, so that a call on the download thread never
// overwrites (or moves) a text that the main thread is still reading.
thread_local std::vector<wchar_t> t_wide_result;
thread_local std::vector<char> t_narrow_result;

const wchar_t* keepForThisThread(const wchar_t* text)
{
    // Assigning a vector from its own elements is undefined, so a text that already lies in this
    // thread's buffer is returned as it is.
    if (text == t_wide_result.data())
        return text;
    // The + 1 copies the terminating zero too. A later call on this thread may reallocate the
    // vector, which ends the life of the pointer returned earlier.
    t_wide_result.assign(text, text + std::wcslen(text) + 1);
    return t_wide_result.data();
}

const char* keepForThisThread(const char* text)
{
    if (text == t_narrow_result.data())
        return text;
    t_narrow_result.assign(text, text + std::strlen(text) + 1);
    return t_narrow_result.data();
}

/** Appends the UTF-16 code units of a UTF-8 text, one per element. Malformed sequences become
 *  U+FFFD (one per bad sequence) and are reported once per text. */
template <typename Container> void appendUtf8AsUtf16(const char* begin, const char* end, Container& out)
{
    // The checked utf8to16 throws on malformed input, so validity is tested first and only a valid
    // or repaired text reaches it. A character beyond U+FFFF gives two elements: U+1F600 is
    // appended as D83D, DE00.
    if (utf8::is_valid(begin, end))
    {
        utf8::utf8to16(begin, end, std::back_inserter(out));
        return;
    }
    std::string repaired;
    utf8::replace_invalid(begin, end, std::back_inserter(repaired), 0xFFFD);
    Log::warn("translation", "Malformed UTF-8 replaced by U+FFFD in '%s'.", repaired.c_str());
    utf8::utf8to16(repaired.begin(), repaired.end(), std::back_inserter(out));
}

bool isLeadSurrogate(uint32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isTrailSurrogate(uint32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

/** Appends the UTF-8 bytes of a wide text. Each element is a UTF-16 code unit (a lead surrogate is
 *  joined with the trail surrogate after it) or a whole code point; a lone surrogate or a value
 *  beyond U+10FFFF becomes U+FFFD, reported once per text. */
template <typename Container> void appendWideAsUtf8(const wchar_t* begin, const wchar_t* end, Container& out)
{
    // The container may already hold text; remembering where this one starts lets the warning
    // below quote only the bytes added here.
    const size_t start = out.size();
    bool malformed = false;
    for (const wchar_t* p = begin; p < end; ++p)
    {
        uint32_t c = static_cast<uint32_t>(*p);
        // The p + 1 < end test comes before p[1] is read, so a lead surrogate at the very end
        // counts as lone and is replaced.
        if (isLeadSurrogate(c) && p + 1 < end && isTrailSurrogate(static_cast<uint32_t>(p[1])))
        {
            // For D83D DE00: 0x3D shifted left by 10 is 0xF400, plus 0x200 is 0xF600, plus 0x10000
            // gives U+1F600. The extra ++p below skips the trail surrogate, which would otherwise
            // be handled again as a lone one.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(p[1]) - 0xDC00);
            ++p;
        }
        else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        {
            // Must happen before utf8::append, which throws when given a surrogate or a value
            // beyond U+10FFFF.
            c = 0xFFFD;
            malformed = true;
        }
        utf8::append(c, std::back_inserter(out));
    }
    if (malformed)
    {
        const std::string text(out.begin() + start, out.end());
        Log::warn("translation", "Malformed UTF-16 replaced by U+FFFD in '%s'.", text.c_str());
    }
}

/** Converts into the shared UTF-16 buffer; the lock is held. */
const wchar_t* utf8ToSharedWide(const char* text)
{
    utf16line.clear();
    appendUtf8AsUtf16(text, text + std::strlen(text), utf16line);
    // The converter writes no terminator, and callers read the buffer as a zero-terminated text.
    utf16line.push_back(0);
    return utf16line.data();
}

/** Converts into the shared UTF-8 buffer; the lock is held. */
const char* wideToSharedUtf8(const wchar_t* text)
{
    utf8line.clear();
    appendWideAsUtf8(text, text + std::wcslen(text), utf8line);
    utf8line.push_back(0);
    return utf8line.data();
}

std::string withoutTrailingSlash(const std::string& dir)
{
    std::string result = dir;
    // "po//" becomes "po", while a lone "/" stays, because stripping it would turn the root folder
    // into an empty name.
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}
} // namespace

// ---------------------------------------------------------------------------------------------------
Translations::Translations()
    : Translations(file_manager ? file_manager->getTranslationDir() : std::string(),
                   std::make_unique<tinygettext::QvrFileSystem>())
{
}

Translations::Translations(const std::string& translation_dir,
                           std::unique_ptr<tinygettext::FileSystem> filesystem)
    : m_dictionary_manager("UTF-8"), m_dictionary("UTF-8")
{
    // Ownership moves away on the next line and leaves the unique_ptr empty, so this plain pointer
    // is kept for listing the folder below.
    tinygettext::FileSystem* lister = filesystem.get();
    m_dictionary_manager.set_filesystem(std::move(filesystem));

    // A second service over another folder keeps the first folder's list unless
    // forgetLanguageList() was called in between.
    if (g_language_list.empty())
    {
        // The set sorts the file names, so the order of the list does not depend on the order in
        // which the folder is read.
        std::set<std::string> names;
        if (lister && !translation_dir.empty())
        {
            for (const std::string& name : lister->open_directory(translation_dir))
                names.insert(name);
        }
        g_language_list.push_back("en");
        for (const std::string& name : names)
        {
            if (StringUtils::hasSuffix(name, "po"))
                g_language_list.push_back(m_dictionary_manager.convertFilename2Language(name));
        }
    }

    // Only the message category follows the environment; number formatting, and with it the
    // decimal point, is not touched here.
    setlocale(LC_MESSAGES, "");
    if (!translation_dir.empty())
        m_dictionary_manager.add_directory(withoutTrailingSlash(translation_dir));

    // LANG is read only when LANGUAGE is not set at all. A LANGUAGE that is set but empty leaves
    // value empty and leads to the default dictionary.
    const char* language = std::getenv("LANGUAGE");
    if (!language)
        language = std::getenv("LANG");
    const std::string value = language ? language : "";

    if (value.empty())
    {
        m_current_language_name = "Default language";
        m_dictionary = m_dictionary_manager.get_dictionary();
    }
    else
    {
        Log::verbose("translation", "Env var LANGUAGE = '%s'.", value.c_str());
        if (value.find(':') != std::string::npos)
        {
            bool found = false;
            for (const std::string& piece : StringUtils::split(value, ':'))
            {
                // With "xx:de", "xx" names no known language and is skipped, then "de" is taken
                // and the loop ends. The choice rests on the language being known, not on whether
                // a catalog for it was found.
                const tinygettext::Language lang = tinygettext::Language::from_env(piece);
                if (!lang)
                    continue;
                m_current_language_name = lang.get_name();
                Log::verbose("translation", "Language '%s'.", m_current_language_name.c_str());
                m_dictionary = m_dictionary_manager.get_dictionary(lang);
                found = true;
                break;
            }
            // No entry was usable: the default dictionary serves and the language name stays
            // empty.
            if (!found)
                m_dictionary = m_dictionary_manager.get_dictionary();
        }
        else
        {
            const tinygettext::Language lang = tinygettext::Language::from_env(value);
            m_current_language_name = lang ? lang.get_name() : std::string();
            Log::verbose("translation", "Language '%s'.", m_current_language_name.c_str());
            m_dictionary = m_dictionary_manager.get_dictionary(lang);
        }
    }

    // The marker itself holds no capital Y, so a catalog that leaves it untranslated counts as
    // left to right. This needs the final m_dictionary and so comes last.
    m_rtl = m_dictionary.translate(RTL_MARKER).find('Y') != std::string::npos;
}

Translations::~Translations() = default;

const std::vector<std::string>& Translations::getLanguageList() const
{
    // The reference is to the process-wide list itself, so a caller that keeps it sees the list go
    // empty after forgetLanguageList().
    return g_language_list;
}

void Translations::forgetLanguageList()
{
    g_language_list.clear();
}

// ---------------------------------------------------------------------------------------------------
const wchar_t* Translations::lookupLocked(const char* message, const char* context, const char* plural,
                                          int n) const
{
    static const wchar_t empty[] = L"";
    // In gettext catalogs the empty id stands for the catalog's header, so looking it up could
    // return that header as text.
    if (!message || message[0] == 0)
        return empty;

    std::string result;
    // A non-null plural selects the plural look-up, even when it is empty; n is ignored otherwise.
    if (plural)
    {
        result = context ? m_dictionary.translate_ctxt_plural(context, message, plural, n)
                         : m_dictionary.translate_plural(message, plural, n);
    }
    else
    {
        result = context ? m_dictionary.translate_ctxt(context, message) : m_dictionary.translate(message);
    }

    if (result == message)
    {
        // Untranslated: the id itself, kept in the object's own field.
        m_converted_string = utf8ToSharedWide(message);
        return m_converted_string.c_str();
    }
    // The pointer leads into utf16line, which the next conversion overwrites, so callers must copy
    // the text while they still hold the lock.
    return utf8ToSharedWide(result.c_str());
}

/** direction: 0 lets the first strong character decide, 1 is right to left, -1 left to right. */
const wchar_t* Translations::fribidizeLocked(const wchar_t* text, int direction) const
{
    size_t length = 0;
    // Testing the length first keeps the index within the array. For a text of 600 characters the
    // loop stops at 511, text[511] is not zero, and the warning below is printed.
    while (length < MAX_REORDER_LENGTH && text[length] != 0)
    {
        fribidiInput[length] = static_cast<FriBidiChar>(text[length]);
        length++;
    }
    fribidiInput[length] = 0;
    if (text[length] != 0)
        std::fprintf(stderr, "WARNING : translated string too long, truncating!\n");

    // Clears what an earlier, longer text left behind; the copy loop below takes the whole array
    // and relies on zeros after the last reordered character.
    std::fill(std::begin(fribidiOutput), std::end(fribidiOutput), 0);
    FriBidiParType paragraph = direction > 0 ? FRIBIDI_PAR_RTL : direction < 0 ? FRIBIDI_PAR_LTR : FRIBIDI_PAR_ON;
    const FriBidiLevel ok = fribidi_log2vis(fribidiInput, static_cast<FriBidiStrIndex>(length), &paragraph,
                                            fribidiOutput, nullptr, nullptr, nullptr);
    if (!ok)
    {
        std::fprintf(stderr, "Fribidi failed in 'fribidi_log2vis' =(\n");
        // On failure the caller gets the text in its original order and at full length, not the
        // cut copy.
        m_converted_string = text;
        return m_converted_string.c_str();
    }
    for (size_t i = 0; i <= MAX_REORDER_LENGTH; i++)
        fribidiVisual[i] = static_cast<wchar_t>(fribidiOutput[i]);
    return fribidiVisual;
}

// ---------------------------------------------------------------------------------------------------
const wchar_t* Translations::w_gettext(const char* message, const char* context)
{
    std::lock_guard<std::mutex> lock(g_buffer_lock);
    // The return value is computed before the guard is destroyed, so the copy into this thread's
    // buffer still happens under the lock.
    return keepForThisThread(lookupLocked(message, context, nullptr, 0));
}

const wchar_t* Translations::w_gettext(const wchar_t* message, const char* context)
{
    std::lock_guard<std::mutex> lock(g_buffer_lock);
    // The id lies in utf8line. The look-up writes only to the UTF-16 side, so the id stays intact
    // while it is used.
    const char* id = message ? wideToSharedUtf8(message) : "";
    return keepForThisThread(lookupLocked(id, context, nullptr, 0));
}

const wchar_t* Translations::fribidize(const wchar_t* text)
{
    // m_rtl does not change after construction, so it is read without the lock. The pointer
    // returned here is the caller's own, not a copy.
    if (!m_rtl || !text)
        return text;
    std::lock_guard<std::mutex> lock(g_buffer_lock);
    return keepForThisThread(fribidizeLocked(text));
}

irr::core::stringw Translations::translate(const char* message, const char* context) const
{
    std::lock_guard<std::mutex> lock(g_buffer_lock);
    // The string is built from the shared buffer before the guard releases the lock.
    return irr::core::stringw(lookupLocked(message, context, nullptr, 0));
}

irr::core::stringw Translations::translate(const wchar_t* message, const char* context) const
{
    std::lock_guard<std::mutex> lock(g_buffer_lock);
    const char* id = message ? wideToSharedUtf8(message) : "";
    return irr::core::stringw(lookupLocked(id, context, nullptr, 0));
}

irr::core::stringw Translations::translatePlural(const char* singular, const char* plural, int n,
                                                 const char* context) const
{
    std::lock_guard<std::mutex> lock(g_buffer_lock);
    // A null plural is passed as "", since null would make lookupLocked do a singular look-up and
    // ignore n.
    return irr::core::stringw(lookupLocked(singular, context, plural ? plural : "", n));
}

irr::core::stringw Translations::fribidizeText(const irr::core::stringw& text) const
{
    if (!m_rtl)
        return text;
    std::lock_guard<std::mutex> lock(g_buffer_lock);
    return irr::core::stringw(fribidizeLocked(text.c_str()));
}

std::vector<irr::core::stringw> Translations::fribidizeLines(const std::vector<irr::core::stringw>& lines) const
{
    if (!m_rtl)
        return lines;
    // The direction is settled once for the whole paragraph. Decided line by line, a line holding
    // only a Latin name would read left to right amid right-to-left ones.
    bool right_to_left = false;
    for (const irr::core::stringw& line : lines)
        for (irr::u32 i = 0; i < line.size() && !right_to_left; i++)
        {
            // (The library's own FRIBIDI_IS_RTL_LETTER lacks the brackets around its mask.)
            const FriBidiCharType type = fribidi_get_bidi_type(static_cast<FriBidiChar>(line[i]));
            // Both bits must be present. A Latin letter carries the letter bit alone, so a plain
            // non-zero test would take it for right to left.
            right_to_left = (type & (FRIBIDI_MASK_LETTER | FRIBIDI_MASK_RTL)) == (FRIBIDI_MASK_LETTER | FRIBIDI_MASK_RTL);
        }
    std::vector<irr::core::stringw> shown;
    // Taken once for all lines. Calling fribidizeText() in the loop would lock the same
    // non-recursive mutex again.
    std::lock_guard<std::mutex> lock(g_buffer_lock);
    // Each line is copied into shown before the next one overwrites the shared reordering buffer.
    for (const irr::core::stringw& line : lines)
        shown.emplace_back(fribidizeLocked(line.c_str(), right_to_left ? 1 : -1));
    return shown;
}

// ---------------------------------------------------------------------------------------------------
irr::core::stringw Translations::utf8ToWide(const std::string& text)
{
    std::vector<wchar_t> wide;
    // Stops at the first zero byte, as the pointer form does: five bytes "ab", zero, "cd" give
    // "ab".
    const size_t end = text.find('\0');
    appendUtf8AsUtf16(text.data(), text.data() + (end == std::string::npos ? text.size() : end), wide);
    return irr::core::stringw(wide.data(), static_cast<irr::u32>(wide.size()));
}

std::string Translations::wideToUtf8(const irr::core::stringw& text)
{
    std::string narrow;
    // Goes by size(), so unlike wide_to_utf8 it does not look for a terminator.
    appendWideAsUtf8(text.c_str(), text.c_str() + text.size(), narrow);
    return narrow;
}

const wchar_t* utf8_to_wide(const char* text)
{
    // Null is treated as an empty text, so the result is never null.
    if (!text)
        text = "";
    std::lock_guard<std::mutex> lock(g_buffer_lock);
    return keepForThisThread(utf8ToSharedWide(text));
}

const char* wide_to_utf8(const wchar_t* text)
{
    if (!text)
        text = L"";
    std::lock_guard<std::mutex> lock(g_buffer_lock);
    return keepForThisThread(wideToSharedUtf8(text));
}

// ---------------------------------------------------------------------------------------------------
namespace TranslationCalls
{
irr::core::stringw translateId(const std::string& message, const char* context)
{
    if (translations)
        return translations->translate(message.c_str(), context);
    return Translations::utf8ToWide(message);
}

irr::core::stringw translateId(const irr::core::stringw& message, const char* context)
{
    if (translations)
        return translations->translate(message.c_str(), context);
    return message;
}

irr::core::stringw translatePluralId(const std::string& singular, const std::string& plural, int n,
                                     const char* context)
{
    if (translations)
        return translations->translatePlural(singular.c_str(), plural.c_str(), n, context);
    // Without a service the English rule applies: 1 takes the singular; 0, 2 and negative counts
    // take the plural.
    return Translations::utf8ToWide(n == 1 ? singular : plural);
}

irr::core::stringw reorder(const irr::core::stringw& text)
{
    return translations ? translations->fribidizeText(text) : text;
}
} // namespace TranslationCalls
