// Rain: the rain rings, their texture scrolling and the lightning timer.
#include "graphics/rain.hpp"

#include "audio/sfx_base.hpp"
#include "audio/sfx_manager.hpp"
#include "graphics/camera.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/per_camera_node.hpp"
#include "race/world.hpp"
#include "states_screens/race_gui_base.hpp"

#include <cmath>
#include <cstdlib>

namespace
{
// Builds rain from nested textured cylinders and makes it fall by moving texture coordinates while
// the geometry stays put. The constructor creates each ring's mesh, hands it to a node tied to one
// camera and keeps a reference that the destructor gives back. Each update advances the stored
// offsets, writes them into the ring materials' texture matrices and, for the camera with
// lightning, counts down to the next flash. Ring indices are array positions, so they must lie
// between 0 and RAIN_RING_COUNT - 1.
const float RAIN_RADIUS[Rain::RAIN_RING_COUNT] = {1.0f, 3.0f, 6.0f, 12.0f, 24.0f};
// The rings are 35 units high, so 8 repeats make one texture 4.375 units tall on the nearest ring,
// and 4 repeats make it 8.75 on the outer two.
const float TEXTURE_Y_REPEAT[Rain::RAIN_RING_COUNT] = {8.0f, 7.0f, 6.0f, 4.0f, 4.0f};
const float TEXTURE_X_FACTOR[Rain::RAIN_RING_COUNT] = {2.0f, 2.5f, 3.5f, 5.0f, 8.0f};
/** The rings reach from below the road to well above the camera. */
const float RAIN_TOP = 25.0f;
const float RAIN_BOTTOM = -10.0f;
/** Texture coordinates scrolled per second along each axis. */
const float RAIN_SPEED_X = 0.0f;
// One repeat passes in 0.4 seconds. V grows upwards, so a rising offset moves the pattern down.
const float RAIN_SPEED_Y = 2.5f;
/** Seconds between two flashes: 0 to 34 for the first, then 35 to 69. */
const int LIGHTNING_SPREAD = 35;
} // namespace

float Rain::ringRadius(int ring)
{
    return RAIN_RADIUS[ring];
}

float Rain::ringRepeats(int ring)
{
    return TEXTURE_Y_REPEAT[ring];
}

float Rain::ringWidthFactor(int ring)
{
    return TEXTURE_X_FACTOR[ring];
}

Rain::Rain(Camera* camera, irr::scene::ISceneNode* parent)
{
    // With several cameras, only the one with index 0 flashes and thunders, so the effects are not
    // doubled.
    m_lightning = camera->getIndex() == 0;
    if (m_lightning && sfx_manager)
        m_thunder_sound = sfx_manager->createSoundSource("thunder");

    Material* material =
        material_manager
            ? material_manager->getMaterial("rain.png", /*is_full_path*/ false, /*make_permanent*/ false,
                                            /*complain_if_not_found*/ true, /*strip_path*/ true)
            : nullptr;

    // A draw of 0 makes the first update with a positive dt flash at once.
    m_next_lightning = float(rand() % LIGHTNING_SPREAD);

    for (int i = 0; i < RAIN_RING_COUNT; i++)
    {
        // Staggered starting offsets (0, 0.2, 0.4, 0.6, 0.8) keep the rings from scrolling in
        // step.
        m_x[i] = m_y[i] = float(i) / float(RAIN_RING_COUNT);

        irr::scene::SMeshBuffer* buffer = new irr::scene::SMeshBuffer();
        if (material)
        {
            buffer->Material.setTexture(0, material->getTexture());
            material->setMaterialProperties(&buffer->Material, nullptr);
        }
        // Set after the material's own properties so that these values win. Without depth writes,
        // a near ring does not hide the rings behind it.
        buffer->Material.ZWriteEnable = false;
        // The camera looks at the rings from inside, and the two triangles of each quad below wind
        // in opposite directions, so culling would lose half of them.
        buffer->Material.BackfaceCulling = false;

        // The strip runs twice around the circle, so the texture wraps over itself.
        const irr::video::SColor white(255, 255, 255, 255);
        const irr::core::vector3df no_normal(0.0f, 0.0f, 0.0f);
        for (int j = 0; j <= 16; j++)
        {
            const float angle = float(j) * irr::core::PI / 4.0f;
            const float x = RAIN_RADIUS[i] * std::cos(angle);
            const float z = RAIN_RADIUS[i] * std::sin(angle);
            // One turn is 8 steps and adds the ring's factor to u. On ring 1 that is 2.5, so the
            // second lap lies half a texture away from the first.
            const float u = float(j) * TEXTURE_X_FACTOR[i] / 8.0f + float(i) / 3.0f;
            buffer->Vertices.push_back(irr::video::S3DVertex(irr::core::vector3df(x, RAIN_TOP, z), no_normal,
                                                             white,
                                                             irr::core::vector2df(u, TEXTURE_Y_REPEAT[i])));
            buffer->Vertices.push_back(irr::video::S3DVertex(
                irr::core::vector3df(x, RAIN_BOTTOM, z), no_normal, white, irr::core::vector2df(u, 0.0f)));
            if (j == 0)
                continue;
            // Each column adds a top and a bottom vertex. For j = 1, top is 2 and the triangles
            // are 0-1-2 and 1-2-3, joining columns 0 and 1.
            const irr::u16 top = irr::u16(2 * j);
            buffer->Indices.push_back(irr::u16(top - 2));
            buffer->Indices.push_back(irr::u16(top - 1));
            buffer->Indices.push_back(top);
            buffer->Indices.push_back(irr::u16(top - 1));
            buffer->Indices.push_back(top);
            buffer->Indices.push_back(irr::u16(top + 1));
        }
        // The mesh's box is built from its buffers' boxes, so this one must be computed first.
        buffer->recalculateBoundingBox();

        irr::scene::SMesh* mesh = new irr::scene::SMesh();
        mesh->addMeshBuffer(buffer);
        mesh->recalculateBoundingBox();

        m_node[i] = static_cast<PerCameraNode*>(
            irr_driver->addPerCameraMesh(mesh, camera->getCameraSceneNode(), parent));
        m_node[i]->grab();
        m_node[i]->setAutomaticCulling(irr::scene::EAC_OFF);

        // Gives up the references from the two `new` calls; the mesh holds its own on the buffer.
        mesh->drop();
        buffer->drop();
    }
}

