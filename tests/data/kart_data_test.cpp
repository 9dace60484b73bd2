// Checks every shipped kart folder: it regenerates byte for byte from tools/make-karts.py, its
// kart.xml loads through the game's kart reader over the shipped defaults, every file it names
// exists and loads in the engine, the model has the frames and the "Head" joint the game relies
// on, the sizes are those of a kart, and under X pictures of the kart and of its steering frames
// show a kart (they are kept with QUAVARO_KART_PICTURES=<folder>). The model elements of
// kart.xml are read with the game's XML reader as the kart model reads them.
#include "data/track_picture.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "karts/constants_env.hpp"
#include "karts/kart_properties.hpp"
#include "support/leak_check_off.hpp"
#include "support/test_env.hpp"
#include "utils/log.hpp"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace irr;

namespace
{
fs::path dataDir()
{
    return fs::path(TestEnv::repositoryDataDir());
}

/** The idents of the shipped karts (folders of data/karts with a kart.xml), sorted. */
std::vector<std::string> shippedKarts()
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dataDir() / "karts"))
        if (fs::is_regular_file(e.path() / "kart.xml"))
            out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

const char* const kWheels[4] = {"front-right", "front-left", "rear-right", "rear-left"};

/** The frame marks of "animations", by key; absent keys are missing from the map. */
std::map<std::string, int> animationFrames(const XMLNode& root)
{
    std::map<std::string, int> out;
    const XMLNode* a = root.getNode("animations");
    if (!a)
        return out;
    for (const char* key :
         {"left", "straight", "right", "start-winning", "start-winning-loop", "end-winning", "start-losing",
          "start-losing-loop", "end-losing", "start-explosion", "end-explosion", "start-jump",
          "start-jump-loop", "end-jump", "start-speed-weighted", "end-speed-weighted"})
    {
        int v = 0;
        if (a->get(key, &v))
            out[key] = v;
    }
    return out;
}

/** Box of every vertex of a mesh. */
core::aabbox3df vertexBox(scene::IMesh* mesh)
{
    core::aabbox3df box;
    bool first = true;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        scene::IMeshBuffer* mb = mesh->getMeshBuffer(b);
        for (u32 v = 0; v < mb->getVertexCount(); ++v)
        {
            if (first)
                box.reset(mb->getPosition(v));
            else
                box.addInternalPoint(mb->getPosition(v));
            first = false;
        }
    }
    return box;
}

/** What the game's readers wrote to the log and the standard streams while `f` ran. */
template <typename F> std::string outputOf(F f)
{
    const auto saved = Log::m_min_log_level;
    Log::m_min_log_level = Log::LL_DEBUG;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    std::string out = testing::internal::GetCapturedStdout();
    out += testing::internal::GetCapturedStderr();
    Log::m_min_log_level = saved;
    return out;
}

int run(const std::string& cmd)
{
    int rc = std::system(cmd.c_str());
    return rc == -1 ? -1 : WEXITSTATUS(rc);
}

/** The shipped constants and graphics driver, and one shipped kart read with the game's reader. */
class KartFolder : public ConstantsEnv::ManagersTest, public ::testing::WithParamInterface<std::string>
{
protected:
    void SetUp() override
    {
        ConstantsEnv::ManagersTest::SetUp();
        // Registers the data folders (the model folder among them) as start-up does.
        file_manager->reInit();
        loadShipped();
        // Loading a kart adds its materials.
        material_manager = new MaterialManager();
        dir = (dataDir() / "karts" / GetParam()).string() + "/";
        const std::string output = outputOf(
            [&]
            {
                try
                {
                    kart = std::make_unique<KartProperties>(dir + "kart.xml");
                }
                catch (const std::exception& e)
                {
                    ADD_FAILURE() << e.what();
                }
            });
        ASSERT_TRUE(kart) << output;
        EXPECT_EQ(output.find("rror"), std::string::npos) << output;
        EXPECT_EQ(output.find("arn"), std::string::npos) << output;
        root = std::make_unique<XMLNode>(dir + "kart.xml");
        frames = animationFrames(*root);
        std::string model;
        root->get("model-file", &model);
        ASSERT_FALSE(model.empty()) << "kart.xml names no model";
        mesh = irr_driver->getAnimatedMesh(dir + model);
        ASSERT_NE(mesh, nullptr) << model << " does not load";
        straight = frames.count("straight") ? frames["straight"] : -1;
        body = vertexBox(mesh->getMesh(straight));
    }

