// Camera: split-screen layout, the chase modes with their smoothing, the end cameras and the listener.
#include "graphics/camera.hpp"

#include "audio/sfx_manager.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/rain.hpp"
#include "io/xml_node.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/explosion_animation.hpp"
#include "karts/kart_properties.hpp"
#include "karts/skidding.hpp"
#include "physics/bt_kart.hpp"
#include "race/world.hpp"
#include "tracks/quad_graph.hpp"
#include "tracks/track.hpp"

#include <cmath>
#include <cstdio>

using namespace irr;

// Turns a kart's motion into the view of one local player. Construction creates the engine node,
// lays out viewport and field of view, and only then places the camera, because the placement
// re-applies that field of view. Each frame `update` chooses between the debug top view, the end
// cameras, the explosion view and the chase view; the chase path turns the mode into settings, the
// settings into a wanted position and target, and glides or jumps there. The end camera list is
// static, so all cameras share it, while each keeps its own indices into it.
std::vector<Camera*> Camera::m_all_cameras;
std::vector<Camera::EndCameraInformation> Camera::m_end_cameras;

namespace
{
// Radians per degree, for example 75 * DEGREE is about 1.309.
const float DEGREE = 3.14159265358979323846f / 180.0f;
} // namespace

// ============================================================================
Camera::Camera(int camera_index, AbstractKart* kart)
    : m_index(camera_index), m_ambient_light(255, 120, 120, 120), m_kart(kart), m_original_kart(kart)
{
    m_camera = irr_driver->addCameraSceneNode();
    // Held until the camera goes, even when someone removes it from the scene first.
    m_camera->grab();
    // Needs the node and `m_index`. Any rain is created in here and receives this camera before
    // its chase distance is set and before it is placed.
    setupCamera();
    if (kart && kart->getKartProperties())
        m_distance = kart->getKartProperties()->getCameraDistance();
    // Without a world or track the grey from the initializer list stays.
    if (World::m_world && World::m_world->getTrack())
        m_ambient_light = World::m_world->getTrack()->getDefaultAmbientColor();
    // Read once, so a changed style setting takes effect only for cameras made afterwards.
    m_camera_style_rigid = UserConfigParams::m_camera_style == 1;
    setInitialTransform();
}

// ----------------------------------------------------------------------------
Camera::~Camera()
{
    delete m_rain;
    // The driver may already be gone at this point; the reference taken in the constructor keeps
    // the node valid for the `drop` below either way.
    if (irr_driver)
        irr_driver->removeCameraSceneNode(m_camera);
    m_camera->drop();
}

// ----------------------------------------------------------------------------
void Camera::setupCamera()
{
    const int w = UserConfigParams::m_width;
    const int h = UserConfigParams::m_height;
    int n = int(SFXManager::getNumLocalPlayers());
    if (n < 1 || n > 4)
    {
        if (UserConfigParams::logMisc())
            std::fprintf(stderr, "Incorrect number of players: '%d' - assuming 1.\n", n);
        // Any count outside 1 to 4 gets the full-window layout, so the switch below needs no error
        // case.
        n = 1;
    }
    switch (n)
    {
    case 1:
        m_viewport = core::recti(0, 0, w, h);
        // The fraction of the window used in each direction; it has to agree with the rectangle
        // above it.
        m_scaling = core::vector2df(1.0f, 1.0f);
        m_fov = 75.0f * DEGREE;
        m_aspect = float(w) / float(h);
        break;
    case 2:
        // Camera 0 on top, camera 1 below; with an odd height the lower half is a pixel taller.
        m_viewport = m_index == 0 ? core::recti(0, 0, w, h / 2) : core::recti(0, h / 2, w, h);
        m_scaling = core::vector2df(1.0f, 0.5f);
        m_fov = 65.0f * DEGREE;
        // Half the height doubles the ratio: a 1920 x 1080 window gives two views of 1920 x 540,
        // so 3.56 instead of 1.78.
        m_aspect = 2.0f * float(w) / float(h);
        break;
    // Odd indices go to the right column, indices from 2 up to the lower row. At 1920 x 1080
    // camera 1 gets (960, 0, 1920, 540) and camera 2 gets (0, 540, 960, 1080).
    default:
        // Three and four players share the quarters; with three the bottom right stays empty.
        m_viewport = core::recti(m_index % 2 == 1 ? w / 2 : 0, m_index >= 2 ? h / 2 : 0,
                                 m_index % 2 == 1 ? w : w / 2, m_index >= 2 ? h : h / 2);
        m_scaling = core::vector2df(0.5f, 0.5f);
        m_fov = 50.0f * DEGREE;
        // Halving both sides leaves the ratio of the whole window unchanged.
        m_aspect = float(w) / float(h);
        break;
    }
    m_camera->setFOV(m_fov);
    m_camera->setAspectRatio(m_aspect);
    const Track* track = World::m_world ? World::m_world->getTrack() : nullptr;
    if (track)
        m_camera->setFarValue(track->getCameraFar());
    // Weather type 1 is rain.
    if (track && UserConfigParams::m_weather_effects && track->getWeatherType() == 1)
        m_rain = new Rain(this, nullptr);
}

