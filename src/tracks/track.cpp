// Track: reading the track file and the track's music list.
#include "tracks/track.hpp"

#include "audio/music_manager.hpp"
#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/lod_node.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/moving_texture.hpp"
#include "graphics/particle_kind_manager.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "items/item_manager.hpp"
#include "physics/triangle_mesh.hpp"
#include "race/easter_egg_hunt.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "states_screens/race_gui_base.hpp"
#include "tracks/bezier_curve.hpp"
#include "tracks/check_manager.hpp"
#include "tracks/lod_node_loader.hpp"
#include "tracks/quad_graph.hpp"
#include "tracks/track_object.hpp"
#include "tracks/track_object_manager.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

using namespace irr;

// Loads a track in two stages and takes its race down again. The constructor runs loadTrackInfo,
// which reads the descriptive data: names, modes, groups, music, curves and whether there are eggs
// to hunt. loadTrackModel later builds the race from the chosen mode's scene file, in an order its
// steps depend on: driveline, scene elements, sky, collision mesh, then the items that are dropped
// onto that mesh. update and reset pass the call on to the managers created there. cleanup
// releases the race and also serves a load that fails halfway. Part of the state lives in static
// pointers such as QuadGraph::m_quad_graph, so one track's race can be loaded at a time.
const float Track::NOHIT = -99999.9f;

Track::Track(const std::string& filename)
{
    // The directory that holds the track file identifies the track: "data/tracks/abc/track.xml"
    // gives the root "data/tracks/abc/" and the ident "abc".
    m_filename = filename;
    m_root = StringUtils::getPath(filename) + "/";
    m_ident = StringUtils::getBasename(StringUtils::getPath(filename));
    // Add-on tracks get their own prefix, so an add-on never takes the place of a shipped track.
    if (file_manager && !file_manager->getAddonsDir().empty() &&
        StringUtils::startsWith(filename, file_manager->getAddonsDir()))
        m_ident = "addon_" + m_ident;
    // Compared after the prefix is added, so an add-on in a directory called "overworld" has the
    // ident "addon_overworld" and is not cached.
    m_cache_track = UserConfigParams::m_cache_overworld && m_ident == "overworld";
    loadTrackInfo();
}

Track::~Track() = default;

// Sets defaults first and then lets the attributes of the track file overwrite them. A file that
// cannot be read, or whose root is not "track", throws out of the constructor, so no Track object
// exists for it.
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
    // Read into a local string first, because the attribute may hold HTML entities that have to be
    // decoded before the name is stored.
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
    // Read after the arena default above, so an explicit attribute wins. Reversing works the other
    // way round: it is cleared after its attribute was read, so an arena or soccer field cannot
    // switch it on.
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
    // A file without "mode" elements gets one default mode. The list is therefore never empty
    // after this, which is what makes mode 0 a valid fallback in loadTrackModel and loadQuadGraph.
    if (m_all_modes.empty())
        m_all_modes.push_back(TrackMode());

    // The list reader keeps empty pieces ("groups" of blanks only, or two blanks in a row) and
    // repeated names; a group is named once, or the menus would list the track twice.
    std::vector<std::string> groups;
    // Keeps the first appearance of each name and the order of the file: the pieces "standard",
    // "", "race", "standard" become "standard", "race".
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

    // The egg hunt is offered on tracks whose egg file places at least one egg. Most tracks
    // have none, which is no error: only a file that is there is read (and may be reported).
    const std::string egg_file = StringUtils::getPath(m_filename) + "/easter_eggs.xml";
    // With an error code passed in, exists() reports a failed file system query as false instead
    // of throwing, so an unreadable directory counts as having no egg file.
    std::error_code no_file;
    std::unique_ptr<XMLNode> eggs(std::filesystem::exists(egg_file, no_file) ? file_manager->createXMLTree(egg_file)
                                                                            : nullptr);
    m_has_easter_eggs = EasterEggHunt::placesEggs(eggs.get());
}

// Appends to the list without clearing it. Each name is tried in the track's own directory first
// and then in the shared music folders, so a track can bring its own version of a shared piece.
// Names found in neither place are skipped with a warning, and the list may end up shorter than
// the names, or empty.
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
                // The shared lookup may throw for an unknown name. Catching it inside the loop
                // keeps one missing file from stopping the remaining names or the loading of the
                // track.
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
    // Without music of its own the track passes null to the music manager. The return is also
    // needed for the random choice below, where an empty list would mean a remainder by zero.
    if (m_music.empty())
    {
        music_manager->startMusic(nullptr, false);
        return;
    }
    music_manager->startMusic(m_music[std::rand() % m_music.size()], false);
}

// The name is stored untranslated and translated on each call.
irr::core::stringw Track::getName() const
{
    return TranslationCalls::translateId(m_name, nullptr);
}