    void TearDown() override
    {
        // The kart's model and materials go while the graphics driver that made them still exists.
        kart.reset();
        delete material_manager;
        material_manager = nullptr;
        ConstantsEnv::ManagersTest::TearDown();
    }

    /** The model-file names of the four wheels, with their positions. */
    struct Wheel
    {
        std::string model;
        core::vector3df position, physics;
        bool has_position = false, has_physics = false;
    };
    Wheel wheel(int i) const
    {
        Wheel w;
        const XMLNode* wheels = root->getNode("wheels");
        const XMLNode* n = wheels ? wheels->getNode(kWheels[i]) : nullptr;
        if (!n)
            return w;
        n->get("model", &w.model);
        w.has_position = n->get("position", &w.position) != 0;
        w.has_physics = n->get("physics-position", &w.physics) != 0;
        return w;
    }

    std::string dir;
    std::unique_ptr<KartProperties> kart;
    std::unique_ptr<XMLNode> root;
    std::map<std::string, int> frames;
    scene::IAnimatedMesh* mesh = nullptr;
    int straight = -1;
    core::aabbox3df body;
};

/** A bare OpenGL device that draws one kart (body, wheels standing on the body's lowest point,
 *  speed-weighted parts) on a grey ground, as the game places them. */
class KartStage
{
public:
    KartStage(const std::string& dir, int size) : m_size(size)
    {
        m_device = createDevice(video::EDT_OPENGL, core::dimension2du(size, size), 24);
        if (!m_device)
            return;
        m_smgr = m_device->getSceneManager();
        m_driver = m_device->getVideoDriver();
        XMLNode root(dir + "kart.xml");
        std::string model;
        root.get("model-file", &model);
        scene::IAnimatedMesh* mesh = m_smgr->getMesh((dir + model).c_str());
        if (!mesh)
            return;
        m_frames = animationFrames(root);
        m_kart = m_smgr->addAnimatedMeshSceneNode(mesh);
        m_kart->setAnimationSpeed(0);
        m_kart->setLoopMode(false);
        const int straight = m_frames.count("straight") ? m_frames["straight"] : -1;
        const core::aabbox3df box = vertexBox(mesh->getMesh(straight));
        m_lowest = box.MinEdge.Y;
        m_length = box.MaxEdge.Z - box.MinEdge.Z;
        if (const XMLNode* wheels = root.getNode("wheels"))
        {
            for (int i = 0; i < 4; i++)
            {
                const XMLNode* n = wheels->getNode(kWheels[i]);
                std::string file;
                core::vector3df pos;
                if (!n || !n->get("model", &file) || !n->get("position", &pos))
                    continue;
                scene::IAnimatedMesh* wm = m_smgr->getMesh((dir + file).c_str());
                if (!wm)
                    continue;
                const float radius = vertexBox(wm->getMesh(0)).getExtent().Y * 0.5f;
                scene::IMeshSceneNode* node = m_smgr->addMeshSceneNode(wm->getMesh(0), m_kart);
                node->setPosition(core::vector3df(pos.X, m_lowest + radius, pos.Z));
                m_wheels[i] = node;
            }
        }
        if (const XMLNode* sw = root.getNode("speed-weighted-objects"))
        {
            for (unsigned int i = 0; i < sw->getNumNodes(); i++)
            {
                std::string file;
                core::vector3df pos;
                sw->getNode(i)->get("model", &file);
                sw->getNode(i)->get("position", &pos);
                if (scene::IAnimatedMesh* m = m_smgr->getMesh((dir + file).c_str()))
                {
                    scene::IAnimatedMeshSceneNode* n = m_smgr->addAnimatedMeshSceneNode(m, m_kart);
                    n->setPosition(pos);
                    n->setAnimationSpeed(0);
                }
            }
        }
        scene::IMesh* ground = m_smgr->getGeometryCreator()->createPlaneMesh(
            core::dimension2df(1.0f, 1.0f), core::dimension2du(8, 8), nullptr, core::dimension2df(1, 1));
        scene::IMeshSceneNode* g = m_smgr->addMeshSceneNode(ground);
        ground->drop();
        g->setPosition(core::vector3df(0, m_lowest - 0.002f, 0));
        g->getMaterial(0).ColorMaterial = video::ECM_NONE;
        g->getMaterial(0).AmbientColor = video::SColor(255, 120, 120, 115);
        g->getMaterial(0).DiffuseColor = video::SColor(255, 120, 120, 115);
        m_ground = g;
        scene::ILightSceneNode* sun = m_smgr->addLightSceneNode(nullptr, core::vector3df(0, 0, 0),
                                                                video::SColorf(1.0f, 1.0f, 0.95f), 100.0f);
        sun->setLightType(video::ELT_DIRECTIONAL);
        sun->setRotation(core::vector3df(50, 150, 0));
        m_smgr->setAmbientLight(video::SColorf(0.45f, 0.45f, 0.48f));
        m_camera = m_smgr->addCameraSceneNode();
        m_camera->setNearValue(0.05f);
        m_camera->setFOV(0.6f);
    }
    ~KartStage()
    {
        if (m_device)
        {
            m_device->closeDevice();
            m_device->run();
            m_device->drop();
        }
    }
    bool ok() const { return m_kart != nullptr; }
    /** The ground shows where the wheels stand; the measurements are made without it. */
    void showGround(bool show) { m_ground->setVisible(show); }