// ----------------------------------------------------------------------------
void Camera::applyFOV()
{
    // `m_fov` keeps the layout's value while the end cameras zoom the node directly, so this call
    // undoes such a zoom.
    m_camera->setFOV(m_fov);
}

float Camera::kartForwardUpAngle() const
{
    // An angle of 0 puts the camera level with the point it looks at.
    return m_kart && m_kart->getKartProperties() ? m_kart->getKartProperties()->getCameraForwardUpAngle()
                                                 : 0.0f;
}

float Camera::kartBackwardUpAngle() const
{
    return m_kart && m_kart->getKartProperties() ? m_kart->getKartProperties()->getCameraBackwardUpAngle()
                                                 : 0.0f;
}

// ----------------------------------------------------------------------------
void Camera::readEndCamera(const XMLNode& root)
{
    // Emptied first, so a second read replaces the list instead of extending it.
    m_end_cameras.clear();
    const bool reverse = QuadGraph::m_quad_graph && QuadGraph::m_quad_graph->isReverse();
    const unsigned int count = root.getNumNodes();
    for (unsigned int j = 0; j < count; j++)
    {
        // On a reversed track the karts meet the cameras in the opposite order.
        const XMLNode* node = root.getNode(reverse ? count - 1 - j : j);
        std::string type;
        node->get("type", &type);
        EndCameraInformation info;
        if (type == "static_follow_kart")
            info.m_type = EndCameraInformation::EC_STATIC_FOLLOW_KART;
        else if (type == "ahead_of_kart")
            info.m_type = EndCameraInformation::EC_AHEAD_OF_KART;
        else
        {
            std::fprintf(stderr, "Invalid camera type '%s' - camera is ignored.\n", type.c_str());
            continue;
        }
        // A camera without a place would sit at the origin, far from the track's end.
        if (!node->get("xyz", &info.m_position))
        {
            std::fprintf(stderr, "End camera without a position - camera is ignored.\n");
            continue;
        }
        float distance = 0.0f;
        node->get("distance", &distance);
        // Stored squared so that the check made each frame needs no square root: a distance of 10
        // is kept as 100. A distance of 0 can never be met, since that check is a strict
        // less-than.
        info.m_distance2 = distance * distance;
        m_end_cameras.push_back(info);
    }
}

