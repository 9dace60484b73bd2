// Track: loading the main model and static objects, converting them into the collision meshes, and
// the ground queries over the result.
#include "tracks/track.hpp"

#include "graphics/batching_mesh.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/lod_node.hpp"
#include "graphics/material.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/mesh_tools.hpp"
#include "graphics/moving_texture.hpp"
#include "io/xml_node.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/kart_properties.hpp"
#include "physics/physics.hpp"
#include "physics/triangle_mesh.hpp"
#include "progression/challenge_data.hpp"
#include "progression/unlock_manager.hpp"
#include "race/world.hpp"
#include "tracks/lod_node_loader.hpp"
#include "tracks/track_manager.hpp"
#include "tracks/track_object_manager.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <stdexcept>

using namespace irr;

namespace
{
/** The y that downward rays end at: far below any track. */
constexpr float RAY_BOTTOM = -100000.0f;
/** A kart further above the ground than this is not dropped onto it. */
constexpr float MAX_DROP_HEIGHT = 5.0f;
/** Cells of the height map along each side. */
constexpr unsigned int HEIGHT_MAP_SIZE = 256;

/** The type code of a scene node as four characters, for messages. */
std::string typeName(scene::ESCENE_NODE_TYPE type)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
    {
        const char c = static_cast<char>((static_cast<u32>(type) >> (8 * i)) & 0xff);
        s[i] = (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

/** Places a scene node as a static object element asks. */
void place(scene::ISceneNode* node, const core::vector3df& xyz, const core::vector3df& hpr,
           const core::vector3df& scale)
{
    node->setPosition(xyz);
    node->setRotation(hpr);
    node->setScale(scale);
}

/** One mesh buffer of a scene node on its way into a collision mesh, with its placement. */
struct CollisionBuffer
{
    scene::IMeshBuffer* m_buffer;
    core::matrix4 m_transform;
    /** Turns the buffer's normals with the model (the inverse transpose of rotation and scale). */
    core::matrix4 m_normal_transform;
    TriangleMesh* m_target;
    const Material* m_material;
};

/** Appends the buffers of a scene node that collide to `out`, each with the mesh it goes to: the
 *  effect mesh for buffers whose material is a "surface", none for "ignore" buffers, the track
 *  mesh for the others. */
void collectCollisionBuffers(scene::ISceneNode* node, TriangleMesh* track_mesh, TriangleMesh* gfx_mesh,
                             std::vector<CollisionBuffer>* out)
{
    // The placement is that of the node given, also for a level-of-detail node, whose most
    // detailed level supplies the triangles.
    const core::vector3df hpr = node->getRotation();
    const core::vector3df scale = node->getScale();
    if (node->getType() == static_cast<scene::ESCENE_NODE_TYPE>(LODNode::TYPE_ID))
    {
        const std::vector<scene::ISceneNode*>& levels = static_cast<LODNode*>(node)->getAllNodes();
        if (levels.empty())
        {
            Log::warn("track", "This track contains an empty LOD group.");
            return;
        }
        node = levels[0];
    }
    node->updateAbsolutePosition();
    const core::vector3df pos = node->getAbsolutePosition();

    scene::IMesh* mesh = nullptr;
    bool read_only_materials = false;
    switch (node->getType())
    {
    case scene::ESNT_ANIMATED_MESH:
        mesh = static_cast<scene::IAnimatedMeshSceneNode*>(node)->getMesh();
        read_only_materials = static_cast<scene::IAnimatedMeshSceneNode*>(node)->isReadOnlyMaterials();
        break;
    case scene::ESNT_MESH:
    case scene::ESNT_OCTREE:
    case scene::ESNT_WATER_SURFACE:
        mesh = static_cast<scene::IMeshSceneNode*>(node)->getMesh();
        read_only_materials = static_cast<scene::IMeshSceneNode*>(node)->isReadOnlyMaterials();
        break;
    case scene::ESNT_SKY_DOME:
    case scene::ESNT_SKY_BOX:
    case scene::ESNT_PARTICLE_SYSTEM:
    case scene::ESNT_TEXT:
        return;
    default:
        Log::warn("track", "[convertTrackToBullet] Unknown scene node type : %s.",
                  typeName(node->getType()).c_str());
        return;
    }
    if (!mesh)
        return;

    core::matrix4 mat;
    mat.setRotationDegrees(hpr);
    mat.setTranslation(pos);
    core::matrix4 scale_matrix;
    scale_matrix.setScale(scale);
    mat *= scale_matrix;

    // Normals turn with the model: they go through the inverse transpose of the rotation and
    // scale (for a rotation alone, the rotation itself) and are made unit length again.
    core::matrix4 normal_matrix;
    normal_matrix.setRotationDegrees(hpr);
    const core::vector3df inverse_scale(scale.X != 0 ? 1.0f / scale.X : 0.0f,
                                        scale.Y != 0 ? 1.0f / scale.Y : 0.0f,
                                        scale.Z != 0 ? 1.0f / scale.Z : 0.0f);
    core::matrix4 inverse_scale_matrix;
    inverse_scale_matrix.setScale(inverse_scale);
    normal_matrix *= inverse_scale_matrix;

    for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
    {
        scene::IMeshBuffer* mb = mesh->getMeshBuffer(i);
        const video::E_VERTEX_TYPE type = mb->getVertexType();
        if (type != video::EVT_STANDARD && type != video::EVT_2TCOORDS && type != video::EVT_TANGENTS)
        {
            Log::warn("track", "convertTrackToBullet: Ignoring type '%d'!", static_cast<int>(type));
            continue;
        }
        if (mb->getIndexType() != video::EIT_16BIT)
        {
            Log::warn("track", "convertTrackToBullet: Ignoring a buffer with 32-bit indices.");
            continue;
        }

        const video::SMaterial& irr_material = read_only_materials ? mb->getMaterial() : node->getMaterial(i);
        video::ITexture* texture = irr_material.getTexture(0);
        const Material* material = nullptr;
        TriangleMesh* tmesh = track_mesh;
        if (texture && material_manager)
        {
            const std::string name = StringUtils::getBasename(texture->getName().getPath().c_str());
            material = material_manager->getMaterial(name, false, false, false);
            if (material && material->isSurface())
                tmesh = gfx_mesh;
            else if (material && material->isIgnore())
                continue;
        }
        out->push_back({mb, mat, normal_matrix, tmesh, material});
    }
}

/** Adds the triangles of the buffers to their meshes, in the order of the list. */
void addCollisionBuffers(const std::vector<CollisionBuffer>& buffers)
{
    // Each mesh makes room for all its new triangles at once: a track's main model alone has
    // a hundred thousand and more.
    std::vector<std::pair<TriangleMesh*, int>> counts;
    for (const CollisionBuffer& b : buffers)
    {
        auto it =
            std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == b.m_target; });
        if (it == counts.end())
            it = counts.insert(counts.end(), {b.m_target, 0});
        it->second += int(b.m_buffer->getIndexCount() / 3);
    }
    for (const auto& [mesh, triangles] : counts)
        mesh->reserve(triangles);

    for (const CollisionBuffer& b : buffers)
    {
        scene::IMeshBuffer* mb = b.m_buffer;
        const u16* indices = mb->getIndices();
        const u32 vertex_count = mb->getVertexCount();
        for (u32 j = 0; j + 2 < mb->getIndexCount(); j += 3)
        {
            if (indices[j] >= vertex_count || indices[j + 1] >= vertex_count ||
                indices[j + 2] >= vertex_count)
                continue;
            btVector3 vertices[3];
            btVector3 normals[3];
            for (u32 k = 0; k < 3; ++k)
            {
                core::vector3df p = mb->getPosition(indices[j + k]);
                b.m_transform.transformVect(p);
                vertices[k] = btVector3(p.X, p.Y, p.Z);
                core::vector3df n = mb->getNormal(indices[j + k]);
                b.m_normal_transform.rotateVect(n);
                n.normalize();
                normals[k] = btVector3(n.X, n.Y, n.Z);
            }
            b.m_target->addTriangle(vertices[0], vertices[1], vertices[2], normals[0], normals[1], normals[2],
                                    b.m_material);
        }
    }
}

/** Converts the scene nodes [first, last) into the collision meshes (convertTrackToBullet for
 *  each, with the meshes' room made once for all of them). */
void convertNodesToBullet(scene::ISceneNode* const* first, scene::ISceneNode* const* last,
                          TriangleMesh* track_mesh, TriangleMesh* gfx_mesh)
{
    if (!track_mesh || !gfx_mesh)
        return;
    std::vector<CollisionBuffer> buffers;
    for (; first != last; ++first)
        if (*first)
            collectCollisionBuffers(*first, track_mesh, gfx_mesh, &buffers);
    addCollisionBuffers(buffers);
}
} // namespace

