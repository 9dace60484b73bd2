// The characteristics of one kind of kart, read from its "kart.xml" over the game's kart defaults.
#include "karts/kart_properties.hpp"

#include "config/qvr_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "karts/controllers/ai_properties.hpp"
#include "karts/kart_model.hpp"
#include "karts/skidding_properties.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <cmath>
#include <climits>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace
{
// Kept in double, so that readDegrees rounds to float once, when it stores the result.
const double DEGREE_TO_RAD = 3.14159265358979323846 / 180.0;

/** (int)(c * 255) cut to its low 8 bits, without undefined behaviour for absurd values. */
unsigned int colourComponent(float c)
{
    // Widened to double before scaling, so the range test below sees the full product. For
    // example, 0.5 gives 127.5 and ends as 127, while 1.5 gives 382.5, is cut to 382 and ends as
    // 126 after the mask.
    const double v = static_cast<double>(c) * 255.0;
    // Written as a negated "inside the range" test so that NaN, for which both comparisons are
    // false, also ends up here and gives 0.
    if (!(v > static_cast<double>(INT_MIN) && v < static_cast<double>(INT_MAX)))
        return 0;
    // The step through int matters for negative input: converting a negative double straight to
    // unsigned is undefined, while int to unsigned wraps. For example, -0.01 gives -2.55, then -2,
    // then 254.
    return static_cast<unsigned int>(static_cast<int>(v)) & 0xff;
}

/** Reads an angle given in degrees and stores it in radians; an absent attribute keeps the
 *  value, which is already in radians. */
void readDegrees(const XMLNode* node, const char* name, float* value)
{
    // The degrees go into a local first. Reading straight into *value and converting afterwards
    // would convert an inherited radian value a second time when the attribute is absent. An
    // attribute of 90 stores about 1.5708.
    float degrees = 0.0f;
    if (node->get(name, &degrees))
        *value = static_cast<float>(degrees * DEGREE_TO_RAD);
}
} // namespace

// Marks the numeric values as unset, then takes one of two ways. An empty file name leaves a bare
// defaults object, whose values come from getAllData and are verified by checkAllSet. With a file
// name, load replaces these start values with a copy of the defaults and reads the kart file over
// them. Exceptions from load leave the constructor, so a kart with a bad value does not come into
// being.
KartProperties::KartProperties(const std::string& filename)
{
    m_ident = "NONAME";
    m_name = "NONAME";
    m_version = 0;
    m_shadow_scale = 1.0f;
    m_shadow_x_offset = 0.0f;
    m_shadow_y_offset = 0.0f;
    m_color = irr::video::SColor(255, 0, 0, 0);
    m_shape = 32;
    m_has_rand_wheels = false;
    m_engine_sfx_type = "engine_small";

    // The marker for "no file has given this". checkAllSet looks for it, so a new float that needs
    // a default should start with it and be added to the table there.
    const float U = UNDEFINED;
    // Not part of checkAllSet, because load has a fallback for it: half the height of the kart
    // model.
    m_gravity_center_shift = Vec3(U, U, U);
    m_nitro_consumption = m_nitro_small_container = m_nitro_big_container = U;
    m_nitro_max_speed_increase = m_nitro_engine_force = m_nitro_duration = U;
    m_nitro_fade_out_time = m_nitro_max = U;
    // Starts with a usable number instead of the marker, and checkAllSet does not ask for it, so a
    // defaults file may leave it out.
    m_nitro_min_consumption = 0.53f;
    m_bubblegum_time = m_bubblegum_speed_fraction = m_bubblegum_fade_in_time = m_bubblegum_torque = U;
    m_rescue_vert_offset = m_rescue_time = m_rescue_height = U;
    m_explosion_time = m_explosion_radius = m_explosion_invulnerability_time = U;
    m_slipstream_length = m_slipstream_width = m_slipstream_collect_time = U;
    m_slipstream_use_time = m_slipstream_add_power = m_slipstream_min_speed = U;
    m_slipstream_max_speed_increase = m_slipstream_duration = m_slipstream_fade_out_time = U;
    m_time_reset_steer = U;
    m_brake_factor = m_max_speed_reverse_ratio = U;
    // The per-difficulty lists get their full length here, so that checkAllSet can index them by
    // difficulty even when no "engine" or "plunger" node was read.
    m_engine_power.assign(DIFFICULTY_COUNT, U);
    m_max_speed.assign(DIFFICULTY_COUNT, U);
    m_mass = U;
    m_suspension_stiffness = m_suspension_rest = m_suspension_travel_cm = U;
    m_exp_spring_response = false;
    m_max_suspension_force = U;
    m_wheel_damping_relaxation = m_wheel_damping_compression = m_wheel_radius = U;
    m_friction_slip = U;
    m_roll_influence = m_chassis_linear_damping = m_chassis_angular_damping = U;
    m_downward_impulse_factor = m_track_connection_accel = U;
    m_upright_tolerance = m_upright_max_force = U;
    m_collision_impulse = m_collision_impulse_time = m_collision_terrain_impulse = U;
    m_restitution = U;
    m_bevel_factor = Vec3(U, U, U);
    m_terrain_impulse_type = IMPULSE_NONE;
    m_rubber_band_max_length = m_rubber_band_force = m_rubber_band_duration = U;
    m_rubber_band_speed_increase = m_rubber_band_fade_out_time = U;
    m_plunger_in_face_duration.assign(DIFFICULTY_COUNT, U);
    m_zipper_time = m_zipper_fade_out_time = m_zipper_force = U;
    m_zipper_speed_gain = m_zipper_max_speed_increase = U;
    // Holds the square of the distance that the "swatter" node gives, see getAllData.
    m_swatter_duration = m_squash_duration = m_squash_slowdown = m_swatter_distance2 = U;
    m_max_lean = m_lean_speed = U;
    m_jump_animation_time = U;
    m_camera_distance = m_camera_forward_up_angle = m_camera_backward_up_angle = U;

    if (filename.empty())
    {
        // The defaults object: it owns the skid and AI values that every kart copies.
        m_skidding = DeepPtr<SkiddingProperties>(new SkiddingProperties());
        // One object per difficulty, built with its index; getAllData later fills them by the same
        // index.
        for (int i = 0; i < DIFFICULTY_COUNT; i++)
            m_ai[i] = DeepPtr<AIProperties>(new AIProperties(i));
        // load cannot be used for this object: it starts by copying the defaults, and throws while
        // there are none.
        return;
    }
    // "kart" is the name the root node of the file must have.
    load(filename, "kart");
}