// ----------------------------------------------------------------------------
void Camera::setMode(Mode mode)
{
    // Leaving the look-back view jumps straight to the chase place instead of swinging round.
    if (m_mode == CM_REVERSE && mode == CM_NORMAL && m_kart)
    {
        // Only the node is moved; the chase glides on from here in the next `update`, because the
        // smoothing starts from wherever the node is.
        Vec3 position, target;
        computeNormalCameraPosition(&position, &target);
        m_camera->setPosition(position.toIrrVector());
        m_camera->setTarget(target.toIrrVector());
    }
    if (mode == CM_FINAL)
    {
        if (!m_end_cameras.empty())
            m_camera->setPosition(m_end_cameras[0].m_position.toIrrVector());
        // Camera 0 counts as already reached, so the kart heads for camera 1. With a single camera
        // both indices are 0.
        m_current_end_camera = 0;
        m_next_end_camera = m_end_cameras.size() > 1 ? 1 : 0;
        applyFOV();
        // A time step of 0 is enough: neither the zoom nor the reverse view depends on it, so the
        // first picture is already right.
        handleEndCamera(0.0f);
    }
    // Stored last, because the look-back test at the top compares against the old mode.
    m_mode = mode;
}

// ----------------------------------------------------------------------------
void Camera::reset()
{
    // The kart comes first, since both calls below place the camera relative to it.
    m_kart = m_original_kart;
    setMode(CM_NORMAL);
    // Comes after `setMode`, whose jump out of the look-back view would otherwise override the
    // start place.
    setInitialTransform();
}

// ----------------------------------------------------------------------------
void Camera::setInitialTransform()
{
    // In kart coordinates this is 25 up and 50 behind; without a kart the same numbers are used as
    // a world position.
    Vec3 position(0, 25, -50);
    if (m_kart)
        position = m_kart->getTrans()(Vec3(0, 25, -50));
    m_camera->setPosition(position.toIrrVector());
    // The target equals the position, so the first smoothing step swings the camera round.
    m_camera->setTarget(position.toIrrVector());
    m_camera->setRotation(core::vector3df(0, 0, 0));
    applyFOV();
}

// ----------------------------------------------------------------------------
void Camera::activate()
{
    // Camera, light and viewport are state of the whole engine, so this must run again before each
    // camera's view is drawn.
    irr_driver->getSceneManager()->setActiveCamera(m_camera);
    irr_driver->setAmbientLight(m_ambient_light);
    irr_driver->getVideoDriver()->setViewPort(m_viewport);
}

// ----------------------------------------------------------------------------
bool Camera::getCameraSettings(ChaseSettings* s) const
{
    const float d = m_distance;
    switch (m_mode)
    {
    case CM_NORMAL:
    case CM_FALLING:
        // The rigid style changes only the normal chase: a lower aim point, the backward angle and
        // one and a half times the distance. Falling keeps the standard settings.
        if (m_mode == CM_NORMAL && m_camera_style_rigid)
        {
            *s = ChaseSettings{0.3f, kartBackwardUpAngle(), 0.0f, -1.5f * d, true};
        }
        else
        {
            *s = ChaseSettings{0.75f, kartForwardUpAngle(), 0.0f, -d, true};
        }
        // Zero height and angle bring the camera down to the level of the kart's origin.
        if (UserConfigParams::m_camera_debug == 2)
        {
            s->above = 0.0f;
            s->angle = 0.0f;
        }
        return true;
    case CM_CLOSEUP:
        *s = ChaseSettings{0.75f, 20.0f * DEGREE, 0.0f, -0.5f * d, false};
        return true;
    case CM_REVERSE:
        *s = ChaseSettings{0.75f, kartBackwardUpAngle(), 0.0f, 2.0f * d, false};
        return true;
    // The positive distance puts the camera in front of the kart, twice the chase distance away,
    // and it glides there, unlike in the look-back view.
    case CM_LEADER_MODE:
        *s = ChaseSettings{0.0f, 40.0f * DEGREE, 0.0f, 2.0f * d, true};
        return true;
    case CM_FINAL:
    case CM_SIMPLE_REPLAY:
        break;
    }
    // The settings are left untouched, so callers must check the result before using them.
    return false;
}

// ----------------------------------------------------------------------------
void Camera::placeListener(const Vec3& position, const Vec3& target) const
{
    // In split screen no single place is right for the listener.
    if (sfx_manager && SFXManager::getNumLocalPlayers() <= 1)
        sfx_manager->positionListener(position, target - position);
}

