// Checks the shipped item content: the generator rebuilds it byte for byte; "items.xml",
// "powerup.xml" and "referee.xml" are read the way their loaders read them, and every model and
// icon they name loads on the null device with the frames and joints its user needs; the weight
// classes give every kart a draw list; and every sound the karts and items ask for is listed.
#include "graphics/irr_driver.hpp"
#include "graphics/material.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/mesh_tools.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"
#include "utils/string_utils.hpp"
#include "utils/vec3.hpp"

#include <gtest/gtest.h>
#include <irrlicht.h>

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
const char* const POWERUP_NAMES[] = {"bubblegum", "cake",    "bowling",     "zipper",    "plunger",
                                     "switch",    "swatter", "rubber-ball", "parachute", "anchor"};
const char* const CLASSES[] = {"first", "top33", "mid33", "end33", "last", "battle", "tuto"};

/** The game's folders over the repository's data, with the graphics driver on the null device,
 *  the file manager and the shared materials, as at start-up. */
class ShippedContent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnv::startFileManager();
        file_manager->reInit();
        material_manager = new MaterialManager();
        material_manager->loadMaterial();
    }
    void TearDown() override
    {
        delete material_manager;
        material_manager = nullptr;
        TestEnv::stopFileManager();
    }

    std::unique_ptr<XMLNode> readData(const std::string& name)
    {
        return std::unique_ptr<XMLNode>(file_manager->createXMLTree(file_manager->getDataFile(name)));
    }

    /** Every buffer of a loaded mesh has its texture. */
    static void expectTextured(scene::IMesh* mesh, const std::string& what)
    {
        ASSERT_GT(mesh->getMeshBufferCount(), 0u) << what;
        for (u32 i = 0; i < mesh->getMeshBufferCount(); i++)
            EXPECT_NE(nullptr, mesh->getMeshBuffer(i)->getMaterial().getTexture(0))
                << what << ": buffer " << i << " has no texture";
    }

    static Vec3 extent(scene::IMesh* mesh, Vec3* centre = nullptr)
    {
        Vec3 lo, hi;
        MeshTools::minMax3D(mesh, &lo, &hi);
        if (centre)
            *centre = (lo + hi) * 0.5f;
        return hi - lo;
    }

    TestEnv::GameDirs m_dirs{TestEnv::repositoryDataDir() + "/.."};
};

/** An animated node over a mesh that reads its joints, as the attachments use it. */
struct AnimatedNode
{
    explicit AnimatedNode(scene::IAnimatedMesh* mesh)
    {
        node = irr_driver->getSceneManager()->addAnimatedMeshSceneNode(mesh);
        node->setJointMode(scene::EJUOR_READ);
    }
    ~AnimatedNode() { node->remove(); }
    core::vector3df joint(const char* name, float frame)
    {
        node->setCurrentFrame(frame);
        node->animateJoints();
        node->updateAbsolutePosition();
        scene::IBoneSceneNode* j = node->getJointNode(name);
        if (!j)
            return core::vector3df(-999.f);
        j->updateAbsolutePositionOfAllChildren();
        return j->getAbsolutePosition();
    }
    scene::IAnimatedMeshSceneNode* node;
};

/** The draw list of a class for one race, as the powerup manager builds it: one entry per unit
 *  of weight, kinds 1..10 for single draws and 12..21 for triples; with more than four karts the
 *  single switch (6) and parachute (9) weights are divided by the karts beyond four (never to 0
 *  from a non-zero weight). */
std::vector<int> drawList(const std::vector<unsigned>& weights, unsigned num_karts)
{
    std::vector<int> list;
    for (unsigned i = 1; i <= weights.size(); i++)
    {
        unsigned w = weights[i - 1];
        int entry = i <= 10 ? int(i) : int(i) + 1;
        if (num_karts > 4 && (entry == 6 || entry == 9) && w != 0)
            w = std::max(1u, w / (num_karts - 4));
        list.insert(list.end(), w, entry);
    }
    return list;
}

