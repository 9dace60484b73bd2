// Track: one installed track, its description from "track.xml" and the state of a loaded race.
#pragma once

#include "utils/vec3.hpp"

#include <irrlicht.h>

#include <LinearMath/btTransform.h>

#include <memory>
#include <string>
#include <vector>

class AbstractKart;
class BezierCurve;
class PhysicalObject;
class LodNodeLoader;
class MovingTexture;
class MusicInformation;
class ParticleKind;
class TrackObjectManager;
class TriangleMesh;
class XMLNode;

/** The force field in front of an overworld challenge. */
struct OverworldForceField
{
    irr::core::vector3df m_position;
    /** The force field blocks the way. */
    bool m_is_locked = false;
    int m_required_points = 0;
};

/** An entrance to a challenge on the overworld. */
struct OverworldChallenge
{
    OverworldForceField m_force_field;
    bool m_force_field_set = false;
    irr::core::vector3df m_position;
    std::string m_challenge_id;
};

/** A line of text shown during a cutscene, between two frames (25 frames a second). */
struct Subtitle
{
    int m_from = 0;
    int m_to = 0;
    /** Already translated. */
    irr::core::stringw m_text;
};

/** One installed track.
 *
 *  The track manager creates one object per track folder at start-up; it lives as long as the
 *  track is installed. Construction reads only "track.xml": what the menus, the grand prix and
 *  the race set-up need to know. Everything a race needs (models, objects, driveline, sky,
 *  lights, start positions) is loaded into the same object when a race starts and freed when it
 *  ends; those members are grouped as the race state below. */
class Track
{
public:
    /** The height that stands for "no ground below". */
    static const float NOHIT;

    /** One way of driving the track: its name and the files of its driveline and scene, relative
     *  to the track folder. A race always loads mode 0. */
    struct TrackMode
    {
        std::string m_name = "default";
        std::string m_quad_name = "quads.xml";
        std::string m_graph_name = "graph.xml";
        std::string m_scene = "scene.xml";
    };

    enum SkyBoxType
    {
        SKY_NONE = 0,
        SKY_BOX = 1,
        SKY_DOME = 2,
        SKY_COLOR = 3
    };

    /** Reads the track file at `filename` (its full path).
     *  @throws std::runtime_error naming the file when it cannot be parsed or is no track file. */
    explicit Track(const std::string& filename);
    ~Track();
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    /** Reads "track.xml" into the description; called by the constructor. */
    void loadTrackInfo();
    /** Resolves music file names (relative to the track folder, or in the music folders) and
     *  appends the descriptions found to `list`; names that are found nowhere are skipped with a
     *  warning. */
    void getMusicInformation(const std::vector<std::string>& filenames, std::vector<MusicInformation*>& list);
    /** Appends one curve per child of `node`, in file order. */
    void loadCurves(const XMLNode& node);
    /** Makes a randomly chosen entry of the music list the current music, without starting it;
     *  with no music the music manager is left without current music. */
    void startMusic() const;
    /** Appends a music description (owned by the music manager) to this track's list. */
    void addMusic(MusicInformation* mi) { m_music.push_back(mi); }
    /** Makes the next load read the materials of a track that keeps them cached again. */
    void removeCachedData() { m_materials_loaded = false; }

    // ---- The description ----
    const std::string& getIdent() const { return m_ident; }
    /** The name in the user's language, looked up at each call. */
    irr::core::stringw getName() const;
    /** The name as the track file writes it. */
    const std::string& getUntranslatedName() const { return m_name; }
    const irr::core::stringw& getDesigner() const { return m_designer; }
    int getVersion() const { return m_version; }
    const std::vector<std::string>& getGroups() const { return m_groups; }
    const std::string& getScreenshotFile() const { return m_screenshot; }
    float getGravity() const { return m_gravity; }
    bool isArena() const { return m_is_arena; }
    bool isSoccer() const { return m_is_soccer; }
    bool isCutscene() const { return m_is_cutscene; }
    bool isInternal() const { return m_internal; }
    bool reverseAvailable() const { return m_reverse_available; }
    bool isPushBackEnabled() const { return m_enable_push_back; }
    bool isAutoRescueEnabled() const { return m_enable_auto_rescue; }
    bool smoothNormals() const { return m_smooth_normals; }
    bool hasEasterEggs() const { return m_has_easter_eggs; }
    /** Whether the track keeps its materials loaded between races (the overworld, when the
     *  user setting asks for it). */
    bool cachesMaterials() const { return m_cache_track; }
    const std::vector<TrackMode>& getModes() const { return m_all_modes; }
    unsigned int getNumberOfModes() const { return (unsigned int)m_all_modes.size(); }
    const std::vector<std::unique_ptr<BezierCurve>>& getCurves() const { return m_all_curves; }
    const std::vector<MusicInformation*>& getMusic() const { return m_music; }
    const std::string& getFilename() const { return m_filename; }
    /** The folder of the track file, ending with '/'. */
    const std::string& getTrackDir() const { return m_root; }

