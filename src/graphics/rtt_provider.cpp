// IrrDriver::RTTProvider: a small lit scene with its own camera, drawn into a named render-target texture.
#include "graphics/irr_driver.hpp"

#include "utils/log.hpp"
#include "utils/vec3.hpp"

#include <algorithm>
#include <cmath>

using namespace irr;

namespace
{
/** Moves the preview camera back along its view line until the main node and its children fit
 *  in the picture at every angle they turn to. */
void frameModel(scene::ISceneNode* main_node, scene::ICameraSceneNode* camera)
{
    // The model turns about the vertical through the main node's origin.
    main_node->updateAbsolutePosition();
    const core::vector3df axis = main_node->getAbsolutePosition();
    core::aabbox3df box = main_node->getTransformedBoundingBox();
    for (scene::ISceneNode* child : main_node->getChildren())
    {
        child->updateAbsolutePosition();
        box.addInternalBox(child->getTransformedBoundingBox());
    }
    core::vector3df corners[8];
    box.getEdges(corners);

    // The camera keeps its view line and backs away along it until the box, turned to every
    // angle the view shows, stays inside the picture with a little room at the edges; a model
    // that already fits keeps the usual picture.
    const core::vector3df target = camera->getTarget();
    const core::vector3df up = camera->getUpVector();
    core::vector3df back = camera->getPosition() - target;
    const float start = back.getLength();
    back.normalize();
    core::matrix4 projection;
    projection.buildProjectionMatrixPerspectiveFovLH(camera->getFOV(), camera->getAspectRatio(),
                                                      camera->getNearValue(), camera->getFarValue());
    auto fits = [&](float distance) {
        core::matrix4 view;
        view.buildCameraLookAtMatrixLH(target + back * distance, target, up);
        const core::matrix4 m = projection * view;
        for (int angle = 0; angle < 360; angle += 5)
        {
            const float a = core::degToRad(float(angle));
            const float c = std::cos(a), s = std::sin(a);
            for (const core::vector3df& corner : corners)
            {
                const float x = corner.X - axis.X, z = corner.Z - axis.Z;
                const core::vector3df turned(axis.X + c * x + s * z, corner.Y, axis.Z - s * x + c * z);
                f32 out[4];
                m.transformVect(out, turned);
                if (out[3] <= 0.0f || std::fabs(out[0]) > 0.95f * out[3] || std::fabs(out[1]) > 0.95f * out[3])
                    return false;
            }
        }
        return true;
    };
    float distance = start;
    while (!fits(distance) && distance < 100.0f * start)
        distance += 0.01f * start;
    camera->setPosition(target + back * distance);
    camera->setTarget(target);
}
} // namespace

IrrDriver::RTTProvider::RTTProvider(const core::dimension2du& dimension, const std::string& texture_name,
                                    bool persistent)
    : m_persistent_texture(persistent), m_video_driver(irr_driver->getVideoDriver())
{
    // The "fbo" setting turns frame buffer objects off for the whole driver; without one a render
    // target is drawn in the window's back buffer and copied, and that buffer has no alpha: every
    // picture would come out opaque (a black square behind the mini-map). The targets here need
    // their transparency, so they take a frame buffer object whenever the card has them.
    const bool fbo_enabled = m_video_driver->queryFeature(video::EVDF_FRAMEBUFFER_OBJECT);
    if (!fbo_enabled)
        m_video_driver->disableFeature(video::EVDF_FRAMEBUFFER_OBJECT, false);
    if (m_video_driver->getDriverType() == video::EDT_OPENGL &&
        !m_video_driver->queryFeature(video::EVDF_FRAMEBUFFER_OBJECT))
        Log::warn("RTTProvider", "No frame buffer objects: '%s' is drawn without transparency.",
                  texture_name.c_str());
    m_render_target_texture =
        m_video_driver->addRenderTargetTexture(dimension, texture_name.c_str(), video::ECF_A8R8G8B8);
    if (!fbo_enabled)
        m_video_driver->disableFeature(video::EVDF_FRAMEBUFFER_OBJECT, true);
    if (m_render_target_texture)
    {
        // Starts transparent; the caller sets the frame buffer back before drawing to the window.
        m_video_driver->setRenderTarget(m_render_target_texture, true, true, video::SColor(0, 0, 0, 0));
    }
}

// ----------------------------------------------------------------------------
IrrDriver::RTTProvider::~RTTProvider()
{
    tearDownRTTScene();
    if (m_render_target_texture && !m_persistent_texture)
        m_video_driver->removeTexture(m_render_target_texture);
}

