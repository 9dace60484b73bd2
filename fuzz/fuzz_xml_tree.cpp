// Fuzz target: builds an element tree from arbitrary bytes, as files are read, and runs the typed reads.
#include "fuzz/fuzz_engine_files.hpp"
#include "fuzz/fuzz_target.hpp"

#include "io/xml_cut_short.hpp"
#include "io/xml_input.hpp"
#include "io/xml_node.hpp"
#include "utils/interpolation_array.hpp"
#include "utils/vec3.hpp"

#include <irrlicht.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
void readEverything(const XMLNode* node)
{
    static const char* const names[] = {"a", "b", "v", "x", "y", "z", "h", "p", "r"};
    for (const char* name : names)
    {
        std::string s;
        irr::core::stringw w;
        bool b = false;
        int i = 0;
        unsigned int u = 0;
        long long ll = 0;
        float f = 0;
        irr::core::vector2df v2;
        irr::core::vector3df v3;
        Vec3 vec;
        irr::video::SColor colour;
        irr::video::SColorf colourf;
        std::vector<std::string> vs;
        std::vector<float> vf;
        std::vector<int> vi;
        InterpolationArray ia;
        node->get(name, &s);
        node->get(name, &w);
        node->get(name, &b);
        node->get(name, &i);
        node->get(name, &u);
        node->get(name, &ll);
        node->get(name, &f);
        node->get(name, &v2);
        node->get(name, &v3);
        node->get(name, &vec);
        node->get(name, &colour);
        node->get(name, &colourf);
        node->get(name, &vs);
        node->get(name, &vf);
        node->get(name, &vi);
        try
        {
            node->get(name, &ia);
        }
        catch (const std::runtime_error&)
        {
            // A malformed pair is reported to the caller this way.
        }
    }
    irr::core::vector3df v;
    Vec3 vec;
    node->getXYZ(&v);
    node->getHPR(&vec);
    node->get(&v);
    node->getNode(node->getName());
    for (unsigned int i = 0; i < node->getNumNodes(); i++)
        readEverything(node->getNode(i));
}
} // namespace

QUAVARO_FUZZ_TARGET(xml_tree)
{
    irr::io::IFileSystem* file_system = FuzzTargets::engineFileSystem();
    // The engine only reads the buffer.
    irr::io::IReadFile* file =
        file_system->createMemoryReadFile(const_cast<uint8_t*>(data), (irr::s32)size, "fuzz.xml", false);
    if (!file)
        return 0;
    irr::io::IXMLReader* reader = XMLInput::createReader(file_system, file);
    file->drop();
    if (!reader)
        return 0;
    try
    {
        XMLNode root(reader, "fuzz.xml");
        readEverything(&root);
    }
    catch (const XMLCutShort&)
    {
        // A document that ends inside an element is refused as a whole: an expected outcome.
    }
    reader->drop();
    return 0;
}
