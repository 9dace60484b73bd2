// SkidMarks: the dark, fading tyre strips a skidding kart leaves behind its rear wheels.
#include "graphics/skid_marks.hpp"

#include "config/qvr_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/texture_filtering.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/skidding.hpp"
#include "physics/bt_kart.hpp"

using namespace irr;

// Height added to every strip vertex so that the strip does not lie in the same plane as the road
// and flicker against it.
const float SkidMarks::m_avoid_z_fighting = 0.005f;

namespace
{
/** Below this squared distance the two rear contact points give no direction across the strip. */
const float MIN_SPAN2 = 0.0001f;
} // namespace

// ----------------------------------------------------------------------------------------------
SkidMarks::SkidMarks(const AbstractKart& kart, float width) : m_kart(kart), m_width(width)
{
    // This material is a template: each new strip copies it, so later changes to it reach only the
    // strips started afterwards.
    m_material = new video::SMaterial();
    m_material->MaterialType = video::EMT_ONETEXTURE_BLEND;
    // Opacity is the texture's alpha times the vertex alpha, which is why fading a strip means
    // rewriting its vertex colours.
    m_material->MaterialTypeParam =
        video::pack_textureBlendFunc(video::EBF_SRC_ALPHA, video::EBF_ONE_MINUS_SRC_ALPHA,
                                     video::EMFN_MODULATE_1X, video::EAS_TEXTURE | video::EAS_VERTEX_COLOR);
    m_material->AmbientColor = video::SColor(128, 0, 0, 0);
    // The diffuse alpha equals m_start_alpha and doubles as the strip's record of its current
    // opacity, which fade() reads and lowers.
    m_material->DiffuseColor = video::SColor(128, 16, 16, 16);
    m_material->SpecularColor = video::SColor(255, 255, 255, 255);
    m_material->EmissiveColor = video::SColor(0, 0, 0, 0);
    m_material->Shininess = 0.0f;
    m_material->ZWriteEnable = false;
    for (u32 i = 0; i < video::MATERIAL_MAX_TEXTURES; i++)
        m_material->TextureLayer[i].AnisotropicFilter = u8(TextureFiltering::anisotropy(255));
    m_material->FogEnable = false;
    if (irr_driver)
        m_material->setTexture(0, irr_driver->getTexture("skidmarks.png", false, false, true));
}

// ----------------------------------------------------------------------------------------------
SkidMarks::~SkidMarks()
{
    reset();
    delete m_material;
}

// ----------------------------------------------------------------------------------------------
void SkidMarks::reset()
{
    for (size_t i = 0; i < m_nodes.size(); i++)
    {
        // The node goes first, then the references that m_left and m_right have held since the
        // strips were created. The node pointers are borrowed from the scene and are not dropped.
        if (irr_driver)
            irr_driver->removeNode(m_nodes[i]);
        else
            m_nodes[i]->remove();
        m_left[i]->drop();
        m_right[i]->drop();
    }
    m_left.clear();
    m_right.clear();
    m_nodes.clear();
    m_skid_marking = false;
    // The next pair increments this before use, so it lands in slot 0.
    m_current = -1;
}

// ----------------------------------------------------------------------------------------------
void SkidMarks::adjustFog(bool enabled)
{
    // Only strips started after this call pick up the setting, because existing ones have their
    // own copy of the material.
    m_material->FogEnable = enabled;
}

// ----------------------------------------------------------------------------------------------
void SkidMarks::stopMarking()
{
    // While m_skid_marking is true, m_current is a valid index. It can be -1 otherwise, so this
    // test has to come before the vectors are accessed.
    if (!m_skid_marking)
        return;
    m_skid_marking = false;
    // The finished strips no longer change: the driver may keep them on the card.
    m_left[m_current]->setHardwareMappingHint(scene::EHM_STATIC, scene::EBT_VERTEX_AND_INDEX);
    m_right[m_current]->setHardwareMappingHint(scene::EHM_STATIC, scene::EBT_VERTEX_AND_INDEX);
}