// Defaulted here, where the headers of the model, skid and AI classes are included, so that
// destroying the members sees complete types.
KartProperties::~KartProperties() = default;

// Assigns the whole object, so whatever was set before the call is lost. load therefore calls it
// before setting anything of its own. The source must not be null.
void KartProperties::copyFrom(const KartProperties* source)
{
    *this = *source;
}

namespace
{
/** Pops the model and texture search paths and clears the texture error message a kart set,
 *  whichever way its loading ends. */
class KartSearchPaths
{
public:
    // Both paths are pushed together and popped together by the destructor, so an object of this
    // class must live exactly as long as the loading that needs the folder.
    explicit KartSearchPaths(const std::string& dir)
    {
        file_manager->pushModelSearchPath(dir);
        file_manager->pushTextureSearchPath(dir);
    }
    // Runs on a normal return and also when an exception leaves load, for example after a broken
    // materials file or a failed model. Without it the next kart would search this kart's folder
    // too.
    ~KartSearchPaths()
    {
        // load sets the message after creating this object, so clearing it here covers each way
        // out of load from then on.
        if (irr_driver)
            irr_driver->unsetTextureErrorMessage();
        // Popped in the reverse order of the pushes.
        file_manager->popTextureSearchPath();
        file_manager->popModelSearchPath();
    }
    // A copy would pop the search paths a second time and take away entries that belong to others.
    KartSearchPaths(const KartSearchPaths&) = delete;
    KartSearchPaths& operator=(const KartSearchPaths&) = delete;
};

/** Whether a file name from a kart file stays inside the kart's folder: not absolute and no
 *  ".." part (either slash counts as a separator, as the engine's file system treats both). */
bool staysInFolder(const std::string& name)
{
    // An empty name means that the kart names no such file, so there is nothing to refuse.
    if (name.empty())
        return true;
    // Refuses names such as "/x", "\x" and "c:x". The colon test looks at the second character
    // alone, so a drive letter without a slash after it is caught too.
    if (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
        return false;
    size_t start = 0;
    // Walks over the parts between separators. The bound is inclusive because a name ending in a
    // slash has an empty last part that starts at name.size(), a position compare still accepts.
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        // A whole part has to equal "..", so "a..b/c" passes. With "a/..", the first round sees
        // "a" and the second starts at 2, ends at 4 and refuses the name.
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        // After the last part end equals name.size(), so start becomes one more than that and the
        // loop stops.
        start = end + 1;
    }
    return true;
}
} // namespace

// The pointer is owned. Deleting a master also releases its meshes, so copies handed out by
// getKartModelCopy must be gone by then.
KartProperties::ModelPtr::~ModelPtr()
{
    delete m_p;
}

// Takes ownership of p and deletes the model held so far, with the same effect on copies as the
// destructor. p must not be the pointer already held, since that would be deleted before it is
// stored.
void KartProperties::ModelPtr::reset(KartModel* p)
{
    delete m_p;
    m_p = p;
}

// The caller owns the returned copy and must delete it before this object goes, because it uses
// the master's meshes. The result is null when there is no master model.
KartModel* KartProperties::getKartModelCopy() const
{
    return m_kart_model.get() ? m_kart_model.get()->makeCopy() : nullptr;
}

// The name is kept by the master model; without a model the call does nothing.
void KartProperties::setHatMeshName(const std::string& name)
{
    if (m_kart_model.get())
        m_kart_model.get()->setHatMeshName(name);
}

