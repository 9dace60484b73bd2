// LODNode: a scene node that shows one of several versions of an object by camera distance.
#pragma once

#include <irrlicht.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

/** Holds several versions (levels) of one object, nearest first, each shown while the camera is
 *  nearer than its distance, and registers and animates only the level that fits. Other children
 *  are always drawn. Distances are kept squared (64-bit), so choosing a level needs no square root.
 *
 *  For a node with a single mesh level it also tells the surface materials of the mesh when the
 *  mesh comes into view or leaves it (the bubble effect fades on those hooks). */
class LODNode : public irr::scene::ISceneNode
{
public:
    /** Whether the single level was shown at the last registration. */
    enum PreviousVisibility
    {
        FIRST_PASS,
        WAS_SHOWN,
        WAS_HIDDEN
    };

    /** An empty node under parent. When there is a parent, the node gives up its own reference
     *  and the parent owns it; without one the creator keeps the reference. */
    LODNode(const std::string& group_name, irr::scene::ISceneNode* parent, irr::scene::ISceneManager* mgr,
            irr::s32 id = -1);
    ~LODNode() override;

    /** Adds node as the next (farther) level, shown while the camera is nearer than `level`
     *  world units. The previous last level's distance is spread at random by up to +-20 %, so
     *  that the objects of one group do not all switch at once. The node becomes a child of this
     *  one, placed at its origin. The flag has no effect. A null node, or a node that already is
     *  a level, is ignored. */
    void add(int level, irr::scene::ISceneNode* node, bool reuse_materials);

    /** The level to show now: the forced one, else the first level whose squared distance is
     *  greater than the camera's squared distance; -1 for none (also without an active camera). */
    int getLevel();

    /** Shows a fixed level (one at or past the end forces the last); negative: by distance again. */
    void forceLevelOfDetail(int level);

    const std::string& getGroupName() const { return m_group_name; }
    const std::vector<irr::scene::ISceneNode*>& getAllNodes() const { return m_nodes; }
    /** Squared level distances, in level order. */
    const std::vector<int64_t>& getLevelDistances() const { return m_detail; }
    PreviousVisibility getPreviousVisibility() const { return m_previous_visibility; }

    /** The node type code: 'l', 'o', 'd', 'n' with the first character in the lowest byte. */
    static const irr::u32 TYPE_ID = MAKE_IRR_ID('l', 'o', 'd', 'n');

    // ---- the engine's scene-node interface ----
    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 time_ms) override;
    /** Draws nothing: the levels and children draw themselves through their own registration. */
    void render() override {}
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_box; }
    irr::scene::ESCENE_NODE_TYPE getType() const override;
    /** A level removed from the node also leaves the level lists, so no dangling level remains. */
    bool removeChild(irr::scene::ISceneNode* child) override;
    void removeAll() override;

private:
    /** Tells the materials of the single level's mesh whether it came into view or left it. */
    void notifyMaterials(bool shown);
    /** Forgets a node as a level (its distance goes with it). */
    void forgetLevel(irr::scene::ISceneNode* node);

    irr::core::aabbox3d<irr::f32> m_box;
    /** Squared distance up to which each level is shown. */
    std::vector<int64_t> m_detail;
    std::vector<irr::scene::ISceneNode*> m_nodes;
    std::set<irr::scene::ISceneNode*> m_nodes_set;
    std::string m_group_name;
    int m_forced_lod = -1;
    PreviousVisibility m_previous_visibility = FIRST_PASS;
};