bool Track::loadMainTrack(const XMLNode& root)
{
    m_challenges.clear();
    m_force_fields.clear();
    delete m_track_mesh;
    delete m_gfx_effect_mesh;
    m_track_mesh = new TriangleMesh();
    m_gfx_effect_mesh = new TriangleMesh();

    const XMLNode* track_node = root.getNode("track");
    if (!track_node)
        throw std::runtime_error("Scene file '" + root.getFilename() + "' of track '" + m_ident +
                                 "' has no 'track' element.");
    std::string model_name;
    track_node->get("model", &model_name);
    const std::string full_path = m_root + model_name;
    scene::IMesh* mesh = model_name.empty() ? nullptr : irr_driver->getMesh(full_path);
    if (!mesh)
        throw std::runtime_error("Main track model '" + model_name + "' in '" + root.getFilename() +
                                 "' not found.");

    // The main model is merged by material, so that it draws in a few calls; the unmerged mesh
    // leaves the engine's cache at once and only the merged copy stays in memory.
    scene::CBatchingMesh* merged = new scene::CBatchingMesh();
    merged->addMesh(mesh);
    merged->finalize();
    adjustForFog(merged, nullptr);
    scene::ISceneNode* scene_node = irr_driver->addOctTree(merged);
    // The creation reference is the track's; it is dropped with the cached meshes at clean-up.
    m_all_cached_meshes.push_back(merged);
    irr_driver->grabAllTextures(merged);
    irr_driver->removeMeshFromCache(mesh);

    core::vector3df xyz(0, 0, 0), hpr(0, 0, 0);
    track_node->getXYZ(&xyz);
    track_node->getHPR(&hpr);
    scene_node->setPosition(xyz);
    scene_node->setRotation(hpr);
    handleAnimatedTextures(scene_node, *track_node);
    m_all_nodes.push_back(scene_node);

    MeshTools::minMax3D(merged, &m_aabb_min, &m_aabb_max);
    m_aabb_max.setY(m_aabb_max.getY() + 30.0f);
    if (World::m_world && World::m_world->getPhysics())
        World::m_world->getPhysics()->init(m_aabb_min, m_aabb_max);

    LodNodeLoader lod_loader;
    for (unsigned int i = 0; i < track_node->getNumNodes(); ++i)
    {
        const XMLNode* n = track_node->getNode(i);
        const std::string& name = n->getName();
        if (name == "animated-texture")
            continue;
        if (name == "static-object")
            loadStaticObject(*n, lod_loader);
        else
            Log::error("track", "Incorrect tag '%s' inside <model> of scene file - ignored\n", name.c_str());
    }

    std::vector<LODNode*> lod_nodes;
    lod_loader.done(this, getRootWithoutSlash(), m_all_cached_meshes, lod_nodes);
    for (LODNode* node : lod_nodes)
        m_all_nodes.push_back(node);

    // All nodes in one go, so that each collision mesh allocates its arrays once; the nodes
    // that only collide go after their triangles are in.
    std::vector<scene::ISceneNode*> colliding(m_all_nodes);
    colliding.insert(colliding.end(), m_static_physics_only_nodes.begin(), m_static_physics_only_nodes.end());
    convertNodesToBullet(colliding.data(), colliding.data() + colliding.size(), m_track_mesh,
                         m_gfx_effect_mesh);
    for (scene::ISceneNode* node : m_static_physics_only_nodes)
        irr_driver->removeNode(node);
    m_static_physics_only_nodes.clear();

    m_gfx_effect_mesh->createCollisionShape();
    scene_node->setMaterialFlag(video::EMF_LIGHTING, true);
    scene_node->setMaterialFlag(video::EMF_GOURAUD_SHADING, true);
    return true;
}