// Works in stages whose order matters: copy the defaults, read the kart file over them, check the
// merged result, and only then load materials, textures and meshes. A file that cannot be parsed,
// or has the wrong root node, leaves the kart with the defaults and returns normally. A bad value,
// materials file or model throws instead. Quantities that depend on the model's size are worked
// out last.
void KartProperties::load(const std::string& filename, const std::string& node)
{
    // The defaults must be complete first, since every value the kart file leaves out is taken
    // from them.
    if (qvr_config == nullptr || qvr_config->getDefaultKartProperties() == nullptr)
        throw std::runtime_error("Cannot load kart '" + filename + "': the kart defaults are not loaded.");
    // Has to come before the lines below, because the assignment also overwrites the identifier,
    // the folder and the model pointer.
    copyFrom(qvr_config->getDefaultKartProperties());
    // A fresh master for this kart, needed before getAllData, which hands the model part of the
    // file to it.
    m_kart_model.reset(new KartModel(/*is_master*/ true));

    // Ends with a slash, so file names can be appended directly. For "karts/foo/kart.xml" the
    // folder is "karts/foo/" and the identifier below is "foo", or "addon_foo" when the file lies
    // under the add-ons directory.
    m_root = StringUtils::getPath(filename) + "/";
    m_ident = StringUtils::getBasename(StringUtils::getPath(filename));
    // Add-on karts get their own name space, so that they never shadow a shipped kart.
    if (file_manager != nullptr && !file_manager->getAddonsDir().empty() &&
        StringUtils::startsWith(filename, file_manager->getAddonsDir()))
        m_ident = "addon_" + m_ident;

    // Declared outside the try block because a null root is what later tells an unreadable file
    // from one that was read.
    std::unique_ptr<XMLNode> root;
    try
    {
        root.reset(new XMLNode(filename));
        // Thrown into the handler just below, so a wrong root node is treated like a file that
        // does not parse.
        if (root->getName() != node)
            throw std::runtime_error("Couldn't load kart properties '" + filename + "': no " + node + " node.");
    }
    catch (const std::exception& err)
    {
        // The kart keeps the defaults, whose version the kart manager rejects.
        Log::error("KartProperties", "Error while parsing KartProperties '%s':", filename.c_str());
        Log::error("KartProperties", "%s", err.what());
        // Needed for the wrong root node: there the file did parse and root is set, and without
        // the reset its content would be read as a kart.
        root.reset();
    }

    if (root)
    {
        // One broken downloaded kart must not stop the game: the error names the file and the
        // kart manager skips the kart.
        try
        {
            // Attributes the file leaves out keep the copied defaults, so the checks that follow
            // judge the merged values and not just what the file says.
            getAllData(root.get());
            // The checks run one after another and stop at the first problem, so a single message
            // is reported per attempt. Each returns an empty string when it finds nothing.
            std::string problem = checkListLengths();
            if (problem.empty())
                problem = checkKartValues();
            if (problem.empty())
            {
                // Nothing a kart file names may be read from outside its folder.
                std::vector<std::string> names = m_kart_model.get()->getAllFileNames();
                // These members must still hold the bare names from the file. Further down the
                // folder is put in front of the icon name, after which the test for an absolute
                // path would no longer tell anything about the name itself.
                names.insert(names.end(), {m_icon_file, m_minimap_icon_file, m_shadow_file});
                for (const std::string& name : names)
                {
                    if (!staysInFolder(name))
                    {
                        problem = "the file name '" + name + "' leaves the kart's folder";
                        break;
                    }
                }
            }
            // Turned into an exception so that a failed check and an exception from getAllData
            // share one handler.
            if (!problem.empty())
                throw std::runtime_error(problem);
        }
        catch (const std::exception& err)
        {
            Log::error("KartProperties", "Kart file '%s' has a bad value: %s", filename.c_str(), err.what());
            // Unlike the parse error above this one is passed on, with the file name added, and
            // ends the loading.
            throw std::runtime_error("Invalid kart file '" + filename + "': " + err.what());
        }
    }

    // Done before the early return, so a kart that kept the defaults because its file was
    // unreadable has a group as well.
    if (m_groups.empty())
        m_groups.push_back("standard");
    // A kart whose file could not be read keeps the defaults' version, which the kart manager
    // rejects: there is nothing of it to load.
    if (!root)
        return;

    // The kart's folder is searched first for its models and textures until the end of loading.
    const KartSearchPaths search_paths(m_root);
    // Set after the search path object exists, since that object's destructor is what clears the
    // message.
    irr_driver->setTextureErrorMessage("Error while loading kart '%s':", m_name);

    // A kart needs no materials file of its own (its textures then get the default flags); one that
    // is there but does not read as a materials file is a broken kart.
    const std::string materials = m_root + "materials.xml";
    // With an error code the test does not throw. If the file system reports an error, exists
    // returns false and the kart goes on as if it had no materials file.
    std::error_code exists_error;
    if (std::filesystem::exists(materials, exists_error))
    {
        // The tree belongs to this block and is freed at its end, also when the check below
        // throws.
        std::unique_ptr<XMLNode> materials_root(file_manager->createXMLTree(materials));
        if (!materials_root || materials_root->getName() != "materials")
            throw std::runtime_error("Cannot load kart '" + m_ident + "': '" + materials +
                                     "' is not a materials file.");
        // The materials are registered as temporary ones and then made permanent. This comes
        // before the icon and the meshes are loaded, so that the kart's own definitions are in
        // place when their materials are looked up.
        material_manager->pushTempMaterial(materials_root.get(), materials, false);
        material_manager->makeMaterialsPermanent();
    }

    // From here on the member holds the name with its folder, which is why the lookup below is
    // told that it is a full path. The minimap icon name stays as the file gave it.
    m_icon_file = m_root + m_icon_file;
    m_icon_material = material_manager->getMaterial(m_icon_file, /*is_full_path*/ true, /*make_permanent*/ true,
                                                    /*complain_if_not_found*/ true, /*strip_path*/ false);
    // Cleared first, because the copy of the defaults may have brought a texture along and a kart
    // without a minimap icon must not keep it.
    m_minimap_icon = nullptr;
    if (!m_minimap_icon_file.empty())
        m_minimap_icon = irr_driver->getTexture(m_root + m_minimap_icon_file);

    // Meshes are loaded only for a version above 0; otherwise the && skips the call. The whole
    // object is passed in, so the values read from the file must be final by now.
    if (m_version > 0 && !m_kart_model.get()->loadModels(*this))
    {
        // Replaces the master whose loading failed with an empty one, which also deletes whatever
        // it had already built.
        m_kart_model.reset(new KartModel(/*is_master*/ true));
        // Name the kart file: its model reference (or the model it names) is what is broken.
        throw std::runtime_error("Cannot load kart models named by '" + filename + "'");
    }

    KartModel* model = m_kart_model.get();
    // Only the X component is compared with the marker. Exact comparison works because the marker
    // is assigned and not calculated. The model's height is known only after loadModels, so the
    // fallback cannot be set earlier: a height of 1.2 gives a shift of (0, 0.6, 0).
    if (m_gravity_center_shift.getX() == UNDEFINED)
        m_gravity_center_shift = Vec3(0, 0.5f * model->getHeight(), 0);
    // Needs the final shift from the lines above, and must run before the wheel base is measured
    // from the positions it fills in.
    model->setDefaultPhysicsPosition(m_gravity_center_shift, m_wheel_radius);
    // The distance along Z between a front wheel (0) and a rear wheel (2). Positions of 0.6 and
    // -0.5 give 1.1; fabs makes the result independent of which one is larger.
    m_wheel_base = std::fabs(model->getWheelPhysicsPosition(0).getZ() - model->getWheelPhysicsPosition(2).getZ());

    // Up to this point the array holds turn radii; here each is replaced by the sine of wheel base
    // divided by radius. A wheel base of 1.2 and a radius of 4 give sin(0.3), about 0.296.
    // checkKartValues has ensured that no radius is zero. The step must run once per load, since a
    // second pass would take the results for radii.
    for (unsigned int i = 0; i < m_turn_angle_at_speed.size(); i++)
        m_turn_angle_at_speed.setY(i, std::sin(m_wheel_base / m_turn_angle_at_speed.getY(i)));

    // Cleared for the same reason as the minimap icon.
    m_shadow_texture = nullptr;
    // The search paths are asked first, so a shadow texture found there is used under the path the
    // search returns. If nothing is found, the name is taken relative to the kart's folder. With
    // an empty name the search result goes unused and the kart has no shadow texture.
    const std::string shadow = file_manager->getTextureFile(m_shadow_file);
    if (!m_shadow_file.empty())
        m_shadow_texture = irr_driver->getTexture(shadow.empty() ? m_root + m_shadow_file : shadow);
}

