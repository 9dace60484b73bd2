// Referee: the figure who holds the start lights and hangs above a kart being rescued.
#include "graphics/referee.hpp"

#include "graphics/irr_driver.hpp"
#include "graphics/mesh_tools.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "karts/abstract_kart.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

// Loads one referee model for the whole class and gives each Referee its own scene node showing
// it. init fills the shared mesh, lights, frame ranges and placement from the XML file; both
// constructors then go through makeNode and pick the start or the rescue frames. init must have
// loaded the mesh before a Referee is constructed, otherwise that object has no node and its
// methods do nothing. The current light lives in the shared mesh's material, not in the object.
scene::IAnimatedMesh* Referee::m_st_referee_mesh = nullptr;
video::ITexture* Referee::m_st_traffic_lights[3] = {nullptr, nullptr, nullptr};
int Referee::m_st_traffic_buffer = -1;
int Referee::m_st_first_start_frame = 1;
int Referee::m_st_last_start_frame = 1;
int Referee::m_st_first_rescue_frame = 1;
int Referee::m_st_last_rescue_frame = 1;
Vec3 Referee::m_st_start_offset = Vec3(-2.0f, 2.0f, 2.0f);
Vec3 Referee::m_st_start_rotation = Vec3(0.0f, 180.0f, 0.0f);
Vec3 Referee::m_st_scale = Vec3(1.0f, 1.0f, 1.0f);
bool Referee::m_st_load_on_init = true;

void Referee::init()
{
    // A device rebuild (cleanup, then init) reloads the referee only when it had been loaded:
    // tools and tests that never load it do not need its files.
    if (!m_st_load_on_init)
    {
        // Only one init is skipped; the next one loads normally.
        m_st_load_on_init = true;
        return;
    }
    const std::string path = file_manager->getModelFile("referee.xml");
    if (path.empty())
        Log::fatal("referee", "Can't find referee.xml, aborting.");
    std::unique_ptr<XMLNode> node(file_manager->createXMLTree(path));
    if (!node)
        Log::fatal("referee", "Can't read XML file referee.xml, aborting.");
    if (node->getName() != "referee")
        Log::fatal("referee", "The file referee.xml does not contain a refereenode, aborting.");

    std::string model;
    node->get("model", &model);
    const std::string model_path = file_manager->getModelFile(model);
    m_st_referee_mesh = model_path.empty() ? nullptr : irr_driver->getAnimatedMesh(model_path);
    if (!m_st_referee_mesh)
        Log::fatal("referee", "Can't find referee model '%s', aborting.", model.c_str());

    // Centred horizontally over its origin; the height stays.
    Vec3 min, max;
    MeshTools::minMax3D(m_st_referee_mesh, &min, &max);
    // A box whose minimum lies above its maximum has no usable centre, so the mesh is then left
    // where it is.
    if (min.getX() <= max.getX())
    {
        core::matrix4 m;
        // A mesh reaching from -1 to 3 in X is moved by -1, so it then spans -2 to 2.
        m.setTranslation(
            core::vector3df(-0.5f * (min.getX() + max.getX()), 0.0f, -0.5f * (min.getZ() + max.getZ())));
        // Moves the vertices themselves, so every node made from the mesh is centred without an
        // offset of its own.
        irr_driver->getSceneManager()->getMeshManipulator()->transform(m_st_referee_mesh, m);
    }

    // These statics outlive a cleanup. Starting from the defaults again keeps out values of an
    // earlier init, such as a start rotation that already had the turn below added.
    m_st_first_start_frame = m_st_last_start_frame = 1;
    m_st_first_rescue_frame = m_st_last_rescue_frame = 1;
    m_st_start_offset = Vec3(-2.0f, 2.0f, 2.0f);
    m_st_start_rotation = Vec3(0.0f, 180.0f, 0.0f);
    m_st_scale = Vec3(1.0f, 1.0f, 1.0f);
    node->get("first-start-frame", &m_st_first_start_frame);
    node->get("last-start-frame", &m_st_last_start_frame);
    node->get("first-rescue-frame", &m_st_first_rescue_frame);
    node->get("last-rescue-frame", &m_st_last_rescue_frame);
    node->get("start-offset", &m_st_start_offset);
    node->get("scale", &m_st_scale);
    node->get("start-rotation", &m_st_start_rotation);
    // Turned towards the kart it stands beside.
    m_st_start_rotation.setY(m_st_start_rotation.getY() +
                             (float)(std::atan2(m_st_start_offset.getX(), m_st_start_offset.getZ()) * 180.0 /
                                     3.14159265358979323846));

    std::vector<std::string> colors;
    node->get("colors", &colors);
    if (colors.size() > 3)
        Log::warn("referee", "Too many colors for referee defined, only first three will be used.");
    // The loop and the name comparison below index colors 0 to 2, so fewer than three entries must
    // not get past here.
    if (colors.size() < 3)
        Log::fatal("referee", "Not enough colors for referee defined, aborting.");
    for (int i = 0; i < 3; i++)
    {
        const std::string full_path = file_manager->getTextureFile(colors[i]);
        if (full_path.empty())
            Log::fatal("referee", "Can't find texture '%s' for referee, aborting.", colors[i].c_str());
        m_st_traffic_lights[i] = irr_driver->getTexture(full_path, /*is_premul*/ false, /*is_prediv*/ false,
                                                        /*complain_if_not_found*/ true);
    }

    // The light panel is the first buffer textured with one of the lights; the buffers before it
    // are alpha-tested.
    m_st_traffic_buffer = -1;
    // If the panel is buffer 2, buffers 0 and 1 become alpha-tested and the loop stops, leaving
    // buffer 2 and those after it with their material type. If no texture matches, the index stays
    // -1 and every textured buffer is alpha-tested.
    for (u32 i = 0; i < m_st_referee_mesh->getMeshBufferCount(); i++)
    {
        scene::IMeshBuffer* mb = m_st_referee_mesh->getMeshBuffer(i);
        video::ITexture* t = mb->getMaterial().getTexture(0);
        if (!t)
            continue;
        // The texture's name carries its path, so only the file name is compared with the entries
        // in colors.
        const std::string name = StringUtils::getBasename(t->getName().getPath().c_str());
        if (name == colors[0] || name == colors[1] || name == colors[2])
        {
            m_st_traffic_buffer = (int)i;
            break;
        }
        mb->getMaterial().MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF;
    }
}

