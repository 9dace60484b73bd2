// Tests of the kart model on the null device: sizes and default wheel positions from the model
// box, steering frames, the one-shot animations and their loops, wheels, speed-weighted parts,
// the hat, and copies that share the master's meshes.
#include "karts/kart_model.hpp"

#include "config/qvr_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/lod_node.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "karts/constants_env.hpp"
#include "karts/kart_fixture.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

using namespace irr;

namespace
{
/** The kart manager for one test, with an empty search path before and after. */
struct KartPropertiesManagerScope
{
    // Search directories are added through a static call, so they can outlast one manager.
    // Unloading straight after construction drops what an earlier test may have left, and the test
    // then counts its own karts alone.
    KartPropertiesManagerScope()
    {
        kart_properties_manager = new KartPropertiesManager();
        kart_properties_manager->unloadAllKarts();
    }
    // Unloads while the object still exists, then deletes it and clears the global pointer, so the
    // next test starts from an empty manager and no stale address.
    ~KartPropertiesManagerScope()
    {
        kart_properties_manager->unloadAllKarts();
        delete kart_properties_manager;
        kart_properties_manager = nullptr;
    }
};

/** A box with a "Head" joint 1 unit above the origin, keyed over 401 frames so that every frame
 *  number the tests use exists. */
KartFixture::Box animatedBox()
{
    // The box is 0.5 high while the joint sits at 1, so the joint is above the model's top. Both
    // keys hold the same position: playing the animation changes the frame number but leaves the
    // head still, which keeps the hat position predictable.
    KartFixture::Box box;
    box.w = 1;
    box.h = 0.5f;
    box.l = 2;
    KartFixture::Joint head;
    head.name = "Head";
    head.y = 1;
    head.keys = {{0, 0, 1, 0}, {400, 0, 1, 0}};
    box.joints.push_back(head);
    return box;
}
} // namespace

// Shared ground for the kart model tests. Each test writes a small kart folder with `load`, checks
// the master model owned by the returned properties, and where nodes matter attaches a copy
// through `animatedCopy`. The properties must outlive their copies, because the copies show the
// master's meshes; declaring `kp` before the copy gives that order at the end of a test.
class KartModelTest : public ConstantsEnv::ManagersTest
{
protected:
    // The shipped configuration is loaded before any kart, since a kart file written here gives
    // few values and the rest come from the defaults. The material manager follows once the base
    // environment is up.
    void SetUp() override
    {
        ConstantsEnv::ManagersTest::SetUp();
        loadShipped();
        material_manager = new MaterialManager();
    }

    // Several tests leave their nodes in the scene. Clearing it first releases those nodes while
    // the managers still exist; the base environment goes last because the scene manager belongs
    // to it.
    void TearDown() override
    {
        irr_driver->getSceneManager()->clear();
        delete material_manager;
        material_manager = nullptr;
        ConstantsEnv::ManagersTest::TearDown();
    }

    /** Loads kart `ident` written with `inner` inside its kart file and the given model. */
    std::unique_ptr<KartProperties> load(const std::string& ident, const std::string& inner,
                                         const KartFixture::Box& box = KartFixture::Box(),
                                         const std::string& root = KartFixture::rootAttributes("Test"))
    {
        // The folder name becomes the kart's ident, so each kart a test loads gets a folder of its
        // own. The files have to be on disk before the constructor runs, because it reads kart.xml
        // and the model at once.
        const std::string dir = m_tmp.str() + "karts/" + ident;
        KartFixture::writeKart(dir, inner, root, box);
        return std::make_unique<KartProperties>(dir + "/kart.xml");
    }

    /** A copy of the kart's master attached with animations; the test owns the copy. */
    std::unique_ptr<KartModel> animatedCopy(const KartProperties& kp)
    {
        // Attaching with `true` builds the animated node that `update` and `setAnimation` act on.
        // The scene holds the nodes apart from the returned object, so a test that checks mesh
        // lifetimes has to remove them itself.
        std::unique_ptr<KartModel> copy(kp.getKartModelCopy());
        copy->attachModel(true);
        return copy;
    }
};