    /** Puts a hat model on the "Head" joint, `offset` above it, as start-up does in winter. */
    bool wearHat(const std::string& hat_file, const core::vector3df& offset)
    {
        scene::IAnimatedMesh* hat = m_smgr->getMesh(hat_file.c_str());
        m_kart->setJointMode(scene::EJUOR_READ);
        scene::IBoneSceneNode* head = m_kart->getJointNode("Head");
        if (!hat || !head)
            return false;
        scene::IMeshSceneNode* node = m_smgr->addMeshSceneNode(hat->getMesh(0), head);
        node->setPosition(offset);
        return true;
    }
    int frame(const std::string& key) const
    {
        auto it = m_frames.find(key);
        return it == m_frames.end() ? -1 : it->second;
    }

    /** Draws the kart at `frame` with the front wheels steered by `steer` (-1 left .. 1 right)
     *  from `eye` (relative to the kart's length) and returns the picture. */
    TrackPicture::Picture draw(int frame, float steer, const core::vector3df& eye)
    {
        TrackPicture::Picture pic;
        if (frame >= 0)
            m_kart->setCurrentFrame(static_cast<f32>(frame));
        for (int i = 0; i < 2; i++)
            if (m_wheels[i])
                m_wheels[i]->setRotation(core::vector3df(0, steer * 30.0f, 0));
        const core::vector3df target(0, m_lowest + 0.38f, 0);
        m_camera->setPosition(target + eye * m_length);
        m_camera->setTarget(target);
        pic.width = pic.height = m_size;
        pic.rgb.resize(static_cast<size_t>(m_size) * m_size * 3);
        for (int pass = 0; pass < 2; ++pass)
        {
            m_driver->beginScene(true, true, video::SColor(255, kBackground, kBackground, kBackground));
            m_smgr->drawAll();
            if (pass == 1)
            {
                std::vector<unsigned char> raw(pic.rgb.size());
                glReadBuffer(GL_BACK);
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, 0, m_size, m_size, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
                for (int y = 0; y < m_size; ++y)
                    std::copy(raw.begin() + static_cast<long>(m_size - 1 - y) * m_size * 3,
                              raw.begin() + static_cast<long>(m_size - y) * m_size * 3,
                              pic.rgb.begin() + static_cast<long>(y) * m_size * 3);
            }
            m_driver->endScene();
        }
        return pic;
    }

    static constexpr int kBackground = 170;

private:
    int m_size;
    IrrlichtDevice* m_device = nullptr;
    scene::ISceneManager* m_smgr = nullptr;
    video::IVideoDriver* m_driver = nullptr;
    scene::IAnimatedMeshSceneNode* m_kart = nullptr;
    scene::IMeshSceneNode* m_wheels[4] = {nullptr, nullptr, nullptr, nullptr};
    scene::ICameraSceneNode* m_camera = nullptr;
    scene::ISceneNode* m_ground = nullptr;
    std::map<std::string, int> m_frames;
    float m_lowest = 0, m_length = 1;
};

/** Pixels of a picture that differ from the background; and whether any touches the border. */
struct Coverage
{
    double fraction = 0;
    bool touches_border = false;
};

Coverage coverage(const TrackPicture::Picture& pic)
{
    Coverage c;
    int n = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
        {
            const unsigned char* p = pic.at(x, y);
            const bool bg = std::abs(p[0] - KartStage::kBackground) < 3 &&
                            std::abs(p[1] - KartStage::kBackground) < 3 &&
                            std::abs(p[2] - KartStage::kBackground) < 3;
            if (!bg)
            {
                ++n;
                if (x == 0 || x == pic.width - 1 || y == 0 || y == pic.height - 1)
                    c.touches_border = true;
            }
        }
    c.fraction = double(n) / (pic.width * pic.height);
    return c;
}

