// Plural rules: the known "Plural-Forms:" header texts mapped to built-in rule functions.
#pragma once

#include <cstdint>
#include <string>

namespace tinygettext
{
using PluralFunc = int (*)(int n);

int plural1(int n);
int plural2_1(int n);
int plural2_2(int n);
int plural2_mk(int n);
int plural3_lv(int n);
int plural3_ga(int n);
int plural3_lt(int n);
int plural3_1(int n);
int plural3_sk(int n);
int plural3_pl(int n);
int plural3_sl(int n);
int plural4_ar(int n);

/**
 * How many plural forms a catalog carries and which form a count takes. The header's expression
 * is never evaluated: only known header texts are recognised. The default value is invalid.
 */
class PluralForms
{
public:
    PluralForms() = default;
    PluralForms(uint32_t nplural, PluralFunc plural) : m_nplural(nplural), m_plural(plural) {}

    /** The plural forms for a whole header line ("Plural-Forms: nplurals=2; plural=(n != 1);"),
        compared without whitespace; the invalid value when the text is not known. */
    static PluralForms from_string(const std::string& str);

    uint32_t get_nplural() const { return m_nplural; }
    /** The form index for a count; 0 without a rule. */
    int get_plural(int n) const { return m_plural ? m_plural(n) : 0; }

    explicit operator bool() const { return m_plural != nullptr; }
    bool operator==(const PluralForms& rhs) const
    {
        return m_nplural == rhs.m_nplural && m_plural == rhs.m_plural;
    }
    bool operator!=(const PluralForms& rhs) const { return !(*this == rhs); }

private:
    uint32_t m_nplural = 0;
    PluralFunc m_plural = nullptr;
};
} // namespace tinygettext