// ----------------------------------------------------------------------------
void IrrDriver::RTTProvider::setupRTTScene(PtrVector<scene::IMesh, NON_OWNING>& meshes,
                                           std::vector<Vec3>& mesh_location, std::vector<Vec3>& mesh_scale,
                                           const std::vector<int>& model_frames)
{
    const size_t count =
        std::min({size_t(meshes.size()), mesh_location.size(), mesh_scale.size(), model_frames.size()});
    if (count != size_t(meshes.size()) || count != model_frames.size() || count != mesh_location.size() ||
        count != mesh_scale.size())
    {
        Log::error("RTTProvider", "The preview lists differ in length (%u meshes, %u positions, %u scales, "
                                  "%u frames); only the first %u are shown.",
                   unsigned(meshes.size()), unsigned(mesh_location.size()), unsigned(mesh_scale.size()),
                   unsigned(model_frames.size()), unsigned(count));
    }
    if (count == 0 || m_rtt_main_node)
        return;

    scene::ISceneManager* smgr = irr_driver->getSceneManager();

    // A frame of -1 is a static mesh; any other holds an animated mesh at that frame. A mesh that
    // is not animated is shown static whatever frame it is given.
    auto add_node = [smgr](scene::IMesh* mesh, int frame, scene::ISceneNode* parent) -> scene::ISceneNode* {
        scene::IAnimatedMesh* animated = frame == -1 ? nullptr : dynamic_cast<scene::IAnimatedMesh*>(mesh);
        if (!animated)
            return smgr->addMeshSceneNode(mesh, parent);
        scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(animated, parent);
        node->setFrameLoop(frame, frame);
        node->setAnimationSpeed(0);
        return node;
    };

    m_rtt_main_node = add_node(meshes.get(0), model_frames[0], nullptr);
    if (!m_rtt_main_node)
        return;
    m_rtt_main_node->setPosition(mesh_location[0].toIrrVector());
    m_rtt_main_node->setScale(mesh_scale[0].toIrrVector());
    m_rtt_main_node->setMaterialFlag(video::EMF_FOG_ENABLE, false);

    for (size_t n = 1; n < count; n++)
    {
        scene::ISceneNode* node = add_node(meshes.get(int(n)), model_frames[n], m_rtt_main_node);
        if (!node)
            continue;
        node->setPosition(mesh_location[n].toIrrVector());
        node->updateAbsolutePosition();
        node->setScale(mesh_scale[n].toIrrVector());
    }

    smgr->setAmbientLight(video::SColorf(35.0f / 255.0f, 35.0f / 255.0f, 35.0f / 255.0f, 1.0f));

    m_light = smgr->addLightSceneNode(nullptr, core::vector3df(0.0f, 30.0f, 40.0f),
                                      video::SColorf(1.0f, 1.0f, 1.0f), 1600.0f);
    m_light->getLightData().Type = video::ELT_SPOT;
    // Aimed from above and in front down at the model.
    m_light->setRotation(core::vector3df(0.0f, -20.0f, -40.0f).getHorizontalAngle());
    m_light->updateAbsolutePosition();

    m_rtt_main_node->setMaterialFlag(video::EMF_GOURAUD_SHADING, true);
    m_rtt_main_node->setMaterialFlag(video::EMF_LIGHTING, true);
    const u32 material_count = m_rtt_main_node->getMaterialCount();
    for (u32 n = 0; n < material_count; n++)
    {
        video::SMaterial& mat = m_rtt_main_node->getMaterial(n);
        mat.setFlag(video::EMF_LIGHTING, true);
        mat.Shininess = 100.0f;
        mat.SpecularColor = video::SColor(255, 50, 50, 50);
        mat.DiffuseColor = video::SColor(255, 150, 150, 150);
        mat.setFlag(video::EMF_GOURAUD_SHADING, true);
    }

    m_camera = smgr->addCameraSceneNode();
    m_camera->setPosition(core::vector3df(0.0f, 20.0f, 70.0f));
    m_camera->setUpVector(core::vector3df(0.0f, 1.0f, 0.0f));
    m_camera->setTarget(core::vector3df(0.0f, 10.0f, 0.0f));
    m_camera->setFOV(0.87266463f);
    // The picture has the texture's shape, not the window's: a square view drawn with the
    // window's 4:3 would show the model squeezed sideways.
    if (m_render_target_texture)
    {
        const core::dimension2du size = m_render_target_texture->getSize();
        if (size.Width > 0 && size.Height > 0)
            m_camera->setAspectRatio(float(size.Width) / float(size.Height));
    }
    frameModel(m_rtt_main_node, m_camera);
    m_camera->updateAbsolutePosition();

    // Shown only while rendering into the texture.
    m_rtt_main_node->setVisible(false);
    m_light->setVisible(false);
}

// ----------------------------------------------------------------------------
void IrrDriver::RTTProvider::tearDownRTTScene()
{
    if (m_rtt_main_node)
        m_rtt_main_node->remove();
    if (m_light)
        m_light->remove();
    if (m_camera)
        irr_driver->removeCameraSceneNode(m_camera);
    m_rtt_main_node = nullptr;
    m_camera = nullptr;
    m_light = nullptr;
}

// ----------------------------------------------------------------------------
video::ITexture* IrrDriver::RTTProvider::renderToTexture(float angle, bool is_2d_render)
{
    if (!m_render_target_texture)
        return nullptr;

    if (!is_2d_render)
        m_video_driver->setRenderTarget(m_render_target_texture, true, true, video::SColor(0, 0, 0, 0));

    if (angle != -1 && m_rtt_main_node)
        m_rtt_main_node->setRotation(core::vector3df(0, angle, 0));

    scene::ISceneManager* smgr = irr_driver->getSceneManager();
    if (m_rtt_main_node)
    {
        m_rtt_main_node->setVisible(true);
        m_light->setVisible(true);
        smgr->drawAll();
        m_rtt_main_node->setVisible(false);
        m_light->setVisible(false);
    }
    else if (!is_2d_render)
    {
        smgr->drawAll();
    }
    // A 2-D picture is drawn by the caller between the constructor and here: drawing the scene
    // now would paint the race's track and sky over it.

    m_video_driver->setRenderTarget(0, false, false, 0);
    return m_render_target_texture;
}
