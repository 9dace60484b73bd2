// AddonsManager: merging the server's list with the installed add-ons, the icon cache, installing.
#include "addons/addons_manager.hpp"

#include "addons/inetwork_http.hpp"
#include "addons/request.hpp"
#include "addons/zip.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "io/file_manager.hpp"
#include "io/safe_file_writer.hpp"
#include "io/xml_cut_short.hpp"
#include "io/xml_node.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"
#include "utils/escape_text.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>

// Keeps one list of add-ons that joins two sources, the saved installed-add-ons file and the
// element tree of the server's list. The constructor loads the file; initOnline loads it again,
// merges the server's elements by id and then queues icon downloads. install and uninstall change
// the folder on disk, the kart or track manager and the matching record. The list is shared
// between threads, so changes to it happen under its lock, while getAddon, getAddonIndex and
// loadInstalledAddons leave locking to their caller. saveInstalled takes the lock itself and is
// therefore called after the lock has been released.
AddonsManager* addons_manager = nullptr;

namespace fs = std::filesystem;

namespace
{
/** Namespace written on the root of "addons_installed.xml". */
const char* const ADDONS_NAMESPACE = "http://quavaro.invalid/addons";

// True for regular files only, so a directory of that name gives false. The error_code overload
// reports an inaccessible path as false too, instead of throwing.
bool fileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}
} // namespace

// ----------------------------------------------------------------------------
AddonsManager::AddonsManager() : m_state(STATE_NOT_READY)
{
    // Without a file manager the bare name is used, which resolves against the working directory.
    m_file_installed = file_manager ? file_manager->getAddonsFile("addons_installed.xml") : "addons_installed.xml";
    // loadInstalledAddons appends without locking or clearing, so both are done here first.
    m_addons_list.lock();
    m_addons_list.getData().clear();
    loadInstalledAddons();
    m_addons_list.unlock();
}

AddonsManager::~AddonsManager()
{
    saveInstalled();
}

// ----------------------------------------------------------------------------
void AddonsManager::loadInstalledAddons()
{
    if (UserConfigParams::logAddons())
        printf("[addons] Loading an xml file for installed addons: %s\n", m_file_installed.c_str());
    // A missing file is the normal case when nothing has been saved yet: the list stays as it is
    // and nothing is logged as a problem.
    if (!fileExists(m_file_installed))
        return;
    std::unique_ptr<XMLNode> xml;
    try
    {
        // The add-ons listed before a cut are still installed: keep them rather than forget them all.
        bool cut_short = false;
        // The tree belongs to the unique_ptr from here on, so it is freed on each way out,
        // including the exceptions caught below.
        xml.reset(XMLCut::readPrefix(m_file_installed, &cut_short));
        if (!xml)
            throw std::runtime_error("Cannot find file " + m_file_installed);
        if (cut_short)
            Log::warn("addons", "The list of installed add-ons '%s' ends in the middle; the add-ons "
                      "listed before the cut are kept.", m_file_installed.c_str());
    }
    catch (const std::exception& e)
    {
        Log::warn("addons", "Cannot read '%s': %s", m_file_installed.c_str(), e.what());
        // The manager carries on with what the list already holds; an unreadable file does not
        // stop start-up.
        return;
    }
    for (unsigned int i = 0; i < xml->getNumNodes(); i++)
    {
        const XMLNode* node = xml->getNode(i);
        const std::string& name = node->getName();
        if (name != "kart" && name != "arena" && name != "track")
            continue;
        Addon addon(*node);
        // The folder name later becomes part of paths that are renamed and deleted, so a record
        // with an unusable one is dropped before it reaches the list.
        if (!addon.isValid())
        {
            Log::warn("addons", "'%s' lists an add-on with the unusable folder name '%s'; it is ignored.",
                      m_file_installed.c_str(), StringUtils::escapeControlCharacters(addon.getDirectoryName()).c_str());
            continue;
        }
        m_addons_list.getData().push_back(addon);
    }
}

