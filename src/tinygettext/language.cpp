// The language table, the alias table, locale parsing and language scoring.
#include "tinygettext/language.hpp"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace tinygettext
{
// Each row holds language, country, modifier and display name, with null for a part it lacks. A
// Language points at one of these rows, so the table must live as long as the program. The order
// of rows has meaning: from_spec() keeps the earlier of two equally good rows, and operator< sorts
// by position. The row of nulls at the end stops the loop in language_index(), so new rows must go
// above it. A few codes, such as "cz" and "dk", are accepted although their name is "Unknown
// language".
const LanguageSpec languages[] = {
    {"aa", nullptr, nullptr, "Afar"},
    {"af", nullptr, nullptr, "Afrikaans"},
    {"af", "ZA", nullptr, "Afrikaans (South Africa)"},
    {"am", nullptr, nullptr, "Amharic"},
    {"ar", nullptr, nullptr, "Arabic"},
    {"ar", "AR", nullptr, "Arabic (Argentina)"},
    {"ar", "OM", nullptr, "Arabic (Oman)"},
    {"ar", "SA", nullptr, "Arabic (Saudi Arabia)"},
    {"ar", "SY", nullptr, "Arabic (Syrian Arab Republic)"},
    {"ar", "TN", nullptr, "Arabic (Tunisia)"},
    {"as", nullptr, nullptr, "Assamese"},
    {"ast", nullptr, nullptr, "Asturian"},
    {"ay", nullptr, nullptr, "Aymara"},
    {"az", nullptr, nullptr, "Azerbaijani"},
    {"az", "IR", nullptr, "Azerbaijani (Iran)"},
    {"be", nullptr, nullptr, "Belarusian"},
    {"be", nullptr, "latin", "Belarusian"},
    {"bg", nullptr, nullptr, "Bulgarian"},
    {"bg", "BG", nullptr, "Bulgarian (Bulgaria)"},
    {"bn", nullptr, nullptr, "Bengali"},
    {"bn", "BD", nullptr, "Bengali (Bangladesh)"},
    {"bn", "IN", nullptr, "Bengali (India)"},
    {"bo", nullptr, nullptr, "Tibetan"},
    {"br", nullptr, nullptr, "Breton"},
    {"bs", nullptr, nullptr, "Bosnian"},
    {"bs", "BA", nullptr, "Bosnian (Bosnia/Herzegovina)"},
    {"bs", "BS", nullptr, "Bosnian (Bahamas)"},
    {"ca", "ES", "valencia", "Catalan (valencia)"},
    {"ca", "ES", nullptr, "Catalan (Spain)"},
    {"ca", nullptr, "valencia", "Catalan (valencia)"},
    {"ca", nullptr, nullptr, "Catalan"},
    {"co", nullptr, nullptr, "Corsican"},
    {"cs", nullptr, nullptr, "Czech"},
    {"cs", "CZ", nullptr, "Czech (Czech Republic)"},
    {"cy", nullptr, nullptr, "Welsh"},
    {"cy", "GB", nullptr, "Welsh (Great Britain)"},
    {"cz", nullptr, nullptr, "Unknown language"},
    {"da", nullptr, nullptr, "Danish"},
    {"da", "DK", nullptr, "Danish (Denmark)"},
    {"de", nullptr, nullptr, "German"},
    {"de", "AT", nullptr, "German (Austria)"},
    {"de", "CH", nullptr, "German (Switzerland)"},
    {"de", "DE", nullptr, "German (Germany)"},
    {"dk", nullptr, nullptr, "Unknown language"},
    {"dz", nullptr, nullptr, "Dzongkha"},
    {"el", nullptr, nullptr, "Greek"},
    {"el", "GR", nullptr, "Greek (Greece)"},
    {"en", nullptr, nullptr, "English"},
    {"en", "AU", nullptr, "English (Australia)"},
    {"en", "CA", nullptr, "English (Canada)"},
    {"en", "GB", nullptr, "English (Great Britain)"},
    {"en", "US", nullptr, "English (United States)"},
    {"en", "ZA", nullptr, "English (South Africa)"},
    {"en", nullptr, "boldquot", "English"},
    {"en", nullptr, "quot", "English"},
    {"en", "US", "piglatin", "English"},
    {"eo", nullptr, nullptr, "Esperanto"},
    {"es", nullptr, nullptr, "Spanish"},
    {"es", "AR", nullptr, "Spanish (Argentina)"},
    {"es", "CL", nullptr, "Spanish (Chile)"},
    {"es", "CO", nullptr, "Spanish (Colombia)"},
    {"es", "CR", nullptr, "Spanish (Costa Rica)"},
    {"es", "DO", nullptr, "Spanish (Dominican Republic)"},
    {"es", "EC", nullptr, "Spanish (Ecuador)"},
    {"es", "ES", nullptr, "Spanish (Spain)"},
    {"es", "GT", nullptr, "Spanish (Guatemala)"},
    {"es", "HN", nullptr, "Spanish (Honduras)"},
    {"es", "LA", nullptr, "Spanish (Laos)"},
    {"es", "MX", nullptr, "Spanish (Mexico)"},
    {"es", "NI", nullptr, "Spanish (Nicaragua)"},
    {"es", "PA", nullptr, "Spanish (Panama)"},
    {"es", "PE", nullptr, "Spanish (Peru)"},
    {"es", "PR", nullptr, "Spanish (Puerto Rico)"},
    {"es", "SV", nullptr, "Spanish (El Salvador)"},
    {"es", "UY", nullptr, "Spanish (Uruguay)"},
    {"es", "VE", nullptr, "Spanish (Venezuela)"},
    {"et", nullptr, nullptr, "Estonian"},
    {"et", "EE", nullptr, "Estonian (Estonia)"},
    {"et", "ET", nullptr, "Estonian (Ethiopia)"},
    {"eu", nullptr, nullptr, "Basque"},
    {"eu", "ES", nullptr, "Basque (Spain)"},
    {"fa", nullptr, nullptr, "Persian"},
    {"fa", "AF", nullptr, "Persian (Afghanistan)"},
    {"fa", "IR", nullptr, "Persian (Iran)"},
    {"fi", nullptr, nullptr, "Finnish"},
    {"fi", "FI", nullptr, "Finnish (Finland)"},
    {"fo", nullptr, nullptr, "Faroese"},
    {"fo", "FO", nullptr, "Faeroese (Faroe Islands)"},
    {"fr", nullptr, nullptr, "French"},
    {"fr", "CA", nullptr, "French (Canada)"},
    {"fr", "CH", nullptr, "French (Switzerland)"},
    {"fr", "FR", nullptr, "French (France)"},
    {"fr", "LU", nullptr, "French (Luxembourg)"},
    {"fy", nullptr, nullptr, "Frisian"},
    {"ga", nullptr, nullptr, "Irish"},
    {"gd", nullptr, nullptr, "Gaelic Scots"},
    {"gl", nullptr, nullptr, "Galician"},
    {"gl", "ES", nullptr, "Galician (Spain)"},
    {"gn", nullptr, nullptr, "Guarani"},
    {"gu", nullptr, nullptr, "Gujarati"},
    {"gv", nullptr, nullptr, "Manx"},
    {"ha", nullptr, nullptr, "Hausa"},
    {"he", nullptr, nullptr, "Hebrew"},
    {"he", "IL", nullptr, "Hebrew (Israel)"},
    {"hi", nullptr, nullptr, "Hindi"},
    {"hr", nullptr, nullptr, "Croatian"},
    {"hr", "HR", nullptr, "Croatian (Croatia)"},
    {"hu", nullptr, nullptr, "Hungarian"},
    {"hu", "HU", nullptr, "Hungarian (Hungary)"},
    {"hy", nullptr, nullptr, "Armenian"},
    {"ia", nullptr, nullptr, "Interlingua"},
    {"id", nullptr, nullptr, "Indonesian"},
    {"id", "ID", nullptr, "Indonesian (Indonesia)"},
    {"is", nullptr, nullptr, "Icelandic"},
    {"is", "IS", nullptr, "Icelandic (Iceland)"},
    {"it", nullptr, nullptr, "Italian"},
    {"it", "CH", nullptr, "Italian (Switzerland)"},
    {"it", "IT", nullptr, "Italian (Italy)"},
    {"iu", nullptr, nullptr, "Inuktitut"},
    {"ja", nullptr, nullptr, "Japanese"},
    {"ja", "JP", nullptr, "Japanese (Japan)"},
    {"ka", nullptr, nullptr, "Georgian"},
    {"kk", nullptr, nullptr, "Kazakh"},
    {"kl", nullptr, nullptr, "Kalaallisut"},
    {"km", nullptr, nullptr, "Khmer"},
    {"km", "KH", nullptr, "Khmer (Cambodia)"},
    {"kn", nullptr, nullptr, "Kannada"},
    {"ko", nullptr, nullptr, "Korean"},
    {"ko", "KR", nullptr, "Korean (Korea)"},
    {"ku", nullptr, nullptr, "Kurdish"},
    {"kw", nullptr, nullptr, "Cornish"},
    {"ky", nullptr, nullptr, "Kirghiz"},
    {"la", nullptr, nullptr, "Latin"},
    {"lo", nullptr, nullptr, "Lao"},
    {"lt", nullptr, nullptr, "Lithuanian"},
    {"lt", "LT", nullptr, "Lithuanian (Lithuania)"},
    {"lv", nullptr, nullptr, "Latvian"},
    {"lv", "LV", nullptr, "Latvian (Latvia)"},
    {"mg", nullptr, nullptr, "Malagasy"},
    {"mi", nullptr, nullptr, "Maori"},
    {"mk", nullptr, nullptr, "Macedonian"},
    {"mk", "MK", nullptr, "Macedonian (Macedonia)"},
    {"ml", nullptr, nullptr, "Malayalam"},
    {"mn", nullptr, nullptr, "Mongolian"},
    {"mr", nullptr, nullptr, "Marathi"},
    {"ms", nullptr, nullptr, "Malay"},
    {"ms", "MY", nullptr, "Malay (Malaysia)"},
    {"mt", nullptr, nullptr, "Maltese"},
    {"my", nullptr, nullptr, "Burmese"},
    {"my", "MM", nullptr, "Burmese (Myanmar)"},
    {"nb", nullptr, nullptr, "Norwegian Bokmal"},
    {"nb", "NO", nullptr, "Norwegian Bokmål (Norway)"},
    {"ne", nullptr, nullptr, "Nepali"},
    {"nl", nullptr, nullptr, "Dutch"},
    {"nl", "BE", nullptr, "Dutch (Belgium)"},
    {"nl", "NL", nullptr, "Dutch (Netherlands)"},
    {"nn", nullptr, nullptr, "Norwegian Nynorsk"},
    {"nn", "NO", nullptr, "Norwegian Nynorsk (Norway)"},
    {"nr", nullptr, nullptr, "Ndebele, South"},
    {"oc", nullptr, nullptr, "Occitan post 1500"},
    {"om", nullptr, nullptr, "Oromo"},
    {"or", nullptr, nullptr, "Oriya"},
    {"os", nullptr, nullptr, "Ossetian"},
    {"pa", nullptr, nullptr, "Punjabi"},
    {"pl", nullptr, nullptr, "Polish"},
    {"pl", "PL", nullptr, "Polish (Poland)"},
    {"ps", nullptr, nullptr, "Pashto"},
    {"pt", nullptr, nullptr, "Portuguese"},
    {"pt", "BR", nullptr, "Brazilian"},
    {"pt", "PT", nullptr, "Portuguese (Portugal)"},
    {"qu", nullptr, nullptr, "Quechua"},
    {"rm", nullptr, nullptr, "Rhaeto-Romance"},
    {"ro", nullptr, nullptr, "Romanian"},
    {"ro", "RO", nullptr, "Romanian (Romania)"},
    {"ru", nullptr, nullptr, "Russian"},
    {"ru", "RU", nullptr, "Russian (Russia)"},
    {"rw", nullptr, nullptr, "Kinyarwanda"},
    {"sa", nullptr, nullptr, "Sanskrit"},
    {"sd", nullptr, nullptr, "Sindhi"},
    {"se", nullptr, nullptr, "Sami"},
    {"se", "NO", nullptr, "Sami (Norway)"},
    {"si", nullptr, nullptr, "Sinhalese"},
    {"sk", nullptr, nullptr, "Slovak"},
    {"sk", "SK", nullptr, "Slovak (Slovakia)"},
    {"sl", nullptr, nullptr, "Slovenian"},
    {"sl", "SI", nullptr, "Slovenian (Slovenia)"},
    {"sl", "SL", nullptr, "Slovenian (Sierra Leone)"},
    {"sm", nullptr, nullptr, "Samoan"},
    {"so", nullptr, nullptr, "Somali"},
    {"sp", nullptr, nullptr, "Unknown language"},
    {"sq", nullptr, nullptr, "Albanian"},
    {"sq", "AL", nullptr, "Albanian (Albania)"},
    {"sr", nullptr, nullptr, "Serbian"},
    {"sr", "YU", nullptr, "Serbian (Yugoslavia)"},
    {"sr", nullptr, "ije", "Serbian"},
    {"sr", nullptr, "latin", "Serbian"},
    {"sr", nullptr, "Latn", "Serbian"},
    {"ss", nullptr, nullptr, "Swati"},
    {"st", nullptr, nullptr, "Sotho"},
    {"sv", nullptr, nullptr, "Swedish"},
    {"sv", "SE", nullptr, "Swedish (Sweden)"},
    {"sv", "SV", nullptr, "Swedish (El Salvador)"},
    {"sw", nullptr, nullptr, "Swahili"},
    {"ta", nullptr, nullptr, "Tamil"},
    {"te", nullptr, nullptr, "Telugu"},
    {"tg", nullptr, nullptr, "Tajik"},
    {"th", nullptr, nullptr, "Thai"},
    {"th", "TH", nullptr, "Thai (Thailand)"},
    {"ti", nullptr, nullptr, "Tigrinya"},
    {"tk", nullptr, nullptr, "Turkmen"},
    {"tl", nullptr, nullptr, "Tagalog"},
    {"to", nullptr, nullptr, "Tonga"},
    {"tr", nullptr, nullptr, "Turkish"},
    {"tr", "TR", nullptr, "Turkish (Turkey)"},
    {"ts", nullptr, nullptr, "Tsonga"},
    {"tt", nullptr, nullptr, "Tatar"},
    {"ug", nullptr, nullptr, "Uighur"},
    {"uk", nullptr, nullptr, "Ukrainian"},
    {"uk", "UA", nullptr, "Ukrainian (Ukraine)"},
    {"ur", nullptr, nullptr, "Urdu"},
    {"ur", "PK", nullptr, "Urdu (Pakistan)"},
    {"uz", nullptr, nullptr, "Uzbek"},
    {"uz", nullptr, "cyrillic", "Uzbek"},
    {"vi", nullptr, nullptr, "Vietnamese"},
    {"vi", "VN", nullptr, "Vietnamese (Vietnam)"},
    {"wa", nullptr, nullptr, "Walloon"},
    {"wo", nullptr, nullptr, "Wolof"},
    {"xh", nullptr, nullptr, "Xhosa"},
    {"yi", nullptr, nullptr, "Yiddish"},
    {"yo", nullptr, nullptr, "Yoruba"},
    {"zh", nullptr, nullptr, "Chinese"},
    {"zh", "CN", nullptr, "Chinese (simplified)"},
    {"zh", "HK", nullptr, "Chinese (Hong Kong)"},
    {"zh", "TW", nullptr, "Chinese (traditional)"},
    {"zu", nullptr, nullptr, "Zulu"},
    {nullptr, nullptr, nullptr, nullptr},
};

namespace
{
// Constructing a std::string from a null pointer is undefined, so the null parts of a row pass
// through here. They come out as empty strings, the same form in which from_spec() receives a
// missing country or modifier.
std::string field(const char* text)
{
    return text ? std::string(text) : std::string();
}

/** Each language code with its rows in table order; built on first use, kept until exit. */
const std::unordered_map<std::string, std::vector<const LanguageSpec*>>& language_index()
{
    // The lambda runs once, at the first call, and C++ makes the initialisation of a local static
    // wait for other threads. The stored pointers stay valid because they lead into the constant
    // table.
    static const auto index = []
    {
        std::unordered_map<std::string, std::vector<const LanguageSpec*>> result;
        // Rows with one code are gathered even if they do not stand next to each other. For "be"
        // the list holds the plain row and then the one with "latin".
        for (const LanguageSpec* spec = languages; spec->language != nullptr; ++spec)
            result[spec->language].push_back(spec);
        return result;
    }();
    return index;
}

/** Lower-case names and aliases to locale strings; built on first use, kept until exit. */
const std::unordered_map<std::string, std::string>& alias_table()
{
    // Keys must be lower case, since resolve_language_alias() lowers the name before it looks
    // here. The accented letters are written as UTF-8 bytes. The literal for "français" is split
    // after \xa7 because a hex escape takes in all hex digits that follow, and the "a" of "ais" is
    // one. The charset in a value has no effect on the row chosen, as from_env() skips it.
    static const std::unordered_map<std::string, std::string> aliases = {
        {"bokmal", "nb_NO.ISO-8859-1"},
        {"bokm\xc3\xa5l", "nb_NO.ISO-8859-1"},
        {"catalan", "ca_ES.ISO-8859-1"},
        {"croatian", "hr_HR.ISO-8859-2"},
        {"czech", "cs_CZ.ISO-8859-2"},
        {"danish", "da_DK.ISO-8859-1"},
        {"dansk", "da_DK.ISO-8859-1"},
        {"deutsch", "de_DE.ISO-8859-1"},
        {"dutch", "nl_NL.ISO-8859-1"},
        {"eesti", "et_EE.ISO-8859-1"},
        {"estonian", "et_EE.ISO-8859-1"},
        {"finnish", "fi_FI.ISO-8859-1"},
        {"fran\xc3\xa7"
         "ais",
         "fr_FR.ISO-8859-1"},
        {"french", "fr_FR.ISO-8859-1"},
        {"galego", "gl_ES.ISO-8859-1"},
        {"galician", "gl_ES.ISO-8859-1"},
        {"german", "de_DE.ISO-8859-1"},
        {"greek", "el_GR.ISO-8859-7"},
        {"hebrew", "he_IL.ISO-8859-8"},
        {"hrvatski", "hr_HR.ISO-8859-2"},
        {"hungarian", "hu_HU.ISO-8859-2"},
        {"icelandic", "is_IS.ISO-8859-1"},
        {"italian", "it_IT.ISO-8859-1"},
        {"japanese", "ja_JP.eucJP"},
        {"japanese.euc", "ja_JP.eucJP"},
        {"japanese.sjis", "ja_JP.SJIS"},
        {"korean", "ko_KR.eucKR"},
        {"korean.euc", "ko_KR.eucKR"},
        {"lithuanian", "lt_LT.ISO-8859-13"},
        {"norwegian", "nb_NO.ISO-8859-1"},
        {"nynorsk", "nn_NO.ISO-8859-1"},
        {"polish", "pl_PL.ISO-8859-2"},
        {"portuguese", "pt_PT.ISO-8859-1"},
        {"romanian", "ro_RO.ISO-8859-2"},
        {"russian", "ru_RU.ISO-8859-5"},
        {"slovak", "sk_SK.ISO-8859-2"},
        {"slovene", "sl_SI.ISO-8859-2"},
        {"slovenian", "sl_SI.ISO-8859-2"},
        {"spanish", "es_ES.ISO-8859-1"},
        {"swedish", "sv_SE.ISO-8859-1"},
        {"thai", "th_TH.TIS-620"},
        {"turkish", "tr_TR.ISO-8859-9"},
    };
    return aliases;
}

/** 0 the same, 1 one of the two empty, 2 both non-empty and different. */
int difference(const std::string& a, const std::string& b)
{
    // Equality is tested before emptiness, so two missing parts count as the same and not as one
    // empty.
    if (a == b)
        return 0;
    if (a.empty() || b.empty())
        return 1;
    return 2;
}
} // namespace

// "German" is lowered to "german" and gives "de_DE.ISO-8859-1". A name without an alias, such as
// "de_AT", comes back with its case unchanged; that matters because from_spec() compares countries
// case-sensitively.
std::string resolve_language_alias(const std::string& name)
{
    std::string lowered = name;
    for (char& c : lowered)
    {
        // Only ASCII letters are lowered, independent of the C locale. The bytes of accented
        // letters stay as they are, so "FRANÇAIS" with a capital Ç does not find its alias.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    const auto& aliases = alias_table();
    const auto it = aliases.find(lowered);
    return it != aliases.end() ? it->second : name;
}

// Finds the table row closest to the request, which need not match it in full. The language code
// must be in the table exactly; country and modifier only steer the choice. For "de" with country
// "LU" the plain "de" row scores 7 and de_AT scores 4, so the result is plain German.
Language Language::from_spec(const std::string& language, const std::string& country,
                             const std::string& modifier)
{
    const auto& index = language_index();
    const auto it = index.find(language);
    // An unknown code gives the empty Language, which callers can test for, instead of a guess.
    if (it == index.end())
        return Language();

    // A temporary row lets the request be scored by match() like a row of the table. It borrows
    // the characters of the three arguments, so a Language pointing at it must not leave this
    // function; the result is built from best instead.
    LanguageSpec wanted = {language.c_str(), country.c_str(), modifier.c_str(), ""};
    const Language wanted_language(&wanted);

    const LanguageSpec* best = nullptr;
    // Starting below the lowest score means that the first row is always taken. A code in the
    // index has at least one row, so best is not null after the loop.
    int best_score = -1;
    // For "en", "US" and "quot" the row en_US scores 8, en with "quot" scores 7 and en_US with
    // "piglatin" scores 5. The result is en_US, without the modifier asked for.
    for (const LanguageSpec* spec : it->second)
    {
        // A later row replaces the kept one only with a strictly better score.
        const int score = match(wanted_language, Language(spec));
        if (score > best_score)
        {
            best = spec;
            best_score = score;
        }
    }
    return Language(best);
}

// Cuts a locale string of the form language_COUNTRY.charset@modifier, in which the parts after the
// language may be missing. "sr_YU.UTF-8@latin" has its marks at 2, 5 and 11 and gives "sr", "YU"
// and "latin". from_spec() then picks sr_YU with score 8, ahead of sr with "latin" at 7.
Language Language::from_env(const std::string& env)
{
    const std::string::size_type underscore = env.find('_');
    const std::string::size_type dot = env.find('.');
    const std::string::size_type at = env.find('@');
    // npos is the largest value of its type, so min() picks a mark that was found over one that
    // was not. If no mark exists at all, first is npos and substr() below takes the whole string
    // as the language.
    const std::string::size_type dot_or_at = std::min(dot, at);
    const std::string::size_type first = std::min(underscore, dot_or_at);

    const std::string language = env.substr(0, first);

    std::string country;
    // An underscore at the very end, as in "de_", leaves the country empty.
    if (underscore != std::string::npos && underscore + 1 < env.size())
    {
        const std::string::size_type start = underscore + 1;
        // The end mark counts only when it lies behind the underscore; otherwise the subtraction
        // for the length would wrap around. In "de_.UTF-8" the length is 0 and the country stays
        // empty.
        if (dot_or_at != std::string::npos && dot_or_at > underscore)
            country = env.substr(start, dot_or_at - start);
        else
            country = env.substr(start);
    }

    // The charset between "." and "@" plays no part in choosing a row.

    std::string modifier;
    // A trailing "@" with nothing behind it gives no modifier.
    if (at != std::string::npos && at + 1 < env.size())
        modifier = env.substr(at + 1);

    // A string whose language part is not in the table, such as the locale "C", ends as the empty
    // Language.
    return from_spec(language, country, modifier);
}

// Takes an alias or a locale string: "dansk" becomes "da_DK.ISO-8859-1" and then the da_DK row.
// The display names of the table are not searched, so "Afrikaans", which has no alias, gives the
// empty Language.
Language Language::from_name(const std::string& name)
{
    return from_env(resolve_language_alias(name));
}

// The order of the two arguments does not matter. Different languages give 0 and equal ones 1 to
// 9, so a caller can use 0 as "no match". Two empty Languages count as equal and score 9, which is
// why a caller has to sort out unknown ones first, as DictionaryManager::get_dictionary() does
// with file names.
int Language::match(const Language& lhs, const Language& rhs)
{
    if (lhs.get_language() != rhs.get_language())
        return 0;

    // The rows do not simply rank by country. A clashing modifier under the same country scores 5,
    // less than the 7 or 6 of a missing country. For en_US with "quot", plain "en" therefore
    // scores 6 and beats en_US with "piglatin". No cell may be 0, since that value is kept for
    // different languages.
    static const int score[3][3] = {
        // modifier: same, one empty, different
        {9, 8, 5}, // country the same
        {7, 6, 3}, // one country empty
        {4, 2, 1}, // countries different
    };
    const int country = difference(lhs.get_country(), rhs.get_country());
    const int modifier = difference(lhs.get_modifier(), rhs.get_modifier());
    return score[country][modifier];
}

// An empty Language gives an empty string here, so match() can compare it without a check of its
// own.
std::string Language::get_language() const
{
    return m_spec ? field(m_spec->language) : std::string();
}

// Empty both for a row without a country and for the empty Language.
// DictionaryManager::get_dictionary() relies on this to decide whether a fallback is needed.
std::string Language::get_country() const
{
    return m_spec ? field(m_spec->country) : std::string();
}

std::string Language::get_modifier() const
{
    return m_spec ? field(m_spec->modifier) : std::string();
}

// Empty for the empty Language alone, as each row of the table has a name. The name may be shared:
// the "sr" rows without a country all say "Serbian", so it does not identify a row.
std::string Language::get_name() const
{
    return m_spec ? field(m_spec->name) : std::string();
}

// Builds the locale form without a charset, for instance "ca_ES@valencia". from_env() leads the
// string of a table row back to that same row, because a full match scores 9.
std::string Language::str() const
{
    if (!m_spec)
        return std::string();
    std::string result = field(m_spec->language);
    // Null and an empty string both count as missing, so no lone "_" is written. Table rows use
    // null, while the temporary row in from_spec() uses empty strings.
    if (m_spec->country && *m_spec->country)
        result += "_" + field(m_spec->country);
    if (m_spec->modifier && *m_spec->modifier)
        result += "@" + field(m_spec->modifier);
    return result;
}

// Gives the strict order that the std::map and std::set keyed by Language in DictionaryManager
// need. The empty Language comes before the others and is equal to another empty one. Of de_AT and
// de_CH the first is smaller because its row stands higher, not because of its letters, so moving
// rows changes the order in which get_languages() lists them.
bool Language::operator<(const Language& rhs) const
{
    // Rows live in one array, so their addresses give the table order.
    if (!m_spec || !rhs.m_spec)
        return !m_spec && rhs.m_spec;
    return m_spec < rhs.m_spec;
}
} // namespace tinygettext
