// TrackObjectPresentation: scene nodes, meshes, billboards, sounds and action triggers of track objects.
#include "tracks/track_object_presentation.hpp"

#include "audio/sfx_base.hpp"
#include "audio/sfx_buffer.hpp"
#include "audio/sfx_manager.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/lod_node.hpp"
#include "graphics/material.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/particle_emitter.hpp"
#include "graphics/particle_kind_manager.hpp"
#include "input/device_config.hpp"
#include "input/device_manager.hpp"
#include "input/input_device.hpp"
#include "input/input_manager.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "items/item_manager.hpp"
#include "race/overworld.hpp"
#include "race/world.hpp"
#include "states_screens/dialogs/race_paused_dialog.hpp"
#include "states_screens/dialogs/tutorial_message_dialog.hpp"
#include "states_screens/race_gui_base.hpp"
#include "tracks/track.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"
#include "utils/vec3.hpp"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace
{
irr::scene::ISceneManager* sceneManager()
{
    return irr_driver->getSceneManager();
}

// The error_code overload reports an unreadable path as false instead of throwing, so the
// constructors can try one folder after another. A directory also counts as not existing, and an
// empty name is turned away before the file system is asked.
bool fileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

void removeNode(irr::scene::ISceneNode* node)
{
    irr_driver->removeNode(node);
}
} // namespace

// ---------------------------------------------------------------------------------------------
TrackObjectPresentation::TrackObjectPresentation(const XMLNode& xml_node)
{
    // The member defaults (position and rotation 0, scale 1) serve elements that lack these
    // attributes, which relies on get() leaving its target alone when it finds nothing. The x, y,
    // z form is read only when "xyz" is absent.
    if (!xml_node.get("xyz", &m_init_xyz))
        xml_node.getXYZ(&m_init_xyz);
    xml_node.get("hpr", &m_init_hpr);
    xml_node.get("scale", &m_init_scale);
}

// ---------------------------------------------------------------------------------------------
void TrackObjectPresentationSceneNode::reset()
{
    // A null node is a normal state here: the level-of-detail class can be given none, and a
    // particle kind that fails to load leaves none. That is why each method of this class tests
    // it.
    if (!m_node)
        return;
    m_node->setPosition(m_init_xyz);
    m_node->setRotation(m_init_hpr);
    m_node->setScale(m_init_scale);
}

void TrackObjectPresentationSceneNode::setEnable(bool enabled)
{
    if (m_node)
        m_node->setVisible(enabled);
}

// The initial transform stays untouched, so a later reset() can still return to the place given by
// the element.
void TrackObjectPresentationSceneNode::move(const irr::core::vector3df& xyz, const irr::core::vector3df& hpr,
                                            const irr::core::vector3df& scale)
{
    if (!m_node)
        return;
    m_node->setPosition(xyz);
    m_node->setRotation(hpr);
    m_node->setScale(scale);
}

// With a node this is a reference into the node itself: it changes with later moves and must not
// be kept beyond the node's life. Without one it refers to the stored initial value.
const irr::core::vector3df& TrackObjectPresentationSceneNode::getPosition() const
{
    return m_node ? m_node->getPosition() : m_init_xyz;
}

const irr::core::vector3df& TrackObjectPresentationSceneNode::getRotation() const
{
    return m_node ? m_node->getRotation() : m_init_hpr;
}

const irr::core::vector3df& TrackObjectPresentationSceneNode::getScale() const
{
    return m_node ? m_node->getScale() : m_init_scale;
}

// ---------------------------------------------------------------------------------------------
TrackObjectPresentationEmpty::TrackObjectPresentationEmpty(const XMLNode& xml_node)
    : TrackObjectPresentationSceneNode(xml_node)
{
    m_node = irr_driver->addEmptySceneNode();
    m_node->setPosition(m_init_xyz);
    m_node->setRotation(m_init_hpr);
    m_node->setScale(m_init_scale);
}

TrackObjectPresentationEmpty::~TrackObjectPresentationEmpty()
{
    removeNode(m_node);
}