/** The class of a race position in a normal race. */
std::string positionClass(unsigned num_karts, unsigned position)
{
    if (position == 1)
        return "first";
    if (position == num_karts)
        return "last";
    const unsigned n = unsigned(float(num_karts - 1) / 3.0f);
    if (position <= n + 1)
        return "top33";
    if (position < num_karts - n)
        return "mid33";
    return "end33";
}

/** The twenty weights of a class as the powerup manager reads them ("w", a space, "w-multi",
 *  split at spaces, padded with zeros to twenty); empty when the class is missing or broken. */
std::vector<unsigned> readWeights(const XMLNode& root, const std::string& cls)
{
    const XMLNode* node = root.getNode(cls);
    std::string w, multi;
    if (!node || !node->get("w", &w) || !node->get("w-multi", &multi) || w.empty() || multi.empty())
        return {};
    std::vector<std::string> pieces;
    for (const std::string& p : StringUtils::split(w + " " + multi, ' '))
        if (!p.empty())
            pieces.push_back(p);
    if (pieces.size() > 20)
        return {};
    pieces.resize(20, "0");
    std::vector<unsigned> out;
    for (const std::string& p : pieces)
        out.push_back(unsigned(std::atoi(p.c_str())));
    return out;
}
} // namespace

TEST(ItemData, GeneratorRebuildsTheShippedFiles)
{
    TestEnv::TempDir out;
    const std::string data = TestEnv::repositoryDataDir();
    const std::string command =
        "python3 '" + data + "/../tools/make-items.py' --data '" + out.str() + "' > /dev/null";
    ASSERT_EQ(0, std::system(command.c_str()));
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out.path()))
    {
        if (!entry.is_regular_file())
            continue;
        const fs::path rel = fs::relative(entry.path(), out.path());
        const std::string shipped = TestEnv::readFile(fs::path(data) / rel);
        EXPECT_FALSE(shipped.empty()) << rel << " is not shipped";
        EXPECT_TRUE(shipped == TestEnv::readFile(entry.path()))
            << rel << " differs from the generator's output";
        files++;
    }
    EXPECT_GT(files, 40);
}

TEST_F(ShippedContent, ItemsFileGivesEveryVisibleKindAModel)
{
    std::unique_ptr<XMLNode> root = readData("items.xml");
    ASSERT_NE(nullptr, root);
    // Kinds in the item manager's order; the trigger needs no model.
    const char* kinds[] = {"bonus-box", "banana",           "nitro-big", "nitro-small",
                           "bubblegum", "bubblegum-zorvek", "easter-egg"};
    std::set<std::string> models;
    for (const char* kind : kinds)
    {
        SCOPED_TRACE(kind);
        const XMLNode* node = root->getNode(kind);
        ASSERT_NE(nullptr, node) << "no element";
        std::string model, low;
        ASSERT_TRUE(node->get("model", &model) && !model.empty());
        scene::IAnimatedMesh* mesh = irr_driver->getAnimatedMesh(model);
        ASSERT_NE(nullptr, mesh) << model;
        expectTextured(mesh->getMesh(0), model);
        models.insert(model);
        // An item lies on the ground at its origin and is about a kart's width, or smaller.
        Vec3 centre;
        Vec3 size = extent(mesh->getMesh(0), &centre);
        EXPECT_GT(size.getY(), 0.1f) << model;
        EXPECT_LT(std::max(size.getX(), size.getZ()), 1.6f) << model;
        EXPECT_LT(std::fabs(centre.getX()) + std::fabs(centre.getZ()), 0.3f) << model;
        if (node->get("lowmodel", &low) && !low.empty())
        {
            scene::IMesh* low_mesh = irr_driver->getMesh(low);
            ASSERT_NE(nullptr, low_mesh) << low;
            expectTextured(low_mesh, low);
            // The low model stands where the full one does and is not bigger.
            Vec3 low_centre;
            Vec3 low_size = extent(low_mesh, &low_centre);
            EXPECT_LT((low_centre - centre).length(), 0.2f) << low;
            EXPECT_LE(low_size.getY(), size.getY() + 0.05f) << low;
        }
    }
    EXPECT_EQ(nullptr, root->getNode("trigger"));
    EXPECT_EQ(7u, models.size()) << "every kind has a look of its own";
}