int differingPixels(const TrackPicture::Picture& a, const TrackPicture::Picture& b)
{
    int n = 0;
    for (size_t i = 0; i + 2 < a.rgb.size(); i += 3)
        if (std::abs(a.rgb[i] - b.rgb[i]) + std::abs(a.rgb[i + 1] - b.rgb[i + 1]) +
                std::abs(a.rgb[i + 2] - b.rgb[i + 2]) >
            30)
            ++n;
    return n;
}

TrackPicture::Picture sideBySide(const std::vector<TrackPicture::Picture>& pics)
{
    TrackPicture::Picture out;
    out.height = pics[0].height;
    out.width = pics[0].width * static_cast<int>(pics.size());
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    for (size_t k = 0; k < pics.size(); ++k)
        for (int y = 0; y < out.height; ++y)
            std::copy(pics[k].rgb.begin() + static_cast<long>(y) * pics[k].width * 3,
                      pics[k].rgb.begin() + static_cast<long>(y + 1) * pics[k].width * 3,
                      out.rgb.begin() +
                          (static_cast<long>(y) * out.width + static_cast<long>(k) * pics[k].width) * 3);
    return out;
}
} // namespace

TEST(KartData, RegeneratingGivesTheCommittedFiles)
{
    TestEnv::TempDir tmp;
    fs::path tool = dataDir().parent_path() / "tools" / "make-karts.py";
    ASSERT_EQ(run("python3 -B '" + tool.string() + "' --quiet --data '" + tmp.str() + "'"), 0);
    size_t compared = 0;
    for (const auto& e : fs::recursive_directory_iterator(tmp.path()))
    {
        if (!e.is_regular_file())
            continue;
        fs::path rel = fs::relative(e.path(), tmp.path());
        ASSERT_TRUE(fs::exists(dataDir() / rel)) << rel << " is generated but not committed";
        EXPECT_TRUE(TestEnv::readFile(e.path()) == TestEnv::readFile(dataDir() / rel))
            << rel << " differs from its regenerated copy";
        ++compared;
    }
    EXPECT_GT(compared, 0u);
    // The kart folders hold nothing the generator no longer writes (data/models is shared with
    // other content).
    for (const auto& e : fs::recursive_directory_iterator(dataDir() / "karts"))
        if (e.is_regular_file())
        {
            EXPECT_TRUE(fs::exists(tmp.path() / fs::relative(e.path(), dataDir())))
                << fs::relative(e.path(), dataDir()) << " is not made by the generator";
        }
}

TEST(KartData, KartsStayUnderEightMegabytes)
{
    std::uintmax_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(dataDir() / "karts"))
        if (e.is_regular_file())
            total += e.file_size();
    EXPECT_LT(total, 8u * 1000 * 1000);
}

class KartSet : public ConstantsEnv::ManagersTest
{
protected:
    void SetUp() override
    {
        ConstantsEnv::ManagersTest::SetUp();
        // Registers the data folders (the model folder among them) as start-up does.
        file_manager->reInit();
        loadShipped();
        // Loading a kart adds its materials.
        material_manager = new MaterialManager();
    }
    void TearDown() override
    {
        delete material_manager;
        material_manager = nullptr;
        ConstantsEnv::ManagersTest::TearDown();
    }
};

