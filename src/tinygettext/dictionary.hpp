// The translations of one language, with message contexts, plural forms and an optional fallback.
#pragma once

#include "tinygettext/plural_forms.hpp"

#include <map>
#include <string>
#include <vector>

namespace tinygettext
{
/**
 * Message ids, contexts and translations are stored byte for byte as the catalog gives them.
 * A copy asks the same fallback as the original; the fallback is not owned.
 */
class Dictionary
{
public:
    explicit Dictionary(const std::string& charset = "UTF-8");

    std::string get_charset() const { return m_charset; }

    void set_plural_forms(const PluralForms& plural_forms) { m_plural_forms = plural_forms; }
    PluralForms get_plural_forms() const { return m_plural_forms; }

    /** Asked for plain translations that this dictionary lacks; must outlive this dictionary. */
    void add_fallback(Dictionary* fallback);

    /** The translation, else the fallback's, else the message id. */
    std::string translate(const std::string& msgid) const;
    /** Within a context; a context this dictionary lacks gives the message id at once. */
    std::string translate_ctxt(const std::string& msgctxt, const std::string& msgid) const;
    /** The form for count; msgid for count 1 and msgid_plural otherwise when it is missing. */
    std::string translate_plural(const std::string& msgid, const std::string& msgid_plural, int count) const;
    std::string translate_ctxt_plural(const std::string& msgctxt, const std::string& msgid,
                                      const std::string& msgid_plural, int count) const;

    void add_translation(const std::string& msgid, const std::string& msgstr);
    void add_translation(const std::string& msgid, const std::string& msgid_plural,
                         const std::vector<std::string>& msgstrs);
    void add_translation(const std::string& msgctxt, const std::string& msgid, const std::string& msgstr);
    void add_translation(const std::string& msgctxt, const std::string& msgid,
                         const std::string& msgid_plural, const std::vector<std::string>& msgstrs);

private:
    using Entries = std::map<std::string, std::vector<std::string>>;
    using CtxtEntries = std::map<std::string, Entries>;

    std::string translate(const Entries& entries, const std::string& msgid) const;
    std::string translate_plural(const Entries& entries, const std::string& msgid,
                                 const std::string& msgid_plural, int count) const;

    Entries m_entries;
    CtxtEntries m_ctxt_entries;
    std::string m_charset;
    PluralForms m_plural_forms;
    bool m_has_fallback = false;
    Dictionary* m_fallback = nullptr;
};
} // namespace tinygettext
