// TrackObjectManager: every track object of the loaded track.
#pragma once

#include "utils/no_copy.hpp"
#include "utils/ptr_vector.hpp"

#include <irrlicht.h>

#include <map>
#include <string>
#include <vector>

class LODNode;
class PhysicalObject;
class TrackObject;
class Vec3;
class XMLNode;

/** Owns the track objects of the loaded track, in creation order, and passes the track's
 *  per-race reset and per-frame update to them. */
class TrackObjectManager : public NoCopy
{
public:
    TrackObjectManager() = default;
    ~TrackObjectManager();

    /** Creates the object of a scene element. An element of a level-of-detail group is kept
     *  until the group's nodes exist. An object that cannot be built is reported and left out. */
    void add(const XMLNode& xml_node);
    /** Creates the objects of level-of-detail groups: each node takes the last waiting element
     *  of its group (a node whose group has none left is removed from the scene). The waiting
     *  elements are forgotten afterwards. */
    void assingLodNodes(const std::vector<LODNode*>& lod_nodes);
    void init();
    void update(float dt);
    void reset();
    /** Explosions have no effect on track objects; the call reaches every object (with secondary
     *  hits) or the one whose body was hit. */
    void handleExplosion(const Vec3& pos, const PhysicalObject* mp, bool secondary_hits = true);
    /** Sets the fog flag of every object's scene node. */
    void enableFog(bool enable);
    /** Takes over an object made while racing. */
    void insertObject(TrackObject* object);
    /** Removes the object from the list and deletes it (also when it was not in the list). */
    void removeObject(TrackObject* object);

    PtrVector<TrackObject>& getObjects() { return m_all_objects; }
    const PtrVector<TrackObject>& getObjects() const { return m_all_objects; }
    /** The elements of level-of-detail groups that wait for their nodes, by group name. */
    const std::map<std::string, std::vector<const XMLNode*>>& getLodElements() const { return m_lod_objects; }

private:
    PtrVector<TrackObject> m_all_objects;
    std::map<std::string, std::vector<const XMLNode*>> m_lod_objects;
};

/** Lets the material of each texture of each mesh buffer set the buffer's fog flag (a texture
 *  without a material leaves it); nothing without a mesh or material manager. */
void adjustMeshForFog(irr::scene::IMesh* mesh, irr::scene::ISceneNode* parent, bool enable);

/** Sets the fog flag of every material of a scene node (and of the levels of a level-of-detail
 *  node). */
void adjustForFog(irr::scene::ISceneNode* node, bool enable);