TEST_F(KartSet, TheShippedKartsDifferAsPlayersExpect)
{
    const KartProperties* defaults = qvr_config->getDefaultKartProperties();
    std::set<std::string> idents, groups, sounds;
    int without_animations = 0, with_speed_weighted = 0, lighter = 0, heavier = 0;
    for (const std::string& id : shippedKarts())
    {
        const std::string file = (dataDir() / "karts" / id / "kart.xml").string();
        std::unique_ptr<KartProperties> kart;
        ASSERT_NO_THROW(kart = std::make_unique<KartProperties>(file)) << id;
        idents.insert(kart->getIdent());
        groups.insert(kart->getGroups().begin(), kart->getGroups().end());
        EXPECT_NE(std::find(kart->getGroups().begin(), kart->getGroups().end(), "standard"),
                  kart->getGroups().end())
            << id << " is not in the standard group";
        sounds.insert(kart->getEngineSfxType());
        XMLNode root(file);
        without_animations += root.getNode("animations") == nullptr;
        const XMLNode* sw = root.getNode("speed-weighted-objects");
        with_speed_weighted += sw != nullptr && sw->getNumNodes() > 0;
        // Light karts pull away quicker but top out lower; heavy ones the other way round.
        const float ratio = kart->getMaxPower()[1] / kart->getMass();
        const float default_ratio = defaults->getMaxPower()[1] / defaults->getMass();
        if (kart->getMass() < defaults->getMass())
        {
            ++lighter;
            EXPECT_GT(ratio, default_ratio) << id;
            EXPECT_LE(kart->getMaxSpeed()[1], defaults->getMaxSpeed()[1]) << id;
        }
        if (kart->getMass() > defaults->getMass())
        {
            ++heavier;
            EXPECT_LT(ratio, default_ratio) << id;
            EXPECT_GT(kart->getMaxSpeed()[1], defaults->getMaxSpeed()[1]) << id;
            // The loaded kart keeps steering angles, so the radius is read from its file.
            std::string radii;
            const XMLNode* turn = root.getNode("turn");
            ASSERT_TRUE(turn != nullptr && turn->get("turn-radius", &radii)) << id;
            const float rest_radius = std::stof(radii.substr(radii.find(':') + 1));
            EXPECT_GT(rest_radius, defaults->getTurnRadius().getY(0)) << id;
        }
    }
    EXPECT_GE(idents.size(), 6u);
    EXPECT_TRUE(idents.count("pim")) << "the default kart is missing";
    EXPECT_GE(groups.size(), 2u) << "no kart belongs to a second group";
    EXPECT_TRUE(sounds.count("engine_small"));
    EXPECT_TRUE(sounds.count("engine_large"));
    EXPECT_GE(without_animations, 1);
    EXPECT_GE(with_speed_weighted, 1);
    EXPECT_GE(lighter, 1);
    EXPECT_GE(heavier, 1);
}

TEST_F(KartSet, TheHatAndTheBattleTireLoadFromTheModelFolder)
{
    const std::string hat_file = file_manager->getModelFile("christmas_hat.b3d");
    ASSERT_FALSE(hat_file.empty());
    scene::IAnimatedMesh* hat = irr_driver->getAnimatedMesh(hat_file);
    ASSERT_NE(hat, nullptr);
    const core::aabbox3df hat_box = vertexBox(hat->getMesh(0));
    // A hat for a head of 0.13 to 0.17 m radius, standing on its origin.
    EXPECT_NEAR(hat_box.MinEdge.Y, 0.0f, 0.02f);
    EXPECT_GT(hat_box.getExtent().X, 0.26f);
    EXPECT_LT(hat_box.getExtent().X, 0.45f);
    EXPECT_NE(hat->getMesh(0)->getMeshBuffer(0)->getMaterial().getTexture(0), nullptr);

    const std::string tire_file = file_manager->getModelFile("tire.b3d");
    ASSERT_FALSE(tire_file.empty());
    scene::IMesh* tire = irr_driver->getMesh(tire_file);
    ASSERT_NE(tire, nullptr);
    const core::aabbox3df tire_box = vertexBox(tire);
    // Lying flat with a radius of 0.5: the battle mode stands it up and scales it.
    EXPECT_NEAR(tire_box.getExtent().X, 1.0f, 0.05f);
    EXPECT_NEAR(tire_box.getExtent().Z, 1.0f, 0.05f);
    EXPECT_LT(tire_box.getExtent().Y, 0.5f);
    EXPECT_NE(tire->getMeshBuffer(0)->getMaterial().getTexture(0), nullptr);
}