// With no positions in the file, the graphics wheels go to the corners of the model's box and the
// physics wheels are derived from them, the wheel radius and the gravity shift.
TEST_F(KartModelTest, DefaultWheelPositionsComeFromTheModelBox)
{
    // All three shift components differ from each other and from the radius, so a mixed-up axis
    // changes an expected number.
    auto kp = load("boxy", "<center gravity-shift=\"0.1 0.3 0.2\"/><wheels radius=\"0.25\"/>");
    const KartModel* m = kp->getMasterKartModel();
    ASSERT_NE(nullptr, m);
    EXPECT_FLOAT_EQ(1.0f, m->getWidth());
    EXPECT_FLOAT_EQ(2.0f, m->getLength());
    EXPECT_FLOAT_EQ(1.0f, m->getHeight());
    EXPECT_FLOAT_EQ(1.0f, m->getHighestPoint());
    EXPECT_FLOAT_EQ(0.0f, m->getLowestPoint());

    // Wheels are indexed front right, front left, rear right, rear left. Half of width 1 and half
    // of length 2 give the corners at x = ±0.5 and z = ±1.
    const Vec3 graphics[4] = {Vec3(0.5f, 0, 1), Vec3(-0.5f, 0, 1), Vec3(0.5f, 0, -1), Vec3(-0.5f, 0, -1)};
    // The left wheels take no part of the sideways shift.
    const Vec3 physics[4] = {Vec3(0.6f, 0.2f, 0.95f), Vec3(-0.5f, 0.2f, 0.95f), Vec3(0.6f, 0.2f, -0.55f),
                             Vec3(-0.5f, 0.2f, -0.55f)};
    // The physics z is the corner moved inwards by the radius, then shifted: 1 - 0.25 + 0.2 = 0.95
    // in front and -1 + 0.25 + 0.2 = -0.55 behind. On the right, x is 0.5 + 0.1 = 0.6.
    for (int i = 0; i < 4; i++)
    {
        SCOPED_TRACE(i);
        for (int c = 0; c < 3; c++)
        {
            EXPECT_NEAR(graphics[i][c], m->getWheelGraphicsPosition(i)[c], 1e-6);
            EXPECT_NEAR(physics[i][c], m->getWheelPhysicsPosition(i)[c], 1e-6);
        }
    }
    // The wheel base is the distance between the physics axles: 0.95 - (-0.55) = 1.5. The shift
    // moves both axles alike and cancels out.
    EXPECT_NEAR(1.5f, kp->getWheelBase(), 1e-6);
}

// One wheel is given in full and three are empty elements, so a single load shows file values and
// fallbacks side by side: values are chosen per wheel, not for the whole set.
TEST_F(KartModelTest, WheelPositionsFromTheFileAndHalfHeightGravityShift)
{
    auto kp = load(
        "given",
        "<wheels radius=\"0.3\">"
        "<front-right position=\"0.4 0.1 0.8\" physics-position=\"0.45 0.2 0.7\" max-suspension=\"0.3\"/>"
        "<front-left/><rear-right/><rear-left/></wheels>",
        KartFixture::Box{2, 0.8f, 3, "", {}});
    const KartModel* m = kp->getMasterKartModel();
    EXPECT_EQ(Vec3(0.4f, 0.1f, 0.8f), m->getWheelGraphicsPosition(0));
    EXPECT_EQ(Vec3(0.45f, 0.2f, 0.7f), m->getWheelPhysicsPosition(0));
    EXPECT_FLOAT_EQ(0.3f, m->getMaxSuspension(0));
    // The file gives this wheel a maximum suspension but no minimum, so the minimum is the
    // fallback value.
    EXPECT_FLOAT_EQ(-0.59f, m->getMinSuspension(0));
    EXPECT_EQ(Vec3(-1.0f, 0, 1.5f), m->getWheelGraphicsPosition(1));
    // No gravity shift in the file: half the model's height, none sideways or lengthways.
    EXPECT_EQ(Vec3(0, 0.4f, 0), kp->getGravityCenterShift());
    // Wheel 3 has no positions in the file. Its x is half the width of 2, with no sideways shift,
    // and its z is half the length of 3 less the radius of 0.3, so -1.2.
    EXPECT_NEAR(-1.0f, m->getWheelPhysicsPosition(3).getX(), 1e-6);
    EXPECT_NEAR(-(1.5f - 0.3f), m->getWheelPhysicsPosition(3).getZ(), 1e-6);
}

// The frame is interpolated between the straight mark and the mark on the side steered to.
// Steering 0.5 gives 10 + 0.5 × (20 - 10) = 15, and -0.5 gives 10 - 0.5 × (10 - 0) = 5.
TEST_F(KartModelTest, SteeringFramesFollowTheSteering)
{
    auto kp = load("steer", "<animations left=\"0\" straight=\"10\" right=\"20\"/>", animatedBox());
    auto copy = animatedCopy(*kp);
    copy->setAnimation(KartModel::FRAME_DEFAULT);
    const float offsets[4] = {0, 0, 0, 0};
    for (const auto& [steer, frame] : {std::make_pair(0.5f, 15.0f), std::make_pair(-0.5f, 5.0f),
                                       std::make_pair(1.0f, 20.0f), std::make_pair(0.0f, 10.0f)})
    {
        // Time, wheel rotation and speed stay 0, so the steering value alone decides the frame.
        // The cases run on one copy, which also shows that the result does not build up from call
        // to call.
        copy->update(0.0f, 0.0f, steer, offsets, 0.0f);
        EXPECT_FLOAT_EQ(frame, copy->getAnimatedNode()->getFrameNr()) << "steer " << steer;
    }
}

