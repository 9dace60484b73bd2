// ModelViewWidget: 3-D meshes turning in front of a camera, rendered into a texture every frame.
#pragma once

#include "graphics/irr_driver.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "utils/vec3.hpp"

#include <memory>
#include <vector>

namespace GUIEngine
{
/**
 * Shows its meshes (a kart and its wheels, say) rendered into a 512 x 512 texture each frame,
 * as the image of an icon button. The meshes stay still, turn continuously, or turn to a target
 * angle and stop. Until the first render, and for good when render targets are unavailable, it
 * shows the help image.
 */
class ModelViewWidget : public IconButtonWidget
{
public:
    enum RotationMode
    {
        ROTATE_OFF = 0,
        ROTATE_CONTINUOUSLY = 1,
        ROTATE_TO = 2
    };

    ModelViewWidget();
    ~ModelViewWidget() override;

    void update(float delta) override;
    void add() override;
    void elementRemoved() override;

    /** Adds a mesh (not owned; null is ignored); the scene is rebuilt at the next update. */
    void addModel(irr::scene::IMesh* mesh, const Vec3& location = Vec3(0, 0, 0),
                  const Vec3& scale = Vec3(1, 1, 1), const int frame = -1);
    void clearModels();
    /** Forces a new scene at the next update. */
    void clearRttProvider();

    void setRotateOff();
    /** Turns at `speed` degrees per second. */
    void setRotateContinuously(float speed);
    /** Turns towards `target_angle` degrees, fast when far and slower near it, then stops. */
    void setRotateTo(float target_angle, float speed);

    int getRotationMode() const { return m_rotation_mode; }
    float getAngle() const { return m_angle; }
    void setAngle(float angle) { m_angle = angle; }
    unsigned int getModelCount() const { return m_models.size(); }
    irr::video::ITexture* getRenderedTexture() const { return m_rtt_texture; }
    bool isRttUnsupported() const { return m_rtt_unsupported; }
    /** The name of this widget's render target: "model view " and the widget id. */
    std::string getRenderTargetName() const { return "model view " + getID(); }

private:
    /** Moves the angle for this frame's time after the rotation mode. */
    void rotate(float delta);

    int m_rotation_mode = ROTATE_OFF;
    float m_rotation_speed = 0.0f;
    float m_rotation_target = 0.0f;
    PtrVector<irr::scene::IMesh, NON_OWNING> m_models;
    std::vector<Vec3> m_model_location;
    std::vector<Vec3> m_model_scale;
    std::vector<int> m_model_frames;
    irr::video::ITexture* m_rtt_texture = nullptr;
    std::unique_ptr<IrrDriver::RTTProvider> m_rtt_provider;
    float m_angle = 0.0f;
    bool m_rtt_unsupported = false;
};
} // namespace GUIEngine
