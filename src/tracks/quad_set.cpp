// QuadSet: reads the quad file, with checked corner references, into the set of driveline quads.
#include "tracks/quad_set.hpp"

#include "io/file_manager.hpp"
#include "io/xml_node.hpp"

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

// Turns the XML of a quad file into an ordered list of quads and a box around their corners. The
// init that takes only a file name parses the file and hands the tree to the other init, which has
// getPoint read four corners per "quad" element and then appends the quad. That order matters,
// because a corner may be written as "Q:C", which getPoint looks up among the quads appended so
// far. A missing file or wrong root prints an error and returns, while a broken corner throws;
// quads appended before the throw stay owned by the set.
QuadSet* QuadSet::m_quad_set = nullptr;

namespace
{
/** A decimal number of at most nine digits (so it cannot overflow), nothing else; -1 otherwise. */
long parseIndex(const std::string& text)
{
    if (text.empty() || text.size() > 9)
        return -1;
    long value = 0;
    for (char c : text)
    {
        // Signs and blanks are refused too, so "-1" or " 3" gives -1 and no accepted text can
        // produce a negative value.
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isFinite(const Vec3& v)
{
    return std::isfinite(v.getX()) && std::isfinite(v.getY()) && std::isfinite(v.getZ());
}
} // namespace

QuadSet::QuadSet() : m_min(99999.0f), m_max(-99999.0f)
{
    m_quad_set = this;
}

QuadSet::~QuadSet()
{
    m_all_quads.deleteAll();
    if (m_quad_set == this)
        m_quad_set = nullptr;
}

void QuadSet::init(const std::string& filename)
{
    // Reset here as well, so that the early return for a missing file leaves the box inverted, the
    // mark of no corners read.
    m_min = Vec3(99999.0f);
    m_max = Vec3(-99999.0f);
    std::unique_ptr<XMLNode> xml(file_manager->createXMLTree(filename));
    if (!xml)
    {
        fprintf(stderr, "[QuadSet::load] ERROR : QuadSet '%s' not found.\n", filename.c_str());
        return;
    }
    init(xml.get(), filename);
}

void QuadSet::init(const XMLNode* xml, const std::string& filename)
{
    m_filename = filename;
    m_min = Vec3(99999.0f);
    m_max = Vec3(-99999.0f);
    if (xml->getName() != "quads")
    {
        fprintf(stderr, "[QuadSet::load] ERROR : QuadSet '%s' not found.\n", filename.c_str());
        return;
    }
    for (unsigned int i = 0; i < xml->getNumNodes(); i++)
    {
        const XMLNode* node = xml->getNode(i);
        // A skipped element does not use up an index: the Q of a reference counts "quad" elements
        // only.
        if (node->getName() != "quad")
        {
            printf("[QuadSet::load] WARNING: Unsupported node type '%s' found in '%s' - ignored.\n",
                   node->getName().c_str(), filename.c_str());
            continue;
        }
        Vec3 p[4];
        getPoint(node, "p0", &p[0]);
        getPoint(node, "p1", &p[1]);
        getPoint(node, "p2", &p[2]);
        getPoint(node, "p3", &p[3]);
        bool invisible = false;
        node->get("invisible", &invisible);
        bool ai_ignore = false;
        node->get("ai-ignore", &ai_ignore);
        m_all_quads.push_back(new Quad(p[0], p[1], p[2], p[3], invisible, ai_ignore));
        for (const Vec3& corner : p)
        {
            m_min.setMin(corner);
            m_max.setMax(corner);
        }
    }
}

void QuadSet::getPoint(const XMLNode* xml, const std::string& name, Vec3* result) const
{
    const std::string where = "quad file '" + m_filename + "', quad " + std::to_string(m_all_quads.size()) +
                              ", corner '" + name + "'";
    std::string text;
    if (!xml->get(name, &text))
        throw std::runtime_error(where + ": the corner is missing.");
    const size_t colon = text.find(':');
    // A text with a leading colon, such as ":3", is not taken as a reference and goes to the
    // number reading below.
    if (colon != std::string::npos && colon > 0)
    {
        // A reference "quad:corner" to a quad read before this one.
        const std::string second = text.substr(colon + 1);
        const long quad = parseIndex(text.substr(0, colon));
        const long corner = parseIndex(second);
        if (quad < 0 || corner < 0 || second.find(':') != std::string::npos)
            throw std::runtime_error(where + ": malformed corner reference '" + text + "'.");
        // While quad 5 is being read the list holds 5 quads, so "4:0" is accepted and "5:0", the
        // quad itself, is refused.
        if (quad >= (long)m_all_quads.size())
            throw std::runtime_error(where + ": reference '" + text + "' names a quad that is not read yet.");
        if (corner > 3)
            throw std::runtime_error(where + ": reference '" + text + "' names a corner outside 0 to 3.");
        *result = (*m_all_quads[(int)quad])[(int)corner];
        return;
    }
    Vec3 point;
    if (!xml->get(name, &point) || !isFinite(point))
        throw std::runtime_error(where + ": '" + text + "' is not three finite numbers.");
    *result = point;
}