// A mark that the kart file does not name is stored as -1, and the model must then leave the
// node's frame alone.
TEST_F(KartModelTest, WithoutAnimationsNothingSetsAFrame)
{
    auto kp = load("still", "", animatedBox());
    auto copy = animatedCopy(*kp);
    for (int i = 0; i < KartModel::FRAME_COUNT; i++)
        EXPECT_EQ(-1, copy->getAnimationFrame(KartModel::AnimationFrameType(i)));
    scene::IAnimatedMeshSceneNode* node = copy->getAnimatedNode();
    // Frame 7 is set by hand as a marker. Full steering to either side would move it if an unset
    // mark were used as a frame number.
    node->setCurrentFrame(7);
    const float offsets[4] = {0, 0, 0, 0};
    copy->update(0.0f, 0.0f, 1.0f, offsets, 0.0f);
    EXPECT_FLOAT_EQ(7.0f, node->getFrameNr());

    // A finishing animation the kart does not have records the type and changes nothing.
    copy->setAnimation(KartModel::FRAME_WIN_START);
    EXPECT_EQ(KartModel::FRAME_WIN_START, copy->getCurrentAnimation());
    copy->update(0.0f, 0.0f, -1.0f, offsets, 0.0f);
    EXPECT_FLOAT_EQ(7.0f, node->getFrameNr());
}

TEST_F(KartModelTest, FramesPastTheEndOfAOneFrameModelShowItsOnlyFrame)
{
    // An .obj model holds one frame; the kart file names the frames of an animated kart. The
    // engine indexes the frame list of such a mesh unchecked.
    const std::string dir = m_tmp.str() + "karts/oneframe";
    // The marks are far beyond the single frame on purpose, except left, which is 0 and therefore
    // valid. That is why the expected warning lists seven marks and leaves left out.
    KartFixture::writeKart(
        dir,
        "<animations left=\"0\" straight=\"10\" right=\"20\" start-winning=\"30\" "
        "start-winning-loop=\"40\" end-winning=\"60\" start-losing=\"70\" end-losing=\"100\" "
        "start-speed-weighted=\"5\" end-speed-weighted=\"9\"/>",
        "version=\"1\" name=\"One\" icon-file=\"icon.tga\" model-file=\"kart.obj\"");
    // A box 1 wide, 1 high and 2 long standing on y = 0.
    KartFixture::writeFile(dir + "/kart.obj",
                           "v -0.5 0 -1\nv 0.5 0 -1\nv 0.5 1 -1\nv -0.5 1 -1\n"
                           "v -0.5 0 1\nv 0.5 0 1\nv 0.5 1 1\nv -0.5 1 1\n"
                           "f 1 2 3 4\nf 5 8 7 6\nf 1 5 6 2\nf 4 3 7 8\nf 1 4 8 5\nf 2 6 7 3\n");
    // The warning is printed while the kart loads, so the capture has to start before the
    // constructor. The text is fetched before the first assertion so that a failure can show it.
    testing::internal::CaptureStdout();
    KartProperties kp(dir + "/kart.xml");
    const std::string out = testing::internal::GetCapturedStdout();
    const KartModel* m = kp.getMasterKartModel();
    ASSERT_NE(nullptr, m->getMesh()) << out;
    EXPECT_EQ(1u, m->getMesh()->getFrameCount());
    EXPECT_FLOAT_EQ(1.0f, m->getWidth());
    EXPECT_FLOAT_EQ(1.0f, m->getHeight());
    EXPECT_FLOAT_EQ(2.0f, m->getLength());
    // One warning names the model and each frame mark it does not have.
    EXPECT_NE(std::string::npos,
              out.find("The model '" + dir +
                       "/kart.obj' of kart 'oneframe' ends at frame 0: the "
                       "frames past it (straight 10, right 20, start-losing or start-explosion "
                       "70, end-losing or end-explosion 100, start-winning 30, start-winning-loop "
                       "40, end-winning 60) show frame 0."))
        << out;
    // Every mark the file names shows frame 0; the others stay not given.
    const int expected[KartModel::FRAME_SPEED_WEIGHTED_START] = {-1, 0,  0,  0,  0, -1, 0, -1,
                                                                 -1, -1, -1, -1, 0, 0,  0};
    // Eight marks are named in the file and eight entries are 0. The clamp must not turn an
    // unnamed mark from -1 into 0, or the model would believe it has an animation it was never
    // given.
    for (int i = KartModel::FRAME_LEFT; i < KartModel::FRAME_SPEED_WEIGHTED_START; i++)
        EXPECT_EQ(expected[i], m->getAnimationFrame(KartModel::AnimationFrameType(i))) << "mark " << i;
    // The parts' frames belong to the parts' models.
    EXPECT_EQ(5, m->getAnimationFrame(KartModel::FRAME_SPEED_WEIGHTED_START));
    // 5 and 9 also lie past the kart's only frame but stay as written, since they are not measured
    // against the kart's own mesh.
    EXPECT_EQ(9, m->getAnimationFrame(KartModel::FRAME_SPEED_WEIGHTED_END));

    // A copy steers, finishes and resets on its one frame.
    auto copy = animatedCopy(kp);
    scene::IAnimatedMeshSceneNode* node = copy->getAnimatedNode();
    const float offsets[4] = {0, 0, 0, 0};
    copy->setAnimation(KartModel::FRAME_DEFAULT);
    copy->update(0.1f, 0.0f, 1.0f, offsets, 0.0f);
    EXPECT_FLOAT_EQ(0.0f, node->getFrameNr());
    // Goes through the one-shot range and its end callback, then lets the node advance to 1000 ms.
    // Start and end are both frame 0 here, so the node has nowhere else to go.
    copy->setAnimation(KartModel::FRAME_WIN_START);
    copy->OnAnimationEnd(node);
    node->OnAnimate(1000);
    EXPECT_FLOAT_EQ(0.0f, node->getFrameNr());
    copy->reset();
    EXPECT_EQ(KartModel::FRAME_DEFAULT, copy->getCurrentAnimation());
}