TEST_P(KartFolder, LoadsThroughTheKartReaderWithEveryFileItNames)
{
    EXPECT_EQ(kart->getIdent(), GetParam());
    EXPECT_FALSE(kart->getName().empty());
    EXPECT_NE(kart->getName(), "NONAME");
    EXPECT_GE(kart->getVersion(), qvr_config->m_min_kart_version);
    EXPECT_LE(kart->getVersion(), qvr_config->m_max_kart_version);
    EXPECT_TRUE(fs::is_regular_file(kart->getIconFile())) << kart->getIconFile();
    EXPECT_TRUE(fs::is_regular_file(dir + kart->getMinimapIconFile())) << kart->getMinimapIconFile();
    EXPECT_TRUE(fs::is_regular_file(dir + kart->getShadowFile())) << kart->getShadowFile();
    EXPECT_TRUE(fs::is_regular_file(dir + "materials.xml"));
    EXPECT_TRUE(fs::is_regular_file(file_manager->getSFXFile(kart->getEngineSfxType() + ".ogg")))
        << kart->getEngineSfxType();
    EXPECT_NE(kart->getColor(), video::SColor(255, 0, 0, 0)) << "no kart colour";
    // Values the physics can use.
    EXPECT_GT(kart->getMass(), 100.0f);
    EXPECT_LT(kart->getMass(), 400.0f);
    EXPECT_GT(kart->getWheelRadius(), 0.15f);
    EXPECT_LT(kart->getWheelRadius(), 0.4f);
    ASSERT_EQ(kart->getMaxSpeed().size(), 4u);
    EXPECT_TRUE(std::is_sorted(kart->getMaxSpeed().begin(), kart->getMaxSpeed().end()));
    EXPECT_GE(kart->getTurnRadius().size(), 2u);
    // Every file the kart file names lies in the kart's folder.
    std::vector<std::string> files;
    for (int i = 0; i < 4; i++)
        files.push_back(wheel(i).model);
    if (const XMLNode* sw = root->getNode("speed-weighted-objects"))
        for (unsigned int i = 0; i < sw->getNumNodes(); i++)
        {
            std::string f;
            sw->getNode(i)->get("model", &f);
            files.push_back(f);
        }
    for (const std::string& f : files)
        EXPECT_TRUE(fs::is_regular_file(dir + f)) << "'" << f << "' is missing";
}

TEST_P(KartFolder, ModelHasTheFramesAndHeadJointTheGameUses)
{
    ASSERT_EQ(mesh->getMeshType(), scene::EAMT_SKINNED);
    auto* skinned = static_cast<scene::ISkinnedMesh*>(mesh);
    // The seasonal hat sits on the joint "Head".
    EXPECT_GE(skinned->getJointNumber("Head"), 0) << "no joint named Head";
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
        EXPECT_NE(mesh->getMeshBuffer(b)->getMaterial().getTexture(0), nullptr)
            << "buffer " << b << " has no texture";
    if (!root->getNode("animations"))
    {
        // A plain static kart.
        EXPECT_EQ(mesh->getFrameCount(), 0u);
        return;
    }
    for (const char* key : {"left", "straight", "right", "start-winning", "start-winning-loop", "end-winning",
                            "start-losing", "start-losing-loop", "end-losing", "start-explosion",
                            "end-explosion", "start-jump", "start-jump-loop", "end-jump"})
    {
        ASSERT_TRUE(frames.count(key)) << "animations has no " << key;
        EXPECT_GE(frames[key], 0) << key;
        EXPECT_LE(frames[key], static_cast<int>(mesh->getFrameCount()))
            << key << " lies beyond the model's frames";
    }
    EXPECT_LT(frames["left"], frames["straight"]);
    EXPECT_LT(frames["straight"], frames["right"]);
    for (const char* range : {"winning", "losing", "jump"})
    {
        const std::string r = range;
        EXPECT_LT(frames["start-" + r], frames["start-" + r + "-loop"]) << r;
        EXPECT_LT(frames["start-" + r + "-loop"], frames["end-" + r]) << r;
    }
    // The explosion keys take the losing slots: they must name a range that plays as one.
    EXPECT_LE(frames["start-explosion"], frames["start-losing-loop"]);
    EXPECT_GE(frames["end-explosion"], frames["start-losing-loop"]);
    // Steering moves the driver: the left, straight and right frames differ, the body does not.
    const core::aabbox3df left = vertexBox(mesh->getMesh(frames["left"]));
    const core::aabbox3df right = vertexBox(mesh->getMesh(frames["right"]));
    EXPECT_NEAR(left.MinEdge.Y, body.MinEdge.Y, 0.001f);
    EXPECT_NEAR(right.MinEdge.Y, body.MinEdge.Y, 0.001f);
    scene::IMeshBuffer* l = mesh->getMesh(frames["left"])->getMeshBuffer(0);
    std::vector<core::vector3df> at_left;
    for (u32 v = 0; v < l->getVertexCount(); ++v)
        at_left.push_back(l->getPosition(v));
    scene::IMeshBuffer* r = mesh->getMesh(frames["right"])->getMeshBuffer(0);
    int moved = 0;
    for (u32 v = 0; v < r->getVertexCount() && v < at_left.size(); ++v)
        moved += r->getPosition(v).getDistanceFrom(at_left[v]) > 0.02f;
    EXPECT_GT(moved, 100) << "steering left and right look the same";
}