    // ---- The race state ----
    /** The start transform of a starting position; an index the track has none for gives the
     *  identity (a soccer field may have fewer starts than karts). */
    const btTransform& getStartTransform(unsigned int index) const;
    unsigned int getNumberOfStartPositions() const { return (unsigned int)m_start_transforms.size(); }
    const TriangleMesh* getTriangleMesh() const { return m_track_mesh; }
    const TriangleMesh* getGFXEffectMesh() const { return m_gfx_effect_mesh; }
    const Vec3& getAABBMin() const { return m_aabb_min; }
    const Vec3& getAABBMax() const { return m_aabb_max; }
    float getCameraFar() const { return m_camera_far; }
    int getWeatherType() const { return m_weather_type; }
    ParticleKind* getSkyParticles() const { return m_sky_particles; }
    SkyBoxType getSkyType() const { return m_sky_type; }
    irr::video::SColor getSkyColor() const { return m_sky_color; }
    bool isFogEnabled() const { return m_use_fog; }
    float getFogDensity() const { return m_fog_density; }
    float getFogStart() const { return m_fog_start; }
    float getFogEnd() const { return m_fog_end; }
    irr::video::SColor getFogColor() const { return m_fog_color; }
    irr::video::SColor getDefaultAmbientColor() const { return m_default_ambient_color; }
    irr::video::SColor getSunSpecularColor() const { return m_sun_specular_color; }
    irr::video::SColor getSunDiffuseColor() const { return m_sun_diffuse_color; }
    const irr::core::vector3df& getSunPosition() const { return m_sun_position; }
    /** The rotation of the sun's light node in degrees (zero before the scene has a sun). */
    irr::core::vector3df getSunRotation() const
    {
        return m_sun ? m_sun->getRotation() : irr::core::vector3df(0, 0, 0);
    }

    // ---- A race on the track ----
    /** Most start positions a scene file may give ("position" beyond is refused). */
    static constexpr unsigned int MAX_START_POSITIONS = 256;
    enum WeatherType
    {
        WEATHER_NONE = 0,
        WEATHER_RAIN = 1
    };

    /** Loads everything a race needs from the mode's scene file: driveline, start positions,
     *  sun, main model and objects, sky, physics, items, lights, weather and subtitles. Reverse
     *  is ignored for a track without a reverse variant.
     *  @throws std::runtime_error with a message when the scene cannot be used; what the load had
     *  changed (search paths, materials, lights, texture error message) is restored then. */
    void loadTrackModel(bool reverse = false, unsigned int mode_id = 0);
    /** Loads the mode's driveline (forwards or reversed).
     *  @throws std::runtime_error for a broken driveline, or none with more than one kart. */
    void loadQuadGraph(unsigned int mode_id, bool reverse);
    /** Reads a "sky-dome", "sky-box" or "sky-color" element; `filename` names the scene file in
     *  messages. */
    void handleSky(const XMLNode& xml_node, const std::string& filename);
    /** Adds the water surface of a "water" element. */
    void createWater(const XMLNode& node);
    /** The mini-map pixel of a world point (x from the world x, y from the world z). */
    void mapPoint2MiniMap(const Vec3& xyz, Vec3* draw_at) const;
    /** Places the item of an item element ("banana", "item", "small-nitro", "big-nitro",
     *  "easter-egg"), dropped onto the ground unless "drop" is false. */
    void itemCommand(const XMLNode* node);
    /** Advances track objects, texture animations, checks and items by dt seconds. */
    void update(float dt);
    /** Puts checks, items and track objects back as at the start of the race. */
    void reset();
    /** Tells the track objects about an explosion at `pos`: all of them with secondary hits,
     *  else only the object whose body `mp` is. */
    void handleExplosion(const Vec3& pos, const PhysicalObject* mp, bool secondary_hits) const;
    /** Frees the race state and restores the search paths' and materials' state from before the
     *  load; the description stays. */
    void cleanup();
    /** The point lights of the scene file (removed by the clean-up). */
    unsigned int getNumberOfLights() const { return (unsigned int)m_lights.size(); }
    irr::scene::ILightSceneNode* getSunNode() const { return m_sun; }
    float getSkyDx() const { return m_sky_dx; }
    float getSkyDy() const { return m_sky_dy; }