// ---------------------------------------------------------------------------------------------
TrackObjectPresentationLOD::TrackObjectPresentationLOD(const XMLNode& xml_node, LODNode* lod_node)
    : TrackObjectPresentationSceneNode(xml_node)
{
    // Unlike the other node classes, this one creates nothing; it takes over a ready node and
    // replaces its transform with that of the element. With a null node the object keeps reporting
    // the initial transform.
    m_node = lod_node;
    if (!m_node)
        return;
    m_node->setPosition(m_init_xyz);
    m_node->setRotation(m_init_hpr);
    m_node->setScale(m_init_scale);
}

TrackObjectPresentationLOD::~TrackObjectPresentationLOD()
{
    removeNode(m_node);
}

// ---------------------------------------------------------------------------------------------
namespace
{
/** Track objects are animated when scenery animations are on, and always in a cutscene. */
bool animatedMeshes()
{
    // The world is tested for null because models can also be built without one; with effects off,
    // the answer is then false. The mesh constructors ask this once to choose the loader and
    // init() asks again to choose the node type.
    if (UserConfigParams::m_graphical_effects)
        return true;
    return World::m_world && World::m_world->getIdent() == "CUTSCENE";
}
} // namespace

TrackObjectPresentationMesh::TrackObjectPresentationMesh(const XMLNode& xml_node, bool enabled)
    : TrackObjectPresentationSceneNode(xml_node)
{
    std::string model_name;
    xml_node.get("looped", &m_is_looped);
    xml_node.get("model", &model_name);

    const bool animated = animatedMeshes();
    // Without a world there is no track folder to search, and the lookup goes straight to the
    // model folders.
    const Track* track = World::m_world ? World::m_world->getTrack() : nullptr;
    if (track && !model_name.empty())
    {
        // A model next to the track's files comes first.
        const std::string full_path = track->getTrackDir() + model_name;
        if (fileExists(full_path))
        {
            if (animated)
                m_mesh = irr_driver->getAnimatedMesh(full_path);
            else
                m_mesh = irr_driver->getMesh(full_path);
        }
    }
    // This second lookup reads the animated form whatever the setting. That does no harm to the
    // choice made later: init() checks animatedMeshes() again and builds a still node from it when
    // animations are off.
    if (!m_mesh && !model_name.empty())
    {
        const std::string full_path = file_manager->getModelFile(model_name);
        if (fileExists(full_path))
            m_mesh = irr_driver->getAnimatedMesh(full_path);
    }
    // Throwing before init() matters: the destructor does not run for an object whose constructor
    // throws, so no mesh or texture reference and no scene node may have been taken yet.
    if (!m_mesh)
        throw std::runtime_error("Model '" + model_name + "' cannot be found");

    init(&xml_node, enabled);
}

TrackObjectPresentationMesh::TrackObjectPresentationMesh(const std::string& model_file,
                                                         const irr::core::vector3df& xyz,
                                                         const irr::core::vector3df& hpr,
                                                         const irr::core::vector3df& scale)
    : TrackObjectPresentationSceneNode(xyz, hpr, scale)
{
    if (fileExists(model_file))
    {
        if (animatedMeshes())
            m_mesh = irr_driver->getAnimatedMesh(model_file);
        else
            m_mesh = irr_driver->getMesh(model_file);
    }
    if (!m_mesh)
        throw std::runtime_error("Model '" + model_file + "' cannot be found");
    // With no element to read, the frame range stays the one of the mesh node, and m_is_looped
    // keeps its default of false, so reset() plays the animation without looping.
    init(nullptr, true);
}

// Shared end of both constructors, which must have set m_mesh to a non-null mesh. The references
// taken here on the mesh and its textures are the ones the destructor gives back, so the two have
// to change together.
void TrackObjectPresentationMesh::init(const XMLNode* xml_node, bool enabled)
{
    m_mesh->grab();
    irr_driver->grabAllTextures(m_mesh);
    // The still loader may return a mesh that is not an IAnimatedMesh; the cast then gives null
    // and the object gets a plain mesh node even if animations are on.
    irr::scene::IAnimatedMesh* animated_mesh = dynamic_cast<irr::scene::IAnimatedMesh*>(m_mesh);
    if (animated_mesh && animatedMeshes())
    {
        irr::scene::IAnimatedMeshSceneNode* node = irr_driver->addAnimatedMesh(animated_mesh);
        m_node = node;
        // The node's own range is the default, and the element may narrow it: with frames 0 to 40
        // in the node and a "frame-end" of 20, the stored range is 0 to 20. The range is just
        // stored here; reset() passes it to the node for looped meshes.
        m_frame_start = node->getStartFrame();
        m_frame_end = node->getEndFrame();
        if (xml_node)
        {
            xml_node->get("frame-start", &m_frame_start);
            xml_node->get("frame-end", &m_frame_end);
        }
    }
    else
    {
        // A mesh read while animations were off is frame 0 of the file and is shown still.
        m_node = irr_driver->addMesh(m_mesh);
        m_frame_start = m_frame_end = 0;
    }
    // A disabled object still gets its node, mesh and transform, so setEnable(true) can show it
    // later without loading anything.
    if (!enabled)
        m_node->setVisible(false);
    m_node->setPosition(m_init_xyz);
    m_node->setRotation(m_init_hpr);
    m_node->setScale(m_init_scale);
}