// Returns a reference, so the fallback for an index out of range has to be a static object.
// References into the list itself become invalid when loadTrackModel clears or resizes it; copy
// the transform if it must outlive a load.
const btTransform& Track::getStartTransform(unsigned int index) const
{
    static const btTransform identity = btTransform::getIdentity();
    if (index >= m_start_transforms.size())
        return identity;
    return m_start_transforms[index];
}

// ---- A race on the track ----------------------------------------------------------------------

namespace
{
/** The scene-file elements that place items; they are placed after the physics model exists. */
bool isItemElement(const std::string& name)
{
    // loadTrackModel asks this twice: its first pass over the scene skips these elements, and its
    // last pass handles exactly them.
    return name == "banana" || name == "item" || name == "small-nitro" || name == "big-nitro" ||
           name == "easter-egg";
}

/** The number of meshes in the engine's cache and of textures of the video driver. */
void logMemory(const char* when, const std::string& ident)
{
    if (!UserConfigParams::logMemory() || !irr_driver)
        return;
    Log::debug("track", "[memory] %s '%s': mesh cache %d texture cache %d\n", when, ident.c_str(),
               irr_driver->getSceneManager()->getMeshCache()->getMeshCount(),
               irr_driver->getVideoDriver()->getTextureCount());
}
} // namespace

