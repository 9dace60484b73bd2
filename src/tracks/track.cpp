// Track: reading the track file and the track's music list.
#include "tracks/track.hpp"

#include "audio/music_manager.hpp"
#include "config/user_config.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "tracks/bezier_curve.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

const float Track::NOHIT = -99999.9f;

Track::Track(const std::string& filename)
{
    m_filename = filename;
    m_root = StringUtils::getPath(filename) + "/";
    m_ident = StringUtils::getBasename(StringUtils::getPath(filename));
    // Add-on tracks get their own prefix, so an add-on never takes the place of a shipped track.
    if (file_manager && !file_manager->getAddonsDir().empty() &&
        StringUtils::startsWith(filename, file_manager->getAddonsDir()))
        m_ident = "addon_" + m_ident;
    m_cache_track = UserConfigParams::m_cache_overworld && m_ident == "overworld";
    loadTrackInfo();
}

Track::~Track() = default;

void Track::loadTrackInfo()
{
    m_gravity = 9.80665f;
    m_use_fog = false;
    m_fog_density = 0.01f;
    m_fog_start = 0.0f;
    m_fog_end = 1000.0f;
    m_smooth_normals = false;
    m_fog_color.set(255, 77, 179, 230);
    m_default_ambient_color.set(255, 120, 120, 120);
    m_sun_specular_color.set(255, 255, 255, 255);
    m_sun_diffuse_color.set(255, 255, 255, 255);
    m_sun_position.set(0, 0, 0);

    std::unique_ptr<XMLNode> root(file_manager ? file_manager->createXMLTree(m_filename) : nullptr);
    if (!root || root->getName() != "track")
        throw std::runtime_error("Can't load track '" + m_filename + "', no track element.");

    root->get("name", &m_name);
    std::string designer;
    if (root->get("designer", &designer))
        m_designer = StringUtils::decodeFromHtmlEntities(designer);
    root->get("version", &m_version);
    std::vector<std::string> music_files;
    root->get("music", &music_files);
    std::string screenshot;
    root->get("screenshot", &screenshot);
    root->get("gravity", &m_gravity);
    root->get("soccer", &m_is_soccer);
    root->get("arena", &m_is_arena);
    root->get("cutscene", &m_is_cutscene);
    root->get("groups", &m_groups);
    root->get("internal", &m_internal);
    root->get("reverse", &m_reverse_available);
    root->get("push-back", &m_enable_push_back);

    // Arenas and soccer fields have no driveline to rescue a kart onto, unless the file insists.
    if (m_is_arena || m_is_soccer)
        m_enable_auto_rescue = false;
    root->get("auto-rescue", &m_enable_auto_rescue);
    root->get("smooth-normals", &m_smooth_normals);
    // Without a driveline there is no direction to reverse.
    if (m_is_arena || m_is_soccer)
        m_reverse_available = false;

    for (unsigned int i = 0; i < root->getNumNodes(); i++)
    {
        const XMLNode* mode_node = root->getNode(i);
        if (mode_node->getName() != "mode")
            continue;
        TrackMode mode;
        mode_node->get("name", &mode.m_name);
        mode_node->get("quads", &mode.m_quad_name);
        mode_node->get("graph", &mode.m_graph_name);
        mode_node->get("scene", &mode.m_scene);
        m_all_modes.push_back(mode);
    }
    if (m_all_modes.empty())
        m_all_modes.push_back(TrackMode());

    // The list reader keeps empty pieces ("groups" of blanks only, or two blanks in a row) and
    // repeated names; a group is named once, or the menus would list the track twice.
    std::vector<std::string> groups;
    for (const std::string& group : m_groups)
        if (!group.empty() && std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(group);
    m_groups.swap(groups);
    if (m_groups.empty())
        m_groups.push_back("standard");

    if (const XMLNode* curves = root->getNode("curves"))
        loadCurves(*curves);

    m_screenshot = m_root + screenshot;
    getMusicInformation(music_files, m_music);
    root.reset();

    // The egg hunt is offered on tracks whose egg file places at least one egg.
    std::unique_ptr<XMLNode> eggs(
        file_manager->createXMLTree(StringUtils::getPath(m_filename) + "/easter_eggs.xml"));
    if (eggs)
    {
        for (unsigned int i = 0; i < eggs->getNumNodes(); i++)
        {
            if (eggs->getNode(i)->getNumNodes() > 0)
            {
                m_has_easter_eggs = true;
                break;
            }
        }
    }
}

void Track::getMusicInformation(const std::vector<std::string>& filenames,
                                std::vector<MusicInformation*>& list)
{
    for (const std::string& name : filenames)
    {
        if (name.empty())
            continue;
        MusicInformation* mi = nullptr;
        if (music_manager)
        {
            mi = music_manager->getMusicInformation(m_root + name);
            if (!mi)
            {
                try
                {
                    const std::string shared = file_manager->getMusicFile(name);
                    mi = music_manager->getMusicInformation(shared);
                }
                catch (const std::exception&)
                {
                    // Not in the music folders either: reported below.
                }
            }
        }
        if (!mi)
        {
            Log::warn("track", "Music information file '%s' not found - ignored.\n", name.c_str());
            continue;
        }
        list.push_back(mi);
    }
}

void Track::loadCurves(const XMLNode& node)
{
    for (unsigned int i = 0; i < node.getNumNodes(); i++)
        m_all_curves.push_back(std::make_unique<BezierCurve>(*node.getNode(i)));
}

void Track::startMusic() const
{
    if (!music_manager)
        return;
    if (m_music.empty())
    {
        music_manager->startMusic(nullptr, false);
        return;
    }
    music_manager->startMusic(m_music[std::rand() % m_music.size()], false);
}

irr::core::stringw Track::getName() const
{
    return TranslationCalls::translateId(m_name, nullptr);
}

const btTransform& Track::getStartTransform(unsigned int index) const
{
    static const btTransform identity = btTransform::getIdentity();
    if (index >= m_start_transforms.size())
        return identity;
    return m_start_transforms[index];
}
