// ModelViewWidget: the rotation modes and the per-frame render into the widget's texture.
#include "guiengine/widgets/model_view_widget.hpp"

#include "guiengine/engine.hpp"

#include <cmath>

using namespace irr;

namespace GUIEngine
{
namespace
{
const char* HELP_IMAGE = "gui/main_help.png";
} // namespace

// The two false arguments make the view neither a tab stop nor focusable, unlike the base's
// defaults.
ModelViewWidget::ModelViewWidget() : IconButtonWidget(SCALE_KEEP_TEXTURE_RATIO, false, false, ICON_PATH_RELATIVE)
{
    m_type = WT_MODEL_VIEW;
    m_properties[PROP_ICON] = HELP_IMAGE;
}

ModelViewWidget::~ModelViewWidget()
{
    // The update list holds plain pointers and `elementRemoved` does not take the widget out, so
    // it must leave the list here before it dies.
    GUIEngine::needsUpdate.remove(this);
    m_rtt_provider.reset();
}

void ModelViewWidget::add()
{
    m_properties[PROP_ICON] = HELP_IMAGE;
    IconButtonWidget::add();
    // A widget shown a second time is still listed from the first; the check keeps it from being
    // entered twice.
    if (!GUIEngine::needsUpdate.contains(this))
        GUIEngine::needsUpdate.push_back(this);
    m_angle = 0;
}

void ModelViewWidget::elementRemoved()
{
    m_rtt_provider.reset();
    IconButtonWidget::elementRemoved();
}

// Appends one entry to each of four parallel arrays, so an index means the same model in all of
// them; a null mesh is skipped before any array grows. Dropping the provider makes the next
// `update` build a scene that includes the new model.
void ModelViewWidget::addModel(scene::IMesh* mesh, const Vec3& location, const Vec3& scale, const int frame)
{
    if (!mesh)
        return;
    m_models.push_back(mesh);
    m_model_location.push_back(location);
    m_model_scale.push_back(scale);
    m_model_frames.push_back(frame);
    m_rtt_provider.reset();
}

void ModelViewWidget::clearModels()
{
    // The meshes are not owned here, so only the pointers are dropped.
    m_models.clearWithoutDeleting();
    m_model_location.clear();
    m_model_scale.clear();
    m_model_frames.clear();
    m_rtt_provider.reset();
}

void ModelViewWidget::clearRttProvider()
{
    m_rtt_provider.reset();
}

void ModelViewWidget::setRotateOff()
{
    m_rotation_mode = ROTATE_OFF;
}

void ModelViewWidget::setRotateContinuously(float speed)
{
    m_rotation_mode = ROTATE_CONTINUOUSLY;
    m_rotation_speed = speed;
}

// Only stores the goal: `rotate` turns the model a step per update and switches the mode to off on
// arrival.
void ModelViewWidget::setRotateTo(float target_angle, float speed)
{
    m_rotation_mode = ROTATE_TO;
    m_rotation_speed = speed;
    m_rotation_target = target_angle;
}

void ModelViewWidget::rotate(float delta)
{
    if (m_rotation_mode == ROTATE_CONTINUOUSLY)
    {
        m_angle += delta * m_rotation_speed;
        if (m_angle > 360)
            m_angle -= 360;
    }
    else if (m_rotation_mode == ROTATE_TO)
    {
        const float a = m_angle;
        const float t = m_rotation_target;
        // Whole degrees to the target in each direction, with the shorter one taken. From 350 to
        // 10, forward is (360 - 350) + 10 = 20 and backward 340, so the angle grows by delta x
        // speed x 43 and wraps past 360.
        int forward, backward;
        if (t > a)
        {
            forward = (int)(t - a);
            backward = (int)(a + (360 - t));
        }
        else
        {
            forward = (int)((360 - a) + t);
            backward = (int)(a - t);
        }
        // The step shrinks near the target: fast when far, 3 x speed degrees per second at the end.
        if (forward < backward)
            m_angle += delta * m_rotation_speed * (2 * forward + 3);
        else
            m_angle -= delta * m_rotation_speed * (2 * backward + 3);
        if (m_angle > 360)
            m_angle -= 360;
        if (m_angle < 0)
            m_angle += 360;
        // Stops within 2 degrees and leaves the angle there, without snapping to the target.
        if (std::fabs(m_angle - t) < 2)
            m_rotation_mode = ROTATE_OFF;
    }
}

void ModelViewWidget::update(float delta)
{
    // Once this flag is set the angle stands still too, since `rotate` comes after it.
    if (m_rtt_unsupported)
        return;
    rotate(delta);

    // Nothing to show without a mesh: keep the help image and build no scene.
    if (m_models.empty())
        return;
    if (!irr_driver || !irr_driver->getVideoDriver())
    {
        m_rtt_unsupported = true;
        return;
    }
    // Built on first need, so several `addModel` calls in a row cost one scene.
    if (!m_rtt_provider)
    {
        m_rtt_provider = std::make_unique<IrrDriver::RTTProvider>(core::dimension2du(512, 512),
                                                                  getRenderTargetName(), false);
        m_rtt_provider->setupRTTScene(m_models, m_model_location, m_model_scale, m_model_frames);
    }
    video::ITexture* texture = m_rtt_provider->renderToTexture(m_angle, false);
    if (!texture)
    {
        // No render targets (the null driver, an old card): stay on the help image for good.
        m_rtt_unsupported = true;
        m_rtt_provider.reset();
        return;
    }
    m_rtt_texture = texture;
    setImage(texture);
}

} // namespace GUIEngine