// One row of the finishing-animation table: the attributes put into the kart file, the range
// expected while the animation plays once, and the state expected after its end callback.
struct LoopCase
{
    const char* name;
    const char* animations;
    // Range set by `setAnimation`, in frames. It runs to the end mark if there is one, otherwise
    // to the loop start mark.
    int play_start, play_end;
    // After the end callback: the range and whether it loops.
    int loop_start, loop_end;
    // False where the file gives no end mark: there is nothing to repeat, so the animation stops
    // on its last frame.
    bool loops;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages.
// Without it the struct would be printed as raw bytes.
void PrintTo(const LoopCase& c, std::ostream* os)
{
    *os << c.name;
}

// Combines the kart fixture with a table row, so each case gets its own managers and its own kart
// folder.
class KartModelLoopTest : public KartModelTest, public testing::WithParamInterface<LoopCase>
{
};

// Walks one copy through three states in order: playing once, after the end callback, and reset.
// The callback is called directly, so the test does not depend on animation timing.
TEST_P(KartModelLoopTest, OneShotRangeThenItsLoop)
{
    const LoopCase& c = GetParam();
    auto kp = load("loops",
                   std::string("<animations left=\"0\" straight=\"10\" right=\"20\" ") + c.animations + "/>",
                   animatedBox());
    auto copy = animatedCopy(*kp);
    scene::IAnimatedMeshSceneNode* node = copy->getAnimatedNode();
    copy->setAnimation(KartModel::FRAME_WIN_START);
    EXPECT_EQ(c.play_start, node->getStartFrame());
    EXPECT_EQ(c.play_end, node->getEndFrame());
    // Looping has to be off in the first pass, because a looping node does not report an end and
    // the switch to the loop range depends on that report.
    EXPECT_FALSE(node->getLoopMode());
    EXPECT_FLOAT_EQ(25.0f, node->getAnimationSpeed());

    copy->OnAnimationEnd(node);
    EXPECT_EQ(c.loop_start, node->getStartFrame());
    EXPECT_EQ(c.loop_end, node->getEndFrame());
    EXPECT_EQ(c.loops, node->getLoopMode());

    // Back to the steering frames: the range of left and right, standing still.
    copy->reset();
    // The speed returns to 0 because `update` picks the steering frame itself; a node left running
    // at 25 would drift away from it.
    EXPECT_EQ(KartModel::FRAME_DEFAULT, copy->getCurrentAnimation());
    EXPECT_EQ(0, node->getStartFrame());
    EXPECT_EQ(20, node->getEndFrame());
    EXPECT_FLOAT_EQ(0.0f, node->getAnimationSpeed());
}

// With start 30 and end 40 the whole range repeats. With loop start 35 and no end, 30 to 35 plays
// once and stays. With all three, 30 to 40 plays once and then 35 to 40 repeats, so the intro is
// not shown again.
INSTANTIATE_TEST_SUITE_P(
    Ranges, KartModelLoopTest,
    testing::Values(LoopCase{"StartAndEnd", "start-winning=\"30\" end-winning=\"40\"", 30, 40, 30, 40, true},
                    LoopCase{"StartAndLoopStart", "start-winning=\"30\" start-winning-loop=\"35\"", 30, 35,
                             30, 35, false},
                    LoopCase{"StartLoopAndEnd",
                             "start-winning=\"30\" start-winning-loop=\"35\" end-winning=\"40\"", 30, 40, 35,
                             40, true}),
    [](const testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

// Explosion marks are written into the slots of the losing marks, so code that starts the losing
// animation needs no special case for them.
TEST_F(KartModelTest, ExplosionFramesOverrideLosingFrames)
{
    auto kp =
        load("boom",
             "<animations left=\"0\" straight=\"10\" right=\"20\" start-losing=\"100\" end-losing=\"150\" "
             "start-explosion=\"200\" end-explosion=\"250\"/>",
             animatedBox());
    auto copy = animatedCopy(*kp);
    EXPECT_EQ(200, copy->getAnimationFrame(KartModel::FRAME_LOSE_START));
    EXPECT_EQ(250, copy->getAnimationFrame(KartModel::FRAME_LOSE_END));
    // The explosion slot itself reads -1 although the file names the mark; callers have to ask for
    // the losing slot.
    EXPECT_EQ(-1, copy->getAnimationFrame(KartModel::FRAME_EXPLOSION_START));
    copy->setAnimation(KartModel::FRAME_LOSE_START);
    EXPECT_EQ(200, copy->getAnimatedNode()->getStartFrame());
    EXPECT_EQ(250, copy->getAnimatedNode()->getEndFrame());
}

// An end callback can arrive after the kart has gone back to steering. It must be ignored in the
// default state, even though this kart has a winning mark that could be started.
TEST_F(KartModelTest, StaleAnimationEndKeepsTheSteeringFrames)
{
    auto kp = load("stale", "<animations left=\"0\" straight=\"10\" right=\"20\" start-winning=\"30\"/>",
                   animatedBox());
    auto copy = animatedCopy(*kp);
    copy->setAnimation(KartModel::FRAME_DEFAULT);
    copy->OnAnimationEnd(copy->getAnimatedNode());
    EXPECT_EQ(0, copy->getAnimatedNode()->getStartFrame());
    EXPECT_EQ(20, copy->getAnimatedNode()->getEndFrame());
    EXPECT_FALSE(copy->getAnimatedNode()->getLoopMode());
}

TEST_F(KartModelTest, WheelsSpinSteerAndFollowTheSuspension)
{
    const std::string dir = m_tmp.str() + "karts/wheely";
    // The wheel is 0.5 high, which gives the radius of 0.25 used in the numbers below.
    KartFixture::writeFile(dir + "/wheel.b3d", KartFixture::b3d(KartFixture::Box{0.2f, 0.5f, 0.5f, "", {}}));
    // Four wheels of one file: the mesh is shared and released once, with the last wheel.
    auto kp = load("wheely", "<wheels><front-right model=\"wheel.b3d\"/><front-left model=\"wheel.b3d\"/>"
                             "<rear-right model=\"wheel.b3d\"/><rear-left model=\"wheel.b3d\"/></wheels>");
    scene::IMesh* wheel_mesh = kp->getMasterKartModel()->getWheelModel(0);
    ASSERT_NE(nullptr, wheel_mesh);
    {
        auto copy = animatedCopy(*kp);
        for (int i = 0; i < 4; i++)
        {
            ASSERT_NE(nullptr, copy->getWheelNode(i));
            EXPECT_EQ(copy->getAnimatedNode()->getParent(), copy->getWheelNode(i)->getParent());
            EXPECT_FLOAT_EQ(0.25f, copy->getWheelGraphicsRadius(i));
        }
        // Starting at 359 degrees makes the next step pass 360. The second argument of `update` is
        // an angle in radians: 0.1 is 5.7296 degrees, and 359 + 5.7296 - 360 = 4.7296.
        copy->getWheelNode(0)->setRotation(core::vector3df(359, 0, 0));
        const float offsets[4] = {0.1f, 0, 0, 0};
        copy->update(0.016f, 0.1f, 0.5f, offsets, 5.0f);
        const core::vector3df r0 = copy->getWheelNode(0)->getRotation();
        EXPECT_NEAR(4.7296f, r0.X, 1e-3);
        // Steering 0.5 turns the front wheel by 15 degrees; wheel 2 is a rear wheel and stays
        // straight.
        EXPECT_FLOAT_EQ(15.0f, r0.Y);
        EXPECT_FLOAT_EQ(0.0f, copy->getWheelNode(2)->getRotation().Y);
        // Lowest point 0, offset 0.1, radius 0.25.
        EXPECT_NEAR(0.15f, copy->getWheelNode(0)->getPosition().Y, 1e-6);
        // Wheel 1 has offset 0, so its height is the lowest point plus the radius, 0.25. For wheel
        // 0 the offset is subtracted: 0 - 0.1 + 0.25 = 0.15.
        EXPECT_NEAR(0.25f, copy->getWheelNode(1)->getPosition().Y, 1e-6);
        EXPECT_FLOAT_EQ(0.5f, copy->getWheelNode(0)->getPosition().X);
        // The wheels hang under the same parent as the animated node, so removing the parent takes
        // the whole kart out of the scene.
        irr_driver->removeNode(copy->getAnimatedNode()->getParent());
    }
    scene::IMeshCache* cache = irr_driver->getSceneManager()->getMeshCache();
    // The copy and its nodes are gone by now, yet the mesh is still cached: the master holds it
    // until `kp.reset()` below.
    EXPECT_TRUE(cache->isMeshLoaded((dir + "/wheel.b3d").c_str()));
    kp.reset();
    EXPECT_FALSE(cache->isMeshLoaded((dir + "/wheel.b3d").c_str()));
    EXPECT_FALSE(cache->isMeshLoaded((dir + "/kart.b3d").c_str()));
}

TEST_F(KartModelTest, CopiesShareMeshesAndReleaseNone)
{
    auto kp = load("shared", "<animations left=\"0\" straight=\"10\" right=\"20\"/>", animatedBox());
    scene::IAnimatedMesh* mesh = kp->getMasterKartModel()->getMesh();
    const std::string path = m_tmp.str() + "karts/shared/kart.b3d";
    scene::IMeshCache* cache = irr_driver->getSceneManager()->getMeshCache();
    ASSERT_TRUE(cache->isMeshLoaded(path.c_str()));
    // Taken before any copy exists. The nodes add references while they live, so an equal count
    // after the block shows that the copies neither kept a reference nor dropped one of the
    // master's.
    const s32 references = mesh->getReferenceCount();
    {
        auto first = animatedCopy(*kp);
        auto second = animatedCopy(*kp);
        EXPECT_EQ(mesh, first->getMesh());
        EXPECT_EQ(mesh, first->getAnimatedNode()->getMesh());
        EXPECT_FALSE(first->isMaster());
        // The node is removed before its model is destroyed. The second copy is then updated and
        // drawn, which would touch freed data if the first had released the shared mesh.
        irr_driver->removeNode(first->getAnimatedNode()->getParent());
        first.reset();
        // The other copy still shows the kart.
        EXPECT_TRUE(cache->isMeshLoaded(path.c_str()));
        EXPECT_EQ(mesh, second->getAnimatedNode()->getMesh());
        const float offsets[4] = {0, 0, 0, 0};
        second->update(0.1f, 0.1f, 0.3f, offsets, 3.0f);
        irr_driver->getSceneManager()->drawAll();
        irr_driver->removeNode(second->getAnimatedNode()->getParent());
    }
    EXPECT_EQ(references, mesh->getReferenceCount());
    EXPECT_TRUE(cache->isMeshLoaded(path.c_str()));
    kp.reset();
    EXPECT_FALSE(cache->isMeshLoaded(path.c_str()));
}

// A plain attachment is one mesh node with no level-of-detail parent and no animation.
TEST_F(KartModelTest, StaticAttachmentHasNoLevelsAndNoAnimatedNode)
{
    auto kp = load("plain", "<animations left=\"0\" straight=\"10\" right=\"20\"/>", animatedBox());
    std::unique_ptr<KartModel> copy(kp->getKartModelCopy());
    scene::ISceneNode* node = copy->attachModel(false);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(scene::ESNT_MESH, node->getType());
    EXPECT_EQ(nullptr, copy->getAnimatedNode());
    // Both calls normally act on the animated node or its parent; here they have to get by with
    // neither.
    copy->reset();
    copy->finishedRace();
    irr_driver->removeNode(node);
}

// The animated node is level 0 of two. Finishing the race fixes that level, so the finishing
// animation is seen whatever the distance to the camera.
TEST_F(KartModelTest, AnimatedAttachmentLevelsAndFinishForcesTheAnimatedOne)
{
    auto kp = load("lod", "<animations left=\"0\" straight=\"10\" right=\"20\"/>", animatedBox());
    auto copy = animatedCopy(*kp);
    LODNode* lod = static_cast<LODNode*>(copy->getAnimatedNode()->getParent());
    // The cast above is unchecked, so the type is asserted before any member of the node is used.
    ASSERT_TRUE((u32)lod->getType() == LODNode::TYPE_ID);
    EXPECT_EQ("kart", lod->getGroupName());
    ASSERT_EQ(2u, lod->getAllNodes().size());
    EXPECT_EQ(copy->getAnimatedNode(), lod->getAllNodes()[0]);
    EXPECT_EQ(scene::EAC_FRUSTUM_BOX, copy->getAnimatedNode()->getAutomaticCulling());
    copy->finishedRace();
    EXPECT_EQ(0, lod->getLevel());
    copy->reset();
    irr_driver->removeNode(lod);
}

TEST_F(KartModelTest, SpeedWeightedPartScrollsItsTextureAndBlendsItsJoints)
{
    const std::string dir = m_tmp.str() + "karts/flag";
    // The part brings its own texture and joint: the texture shows the scrolling and the joint
    // shows how strongly the animation is blended in.
    KartFixture::Box part{0.2f, 2.0f, 0.2f, "skin.tga", {}};
    KartFixture::Joint tip;
    tip.name = "tip";
    // The rest pose is at the origin; the animation holds the joint 10 units to the side.
    tip.keys = {{0, 10, 0, 0}, {20, 10, 0, 0}};
    part.joints.push_back(tip);
    KartFixture::writeFile(dir + "/part.b3d", KartFixture::b3d(part));
    auto kp =
        load("flag",
             "<animations left=\"0\" straight=\"10\" right=\"20\" start-speed-weighted=\"0\" "
             "end-speed-weighted=\"20\"/>"
             "<speed-weighted-objects strength-factor=\"0.05\">"
             "<object model=\"part.b3d\" position=\"0 1 0\" texture-speed-x=\"0.5\" texture-speed-y=\"0\"/>"
             "<object position=\"1 1 1\"/>"
             "</speed-weighted-objects>",
             animatedBox());
    const KartModel* master = kp->getMasterKartModel();
    // The part without a model is skipped; the part adds its height to the kart's (1 + 2).
    ASSERT_EQ(1u, master->getSpeedWeightedObjects().size());
    EXPECT_FLOAT_EQ(3.0f, master->getHeight());
    // The part counts towards the height but not towards the highest point, which stays at the
    // kart box's own 0.5.
    EXPECT_FLOAT_EQ(0.5f, master->getHighestPoint());

    auto copy = animatedCopy(*kp);
    const SpeedWeightedObject& obj = copy->getSpeedWeightedObjects()[0];
    ASSERT_NE(nullptr, obj.m_node);
    scene::IBoneSceneNode* joint = obj.m_node->getJointNode("tip");
    ASSERT_NE(nullptr, joint);
    EXPECT_NEAR(0.0f, joint->getPosition().X, 1e-4) << "a new part rests";

    const float offsets[4] = {0, 0, 0, 0};
    // The texture moves by time × texture speed × kart speed: 0.3 × 0.5 × 10 = 1.5. Whole turns of
    // the texture look the same, so 0.5 is enough and the offset stays small.
    copy->update(0.3f, 0.0f, 0.0f, offsets, 10.0f);
    EXPECT_NEAR(0.5f, obj.m_texture_offset[0], 1e-5) << "1.5 is kept as its remainder";
    EXPECT_FLOAT_EQ(0.0f, obj.m_texture_offset[1]);
    // Element 8 of an Irrlicht texture matrix is the x translation, so this checks that the offset
    // reaches the material and not just the model's own record.
    EXPECT_NEAR(0.5f, obj.m_node->getMaterial(0).getTextureMatrix(0)[8], 1e-5);
    // Strength 0.05 x speed 10: half way between the rest pose and the animation.
    EXPECT_NEAR(5.0f, joint->getPosition().X, 1e-3);
    // The speed factor comes from the shipped defaults.
    EXPECT_FLOAT_EQ(kp->getSpeedWeightedObjectProperties().m_speed_factor * 10.0f,
                    obj.m_node->getAnimationSpeed());

    // Strength 0.05 × speed 100 would be 5. Without the cap the joint would be pushed to 50, far
    // beyond its animated position of 10.
    copy->update(0.0f, 0.0f, 0.0f, offsets, 100.0f);
    EXPECT_NEAR(10.0f, joint->getPosition().X, 1e-3) << "the strength stops at 1";
    irr_driver->getSceneManager()->drawAll();
    irr_driver->removeNode(copy->getAnimatedNode()->getParent());
}

TEST_F(KartModelTest, HatSitsOnTheHeadJoint)
{
    KartFixture::writeFile(m_tmp.str() + "models/hat.b3d",
                           KartFixture::b3d(KartFixture::Box{0.3f, 0.3f, 0.3f, "", {}}));
    // The hat is named without a folder, so the model search path has to hold its directory before
    // the copy is attached; it is popped again at the end of the test.
    file_manager->pushModelSearchPath(m_tmp.str() + "models/");
    auto kp = load("hatted", "<animations left=\"0\" straight=\"10\" right=\"20\"/><hat offset=\"0 0.2 0\"/>",
                   animatedBox());
    kp->setHatMeshName("hat.b3d");
    auto copy = animatedCopy(*kp);
    scene::ISceneNode* hat = copy->getHatNode();
    ASSERT_NE(nullptr, hat);
    // Being a child of the joint is what makes the hat follow the head; the offset from the kart
    // file is relative to that joint.
    EXPECT_EQ(copy->getAnimatedNode()->getJointNode("Head"), hat->getParent());
    // No frame is drawn here, so the absolute position has to be computed by hand. The joint's
    // height 1 plus the offset 0.2 gives 1.2.
    hat->updateAbsolutePosition();
    const core::vector3df where = hat->getAbsolutePosition();
    EXPECT_NEAR(0.0f, where.X, 1e-4);
    EXPECT_NEAR(1.2f, where.Y, 1e-4);
    EXPECT_NEAR(0.0f, where.Z, 1e-4);
    irr_driver->removeNode(copy->getAnimatedNode()->getParent());

    // A model without a head joint shows no hat.
    auto bare = load("bare", "");
    bare->setHatMeshName("hat.b3d");
    auto bare_copy = animatedCopy(*bare);
    EXPECT_EQ(nullptr, bare_copy->getHatNode());
    irr_driver->removeNode(bare_copy->getAnimatedNode()->getParent());
    file_manager->popModelSearchPath();
}

// Incomplete elements are reported and filled with fallbacks; loading goes on. An empty
// `nitro-emitter` still counts as having emitters, both at the fallback position.
TEST_F(KartModelTest, EmptyNitroEmitterAndMissingWheelsAreReported)
{
    testing::internal::CaptureStdout();
    auto kp = load("sparse", "<nitro-emitter/><wheels><front-right/></wheels>");
    const std::string out = testing::internal::GetCapturedStdout();
    const KartModel* m = kp->getMasterKartModel();
    EXPECT_TRUE(m->hasNitroEmitters());
    EXPECT_EQ(Vec3(0, 0.1f, 0), m->getNitroEmittersPosition(0));
    EXPECT_EQ(Vec3(0, 0.1f, 0), m->getNitroEmittersPosition(1));
    // Counts the messages by searching on from one character past the last hit; the expected two
    // are one for each emitter.
    size_t emitter_errors = 0;
    for (size_t pos = out.find("Missing nitro emitter information for model'kart.b3d'.");
         pos != std::string::npos; pos = out.find("Missing nitro emitter information", pos + 1))
        emitter_errors++;
    EXPECT_EQ(2u, emitter_errors) << out;
    EXPECT_NE(std::string::npos, out.find("Missing wheel information 'rear-left' for model'kart.b3d'."))
        << out;
    // An empty wheel element counts as present, so the report is about absent elements and not
    // about absent attributes.
    EXPECT_EQ(std::string::npos, out.find("Missing wheel information 'front-right'")) << out;
}

// ---- the shipped karts ----

class ShippedKartsTest : public KartModelTest
{
};

// Compares three views of the shipped data: the folders on disk, what the manager loaded, and each
// kart.xml read again here. A kart that fails to load shows up as a difference in the counts.
TEST_F(ShippedKartsTest, EveryShippedKartLoadsWithItsSizesAndWheels)
{
    KartPropertiesManagerScope scope;
    const std::string karts_dir = file_manager->getDataDir() + "karts/";
    KartPropertiesManager::addKartSearchDir(karts_dir);
    testing::internal::CaptureStderr();
    kart_properties_manager->loadAllKarts(false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string::npos, err.find("Giving up")) << err;

    std::set<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(karts_dir))
    {
        if (std::filesystem::exists(entry.path() / "kart.xml"))
            folders.insert(entry.path().filename().string());
    }
    // The minimum keeps an empty or wrong data folder from passing: 0 would equal 0 below and the
    // loop would check nothing.
    ASSERT_GE(folders.size(), 6u);
    ASSERT_EQ(folders.size(), kart_properties_manager->getNumberOfKarts());
    EXPECT_NE(nullptr, kart_properties_manager->getKart("zorvek"));

    file_manager->pushModelSearchPath(file_manager->getDataDir() + "models/");
    // Set for all karts before any copy is attached, as the hat is put on during attachment.
    kart_properties_manager->setHatMeshName("christmas_hat.b3d");
    for (unsigned int id = 0; id < kart_properties_manager->getNumberOfKarts(); id++)
    {
        const KartProperties* kp = kart_properties_manager->getKartById(id);
        SCOPED_TRACE(kp->getIdent());
        EXPECT_EQ(1u, folders.count(kp->getIdent()));
        const KartModel* m = kp->getMasterKartModel();
        ASSERT_NE(nullptr, m->getMesh());
        // A kart is about a metre wide and one and a half to three long, and stands on y = 0.
        EXPECT_GT(m->getWidth(), 0.5f);
        EXPECT_LT(m->getWidth(), 2.5f);
        EXPECT_GT(m->getLength(), 1.0f);
        EXPECT_LT(m->getLength(), 3.5f);
        EXPECT_GT(m->getHeight(), 0.3f);
        EXPECT_NEAR(0.0f, m->getLowestPoint(), 0.1f);
        EXPECT_NE(nullptr, kp->getIconMaterial());
        EXPECT_NE(nullptr, kp->getMinimapIcon());
        EXPECT_NE(nullptr, kp->getShadowTexture());

        // The wheel positions are those of the kart file, each wheel on its side and end, and
        // inside the model's box.
        const XMLNode xml(kp->getKartDir() + "kart.xml");
        // The file is parsed separately so that the model's positions are compared with the source
        // data and not with values from the same loader.
        const XMLNode* wheels = xml.getNode("wheels");
        ASSERT_NE(nullptr, wheels);
        const char* names[4] = {"front-right", "front-left", "rear-right", "rear-left"};
        for (int i = 0; i < 4; i++)
        {
            SCOPED_TRACE(names[i]);
            const XMLNode* wheel = wheels->getNode(names[i]);
            ASSERT_NE(nullptr, wheel);
            Vec3 position, physics;
            ASSERT_TRUE(wheel->get("position", &position));
            ASSERT_TRUE(wheel->get("physics-position", &physics));
            EXPECT_EQ(position, m->getWheelGraphicsPosition(i));
            EXPECT_EQ(physics, m->getWheelPhysicsPosition(i));
            // Even indices are right wheels with x > 0, and indices below 2 are front wheels with
            // z > 0. For example, wheel 1, front left, needs x ≤ 0 and z > 0.
            EXPECT_EQ(i % 2 == 0, position.getX() > 0);
            EXPECT_EQ(i<2, position.getZ()> 0);
            // Half the box is the limit on each side of the origin; the extra 0.01 absorbs
            // rounding in the files.
            EXPECT_LE(std::fabs(position.getX()), 0.5f * m->getWidth() + 0.01f);
            EXPECT_LE(std::fabs(position.getZ()), 0.5f * m->getLength() + 0.01f);
            EXPECT_NE(nullptr, m->getWheelModel(i));
        }
        EXPECT_GT(kp->getWheelBase(), 0.5f);
        EXPECT_GT(kp->getMaxSteerAngle(0.0f), 0.0f);

        // A shown copy steers its wheels and wears the hat on its head.
        std::unique_ptr<KartModel> copy(kp->getKartModelCopy());
        scene::ISceneNode* node = copy->attachModel(true);
        EXPECT_NE(nullptr, copy->getHatNode());
        for (int i = 0; i < 4; i++)
            EXPECT_GT(copy->getWheelGraphicsRadius(i), 0.05f);
        copy->setAnimation(KartModel::FRAME_DEFAULT);
        const float offsets[4] = {0, 0, 0, 0};
        copy->update(0.016f, 0.1f, 1.0f, offsets, 10.0f);
        // Full steering to the right ends exactly on the right mark, whatever frame numbers the
        // kart uses.
        EXPECT_FLOAT_EQ((float)m->getAnimationFrame(KartModel::FRAME_RIGHT),
                        copy->getAnimatedNode()->getFrameNr());
        copy->setAnimation(KartModel::FRAME_WIN_START);
        irr_driver->getSceneManager()->drawAll();
        // Taken out of the scene before the copy is destroyed at the end of this pass, so the next
        // kart starts with a scene free of this one.
        irr_driver->removeNode(node);
    }
    file_manager->popModelSearchPath();
}
