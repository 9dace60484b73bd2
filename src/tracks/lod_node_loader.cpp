// LodNodeLoader: keeping the level and instance elements of a scene file and building the nodes.
#include "tracks/lod_node_loader.hpp"

#include "graphics/irr_driver.hpp"
#include "graphics/lod_node.hpp"
#include "io/xml_node.hpp"
#include "tracks/track.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>

using namespace irr;

bool PairCompare(const std::pair<int, LodModel>& a, const std::pair<int, LodModel>& b)
{
    return a.first < b.first;
}

namespace
{
/** A distance read from the file as a float, truncated toward zero; values beyond the range of
 *  int (or not a number) are clamped instead of being undefined. */
int truncatedDistance(float distance)
{
    if (!(distance == distance))
        return -1;
    if (distance >= float(INT_MAX))
        return INT_MAX;
    if (distance <= float(INT_MIN))
        return INT_MIN;
    return static_cast<int>(distance);
}
} // namespace

bool LodNodeLoader::check(const XMLNode* xml)
{
    float lod_distance = -1.0f;
    xml->get("lod_distance", &lod_distance);
    bool lod_instance = false;
    xml->get("lod_instance", &lod_instance);
    std::string lod_group;
    xml->get("lod_group", &lod_group);
    bool tangent = false;
    xml->get("tangents", &tangent);

    if (lod_group.empty())
        return false;

    if (lod_instance)
    {
        m_lod_instances[lod_group].push_back(xml);
        return true;
    }

    std::string model_name;
    xml->get("model", &model_name);
    m_lod_groups[lod_group][truncatedDistance(lod_distance)] = LodModel(xml, model_name, tangent);
    return true;
}

void LodNodeLoader::done(Track* track, const std::string& directory, std::vector<scene::IMesh*>& cache,
                         std::vector<LODNode*>& out)
{
    scene::ISceneManager* sm = irr_driver->getSceneManager();
    scene::ISceneNode* root = sm->getRootSceneNode();

    // The levels of each group, nearest first.
    std::map<std::string, std::vector<std::pair<int, LodModel>>> sorted_groups;
    for (const auto& group : m_lod_groups)
    {
        std::vector<std::pair<int, LodModel>>& levels = sorted_groups[group.first];
        levels.assign(group.second.begin(), group.second.end());
        std::sort(levels.begin(), levels.end(), PairCompare);
    }

    for (const auto& group : m_lod_instances)
    {
        const auto levels = sorted_groups.find(group.first);

        // The mesh of each level, made once for all instances of the group (null for a missing
        // model). A tangent copy is created here with one reference, dropped after the instances
        // have taken theirs.
        std::vector<scene::IMesh*> level_meshes;
        std::vector<scene::IMesh*> tangent_copies;
        if (levels != sorted_groups.end())
        {
            for (const std::pair<int, LodModel>& level : levels->second)
            {
                scene::IMesh* mesh = irr_driver->getMesh(directory + "/" + level.second.m_model_file);
                if (mesh && level.second.m_tangent)
                {
                    mesh = sm->getMeshManipulator()->createMeshWithTangents(mesh, false, false, false, true);
                    irr_driver->setAllMaterialFlags(mesh);
                    tangent_copies.push_back(mesh);
                }
                level_meshes.push_back(mesh);
            }
        }

        for (const XMLNode* instance : group.second)
        {
            std::string group_name;
            instance->get("lod_group", &group_name);
            core::vector3df xyz(0, 0, 0), hpr(0, 0, 0), scale(1, 1, 1);
            instance->get("xyz", &xyz);
            instance->get("hpr", &hpr);
            instance->get("scale", &scale);

            if (levels == sorted_groups.end() || levels->second.empty())
            {
                fprintf(stderr, "[LodNodeLoader] WARNING, LOD group '%s' is empty\n", group_name.c_str());
                continue;
            }

            LODNode* lod_node = new LODNode(group_name, root, sm);
            lod_node->setPosition(xyz);
            lod_node->setRotation(hpr);
            lod_node->setScale(scale);
            lod_node->updateAbsolutePosition();

            for (size_t i = 0; i < levels->second.size(); ++i)
            {
                const std::pair<int, LodModel>& level = levels->second[i];
                scene::IMesh* mesh = level_meshes[i];
                if (!mesh)
                {
                    fprintf(stderr, "Warning: object model '%s' not found, ignored.\n",
                            (directory + "/" + level.second.m_model_file).c_str());
                    continue;
                }
                // Each instance's cache entry holds a reference of its own.
                mesh->grab();
                cache.push_back(mesh);
                irr_driver->grabAllTextures(mesh);

                scene::ISceneNode* node = irr_driver->addMesh(mesh);
                if (track && level.second.m_xml)
                    track->handleAnimatedTextures(node, *level.second.m_xml);
                lod_node->add(level.first, node, true);
            }
            out.push_back(lod_node);
        }

        for (scene::IMesh* mesh : tangent_copies)
            mesh->drop();
    }
}

void LodNodeLoader::clear()
{
    m_lod_groups.clear();
    m_lod_instances.clear();
}