// ----------------------------------------------------------------------------
void AddonsManager::removeCachedIcon(const std::string& icon_name) const
{
    // An empty name would turn the path below into the "icons/" folder itself rather than a file
    // in it.
    if (icon_name.empty() || file_manager == nullptr)
        return;
    const std::string path = file_manager->getAddonsFile("icons/" + icon_name);
    if (!fileExists(path))
        return;
    if (UserConfigParams::logAddons())
        Log::warn("addons", "[addons] Removing cached icon '%s'.", icon_name.c_str());
    file_manager->removeFile(path);
}

// ----------------------------------------------------------------------------
void AddonsManager::initOnline(const XMLNode* xml)
{
    // Takes over the tree at once, so it is deleted however this method ends. A null tree is
    // accepted: the merge loop is skipped and the list then holds what the installed file
    // supplied.
    std::unique_ptr<const XMLNode> owned(xml);
    m_addons_list.lock();
    // The list is rebuilt from the file, so a repeated call does not append the saved records
    // twice. Changes made in memory but not saved before this point are lost.
    m_addons_list.getData().clear();
    loadInstalledAddons();
    m_addons_list.unlock();

    // Without a configuration the limits run from 0 to the largest int, so each format number that
    // is not negative is accepted.
    const int kart_min = qvr_config ? qvr_config->m_min_kart_version : 0;
    const int kart_max = qvr_config ? qvr_config->m_max_kart_version : 0x7fffffff;
    const int track_min = qvr_config ? qvr_config->m_min_track_version : 0;
    const int track_max = qvr_config ? qvr_config->m_max_track_version : 0x7fffffff;

    for (unsigned int i = 0; xml && i < xml->getNumNodes(); i++)
    {
        const XMLNode* node = xml->getNode(i);
        const std::string& name = node->getName();
        // These two elements are expected in the server's list but describe no add-on, so they are
        // passed over without the message that unknown names get.
        if (name == "include" || name == "message")
            continue;
        if (name != "track" && name != "kart" && name != "arena")
        {
            fprintf(stderr, "[addons] Found invalid node '%s' while downloading addons.\n",
                    StringUtils::escapeControlCharacters(name).c_str());
            fprintf(stderr, "[addons] Ignored.\n");
            continue;
        }
        Addon addon(*node);
        if (!addon.isValid())
        {
            fprintf(stderr, "[addons] The add-on '%s' has the unusable folder name '%s'; ignored.\n",
                    StringUtils::escapeControlCharacters(StringUtils::encodeToHtmlEntities(addon.getName())).c_str(),
                    StringUtils::escapeControlCharacters(addon.getDirectoryName()).c_str());
            continue;
        }
        // The defaults decide what a missing attribute means. No "format" counts as 0, which fails
        // as soon as the configured minimum is above 0; no "testing" leaves -1, which passes,
        // because only an explicit 0 is rejected below.
        int format = 0, testing = -1;
        node->get("format", &format);
        node->get("testing", &testing);
        // Karts have their own format range; tracks and arenas share the other one. With a kart
        // range of 2 to 4, for example, a kart of format 5 is skipped.
        const bool wrong_format = addon.getType() == "kart" ? (format < kart_min || format > kart_max)
                                                            : (format < track_min || format > track_max);
        // Elements this program cannot use or already ships are left out of the merge, and their
        // cached icon goes too. A record that came from the installed file stays in the list,
        // since only the server's element is skipped.
        if (Addon::testIncluded(addon.getMinIncludeVer(), addon.getMaxIncludeVer()) || wrong_format || testing == 0)
        {
            removeCachedIcon(addon.getIconBasename());
            continue;
        }

        // The lock is taken per element rather than for the whole loop, so readers can get in
        // between two elements. They may then see a partly merged list, which is why the state
        // becomes ready only at the end.
        m_addons_list.lock();
        std::vector<Addon>& list = m_addons_list.getData();
        int index = -1;
        for (unsigned int j = 0; j < list.size(); j++)
            if (list[j].getId() == addon.getId())
            {
                index = (int)j;
                break;
            }
        // An unknown id becomes a new record, flagged as still on the server so that the clean-up
        // below keeps it.
        if (index < 0)
        {
            list.push_back(addon);
            list.back().setStillExists();
        }
        else
        {
            Addon& existing = list[index];
            // Server data replaces the record only when its revision is higher and it is approved,
            // or artist debug mode is on. With revision 2 in the list and an unapproved 3 on the
            // server, the record keeps 2 but is still flagged as existing.
            if (existing.getRevision() < addon.getRevision() &&
                (addon.testStatus(Addon::STATUS_APPROVED) || UserConfigParams::m_artist_debug_mode))
                existing.copyInstallData(addon);
            existing.setStillExists();
        }
        m_addons_list.unlock();
    }
    owned.reset();

    m_addons_list.lock();
    std::vector<Addon>& list = m_addons_list.getData();
    // Drops records that are neither on the server nor installed. The index advances only when a
    // record is kept, because a removal puts another record into the same slot.
    for (size_t i = 0; i < list.size();)
    {
        if (list[i].getStillExists() || list[i].isInstalled())
        {
            i++;
            continue;
        }
        if (UserConfigParams::logAddons())
            Log::warn("addons", "[addons] Removing '%s' which is not on the server anymore.", list[i].getId().c_str());
        removeCachedIcon(list[i].getIconBasename());
        // The last record fills the gap, which avoids shifting the rest but changes the order.
        // Removing A from A, B, C gives C, B, and slot 0 is then checked again for C.
        list[i] = list.back();
        list.pop_back();
    }
    m_addons_list.unlock();

    // Set after the clean-up has released the lock, so whoever sees the ready state finds a
    // completely merged list.
    m_state.setAtomic(STATE_READY);
    if (UserConfigParams::m_internet_status == 1)
        downloadIcons();
}