TEST_P(KartFolder, SizesWheelsAndAttachmentPointsAreThoseOfAKart)
{
    const core::vector3df size = body.getExtent();
    EXPECT_GE(size.Z, 1.0f);
    EXPECT_LE(size.Z, 2.5f);
    EXPECT_GT(size.X, 0.7f);
    EXPECT_LT(size.X, 1.6f);
    EXPECT_GT(size.Y, 0.5f);
    EXPECT_LT(size.Y, 1.4f);
    EXPECT_GT(size.Z, size.X) << "longer than wide";
    for (int i = 0; i < 4; i++)
    {
        SCOPED_TRACE(kWheels[i]);
        const Wheel w = wheel(i);
        // The battle mode throws the wheels by these very names.
        EXPECT_EQ(w.model, std::string("wheel-") + kWheels[i] + ".b3d");
        scene::IMesh* wm = irr_driver->getMesh(dir + w.model);
        ASSERT_NE(wm, nullptr);
        EXPECT_NE(wm->getMeshBuffer(0)->getMaterial().getTexture(0), nullptr);
        const core::aabbox3df wb = vertexBox(wm);
        const float radius = wb.getExtent().Y * 0.5f;
        EXPECT_GE(radius, 0.15f);
        EXPECT_LE(radius, 0.4f);
        EXPECT_NEAR(wb.getExtent().Z, wb.getExtent().Y, 0.01f) << "not round about its axle";
        EXPECT_LT(wb.getExtent().X, radius * 1.6f) << "wider than a wheel";
        ASSERT_TRUE(w.has_position);
        ASSERT_TRUE(w.has_physics);
        // Right wheels on the right (+x), front wheels in front (+z).
        EXPECT_EQ(w.position.X > 0, i % 2 == 0);
        EXPECT_EQ(w.position.Z > 0, i < 2);
        // The game stands the wheel on the body's lowest point; it must stay inside the kart's
        // length and not reach above the body.
        EXPECT_NEAR(w.position.Y, body.MinEdge.Y + radius, 0.01f);
        EXPECT_LE(std::fabs(w.position.Z) + radius, size.Z * 0.5f + 0.05f);
        EXPECT_NEAR(w.physics.X, w.position.X, 0.2f);
        EXPECT_NEAR(w.physics.Z, w.position.Z, 0.2f);
        EXPECT_LT(w.physics.Y, radius);
    }
    const XMLNode* nitro = root->getNode("nitro-emitter");
    ASSERT_NE(nitro, nullptr);
    for (const char* e : {"nitro-emitter-a", "nitro-emitter-b"})
    {
        const XMLNode* n = nitro->getNode(e);
        ASSERT_NE(n, nullptr) << e;
        core::vector3df p;
        ASSERT_TRUE(n->get("position", &p)) << e;
        // At the back of the kart, at the exhausts.
        EXPECT_LT(p.Z, body.MinEdge.Z + 0.35f * size.Z) << e;
        EXPECT_GT(p.Z, body.MinEdge.Z - 0.15f) << e;
        EXPECT_GT(p.Y, body.MinEdge.Y) << e;
        EXPECT_LT(p.Y, body.MaxEdge.Y) << e;
    }
    // The hat sits on the head: above the Head joint, near the top of the driver.
    const XMLNode* hat = root->getNode("hat");
    ASSERT_NE(hat, nullptr);
    core::vector3df offset;
    ASSERT_TRUE(hat->get("offset", &offset));
    auto* skinned = static_cast<scene::ISkinnedMesh*>(mesh);
    const s32 head = skinned->getJointNumber("Head");
    ASSERT_GE(head, 0);
    scene::ISkinnedMesh::SJoint* joint = skinned->getAllJoints()[head];
    const core::vector3df neck = joint->GlobalMatrix.getTranslation();
    EXPECT_GT(offset.Y, 0.1f);
    EXPECT_LT(neck.Y + offset.Y, body.MaxEdge.Y + 0.05f);
    EXPECT_GT(neck.Y + offset.Y, body.MaxEdge.Y - 0.35f);
    // Speed-weighted parts load and have the frames the kart file gives them.
    if (const XMLNode* sw = root->getNode("speed-weighted-objects"))
        for (unsigned int i = 0; i < sw->getNumNodes(); i++)
        {
            std::string f;
            sw->getNode(i)->get("model", &f);
            scene::IAnimatedMesh* part = irr_driver->getAnimatedMesh(dir + f);
            ASSERT_NE(part, nullptr) << f;
            ASSERT_TRUE(frames.count("start-speed-weighted") && frames.count("end-speed-weighted")) << f;
            EXPECT_LT(frames["start-speed-weighted"], frames["end-speed-weighted"]);
            EXPECT_LE(frames["end-speed-weighted"], static_cast<int>(part->getFrameCount())) << f;
        }
}