    // ---- The main model and its collision meshes (track_main_model.cpp) ----
    /** Loads the element "track" of the scene file: the main model (merged by material, shown
     *  through an octree), its static objects and level-of-detail groups, and converts them into
     *  the collision meshes. Initialises the running world's physics over the model's box.
     *  @throws std::runtime_error naming the files when there is no "track" element or its model
     *  cannot be loaded. */
    bool loadMainTrack(const XMLNode& root);
    /** Appends the triangles of a scene node to the track mesh, or to the effect mesh for
     *  buffers whose material is a "surface"; "ignore" buffers are left out. */
    void convertTrackToBullet(irr::scene::ISceneNode* node);
    /** Converts the scene nodes from `main_track_count` on, then builds the static body of the
     *  track mesh and the ray-cast shape of the effect mesh. */
    void createPhysicsModel(unsigned int main_track_count);
    /** Creates the texture animations that the "animated-texture" children of `xml` ask for on
     *  the node's materials. */
    void handleAnimatedTextures(irr::scene::ISceneNode* node, const XMLNode& xml);
    /** Sets the fog flag of the mesh's materials to the track's fog setting. */
    void adjustForFog(irr::scene::IMesh* mesh, irr::scene::ISceneNode* parent);
    /** Sets the fog flag of the node's materials (and of a level-of-detail node's levels). */
    void adjustForFog(irr::scene::ISceneNode* node);
    /** Puts the kart onto the ground straight below it; false (with a warning) when there is no
     *  ground with a material, the ground is a rescue surface or it is more than 5 below. */
    bool findGround(AbstractKart* kart);
    /** Moves the point down onto the ground within 10000 below it, if there is any. */
    void setTerrainHeight(Vec3* pos) const;
    /** Ground heights on a 256 by 256 grid over the track's box ([x][z]); cells without
     *  ground hold NOHIT. */
    std::vector<std::vector<float>> buildHeightMap();
    /** Frees what the main-model load made: nodes, animations, collision meshes, cached meshes. */
    void cleanupMainModel();
    unsigned int getNumberOfSceneNodes() const { return (unsigned int)m_all_nodes.size(); }
    irr::scene::ISceneNode* getSceneNode(unsigned int i) const { return m_all_nodes[i]; }
    const std::vector<OverworldChallenge>& getChallengeList() const { return m_challenges; }
    std::vector<OverworldForceField>& getForceFieldList() { return m_force_fields; }
    const std::vector<Subtitle>& getSubtitles() const { return m_subtitles; }
    irr::video::ITexture* getMiniMap() const { return m_mini_map; }
    const irr::core::dimension2du& getMiniMapSize() const { return m_mini_map_size; }
    float getMiniMapXScale() const { return m_minimap_x_scale; }
    float getMiniMapYScale() const { return m_minimap_y_scale; }
    TrackObjectManager* getTrackObjectManager() const { return m_track_object_manager; }

private:
    /** The track's folder without the trailing '/' (the level-of-detail loader adds its own). */
    std::string getRootWithoutSlash() const
    {
        return !m_root.empty() && m_root.back() == '/' ? m_root.substr(0, m_root.size() - 1) : m_root;
    }
    void loadStaticObject(const XMLNode& node, LodNodeLoader& lod_loader);
    /** Whether a static object's "if"/"ifnot" conditions let it load; a "trophies" object gets
     *  its force field here. */
    bool checkConditions(const XMLNode& node, const irr::core::vector3df& xyz);
    /** Turns a loaded static object into the orb of the challenge `id`; false (with the node
     *  removed) when the challenge does not exist. */
    bool makeChallengeOrb(irr::scene::ISceneNode* node, irr::scene::IMesh* mesh, const std::string& id,
                          const irr::core::vector3df& xyz);
    /** Reads one "start" element into the start transforms. */
    void readStartPosition(const XMLNode& node, unsigned int* start_count);
    /** Adds the point light of a "light" element. */
    void addLight(const XMLNode& node);
    /** Reads a "weather" element. */
    void readWeather(const XMLNode& node);
    /** Reads the "subtitle" children of a "subtitles" element. */
    void readSubtitles(const XMLNode& node);
    /** Creates the sky nodes that the sky elements asked for. */
    void createSky();
    /** Adds the directional sun light, turned towards the origin. */
    void createSun();