void Track::loadStaticObject(const XMLNode& n, LodNodeLoader& lod_loader)
{
    core::vector3df xyz(0, 0, 0), hpr(0, 0, 0), scale(1, 1, 1);
    n.get("xyz", &xyz);
    n.get("hpr", &hpr);
    n.get("scale", &scale);
    if (!checkConditions(n, xyz))
        return;

    bool tangent = false;
    n.get("tangents", &tangent);
    std::string model_name;
    n.get("model", &model_name);
    const std::string full_path = m_root + model_name;
    std::string interaction;
    n.get("interaction", &interaction);
    std::string challenge;
    n.get("challenge", &challenge);

    // Every object is shown to the level-of-detail loader; its answer only matters without
    // tangents.
    const bool lod_instance = lod_loader.check(&n);
    if (!tangent)
    {
        if (lod_instance)
            return;
        scene::IMesh* mesh = model_name.empty() ? nullptr : irr_driver->getMesh(full_path);
        if (!mesh)
        {
            Log::error("track", "Object model '%s' not found, ignored.\n", full_path.c_str());
            return;
        }
        m_all_cached_meshes.push_back(mesh);
        irr_driver->grabAllTextures(mesh);
        mesh->grab();
        scene::ISceneNode* scene_node = irr_driver->addMesh(mesh);
        place(scene_node, xyz, hpr, scale);
        const size_t animated_before = m_animated_textures.size();
        handleAnimatedTextures(scene_node, n);
        if (!challenge.empty())
        {
            if (!makeChallengeOrb(scene_node, mesh, challenge, xyz))
            {
                // The node is gone: its moving textures point into its materials.
                for (size_t i = animated_before; i < m_animated_textures.size(); ++i)
                    delete m_animated_textures[i];
                m_animated_textures.resize(animated_before);
            }
        }
        else if (interaction == "physics-only")
            m_static_physics_only_nodes.push_back(scene_node);
        else
            m_all_nodes.push_back(scene_node);
        return;
    }

    scene::IMesh* source = model_name.empty() ? nullptr : irr_driver->getMesh(full_path);
    if (!source)
    {
        Log::error("track", "Object model '%s' not found, ignored.\n", full_path.c_str());
        return;
    }
    // The engine's mesh cache holds the source; clean-up removes it from there and drops its
    // textures once, so they are grabbed once however many objects use the source.
    if (std::find(m_detached_cached_meshes.begin(), m_detached_cached_meshes.end(), source) ==
        m_detached_cached_meshes.end())
    {
        m_detached_cached_meshes.push_back(source);
        irr_driver->grabAllTextures(source);
    }

    // The tangent copy has the same triangles; it is converted with the other scene nodes, so
    // the source needs no conversion of its own (which would add every triangle twice).
    scene::IMesh* tangent_mesh = irr_driver->getSceneManager()->getMeshManipulator()->createMeshWithTangents(
        source, false, false, false, true);
    // Created with one reference: the track's, dropped with the cached meshes.
    irr_driver->grabAllTextures(tangent_mesh);
    m_all_cached_meshes.push_back(tangent_mesh);
    scene::ISceneNode* scene_node = irr_driver->addMesh(tangent_mesh);
    place(scene_node, xyz, hpr, scale);
    handleAnimatedTextures(scene_node, n);
    m_all_nodes.push_back(scene_node);
}