void Referee::cleanup()
{
    // Must be read before the mesh pointer is cleared below, or the next init would always be
    // skipped.
    m_st_load_on_init = m_st_referee_mesh != nullptr;
    if (m_st_referee_mesh && irr_driver)
        irr_driver->removeMeshFromCache(m_st_referee_mesh);
    m_st_referee_mesh = nullptr;
    for (video::ITexture*& t : m_st_traffic_lights)
        t = nullptr;
    m_st_traffic_buffer = -1;
}

void Referee::makeNode()
{
    if (!m_st_referee_mesh || !irr_driver || !irr_driver->getSceneManager())
        return;
    m_scene_node = irr_driver->addAnimatedMesh(nullptr);
    // Makes the node draw with the mesh's own materials instead of private copies; without it, a
    // light changed by selectReadySetGo would not appear on the node.
    m_scene_node->setReadOnlyMaterials(true);
    m_scene_node->setMesh(m_st_referee_mesh);
    // Our own reference keeps the node alive while it is out of the scene, so attachToSceneNode
    // can put it back.
    m_scene_node->grab();
    m_scene_node->setScale(m_st_scale.toIrrVector());
}

Referee::Referee()
{
    makeNode();
    if (!m_scene_node)
        return;
    m_scene_node->setRotation(m_st_start_rotation.toIrrVector());
    m_scene_node->setFrameLoop(m_st_first_start_frame, m_st_last_start_frame);
}

Referee::Referee(const AbstractKart& kart)
{
    makeNode();
    if (!m_scene_node)
        return;
    // Relative to the kart once the node hangs under it: a kart 1.0 high puts the referee at 1.4,
    // centred because X and Z are 0.
    m_scene_node->setPosition(core::vector3df(0.0f, kart.getKartHeight() + 0.4f, 0.0f));
    m_scene_node->setFrameLoop(m_st_first_rescue_frame, m_st_last_rescue_frame);
}

Referee::~Referee()
{
    if (!m_scene_node)
        return;
    // After removeFromSceneGraph the node has no parent and only our reference is left to release.
    // The removal comes before the drop, since the drop may delete the node.
    if (m_scene_node->getParent())
        irr_driver->removeNode(m_scene_node);
    m_scene_node->drop();
    m_scene_node = nullptr;
}

void Referee::attachToSceneNode()
{
    if (m_scene_node && !m_scene_node->getParent())
        m_scene_node->setParent(irr_driver->getSceneManager()->getRootSceneNode());
}

void Referee::removeFromSceneGraph()
{
    if (m_scene_node && m_scene_node->getParent())
        irr_driver->removeNode(m_scene_node);
}

void Referee::selectReadySetGo(int light)
{
    // Also covers a mesh without a light panel and the time after cleanup, when the buffer index
    // is -1.
    if (m_st_traffic_buffer < 0 || !m_st_referee_mesh || light < 0 || light > 2)
        return;
    video::SMaterial& m = m_st_referee_mesh->getMeshBuffer((u32)m_st_traffic_buffer)->getMaterial();
    m.setTexture(0, m_st_traffic_lights[light]);
    const video::SColor white(255, 255, 255, 255);
    m.AmbientColor = white;
    m.DiffuseColor = white;
    // White emission keeps the panel at full brightness whatever light falls on it, so the
    // texture's colours show unshaded.
    m.EmissiveColor = white;
    m.SpecularColor = white;
}
