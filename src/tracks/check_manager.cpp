// CheckManager: creating check structures from the scene file, binding the ids they name, and the lap line.
#include "tracks/check_manager.hpp"

#include "io/xml_node.hpp"
#include "tracks/ambient_light_sphere.hpp"
#include "tracks/check_cannon.hpp"
#include "tracks/check_goal.hpp"
#include "tracks/check_lap.hpp"
#include "tracks/check_line.hpp"
#include "tracks/quad_graph.hpp"
#include "utils/log.hpp"

#include <cstdio>
#include <stdexcept>

// Builds a track's check structures from the scene file, links them by the ids they name, and then
// passes updates and resets on to them. load() works in two passes: the first creates the
// structures and notes which element made which, the second translates ids into list positions.
// Structures reach one another through the static manager pointer that the constructor sets, so a
// manager must exist before a trigger can change another structure. The two queries at the end
// search the same list in index order.
CheckManager* CheckManager::m_check_manager = nullptr;

CheckManager::CheckManager()
{
    m_check_manager = this;
}

CheckManager::~CheckManager()
{
    m_all_checks.deleteAll();
    // A newer manager may have taken the pointer over, and it must then stay registered.
    if (m_check_manager == this)
        m_check_manager = nullptr;
}

void CheckManager::load(const XMLNode& node)
{
    const std::string& filename = node.getFilename();
    m_filename = filename;
    // Element position -> structure index: a skipped element makes no structure, and the ids in
    // the file name elements, so the structures after it must still be found under their ids.
    std::vector<int> element_to_index(node.getNumNodes(), -1);
    for (unsigned int i = 0; i < node.getNumNodes(); i++)
    {
        const XMLNode* check = node.getNode(i);
        const std::string& type = check->getName();
        // The size before the push is the position the structure will get. For a check-line, an
        // unknown element and a goal, the indices are 0 and 1 and the map becomes 0, -1, 1.
        const unsigned int index = m_all_checks.size();
        CheckStructure* cs = nullptr;
        if (type == "check-line")
            cs = new CheckLine(*check, index);
        else if (type == "check-lap")
            cs = new CheckLap(*check, index);
        else if (type == "cannon")
            cs = new CheckCannon(*check, index);
        else if (type == "goal")
            cs = new CheckGoal(*check, index);
        else if (type == "check-sphere")
            cs = new AmbientLightSphere(*check, index);
        else
        {
            printf("Unknown check structure '%s' - ignored.\n", type.c_str());
            continue;
        }
        m_all_checks.push_back(cs);
        element_to_index[i] = (int)index;
    }

    const bool reverse = QuadGraph::m_quad_graph && QuadGraph::m_quad_graph->isReverse();
    // Binding waits for a second pass because an id may name an element further down the file.
    for (unsigned int i = 0; i < node.getNumNodes(); i++)
    {
        if (element_to_index[i] < 0)
            continue;
        const XMLNode* check = node.getNode(i);
        CheckStructure* cs = m_all_checks[element_to_index[i]];
        cs->bindSameGroup(element_to_index, filename);
        std::vector<int> ids;
        check->get("other-ids", &ids);
        if (ids.empty())
            check->get("other-id", &ids);
        for (int id : ids)
        {
            // The range tests come first, since they guard the lookup in the map.
            if (id < 0 || id >= (int)element_to_index.size() || element_to_index[id] < 0)
            {
                Log::warn("CheckManager",
                          "Check structure %u in '%s' names %d in 'other-ids', which is no check structure - "
                          "ignored.",
                          cs->getIndex(), filename.c_str(), id);
                continue;
            }
            // Driven in reverse, the course runs the other way: B activating A replaces A
            // activating B.
            if (reverse)
                m_all_checks[element_to_index[id]]->addSuccessor(cs->getIndex());
            else
                cs->addSuccessor((unsigned int)element_to_index[id]);
        }
    }
}

void CheckManager::update(float dt)
{
    // List order matters: under the base class's update(), a structure switched on by a trigger is
    // tested in the same pass if it comes later in the list, and in the next pass if it comes
    // earlier.
    for (unsigned int i = 0; i < m_all_checks.size(); i++)
        m_all_checks[i]->update(dt);
}

void CheckManager::reset(const Track& track)
{
    for (unsigned int i = 0; i < m_all_checks.size(); i++)
        m_all_checks[i]->reset(track);
}

int CheckManager::getLapLineIndex() const
{
    for (unsigned int i = 0; i < m_all_checks.size(); i++)
        if (dynamic_cast<CheckLap*>(m_all_checks[i]))
            return (int)i;
    fprintf(stderr, "No check-lap structure found! This can cause incorrect kart\n");
    fprintf(stderr, "ranking when crossing the line, but can otherwise be ignored.\n");
    // The first search goes by class, this one by kind, so a check-line of kind 'lap' can serve as
    // the lap line.
    for (unsigned int i = 0; i < m_all_checks.size(); i++)
        if (m_all_checks[i]->getType() == CheckStructure::CHECK_LAP)
            return (int)i;
    fprintf(stderr, "Error, no kind of lap line for track found, aborting.\n");
    throw std::runtime_error("The checks in '" + m_filename +
                             "' have no lap line: neither a 'check-lap' nor a structure of kind 'lap'.");
}

int CheckManager::getChecklineTriggering(const Vec3& from, const Vec3& to) const
{
    for (unsigned int i = 0; i < m_all_checks.size(); i++)
    {
        if (dynamic_cast<CheckLap*>(m_all_checks[i]))
            continue;
        // The test runs as kart 0 and does not ask whether the structure is active. CheckSphere's
        // test, for one, also stores its result for that kart.
        if (m_all_checks[i]->isTriggered(from, to, 0))
            return (int)i;
    }
    return -1;
}