// Builds the race for one mode. An unknown mode falls back to the first one, and reverse is
// dropped without a message when the track does not offer it. Once the search paths are pushed,
// the failures handled here go through cleanup before the exception reaches the caller. Steps
// placed after the large try block no longer undo the load.
void Track::loadTrackModel(bool reverse, unsigned int mode_id)
{
    if (mode_id >= m_all_modes.size())
        mode_id = 0;
    irr_driver->setTextureErrorMessage("While loading track '%s'", m_filename);
    if (!m_reverse_available)
        reverse = false;

    // Whatever this load sets from the scene starts from the defaults, so that nothing of an
    // earlier load (of this or another scene) carries over.
    m_start_transforms.clear();
    m_subtitles.clear();
    m_weather_type = WEATHER_NONE;
    m_sky_particles = nullptr;
    m_sky_type = SKY_NONE;
    m_camera_far = 1000.0f;
    // Only a driveline makes a mini-map.
    m_minimap_x_scale = 0.0f;
    m_minimap_y_scale = 0.0f;

    // The old manager is deleted before the new one is made, since both use the same static
    // pointer. The result of new is not kept: the code below reaches the manager through
    // CheckManager::m_check_manager and relies on the constructor to set it.
    delete CheckManager::m_check_manager;
    new CheckManager();
    logMemory("Before loading", m_ident);
    // End cameras are static and are added one by one as the scene is read, so those of the track
    // before must go first.
    Camera::clearEndCameras();
    delete m_track_object_manager;
    m_track_object_manager = new TrackObjectManager();

    file_manager->pushTextureSearchPath(m_root);
    file_manager->pushModelSearchPath(m_root);
    // Remembers that the two pushes still need their pops. The normal path pops once the sky is
    // made; if loading fails earlier, cleanup sees the flag and pops instead.
    m_search_paths_pushed = true;

    // The materials file is optional: a missing one adds no materials.
    const std::string materials_file = m_root + "materials.xml";
    // An ordinary track pushes its materials as a temporary set that cleanup pops again. A cached
    // track adds them to the shared materials, and only on its first load, because cleanup leaves
    // m_materials_loaded set for it.
    if (!m_cache_track)
    {
        m_temp_materials_pushed = true;
        material_manager->pushTempMaterial(materials_file);
    }
    else if (!m_materials_loaded)
    {
        material_manager->addSharedMaterial(materials_file);
    }
    m_materials_loaded = true;

    const std::string path = m_root + m_all_modes[mode_id].m_scene;
    std::unique_ptr<XMLNode> root(file_manager->createXMLTree(path));
    // This check comes before the try block, so it has to call cleanup itself to undo the pushed
    // paths and materials.
    if (!root || root->getName() != "scene")
    {
        cleanup();
        throw std::runtime_error("No track model defined in '" + path + "', aborting.");
    }

    try
    {
        // Arenas, soccer fields and cutscenes load no quad graph, so they get neither a computed
        // start grid nor a mini-map.
        const bool has_driveline = !m_is_arena && !m_is_soccer && !m_is_cutscene;
        if (has_driveline)
            loadQuadGraph(mode_id, reverse);

        // Destroyed and created anew, so that no item of an earlier race is left in the manager.
        // The items of this track are added at the end of the load.
        ItemManager::destroy();
        ItemManager::create();

        float forwards_distance = 1.5f, sidewards_distance = 3.0f, upwards_distance = 0.1f;
        int karts_per_row = 2;
        if (const XMLNode* default_start = root->getNode("default-start"))
        {
            default_start->get("forwards-distance", &forwards_distance);
            default_start->get("sidewards-distance", &sidewards_distance);
            default_start->get("upwards-distance", &upwards_distance);
            default_start->get("karts-per-row", &karts_per_row);
        }
        // The grid computed from the driveline is only a default. It is filled before the scene
        // elements are read, so a "start" element met later overwrites the transform at its
        // position.
        if (has_driveline && QuadGraph::m_quad_graph && QuadGraph::m_quad_graph->getNumNodes() > 0)
        {
            const unsigned int karts = race_manager ? race_manager->getNumberOfKarts() : 1;
            // The length is the number of karts, capped at MAX_START_POSITIONS. Without a race
            // manager a single position is prepared.
            m_start_transforms.resize(std::min(karts, MAX_START_POSITIONS), btTransform::getIdentity());
            // A grid needs at least one kart per row.
            QuadGraph::m_quad_graph->setDefaultStartPositions(
                &m_start_transforms, (unsigned int)std::max(1, karts_per_row), forwards_distance,
                sidewards_distance, upwards_distance);
        }

        if (const XMLNode* sun = root->getNode("sun"))
        {
            sun->get("xyz", &m_sun_position);
            sun->get("ambient", &m_default_ambient_color);
            sun->get("sun-specular", &m_sun_specular_color);
            sun->get("sun-diffuse", &m_sun_diffuse_color);
            sun->get("fog", &m_use_fog);
            sun->get("fog-color", &m_fog_color);
            sun->get("fog-density", &m_fog_density);
            sun->get("fog-start", &m_fog_start);
            sun->get("fog-end", &m_fog_end);
        }

        loadMainTrack(*root);
        irr_driver->stopLoadingIfClosed("the track's main model");
        // Taken right after the main model, because water and sky append their nodes to the same
        // list later. createPhysicsModel receives this count and can tell the main model's nodes
        // from those that follow.
        const unsigned int main_track_count = (unsigned int)m_all_nodes.size();

        LodNodeLoader lod_loader;
        // Counts the "start" elements met so far; readStartPosition uses it as the position of an
        // element that names none.
        unsigned int start_count = 0;
        for (unsigned int i = 0; i < root->getNumNodes(); i++)
        {
            const XMLNode* node = root->getNode(i);
            const std::string& name = node->getName();
            // These have their own place in the load: the first three are read by name outside
            // this loop, and the items wait until there is a collision mesh to drop them on.
            if (name == "track" || name == "default-start" || name == "sun" || isItemElement(name))
                continue;
            if (name == "object")
            {
                lod_loader.check(node);
                m_track_object_manager->add(*node);
            }
            else if (name == "particle-emitter")
            {
                // With graphical effects off an emitter is passed over silently. The test is
                // nested so that the element does not fall through to the warning about unknown
                // names.
                if (UserConfigParams::m_graphical_effects)
                    m_track_object_manager->add(*node);
            }
            else if (name == "water")
                createWater(*node);
            else if (name == "start")
                readStartPosition(*node, &start_count);
            else if (name == "camera")
                node->get("far", &m_camera_far);
            else if (name == "checks")
                CheckManager::m_check_manager->load(*node);
            else if (name == "sky-dome" || name == "sky-box" || name == "sky-color")
                handleSky(*node, path);
            else if (name == "end-cameras")
                Camera::readEndCamera(*node);
            else if (name == "light")
                addLight(*node);
            else if (name == "weather")
                readWeather(*node);
            else if (name == "subtitles")
                readSubtitles(*node);
            else
                Log::warn("track", "While loading track '%s', element '%s' was met but is unknown.",
                          m_ident.c_str(), name.c_str());
        }

        // Object instances may use levels defined among the static objects.
        if (const XMLNode* track_node = root->getNode("track"))
        {
            for (unsigned int i = 0; i < track_node->getNumNodes(); i++)
            {
                const XMLNode* child = track_node->getNode(i);
                bool lod_instance = false;
                child->get("lod_instance", &lod_instance);
                if (!lod_instance)
                    lod_loader.check(child);
            }
        }
        std::vector<LODNode*> object_lod_nodes;
        // The meshes the levels hold are released with the track's other meshes at clean-up
        // (a list that is thrown away would keep them in the engine's cache for good).
        lod_loader.done(this, getRootWithoutSlash(), m_all_cached_meshes, object_lod_nodes);
        m_track_object_manager->assingLodNodes(object_lod_nodes);
        m_track_object_manager->init();
        irr_driver->stopLoadingIfClosed("the track's objects");

        // Camera debugging keeps the driver's fog settings untouched, but the nodes and track
        // objects below are still prepared according to m_use_fog alone.
        if (m_use_fog && !UserConfigParams::m_camera_debug)
        {
            irr_driver->getVideoDriver()->setFog(m_fog_color, video::EFT_FOG_LINEAR, m_fog_start, m_fog_end,
                                                 m_fog_density, false, false);
        }
        // Runs before createSky on purpose of order: the list now holds the main model and the
        // water, while the sky's nodes are appended afterwards and so are not adjusted for fog.
        for (scene::ISceneNode* node : m_all_nodes)
            adjustForFog(node);
        m_track_object_manager->enableFog(m_use_fog);

        createSky();

        // The track's directories are taken off the search paths only now, because the elements
        // and the sky read above look up textures and models by bare names. Clearing the flag
        // keeps a later cleanup from popping a second time.
        file_manager->popTextureSearchPath();
        file_manager->popModelSearchPath();
        m_search_paths_pushed = false;

        irr_driver->getSceneManager()->setAmbientLight(video::SColorf(m_default_ambient_color));
        createSun();

        // Must come before the item pass, since itemCommand casts its rays into the track mesh.
        createPhysicsModel(main_track_count);
        irr_driver->stopLoadingIfClosed("the track's collision shape");

        for (unsigned int i = 0; i < root->getNumNodes(); i++)
        {
            const XMLNode* node = root->getNode(i);
            if (isItemElement(node->getName()))
                itemCommand(node);
        }
        // The egg hunt places the eggs of the track's egg file.
        if (auto* hunt = dynamic_cast<EasterEggHunt*>(World::m_world))
            hunt->readData(StringUtils::getPath(m_filename) + "/easter_eggs.xml");
    }
    catch (...)
    {
        // Nothing of a half-loaded race may stay behind: the caller gets the message and a game
        // that can load another track.
        cleanup();
        // Rethrows the original exception, so the caller sees the message of the step that failed.
        throw;
    }
    root.reset();

    const bool three_strikes =
        race_manager && race_manager->getMinorMode() == RaceManager::MINOR_MODE_3_STRIKES;
    if (UserConfigParams::m_track_debug && !three_strikes && !m_is_cutscene && QuadGraph::m_quad_graph)
        QuadGraph::m_quad_graph->createDebugMesh();
    // Three-strikes battles and cutscenes count no laps, so they are not warned about missing
    // check lines.
    if (!three_strikes && !m_is_cutscene && CheckManager::m_check_manager &&
        CheckManager::m_check_manager->getCheckStructureCount() == 0)
    {
        Log::warn("track", "No check lines found in track '%s'.", m_ident.c_str());
        Log::warn("track", "Lap counting will not work, and start positions might be incorrect.");
    }
    logMemory("After loading ", m_ident);

    if (World::m_world && World::m_world->useChecklineRequirements() && QuadGraph::m_quad_graph)
    {
        // A failure here is only logged and the race goes on; it does not run cleanup, unlike the
        // failures inside the large try block.
        try
        {
            QuadGraph::m_quad_graph->computeChecklineRequirements();
        }
        catch (const std::exception& e)
        {
            Log::error("track", "%s", e.what());
        }
    }
    irr_driver->unsetTextureErrorMessage();
}