// ----------------------------------------------------------------------------
void AddonsManager::downloadIcons()
{
    // The menus read the records under the list's lock, so the icon flags change under it too.
    m_addons_list.lock();
    std::vector<Addon>& list = m_addons_list.getData();
    for (Addon& addon : list)
    {
        const std::string icon = file_manager ? file_manager->getAddonsFile("icons/" + addon.getIconBasename()) : "";
        // A cached icon is reused only when it is at least as new as the record and its file is
        // really there. With revision 3 and icon revision 2 it is downloaded again; setIconReady
        // then stands for the reuse case and sets the icon revision to the record's.
        if (addon.getRevision() <= addon.getIconRevision() && !addon.getIconBasename().empty() && fileExists(icon))
        {
            addon.setIconReady();
            continue;
        }
        // A download needs both a source address and a local name; without either one the record
        // simply stays without an icon.
        if (addon.getIconBasename().empty() || addon.getIconURL().empty())
        {
            if (UserConfigParams::logAddons())
                fprintf(stderr, "[addons] No icon or image specified for '%s'.\n", addon.getId().c_str());
            continue;
        }
        if (INetworkHttp::m_network_http == nullptr)
            continue;
        // The last argument hands the request's memory to the download thread, so it must not be
        // deleted here. A null result means that no download can take place.
        Request* r = INetworkHttp::m_network_http->downloadFileAsynchron(addon.getIconURL(),
                                                                         "icons/" + addon.getIconBasename(),
                                                                         /*priority*/ 1, /*manage_memory*/ true);
        if (r)
            r->setAddonIconNotification(&addon);
    }
    m_addons_list.unlock();
}

// ----------------------------------------------------------------------------
const Addon* AddonsManager::getAddon(const std::string& id) const
{
    // The result points into the list itself, so it holds only until the list is next changed:
    // growing the vector or the clean-up in initOnline can move or overwrite the record. Copy the
    // record if it is needed for longer.
    const int i = getAddonIndex(id);
    return i < 0 ? nullptr : &m_addons_list.getData()[i];
}