// Replaces *array only when the attribute is present and yields at least one point, so an absent
// or empty list leaves the inherited curve in place.
void KartProperties::readInterpolation(const XMLNode* node, const std::string& name, InterpolationArray* array)
{
    // Read as plain text just to learn whether the attribute exists; the text itself is not used.
    std::string text;
    if (!node->get(name, &text))
        return;
    // A separate array, so that a list without usable points cannot damage the inherited one.
    InterpolationArray values;
    node->get(name, &values);
    if (values.size() > 0)
        *array = values;
}

// Reads one file's values over those already held, which lets the same code serve the defaults and
// a kart. A missing node or attribute leaves its member alone. Wrong list lengths and an unknown
// impulse type throw at once; load runs the remaining checks afterwards. The skid and AI objects
// must exist before the call.
void KartProperties::getAllData(const XMLNode* root)
{
    root->get("version", &m_version);
    root->get("name", &m_name);
    root->get("icon-file", &m_icon_file);
    root->get("minimap-icon-file", &m_minimap_icon_file);
    root->get("shadow-file", &m_shadow_file);
    // The file gives fractions, so "1 0.5 0" becomes red 255, green 127 and blue 0. Alpha is fixed
    // at 255.
    Vec3 rgb;
    if (root->get("rgb", &rgb))
        m_color = irr::video::SColor(255, colourComponent(rgb.getX()), colourComponent(rgb.getY()),
                                     colourComponent(rgb.getZ()));
    root->get("groups", &m_groups);
    root->get("random-wheel-rot", &m_has_rand_wheels);
    root->get("shadow-scale", &m_shadow_scale);
    root->get("shadow-x-offset", &m_shadow_x_offset);
    root->get("shadow-y-offset", &m_shadow_y_offset);

    if (const XMLNode* n = root->getNode("center"))
        n->get("gravity-shift", &m_gravity_center_shift);

    if (const XMLNode* n = root->getNode("nitro"))
    {
        n->get("consumption", &m_nitro_consumption);
        n->get("small-container", &m_nitro_small_container);
        n->get("big-container", &m_nitro_big_container);
        n->get("max-speed-increase", &m_nitro_max_speed_increase);
        n->get("engine-force", &m_nitro_engine_force);
        n->get("duration", &m_nitro_duration);
        n->get("fade-out-time", &m_nitro_fade_out_time);
        n->get("max", &m_nitro_max);
        n->get("min-consumption-time", &m_nitro_min_consumption);
    }

    if (const XMLNode* n = root->getNode("bubblegum"))
    {
        n->get("time", &m_bubblegum_time);
        n->get("speed-fraction", &m_bubblegum_speed_fraction);
        n->get("fade-in-time", &m_bubblegum_fade_in_time);
        n->get("torque", &m_bubblegum_torque);
    }

    if (const XMLNode* n = root->getNode("rescue"))
    {
        n->get("vert-offset", &m_rescue_vert_offset);
        n->get("time", &m_rescue_time);
        n->get("height", &m_rescue_height);
    }

    if (const XMLNode* n = root->getNode("explosion"))
    {
        n->get("time", &m_explosion_time);
        n->get("radius", &m_explosion_radius);
        n->get("invulnerability-time", &m_explosion_invulnerability_time);
    }

    // Used without a null test: the constructor creates the object for the defaults, and a kart
    // receives its own through copyFrom.
    if (const XMLNode* n = root->getNode("skid"))
        m_skidding->load(n);

    if (const XMLNode* n = root->getNode("ai"))
    {
        // The order ties each node name to its difficulty index, from 0 for "easy" to 3 for
        // "best", and must match the index the AI objects were built with.
        static const char* const difficulties[DIFFICULTY_COUNT] = {"easy", "medium", "hard", "best"};
        for (int i = 0; i < DIFFICULTY_COUNT; i++)
        {
            // A kart may give values for some difficulties and leave the rest as inherited.
            if (const XMLNode* d = n->getNode(difficulties[i]))
                m_ai[i]->load(d);
        }
    }

    if (const XMLNode* n = root->getNode("slipstream"))
    {
        n->get("length", &m_slipstream_length);
        n->get("width", &m_slipstream_width);
        n->get("collect-time", &m_slipstream_collect_time);
        n->get("use-time", &m_slipstream_use_time);
        n->get("add-power", &m_slipstream_add_power);
        n->get("min-speed", &m_slipstream_min_speed);
        n->get("max-speed-increase", &m_slipstream_max_speed_increase);
        n->get("duration", &m_slipstream_duration);
        n->get("fade-out-time", &m_slipstream_fade_out_time);
    }

    if (const XMLNode* n = root->getNode("turn"))
    {
        readInterpolation(n, "time-full-steer", &m_time_full_steer);
        n->get("time-reset-steer", &m_time_reset_steer);
        // Stored as radii for now; load converts them once the wheel base is known.
        readInterpolation(n, "turn-radius", &m_turn_angle_at_speed);
    }

    if (const XMLNode* n = root->getNode("engine"))
    {
        n->get("brake-factor", &m_brake_factor);
        n->get("max-speed-reverse-ratio", &m_max_speed_reverse_ratio);
        n->get("power", &m_engine_power);
        // Code such as checkAllSet indexes this list by difficulty, so it needs one entry for
        // each. The test also runs when the attribute is absent; the inherited list then has the
        // right length already.
        if (m_engine_power.size() != DIFFICULTY_COUNT)
            throw std::runtime_error("Incorrect engine-power specifications for kart '" + m_ident + "'");
        n->get("max-speed", &m_max_speed);
        if (m_max_speed.size() != DIFFICULTY_COUNT)
            throw std::runtime_error("Incorrect max-speed specifications for kart '" + m_ident + "'");
    }

    if (const XMLNode* n = root->getNode("gear"))
    {
        // The two lists are read independently, so a kart that gives just one of them may end up
        // with a length that differs from the inherited other one. checkListLengths finds that
        // after reading.
        n->get("switch-ratio", &m_gear_switch_ratio);
        n->get("power-increase", &m_gear_power_increase);
    }

    if (const XMLNode* n = root->getNode("mass"))
        n->get("value", &m_mass);

    if (const XMLNode* n = root->getNode("suspension"))
    {
        n->get("stiffness", &m_suspension_stiffness);
        n->get("rest", &m_suspension_rest);
        n->get("travel-cm", &m_suspension_travel_cm);
        n->get("exp-spring-response", &m_exp_spring_response);
        n->get("max-force", &m_max_suspension_force);
    }

    if (const XMLNode* n = root->getNode("wheels"))
    {
        n->get("damping-relaxation", &m_wheel_damping_relaxation);
        n->get("damping-compression", &m_wheel_damping_compression);
        n->get("radius", &m_wheel_radius);
    }

    // Takes the kart-wide factors from the node itself; the single parts, which are its children,
    // are read by the model's loadInfo at the end.
    if (const XMLNode* n = root->getNode("speed-weighted-objects"))
        m_speed_weighted_object_properties.loadFromXMLNode(n);

    if (const XMLNode* n = root->getNode("friction"))
        n->get("slip", &m_friction_slip);

    if (const XMLNode* n = root->getNode("stability"))
    {
        n->get("roll-influence", &m_roll_influence);
        n->get("chassis-linear-damping", &m_chassis_linear_damping);
        n->get("chassis-angular-damping", &m_chassis_angular_damping);
        n->get("downward-impulse-factor", &m_downward_impulse_factor);
        n->get("track-connection-accel", &m_track_connection_accel);
    }

    if (const XMLNode* n = root->getNode("upright"))
    {
        n->get("tolerance", &m_upright_tolerance);
        n->get("max-force", &m_upright_max_force);
    }

    if (const XMLNode* n = root->getNode("collision"))
    {
        n->get("impulse", &m_collision_impulse);
        n->get("impulse-time", &m_collision_impulse_time);
        n->get("terrain-impulse", &m_collision_terrain_impulse);
        n->get("restitution", &m_restitution);
        n->get("bevel-factor", &m_bevel_factor);
        // Starts empty, so a "collision" node without "impulse-type" reaches the final else and is
        // refused. Whoever overrides any collision value must therefore state the type again.
        // Upper and lower case do not matter: "Driveline" is accepted.
        std::string s;
        n->get("impulse-type", &s);
        s = StringUtils::toLowerCase(s);
        if (s == "none")
            m_terrain_impulse_type = IMPULSE_NONE;
        else if (s == "normal")
            m_terrain_impulse_type = IMPULSE_NORMAL;
        else if (s == "driveline")
            m_terrain_impulse_type = IMPULSE_TO_DRIVELINE;
        else
            throw std::runtime_error("Missing or incorrect value for impulse-type: '" + s + "'.");
    }

    if (const XMLNode* n = root->getNode("plunger"))
    {
        n->get("band-max-length", &m_rubber_band_max_length);
        n->get("band-force", &m_rubber_band_force);
        n->get("band-duration", &m_rubber_band_duration);
        n->get("band-speed-increase", &m_rubber_band_speed_increase);
        n->get("band-fade-out-time", &m_rubber_band_fade_out_time);
        n->get("in-face-time", &m_plunger_in_face_duration);
        // The same rule as for engine power: one entry per difficulty, because the list is indexed
        // that way.
        if (m_plunger_in_face_duration.size() != DIFFICULTY_COUNT)
            throw std::runtime_error("Invalid plunger in-face-time specification.");
    }

    if (const XMLNode* n = root->getNode("zipper"))
    {
        n->get("time", &m_zipper_time);
        n->get("fade-out-time", &m_zipper_fade_out_time);
        n->get("force", &m_zipper_force);
        n->get("speed-gain", &m_zipper_speed_gain);
        n->get("max-speed-increase", &m_zipper_max_speed_increase);
    }

    if (const XMLNode* n = root->getNode("swatter"))
    {
        n->get("duration", &m_swatter_duration);
        n->get("squash-duration", &m_squash_duration);
        n->get("squash-slowdown", &m_squash_slowdown);
        // A local keeps the inherited value, which is already squared, from being squared again
        // when the attribute is absent. A distance of 3 is stored as 9.
        float distance = 0.0f;
        // The swatter compares squared distances.
        if (n->get("distance", &distance))
            m_swatter_distance2 = distance * distance;
    }

    if (const XMLNode* n = root->getNode("lean"))
    {
        readDegrees(n, "max", &m_max_lean);
        readDegrees(n, "speed", &m_lean_speed);
    }

    if (const XMLNode* n = root->getNode("jump"))
        n->get("animation-time", &m_jump_animation_time);

    if (const XMLNode* n = root->getNode("camera"))
    {
        n->get("distance", &m_camera_distance);
        readDegrees(n, "forward-up-angle", &m_camera_forward_up_angle);
        readDegrees(n, "backward-up-angle", &m_camera_backward_up_angle);
    }

    if (const XMLNode* n = root->getNode("startup"))
    {
        // The two lists belong together entry by entry: time i is the limit for boost i in
        // getStartupBoost.
        n->get("time", &m_startup_times);
        n->get("boost", &m_startup_boost);
    }

    if (const XMLNode* n = root->getNode("sounds"))
    {
        // Compared exactly as written, without the lower-casing used for the impulse type, so
        // "Large" counts as invalid.
        std::string s;
        n->get("engine", &s);
        if (s == "large")
            m_engine_sfx_type = "engine_large";
        else if (s == "small")
            m_engine_sfx_type = "engine_small";
        else
        {
            // Just a warning, since the kart can be used with the small engine sound. A "sounds"
            // node without "engine" ends here too, with an empty name in the message.
            Log::warn("KartProperties", "Kart '%s' has invalid engine '%s'.", m_name.c_str(), s.c_str());
            m_engine_sfx_type = "engine_small";
        }
    }

    // The constructor creates no model for the defaults object, hence the test. For a kart this
    // call must come before load asks the model for its file names.
    if (m_kart_model.get())
        m_kart_model.get()->loadInfo(*root);
}