// ----------------------------------------------------------------------------
void Camera::positionCamera(float dt, const ChaseSettings& s)
{
    // The aim point is raised along the world's vertical axis, while the camera offset further
    // down is turned with the kart, so on a slope the two heights point in different directions.
    const btTransform trans = m_kart->getTrans();
    Vec3 wanted_target = trans.getOrigin() + Vec3(0, s.above, 0);
    if (UserConfigParams::m_camera_debug == 2 && m_kart->getVehicle())
        wanted_target.setY(m_kart->getVehicle()->getWheelInfo(2).m_raycastInfo.m_contactPointWS.getY());

    // The angle is measured from the aim height. Close up with a chase distance of 2 the offset is
    // -1, so the height is 1 * tan(20°) + 0.75, about 1.11. The absolute value keeps the camera
    // above the kart when it sits in front, where the distance is positive.
    const Vec3 relative(s.side, std::fabs(s.distance) * std::tan(s.angle) + s.above, s.distance);
    btMatrix3x3 rotation = trans.getBasis();
    const float skid = m_kart->getSkidding() ? m_kart->getSkidding()->getVisualSkidRotation() : 0.0f;
    // Multiplied on the right, the skid turns about the kart's own vertical axis before the kart's
    // orientation applies, so the camera swings with the visible slide.
    if (qvr_config && qvr_config->m_camera_follow_skid && skid != 0.0f)
        rotation = rotation * btMatrix3x3(btQuaternion(btVector3(0, 1, 0), skid));
    const Vec3 wanted_position = trans.getOrigin() + rotation * relative;

    if (s.smoothing)
    {
        smoothMoveCamera(dt, wanted_position, wanted_target);
        return;
    }
    // The falling mode's own settings glide, so this matters only for the reverse view requested
    // by `setMode` while the old mode is still stored.
    if (m_mode != CM_FALLING)
        m_camera->setPosition(wanted_position.toIrrVector());
    m_camera->setTarget(wanted_target.toIrrVector());
    // Read back from the node, because the position may not have been changed above.
    placeListener(Vec3(m_camera->getPosition()), wanted_target);
}

// ----------------------------------------------------------------------------
void Camera::smoothMoveCamera(float dt, const Vec3& wanted_position, const Vec3& wanted_target)
{
    // The node itself holds the state of the glide; there is no separate copy. Each step closes a
    // share of the remaining gap: at dt = 0.02 the target covers 20% and the position 16%, so a
    // camera 10 units off moves 1.6.
    Vec3 target(m_camera->getTarget());
    Vec3 position(m_camera->getPosition());
    target += (wanted_target - target) * m_target_speed * dt;
    position += (wanted_position - position) * m_position_speed * dt;
    // Falling: the camera stays where it was and only turns to watch the kart.
    if (m_mode != CM_FALLING)
        m_camera->setPosition(position.toIrrVector());
    m_camera->setTarget(target.toIrrVector());
    placeListener(position, target);
}

// ----------------------------------------------------------------------------
void Camera::computeNormalCameraPosition(Vec3* position, Vec3* target) const
{
    // Repeats the standard chase settings (0.75 above, forward angle, no sideways offset) without
    // skid or smoothing; keep both in step, or leaving the look-back view ends with a visible
    // drift.
    const btTransform trans = m_kart->getTrans();
    *target = trans.getOrigin() + Vec3(0, 0.75f, 0);
    const float angle = kartForwardUpAngle();
    *position = trans(Vec3(0, std::tan(angle) * m_distance + 0.75f, -m_distance));
}

// ----------------------------------------------------------------------------
void Camera::positionReverseView(float dt)
{
    // Spells out the look-back settings because the mode is normally CM_FINAL here, for which
    // `getCameraSettings` gives none.
    positionCamera(dt, ChaseSettings{0.75f, kartBackwardUpAngle(), 0.0f, 2.0f * m_distance, false});
}

