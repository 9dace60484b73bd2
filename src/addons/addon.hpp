// Addon: one downloadable kart, track or arena, as the add-ons server lists it or as it is installed.
#pragma once

#include <irrString.h>

#include <cstdint>
#include <ostream>
#include <string>

class XMLNode;

/** The record of one add-on (a plain value, copied member by member). Built from a "kart",
 *  "track" or "arena" element of the server's "addons.xml" or of "addons_installed.xml". */
class Addon
{
public:
    /** Status bits set by the server. */
    enum AddonStatus
    {
        STATUS_APPROVED = 0x0001,
        STATUS_ALPHA = 0x0002,
        STATUS_BETA = 0x0004,
        STATUS_RC = 0x0008,
        STATUS_INVISIBLE = 0x0010,
        STATUS_DFSG = 0x0040,
        STATUS_FEATURED = 0x0080,
        STATUS_BAD_TEXTURE = 0x0200
    };
    /** Orders used by the add-ons screen (`m_sort_order`). */
    enum SortOrder
    {
        SORT_DEFAULT = 0,
        SORT_BY_ID = 1,
        SORT_BY_DATE = 2
    };
    /** The current order of operator< and operator>. */
    static int m_sort_order;

    Addon() = default;
    /** Reads one element; missing attributes keep their defaults. A folder name that is not a
     *  single safe path component leaves the record invalid (see isValid). */
    explicit Addon(const XMLNode& xml);

    /** Refreshes an installed record with the server's data for the same add-on. */
    void copyInstallData(const Addon& other);
    /** Writes the record as one line of "addons_installed.xml". */
    void writeXML(std::ostream& out) const;
    /** The upload date formatted with "%x" in UTC. */
    std::string getDateAsString() const;
    /** Whether this program version ships the add-on (first <= version <= last). */
    static bool testIncluded(const std::string& min_ver, const std::string& max_ver);
    /** The add-ons screen's search: true when any space-separated word is in the name, designer
     *  or description (ASCII letters compared without case); true for an empty text. */
    bool filterByWords(irr::core::stringw words) const;
    /** The add-on's folder in the add-ons directory. */
    std::string getDataDir() const;
    /** Where the downloaded archive is kept: "tmp/" and a name made from the id (relative to the
     *  add-ons directory). Server URLs never choose a local file name. */
    std::string getZipSaveName() const;

    /** Whether a server-supplied folder name may be used: one non-empty path component of
     *  letters, digits, '_', '.' and '-', neither "." nor "..". */
    static bool isSafeDirectoryName(const std::string& name);
    /** False when the folder name is unsafe; such records are never added to the list. */
    bool isValid() const { return isSafeDirectoryName(m_dir_name); }

    bool operator<(const Addon& other) const;
    bool operator>(const Addon& other) const;

    const irr::core::stringw& getName() const { return m_name; }
    const std::string& getId() const { return m_id; }
    const std::string& getDirectoryName() const { return m_dir_name; }
    const irr::core::stringw& getDesigner() const { return m_designer; }
    const irr::core::stringw& getDescription() const { return m_description; }
    int getRevision() const { return m_revision; }
    int getInstalledRevision() const { return m_installed_revision; }
    int getIconRevision() const { return m_icon_revision; }
    int getStatus() const { return m_status; }
    bool testStatus(int bits) const { return (m_status & bits) != 0; }
    int32_t getDate() const { return m_date; }
    const std::string& getIconURL() const { return m_icon_url; }
    const std::string& getIconBasename() const { return m_icon_basename; }
    bool isIconReady() const { return m_icon_ready; }
    const std::string& getZipFileName() const { return m_zip_file; }
    bool isInstalled() const { return m_installed; }
    int getSize() const { return m_size; }
    float getRating() const { return m_rating; }
    const std::string& getType() const { return m_type; }
    const std::string& getMinIncludeVer() const { return m_min_include_ver; }
    const std::string& getMaxIncludeVer() const { return m_max_include_ver; }
    bool getStillExists() const { return m_still_exists; }

    void setIconReady()
    {
        m_icon_ready = true;
        m_icon_revision = m_revision;
    }
    bool isUpdateAvailable() const { return m_installed && m_installed_revision < m_revision; }
    void setStillExists() { m_still_exists = true; }
    /** Marks the add-on installed (at `revision`) or removed; the installed revision stays when removed. */
    void setInstalled(bool installed, int revision)
    {
        m_installed = installed;
        if (installed)
            m_installed_revision = revision;
    }
    void setInstalled(bool installed) { setInstalled(installed, m_revision); }

private:
    /** The icon's file name in "icons/": the id and the image's extension (png or jpg). */
    void makeIconName(const std::string& extension_source);

    irr::core::stringw m_name;
    std::string m_id;
    std::string m_dir_name;
    irr::core::stringw m_designer;
    int m_revision = 0;
    int m_installed_revision = 0;
    int m_icon_revision = 0;
    int m_status = 0;
    bool m_still_exists = false;
    int32_t m_date = 0;
    irr::core::stringw m_description;
    std::string m_icon_url;
    std::string m_icon_basename;
    bool m_icon_ready = false;
    std::string m_zip_file;
    bool m_installed = false;
    int m_size = 0;
    float m_rating = 0.0f;
    std::string m_min_include_ver;
    std::string m_max_include_ver;
    std::string m_type;
};