TrackObjectPresentationMesh::~TrackObjectPresentationMesh()
{
    // The node goes first because a mesh node holds a reference of its own to the mesh. Were it
    // still there, the count read below would be 3 instead of 2 and the mesh would stay in the
    // cache.
    removeNode(m_node);
    m_node = nullptr;
    if (!m_mesh)
        return;
    // The count is read while this object still holds its reference: two references left means
    // this one and the engine's mesh cache, and the mesh can leave the cache once dropped.
    irr::scene::IMeshCache* cache = sceneManager()->getMeshCache();
    irr::scene::IAnimatedMesh* animated = dynamic_cast<irr::scene::IAnimatedMesh*>(m_mesh);
    const bool in_cache = animated && cache->getMeshIndex(animated) >= 0;
    // Example: the cache and this object give 2, so the mesh may leave the cache. A second track
    // object with the same model raises the count to at least 3, and the cached mesh stays for it.
    const bool only_cache_left = in_cache && m_mesh->getReferenceCount() == 2;
    // The textures are found through the mesh, so they are released while this object's reference
    // still keeps the mesh alive.
    irr_driver->dropAllTextures(m_mesh);
    m_mesh->drop();
    // The pointer is still valid after the drop above, because in this case the cache holds the
    // last reference. Removing the mesh from the cache gives that one up too.
    if (only_cache_left)
        irr_driver->removeMeshFromCache(animated);
}

void TrackObjectPresentationMesh::reset()
{
    // The type test is also what makes the static_cast below valid: m_node may be a plain mesh
    // node, which has no frames or loop mode.
    if (!m_node || m_node->getType() != irr::scene::ESNT_ANIMATED_MESH)
        return;
    irr::scene::IAnimatedMeshSceneNode* node = static_cast<irr::scene::IAnimatedMeshSceneNode*>(m_node);
    node->setPosition(m_init_xyz);
    node->setRotation(m_init_hpr);
    node->setScale(m_init_scale);
    node->setLoopMode(m_is_looped);
    node->setCurrentFrame((irr::f32)node->getStartFrame());
    // Two animation steps at time 0 put the joints at the start frame before the first drawing.
    node->OnAnimate(0);
    node->OnAnimate(0);
    // A looped mesh repeats the stored range, including the limits from the element. One that is
    // not looped runs through the range its node already has.
    if (m_is_looped)
        node->setFrameLoop(m_frame_start, m_frame_end);
}