namespace
{
/** Whether all challenges of the list but one at most are the tutorial or solved by the current
 *  player; false for an empty list. */
bool allChallengesSolved(const std::vector<OverworldChallenge>& challenges)
{
    if (challenges.empty())
        return false;
    const GameSlot* slot = unlock_manager ? unlock_manager->getCurrentGameSlot() : nullptr;
    size_t solved = 0;
    for (const OverworldChallenge& c : challenges)
    {
        if (c.m_challenge_id == "tutorial" || (slot && slot->isSolvedAtAnyDifficulty(c.m_challenge_id)))
            solved++;
    }
    return solved + 1 >= challenges.size();
}

/** The challenge data of an id, or none. */
const ChallengeData* findChallenge(const std::string& id)
{
    return unlock_manager ? unlock_manager->getChallenge(id) : nullptr;
}
} // namespace

bool Track::checkConditions(const XMLNode& n, const core::vector3df& xyz)
{
    std::string condition, neg_condition;
    n.get("if", &condition);
    n.get("ifnot", &neg_condition);

    if (condition == "splatting")
    {
        if (!irr_driver->supportsSplatting())
            return false;
    }
    else if (condition == "trophies")
    {
        // The force field stands in front of the nearest challenge met so far.
        if (m_challenges.empty())
        {
            Log::error("track", "Force field at (%f %f %f) comes before any challenge - ignored.\n", xyz.X,
                       xyz.Y, xyz.Z);
            return false;
        }
        size_t nearest = 0;
        float nearest_distance = m_challenges[0].m_position.getDistanceFromSQ(xyz);
        for (size_t i = 1; i < m_challenges.size(); i++)
        {
            const float d = m_challenges[i].m_position.getDistanceFromSQ(xyz);
            if (d < nearest_distance)
            {
                nearest = i;
                nearest_distance = d;
            }
        }
        const std::string& id = m_challenges[nearest].m_challenge_id;
        const ChallengeData* data = findChallenge(id);
        if (!data)
        {
            if (id != "tutorial")
                Log::error("track", "Cannot find challenge named '%s'\n", id.c_str());
            return false;
        }
        const int required = data->getNumTrophies();
        const GameSlot* slot = unlock_manager->getCurrentGameSlot();
        const bool shown = (slot ? slot->getPoints() : 0) < required;
        OverworldForceField field;
        field.m_position = xyz;
        field.m_is_locked = shown;
        field.m_required_points = required;
        m_force_fields.push_back(field);
        m_challenges[nearest].m_force_field = field;
        m_challenges[nearest].m_force_field_set = true;

        // The number of trophies needed, over the force field.
        gui::IGUIFont* font = irr_driver->getGUI() ? irr_driver->getGUI()->getBuiltInFont() : nullptr;
        if (font)
        {
            const core::stringw text = core::stringw(required);
            const core::dimension2du size = font->getDimension(text.c_str());
            scene::ISceneNode* billboard = irr_driver->getSceneManager()->addBillboardTextSceneNode(
                font, text.c_str(), nullptr, core::dimension2df(size.Width / 45.0f, size.Height / 45.0f), xyz,
                -1, video::SColor(255, 255, 225, 0), video::SColor(255, 255, 89, 0));
            m_all_nodes.push_back(billboard);
        }
        if (!shown)
            return false;
    }
    else if (condition == "allchallenges")
    {
        if (!allChallengesSolved(m_challenges))
            return false;
    }
    else if (!condition.empty())
    {
        Log::error("track", "Unknown condition <%s>\n", condition.c_str());
    }

    if (neg_condition == "splatting")
    {
        if (irr_driver->supportsSplatting())
            return false;
    }
    else if (neg_condition == "allchallenges")
    {
        if (allChallengesSolved(m_challenges))
            return false;
    }
    else if (!neg_condition.empty())
    {
        Log::error("track", "Unknown condition <%s>\n", neg_condition.c_str());
    }
    return true;
}