// ----------------------------------------------------------------------------
void Camera::handleEndCamera(float dt)
{
    if (!m_kart)
        return;
    if (m_end_cameras.empty())
    {
        // Without end cameras the finished kart is simply shown from the front.
        positionReverseView(dt);
        return;
    }
    // The indices may be stale when the track's list changed since the mode was set.
    if (m_next_end_camera >= int(m_end_cameras.size()))
        m_next_end_camera = 0;
    if (m_current_end_camera >= int(m_end_cameras.size()))
        m_current_end_camera = 0;

    const Vec3 kart_xyz = m_kart->getXYZ();
    // Refers to the list entry, not the index, so it still means the camera just reached after the
    // index moves on below.
    const EndCameraInformation& next = m_end_cameras[m_next_end_camera];
    if ((kart_xyz - next.m_position).length2() < next.m_distance2)
    {
        m_current_end_camera = m_next_end_camera;
        if (next.m_type == EndCameraInformation::EC_STATIC_FOLLOW_KART)
            m_camera->setPosition(next.m_position.toIrrVector());
        // Drops the zoom left by a previous static camera; a static one sets its own again below.
        applyFOV();
        // Wraps round for further laps: with two cameras, index 1 is followed by 0.
        m_next_end_camera = (m_next_end_camera + 1) % int(m_end_cameras.size());
    }

    switch (m_end_cameras[m_current_end_camera].m_type)
    {
    case EndCameraInformation::EC_STATIC_FOLLOW_KART:
    {
        // Zoom so that the kart keeps about the same size on screen.
        const float distance = (Vec3(m_camera->getPosition()) - kart_xyz).length();
        // A kart 2 units long gets about 0.60 radians (34 degrees) at distance 20 and 0.30 (17
        // degrees) at 40. The node is set directly, so `getFOV` still reports the layout's value.
        m_camera->setFOV(6.0f * std::atan2(m_kart->getKartLength(), distance));
        m_camera->setTarget(kart_xyz.toIrrVector());
        break;
    }
    case EndCameraInformation::EC_AHEAD_OF_KART:
        positionReverseView(dt);
        break;
    }
}

// ----------------------------------------------------------------------------
void Camera::update(float dt)
{
    // Without a kart the rain is not moved either.
    if (!m_kart)
        return;
    // Tested first, so the top view replaces every mode, the end cameras included.
    if (UserConfigParams::m_camera_debug == 1)
    {
        // Top view for debugging.
        const Vec3 xyz = m_kart->getXYZ();
        m_camera->setTarget(xyz.toIrrVector());
        // The offset is in world axes, so the view does not turn with the kart.
        m_camera->setPosition(Vec3(xyz + Vec3(0, 55, -5)).toIrrVector());
        m_camera->setNearValue(27.0f);
    }
    else if (m_mode == CM_FINAL)
    {
        handleEndCamera(dt);
    }
    else if (m_kart->getKartAnimation() && dynamic_cast<ExplosionAnimation*>(m_kart->getKartAnimation()))
    {
        // While the kart flies through the air the camera stays put and only follows it with
        // its eyes.
        ChaseSettings s;
        // Only the aim height is used from the settings; a mode without settings leaves the view
        // still.
        if (getCameraSettings(&s))
        {
            const Vec3 wanted_target = m_kart->getXYZ() + Vec3(0, s.above, 0);
            Vec3 target(m_camera->getTarget());
            target += (wanted_target - target) * m_target_speed * dt;
            m_camera->setTarget(target.toIrrVector());
        }
    }
    else
    {
        ChaseSettings s;
        if (getCameraSettings(&s))
            positionCamera(dt, s);
    }

    // Runs after the camera has been placed, so the rain surrounds this frame's position and not
    // the last one's.
    if (UserConfigParams::m_graphical_effects && m_rain)
    {
        m_rain->setPosition(m_camera->getPosition());
        m_rain->update(dt);
    }
}