// ---------------------------------------------------------------------------------------------
TrackObjectPresentationBillboard::TrackObjectPresentationBillboard(const XMLNode& xml_node)
    : TrackObjectPresentationSceneNode(xml_node)
{
    std::string texture_name;
    float width = 0.0f, height = 0.0f;
    xml_node.get("texture", &texture_name);
    // The height is not read when the width is missing, which makes no difference since either gap
    // ends in the exception. The negated comparisons below also reject a NaN, which a test for "<=
    // 0" would let through.
    const bool has_size = xml_node.get("width", &width) && xml_node.get("height", &height);
    // A billboard without a size would be invisible at best: the object is left out instead.
    if (!has_size || !(width > 0.0f) || !(height > 0.0f))
        throw std::runtime_error("Billboard '" + texture_name + "' needs a width and a height above 0");
    // The fade limits are read just for fading billboards; those that do not name them use 50 and
    // 150.
    xml_node.get("fadeout", &m_fade_out_when_close);
    if (m_fade_out_when_close)
    {
        xml_node.get("start", &m_fade_out_start);
        xml_node.get("end", &m_fade_out_end);
    }

    irr::video::ITexture* texture = nullptr;
    const std::string texture_file = file_manager->getTextureFile(texture_name);
    if (!texture_file.empty())
        texture = irr_driver->getTexture(texture_file, /*is_premul*/ false, /*is_prediv*/ false,
                                         /*complain_if_not_found*/ true);
    // A missing texture is reported but not fatal, unlike a missing size: the node is still made,
    // with a null texture.
    if (!texture)
        fprintf(stderr, "[TrackObject] Billboard texture '%s' not found\n", texture_name.c_str());

    irr::scene::IBillboardSceneNode* node = irr_driver->addBillboard(
        irr::core::dimension2df(width, height), texture, nullptr, /*alpha_testing*/ false);
    Material* material = material_manager
                             ? material_manager->getMaterial(texture_name, /*is_full_path*/ false,
                                                             /*make_permanent*/ false,
                                                             /*complain_if_not_found*/ true,
                                                             /*strip_path*/ true)
                             : nullptr;
    if (material)
    {
        material->setMaterialProperties(&node->getMaterial(0), nullptr);
    }
    else
    {
        // Without the game's materials the billboard is still drawn with its alpha.
        node->setMaterialType(irr::video::EMT_TRANSPARENT_VERTEX_ALPHA);
        // This material type takes its transparency from the vertex colours, which is where
        // update() puts the fade through setColor(). Lighting is off so that the colours are drawn
        // as set and not shaded by the scene's lights.
        node->setMaterialFlag(irr::video::EMF_LIGHTING, false);
    }
    m_node = node;
    // Position is enough here: a billboard turns itself to the camera, and its size was given by
    // width and height.
    m_node->setPosition(m_init_xyz);
}

TrackObjectPresentationBillboard::~TrackObjectPresentationBillboard()
{
    removeNode(m_node);
}

// With the default limits of 50 and 150, distance 40 gives 0, distance 100 gives 50 * 255 / 100 =
// 127 after truncation, and distance 150 gives 255.
int TrackObjectPresentationBillboard::alphaAt(float distance) const
{
    if (!m_fade_out_when_close)
        return 255;
    if (distance < m_fade_out_start)
        return 0;
    // The second test covers limits that are equal or reversed: the fade becomes a hard step at
    // the start distance, and the division below cannot meet a zero or negative span. It has to
    // come after the test against the start, which makes the near side transparent.
    if (distance > m_fade_out_end || !(m_fade_out_end > m_fade_out_start))
        return 255;
    return (int)((distance - m_fade_out_start) * 255.0f / (m_fade_out_end - m_fade_out_start));
}

void TrackObjectPresentationBillboard::update(float /*dt*/)
{
    if (!m_fade_out_when_close || !m_node)
        return;
    // With no active camera there is no distance to measure, so the billboard keeps its last
    // colour.
    irr::scene::ICameraSceneNode* camera = sceneManager()->getActiveCamera();
    if (!camera)
        return;
    const float distance = m_node->getPosition().getDistanceFrom(camera->getPosition());
    static_cast<irr::scene::IBillboardSceneNode*>(m_node)->setColor(
        irr::video::SColor(alphaAt(distance), 255, 255, 255));
}