bool Track::makeChallengeOrb(scene::ISceneNode* node, scene::IMesh* mesh, const std::string& id,
                             const core::vector3df& xyz)
{
    const ChallengeData* data = nullptr;
    if (id != "tutorial")
    {
        data = findChallenge(id);
        if (!data)
        {
            Log::error("track", "Cannot find challenge named <%s>\n", id.c_str());
            irr_driver->removeNode(node);
            return false;
        }
    }
    OverworldChallenge challenge;
    challenge.m_position = xyz;
    challenge.m_challenge_id = id;
    m_challenges.push_back(challenge);

    if (data && !data->isGrandPrix())
    {
        Track* track = track_manager ? track_manager->getTrack(data->getTrackId()) : nullptr;
        video::ITexture* screenshot = nullptr;
        if (!track)
            Log::error("track", "Cannot find track named <%s>\n", data->getTrackId().c_str());
        else if (!(screenshot = irr_driver->getTexture(track->getScreenshotFile(), false, false, true)))
            Log::error("track", "Cannot find track screenshot <%s>", track->getScreenshotFile().c_str());
        if (!screenshot)
        {
            // No orb: the object stays an ordinary one, so that clean-up still removes it.
            m_all_nodes.push_back(node);
            return true;
        }
        node->getMaterial(0).setTexture(0, screenshot);
    }

    // The orb is translucent (every node sharing the mesh becomes so as well).
    for (u32 i = 0; i < mesh->getMeshBufferCount(); i++)
    {
        scene::IMeshBuffer* mb = mesh->getMeshBuffer(i);
        if (mb->getVertexType() != video::EVT_STANDARD)
            continue;
        video::S3DVertex* vertices = static_cast<video::S3DVertex*>(mb->getVertices());
        for (u32 v = 0; v < mb->getVertexCount(); v++)
            vertices[v].Color.setAlpha(125);
    }

    scene::ISceneManager* sm = irr_driver->getSceneManager();
    LODNode* lod = new LODNode("challenge_orb", sm->getRootSceneNode(), sm, -1);
    lod->setPosition(xyz);
    lod->add(50, node, true);
    node->setPosition(core::vector3df(0, 0, 0));
    m_all_nodes.push_back(lod);
    return true;
}