void Track::loadQuadGraph(unsigned int mode_id, bool reverse)
{
    if (mode_id >= m_all_modes.size())
        mode_id = 0;
    // The old graph goes before the new one is made, because both use the same static pointer;
    // deleting null does nothing on the first load.
    delete QuadGraph::m_quad_graph;
    // The graph makes itself the loaded one.
    new QuadGraph(m_root + m_all_modes[mode_id].m_quad_name, m_root + m_all_modes[mode_id].m_graph_name,
                  reverse);
    QuadGraph::m_quad_graph->setupPaths();
    if (QuadGraph::m_quad_graph->getNumNodes() == 0)
    {
        Log::warn("track", "No graph nodes defined for track '%s'\n", m_filename.c_str());
        // A single kart may go on without a driveline. With more karts the exception reaches the
        // handler in loadTrackModel, which takes the half-built race down.
        if (race_manager && race_manager->getNumberOfKarts() > 1)
            throw std::runtime_error("Track '" + m_filename +
                                     "' has no driveline, which a race with more than one kart needs.");
    }
    m_mini_map = nullptr;
    m_minimap_x_scale = 0.0f;
    m_minimap_y_scale = 0.0f;
    // The mini-map's size comes from the race GUI. Without a world or a GUI the function ends here
    // with the scales at 0 and no texture.
    const RaceGUIBase* gui = World::m_world ? World::m_world->getRaceGUI() : nullptr;
    if (QuadGraph::m_quad_graph->getNumNodes() == 0 || !gui)
        return;
    m_mini_map_size = gui->getMiniMapSize();
    if (m_mini_map_size.Width == 0 || m_mini_map_size.Height == 0)
        return;
    // Powers of two, and square where the driver needs square textures.
    const core::dimension2du size = m_mini_map_size.getOptimalSize(
        true, !irr_driver->getVideoDriver()->queryFeature(video::EVDF_TEXTURE_NSQUARE));
    m_mini_map =
        QuadGraph::m_quad_graph->makeMiniMap(size, "minimap::" + m_ident, video::SColor(127, 255, 255, 255));
    // Without a texture the race goes on without a mini-map (scales 0).
    if (!m_mini_map)
        return;
    // The texture may be larger than the map shown. A map of 200 by 100 gets a texture of 256 by
    // 128 and the scales 200/256 = 0.78125 and 100/128 = 0.78125. If the driver needs a square of
    // 256 by 256, the second scale is 100/256 = 0.390625.
    m_minimap_x_scale = float(m_mini_map_size.Width) / float(m_mini_map->getSize().Width);
    m_minimap_y_scale = float(m_mini_map_size.Height) / float(m_mini_map->getSize().Height);
}