TEST_F(ShippedContent, PowerupFileNamesTheTenKindsWithIconsAndProjectileModels)
{
    std::unique_ptr<XMLNode> root = readData("powerup.xml");
    ASSERT_NE(nullptr, root);
    std::map<std::string, const XMLNode*> kinds;
    for (unsigned i = 0; i < root->getNumNodes(); i++)
    {
        const XMLNode* node = root->getNode(i);
        if (node->getName() != "item")
            continue;
        std::string name;
        node->get("name", &name);
        EXPECT_TRUE(std::find(std::begin(POWERUP_NAMES), std::end(POWERUP_NAMES), name) !=
                    std::end(POWERUP_NAMES))
            << "unknown powerup '" << name << "' (entry " << i + 1 << ")";
        EXPECT_EQ(0u, kinds.count(name)) << name << " is described twice";
        kinds[name] = node;
    }
    ASSERT_EQ(10u, kinds.size());

    std::set<std::string> icons;
    for (const auto& [name, node] : kinds)
    {
        SCOPED_TRACE(name);
        std::string icon, model;
        ASSERT_TRUE(node->get("icon", &icon) && !icon.empty());
        Material* m = material_manager->getMaterial(icon, /*full path*/ false, /*permanent*/ true);
        ASSERT_NE(nullptr, m);
        EXPECT_NE(nullptr, m->getTexture()) << icon;
        icons.insert(icon);
        const bool projectile =
            name == "cake" || name == "bowling" || name == "plunger" || name == "rubber-ball";
        node->get("model", &model);
        EXPECT_EQ(projectile, !model.empty()) << "only the projectiles have models";
        if (!projectile)
            continue;
        const std::string path = file_manager->getModelFile(model);
        ASSERT_FALSE(path.empty()) << model;
        scene::IMesh* mesh = irr_driver->getMesh(path);
        ASSERT_NE(nullptr, mesh) << model;
        expectTextured(mesh, model);
        // The body sits at the model's origin and takes its size from the model.
        Vec3 centre;
        Vec3 size = extent(mesh, &centre);
        EXPECT_LT(centre.length(), 0.1f) << model << " is not centred on its origin";
        EXPECT_GT(std::min({size.getX(), size.getY(), size.getZ()}), 0.2f) << model;
        EXPECT_LT(std::max({size.getX(), size.getY(), size.getZ()}), 1.2f) << model;

        // Tuning read by the projectile loaders; the height band starts the projectile at its middle.
        float speed = -1, min_height = -1, max_height = -1, force = -1;
        EXPECT_TRUE(node->get("speed", &speed) && speed > 0);
        EXPECT_TRUE(node->get("min-height", &min_height) && node->get("max-height", &max_height));
        EXPECT_LE(min_height, max_height);
        EXPECT_TRUE(node->get("force-updown", &force) && force > 0);
        if (name == "rubber-ball")
        {
            // The ball warns about each of these that is missing.
            for (const char* a :
                 {"interval", "squash-duration", "squash-slowdown", "min-interpolation-distance",
                  "target-distance", "delete-time", "target-max-angle", "max-height-difference",
                  "fast-ping-distance", "early-target-factor", "time-between-balls"})
            {
                float v = -1;
                EXPECT_TRUE(node->get(a, &v) && v > 0) << a;
            }
            float target = 0, ping = 0;
            node->get("target-distance", &target);
            node->get("fast-ping-distance", &ping);
            EXPECT_GE(ping, target) << "the ball warns when it aims before it pings fast";
        }
        if (name == "cake" || name == "bowling")
        {
            float d = -1;
            EXPECT_TRUE(node->get("max-distance", &d) && d > 0);
        }
    }
    EXPECT_EQ(10u, icons.size()) << "every powerup has its own icon";
}