// ----------------------------------------------------------------------------------------------
void SkidMarks::update(float dt, bool force_skid_marks, const video::SColor* custom_color)
{
    if (m_kart.isWheeless())
        return;

    const float fadeout =
        qvr_config && qvr_config->m_skid_fadeout_time > 0.0f ? qvr_config->m_skid_fadeout_time : 60.0f;
    // The fade is a share of the starting alpha: at 60 frames per second and a 60 second fadeout
    // it is 128 / 3600, or about 0.036 per frame.
    const float f = dt / fadeout * m_start_alpha;
    // Fading comes before the ground and skid tests so that old strips keep fading while the kart
    // is not marking.
    for (size_t i = 0; i < m_left.size(); i++)
    {
        m_left[i]->fade(f);
        m_right[i]->fade(f);
    }

    const btKart* vehicle = m_kart.getVehicle();
    // Forced marks need ground contact too, because the strips are laid at the contact points.
    if (!vehicle || !vehicle->visualRaysOnGround())
    {
        stopMarking();
        return;
    }
    const Vec3 raw_right = vehicle->getVisualRayPoint(2);
    const Vec3 raw_left = vehicle->getVisualRayPoint(3);
    const Vec3 span = raw_right - raw_left;
    // The squared length spares a square root; the limit of 0.0001 corresponds to a distance of
    // 0.01.
    const float span2 = span.length2();

    if (!force_skid_marks)
    {
        const Skidding* skidding = m_kart.getSkidding();
        const bool charging = skidding && (skidding->getSkidState() == Skidding::SKID_STATE_CHARGE_LEFT ||
                                           skidding->getSkidState() == Skidding::SKID_STATE_CHARGE_RIGHT);
        // When marks are not forced, touching contact points end the pair. With forced marks the
        // test further down merely skips the frame and leaves the pair open.
        if (!charging || skidding->getGraphicalJumpOffset() > 0.0f || span2 < MIN_SPAN2)
        {
            stopMarking();
            return;
        }
    }

    // Coincident contact points give no direction across the strip: nothing to add this frame.
    if (span2 < MIN_SPAN2)
        return;
    // Half the strip width along the line between the wheels: the default 0.32 puts each edge 0.16
    // from its contact point.
    const Vec3 delta = span.normalized() * (0.5f * m_width);

    // A strip's 16-bit indices reach 65,535 vertices: a skid held that long goes on in a new pair.
    if (m_skid_marking && m_left[m_current]->getVertexCount() + 2 > 65535u)
        stopMarking();

    // An open pair grows by one cross-section and the update ends here. Otherwise, also right
    // after a full pair was closed above, the code below starts a new one in the same frame.
    if (m_skid_marking)
    {
        const Vec3 center = (raw_right + raw_left) * 0.5f;
        // Both strips get the same distance, so their textures run in step.
        const float distance = (center - m_left[m_current]->getCenterStart()).length();
        m_left[m_current]->add(raw_left - delta, raw_left + delta, distance);
        m_right[m_current]->add(raw_right - delta, raw_right + delta, distance);
        scene::IMeshSceneNode* node = static_cast<scene::IMeshSceneNode*>(m_nodes[m_current]);
        scene::SMesh* mesh = static_cast<scene::SMesh*>(node->getMesh());
        // The node is culled by the mesh's box, which does not follow its buffers by itself.
        // Without this growth a long skid could vanish once its starting area leaves the view.
        core::aabbox3df box = mesh->getBoundingBox();
        box.addInternalBox(m_left[m_current]->getBoundingBox());
        box.addInternalBox(m_right[m_current]->getBoundingBox());
        mesh->setBoundingBox(box);
        return;
    }

    if (!irr_driver)
        return;
    // The reference from each new is kept in m_left or m_right; the mesh takes another one of its
    // own when the buffer is added.
    SkidMarkQuads* left =
        new SkidMarkQuads(raw_left - delta, raw_left + delta, *m_material, m_avoid_z_fighting, custom_color);
    SkidMarkQuads* right = new SkidMarkQuads(raw_right - delta, raw_right + delta, *m_material,
                                             m_avoid_z_fighting, custom_color);
    scene::SMesh* mesh = new scene::SMesh();
    mesh->addMeshBuffer(left);
    mesh->addMeshBuffer(right);
    core::aabbox3df box = left->getBoundingBox();
    box.addInternalBox(right->getBoundingBox());
    mesh->setBoundingBox(box);
    scene::IMeshSceneNode* node = irr_driver->addMesh(mesh);
    // The node now keeps the mesh alive.
    mesh->drop();
    // The node draws with the strips' own materials, so that their fading shows.
    node->setReadOnlyMaterials(true);

    const int max_pairs = qvr_config && qvr_config->m_max_skidmarks > 0 ? qvr_config->m_max_skidmarks : 100;
    // Slots are used in a circle: with a maximum of 3 the pairs go to 0, 1, 2 and then 0 again,
    // which by then holds the oldest pair.
    m_current++;
    if (m_current >= max_pairs)
        m_current = 0;
    if (m_current >= (int)m_left.size())
    {
        m_left.push_back(left);
        m_right.push_back(right);
        m_nodes.push_back(node);
    }
    else
    {
        // The recycled pair's node leaves the scene before its strips are dropped and the slot is
        // overwritten, since the old pointers are lost after that.
        irr_driver->removeNode(m_nodes[m_current]);
        m_left[m_current]->drop();
        m_right[m_current]->drop();
        m_left[m_current] = left;
        m_right[m_current] = right;
        m_nodes[m_current] = node;
    }
    m_skid_marking = true;
    // The strips being extended change every frame.
    left->setHardwareMappingHint(scene::EHM_STREAM, scene::EBT_VERTEX_AND_INDEX);
    right->setHardwareMappingHint(scene::EHM_STREAM, scene::EBT_VERTEX_AND_INDEX);
}