void Track::mapPoint2MiniMap(const Vec3& xyz, Vec3* draw_at) const
{
    if (!QuadGraph::m_quad_graph)
        return;
    // The graph answers in pixels of the texture, and the scales turn these into pixels of the map
    // shown: x = 128 with a scale of 0.78125 becomes 100. Without a mini-map the scales are 0 and
    // so are both results. Without a graph draw_at is left as it was.
    QuadGraph::m_quad_graph->mapPoint2MiniMap(xyz, draw_at);
    draw_at->setX(draw_at->getX() * m_minimap_x_scale);
    draw_at->setY(draw_at->getY() * m_minimap_y_scale);
}

void Track::readStartPosition(const XMLNode& node, unsigned int* start_count)
{
    // The running count is the default and rises for every "start" element, even one that names
    // its position or is ignored. If the first element says position 4 and the second says
    // nothing, the second gets 1, not 5.
    unsigned int position = *start_count;
    node.get("position", &position);
    (*start_count)++;
    if (position >= MAX_START_POSITIONS)
    {
        Log::error("track", "Start position %u in track '%s' is too large (at most %u) - ignored.", position,
                   m_ident.c_str(), MAX_START_POSITIONS - 1);
        return;
    }
    float x = 0, y = 0, z = 0, h = 0;
    node.get("x", &x);
    node.get("y", &y);
    node.get("z", &z);
    node.get("h", &h);
    // Gaps are filled with identity transforms: if only position 3 is given on an empty list,
    // positions 0 to 2 stay at the origin without rotation.
    if (position >= m_start_transforms.size())
        m_start_transforms.resize(position + 1, btTransform::getIdentity());
    btTransform& t = m_start_transforms[position];
    t.setOrigin(btVector3(x, y, z));
    // The heading is in degrees in the file and becomes a rotation in radians about the y axis, so
    // 90 turns into about 1.5708.
    t.setRotation(btQuaternion(btVector3(0, 1, 0), h * float(M_PI) / 180.0f));
}

void Track::addLight(const XMLNode& node)
{
    core::vector3df xyz(0, 0, 0);
    node.get("xyz", &xyz);
    // White unless the element gives a colour.
    video::SColor color(255, 255, 255, 255);
    node.get("color", &color);
    float distance = 25.0f;
    node.get("distance", &distance);
    scene::ILightSceneNode* light =
        irr_driver->getSceneManager()->addLightSceneNode(nullptr, xyz, video::SColorf(color), distance, -1);
    light->setLightType(video::ELT_POINT);
    light->enableCastShadow(true);
    // Kept apart from m_all_nodes, so cleanup removes these lights in a loop of its own and they
    // take no part in the fog adjustment.
    m_lights.push_back(light);
}

void Track::readWeather(const XMLNode& node)
{
    std::string particles, type;
    node.get("particles", &particles);
    node.get("type", &type);
    // Particles take precedence: an element with both attributes uses the particles, and its type
    // is not looked at.
    if (!particles.empty())
    {
        m_sky_particles = ParticleKindManager::get()->getParticles(particles);
        if (!m_sky_particles)
            Log::error("track", "Weather particles '%s' not found - ignored.", particles.c_str());
    }
    else if (!type.empty())
    {
        if (type == "rain")
            m_weather_type = WEATHER_RAIN;
        else
            Log::error("track", "Unknown weather type : '%s'", type.c_str());
    }
    else
    {
        Log::error("track", "Bad weather node found - ignored.\n");
    }
}

