// SlipStream: drafting behind another kart, its funnel on screen and the speed bonus it gives.
#include "graphics/slip_stream.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material.hpp"
#include "graphics/material_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/kart_properties.hpp"
#include "karts/max_speed.hpp"
#include "race/world.hpp"
#include "tracks/quad.hpp"
#include "tracks/track.hpp"

#include <algorithm>
#include <cmath>

using namespace irr;

namespace
{
/** An angle in degrees brought into [0, 360). */
float wrapDegrees(float a)
{
    // fmod keeps the sign of its argument, so -90 stays -90 and the next line turns it into 270,
    // while 450 becomes 90.
    a = std::fmod(a, 360.0f);
    return a < 0.0f ? a + 360.0f : a;
}

/** The height the funnel is drawn at: just above the terrain under the kart (at the kart itself
 *  when there is no terrain below it). */
float funnelHeight(const AbstractKart* kart, float node_y)
{
    const float hot = kart->getHoT();
    return hot == Track::NOHIT ? node_y : hot + 0.2f;
}

// Prefers the position of the kart's scene node, so that the funnel joins the karts where they are
// drawn, and uses the kart's own coordinates when it has no node.
core::vector3df nodePosition(const AbstractKart* kart)
{
    return kart->getNode() ? kart->getNode()->getPosition() : kart->getXYZ().toIrrVector();
}
} // namespace

// ----------------------------------------------------------------------------------------------
SlipStream::SlipStream(AbstractKart* kart) : MovingTexture(0.0f, 0.0f), m_kart(kart)
{
    video::SMaterial m;
    Material* material = material_manager
                             ? material_manager->getMaterial("slipstream.png", false, false, true, true)
                             : nullptr;
    if (material)
        m.setTexture(0, material->getTexture());
    // The funnel is an open tube, so its inner and outer faces can both come into view.
    m.BackfaceCulling = false;
    // With additive blending black adds nothing, which lets setIntensity dim the funnel through
    // the vertex colours alone.
    m.MaterialType = video::EMT_TRANSPARENT_ADD_COLOR;
    m.ColorMaterial = video::ECM_DIFFUSE_AND_AMBIENT;

    // createMesh also sets m_length, which setIntensity needs to stretch the funnel.
    m_mesh = createMesh(m);
    if (irr_driver)
    {
        m_node = irr_driver->addMesh(m_mesh);
        m_node->setPosition(core::vector3df(0.0f, 2.5f, m_kart->getKartLength()));
        m_node->setVisible(false);
        // getTextureMatrix makes an identity matrix when the layer has none.
        m_matrix = &m_node->getMaterial(0).getTextureMatrix(0);
    }
    // The node holds the mesh from now on (without a scene the mesh is only kept for its colours).
    if (m_node)
        m_mesh->drop();

    m_slipstream_time = 0.0f;

    const KartProperties* kp = m_kart->getKartProperties();
    const float kl = m_kart->getKartLength(), kw = m_kart->getKartWidth();
    const float sl = kp ? kp->getSlipstreamLength() : 0.0f;
    const float sw = kp ? kp->getSlipstreamWidth() : 0.0f;
    // A trapezoid behind the kart, whose front is towards +Z: as wide as the kart at its rear, as
    // wide as the slipstream at the far end. For a kart 2 long and 1 wide with a slipstream 10
    // long and 3 wide, the corners in x and z are (-0.5, -1), (-1.5, -11), (1.5, -11) and (0.5,
    // -1).
    const Vec3 p[4] = {Vec3(-0.5f * kw, 0.0f, -0.5f * kl), Vec3(-0.5f * sw, 0.0f, -0.5f * kl - sl),
                       Vec3(0.5f * sw, 0.0f, -0.5f * kl - sl), Vec3(0.5f * kw, 0.0f, -0.5f * kl)};
    // The original keeps the kart's own coordinates, and update transforms it into the second
    // quad; moving a single quad in place would pile up the transforms of all frames.
    m_slipstream_original_quad = new Quad(p[0], p[1], p[2], p[3]);
    m_slipstream_quad = new Quad(p[0], p[1], p[2], p[3]);

    // The debug mesh is made only here, so switching the setting on later leaves setDebugColor
    // with nothing to colour.
    if (UserConfigParams::m_slipstream_debug && irr_driver)
    {
        video::SMaterial dm;
        dm.MaterialType = video::EMT_TRANSPARENT_ADD_COLOR;
        dm.BackfaceCulling = false;
        dm.Lighting = false;
        scene::SMesh* mesh = irr_driver->createQuadMesh(&dm, true);
        m_debug_mesh = mesh;
        scene::IMeshBuffer* buffer = m_debug_mesh->getMeshBuffer(0);
        video::S3DVertex* v = (video::S3DVertex*)buffer->getVertices();
        for (int i = 0; i < 4; i++)
        {
            v[i].Pos = p[i].toIrrVector();
            v[i].Color = video::SColor(128, 255, 0, 0);
        }
        // The corners were set by hand, so the boxes are stale; the buffer's comes first because
        // the mesh's is built from it.
        buffer->recalculateBoundingBox();
        mesh->recalculateBoundingBox();
        // As a child of the kart's node the quad follows the kart, so its corners can stay in kart
        // coordinates.
        m_debug_node = irr_driver->addMesh(m_debug_mesh, m_kart->getNode());
        // This extra reference keeps the pointer valid even if the kart's node goes first and
        // releases its children; the destructor drops it.
        m_debug_node->grab();
    }
}