// Linear search that returns the first match. Callers that change the list hold its lock across
// both this call and the use of the index, since a removal in between would make the index refer
// to another record.
int AddonsManager::getAddonIndex(const std::string& id) const
{
    const std::vector<Addon>& list = m_addons_list.getData();
    for (unsigned int i = 0; i < list.size(); i++)
        if (list[i].getId() == id)
            return (int)i;
    return -1;
}

// ----------------------------------------------------------------------------
void AddonsManager::checkInstalledAddons()
{
    if (file_manager == nullptr)
        return;
    const std::string& dir = file_manager->getAddonsDir();
    bool changed = false;
    m_addons_list.lock();
    std::vector<Addon>& list = m_addons_list.getData();
    // Flags the first record with this id that is not yet marked installed and notes that the file
    // needs saving. The one-argument setInstalled takes the record's current revision as the
    // installed one. An id without a record is ignored.
    auto mark = [&](const std::string& ident) {
        for (Addon& addon : list)
            if (addon.getId() == ident && !addon.isInstalled())
            {
                Log::info("addons", "[addons] Marking '%s' as being installed.", ident.c_str());
                addon.setInstalled(true);
                changed = true;
                return;
            }
    };
    if (kart_properties_manager)
        for (unsigned int i = 0; i < kart_properties_manager->getNumberOfKarts(); i++)
        {
            const KartProperties* kp = kart_properties_manager->getKartById((int)i);
            // A kart belongs to the add-ons when its directory contains the add-ons path as text;
            // the tracks below are tested the same way, by file name.
            if (kp && kp->getKartDir().find(dir) != std::string::npos)
                mark(kp->getIdent());
        }
    if (track_manager)
        for (unsigned int i = 0; i < track_manager->getNumberOfTracks(); i++)
        {
            const Track* track = track_manager->getTrack(i);
            if (track && track->getFilename().find(dir) != std::string::npos)
                mark(track->getIdent());
        }
    m_addons_list.unlock();
    // Saved after unlocking, because saveInstalled locks the list itself, and only when a flag
    // changed, so an ordinary start does not rewrite the file.
    if (changed)
        saveInstalled();
}

// ----------------------------------------------------------------------------
bool AddonsManager::saveInstalled()
{
    std::string error;
    m_addons_list.lock();
    // A copy is taken so that the lock is not held during the slow file writing; changes made
    // after this point go into the next save.
    const std::vector<Addon> list = m_addons_list.getData();
    m_addons_list.unlock();
    const bool ok = SafeFileWriter::save(
        m_file_installed,
        [&](const std::string& tmp) {
            std::ofstream out(tmp, std::ios::out | std::ios::trunc);
            if (!out)
                return false;
            out << "<?xml version=\"1.0\"?>\n";
            out << "<addons  xmlns='" << ADDONS_NAMESPACE << "'>\n";
            // Each record in the list is written, not just the installed ones.
            for (const Addon& addon : list)
                addon.writeXML(out);
            out << "</addons>\n";
            // Flushing first makes a late write error, such as a full disk, show up in the
            // stream's state, which is the result the writer gets.
            out.flush();
            return (bool)out;
        },
        &error);
    if (!ok)
        Log::warn("addons", "Cannot save '%s': %s", m_file_installed.c_str(), error.c_str());
    return ok;
}

// ----------------------------------------------------------------------------
bool AddonsManager::isInside(const std::string& path, const std::string& dir)
{
    // Compares whole path components rather than text, so "/data/addons2" is not inside
    // "/data/addons" although it begins with the same letters. Equal paths count as inside, which
    // is why callers also compare the folder with the base. A path that cannot be resolved gives
    // false.
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    if (ec)
        return false;
    const std::filesystem::path d = std::filesystem::weakly_canonical(dir, ec);
    if (ec)
        return false;
    auto pi = p.begin();
    for (auto di = d.begin(); di != d.end(); ++di, ++pi)
    {
        if (di->empty())
            continue; // trailing separator
        if (pi == p.end() || *pi != *di)
            return false;
    }
    return true;
}