void Track::readSubtitles(const XMLNode& node)
{
    for (unsigned int i = 0; i < node.getNumNodes(); i++)
    {
        const XMLNode* child = node.getNode(i);
        if (child->getName() != "subtitle")
            continue;
        int from = -1, to = -1;
        std::string text;
        child->get("from", &from);
        child->get("to", &to);
        child->get("text", &text);
        // -1 stands for a missing attribute, so a subtitle is kept only if both times and a text
        // are given. Incomplete ones are skipped without a message.
        if (from == -1 || to == -1 || text.empty())
            continue;
        Subtitle subtitle;
        subtitle.m_from = from;
        subtitle.m_to = to;
        // Translated once at load time, so the stored text stays in the language that was active
        // then.
        subtitle.m_text = TranslationCalls::reorder(TranslationCalls::translateId(text, nullptr));
        m_subtitles.push_back(subtitle);
    }
}

// Only records what the sky shall be; createSky makes the node later. Textures are already fetched
// here, and each one is grabbed so that it stays alive until cleanup drops it. A missing texture
// is reported and does not stop the load.
void Track::handleSky(const XMLNode& xml_node, const std::string& filename)
{
    const std::string& name = xml_node.getName();
    if (name == "sky-dome")
    {
        // The type is set even if the texture turns out to be missing. createSky also tests the
        // texture list, so in that case no dome is made.
        m_sky_type = SKY_DOME;
        m_sky_vert_segments = 16;
        m_sky_hori_segments = 16;
        m_sky_sphere_percent = 1.0f;
        m_sky_texture_percent = 1.0f;
        std::string s;
        xml_node.get("texture", &s);
        video::ITexture* t = s.empty() ? nullptr : irr_driver->getTexture(s, false, false, true);
        if (!t)
        {
            Log::error("track", "Sky-dome texture '%s' not found - ignored.", s.c_str());
            return;
        }
        t->grab();
        m_sky_textures.push_back(t);
        xml_node.get("vertical", &m_sky_vert_segments);
        xml_node.get("horizontal", &m_sky_hori_segments);
        xml_node.get("sphere-percent", &m_sky_sphere_percent);
        xml_node.get("texture-percent", &m_sky_texture_percent);
        xml_node.get("speed-x", &m_sky_dx);
        xml_node.get("speed-y", &m_sky_dy);
    }
    else if (name == "sky-box")
    {
        std::string s;
        xml_node.get("texture", &s);
        for (const std::string& texture_name : StringUtils::split(s, ' '))
        {
            if (texture_name.empty())
                continue;
            video::ITexture* t = irr_driver->getTexture(texture_name, false, false, true);
            if (!t)
            {
                Log::error("track", "Sky-box texture '%s' not found - ignored.", texture_name.c_str());
                continue;
            }
            t->grab();
            m_sky_textures.push_back(t);
        }
        // Exactly six are needed. With any other number the type is left unchanged, and the
        // textures already grabbed stay in the list until cleanup drops them.
        if (m_sky_textures.size() == 6)
        {
            m_sky_type = SKY_BOX;
        }
        else
        {
            Log::error("track", "A skybox needs 6 textures, but %d are specified",
                       (int)m_sky_textures.size());
            Log::error("track", "in '%s'.", filename.c_str());
        }
    }
    else if (name == "sky-color")
    {
        m_sky_type = SKY_COLOR;
        xml_node.get("rgb", &m_sky_color);
    }
}

void Track::createSky()
{
    if (m_sky_type == SKY_DOME && !m_sky_textures.empty())
    {
        scene::ISceneNode* node =
            irr_driver->addSkyDome(m_sky_textures[0], m_sky_hori_segments, m_sky_vert_segments,
                                   m_sky_texture_percent, m_sky_sphere_percent);
        for (u32 i = 0; i < node->getMaterialCount(); i++)
        {
            video::SMaterial& material = node->getMaterial(i);
            for (u32 k = 0; k < video::MATERIAL_MAX_TEXTURES; k++)
            {
                if (!material.getTexture(k))
                    continue;
                // The moving texture gets a pointer to the matrix inside the node's material, so
                // it must not be used once the node is gone. Layers without a texture are left
                // out, as there is nothing to move.
                m_animated_textures.push_back(
                    new MovingTexture(&material.getTextureMatrix(k), m_sky_dx, m_sky_dy));
            }
        }
        m_all_nodes.push_back(node);
    }
    else if (m_sky_type == SKY_BOX && m_sky_textures.size() == 6)
    {
        m_all_nodes.push_back(irr_driver->addSkyBox(m_sky_textures));
    }
    else if (m_sky_type == SKY_COLOR)
    {
        // A plain colour needs no node: it becomes the world's clear colour, and without a running
        // world nothing happens.
        if (World::m_world)
            World::m_world->setClearColor(m_sky_color);
    }
}