// Returns a description of the first bad value, or an empty string. It covers values that would
// break later calculations, above all the radii that load divides by, and sees inherited values as
// well as those from the kart file.
std::string KartProperties::checkKartValues() const
{
    if (m_turn_angle_at_speed.size() == 0)
        return "turn turn-radius must not be empty";
    if (m_time_full_steer.size() == 0)
        return "turn time-full-steer must not be empty";
    for (unsigned int i = 0; i < m_turn_angle_at_speed.size(); i++)
    {
        const float r = m_turn_angle_at_speed.getY(i);
        // The isfinite test is needed next to the comparison, because NaN <= 0 is false and would
        // pass. A value still at the unset marker is negative and is refused here too.
        if (!std::isfinite(r) || r <= 0.0f)
            return "turn turn-radius must be finite and positive";
    }
    // Pairs each value with the text for its message; another value that must be positive needs
    // just one more row.
    const struct
    {
        float value;
        const char* label;
    } positive[] = {
        {m_mass, "mass value"},
        {m_wheel_radius, "wheels radius"},
        {m_suspension_stiffness, "suspension stiffness"},
        {m_suspension_rest, "suspension rest"},
        {m_suspension_travel_cm, "suspension travel-cm"},
        {m_max_suspension_force, "suspension max-force"},
    };
    for (const auto& v : positive)
    {
        if (!std::isfinite(v.value) || v.value <= 0.0f)
            return std::string(v.label) + " must be finite and positive";
    }
    return "";
}

