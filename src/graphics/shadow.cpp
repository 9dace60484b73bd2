// Shadow: the simple shadow of a kart, a transparent textured square just above the ground.
#include "graphics/shadow.hpp"

#include "graphics/irr_driver.hpp"

// ----------------------------------------------------------------------------------------------
Shadow::Shadow(irr::video::ITexture* texture, irr::scene::ISceneNode* node, float scale, float x_offset,
               float y_offset)
    : m_parent_kart_node(node)
{
    irr::video::SMaterial m;
    m.setTexture(0, texture);
    // Both faces are drawn, and depth is tested but not written, so the transparent square does
    // not hide things drawn after it.
    m.BackfaceCulling = false;
    m.MaterialType = irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    m.ZWriteEnable = false;
    irr::scene::SMesh* mesh = irr_driver->createQuadMesh(&m, true);
    m_mesh = mesh;
    irr::scene::IMeshBuffer* buffer = m_mesh->getMeshBuffer(0);
    irr::video::S3DVertex* v = (irr::video::S3DVertex*)buffer->getVertices();
    // The "y" offset moves the square along the kart's z axis.
    const float s = scale, x = x_offset, z = y_offset;
    // The height of 0.01 keeps the square from flickering against the ground. With scale 1 and no
    // offsets the corners are (-1, 1), (1, 1), (1, -1) and (-1, -1) in x and z.
    v[0].Pos = irr::core::vector3df(x - s, 0.01f, z + s);
    v[1].Pos = irr::core::vector3df(x + s, 0.01f, z + s);
    v[2].Pos = irr::core::vector3df(x + s, 0.01f, z - s);
    v[3].Pos = irr::core::vector3df(x - s, 0.01f, z - s);
    v[0].TCoords = irr::core::vector2df(0, 0);
    v[1].TCoords = irr::core::vector2df(1, 0);
    v[2].TCoords = irr::core::vector2df(1, 1);
    v[3].TCoords = irr::core::vector2df(0, 1);
    for (int i = 0; i < 4; i++)
        v[i].Normal = irr::core::vector3df(0, 0, 1);
    // The buffer's box comes first because the mesh's box is built from the boxes of its buffers.
    buffer->recalculateBoundingBox();
    mesh->recalculateBoundingBox();

    m_node = irr_driver->addMesh(m_mesh);
    // The node holds its own reference to the mesh, so m_mesh is only borrowed from here on and is
    // valid as long as the node lives.
    m_mesh->drop();
    m_node->setAutomaticCulling(irr::scene::EAC_OFF);
    // Irrlicht's addChild moves the node away from its previous parent, so the vertex positions
    // become relative to the kart.
    if (m_parent_kart_node)
        m_parent_kart_node->addChild(m_node);
}

// ----------------------------------------------------------------------------------------------
Shadow::~Shadow()
{
    if (!m_node)
        return;
    // The parent pointer is used here without a reference of its own, so the kart's node has to
    // outlive the shadow.
    if (m_parent_kart_node)
        m_parent_kart_node->removeChild(m_node);
    else
        m_node->remove();
}

// ----------------------------------------------------------------------------------------------
void Shadow::enableShadow()
{
    if (m_node)
        m_node->setVisible(true);
}

// ----------------------------------------------------------------------------------------------
void Shadow::disableShadow()
{
    if (m_node)
        m_node->setVisible(false);
}