// ---------------------------------------------------------------------------------------------
TrackObjectPresentationSound::TrackObjectPresentationSound(const XMLNode& xml_node)
    : TrackObjectPresentation(xml_node)
{
    // The current position is kept apart from the initial one, since there is no scene node to
    // hold it. move() changes it and update() passes it to the sound source.
    m_xyz = m_init_xyz;

    std::string sound;
    float rolloff = 0.5f, volume = 1.0f, max_dist = 390.0f, trigger_distance = 1.0f;
    bool trigger_when_near = false;
    xml_node.get("sound", &sound);
    xml_node.get("rolloff", &rolloff);
    xml_node.get("volume", &volume);
    xml_node.get("max_dist", &max_dist);
    xml_node.get("play-when-near", &trigger_when_near);
    xml_node.get("distance", &trigger_distance);
    xml_node.get("conditions", &m_trigger_condition);

    // A track may carry its own sound next to its models; otherwise the game's sound folder.
    std::string path = file_manager->getModelFile(sound);
    if (!fileExists(path))
        path = file_manager->getSFXFile(sound);

    // A sound file that is not there leaves the emitter silent. One that is there gets a source
    // even when it cannot be loaded now (sound effects switched off), so that it plays once they
    // are switched on again.
    if (sfx_manager && !sound.empty() && fileExists(path))
    {
        // The source is created as owner of the buffer, so the buffer is not deleted in this
        // class. The result of load() is deliberately not used to decide whether a source is made.
        SFXBuffer* buffer = new SFXBuffer(path, /*positional*/ true, rolloff, max_dist, volume);
        buffer->load();
        m_sound = sfx_manager->createSoundSource(buffer, /*add_to_sfx_list*/ true, /*owns_buffer*/ true);
    }
    // Leaving here also skips the trigger item below, so an emitter without a source adds nothing
    // to the item manager.
    if (!m_sound)
    {
        fprintf(stderr, "[TrackObject] Sound emitter object could not be created ('%s')\n", sound.c_str());
        return;
    }

    m_sound->position(Vec3(m_init_xyz));
    // Three ways to start: with neither attribute the sound loops at once; with "play-when-near" a
    // trigger item starts it, even if a condition is given too; with just a condition it stays
    // silent here and waits for triggerSound().
    if (!trigger_when_near && m_trigger_condition.empty())
    {
        m_sound->setLoop(true);
        m_sound->play();
    }
    else if (trigger_when_near)
    {
        if (ItemManager::get())
            ItemManager::get()->newItem(Vec3(m_init_xyz), trigger_distance, this);
        else
            fprintf(stderr, "[TrackObject] No item manager: the sound emitter '%s' never plays\n",
                    sound.c_str());
    }
}

TrackObjectPresentationSound::~TrackObjectPresentationSound()
{
    // The manager is tested as in the constructor, because it can be null. The source is handed
    // back to it rather than deleted here, as the manager created it and keeps it in its list.
    if (m_sound && sfx_manager)
        sfx_manager->deleteSFX(m_sound);
}

void TrackObjectPresentationSound::update(float /*dt*/)
{
    if (m_sound)
        m_sound->position(Vec3(m_xyz));
}

void TrackObjectPresentationSound::move(const irr::core::vector3df& xyz, const irr::core::vector3df& /*hpr*/,
                                        const irr::core::vector3df& /*scale*/)
{
    // Storing the position is needed as well as setting it: update() sends m_xyz to the source
    // again and would otherwise pull the sound back to its old place.
    m_xyz = xyz;
    if (m_sound)
        m_sound->position(Vec3(xyz));
}

void TrackObjectPresentationSound::onTriggerItemApproached(Item* /*item*/)
{
    // A sound that is still playing is left to finish, so repeated calls while a kart stays near
    // do not start it over.
    if (m_sound && m_sound->getStatus() != SFXBase::SFX_PLAYING)
        m_sound->play();
}

// The status is not checked here, unlike in the approach case: the caller decides both when to
// play and whether to repeat. The loop mode is set before playing so that it applies to this
// playback.
void TrackObjectPresentationSound::triggerSound(bool loop)
{
    if (!m_sound)
        return;
    m_sound->setLoop(loop);
    m_sound->play();
}

void TrackObjectPresentationSound::stopSound()
{
    if (m_sound)
        m_sound->stop();
}

// ---------------------------------------------------------------------------------------------
TrackObjectPresentationParticles::TrackObjectPresentationParticles(const XMLNode& xml_node)
    : TrackObjectPresentationSceneNode(xml_node)
{
    std::string kind;
    // The default of -1, like any value up to 0, means no clip distance, and the emitter's node is
    // then used directly.
    int clip_distance = -1;
    xml_node.get("kind", &kind);
    xml_node.get("clip_distance", &clip_distance);
    xml_node.get("conditions", &m_trigger_condition);

    // A failure to load the kind is caught here, so the track object itself survives with a null
    // emitter and a null node. The methods that use the emitter test for that.
    try
    {
        ParticleKind* particles = ParticleKindManager::get()->getParticles(kind);
        if (!particles)
            throw std::runtime_error(kind + " could not be loaded");
        m_emitter = new ParticleEmitter(particles, Vec3(m_init_xyz), nullptr);
        if (clip_distance > 0)
        {
            // The emitter is the single level of a node that hides it beyond the clip distance.
            irr::scene::ISceneManager* smgr = sceneManager();
            m_lod_emitter_node = new LODNode("particles", smgr->getRootSceneNode(), smgr, -1);
            m_lod_emitter_node->add(clip_distance, m_emitter->getNode(), /*reuse_materials*/ true);
            // m_node becomes the outer node, so moving or hiding the object through the base class
            // acts on the level-of-detail node and not on the emitter's node inside it.
            m_node = m_lod_emitter_node;
        }
        else
        {
            m_node = m_emitter->getNode();
        }
        // A cutscene starts this emitter when its condition is met.
        if (!m_trigger_condition.empty())
            m_emitter->setCreationRateAbsolute(0.0f);
    }
    catch (const std::runtime_error& e)
    {
        fprintf(stderr, "[Track] WARNING: Could not load particles '%s'; cause :\n    %s", kind.c_str(),
                e.what());
    }
}

