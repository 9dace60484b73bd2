// Tests of the plural rules and of recognising "Plural-Forms:" header lines.
#include "tinygettext/plural_forms.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tinygettext;

namespace
{
// One header line with the count and the rule function that from_string must find for it.
struct HeaderCase
{
    const char* header;
    unsigned nplural;
    PluralFunc rule;
};

TEST(PluralForms, EveryKnownHeaderSelectsItsRule)
{
    const std::vector<HeaderCase> cases = {
        {"Plural-Forms: nplurals=1; plural=0;", 1, plural1},
        {"Plural-Forms: nplurals=2; plural=(n != 1);", 2, plural2_1},
        {"Plural-Forms: nplurals=2; plural=n != 1;", 2, plural2_1},
        {"Plural-Forms: nplurals=2; plural=(n > 1);", 2, plural2_2},
        {"Plural-Forms: nplurals=2; plural= n==1 || n%10==1 ? 0 : 1;", 2, plural2_mk},
        {"Plural-Forms: nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2;", 3, plural3_ga},
        {"Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && (n%100<10 || n%100>=20) ? "
         "1 : 2);",
         3, plural3_lt},
        {"Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || "
         "n%100>=20) ? 1 : 2);",
         3, plural3_1},
        {"Plural-Forms: nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;", 3, plural3_sk},
        {"Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : "
         "2);",
         3, plural3_pl},
        {"Plural-Forms: nplurals=3; plural=(n%100==1 ? 0 : n%100==2 ? 1 : n%100==3 || n%100==4 ? 2 : 3);", 3,
         plural3_sl},
        {"Plural-Forms: nplurals=4; plural=n==1 ? 0 : n==2 ? 1 : n>=3 && n<=10 ? 2 : 3;", 4, plural4_ar},
        {"Plural-Forms: nplurals=3; plural=n%10==1 && n%100!=11 ? 0 : n != 0 ? 1 : 2);", 3, plural3_lv},
        {"Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n != 0 ? 1 : 2);", 3, plural3_lv},
        // Every kind of whitespace is left out before the comparison.
        {"Plural-Forms:\tnplurals=2;\r\n plural=(n\v!=\f1);\r", 2, plural2_1},
    };
    // Comparing with a PluralForms built from count and rule shows which function was picked. The
    // count alone could not: "(n != 1)" and "(n > 1)" both have two forms, yet must give plural2_1
    // and plural2_2.
    for (const HeaderCase& c : cases)
    {
        const PluralForms forms = PluralForms::from_string(c.header);
        EXPECT_TRUE(forms) << c.header;
        EXPECT_EQ(c.nplural, forms.get_nplural()) << c.header;
        EXPECT_EQ(PluralForms(c.nplural, c.rule), forms) << c.header;
    }
}

TEST(PluralForms, UnknownHeadersAreInvalid)
{
    for (const char* header : {
             "Plural-Forms: nplurals=2; plural=n>1;",      // only the parenthesised form is known
             "Plural-Forms: nplurals=2; plural=(n != 1)",  // no final semicolon
             "plural-forms: nplurals=2; plural=(n != 1);", // label in another case
             "Plural-Forms: nplurals=3; plural=(n != 1);", // count and rule do not belong together
             "Plural-Forms: nplurals=2; plural=(n != 1);;",
             "nplurals=2; plural=(n != 1);", // no label
             "",
         })
    {
        const PluralForms forms = PluralForms::from_string(header);
        EXPECT_FALSE(forms) << header;
        // An unknown header must equal a default-constructed value, so no count or rule of a
        // half-recognised line is left in it.
        EXPECT_EQ(PluralForms(), forms) << header;
        EXPECT_EQ(0u, forms.get_nplural()) << header;
    }
}

TEST(PluralForms, InvalidValueGivesFormZero)
{
    const PluralForms none;
    for (int n : {-5, 0, 1, 2, 5, 1000})
        EXPECT_EQ(0, none.get_plural(n));
    // The contrast to the loop above: with a rule, 0 != 1 holds and gives form 1, so the zeros
    // there come from the missing rule and not from the counts.
    EXPECT_EQ(1, PluralForms(2, plural2_1).get_plural(0));
}

TEST(PluralForms, EqualityComparesCountAndRule)
{
    EXPECT_EQ(PluralForms(2, plural2_1), PluralForms(2, plural2_1));
    EXPECT_NE(PluralForms(2, plural2_1), PluralForms(2, plural2_2));
    // The rule is the same on both sides, so the difference must come from the count.
    EXPECT_NE(PluralForms(3, plural3_sl), PluralForms(4, plural3_sl));
}

// A rule called directly through its pointer, with pairs of count and expected form. The name is
// there for the failure message, where a function pointer would tell the reader little.
struct RuleCase
{
    const char* name;
    PluralFunc rule;
    std::vector<std::pair<int, int>> count_to_form;
};

TEST(PluralForms, RulesGiveTheirForms)
{
    // The counts sit at the edges of the conditions. For plural3_1, 111 ends in 1 but 111 % 100 is
    // 11, so form 0 is ruled out; its last digit is not in 2 to 4 either, which leaves form 2.
    // Negative counts matter because % keeps the sign of the dividend in C++: -21 % 10 is -1,
    // which is neither 1 nor at least 2, so the result is again 2. For plural2_mk, 11 does give
    // form 0, as that rule has no exception for 11.
    const std::vector<RuleCase> cases = {
        {"plural1", plural1, {{0, 0}, {1, 0}, {2, 0}, {-3, 0}}},
        {"plural2_1", plural2_1, {{0, 1}, {1, 0}, {2, 1}, {-1, 1}}},
        {"plural2_2", plural2_2, {{0, 0}, {1, 0}, {2, 1}, {100, 1}, {-2, 0}}},
        {"plural2_mk", plural2_mk, {{1, 0}, {11, 0}, {21, 0}, {2, 1}, {0, 1}, {12, 1}}},
        {"plural3_lv", plural3_lv, {{0, 2}, {1, 0}, {21, 0}, {11, 1}, {111, 1}, {2, 1}}},
        {"plural3_ga", plural3_ga, {{1, 0}, {2, 1}, {0, 2}, {3, 2}, {11, 2}}},
        {"plural3_lt",
         plural3_lt,
         {{0, 2}, {10, 2}, {11, 2}, {12, 2}, {21, 0}, {22, 1}, {1, 0}, {9, 1}, {-1, 2}, {-21, 2}}},
        {"plural3_1",
         plural3_1,
         {{1, 0}, {21, 0}, {2, 1}, {22, 1}, {5, 2}, {11, 2}, {12, 2}, {111, 2}, {4, 1}, {-1, 2}, {-21, 2}}},
        {"plural3_sk", plural3_sk, {{1, 0}, {2, 1}, {4, 1}, {5, 2}, {0, 2}, {22, 2}}},
        {"plural3_pl", plural3_pl, {{1, 0}, {2, 1}, {22, 1}, {12, 2}, {21, 2}, {0, 2}, {5, 2}}},
        {"plural3_sl",
         plural3_sl,
         {{101, 0}, {1, 0}, {102, 1}, {103, 2}, {104, 2}, {0, 3}, {5, 3}, {105, 3}}},
        {"plural4_ar", plural4_ar, {{1, 0}, {2, 1}, {3, 2}, {10, 2}, {0, 3}, {11, 3}, {100, 3}}},
    };
    // Count and form are unpacked from each pair, and the message rebuilds the call, such as
    // "plural3_lt(12)", because one assertion serves all rules.
    for (const RuleCase& c : cases)
        for (const auto& [count, form] : c.count_to_form)
            EXPECT_EQ(form, c.rule(count)) << c.name << "(" << count << ")";
}
} // namespace
