// Tests of the language table, locale parsing, aliases and language scoring.
#include "tinygettext/language.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

using tinygettext::Language;

namespace
{
struct LocaleCase
{
    const char* input;
    const char* str;  // expected str(); empty for the invalid language
    const char* name; // expected get_name()
};

void PrintTo(const LocaleCase& c, std::ostream* os)
{
    *os << "\"" << c.input << "\"";
}

class LanguageFromEnv : public testing::TestWithParam<LocaleCase>
{
};

TEST_P(LanguageFromEnv, ResolvesToTheBestRow)
{
    const Language lang = Language::from_env(GetParam().input);
    EXPECT_EQ(GetParam().str, lang.str());
    EXPECT_EQ(GetParam().name, lang.get_name());
    EXPECT_EQ(*GetParam().str != '\0', static_cast<bool>(lang));
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LanguageFromEnv,
    testing::Values(LocaleCase{"de_DE.UTF-8@euro", "de_DE", "German (Germany)"}, // 8 against 6 for de
                    LocaleCase{"de_DE", "de_DE", "German (Germany)"}, LocaleCase{"de", "de", "German"},
                    LocaleCase{"de_LU", "de", "German"}, // no such country: the base row
                    LocaleCase{"fr_BE", "fr", "French"}, LocaleCase{"ast_ES", "ast", "Asturian"},
                    LocaleCase{"sr_RS@latin", "sr@latin", "Serbian"}, // 7 against 6 for sr, 2 for sr_YU
                    LocaleCase{"sr_RS", "sr", "Serbian"}, LocaleCase{"sr@Latn", "sr@Latn", "Serbian"},
                    LocaleCase{"ca_ES", "ca_ES", "Catalan (Spain)"}, // 9 against 8 for ca_ES@valencia
                    LocaleCase{"ca", "ca", "Catalan"},
                    LocaleCase{"ca_ES@valencia", "ca_ES@valencia", "Catalan (valencia)"},
                    LocaleCase{"ca@valencia", "ca@valencia", "Catalan (valencia)"},
                    LocaleCase{"en_US@piglatin", "en_US@piglatin", "English"},
                    LocaleCase{"en_US.ISO-8859-1", "en_US", "English (United States)"},
                    LocaleCase{"en_", "en", "English"}, // nothing after the underscore
                    LocaleCase{"en.UTF-8", "en", "English"},
                    LocaleCase{"en@", "en", "English"},         // nothing after the at sign
                    LocaleCase{"de_de", "de", "German"},        // no case change: country "de" has no row
                    LocaleCase{"pt_br.po", "pt", "Portuguese"}, // the ".po" is read as a charset
                    LocaleCase{"pt_BR", "pt_BR", "Brazilian"},
                    LocaleCase{"nb_NO", "nb_NO", "Norwegian Bokm\xc3\xa5l (Norway)"},
                    LocaleCase{"nb", "nb", "Norwegian Bokmal"},
                    LocaleCase{"fo_FO", "fo_FO", "Faeroese (Faroe Islands)"},
                    LocaleCase{"zh_TW", "zh_TW", "Chinese (traditional)"},
                    LocaleCase{"cz", "cz", "Unknown language"}, LocaleCase{"C", "", ""},
                    LocaleCase{"POSIX", "", ""}, LocaleCase{"", "", ""}, LocaleCase{"@", "", ""},
                    LocaleCase{"_", "", ""}, LocaleCase{".", "", ""}, LocaleCase{"no_NO", "", ""},
                    LocaleCase{"DE_de", "", ""})); // codes are matched case-sensitively

TEST(Language, CountryMayFollowModifierInAStrangeString)
{
    // The at sign comes before the underscore: the country then runs to the end of the string.
    const Language lang = Language::from_env("en@quot_US");
    EXPECT_EQ("en", lang.get_language());
    // Wanted (en, US, quot_US): en_US scores 8, more than any other English row.
    EXPECT_EQ("en_US", lang.str());
}

TEST(Language, InvalidLanguageHasEmptyFields)
{
    const Language none;
    EXPECT_FALSE(none);
    EXPECT_EQ("", none.get_language());
    EXPECT_EQ("", none.get_country());
    EXPECT_EQ("", none.get_modifier());
    EXPECT_EQ("", none.get_name());
    EXPECT_EQ("", none.str());
    EXPECT_EQ(none, Language::from_env("C"));
}

TEST(Language, FromSpecPicksTheFirstBestRow)
{
    EXPECT_EQ("de_CH", Language::from_spec("de", "CH").str());
    EXPECT_EQ("de", Language::from_spec("de", "XX").str());
    EXPECT_EQ("en", Language::from_spec("en", "", "nonsense").str());      // 8 against 5 for en@quot
    EXPECT_EQ("en_US", Language::from_spec("en", "US", "nonsense").str()); // 8 against 5 for en_US@piglatin
    EXPECT_EQ("en@quot", Language::from_spec("en", "", "quot").str());
    EXPECT_FALSE(Language::from_spec("xx"));
    EXPECT_FALSE(Language::from_spec(""));

    // The getters give back the row's fields.
    const Language lang = Language::from_spec("sr", "", "latin");
    EXPECT_EQ("sr", lang.get_language());
    EXPECT_EQ("", lang.get_country());
    EXPECT_EQ("latin", lang.get_modifier());
}

TEST(Language, FromNameResolvesAliasesCaseInsensitively)
{
    EXPECT_EQ("de_DE", Language::from_name("Deutsch").str());
    EXPECT_EQ("de_DE", Language::from_name("GERMAN").str());
    const Language norwegian = Language::from_name("norwegian");
    EXPECT_EQ("nb_NO", norwegian.str());
    EXPECT_EQ("Norwegian Bokm\xc3\xa5l (Norway)", norwegian.get_name());
    EXPECT_EQ("nb_NO", Language::from_name("bokm\xc3\xa5l").str());
    EXPECT_EQ("fr_FR", Language::from_name("Fran\xc3\xa7"
                                           "ais")
                           .str());
    EXPECT_EQ("ja_JP", Language::from_name("Japanese.SJIS").str());
    EXPECT_FALSE(Language::from_name("no_NO"));
    const Language brazilian = Language::from_name("pt_BR");
    EXPECT_EQ("pt_BR", brazilian.str());
    EXPECT_EQ("Brazilian", brazilian.get_name());
}

TEST(Language, AliasMissReturnsTheNameAsGiven)
{
    EXPECT_EQ("ko_KR.eucKR", tinygettext::resolve_language_alias("Korean"));
    EXPECT_EQ("sl_SI.ISO-8859-2", tinygettext::resolve_language_alias("SLOVENE"));
    EXPECT_EQ("Klingon", tinygettext::resolve_language_alias("Klingon"));
    EXPECT_EQ("De_AT", tinygettext::resolve_language_alias("De_AT"));
    // Only ASCII letters are lowered: an upper-case A-ring does not match "bokmål".
    EXPECT_EQ("BOKM\xc3\x85L", tinygettext::resolve_language_alias("BOKM\xc3\x85L"));
}

TEST(Language, MatchScoresFollowTheCountryAndModifierTable)
{
    const auto score = [](const char* a, const char* b)
    { return Language::match(Language::from_env(a), Language::from_env(b)); };
    // Each line names two rows of the table.
    EXPECT_EQ(9, score("de_DE", "de_DE"));
    EXPECT_EQ(8, score("en@quot", "en"));
    EXPECT_EQ(7, score("de_DE", "de"));
    EXPECT_EQ(6, score("en_US", "en@quot"));
    EXPECT_EQ(5, score("sr@latin", "sr@Latn")); // case-sensitive modifiers
    EXPECT_EQ(4, score("de_DE", "de_AT"));
    EXPECT_EQ(3, score("en_US@piglatin", "en@quot"));
    EXPECT_EQ(2, score("en_US@piglatin", "en_GB"));
    EXPECT_EQ(0, score("de", "fr"));
    EXPECT_EQ(0, score("ca_ES@valencia", "en_US@piglatin"));
    EXPECT_EQ(9, Language::match(Language(), Language()));
    EXPECT_EQ(0, Language::match(Language(), Language::from_env("de")));

    // Symmetric.
    for (const char* a : {"de", "de_DE", "sr@latin", "en_US@piglatin", "C"})
    {
        for (const char* b : {"de_AT", "sr", "en", "en@quot", "POSIX"})
            EXPECT_EQ(score(a, b), score(b, a)) << a << " vs " << b;
    }
}

TEST(Language, OrderedByTablePositionInvalidFirst)
{
    std::set<Language> set = {Language::from_env("zh_TW"), Language::from_env("de"), Language::from_env("aa"),
                              Language()};
    std::string order;
    for (const Language& l : set)
        order += "[" + l.str() + "]";
    EXPECT_EQ("[][aa][de][zh_TW]", order);
    EXPECT_TRUE(Language::from_env("ca_ES@valencia") < Language::from_env("ca"));
    EXPECT_FALSE(Language() < Language());
}

TEST(Language, TableGroupsAreSortedAndEachHasOneBaseRow)
{
    // from_spec relies on every code having exactly one row without country and modifier, so
    // that a known code always yields a row of its own.
    std::set<std::string> seen;
    int base_rows = 0;
    std::string group;
    const auto close_group = [&]
    {
        if (!group.empty())
        {
            EXPECT_EQ(1, base_rows) << "code " << group;
        }
    };
    for (const tinygettext::LanguageSpec* spec = tinygettext::languages; spec->language; ++spec)
    {
        const std::string code = spec->language;
        ASSERT_NE(nullptr, spec->name) << code;
        if (code != group)
        {
            close_group();
            EXPECT_TRUE(seen.insert(code).second) << "rows of " << code << " are not adjacent";
            EXPECT_LT(group, code) << "groups out of order";
            group = code;
            base_rows = 0;
        }
        if (!spec->country && !spec->modifier)
            ++base_rows;
        // Every row must be reachable by its own triple.
        const Language lang = Language::from_spec(code, spec->country ? spec->country : "",
                                                  spec->modifier ? spec->modifier : "");
        EXPECT_EQ(spec->name, lang.get_name()) << code;
        EXPECT_EQ(lang, Language::from_env(lang.str())) << lang.str();
    }
    close_group();
}
} // namespace