void Track::cleanupMainModel()
{
    for (MovingTexture* texture : m_animated_textures)
        delete texture;
    m_animated_textures.clear();
    for (scene::ISceneNode* node : m_all_nodes)
        irr_driver->removeNode(node);
    m_all_nodes.clear();
    for (scene::ISceneNode* node : m_static_physics_only_nodes)
        irr_driver->removeNode(node);
    m_static_physics_only_nodes.clear();

    // The meshes remove their bodies from the running world's physics.
    delete m_track_mesh;
    m_track_mesh = nullptr;
    delete m_gfx_effect_mesh;
    m_gfx_effect_mesh = nullptr;

    // The sources of tangent meshes go first: a source may also be an ordinary object's mesh,
    // which the loop below may free.
    for (scene::IMesh* mesh : m_detached_cached_meshes)
    {
        irr_driver->dropAllTextures(mesh);
        irr_driver->removeMeshFromCache(mesh);
    }
    m_detached_cached_meshes.clear();
    for (scene::IMesh* mesh : m_all_cached_meshes)
    {
        irr_driver->dropAllTextures(mesh);
        // Only the engine's cache holds it after the track's drop: it goes from there too.
        if (mesh->getReferenceCount() == 2)
        {
            mesh->drop();
            irr_driver->removeMeshFromCache(mesh);
        }
        else
        {
            mesh->drop();
        }
    }
    m_all_cached_meshes.clear();
}

void Track::convertTrackToBullet(scene::ISceneNode* node)
{
    convertNodesToBullet(&node, &node + 1, m_track_mesh, m_gfx_effect_mesh);
}

void Track::createPhysicsModel(unsigned int main_track_count)
{
    if (!m_track_mesh || !m_gfx_effect_mesh)
    {
        Log::error("track", "m_track_mesh == NULL, cannot createPhysicsModel\n");
        return;
    }
    m_track_mesh->removeAll();
    m_gfx_effect_mesh->removeAll();
    if (main_track_count < m_all_nodes.size())
        convertNodesToBullet(m_all_nodes.data() + main_track_count, m_all_nodes.data() + m_all_nodes.size(),
                             m_track_mesh, m_gfx_effect_mesh);
    m_track_mesh->createPhysicalBody();
    m_gfx_effect_mesh->createCollisionShape();
}

void Track::handleAnimatedTextures(scene::ISceneNode* node, const XMLNode& xml)
{
    if (!node)
        return;
    for (unsigned int i = 0; i < xml.getNumNodes(); ++i)
    {
        const XMLNode* texture_node = xml.getNode(i);
        if (texture_node->getName() != "animated-texture")
            continue;
        std::string name;
        texture_node->get("name", &name);
        if (name.empty())
        {
            Log::error("track", "Animated texture: no texture name specified for track '%s'\n",
                       m_ident.c_str());
            continue;
        }
        for (u32 j = 0; j < node->getMaterialCount(); ++j)
        {
            video::SMaterial& material = node->getMaterial(j);
            for (u32 k = 0; k < video::MATERIAL_MAX_TEXTURES; ++k)
            {
                video::ITexture* texture = material.getTexture(k);
                if (!texture)
                    continue;
                if (StringUtils::getBasename(texture->getName().getPath().c_str()) != name)
                    continue;
                // The layer's matrix is created (as the identity) when it has none yet.
                core::matrix4* matrix = &material.getTextureMatrix(k);
                m_animated_textures.push_back(new MovingTexture(matrix, *texture_node));
            }
        }
    }
}

