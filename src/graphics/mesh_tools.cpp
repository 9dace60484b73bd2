// MeshTools: the bounding box of a mesh from its indexed vertices.
#include "graphics/mesh_tools.hpp"

#include "utils/vec3.hpp"

#include <cstdio>

namespace MeshTools
{
void minMax3D(irr::scene::IMesh* mesh, Vec3* min, Vec3* max)
{
    // The box starts inside out, so that the first vertex sets both corners: a lone vertex at (1,
    // 2, 3) ends up as min and max alike.
    Vec3 lo(999999.9f, 999999.9f, 999999.9f);
    Vec3 hi(-999999.9f, -999999.9f, -999999.9f);
    for (irr::u32 i = 0; i < mesh->getMeshBufferCount(); i++)
    {
        irr::scene::IMeshBuffer* mb = mesh->getMeshBuffer(i);
        const irr::video::E_VERTEX_TYPE type = mb->getVertexType();
        if (type != irr::video::EVT_STANDARD && type != irr::video::EVT_2TCOORDS)
        {
            std::fprintf(stderr, "Tools::minMax3D: Ignoring type '%d'!\n", int(type));
            continue;
        }
        const irr::u32 vertex_count = mb->getVertexCount();
        const irr::u32 index_count = mb->getIndexCount();
        if (mb->getIndexType() == irr::video::EIT_16BIT)
        {
            const irr::u16* indices = mb->getIndices();
            // Going by the indices rather than the vertices leaves out a vertex that no triangle
            // uses. One that is named several times is merely compared again.
            for (irr::u32 j = 0; j < index_count; j++)
            {
                // An index past the vertices (a broken mesh) is not read.
                if (indices[j] >= vertex_count)
                    continue;
                const Vec3 p(mb->getPosition(indices[j]));
                lo.setMin(p);
                hi.setMax(p);
            }
        }
        else
        {
            // The engine hands out 16-bit pointers whatever the index type, so 32-bit indices need
            // the cast. Read as 16-bit values, index 70000 would fall apart into 4464 and 1 on a
            // little-endian machine.
            const irr::u32* indices = reinterpret_cast<const irr::u32*>(mb->getIndices());
            for (irr::u32 j = 0; j < index_count; j++)
            {
                if (indices[j] >= vertex_count)
                    continue;
                const Vec3 p(mb->getPosition(indices[j]));
                lo.setMin(p);
                hi.setMax(p);
            }
        }
    }
    *min = lo;
    *max = hi;
}
} // namespace MeshTools
