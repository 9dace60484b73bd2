// TrackObjectManager: creating, updating and removing the track objects of the loaded track.
#include "tracks/track_object_manager.hpp"

#include "graphics/irr_driver.hpp"
#include "graphics/lod_node.hpp"
#include "graphics/material_manager.hpp"
#include "io/xml_node.hpp"
#include "tracks/track_object.hpp"
#include "tracks/track_object_presentation.hpp"

#include <cstdio>
#include <exception>

// Owns the track objects of the loaded track and passes updates, resets, explosions and fog
// changes on to them. Elements without a LOD group become objects at once in add; the others wait
// under their group name until assingLodNodes pairs them with nodes. Only pointers to the waiting
// elements are kept, so the XML tree must outlive that step. An object that fails to load is
// reported and left out, and loading goes on.
TrackObjectManager::~TrackObjectManager()
{
    m_lod_objects.clear();
    m_all_objects.deleteAll();
}

void TrackObjectManager::add(const XMLNode& xml_node)
{
    try
    {
        std::string group_name;
        xml_node.get("lod_group", &group_name);
        if (!group_name.empty())
            m_lod_objects[group_name].push_back(&xml_node);
        else
            m_all_objects.push_back(new TrackObject(xml_node));
    }
    catch (const std::exception& e)
    {
        fprintf(stderr, "[TrackObjectManager] WARNING: Could not load track object. Reason : %s\n", e.what());
    }
}

void TrackObjectManager::assingLodNodes(const std::vector<LODNode*>& lod_nodes)
{
    for (LODNode* node : lod_nodes)
    {
        if (!node)
            continue;
        // An unknown group gets an empty list here, so it is treated like one whose elements are
        // used up.
        std::vector<const XMLNode*>& elements = m_lod_objects[node->getGroupName()];
        if (elements.empty())
        {
            fprintf(stderr, "[TrackObjectManager] WARNING: no object element left for LOD group '%s'\n",
                    node->getGroupName().c_str());
            // No object owns the node: it leaves the scene (with its levels) instead of being
            // drawn for good.
            irr_driver->removeNode(node);
            continue;
        }
        // Elements are taken from the back. With A and B waiting in a group, the first node gets
        // B, the second A, and a third is removed from the scene. Popping before construction
        // means a failing element is not tried again with the next node.
        const XMLNode* xml_node = elements.back();
        elements.pop_back();
        try
        {
            m_all_objects.push_back(new TrackObject(*xml_node, node));
        }
        catch (const std::exception& e)
        {
            fprintf(stderr, "[TrackObjectManager] WARNING: Could not load track object. Reason : %s\n",
                    e.what());
        }
    }
    // Elements that found no node are dropped here without becoming objects.
    m_lod_objects.clear();
}

void TrackObjectManager::handleExplosion(const Vec3& pos, const PhysicalObject* mp, bool secondary_hits)
{
    for (TrackObject* object : m_all_objects)
    {
        // No body was hit when mp is null: then no object has been hit directly.
        const bool hit = mp && object->getPhysicalObject() == mp;
        // With secondary hits every object is told, and only the owner of the struck body sees a
        // direct hit; otherwise that owner alone is told.
        if (secondary_hits || hit)
            object->handleExplosion(pos, hit);
    }
}

void TrackObjectManager::init()
{
    for (TrackObject* object : m_all_objects)
        object->init();
}

void TrackObjectManager::update(float dt)
{
    for (TrackObject* object : m_all_objects)
        object->update(dt);
}

void TrackObjectManager::reset()
{
    for (TrackObject* object : m_all_objects)
        object->reset();
}

void TrackObjectManager::enableFog(bool enable)
{
    for (TrackObject* object : m_all_objects)
    {
        if (auto* mesh = object->getPresentation<TrackObjectPresentationMesh>())
            adjustForFog(mesh->getNode(), enable);
    }
}

void TrackObjectManager::insertObject(TrackObject* object)
{
    // The manager takes ownership and deletes the object at the latest in its destructor.
    m_all_objects.push_back(object);
}

void TrackObjectManager::removeObject(TrackObject* object)
{
    // Leaves the list before it is freed, so no later loop meets a dead pointer. Calling this from
    // an object's update would change the list while it is being walked.
    m_all_objects.remove(object);
    delete object;
}

void adjustMeshForFog(irr::scene::IMesh* mesh, irr::scene::ISceneNode* parent, bool enable)
{
    if (!mesh || !material_manager)
        return;
    // Each texture's material decides whether fog may touch it.
    for (irr::u32 i = 0; i < mesh->getMeshBufferCount(); i++)
    {
        irr::scene::IMeshBuffer* mb = mesh->getMeshBuffer(i);
        // Empty texture slots return null and are passed over.
        for (irr::u32 j = 0; j < irr::video::MATERIAL_MAX_TEXTURES; j++)
        {
            if (irr::video::ITexture* t = mb->getMaterial().getTexture(j))
                material_manager->adjustForFog(t, mb, parent, enable);
        }
    }
}

void adjustForFog(irr::scene::ISceneNode* node, bool enable)
{
    if (!node)
        return;
    const irr::scene::ESCENE_NODE_TYPE type = node->getType();
    irr::scene::IMesh* mesh = nullptr;
    // The node type must be checked first, because the static casts do no checking of their own.
    if (type == irr::scene::ESNT_MESH || type == irr::scene::ESNT_OCTREE)
        mesh = static_cast<irr::scene::IMeshSceneNode*>(node)->getMesh();
    else if (type == irr::scene::ESNT_ANIMATED_MESH)
        mesh = static_cast<irr::scene::IAnimatedMeshSceneNode*>(node)->getMesh();

    // Nodes without a mesh, LOD nodes among them, get the flag on their own materials instead.
    if (mesh && material_manager)
        adjustMeshForFog(mesh, node, enable);
    else
        node->setMaterialFlag(irr::video::EMF_FOG_ENABLE, enable);

    if (type == static_cast<irr::scene::ESCENE_NODE_TYPE>(LODNode::TYPE_ID))
    {
        // Each level is handled as a node in its own right, by its own type; a null level returns
        // at once.
        for (irr::scene::ISceneNode* level : static_cast<LODNode*>(node)->getAllNodes())
            adjustForFog(level, enable);
    }
}