// ----------------------------------------------------------------------------------------------
SlipStream::~SlipStream()
{
    // The texture matrix belongs to the node's material.
    m_matrix = nullptr;
    // The constructor gave up its mesh reference once a node held the mesh; without a node that
    // reference is still ours to drop.
    if (m_node)
        irr_driver->removeNode(m_node);
    else
        m_mesh->drop();
    if (m_debug_node)
    {
        m_debug_node->remove();
        m_debug_node->drop();
    }
    if (m_debug_mesh)
        m_debug_mesh->drop();
    delete m_slipstream_original_quad;
    delete m_slipstream_quad;
}

// ----------------------------------------------------------------------------------------------
scene::IMesh* SlipStream::createMesh(const video::SMaterial& material)
{
    // Three rings along +Z, narrowing from radius 1.5 to 0.5, so the narrow end points to the kart
    // in front once setIntensity has turned the node.
    const float radius[3] = {1.5f, 1.0f, 0.5f};
    const float distance[3] = {2.0f, 6.0f, 10.0f};
    // Only the middle ring is bright, so the funnel fades out towards both ends.
    const int colour[3] = {0, 255, 0};
    const int per_ring = 15;

    scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
    buffer->Material = material;
    for (int i = 0; i < 3; i++)
    {
        const float odd = (float)(i % 2);
        for (int j = 0; j < per_ring; j++)
        {
            // Angle 0 points straight down, which puts the open segment at the underside. The
            // middle ring is turned by half a step, 12 of 24 degrees, so its vertices sit between
            // those of its neighbours.
            const float a = (j + 0.5f * odd) * 2.0f * core::PI / per_ring;
            video::S3DVertex v;
            v.Pos = core::vector3df(radius[i] * std::sin(a), -radius[i] * std::cos(a), distance[i]);
            v.Normal = core::vector3df(0, 0, 0);
            // Alpha keeps the ring's full brightness for good; setIntensity computes red, green
            // and blue from it.
            v.Color = video::SColor(colour[i], colour[i], colour[i], colour[i]);
            v.TCoords = core::vector2df((distance[i] - distance[0]) / (distance[2] - distance[0]),
                                        (float)j / (per_ring - 1) + odd / 30.0f);
            buffer->Vertices.push_back(v);
        }
    }
    // Quads between neighbouring rings; the segment between vertex 14 and 0 stays open.
    for (int k = 0; k < 2; k++)
    {
        const int f = per_ring * k, n = per_ring * (k + 1);
        for (int j = 0; j < per_ring - 1; j++)
        {
            // Two triangles per quad: for k = 0 and j = 0 they are 0, 15, 1 and 1, 15, 16. The
            // largest index is 44, so u16 is ample.
            for (int idx : {f + j, n + j, f + j + 1, f + j + 1, n + j, n + j + 1})
                buffer->Indices.push_back((u16)idx);
        }
    }
    buffer->recalculateBoundingBox();
    m_length = distance[2] - distance[0];

    scene::SMesh* mesh = new scene::SMesh();
    mesh->addMeshBuffer(buffer);
    mesh->recalculateBoundingBox();
    // The mesh holds its own reference by now, so it becomes the buffer's only owner.
    buffer->drop();
    return mesh;
}

// ----------------------------------------------------------------------------------------------
void SlipStream::reset()
{
    m_slipstream_mode = SS_NONE;
    m_slipstream_time = 0.0f;
    m_kart->increaseMaxSpeed(MaxSpeed::SPEED_UP_SLIPSTREAM, 0.0f, 0.0f, 0.0f, 0.0f);
}

// ----------------------------------------------------------------------------------------------
bool SlipStream::isSlipstreamReady() const
{
    const KartProperties* kp = m_kart->getKartProperties();
    // The comparison is strict: update sets the time to exactly the collect time when the use
    // phase starts, so that phase does not count as ready.
    return kp && m_slipstream_time > kp->getSlipstreamCollectTime();
}

