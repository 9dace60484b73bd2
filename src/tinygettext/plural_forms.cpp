// The built-in plural rules and the table of header texts that select them.
#include "tinygettext/plural_forms.hpp"

#include <unordered_map>

namespace tinygettext
{
// C++ '%' truncates toward zero, so negative counts give remainders of zero or below, as intended.
int plural1(int)
{
    return 0;
}

int plural2_1(int n)
{
    return n != 1 ? 1 : 0;
}

// Zero shares form 0 with one here, whereas plural2_1 gives zero form 1.
int plural2_2(int n)
{
    return n > 1 ? 1 : 0;
}

// Looks only at the last digit, so 11 takes form 0 just like 1 and 21. The n==1 test in the
// matching header text adds nothing, since 1 % 10 is already 1.
int plural2_mk(int n)
{
    return n % 10 == 1 ? 0 : 1;
}

// Zero is tested last and has its own form: 21 gives 0, 11 fails the n % 100 test and gives 1, and
// 0 gives 2.
int plural3_lv(int n)
{
    return n % 10 == 1 && n % 100 != 11 ? 0 : n != 0 ? 1 : 2;
}

int plural3_ga(int n)
{
    return n == 1 ? 0 : n == 2 ? 1 : 2;
}

// Form 1 takes last digits 2 to 9 outside the teens: 25 gives 1, while 11, 15 and 20 give 2.
int plural3_lt(int n)
{
    return n % 10 == 1 && n % 100 != 11 ? 0 : n % 10 >= 2 && (n % 100 < 10 || n % 100 >= 20) ? 1 : 2;
}

// Form 1 is narrower than in plural3_lt, with last digits 2 to 4 only: 22 gives 1, but 25 and 12
// give 2.
int plural3_1(int n)
{
    return n % 10 == 1 && n % 100 != 11                                    ? 0
           : n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20) ? 1
                                                                           : 2;
}

int plural3_sk(int n)
{
    return n == 1 ? 0 : n >= 2 && n <= 4 ? 1 : 2;
}

// Only the exact count 1 takes form 0, so 21 gives 2 where plural3_1 gives 0.
int plural3_pl(int n)
{
    return n == 1 ? 0 : n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20) ? 1 : 2;
}

int plural3_sl(int n)
{
    return n % 100 == 1 ? 0 : n % 100 == 2 ? 1 : n % 100 == 3 || n % 100 == 4 ? 2 : 3;
}

int plural4_ar(int n)
{
    return n == 1 ? 0 : n == 2 ? 1 : n >= 3 && n <= 10 ? 2 : 3;
}

namespace
{
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/** Whitespace-free header texts and their rules; built on first use, kept until exit. */
const std::unordered_map<std::string, PluralForms>& header_table()
{
    // Keys must be spelled without whitespace, as from_string builds them. The match is exact, so
    // the same rule with and without parentheses needs two rows.
    static const std::unordered_map<std::string, PluralForms> table = {
        {"Plural-Forms:nplurals=1;plural=0;", PluralForms(1, plural1)},
        {"Plural-Forms:nplurals=2;plural=(n!=1);", PluralForms(2, plural2_1)},
        {"Plural-Forms:nplurals=2;plural=n!=1;", PluralForms(2, plural2_1)},
        {"Plural-Forms:nplurals=2;plural=(n>1);", PluralForms(2, plural2_2)},
        {"Plural-Forms:nplurals=2;plural=n==1||n%10==1?0:1;", PluralForms(2, plural2_mk)},
        {"Plural-Forms:nplurals=3;plural=n==1?0:n==2?1:2;", PluralForms(3, plural3_ga)},
        {"Plural-Forms:nplurals=3;plural=(n%10==1&&n%100!=11?0:n%10>=2&&(n%100<10||n%100>=20)?1:2);",
         PluralForms(3, plural3_lt)},
        {"Plural-Forms:nplurals=3;plural=(n%10==1&&n%100!=11?0:n%10>=2&&n%10<=4&&(n%100<10||n%100>=20)?1:2);",
         PluralForms(3, plural3_1)},
        {"Plural-Forms:nplurals=3;plural=(n==1)?0:(n>=2&&n<=4)?1:2;", PluralForms(3, plural3_sk)},
        {"Plural-Forms:nplurals=3;plural=(n==1?0:n%10>=2&&n%10<=4&&(n%100<10||n%100>=20)?1:2);",
         PluralForms(3, plural3_pl)},
        {"Plural-Forms:nplurals=3;plural=(n%100==1?0:n%100==2?1:n%100==3||n%100==4?2:3);",
         PluralForms(3, plural3_sl)},
        {"Plural-Forms:nplurals=4;plural=n==1?0:n==2?1:n>=3&&n<=10?2:3;", PluralForms(4, plural4_ar)},
        // Latvian under its long-standing key with one parenthesis too many, and under the balanced
        // form that current catalogs carry.
        {"Plural-Forms:nplurals=3;plural=n%10==1&&n%100!=11?0:n!=0?1:2);", PluralForms(3, plural3_lv)},
        {"Plural-Forms:nplurals=3;plural=(n%10==1&&n%100!=11?0:n!=0?1:2);", PluralForms(3, plural3_lv)},
    };
    return table;
}
} // namespace

// Strips whitespace and looks the rest up: "nplurals=2; plural=(n != 1);" after the field name
// becomes "nplurals=2;plural=(n!=1);" and selects plural2_1. A missing final semicolon is enough
// to give the invalid value.
PluralForms PluralForms::from_string(const std::string& str)
{
    std::string key;
    key.reserve(str.size());
    for (char c : str)
    {
        if (!is_space(c))
            key += c;
    }
    const auto& table = header_table();
    const auto it = table.find(key);
    return it != table.end() ? it->second : PluralForms();
}
} // namespace tinygettext