TEST_F(ShippedContent, AttachmentModelsAndIconsLoadWithTheirAnimations)
{
    const char* rows[][2] = {{"parachute.b3d", "parachute-attach-icon.png"},
                             {"bomb.b3d", "bomb-attach-icon.png"},
                             {"anchor.b3d", "anchor-attach-icon.png"},
                             {"swatter.b3d", "swatter-icon.png"},
                             {"swatter_zorvek.b3d", "swatter-icon.png"},
                             {"reset-button.b3d", "reset-attach-icon.png"},
                             {"bubblegum_shield.b3d", "shield-icon.png"},
                             {"bubblegum_shield_zorvek.b3d", "shield-icon.png"},
                             {"swatter_anim2.b3d", nullptr}};
    std::map<std::string, scene::IAnimatedMesh*> meshes;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row[0]);
        const std::string path = file_manager->getModelFile(row[0]);
        ASSERT_FALSE(path.empty());
        scene::IAnimatedMesh* mesh = irr_driver->getAnimatedMesh(path);
        ASSERT_NE(nullptr, mesh);
        expectTextured(mesh->getMesh(0), row[0]);
        meshes[row[0]] = mesh;
        if (!row[1])
            continue;
        const std::string icon = file_manager->getModelFile(row[1]);
        ASSERT_FALSE(icon.empty()) << row[1];
        Material* m = material_manager->getMaterial(icon, /*full path*/ true, /*permanent*/ true);
        ASSERT_NE(nullptr, m);
        EXPECT_NE(nullptr, m->getTexture()) << row[1];
    }

    // The bomb counts down over its last m = end - start - 1 seconds by frame: at frame k, k of
    // its lamps have turned red (their red caps grow from nothing).
    {
        AnimatedNode bomb(meshes["bomb.b3d"]);
        const int m = bomb.node->getEndFrame() - bomb.node->getStartFrame() - 1;
        EXPECT_GE(m, 5) << "too short a countdown";
        EXPECT_LE(m, 30);
        auto lampScale = [&](int lamp, float frame)
        {
            bomb.joint(("lamp" + std::to_string(lamp)).c_str(), frame);
            scene::IBoneSceneNode* j = bomb.node->getJointNode(("lamp" + std::to_string(lamp)).c_str());
            return j ? j->getScale().X : -1.0f;
        };
        for (int lamp = 0; lamp < m; lamp++)
        {
            EXPECT_LT(lampScale(lamp, float(lamp)), 0.1f) << "lamp " << lamp << " is red too early";
            EXPECT_GT(lampScale(lamp, float(lamp + 1)), 0.9f) << "lamp " << lamp << " does not turn red";
        }
    }
    // The swatters: a joint "Swatter" in the head, held up at rest, and down in front of the kart
    // at half the last frame, where the swing squashes (the node sits 0.2 above the kart's
    // origin and the holder turns it towards its target).
    for (const char* name : {"swatter.b3d", "swatter_zorvek.b3d"})
    {
        SCOPED_TRACE(name);
        AnimatedNode swatter(meshes[name]);
        ASSERT_NE(nullptr, swatter.node->getJointNode("Swatter"));
        const float end = float(swatter.node->getEndFrame());
        EXPECT_GE(end, 10.0f);
        const core::vector3df up = swatter.joint("Swatter", 0.0f);
        const core::vector3df down = swatter.joint("Swatter", end / 2);
        EXPECT_GT(up.Y, 1.5f);
        EXPECT_LT(down.Y + 0.2f, 0.5f) << "the head does not come down to the ground";
        // Turned by 105 degrees towards a target at angle a, the model's direction at -105
        // degrees points at the target: (-0.26, 0, 0.97).
        core::vector3df flat(down.X, 0, down.Z);
        EXPECT_GT(flat.getLength(), 1.0f);
        EXPECT_GT(flat.normalize().dotProduct(core::vector3df(-0.2588f, 0, 0.9659f)), 0.95f);
        const core::vector3df back = swatter.joint("Swatter", end);
        EXPECT_GT(back.Y, 1.5f) << "the swing does not come back up";
    }
    // The bomb-swatting swing runs at 25 frames per second: the bomb flies from frame 32.5 and
    // is removed at 35, before the end; the head is at the bomb (above the kart's back) there.
    {
        AnimatedNode swat(meshes["swatter_anim2.b3d"]);
        ASSERT_NE(nullptr, swat.node->getJointNode("Swatter"));
        EXPECT_GT(swat.node->getEndFrame(), 36);
        const core::vector3df hit = swat.joint("Swatter", 32.0f);
        EXPECT_LT(core::vector3df(hit.X, hit.Y - 1.0f, hit.Z).getLength(), 0.3f);
        // Before and after, the head is at the kart's right and then its left (the node is
        // turned round, so the model's -x is the kart's right).
        EXPECT_LT(swat.joint("Swatter", 20.0f).X, -0.5f);
        EXPECT_GT(swat.joint("Swatter", 40.0f).X, 0.5f);
    }
    // The parachute's canopy moves.
    EXPECT_GT(meshes["parachute.b3d"]->getFrameCount(), 2u);
}