// ----------------------------------------------------------------------------------------------
void SlipStream::updateSlipstreamPower()
{
    // update calls this each time it runs fully, which keeps renewing the increase during the use
    // phase; after the last renewal it runs out by its own duration and fade-out time.
    if (m_slipstream_mode != SS_USE)
        return;
    setIntensity(0.0f, nullptr);
    const KartProperties* kp = m_kart->getKartProperties();
    m_kart->increaseMaxSpeed(MaxSpeed::SPEED_UP_SLIPSTREAM, kp->getSlipstreamMaxSpeedIncrease(),
                             kp->getSlipstreamAddPower(), kp->getSlipstreamDuration(),
                             kp->getSlipstreamFadeOutTime());
}

// ----------------------------------------------------------------------------------------------
void SlipStream::setDebugColor(const video::SColor& color)
{
    if (!m_debug_node || !m_debug_mesh)
        return;
    scene::IMeshBuffer* buffer = m_debug_mesh->getMeshBuffer(0);
    video::S3DVertex* v = (video::S3DVertex*)buffer->getVertices();
    for (int i = 0; i < 4; i++)
        v[i].Color = color;
    // Without this a copy of the vertices in a hardware buffer would keep the old colours.
    buffer->setDirty(scene::EBT_VERTEX);
}

// ----------------------------------------------------------------------------------------------
void SlipStream::setIntensity(float f, const AbstractKart* target)
{
    if (!m_node)
        return;
    if (!target)
    {
        m_node->setVisible(false);
        return;
    }
    m_node->setVisible(true);

    core::vector3df own = nodePosition(m_kart);
    own.Y = funnelHeight(m_kart, own.Y);
    m_node->setPosition(own);

    core::vector3df other = nodePosition(target);
    other.Y = funnelHeight(target, other.Y);
    const core::vector3df d = other - own;

    // Yaw is measured from +Z towards +X: a target straight ahead in Z gives 0, one at +X gives 90
    // and one at -X gives -90, wrapped to 270.
    const float y_angle = wrapDegrees(std::atan2(d.X, d.Z) * core::RADTODEG);
    // The arc tangent gives the angle from the vertical, so subtracting 90 makes a level target 0.
    // A target 10 away and 10 higher gives 45 - 90 = -45, wrapped to 315, which tips the funnel
    // upwards.
    const float x_angle =
        wrapDegrees(std::atan2(std::sqrt(d.X * d.X + d.Z * d.Z), d.Y) * core::RADTODEG - 90.0f);
    m_node->setRotation(core::vector3df(x_angle, y_angle, 0.0f));
    // Only the length is stretched, the radii stay: for karts 16 apart the 8 long mesh gets a Z
    // scale of 2.
    m_node->setScale(core::vector3df(1.0f, 1.0f, m_length > 0.0f ? d.getLength() / m_length : 1.0f));
    m_node->setVisible(f != 0.0f);

    // The texture scrolls at f per second.
    m_dx = f;
    m_dy = 0.0f;

    // With the additive material the funnel brightens as f grows.
    const int a = std::min((int)std::floor(255.0f * f), 255);
    for (u32 b = 0; b < m_mesh->getMeshBufferCount(); b++)
    {
        scene::IMeshBuffer* buffer = m_mesh->getMeshBuffer(b);
        video::S3DVertex* v = (video::S3DVertex*)buffer->getVertices();
        for (u32 i = 0; i < buffer->getVertexCount(); i++)
        {
            const u32 alpha = v[i].Color.getAlpha();
            // Starting from alpha rather than the current colour keeps repeated calls from
            // darkening the funnel step by step. At f = 0.5, a is 127, so the middle ring gets 127
            // and the outer ones 0. The test for a <= 0 comes first because a negative value would
            // wrap in the unsigned product.
            const u32 c = a <= 0 ? 0 : (u32)(a * alpha / 255);
            v[i].Color.set(alpha, c, c, c);
        }
        buffer->setDirty(scene::EBT_VERTEX);
    }
}