Rain::~Rain()
{
    for (int i = 0; i < RAIN_RING_COUNT; i++)
    {
        if (!m_node[i])
            continue;
        // Out of the scene first while our reference keeps the node alive: when the scene was
        // cleared already, ours is the last one and the drop deletes the node.
        if (irr_driver)
            irr_driver->removeNode(m_node[i]);
        m_node[i]->drop();
        m_node[i] = nullptr;
    }
    if (m_lightning && m_thunder_sound && sfx_manager)
        sfx_manager->deleteSFX(m_thunder_sound);
}

void Rain::update(float dt)
{
    for (int i = 0; i < RAIN_RING_COUNT; i++)
    {
        m_x[i] += RAIN_SPEED_X * dt;
        m_y[i] += RAIN_SPEED_Y * dt;
        if (m_x[i] > 1.0f)
            m_x[i] = std::fmod(m_x[i], 1.0f);
        // The texture repeats every whole unit, so wrapping 1.02 to 0.02 does not show, and the
        // offset stays small enough to remain precise.
        if (m_y[i] > 1.0f)
            m_y[i] = std::fmod(m_y[i], 1.0f);

        irr::scene::ISceneNode* mesh_node = m_node[i]->getNode();
        if (!mesh_node || mesh_node->getMaterialCount() == 0)
            continue;
        // getTextureMatrix gives the identity to a layer that has no matrix yet.
        irr::core::matrix4& matrix = mesh_node->getMaterial(0).getTextureMatrix(0);
        matrix.setTextureTranslate(m_x[i], m_y[i]);
    }

    if (!m_lightning)
        return;
    m_next_lightning -= dt;
    if (m_next_lightning < 0.0f)
    {
        // Without a race display the flash is left out, but the thunder and the timer carry on.
        if (World::m_world && World::m_world->getRaceGUI())
            World::m_world->getRaceGUI()->doLightning();
        if (m_thunder_sound)
            m_thunder_sound->play();
        // Replaces the timer instead of adding to it, so a long dt gives one flash, not several.
        m_next_lightning = float(LIGHTNING_SPREAD + rand() % LIGHTNING_SPREAD);
    }
}

void Rain::setPosition(const irr::core::vector3df& position)
{
    for (int i = 0; i < RAIN_RING_COUNT; i++)
    {
        if (m_node[i] && m_node[i]->getNode())
            m_node[i]->getNode()->setPosition(position);
    }
}

void Rain::setCamera(irr::scene::ICameraSceneNode* camera)
{
    for (int i = 0; i < RAIN_RING_COUNT; i++)
    {
        if (m_node[i])
            m_node[i]->setCamera(camera);
    }
}