    // ---- The description (filled by loadTrackInfo, then read-only) ----
    std::string m_filename;
    std::string m_root;
    std::string m_ident;
    std::string m_name;
    irr::core::stringw m_designer;
    int m_version = 0;
    std::vector<MusicInformation*> m_music;
    std::string m_screenshot;
    float m_gravity = 9.80665f;
    bool m_is_soccer = false;
    bool m_is_arena = false;
    bool m_is_cutscene = false;
    std::vector<std::string> m_groups;
    bool m_internal = false;
    bool m_reverse_available = false;
    bool m_enable_push_back = true;
    bool m_enable_auto_rescue = true;
    bool m_smooth_normals = false;
    std::vector<TrackMode> m_all_modes;
    std::vector<std::unique_ptr<BezierCurve>> m_all_curves;
    bool m_has_easter_eggs = false;
    bool m_cache_track = false;

    // ---- The race state (filled when a race loads the track, emptied by its clean-up) ----
    std::vector<irr::scene::ISceneNode*> m_all_nodes;
    std::vector<irr::scene::ISceneNode*> m_static_physics_only_nodes;
    std::vector<irr::scene::IMesh*> m_all_cached_meshes;
    std::vector<irr::scene::IMesh*> m_detached_cached_meshes;
    bool m_materials_loaded = false;
    irr::scene::ILightSceneNode* m_sun = nullptr;
    std::vector<irr::scene::ILightSceneNode*> m_lights;
    /** What the load pushed (search paths, temporary materials), so that clean-up and a failed
     *  load pop exactly that. */
    bool m_search_paths_pushed = false;
    bool m_temp_materials_pushed = false;
    TriangleMesh* m_track_mesh = nullptr;
    TriangleMesh* m_gfx_effect_mesh = nullptr;
    Vec3 m_aabb_min;
    Vec3 m_aabb_max;
    float m_camera_far = 1000.0f;
    SkyBoxType m_sky_type = SKY_NONE;
    float m_sky_dx = 0.05f;
    float m_sky_dy = 0.0f;
    std::vector<irr::video::ITexture*> m_sky_textures;
    irr::video::SColor m_sky_color;
    int m_sky_hori_segments = 16;
    int m_sky_vert_segments = 16;
    float m_sky_sphere_percent = 1.0f;
    float m_sky_texture_percent = 1.0f;
    std::vector<MovingTexture*> m_animated_textures;
    TrackObjectManager* m_track_object_manager = nullptr;
    ParticleKind* m_sky_particles = nullptr;
    int m_weather_type = 0;
    bool m_use_fog = false;
    float m_fog_density = 0.01f;
    float m_fog_start = 0.0f;
    float m_fog_end = 1000.0f;
    irr::video::SColor m_fog_color{255, 77, 179, 230};
    irr::core::vector3df m_sun_position{0, 0, 0};
    irr::video::SColor m_default_ambient_color{255, 120, 120, 120};
    irr::video::SColor m_sun_specular_color{255, 255, 255, 255};
    irr::video::SColor m_sun_diffuse_color{255, 255, 255, 255};
    std::vector<btTransform> m_start_transforms;
    std::vector<OverworldChallenge> m_challenges;
    std::vector<OverworldForceField> m_force_fields;
    std::vector<Subtitle> m_subtitles;
    irr::video::ITexture* m_mini_map = nullptr;
    irr::core::dimension2du m_mini_map_size;
    float m_minimap_x_scale = 1.0f;
    float m_minimap_y_scale = 1.0f;
};