TrackObjectPresentationParticles::~TrackObjectPresentationParticles()
{
    if (!m_emitter)
        return;
    if (m_lod_emitter_node)
    {
        // The level-of-detail node takes the emitter's node with it: the emitter must not remove
        // it a second time.
        removeNode(m_lod_emitter_node);
        m_emitter->unsetNode();
    }
    // The emitter belongs to this object in both cases. Without a clip distance its node was not
    // detached, and m_node is just a second pointer to it, so the node must not be removed
    // separately here.
    delete m_emitter;
}

void TrackObjectPresentationParticles::update(float dt)
{
    if (m_emitter)
        m_emitter->update(dt);
}

void TrackObjectPresentationParticles::triggerParticles()
{
    if (!m_emitter)
        return;
    // This replaces the rate of 0 that the constructor set for an emitter with a condition. The
    // emitter is then given its own kind again, and that order should be kept.
    m_emitter->setCreationRateAbsolute(1.0f);
    m_emitter->setParticleType(m_emitter->getParticlesInfo());
}

// ---------------------------------------------------------------------------------------------
TrackObjectPresentationActionTrigger::TrackObjectPresentationActionTrigger(const XMLNode& xml_node)
    : TrackObjectPresentation(xml_node)
{
    float trigger_distance = 1.0f;
    xml_node.get("distance", &trigger_distance);
    xml_node.get("action", &m_action);
    m_action_active = true;
    // An empty action is reported but the trigger is still created; a kart reaching it then ends
    // at the unknown-action warning in onTriggerItemApproached().
    if (m_action.empty())
        fprintf(stderr, "[TrackObject] WARNING: action-trigger has no action defined\n");
    // The item manager receives this object as listener and calls onTriggerItemApproached() on it;
    // the class has no update of its own that checks distances.
    if (ItemManager::get())
        ItemManager::get()->newItem(Vec3(m_init_xyz), trigger_distance, this);
    else
        fprintf(stderr, "[TrackObject] No item manager: the action trigger '%s' never fires\n",
                m_action.c_str());
}

namespace
{
/** The key or button bound to a player action on the device the player used last. */
irr::core::stringw keyName(PlayerAction action)
{
    // The question mark stands in when no binding can be looked up, so the number of names still
    // matches the placeholders in the message.
    if (!input_manager || !input_manager->getDeviceManager())
        return L"?";
    InputDevice* device = input_manager->getDeviceManager()->getLatestUsedDevice();
    if (!device || !device->getConfiguration())
        return L"?";
    return device->getConfiguration()->getBindingAsString(action);
}

/** The translated message in reading order, its "%s" filled with the given key names (the dialog
 *  wraps it and reorders each line for a right-to-left language). */
irr::core::stringw tutorialText(const char* message, const std::vector<PlayerAction>& keys = {})
{
    // Translation happens when the message is shown, not when the table is built, so the language
    // in use at that moment applies. Without a translation object the English text is used.
    irr::core::stringw text =
        translations ? irr::core::stringw(translations->w_gettext(message)) : irr::core::stringw(message);
    if (!keys.empty())
    {
        // The order of the names is the order of the keys. For "tutorial_drive" with the keys Up,
        // Left and Right bound, the result is "Accelerate with <Up> and steer with <Left> and
        // <Right>".
        std::vector<irr::core::stringw> names;
        for (PlayerAction action : keys)
            names.push_back(keyName(action));
        text = StringUtils::insertValues(text, names);
    }
    return text;
}

void clearRaceMessages()
{
    if (World::m_world && World::m_world->getRaceGUI())
        World::m_world->getRaceGUI()->clearAllMessages();
}
} // namespace