// ----------------------------------------------------------------------------
bool AddonsManager::install(const Addon& addon, std::string* error)
{
    // Logs the text, hands it to the caller if wanted and returns false, so an error exit fits in
    // one return statement.
    auto failed = [&](const std::string& text) {
        fprintf(stderr, "[addons] %s\n", text.c_str());
        if (error)
            *error = text;
        return false;
    };
    if (file_manager == nullptr)
        return failed("The add-ons directory is not set up.");
    const std::string base = file_manager->getAddonsDir();
    const std::string dir = addon.getDataDir();
    // Has to come before anything touches the disk, since the steps below delete and rename
    // folders built from the add-on's type and folder name.
    if (!addon.isValid() || (addon.getType() != "kart" && addon.getType() != "track" && addon.getType() != "arena") ||
        !isInside(dir, base) || dir == base)
        return failed("Refusing to install '" + addon.getId() + "': its folder would lie outside the add-ons folder.");

    // The archive is unpacked into a staging folder next to the download and swapped in only when
    // every file came out whole: a failed unpack never leaves half an add-on where the kart and
    // track managers look, and a failed update keeps the installed revision as it was.
    const std::string from = file_manager->getAddonsFile(addon.getZipSaveName());
    // The type is part of the name so that a kart and a track with the same folder name do not
    // share a staging folder: "kart-foo" and "track-foo".
    const std::string tag = addon.getType() + "-" + addon.getDirectoryName();
    const std::string staging = file_manager->getAddonsFile("tmp/unpack-" + tag);
    const std::string previous = file_manager->getAddonsFile("tmp/previous-" + tag);
    std::error_code ec;
    fs::remove_all(staging, ec); // left behind by a crash during an earlier install
    fs::remove_all(previous, ec);
    // create_directories also returns false when the folder already exists, so the second test
    // tells that harmless case from a real failure.
    if (!fs::create_directories(staging, ec) && !fs::is_directory(staging, ec))
        return failed("Cannot create the folder '" + staging + "' to unpack '" + addon.getId() + "'.");
    std::string why;
    // On failure the archive stays where it is, and the installed folder has not been touched yet.
    if (!extract_zip(from, staging, &why))
    {
        fs::remove_all(staging, ec);
        fprintf(stderr, "[addons] Failed to unzip '%s' to '%s'\n", from.c_str(), dir.c_str());
        fprintf(stderr, "[addons] Zip file will not be removed.\n");
        if (error)
            *error = why;
        return false;
    }

    // Swap: the installed folder (if any) steps aside until the new one has loaded.
    const bool had_previous = fs::exists(dir, ec);
    fs::create_directories(fs::path(dir).parent_path(), ec);
    // The old folder is moved away first because a rename does not replace a folder that still has
    // files in it.
    if (had_previous)
    {
        fs::rename(dir, previous, ec);
        if (ec)
        {
            fs::remove_all(staging, ec);
            return failed("Cannot move the installed '" + addon.getId() + "' aside: " + ec.message());
        }
    }
    fs::rename(staging, dir, ec);
    if (ec)
    {
        // The text is copied before the clean-up, as the calls below reuse ec and would overwrite
        // the reason.
        const std::string reason = ec.message();
        fs::remove_all(staging, ec);
        if (had_previous)
            fs::rename(previous, dir, ec);
        return failed("Cannot move the unpacked '" + addon.getId() + "' into place: " + reason);
    }
    // The archive is no longer needed once the new folder is in place. Failing to delete it is
    // only logged and does not fail the installation.
    if (!file_manager->removeFile(from))
        fprintf(stderr, "[addons] Problems removing temporary file '%s'.\n", from.c_str());

    // Used for the new files and again for a restored revision. An object with the same id is
    // unloaded first, so finding the id afterwards shows that it came from the files just loaded
    // and that their id matches the record. When the manager in question does not exist, there is
    // nothing to load and the result is true.
    auto load = [&]() {
        if (addon.getType() == "kart" && kart_properties_manager)
        {
            if (kart_properties_manager->getKart(addon.getId()))
                kart_properties_manager->removeKart(addon.getId());
            return kart_properties_manager->loadKart(dir) && kart_properties_manager->getKart(addon.getId());
        }
        if ((addon.getType() == "track" || addon.getType() == "arena") && track_manager)
        {
            if (track_manager->getTrack(addon.getId()))
                track_manager->removeTrack(addon.getId());
            try
            {
                return track_manager->loadTrack(dir + "/") && track_manager->getTrack(addon.getId()) != nullptr;
            }
            catch (const std::exception& e)
            {
                fprintf(stderr, "[AddonsManager] ERROR: Cannot load track <%s> : %s\n", dir.c_str(), e.what());
                return false;
            }
        }
        return true;
    };
    const bool loaded = load();
    bool restored = false;
    if (!loaded)
    {
        // A broken download is not reported as installed: its files go again, so the next start
        // does not find a half-working kart or track in the add-ons folder. An update puts the
        // revision that was installed back in place and loads it again.
        fs::remove_all(dir, ec);
        if (had_previous)
        {
            fs::rename(previous, dir, ec);
            // The old revision counts as restored only if its folder came back and its content
            // loaded again, since the load above may already have removed the earlier object.
            restored = !ec && load();
        }
    }
    fs::remove_all(previous, ec);

    m_addons_list.lock();
    // Looked up again under the lock, because the caller's add-on need not be the list's own
    // record. If the id is not listed, no record is updated.
    const int index = getAddonIndex(addon.getId());
    if (index >= 0)
    {
        Addon& record = m_addons_list.getData()[index];
        if (loaded)
            record.setInstalled(true, record.getRevision());
        else if (!restored)
            record.setInstalled(false);
    }
    m_addons_list.unlock();
    saveInstalled();
    if (!loaded)
        return failed("The " + addon.getType() + " of '" + addon.getId() + "' could not be loaded" +
                      (restored ? "; the installed revision is kept." : "."));
    return true;
}