// ----------------------------------------------------------------------------------------------
void SlipStream::update(float dt)
{
    const Controller* controller = m_kart->getController();
    if (controller && controller->disableSlipstreamBonus())
        return;

    MovingTexture::update(dt);

    // The search below reads the other karts' quads as their own last update left them, so this
    // must be done before other karts test against this one.
    m_slipstream_original_quad->transform(m_kart->getTrans(), m_slipstream_quad);

    // The countdown comes before updateSlipstreamPower, so a use phase that ends in this frame is
    // not renewed once more.
    if (m_slipstream_mode == SS_USE)
    {
        m_slipstream_time -= dt;
        if (m_slipstream_time < 0.0f)
            m_slipstream_mode = SS_NONE;
    }
    updateSlipstreamPower();

    const KartProperties* kp = m_kart->getKartProperties();
    const float min_speed = kp->getSlipstreamMinSpeed();
    const float collect_time = kp->getSlipstreamCollectTime();
    const bool is_player = controller && controller->isPlayerController();

    // Driving too slowly forfeits a collected bonus, since the use phase can only start from
    // SS_COLLECT. The leftover time does no harm to the next collecting, which starts at dt after
    // SS_NONE.
    if (m_kart->getSpeed() < min_speed)
    {
        setIntensity(0.0f, nullptr);
        m_slipstream_mode = SS_NONE;
        if (UserConfigParams::m_slipstream_debug)
            setDebugColor(video::SColor(255, 0, 0, 0));
        return;
    }

    bool found = false;
    World* world = World::m_world;
    const unsigned int num_karts = world ? world->getNumKarts() : 0;
    for (unsigned int i = 0; i < num_karts; i++)
    {
        // The member doubles as the loop variable: after the break it still points to the kart
        // that was found, which setIntensity needs below.
        m_target_kart = world->getKart(i);
        if (m_target_kart == m_kart || m_target_kart->getKartAnimation() || m_target_kart->isEliminated())
            continue;
        SlipStream* target_stream = const_cast<AbstractKart*>(m_target_kart)->getSlipstream();
        const bool debug = UserConfigParams::m_slipstream_debug && is_player && target_stream;

        // Keeps out karts on another level of the track, such as a bridge, because the distance
        // test below looks at x and z only.
        if (std::fabs(m_kart->getXYZ().getY() - m_target_kart->getXYZ().getY()) > 6.0f)
            continue;
        if (m_target_kart->getSpeed() < min_speed)
        {
            if (debug)
                target_stream->setDebugColor(video::SColor(255, 0, 0, 0));
            continue;
        }
        const KartProperties* tkp = m_target_kart->getKartProperties();
        // A cheap limit ahead of the quad test: with both karts 2 long and a slipstream of 10 it
        // is 12, while the quad ends 11 behind the target's centre.
        const float max_distance = 0.5f * (m_target_kart->getKartLength() + m_kart->getKartLength()) +
                                   (tkp ? tkp->getSlipstreamLength() : 0.0f);
        const Vec3 delta = m_kart->getXYZ() - m_target_kart->getXYZ();
        if (delta.getX() * delta.getX() + delta.getZ() * delta.getZ() > max_distance * max_distance)
        {
            if (debug)
                target_stream->setDebugColor(video::SColor(255, 0, 0, 128));
            continue;
        }
        // A kart without a slipstream of its own leaves none behind it.
        if (target_stream && target_stream->m_slipstream_quad->pointInQuad(m_kart->getXYZ()))
        {
            if (debug)
                target_stream->setDebugColor(video::SColor(255, 0, 255, 0));
            // The first match in the world's kart order wins, even if another kart is nearer.
            found = true;
            break;
        }
        if (debug)
            target_stream->setDebugColor(video::SColor(255, 0, 0, 255));
    }

    if (found)
    {
        // Reads the mode before it is set to SS_COLLECT below: after SS_NONE the time restarts at
        // dt, otherwise it goes on from what is left, also when a use phase is interrupted.
        m_slipstream_time = m_slipstream_mode != SS_NONE ? m_slipstream_time + dt : dt;
        if (m_slipstream_time > collect_time)
            m_kart->setSlipstreamEffect(9.0f);
        // The time in seconds serves as intensity, so the funnel is half bright after 0.5 s and
        // fully bright from 1 s on, while the scrolling keeps getting faster until the collect
        // time is passed and the second call fixes it at 1.
        setIntensity(m_slipstream_time, m_target_kart);
        m_slipstream_mode = SS_COLLECT;
        if (m_slipstream_time > collect_time)
            setIntensity(1.0f, m_target_kart);
        return;
    }

    if (UserConfigParams::m_slipstream_debug && is_player && m_target_kart)
        if (SlipStream* s = const_cast<AbstractKart*>(m_target_kart)->getSlipstream())
            s->setDebugColor(video::SColor(255, 255, 0, 0));

    // Reached only when no slipstream was found, so the bonus comes on leaving it. The zipper acts
    // at once; the speed increase follows at the next update at the earliest, as
    // updateSlipstreamPower has already run in this one.
    if (m_slipstream_time > collect_time && m_slipstream_mode == SS_COLLECT)
    {
        m_slipstream_mode = SS_USE;
        m_kart->handleZipper(nullptr, false);
        m_slipstream_time = collect_time;
        return;
    }
    // Collected time drains instead of being dropped, so a short gap costs little: with 0.5 s
    // collected and 0.2 s outside, collecting resumes from about 0.3 s. Below zero the mode falls
    // back to SS_NONE.
    m_slipstream_time -= dt;
    if (m_slipstream_time < 0.0f)
        m_slipstream_mode = SS_NONE;
    setIntensity(0.0f, nullptr);
}