// Returns the first mismatch, or an empty string. load calls it on the merged lists, after the
// kart file has been read over the defaults.
std::string KartProperties::checkListLengths() const
{
    if (m_gear_switch_ratio.empty() || m_gear_power_increase.empty())
        return "gear switch-ratio and power-increase must not be empty";
    if (m_gear_switch_ratio.size() != m_gear_power_increase.size())
        return "gear switch-ratio and power-increase must have the same number of entries";
    // Two empty startup lists are allowed, unlike empty gear lists: getStartupBoost then returns 0
    // for any time.
    if (m_startup_times.size() != m_startup_boost.size())
        return "startup time and boost must have the same number of entries";
    return m_skidding->checkBonusLists();
}

// Verifies that a value was given, not that it makes sense: anything above the unset marker
// passes, so 0 or -5 is accepted here. The range tests are in checkKartValues. The file name
// serves the messages only.
void KartProperties::checkAllSet(const std::string& filename) const
{
    const char* file = filename.c_str();
    if (m_gear_switch_ratio.empty())
        Log::fatal("KartProperties", "Missing default value for 'gear-switch-ratio' in '%s'.", file);
    if (m_gear_power_increase.empty())
        Log::fatal("KartProperties", "Missing default value for 'gear-power-increase' in '%s'.", file);
    if (m_gear_switch_ratio.size() != m_gear_power_increase.size())
    {
        Log::error("KartProperties", "Number of entries for 'gear-switch-ratio' and 'gear-power-increase");
        Log::fatal("KartProperties", "in '%s' must be equal.", file);
    }
    if (m_startup_boost.size() != m_startup_times.size())
    {
        Log::error("KartProperties", "Number of entried for 'startup times' and 'startup-boost");
        Log::fatal("KartProperties", "must be identical.");
    }

    // The values are copied into the table when the function runs. The labels name the node and
    // attribute to look for, so the three components of the bevel factor share one label.
    const struct
    {
        float value;
        const char* label;
    } floats[] = {
        {m_mass, "mass"},
        {m_time_reset_steer, "turn time-reset-steer"},
        {m_wheel_damping_relaxation, "wheels damping-relaxation"},
        {m_wheel_damping_compression, "wheels damping-compression"},
        {m_wheel_radius, "wheels radius"},
        {m_friction_slip, "friction slip"},
        {m_roll_influence, "stability roll-influence"},
        {m_chassis_linear_damping, "stability chassis-linear-damping"},
        {m_chassis_angular_damping, "stability chassis-angular-damping"},
        {m_downward_impulse_factor, "stability downward-impulse-factor"},
        {m_track_connection_accel, "stability track-connection-accel"},
        {m_max_speed_reverse_ratio, "engine max-speed-reverse-ratio"},
        {m_brake_factor, "engine brake-factor"},
        {m_suspension_stiffness, "suspension stiffness"},
        {m_suspension_rest, "suspension rest"},
        {m_suspension_travel_cm, "suspension travel-cm"},
        {m_max_suspension_force, "suspension max-force"},
        {m_collision_impulse, "collision impulse"},
        {m_collision_impulse_time, "collision impulse-time"},
        {m_restitution, "collision restitution"},
        {m_collision_terrain_impulse, "collision terrain-impulse"},
        {m_bevel_factor.getX(), "collision bevel-factor"},
        {m_bevel_factor.getY(), "collision bevel-factor"},
        {m_bevel_factor.getZ(), "collision bevel-factor"},
        {m_upright_tolerance, "upright tolerance"},
        {m_upright_max_force, "upright max-force"},
        {m_rubber_band_max_length, "plunger band-max-length"},
        {m_rubber_band_force, "plunger band-force"},
        {m_rubber_band_duration, "plunger band-duration"},
        {m_rubber_band_speed_increase, "plunger band-speed-increase"},
        {m_rubber_band_fade_out_time, "plunger band-fade-out-time"},
        {m_zipper_time, "zipper-time"},
        {m_zipper_fade_out_time, "zipper-fade-out-time"},
        {m_zipper_force, "zipper-force"},
        {m_zipper_speed_gain, "zipper-speed-gain"},
        {m_zipper_max_speed_increase, "zipper-max-speed-increase"},
        {m_slipstream_length, "slipstream length"},
        {m_slipstream_width, "slipstream width"},
        {m_slipstream_collect_time, "slipstream collect-time"},
        {m_slipstream_use_time, "slipstream use-time"},
        {m_slipstream_add_power, "slipstream add-power"},
        {m_slipstream_min_speed, "slipstream min-speed"},
        {m_slipstream_max_speed_increase, "slipstream max-speed-increase"},
        {m_slipstream_duration, "slipstream duration"},
        {m_slipstream_fade_out_time, "slipstream fade-out-time"},
        {m_camera_distance, "camera distance"},
        {m_camera_forward_up_angle, "camera forward-up-angle"},
        {m_camera_backward_up_angle, "camera backward-up-angle"},
        {m_nitro_consumption, "nitro consumption"},
        {m_nitro_big_container, "nitro big-container"},
        {m_nitro_small_container, "nitro small-container"},
        {m_nitro_max_speed_increase, "nitro max-speed-increase"},
        {m_nitro_engine_force, "nitro engine-force"},
        {m_nitro_duration, "nitro duration"},
        {m_nitro_fade_out_time, "nitro fade-out-time"},
        {m_nitro_max, "nitro max"},
        {m_bubblegum_time, "bubblegum time"},
        {m_bubblegum_speed_fraction, "bubblegum speed-fraction"},
        {m_bubblegum_fade_in_time, "bubblegum fade-in-time"},
        {m_bubblegum_torque, "bubblegum  torque"},
        {m_swatter_distance2, "swatter distance"},
        {m_swatter_duration, "swatter duration"},
        {m_squash_duration, "swatter squash-duration"},
        {m_squash_slowdown, "swatter squash-slowdown"},
        {m_max_lean, "lean max"},
        {m_lean_speed, "lean speed"},
        {m_rescue_height, "rescue height"},
        {m_rescue_time, "rescue time"},
        {m_rescue_vert_offset, "rescue vert-offset"},
        {m_explosion_time, "explosion time"},
        {m_explosion_invulnerability_time, "explosion invulnerability-time"},
        {m_explosion_radius, "explosion radius"},
    };
    for (const auto& f : floats)
    {
        // Compares with <= and not ==, so that a value below the marker is reported as missing
        // too.
        if (f.value <= UNDEFINED)
            Log::fatal("KartProperties", "Missing default value for '%s' in '%s'.", f.label, file);
    }

    // Safe to index by difficulty because the constructor creates these lists at full length and
    // getAllData refuses any other length.
    for (size_t i = 0; i < DIFFICULTY_COUNT; i++)
    {
        if (m_max_speed[i] <= UNDEFINED)
            Log::fatal("KartProperties", "Missing default value for '%s' in '%s'.", "engine maximum-speed[0]", file);
        if (m_engine_power[i] <= UNDEFINED)
            Log::fatal("KartProperties", "Missing default value for '%s' in '%s'.", "engine power", file);
        if (m_plunger_in_face_duration[i] <= UNDEFINED)
            Log::fatal("KartProperties", "Missing default value for '%s' in '%s'.", "plunger in-face-time", file);
    }

    // The grouped values check themselves, since their members are not visible here.
    m_speed_weighted_object_properties.checkAllSet();
    m_skidding->checkAllSet(filename);
    for (int i = 0; i < DIFFICULTY_COUNT; i++)
        m_ai[i]->checkAllSet(filename);
}

// Returns the boost of the first entry whose time limit has not passed. With times 0.3 and 0.5 and
// boosts 8 and 4, a start at 0.2 gives 8, one at 0.4 gives 4 and one at 0.6 gives 0. The times
// must rise from entry to entry, otherwise an early large limit hides the ones after it.
float KartProperties::getStartupBoost(float race_time) const
{
    // Bounded by both lists, so neither is read past its end if their lengths differ.
    for (size_t i = 0; i < m_startup_times.size() && i < m_startup_boost.size(); i++)
    {
        // A start exactly on a limit still earns that entry's boost.
        if (m_startup_times[i] >= race_time)
            return m_startup_boost[i];
    }
    // Reached when the start came after the last limit, or when the lists are empty.
    return 0.0f;
}
