// ModelViewWidget: a rotating 3-D model (not built yet).
#pragma once

#include "guiengine/widgets/icon_button_widget.hpp"
#include "utils/vec3.hpp"

#include <vector>

namespace GUIEngine
{
/** Not built yet: what the screen-file reader needs to create it, and the models and rotation
 *  the screens set (kept, not drawn). */
class ModelViewWidget : public IconButtonWidget
{
public:
    ModelViewWidget() : IconButtonWidget(SCALE_KEEP_TEXTURE_RATIO, false, false, ICON_PATH_RELATIVE)
    {
        m_type = WT_MODEL_VIEW;
    }
    /** Adds a mesh at a location and scale, shown at an animation frame; null is ignored. */
    void addModel(irr::scene::IMesh* mesh, const Vec3& location = Vec3(0, 0, 0),
                  const Vec3& scale = Vec3(1, 1, 1), const int frame = -1)
    {
        if (!mesh)
            return;
        m_models.push_back(mesh);
        m_frames.push_back(frame);
        (void)location;
        (void)scale;
    }
    void clearModels()
    {
        m_models.clear();
        m_frames.clear();
    }
    void setRotateContinuously(float speed) { m_rotation_speed = speed; m_rotation_target = -1.0f; }
    void setRotateTo(float angle, float speed) { m_rotation_target = angle; m_rotation_speed = speed; }
    void clearRttProvider() {}
    void update(float /*delta*/) override {}

    const std::vector<irr::scene::IMesh*>& getModels() const { return m_models; }
    const std::vector<int>& getFrames() const { return m_frames; }
    float getRotationSpeed() const { return m_rotation_speed; }
    float getRotationTarget() const { return m_rotation_target; }

private:
    std::vector<irr::scene::IMesh*> m_models;
    std::vector<int> m_frames;
    float m_rotation_speed = 0.0f;
    float m_rotation_target = -1.0f;
};
} // namespace GUIEngine