// ----------------------------------------------------------------------------
bool AddonsManager::uninstall(const Addon& addon)
{
    const std::string name = StringUtils::encodeToHtmlEntities(addon.getName());
    printf("[addons] Uninstalling <%s>\n", name.c_str());
    m_addons_list.lock();
    const int index = getAddonIndex(addon.getId());
    if (index >= 0)
        m_addons_list.getData()[index].setInstalled(false);
    m_addons_list.unlock();

    // Stays true when the folder is already gone, so removing an add-on whose files are missing
    // counts as a success.
    bool ok = true;
    if (file_manager != nullptr)
    {
        const std::string base = file_manager->getAddonsDir();
        const std::string dir = addon.getDataDir();
        // The same guard as in install, here keeping the recursive delete away from the add-ons
        // folder itself and from anything outside it.
        if (!addon.isValid() || !isInside(dir, base) || dir == base)
        {
            fprintf(stderr, "[addons] Refusing to delete '%s': it lies outside the add-ons folder.\n", dir.c_str());
            ok = false;
        }
        else if (file_manager->isDirectory(dir))
        {
            // Only the deletion decides the result. The kart or track is unloaded even when files
            // could not be removed, and the lookup beforehand skips ids the manager does not know.
            ok = file_manager->removeDirectory(dir);
            if (addon.getType() == "kart" && kart_properties_manager && kart_properties_manager->getKart(addon.getId()))
                kart_properties_manager->removeKart(addon.getId());
            else if ((addon.getType() == "track" || addon.getType() == "arena") && track_manager &&
                     track_manager->getTrack(addon.getId()))
                track_manager->removeTrack(addon.getId());
        }
    }
    saveInstalled();
    return ok;
}