void Track::adjustForFog(scene::IMesh* mesh, scene::ISceneNode* parent)
{
    adjustMeshForFog(mesh, parent, m_use_fog);
}

void Track::adjustForFog(scene::ISceneNode* node)
{
    if (!node)
        return;
    switch (node->getType())
    {
    case scene::ESNT_OCTREE:
        break;
    case scene::ESNT_MESH:
        adjustForFog(static_cast<scene::IMeshSceneNode*>(node)->getMesh(), node);
        break;
    case scene::ESNT_ANIMATED_MESH:
        adjustForFog(static_cast<scene::IAnimatedMeshSceneNode*>(node)->getMesh(), node);
        break;
    default:
        node->setMaterialFlag(video::EMF_FOG_ENABLE, m_use_fog);
        break;
    }
    if (node->getType() == static_cast<scene::ESCENE_NODE_TYPE>(LODNode::TYPE_ID))
    {
        for (scene::ISceneNode* level : static_cast<LODNode*>(node)->getAllNodes())
            adjustForFog(level);
    }
}

bool Track::findGround(AbstractKart* kart)
{
    btTransform transform = kart->getTrans();
    const Vec3 xyz(transform.getOrigin());
    btVector3 to(xyz);
    to.setY(RAY_BOTTOM);
    btVector3 hit;
    const Material* material = nullptr;
    const bool found = m_track_mesh && m_track_mesh->castRay(xyz, to, &hit, &material);
    if (!found || !material)
    {
        Log::warn("physics", "Kart at (%f %f %f) can not be dropped.", xyz.getX(), xyz.getY(), xyz.getZ());
        return false;
    }
    if (material->isDriveReset())
    {
        Log::warn("physics", "Kart at (%f %f %f) over reset terrain '%s'", xyz.getX(), xyz.getY(), xyz.getZ(),
                  material->getTexFname().c_str());
        return false;
    }
    // A kart below the hit point is not refused.
    if (xyz.getY() - hit.getY() > MAX_DROP_HEIGHT)
    {
        Log::warn("physics", "Kart at (%f %f %f) is too high above ground at (%f %f %f)", xyz.getX(),
                  xyz.getY(), xyz.getZ(), hit.getX(), hit.getY(), hit.getZ());
        return false;
    }

    const KartProperties* properties = kart->getKartProperties();
    const float lift = properties ? properties->getSuspensionRest() + properties->getWheelRadius() : 0.0f;
    if (kart->getBody())
        transform = kart->getBody()->getCenterOfMassTransform();
    transform.setOrigin(hit + btVector3(0, lift, 0));
    if (kart->getBody())
        kart->getBody()->setCenterOfMassTransform(transform);
    kart->setTrans(transform);
    return true;
}

void Track::setTerrainHeight(Vec3* pos) const
{
    if (!m_track_mesh)
        return;
    btVector3 to(*pos);
    to.setY(to.getY() - 10000.0f);
    btVector3 hit;
    const Material* material = nullptr;
    if (m_track_mesh->castRay(*pos, to, &hit, &material))
        pos->setY(hit.getY());
}

std::vector<std::vector<float>> Track::buildHeightMap()
{
    std::vector<std::vector<float>> heights(HEIGHT_MAP_SIZE, std::vector<float>(HEIGHT_MAP_SIZE, NOHIT));
    if (!m_track_mesh)
        return heights;
    const float x_len = m_aabb_max.getX() - m_aabb_min.getX();
    const float z_len = m_aabb_max.getZ() - m_aabb_min.getZ();
    for (unsigned int i = 0; i < HEIGHT_MAP_SIZE; ++i)
    {
        const float x = m_aabb_min.getX() + i * x_len / HEIGHT_MAP_SIZE;
        for (unsigned int j = 0; j < HEIGHT_MAP_SIZE; ++j)
        {
            const float z = m_aabb_min.getZ() + j * z_len / HEIGHT_MAP_SIZE;
            btVector3 hit;
            const Material* material = nullptr;
            // A cell where the ray hits nothing keeps the "no ground" height.
            if (m_track_mesh->castRay(btVector3(x, 100.0f, z), btVector3(x, RAY_BOTTOM, z), &hit, &material))
                heights[i][j] = hit.getY();
        }
    }
    return heights;
}
