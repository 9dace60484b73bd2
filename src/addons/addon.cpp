// Addon: reading, writing, searching and ordering one add-on record.
#include "addons/addon.hpp"

#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "utils/constants.hpp"
#include "utils/string_utils.hpp"

#include <cstdio>
#include <ctime>

// Holds one add-on record: the constructor fills it from an XML element and writeXML puts a
// shorter form of it back out as one. Names, designers and descriptions are kept as decoded wide
// text, while ids, folder and icon names stay byte strings that paths are built from. The searches
// and comparisons work on those stored fields. The sort order is one static value shared by all
// records, so it must not change while a container is being sorted with the comparison operators.
int Addon::m_sort_order = Addon::SORT_DEFAULT;

namespace
{
/** Lower-cases only 'A'..'Z', as the search does. */
irr::core::stringw asciiLower(const irr::core::stringw& text)
{
    irr::core::stringw out = text;
    // Letters outside ASCII keep their case, so a search for "é" does not find "É".
    for (irr::u32 i = 0; i < out.size(); i++)
        if (out[i] >= L'A' && out[i] <= L'Z')
            out[i] = out[i] - L'A' + L'a';
    return out;
}

/** The text of a name or designer in the installed-add-ons file. The reader decodes the XML
 *  entities and then the numeric character references, so every character that either step
 *  would change is written as a numeric reference: '&' itself (as "&amp;" it would come back as
 *  the start of a reference, and "&#65;" would read back as "A"), '"', '<', '>', control
 *  characters and everything above 127. Negative values are bytes the decoder kept as they were
 *  and go back out as those bytes. */
std::string encodeAttribute(const irr::core::stringw& text)
{
    std::string out;
    out.reserve(text.size());
    for (irr::u32 i = 0; i < text.size(); i++)
    {
        const wchar_t c = text[i];
        if (c < 0)
            out += static_cast<char>(c);
        else if (c == L'&' || c == L'"' || c == L'<' || c == L'>' || c < 0x20 || c >= 0x7f)
        {
            // The longest reference, "&#x" with eight hex digits and ";", takes 13 bytes with its
            // terminator. As an example, "é" becomes "&#xE9;".
            char buffer[16];
            std::snprintf(buffer, sizeof(buffer), "&#x%X;", static_cast<unsigned>(c));
            out += buffer;
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}
} // namespace

// ----------------------------------------------------------------------------
Addon::Addon(const XMLNode& xml)
{
    m_type = xml.getName();
    if (m_type == "track")
    {
        // Only a track element is turned into an arena by this flag. writeXML uses the type as the
        // element name, so a saved arena comes back as "arena" and needs no flag.
        int arena = 0;
        xml.get("arena", &arena);
        if (arena != 0)
            m_type = "arena";
    }

    std::string name;
    xml.get("name", &name);
    m_name = StringUtils::decodeFromHtmlEntities(name);
    // The lower-cased name, still undecoded, is the fallback folder name that an "id" attribute
    // replaces. The id is built from the result, so it has to come after both.
    m_dir_name = StringUtils::toLowerCase(name);
    xml.get("id", &m_dir_name);
    m_id = "addon_" + m_dir_name;

    std::string designer, description;
    xml.get("designer", &designer);
    m_designer = StringUtils::decodeFromHtmlEntities(designer);
    xml.get("status", &m_status);
    long long date = 0;
    // Keeps the low 32 bits of the number: 4294967301 is stored as 5.
    if (xml.get("date", &date))
        m_date = (int32_t)(uint32_t)(uint64_t)date;
    xml.get("installed", &m_installed);
    xml.get("installed-revision", &m_installed_revision);
    xml.get("revision", &m_revision);
    xml.get("file", &m_zip_file);
    xml.get("description", &description);
    m_description = StringUtils::decodeFromHtmlEntities(description);

    // The cached icon is always named after the id; the server's image URL (or the name written
    // in the installed file) only tells the picture's format.
    if (xml.get("image", &m_icon_url))
        makeIconName(m_icon_url);
    else
    {
        // writeXML stores "icon-name" and no "image", so records read back from its output take
        // this path.
        std::string icon_name;
        xml.get("icon-name", &icon_name);
        makeIconName(icon_name);
    }
    xml.get("icon-revision", &m_icon_revision);
    xml.get("size", &m_size);
    xml.get("min-include-version", &m_min_include_ver);
    xml.get("max-include-version", &m_max_include_ver);
    xml.get("rating", &m_rating);
}

// ----------------------------------------------------------------------------
void Addon::makeIconName(const std::string& extension_source)
{
    // Cleared first, so that a record without a usable source or id ends up with no icon name
    // instead of an old one.
    m_icon_basename.clear();
    if (extension_source.empty() || !isValid())
        return;
    std::string ext = StringUtils::toLowerCase(StringUtils::getExtension(StringUtils::getBasename(extension_source)));
    // Anything but a JPEG extension, a missing one included, counts as PNG.
    if (ext != "jpg" && ext != "jpeg")
        ext = "png";
    m_icon_basename = m_id + "." + ext;
}

// ----------------------------------------------------------------------------
bool Addon::isSafeDirectoryName(const std::string& name)
{
    // "." and ".." consist of allowed characters but mean the folder itself and its parent, so the
    // loop below would not stop them.
    if (name.empty() || name == "." || name == ".." || name.size() > 128)
        return false;
    for (const char c : name)
    {
        // With no slash, backslash or colon allowed, an accepted name is a single path component.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '.' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

// ----------------------------------------------------------------------------
void Addon::copyInstallData(const Addon& other)
{
    // The name, id, size, installed flag and installed revision stay as they are in this record.
    // The folder name is copied but the id is not, so both records must describe the same add-on
    // for the two to keep matching.
    m_description = other.m_description;
    m_dir_name = other.m_dir_name;
    m_revision = other.m_revision;
    m_zip_file = other.m_zip_file;
    m_icon_url = other.m_icon_url;
    m_icon_basename = other.m_icon_basename;
    m_designer = other.m_designer;
    m_status = other.m_status;
    m_date = other.m_date;
    m_min_include_ver = other.m_min_include_ver;
    m_max_include_ver = other.m_max_include_ver;
    m_rating = other.m_rating;
    m_type = other.m_type;
    m_icon_revision = other.m_revision;
}

// ----------------------------------------------------------------------------
void Addon::writeXML(std::ostream& out) const
{
    // The description, revision, zip file, rating and version limits are not written;
    // copyInstallData can bring them in from another record after reading.
    out << "  <" << m_type << " name=\"" << encodeAttribute(m_name) << "\" id=\"" << m_dir_name
        << "\" designer=\"" << encodeAttribute(m_designer) << "\" status=\"" << m_status << "\" date=\""
        << m_date << "\" installed=\"" << (m_installed ? "true" : "false") << "\" installed-revision=\""
        << m_installed_revision << "\" size=\"" << m_size << "\" icon-revision=\"" << m_icon_revision
        << "\" icon-name=\"" << m_icon_basename << "\"/>\n";
}

// ----------------------------------------------------------------------------
std::string Addon::getDateAsString() const
{
    // The date counts seconds since 1970 and is shown in UTC, in the locale's format: 0 gives
    // "01/01/70" in the "C" locale.
    const time_t t = (time_t)m_date;
    struct tm parts;
    char buffer[16] = {0};
    if (gmtime_r(&t, &parts) == nullptr)
        return std::string();
    // A result of 0 means the text did not fit, which leaves the buffer's content unspecified, so
    // it is emptied.
    if (strftime(buffer, sizeof(buffer), "%x", &parts) == 0)
        buffer[0] = 0;
    return buffer;
}

// ----------------------------------------------------------------------------
bool Addon::testIncluded(const std::string& min_ver, const std::string& max_ver)
{
    // A missing limit on either side means not included, not unlimited. Both limits themselves are
    // part of the range.
    if (min_ver.empty() || max_ver.empty())
        return false;
    const int current = StringUtils::versionToInt(Constants::GAME_VERSION);
    return StringUtils::versionToInt(min_ver) <= current && current <= StringUtils::versionToInt(max_ver);
}

// ----------------------------------------------------------------------------
bool Addon::filterByWords(irr::core::stringw words) const
{
    if (words.size() == 0)
        return true;
    const irr::core::stringw name = asciiLower(m_name);
    const irr::core::stringw designer = asciiLower(m_designer);
    const irr::core::stringw description = asciiLower(m_description);
    // One matching word is enough, in any of the three fields, and it may match inside a longer
    // word. A search made only of spaces has no word to match and finds nothing, unlike an empty
    // one.
    for (const irr::core::stringw& word : StringUtils::split(words, ' '))
    {
        if (word.size() == 0)
            continue;
        const irr::core::stringw w = asciiLower(word);
        if (name.find(w.c_str()) != -1 || designer.find(w.c_str()) != -1 || description.find(w.c_str()) != -1)
            return true;
    }
    return false;
}

// ----------------------------------------------------------------------------
std::string Addon::getDataDir() const
{
    // No separator is added after the base, so it has to end with one. Without a file manager the
    // path is relative.
    const std::string base = file_manager ? file_manager->getAddonsDir() : std::string();
    if (m_type == "kart")
        return base + "karts/" + m_dir_name;
    if (m_type == "track" || m_type == "arena")
        return base + "tracks/" + m_dir_name;
    return base + m_dir_name;
}

// ----------------------------------------------------------------------------
std::string Addon::getZipSaveName() const
{
    return "tmp/" + m_id + ".zip";
}

// ----------------------------------------------------------------------------
bool Addon::operator<(const Addon& other) const
{
    switch (m_sort_order)
    {
    case SORT_BY_DATE:
        // Newest first: the larger date counts as the smaller element.
        return m_date > other.m_date;
    case SORT_BY_ID:
        return m_id < other.m_id;
    default:
    {
        // Featured add-ons come first, and the id decides within each group.
        const bool a = testStatus(STATUS_FEATURED), b = other.testStatus(STATUS_FEATURED);
        if (a != b)
            return a;
        return m_id < other.m_id;
    }
    }
}

bool Addon::operator>(const Addon& other) const
{
    // Serves the reversed sort and is not the exact mirror of operator<: in the default order
    // featured add-ons still come first, and only the ids within each group run backwards.
    switch (m_sort_order)
    {
    case SORT_BY_DATE:
        return m_date < other.m_date;
    case SORT_BY_ID:
        return m_id > other.m_id;
    default:
    {
        const bool a = testStatus(STATUS_FEATURED), b = other.testStatus(STATUS_FEATURED);
        if (a != b)
            return a;
        return m_id > other.m_id;
    }
    }
}