namespace
{
/** A one-shot tutorial message: shown the first time a kart reaches its trigger in a race. */
struct TutorialAction
{
    const char* action;
    /** The untranslated text; each "%s" takes the name of the matching key. */
    const char* message;
    // One key per "%s" in the message, in the same order; a message without placeholders has an
    // empty list. A translation has to keep the same placeholders.
    std::vector<PlayerAction> keys;
    bool pauses_race;
    /** Whether the race messages on the screen are cleared first. */
    bool clear_messages;
};

// The table is built at the first call and shared by all triggers, so it holds no state of a race;
// whether a message was shown is kept in each trigger. A new message needs just a row here, as the
// lookup goes by name. N_ marks the text for the translators and leaves it untranslated.
const std::vector<TutorialAction>& tutorialActions()
{
    static const std::vector<TutorialAction> actions = {
        {"tutorial_drive",
         N_("Accelerate with <%s> and steer with <%s> and <%s>"),
         {PA_ACCEL, PA_STEER_LEFT, PA_STEER_RIGHT},
         true,
         false},
        {"tutorial_bananas", N_("Avoid bananas!"), {}, true, false},
        {"tutorial_giftboxes",
         N_("Collect gift boxes, and fire the weapon with <%s> to blow away these boxes!"),
         {PA_FIRE},
         true,
         false},
        {"tutorial_nitro_collect",
         N_("Collect nitro bottles (we will use them after the curve)"),
         {},
         true,
         false},
        {"tutorial_nitro_use", N_("Use the nitro you collected by pressing <%s>!"), {PA_NITRO}, true, false},
        {"tutorial_rescue",
         N_("Oops! When you're in trouble, press <%s> to be rescued"),
         {PA_RESCUE},
         false,
         false},
        {"tutorial_skidding",
         N_("Accelerate and press the <%s> key while turning to skid. Skidding "
         "for a short while can help you turn faster to take sharp turns."),
         {PA_DRIFT},
         true,
         false},
        {"tutorial_skidding2",
         N_("Note that if you manage to skid for several seconds, you will "
         "receive a bonus speedup as a reward!"),
         {},
         true,
         true},
        {"tutorial_endmessage", N_("You are now ready to race. Good luck!"), {}, true, true},
    };
    return actions;
}
} // namespace

void TrackObjectPresentationActionTrigger::onTriggerItemApproached(Item* /*item*/)
{
    // Only the tutorial messages clear this flag. The garage and exit actions leave it set and
    // respond to each approach.
    if (!m_action_active)
        return;

    // The dialogs belong to the GUI engine once opened.
    if (m_action == "garage")
    {
        // The overworld's garage leads to the kart selection; elsewhere it offers the pause menu.
        if (OverWorld* overworld = dynamic_cast<OverWorld*>(World::m_world))
        {
            // The cast also gives null when there is no world, and the code then goes on to the
            // pause dialog below.
            overworld->scheduleReturnToGarage();
            return;
        }
        new RacePausedDialog(0.8f, 0.6f);
        return;
    }
    if (m_action == "tutorial_exit")
    {
        if (World::m_world)
            World::m_world->scheduleExitRace();
        return;
    }
    for (const TutorialAction& tutorial : tutorialActions())
    {
        if (m_action != tutorial.action)
            continue;
        // From here on this trigger stays quiet until reset() sets the flag again, so a kart that
        // lingers in the range does not open the dialog twice.
        m_action_active = false;
        // Clearing comes before the dialog opens. In the table this applies to
        // "tutorial_skidding2" and "tutorial_endmessage", while "tutorial_rescue" is the one
        // message that lets the race run on.
        if (tutorial.clear_messages)
            clearRaceMessages();
        new TutorialMessageDialog(tutorialText(tutorial.message, tutorial.keys), tutorial.pauses_race);
        return;
    }
    // An action that matches nothing leaves the flag set, so the warning is repeated with each
    // approach.
    fprintf(stderr, "[TrackObject] WARNING: unknown action <%s>\n", m_action.c_str());
}