TEST_P(KartFolder, IconsAndShadowLoad)
{
    video::IVideoDriver* driver = irr_driver->getDevice()->getVideoDriver();
    struct Image
    {
        std::string file;
        u32 size;
    };
    for (const Image& im : {Image{kart->getIconFile(), 128}, Image{dir + kart->getMinimapIconFile(), 64},
                            Image{dir + kart->getShadowFile(), 128}})
    {
        SCOPED_TRACE(im.file);
        EXPECT_NE(irr_driver->getTexture(im.file), nullptr);
        video::IImage* img = driver->createImageFromFile(im.file.c_str());
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->getDimension(), core::dimension2du(im.size, im.size));
        // Transparent around the picture, opaque (or for the shadow: dark) in the middle.
        EXPECT_EQ(img->getPixel(0, 0).getAlpha(), 0u);
        EXPECT_EQ(img->getPixel(im.size - 1, im.size - 1).getAlpha(), 0u);
        EXPECT_GT(img->getPixel(im.size / 2, im.size / 2).getAlpha(), 100u);
        img->drop();
    }
}

TEST_P(KartFolder, PicturesShowTheKartAndItsSteering)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    TestEnv::LeakCheckOff leak_check_off;
    KartStage stage(dir, 256);
    ASSERT_TRUE(stage.ok()) << "the OpenGL device did not open or the model did not load";
    const int straight_frame = stage.frame("straight");
    // From the front left, a little above.
    const TrackPicture::Picture front_left =
        stage.draw(straight_frame, 0, core::vector3df(-1.1f, 0.75f, 1.45f));
    // The steering frames seen from the front, side by side.
    const core::vector3df front(0.0f, 0.7f, 1.9f);
    const bool animated = stage.frame("left") >= 0;
    const TrackPicture::Picture left = stage.draw(animated ? stage.frame("left") : -1, -1, front);
    const TrackPicture::Picture mid = stage.draw(straight_frame, 0, front);
    const TrackPicture::Picture right = stage.draw(animated ? stage.frame("right") : -1, 1, front);
    if (const char* out = std::getenv("QUAVARO_KART_PICTURES"))
    {
        TrackPicture::writePng(front_left, std::string(out) + "/" + GetParam() + ".png");
        TrackPicture::writePng(sideBySide({left, mid, right}),
                               std::string(out) + "/" + GetParam() + "-steering.png");
    }
    // The seasonal hat on the driver's head.
    core::vector3df hat_offset;
    if (const XMLNode* hat = root->getNode("hat"))
        hat->get("offset", &hat_offset);
    ASSERT_TRUE(stage.wearHat(file_manager->getModelFile("christmas_hat.b3d"), hat_offset));
    const TrackPicture::Picture with_hat =
        stage.draw(straight_frame, 0, core::vector3df(-1.1f, 0.75f, 1.45f));
    if (const char* out = std::getenv("QUAVARO_KART_PICTURES"))
        TrackPicture::writePng(with_hat, std::string(out) + "/" + GetParam() + "-hat.png");
    EXPECT_GT(differingPixels(with_hat, front_left), 100) << "the hat does not show";
    stage.showGround(false);
    const Coverage c = coverage(stage.draw(straight_frame, 0, core::vector3df(-1.1f, 0.75f, 1.45f)));
    // The kart fills a good part of the picture, and fits in it.
    EXPECT_GT(c.fraction, 0.15);
    EXPECT_LT(c.fraction, 0.7);
    EXPECT_FALSE(c.touches_border);
    // The steering frames show the turn; the static kart only turns its wheels.
    const int l = differingPixels(left, mid), r = differingPixels(right, mid);
    EXPECT_GT(l, 200);
    EXPECT_GT(r, 200);
    EXPECT_GT(differingPixels(left, right), 200);
}

INSTANTIATE_TEST_SUITE_P(Shipped, KartFolder, ::testing::ValuesIn(shippedKarts()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