TEST_F(ShippedContent, RefereeFileLoadsItsModelFramesAndLights)
{
    const std::string path = file_manager->getModelFile("referee.xml");
    ASSERT_FALSE(path.empty());
    std::unique_ptr<XMLNode> root(file_manager->createXMLTree(path));
    ASSERT_NE(nullptr, root);
    EXPECT_EQ("referee", root->getName());
    std::string model;
    ASSERT_TRUE(root->get("model", &model));
    scene::IAnimatedMesh* mesh = irr_driver->getAnimatedMesh(file_manager->getModelFile(model));
    ASSERT_NE(nullptr, mesh) << model;
    AnimatedNode node(mesh);
    int frames[4] = {-1, -1, -1, -1};
    const char* names[4] = {"first-start-frame", "last-start-frame", "first-rescue-frame",
                            "last-rescue-frame"};
    for (int i = 0; i < 4; i++)
    {
        ASSERT_TRUE(root->get(names[i], &frames[i])) << names[i];
        EXPECT_GE(frames[i], 0);
        EXPECT_LE(frames[i], node.node->getEndFrame()) << names[i] << " is past the model's last frame";
    }
    EXPECT_LT(frames[0], frames[1]);
    EXPECT_LT(frames[2], frames[3]);
    core::vector3df offset, scale, rotation;
    EXPECT_TRUE(root->get("start-offset", &offset));
    EXPECT_TRUE(root->get("scale", &scale));
    EXPECT_TRUE(root->get("start-rotation", &rotation));

    std::vector<std::string> colours;
    ASSERT_TRUE(root->get("colors", &colours));
    ASSERT_EQ(3u, colours.size()) << "ready, set and go";
    for (const std::string& c : colours)
    {
        const std::string tex = file_manager->getTextureFile(c);
        ASSERT_FALSE(tex.empty()) << c;
        EXPECT_NE(nullptr, irr_driver->getTexture(tex)) << c;
    }
    // The light buffer: the first buffer whose texture is one of the lights.
    int light = -1;
    for (u32 i = 0; i < mesh->getMeshBufferCount() && light < 0; i++)
    {
        video::ITexture* t = mesh->getMeshBuffer(i)->getMaterial().getTexture(0);
        if (t && std::find(colours.begin(), colours.end(),
                           StringUtils::getBasename(t->getName().getPath().c_str())) != colours.end())
            light = int(i);
    }
    EXPECT_GE(light, 0) << "no buffer shows the lights";
    expectTextured(mesh->getMesh(0), model);
}