void Track::createSun()
{
    m_sun = irr_driver->getSceneManager()->addLightSceneNode(nullptr, m_sun_position,
                                                             video::SColorf(m_sun_diffuse_color), 100.0f, -1);
    m_sun->setLightType(video::ELT_DIRECTIONAL);
    // A directional light needs a direction, and a sun at the origin gives none, so a fixed
    // rotation is used. The origin is also the default position from loadTrackInfo.
    if (m_sun_position.getLengthSQ() == 0.0f)
        m_sun->setRotation(core::vector3df(180, 45, 45));
    else
        // From the sun towards the origin (written as a difference, so that a zero component
        // stays +0 and a sun straight above does not turn by 180 degrees).
        m_sun->setRotation((core::vector3df(0, 0, 0) - m_sun_position).getHorizontalAngle());
    // The light was created with the diffuse colour only, so the specular colour is set in its
    // data afterwards.
    m_sun->getLightData().SpecularColor = video::SColorf(m_sun_specular_color);
}

void Track::createWater(const XMLNode& node)
{
    std::string model_name;
    node.get("model", &model_name);
    const std::string full_path = m_root + model_name;
    scene::IMesh* mesh = model_name.empty() ? nullptr : irr_driver->getMesh(full_path);
    if (!mesh)
    {
        Log::error("track", "Water model '%s' in '%s' not found, ignored.\n", node.getName().c_str(),
                   model_name.c_str());
        return;
    }

    float wave_height = 2.0f, wave_speed = 300.0f, wave_length = 10.0f;
    node.get("height", &wave_height);
    float time = 0.0f;
    // A "time" attribute wins over "speed" and is converted: 2 becomes 2000 / 6.2832, about 318.3.
    // A time of 0 gives speed 0, which the test below replaces just like an explicit speed of 0.
    if (node.get("time", &time))
        wave_speed = time * 1000.0f / (2.0f * float(M_PI));
    else
        node.get("speed", &wave_speed);
    if (wave_speed == 0.0f)
    {
        Log::warn("Track", "Wave-speed or time is 0, resetting it to the default.");
        wave_speed = 300.0f;
    }
    node.get("length", &wave_length);

    scene::ISceneNode* scene_node = nullptr;
    if (UserConfigParams::m_graphical_effects)
    {
        scene_node = irr_driver->addWaterNode(mesh, wave_height, wave_speed, wave_length);
        // The loaded mesh is kept as well as the water node's own.
        mesh->grab();
        irr_driver->grabAllTextures(mesh);
        m_all_cached_meshes.push_back(mesh);
        // From here on mesh means the water node's own mesh. The loaded one was grabbed and
        // recorded above, before the pointer to it is replaced. The cast relies on addWaterNode
        // returning a mesh scene node.
        mesh = static_cast<scene::IMeshSceneNode*>(scene_node)->getMesh();
    }
    else
    {
        scene_node = irr_driver->addMesh(mesh);
    }
    // Each entry this function adds to m_all_cached_meshes carries one grab of its own: two meshes
    // with graphical effects on, one with them off. Keep grab and push_back together, so that
    // every entry has a reference to release.
    mesh->grab();
    m_all_cached_meshes.push_back(mesh);
    irr_driver->grabAllTextures(mesh);

    core::vector3df xyz(0, 0, 0), hpr(0, 0, 0);
    node.get("xyz", &xyz);
    node.get("hpr", &hpr);
    scene_node->setPosition(xyz);
    scene_node->setRotation(hpr);
    m_all_nodes.push_back(scene_node);
    handleAnimatedTextures(scene_node, node);
    if (scene_node->getMaterialCount() > 0)
        scene_node->getMaterial(0).setFlag(video::EMF_GOURAUD_SHADING, true);
}

void Track::itemCommand(const XMLNode* node)
{
    const std::string& name = node->getName();
    const bool egg_hunt = race_manager && race_manager->getMinorMode() == RaceManager::MINOR_MODE_EASTER_EGG;
    // Some worlds do without bonus boxes, and their "item" elements are left out silently. Without
    // a world the boxes are placed.
    if (name == "item" && World::m_world && !World::m_world->haveBonusBoxes())
        return;
    if (name == "easter-egg" && !egg_hunt)
    {
        Log::warn("track", "Found easter egg in non-easter-egg mode - ignored.\n");
        return;
    }
    // Big nitro is the starting value and has no branch below, because it is the one name accepted
    // by isItemElement that the chain does not test.
    Item::ItemType type = Item::ITEM_NITRO_BIG;
    if (name == "banana")
        type = Item::ITEM_BANANA;
    else if (name == "item")
        type = Item::ITEM_BONUS_BOX;
    else if (name == "small-nitro")
        type = Item::ITEM_NITRO_SMALL;
    else if (name == "easter-egg")
        type = Item::ITEM_EASTER_EGG;

    Vec3 xyz;
    // A height set before the position is read, so an element that gives no y starts high up and
    // drops onto the track from there.
    xyz.setY(1000.0f);
    node->getXYZ(&xyz);
    bool drop = true;
    node->get("drop", &drop);
    if (drop && m_track_mesh)
    {
        // The ray starts slightly above the item, so one placed exactly on the surface still hits
        // it. An item at y = 5 is tested from 5.1 down to -9994.9. If nothing is hit, or "drop" is
        // false, the height read from the file stays.
        const btVector3 from(xyz.getX(), xyz.getY() + 0.1f, xyz.getZ());
        const btVector3 to(from.getX(), from.getY() - 10000.0f, from.getZ());
        btVector3 hit;
        const Material* material = nullptr;
        if (m_track_mesh->castRay(from, to, &hit, &material))
            xyz.setY(hit.getY());
    }
    if (ItemManager::get())
        ItemManager::get()->newItem(type, xyz, Vec3(0, 1, 0), nullptr);
}

