// LodNodeLoader: collects the level-of-detail groups of a scene file and builds their nodes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace irr
{
namespace scene
{
class IMesh;
}
} // namespace irr

class LODNode;
class Track;
class XMLNode;

/** One level of a level-of-detail group: the model shown up to the level's distance. */
struct LodModel
{
    std::string m_model_file;
    bool m_tangent = false;
    /** The element that defined the level (owned by the scene file's tree); it also supplies the
     *  level's texture animations. */
    const XMLNode* m_xml = nullptr;

    LodModel() = default;
    LodModel(const XMLNode* xml, const std::string& model, bool tangent)
        : m_model_file(model), m_tangent(tangent), m_xml(xml)
    {
    }
};

/** Orders the levels of a group by rising distance. */
bool PairCompare(const std::pair<int, LodModel>& a, const std::pair<int, LodModel>& b);

/** Sees the scene file's elements one by one (`check`), keeps those that belong to a level-of-
 *  detail group ("lod_group"): the levels (a model up to a distance) and the instances (a place
 *  where the group is shown). `done` then builds one LODNode per instance with a mesh node for
 *  each level of its group. */
class LodNodeLoader
{
public:
    LodNodeLoader() = default;
    ~LodNodeLoader() = default;
    LodNodeLoader(const LodNodeLoader&) = delete;
    LodNodeLoader& operator=(const LodNodeLoader&) = delete;

    /** Keeps the element when it belongs to a group: returns true for a level or an instance,
     *  false for an element without "lod_group". */
    bool check(const XMLNode* xml);

    /** Builds one LODNode under the scene root per instance, in the byte-wise order of the group
     *  names and then in the order the instances were seen; appends them to `out`. Every mesh a
     *  level uses is appended to `cache` holding one reference that the track drops at clean-up.
     *  Meshes are found relative to `directory`. An instance of a group without levels gets no
     *  node (with a warning); a level whose model is missing is left out (with a warning). */
    void done(Track* track, const std::string& directory, std::vector<irr::scene::IMesh*>& cache,
              std::vector<LODNode*>& out);

    /** Forgets every group and instance. */
    void clear();

    /** The levels of every group by distance (for inspection). */
    const std::map<std::string, std::map<int, LodModel>>& getGroups() const { return m_lod_groups; }
    const std::map<std::string, std::vector<const XMLNode*>>& getInstances() const { return m_lod_instances; }

private:
    std::map<std::string, std::map<int, LodModel>> m_lod_groups;
    std::map<std::string, std::vector<const XMLNode*>> m_lod_instances;
};