// ----------------------------------------------------------------------------------------------
SkidMarks::SkidMarkQuads::SkidMarkQuads(const Vec3& left, const Vec3& right, const video::SMaterial& material,
                                        float z_offset, const video::SColor* custom_color)
    : m_z_offset(z_offset)
{
    // A copy of its own lets each strip fade independently of the others.
    Material = material;
    m_center_start = (left + right) * 0.5f;
    // Only the red, green and blue of a custom colour matter, because add() and fade() set the
    // alpha themselves.
    m_start_color =
        custom_color ? *custom_color : video::SColor(255, m_start_grey, m_start_grey, m_start_grey);
    // The box starts at a real point; otherwise the strip's bounds would also include the default
    // box around the origin.
    BoundingBox.reset(left.toIrrVector());
    add(left, right, 0.0f);
}

// ----------------------------------------------------------------------------------------------
void SkidMarks::SkidMarkQuads::add(const Vec3& left, const Vec3& right, float distance)
{
    const u32 n = Vertices.size();
    // The previous cross-section stops being the soft front edge.
    if (n > 4)
    {
        // With six vertices present, 4 and 5 go from alpha 0 to 128, while the new 6 and 7 start
        // at 0 and become the soft front edge.
        Vertices[n - 1].Color.setAlpha(m_start_alpha);
        Vertices[n - 2].Color.setAlpha(m_start_alpha);
    }

    video::SColor c = m_start_color;
    c.setAlpha(0);
    video::S3DVertex v;
    v.Normal = core::vector3df(0, 1, 0);
    v.Color = c;
    v.Pos = left.toIrrVector();
    v.Pos.Y += m_z_offset;
    // The texture advances by one full length for every 2 units of distance.
    v.TCoords = core::vector2df(0.0f, distance * 0.5f);
    Vertices.push_back(v);
    v.Pos = right.toIrrVector();
    v.Pos.Y += m_z_offset;
    v.TCoords = core::vector2df(1.0f, distance * 0.5f);
    Vertices.push_back(v);

    // The first cross-section has nothing to join. The second, with n = 2, adds the triangles (0,
    // 2, 1) and (1, 2, 3).
    if (n > 1)
    {
        Indices.push_back((u16)(n - 2));
        Indices.push_back((u16)n);
        Indices.push_back((u16)(n - 1));
        Indices.push_back((u16)(n - 1));
        Indices.push_back((u16)n);
        Indices.push_back((u16)(n + 1));
    }

    BoundingBox.addInternalPoint(left.toIrrVector());
    BoundingBox.addInternalPoint(right.toIrrVector());
    setDirty(scene::EBT_VERTEX_AND_INDEX);
}

// ----------------------------------------------------------------------------------------------
void SkidMarks::SkidMarkQuads::fade(float f)
{
    // Small amounts collect here until they pass a tenth of the starting alpha. At about 0.036 per
    // frame that takes roughly 360 frames, or 6 seconds.
    m_fade += f;
    // Alpha changes in steps just above 12.8 so that the strips are not rewritten every frame.
    if (m_fade * 10.0f <= m_start_alpha)
        return;
    const int a = Material.DiffuseColor.getAlpha();
    // Truncation makes each small step cost 13: 128, 115, 102 and so on down to 11. The next step
    // is larger than what is left, so the result is set to 0 rather than going negative.
    const int new_a = m_fade > a ? 0 : (int)(a - m_fade);
    Material.DiffuseColor.setAlpha(new_a);
    const u32 n = Vertices.size();
    // The first and last cross-sections are left out so that both ends stay transparent: with 8
    // vertices only 2 to 5 change.
    if (n > 4)
        for (u32 i = 2; i + 2 < n; i++)
            Vertices[i].Color.setAlpha(new_a);
    // A finished strip lives in a static hardware buffer: it must be sent again.
    setDirty(scene::EBT_VERTEX);
    m_fade = 0.0f;
}