// Each part is tested first, so the call also works while no race is loaded. The objects move
// before the check lines and items are updated.
void Track::update(float dt)
{
    if (m_track_object_manager)
        m_track_object_manager->update(dt);
    for (MovingTexture* texture : m_animated_textures)
        texture->update(dt);
    if (CheckManager::m_check_manager)
        CheckManager::m_check_manager->update(dt);
    if (ItemManager::get())
        ItemManager::get()->update(dt);
}

void Track::reset()
{
    // The check manager is given the track itself, so its reset can read track data such as the
    // start transforms; these must be in place by then.
    if (CheckManager::m_check_manager)
        CheckManager::m_check_manager->reset(*this);
    if (ItemManager::get())
        ItemManager::get()->reset();
    if (m_track_object_manager)
        m_track_object_manager->reset();
}

void Track::handleExplosion(const Vec3& pos, const PhysicalObject* mp, bool secondary_hits) const
{
    if (m_track_object_manager)
        m_track_object_manager->handleExplosion(pos, mp, secondary_hits);
}

// Undoes loadTrackModel, both after a race and from its error path. Parts may therefore not exist
// yet, which is why pointers are tested and flags tell which pushes are still open. Pointers and
// lists owned here are reset, so that a later call or load does not meet released objects.
void Track::cleanup()
{
    // The static pointer is not cleared here; the null tests elsewhere rely on the graph's
    // destructor doing so.
    delete QuadGraph::m_quad_graph;
    ItemManager::destroy();
    ParticleKindManager::get()->cleanUpTrackSpecificGfx();

    // The track objects go before the meshes are released: their nodes (level-of-detail levels
    // among them) still hold the meshes, which would otherwise stay in the engine's cache with
    // textures that are gone.
    delete CheckManager::m_check_manager;
    delete m_track_object_manager;
    m_track_object_manager = nullptr;

    // Animated textures, scene nodes, collision meshes and cached meshes.
    cleanupMainModel();

    if (m_sun)
    {
        irr_driver->removeNode(m_sun);
        m_sun = nullptr;
    }
    for (scene::ILightSceneNode* light : m_lights)
        irr_driver->removeNode(light);
    m_lights.clear();

    // Set to null after the removal, so a track whose next load makes no map does not remove the
    // same texture twice.
    if (m_mini_map)
    {
        irr_driver->removeTexture(m_mini_map);
        m_mini_map = nullptr;
    }
    for (video::ITexture* texture : m_sky_textures)
    {
        // Read before the drop: after it the texture may be gone.
        const bool only_cache_left = texture->getReferenceCount() == 2;
        // A count of 2 means this list's grab and the texture cache. After the drop only the cache
        // is left, and the texture is removed from it. With a count of 3 someone else still uses
        // the texture, so it is only dropped and stays cached.
        texture->drop();
        if (only_cache_left)
            irr_driver->removeTexture(texture);
    }
    // handleSky appends to this list and counts it, so leftovers would make the next sky box come
    // out with more than six textures.
    m_sky_textures.clear();
    m_challenges.clear();
    m_force_fields.clear();

    // Still set only if the load ended before its own pops; after a complete load this is skipped.
    if (m_search_paths_pushed)
    {
        file_manager->popTextureSearchPath();
        file_manager->popModelSearchPath();
        m_search_paths_pushed = false;
    }
    // Mirrors the two ways of loading materials: a temporary set is popped and must be read again
    // by the next load, while a cached track's materials are kept and made permanent.
    if (m_temp_materials_pushed)
    {
        material_manager->popTempMaterial();
        m_temp_materials_pushed = false;
        m_materials_loaded = false;
    }
    else if (m_cache_track && material_manager)
    {
        material_manager->makeMaterialsPermanent();
    }
    irr_driver->unsetTextureErrorMessage();
    logMemory("After cleaning", m_ident);
}