TEST_F(ShippedContent, WeightClassesGiveEveryKartADrawList)
{
    std::unique_ptr<XMLNode> root = readData("powerup.xml");
    ASSERT_NE(nullptr, root);
    std::map<std::string, std::vector<unsigned>> weights;
    for (const char* cls : CLASSES)
    {
        weights[cls] = readWeights(*root, cls);
        ASSERT_EQ(20u, weights[cls].size()) << cls << " has no usable weights";
        // Exactly ten single and ten triple weights, as written.
        std::string w, multi;
        root->getNode(cls)->get("w", &w);
        root->getNode(cls)->get("w-multi", &multi);
        EXPECT_EQ(10u, StringUtils::split(w, ' ').size()) << cls;
        EXPECT_EQ(10u, StringUtils::split(multi, ' ').size()) << cls;
    }
    for (unsigned karts : {1u, 2u, 4u, 8u})
    {
        for (unsigned pos = 1; pos <= karts; pos++)
        {
            const std::string cls = positionClass(karts, pos);
            EXPECT_FALSE(drawList(weights[cls], karts).empty()) << karts << " karts, position " << pos;
        }
        for (const char* cls : {"battle", "tuto"})
            EXPECT_FALSE(drawList(weights[cls], karts).empty()) << cls << " with " << karts << " karts";
    }

    // Fair: the share of catch-up items (zipper, rubber ball, parachute, anchor, singles and
    // triples) grows from the leader to the last kart; the leader never draws a rubber ball (it
    // would chase its owner), a parachute or an anchor (nobody is ahead of it).
    auto share = [&](const std::string& cls)
    {
        std::vector<int> list = drawList(weights[cls], 8);
        long strong = std::count_if(list.begin(), list.end(),
                                    [](int e)
                                    {
                                        int k = e > 10 ? e - 11 : e;
                                        return k == 4 || k == 8 || k == 9 || k == 10;
                                    });
        return double(strong) / double(list.size());
    };
    double previous = -1;
    for (const char* cls : {"first", "top33", "mid33", "end33", "last"})
    {
        EXPECT_GT(share(cls), previous) << cls;
        previous = share(cls);
    }
    for (int kind : {8, 9, 10})
    {
        EXPECT_EQ(0u, weights["first"][kind - 1]);
        EXPECT_EQ(0u, weights["first"][kind - 1 + 10]);
    }
    // No rubber ball in the arenas: it needs a driveline.
    EXPECT_EQ(0u, weights["battle"][7] + weights["battle"][17]);
}

TEST_F(ShippedContent, EverySoundTheKartsAndItemsAskForIsListed)
{
    std::unique_ptr<XMLNode> root(file_manager->createXMLTree(TestEnv::repositoryDataDir() + "/sfx/sfx.xml"));
    ASSERT_NE(nullptr, root);
    std::set<std::string> listed;
    for (unsigned i = 0; i < root->getNumNodes(); i++)
    {
        std::string file;
        if (root->getNode(i)->get("filename", &file))
        {
            listed.insert(StringUtils::removeExtension(file));
            EXPECT_TRUE(fs::exists(TestEnv::repositoryDataDir() + "/sfx/" + file)) << file;
        }
    }
    // Karts (engine, horn, crash, bounce, gum, skid, the player's feedback, jumps, the
    // overworld's force field), powerups, attachments, projectiles and hit effects.
    for (const char* name : {"engine_small",
                             "engine_large",
                             "horn",
                             "crash",
                             "boing",
                             "goo",
                             "skid",
                             "bzzt",
                             "wee",
                             "ugh",
                             "grab_collectable",
                             "energy_bar_full",
                             "forcefield",
                             "jump",
                             "explosion",
                             "strike",
                             "shoot",
                             "bowling_shoot",
                             "bowling_roll",
                             "swap",
                             "parachute",
                             "anvil",
                             "inflate",
                             "clock",
                             "bubblegum_explode",
                             "swatter",
                             "hammer",
                             "plunger",
                             "ball_bounce"})
        EXPECT_EQ(1u, listed.count(name)) << "sfx.xml lacks '" << name << "'";
}
