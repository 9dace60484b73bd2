// LODNode: choosing, registering and animating the level of detail that fits the camera distance.
#include "graphics/lod_node.hpp"

#include "config/user_config.hpp"
#include "graphics/hardware_skinning.hpp"
#include "graphics/material.hpp"
#include "graphics/material_manager.hpp"

#include <algorithm>
#include <cstdlib>

using namespace irr;

LODNode::LODNode(const std::string& group_name, scene::ISceneNode* parent, scene::ISceneManager* mgr,
                 s32 id)
    : ISceneNode(parent, mgr, id), m_box(core::vector3df(-1, -1, -1), core::vector3df(1, 1, 1)),
      m_group_name(group_name)
{
    // The parent grabbed the node when it was added; that reference is the owner's. Without a
    // parent dropping here would free the node inside its own constructor.
    if (parent)
        drop();
}

LODNode::~LODNode()
{
    // The base destructor removes the children; the level lists must not outlive them.
    m_nodes.clear();
    m_nodes_set.clear();
    m_detail.clear();
}

void LODNode::add(int level, scene::ISceneNode* node, bool /*reuse_materials*/)
{
    if (!node || node == this || m_nodes_set.count(node))
        return;

    if (!m_detail.empty())
    {
        // Spread the previous last level by up to +-20 % in 1000 steps; the level added now keeps
        // its exact distance until a farther one follows.
        int64_t& d = m_detail.back();
        const int r = std::rand();
        d += static_cast<int64_t>((double((r % 1000) - 500) / 500.0) * (double(d) * 0.2));
    }

    node->grab();
    node->remove();
    node->setPosition(core::vector3df(0, 0, 0));
    m_detail.push_back(static_cast<int64_t>(level) * static_cast<int64_t>(level));
    m_nodes.push_back(node);
    m_nodes_set.insert(node);
    addChild(node);

    if (UserConfigParams::m_hw_skinning_enabled && node->getType() == scene::ESNT_ANIMATED_MESH)
        HardwareSkinning::prepareNode(static_cast<scene::IAnimatedMeshSceneNode*>(node));

    node->drop();
    node->updateAbsolutePosition();
}

int LODNode::getLevel()
{
    if (m_forced_lod >= 0)
        return m_forced_lod;
    if (m_nodes.empty())
        return -1;

    scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    if (!camera)
        return -1;

    // Both ends in world space: a node below a moving parent (a kart's model, say) is measured
    // where it really is.
    const core::vector3df camera_pos = camera->getAbsolutePosition();
    core::vector3df p = m_nodes[0]->getPosition();
    getAbsoluteTransformation().transformVect(p);
    const double dx = double(p.X) - camera_pos.X;
    const double dy = double(p.Y) - camera_pos.Y;
    const double dz = double(p.Z) - camera_pos.Z;
    const int64_t dist = static_cast<int64_t>(dx * dx + dy * dy + dz * dz);

    for (unsigned int i = 0; i < m_detail.size(); ++i)
    {
        if (dist < m_detail[i])
            return static_cast<int>(i);
    }
    return -1;
}

void LODNode::forceLevelOfDetail(int level)
{
    m_forced_lod = std::min(level, static_cast<int>(m_detail.size()) - 1);
    if (level < 0)
        m_forced_lod = -1;
}

void LODNode::OnRegisterSceneNode()
{
    if (!IsVisible || m_nodes.empty())
        return;

    bool shown = false;
    const int level = getLevel();
    if (level >= 0)
    {
        m_nodes[level]->updateAbsolutePosition();
        m_nodes[level]->OnRegisterSceneNode();
        shown = true;
    }

    if (m_nodes.size() == 1)
        notifyMaterials(shown);
    m_previous_visibility = shown ? WAS_SHOWN : WAS_HIDDEN;

    for (scene::ISceneNode* child : Children)
    {
        if (child->isVisible() && !m_nodes_set.count(child))
            child->OnRegisterSceneNode();
    }
}

void LODNode::OnAnimate(u32 time_ms)
{
    if (!IsVisible)
        return;

    // This node's own animators run as on any engine node.
    for (scene::ISceneNodeAnimator* animator : Animators)
        animator->animateNode(this, time_ms);

    updateAbsolutePosition();
    const int level = getLevel();
    if (level >= 0)
        m_nodes[level]->OnAnimate(time_ms);

    if (!m_nodes.empty())
        m_box = m_nodes.back()->getBoundingBox();

    for (scene::ISceneNode* child : Children)
    {
        if (child->isVisible() && !m_nodes_set.count(child))
            child->OnAnimate(time_ms);
    }
}

scene::ESCENE_NODE_TYPE LODNode::getType() const
{
    return static_cast<scene::ESCENE_NODE_TYPE>(TYPE_ID);
}

bool LODNode::removeChild(scene::ISceneNode* child)
{
    forgetLevel(child);
    return ISceneNode::removeChild(child);
}

void LODNode::removeAll()
{
    m_nodes.clear();
    m_nodes_set.clear();
    m_detail.clear();
    m_forced_lod = -1;
    ISceneNode::removeAll();
}

void LODNode::forgetLevel(scene::ISceneNode* node)
{
    if (!m_nodes_set.erase(node))
        return;
    for (size_t i = 0; i < m_nodes.size(); ++i)
    {
        if (m_nodes[i] == node)
        {
            m_nodes.erase(m_nodes.begin() + i);
            m_detail.erase(m_detail.begin() + i);
            break;
        }
    }
    if (m_forced_lod >= static_cast<int>(m_nodes.size()))
        m_forced_lod = static_cast<int>(m_nodes.size()) - 1;
}

void LODNode::notifyMaterials(bool shown)
{
    // Only changes are told: out of view at the first pass, leaving view, coming into view.
    const bool initially_hidden = m_previous_visibility == FIRST_PASS && !shown;
    const bool hidden = m_previous_visibility == WAS_SHOWN && !shown;
    const bool made_visible = m_previous_visibility == WAS_HIDDEN && shown;
    if ((!initially_hidden && !hidden && !made_visible) || !material_manager)
        return;

    scene::ISceneNode* node = m_nodes[0];
    scene::IMesh* mesh = nullptr;
    if (node->getType() == scene::ESNT_MESH)
        mesh = static_cast<scene::IMeshSceneNode*>(node)->getMesh();
    else if (node->getType() == scene::ESNT_ANIMATED_MESH)
        mesh = static_cast<scene::IAnimatedMeshSceneNode*>(node)->getMesh();
    if (!mesh)
        return;

    for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
    {
        scene::IMeshBuffer* mb = mesh->getMeshBuffer(i);
        video::ITexture* texture = mb->getMaterial().getTexture(0);
        if (!texture)
            continue;
        Material* material = material_manager->getMaterialFor(texture, mb);
        if (!material)
            continue;
        if (initially_hidden)
            material->isInitiallyHidden(mb);
        else if (hidden)
            material->onHidden(mb);
        else
            material->onMadeVisible(mb);
    }
}
