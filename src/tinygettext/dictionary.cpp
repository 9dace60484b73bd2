// Dictionary look-ups with their fallbacks, and the entering of catalog entries.
#include "tinygettext/dictionary.hpp"

#include "tinygettext/log.hpp"

namespace tinygettext
{
// The charset is stored for get_charset(); the look-ups here convert no text.
Dictionary::Dictionary(const std::string& charset) : m_charset(charset) {}

// A second call replaces the earlier fallback. Longer chains arise when the fallback has a
// fallback of its own.
void Dictionary::add_fallback(Dictionary* fallback)
{
    m_has_fallback = true;
    m_fallback = fallback;
}

std::string Dictionary::translate(const Entries& entries, const std::string& msgid) const
{
    const auto it = entries.find(msgid);
    // Form 0 serves as the singular, also for an entry that was stored with plural forms.
    if (it != entries.end() && !it->second.empty())
        return it->second[0];
    // The fallback is asked through its public translate(), which searches its entries without
    // context, even when the entries given here belong to a context.
    if (m_has_fallback && m_fallback)
        return m_fallback->translate(msgid);
    return msgid;
}

std::string Dictionary::translate_plural(const Entries& entries, const std::string& msgid,
                                         const std::string& msgid_plural, int count) const
{
    const auto it = entries.find(msgid);
    if (it != entries.end())
    {
        // The plural rule turns the count into a form index. With a rule that gives 0 for one and
        // 1 otherwise, count 5 reads forms[1].
        const int index = m_plural_forms.get_plural(count);
        const std::vector<std::string>& forms = it->second;
        // A rule may name a form that the entry lacks; that counts as missing.
        if (index >= 0 && static_cast<size_t>(index) < forms.size() && !forms[index].empty())
            return forms[index];
    }
    // Plural look-ups do not ask the fallback. Count 1 gives msgid; 0 and 5 both give
    // msgid_plural.
    return count == 1 ? msgid : msgid_plural;
}

std::string Dictionary::translate(const std::string& msgid) const
{
    return translate(m_entries, msgid);
}

std::string Dictionary::translate_ctxt(const std::string& msgctxt, const std::string& msgid) const
{
    const auto it = m_ctxt_entries.find(msgctxt);
    // Only a missing context ends here. In a known context a missing message still goes on to the
    // fallback.
    if (it == m_ctxt_entries.end())
        return msgid;
    return translate(it->second, msgid);
}

std::string Dictionary::translate_plural(const std::string& msgid, const std::string& msgid_plural,
                                         int count) const
{
    return translate_plural(m_entries, msgid, msgid_plural, count);
}

std::string Dictionary::translate_ctxt_plural(const std::string& msgctxt, const std::string& msgid,
                                              const std::string& msgid_plural, int count) const
{
    const auto it = m_ctxt_entries.find(msgctxt);
    if (it == m_ctxt_entries.end())
        return count == 1 ? msgid : msgid_plural;
    return translate_plural(it->second, msgid, msgid_plural, count);
}

void Dictionary::add_translation(const std::string& msgid, const std::string& msgstr)
{
    // The [] operator creates an empty list for a new id, so an empty list means that nothing was
    // stored before.
    std::vector<std::string>& vec = m_entries[msgid];
    if (vec.empty())
    {
        vec.push_back(msgstr);
        return;
    }
    // Without a callback the warning is dropped, but the replacement below still happens.
    if (Log::log_warning_callback)
    {
        Log(Log::log_warning_callback).get() << "collision in add_translation: '" << msgid << "' -> '"
                                             << msgstr << "' vs '" << vec[0] << "'\n";
    }
    // The later text wins. Only form 0 changes; further plural forms of an earlier entry stay.
    vec[0] = msgstr;
}

void Dictionary::add_translation(const std::string& msgid, const std::string& /*msgid_plural*/,
                                 const std::vector<std::string>& msgstrs)
{
    // A repeated plain plural entry replaces the earlier one without a warning.
    m_entries[msgid] = msgstrs;
}

// Three strings select this overload with a context; a vector as third argument selects the plain
// plural one.
void Dictionary::add_translation(const std::string& msgctxt, const std::string& msgid,
                                 const std::string& msgstr)
{
    std::vector<std::string>& vec = m_ctxt_entries[msgctxt][msgid];
    if (vec.empty())
    {
        vec.push_back(msgstr);
        return;
    }
    if (Log::log_warning_callback)
    {
        Log(Log::log_warning_callback).get()
            << "collision in add_translation(\"" << msgctxt << "\", \"" << msgid << "\")\n";
    }
    vec[0] = msgstr;
}

void Dictionary::add_translation(const std::string& msgctxt, const std::string& msgid,
                                 const std::string& msgid_plural, const std::vector<std::string>& msgstrs)
{
    std::vector<std::string>& vec = m_ctxt_entries[msgctxt][msgid];
    if (!vec.empty() && Log::log_warning_callback)
    {
        Log(Log::log_warning_callback).get() << "collision in add_translation(\"" << msgctxt << "\", \""
                                             << msgid << "\", \"" << msgid_plural << "\")\n";
    }
    // Replaces the whole list, so no form of the earlier entry survives.
    vec = msgstrs;
}
} // namespace tinygettext
