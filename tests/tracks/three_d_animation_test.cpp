// Tests of curve animations of track objects: the clock, the channels and the composed rotation.
#include "tracks/three_d_animation.hpp"

#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "support/game_dirs.hpp"
#include "tracks/ipo.hpp"
#include "tracks/track_object.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Runs each test with a file manager and a temporary directory, because the objects are built from
// XML files on disk. The object() helper keeps both the parsed node and the object alive for the
// length of the test.
class ThreeDAnimationTest : public ::testing::Test
{
protected:
    void SetUp() override { TestEnv::startFileManager(); }
    void TearDown() override
    {
        // The object goes before the node it was built from, and both go before the file manager
        // stops, so no destructor runs without it.
        m_object.reset();
        m_xml.reset();
        TestEnv::stopFileManager();
    }

    /** An empty-node object (it only carries a transform) with the given attributes and curves. */
    TrackObject* object(const std::string& attributes, const std::string& curves)
    {
        const std::string path = m_dirs.tmp().write(
            "object.xml", "<object type=\"cutscene_camera\" " + attributes + ">" + curves + "</object>");
        m_xml = std::make_unique<XMLNode>(path);
        m_object = std::make_unique<TrackObject>(*m_xml);
        // The fixture keeps ownership: the pointer is valid until the next call of object() or
        // TearDown().
        return m_object.get();
    }

    /** A linear curve of one channel between two (frame, value) points. */
    static std::string curve(const std::string& channel, int f0, float v0, int f1, float v1)
    {
        // Frames count from 1, so frame 1 is time 0 and frame f is reached after (f - 1) / fps
        // seconds. The tests read the curves at or before the second point, so the value is always
        // a plain linear blend of v0 and v1.
        return "<curve channel=\"" + channel + "\" interpolation=\"linear\" extend=\"const\"><p c=\"" +
               std::to_string(f0) + " " + std::to_string(v0) + "\"/><p c=\"" + std::to_string(f1) + " " +
               std::to_string(v1) + "\"/></curve>";
    }

    // Constructed with the fixture, hence before SetUp() starts the file manager.
    TestEnv::GameDirs m_dirs;
    std::unique_ptr<XMLNode> m_xml;
    std::unique_ptr<TrackObject> m_object;
};

// Compares component by component, so 0 and 360 degrees count as different; expected rotations
// must be given in the range from 0 up to 360.
void expectVector(const irr::core::vector3df& expected, const irr::core::vector3df& actual,
                  float tolerance = 1e-3f)
{
    EXPECT_NEAR(expected.X, actual.X, tolerance);
    EXPECT_NEAR(expected.Y, actual.Y, tolerance);
    EXPECT_NEAR(expected.Z, actual.Z, tolerance);
}

/** A 4x4 matrix in the engine's element order, built by hand. */
struct Matrix
{
    // Starts as the identity, so the rotation builders below only fill in the four elements their
    // axis changes. Columns are stored one after the other: m[6] is row 2, column 1.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// A positive angle turns y towards z: at 90 degrees m[6] is 1, which sends the y axis to z.
Matrix rotX(float degrees)
{
    const float a = degrees * 3.14159265f / 180.0f;
    Matrix r;
    r.m[5] = std::cos(a);
    r.m[6] = std::sin(a);
    r.m[9] = -std::sin(a);
    r.m[10] = std::cos(a);
    return r;
}

// The signs sit the other way round than in rotX and rotZ, because a positive turn about y takes z
// towards x: at 90 degrees m[8] is 1.
Matrix rotY(float degrees)
{
    const float a = degrees * 3.14159265f / 180.0f;
    Matrix r;
    r.m[0] = std::cos(a);
    r.m[2] = -std::sin(a);
    r.m[8] = std::sin(a);
    r.m[10] = std::cos(a);
    return r;
}

Matrix rotZ(float degrees)
{
    const float a = degrees * 3.14159265f / 180.0f;
    Matrix r;
    r.m[0] = std::cos(a);
    r.m[1] = std::sin(a);
    r.m[4] = -std::sin(a);
    r.m[5] = std::cos(a);
    return r;
}

/** The engine's product: element (row r, column c) at r + 4c is the sum over k of a[r + 4k] b[k + 4c]. */
Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix p;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
        {
            float sum = 0;
            for (int k = 0; k < 4; k++)
                sum += a.m[r + 4 * k] * b.m[k + 4 * c];
            p.m[r + 4 * c] = sum;
        }
    return p;
}
} // namespace

TEST_F(ThreeDAnimationTest, ComposedRotationMatchesRyRzRxByHand)
{
    // Each row holds the x, y and z angles in degrees. The quarter turn about y is the awkward
    // one: in the engine's angle order x and z then turn about the same axis, so the split into
    // angles is not unique.
    const float angles[][3] = {{30, 45, 60}, {0, 90, 0}, {-20, 170, 35}, {90, 0, 45}, {10, -135, -80}};
    for (const auto& a : angles)
    {
        SCOPED_TRACE(testing::Message() << a[0] << " " << a[1] << " " << a[2]);
        // The rightmost factor acts first: x, then z, then y. The engine composes its own angles
        // in a different order, which is why the channel angles cannot be handed over unchanged.
        const Matrix expected = multiply(multiply(rotY(a[1]), rotZ(a[2])), rotX(a[0]));
        const irr::core::vector3df result = ThreeDAnimation::composeRotation(Vec3(a[0], a[1], a[2]));
        for (float component : {result.X, result.Y, result.Z})
        {
            EXPECT_GE(component, 0.0f);
            EXPECT_LT(component, 360.0f);
        }
        // The angles handed to the object describe the same rotation.
        irr::core::matrix4 back;
        back.setRotationDegrees(result);
        // Matrices are compared rather than angles, since several angle triples describe one
        // rotation. Only the 3x3 rotation part is checked; the skipped indices hold translation
        // and the last row.
        for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
            EXPECT_NEAR(expected.m[i], back[i], 1e-3f) << "element " << i;
    }
    expectVector({0, 0, 270}, ThreeDAnimation::composeRotation(Vec3(0, 0, -90)));
    expectVector({0, 0, 0}, ThreeDAnimation::composeRotation(Vec3(0, 0, 0)));
}

TEST_F(ThreeDAnimationTest, AnimationWithoutCurvesNeverPlaysButNormalisesTheRotation)
{
    // A single triangle is enough of a model. It is written before the file manager is initialised
    // again, as the element names it without a path.
    m_dirs.tmp().write("data/data/models/cube.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
    file_manager->reInit();
    const std::string path = m_dirs.tmp().write(
        "anim.xml",
        "<object type=\"animation\" model=\"cube.obj\" xyz=\"1 2 3\" hpr=\"0 0 -90\" scale=\"2 2 2\"/>");
    XMLNode xml(path);
    TrackObject o(xml);
    // The animator exists even without curves; it just does not play, so a whole second of
    // update() leaves its clock at 0.
    ASSERT_NE(nullptr, o.getAnimator());
    EXPECT_FALSE(o.getAnimator()->isPlaying());
    o.update(1.0f);
    EXPECT_EQ(0.0f, o.getAnimator()->getCurrentTime());
    expectVector({1, 2, 3}, o.getPosition());
    expectVector({2, 2, 2}, o.getScale());
    // The -90 of the element reads back as 270, the same turn in the range composeRotation()
    // returns.
    expectVector({0, 0, 270}, o.getRotation());
}

TEST_F(ThreeDAnimationTest, OnlyRotYTurnsAboutYAndKeepsTheRest)
{
    TrackObject* o = object("xyz=\"4 5 6\" scale=\"3 3 3\"", curve("RotY", 1, 0, 26, 90));
    ASSERT_NE(nullptr, o->getAnimator());
    EXPECT_TRUE(o->getAnimator()->isPlaying());
    // At the default 25 frames a second frame 26 is reached after 1 s, so 0.5 s is halfway from 0
    // to 90 degrees. Position and scale have no curve and keep the element's values.
    o->update(0.5f);
    expectVector({4, 5, 6}, o->getPosition());
    expectVector({3, 3, 3}, o->getScale());
    expectVector({0, 45, 0}, o->getRotation());
}

TEST_F(ThreeDAnimationTest, StepsAddUpAndResetRestartsTheClock)
{
    // LocX runs from 0 at frame 1 (0 s) to 100 at frame 101 (4 s): 25 units a second.
    TrackObject* o = object("xyz=\"0 7 0\"", curve("LocX", 1, 0, 101, 100));
    o->update(0.5f);
    EXPECT_NEAR(12.5f, o->getPosition().X, 1e-3f);
    o->update(0.25f);
    // The argument is a step, not a time: 0.5 + 0.25 = 0.75 s, times 25 units is 18.75.
    EXPECT_NEAR(18.75f, o->getPosition().X, 1e-3f);
    EXPECT_NEAR(7.0f, o->getPosition().Y, 1e-3f);
    EXPECT_NEAR(0.75f, o->getAnimator()->getCurrentTime(), 1e-6f);

    o->reset();
    EXPECT_EQ(0.0f, o->getAnimator()->getCurrentTime());
    // With the clock back at 0 this step gives 0.25 * 25 = 6.25; had it run on from 0.75 s, X
    // would be 25.
    o->update(0.25f);
    EXPECT_NEAR(6.25f, o->getPosition().X, 1e-3f);
}

TEST_F(ThreeDAnimationTest, FramesPerSecondComeFromTheElement)
{
    // At 50 frames a second frame 101 is reached after 2 s.
    TrackObject* o = object("fps=\"50\"", curve("ScaleY", 1, 1, 101, 3));
    o->update(1.0f);
    // One second is frame 51, halfway between the points, so the scale is 1 + (3 - 1) / 2 = 2. At
    // the default rate it would be only 1.5.
    expectVector({1, 2, 1}, o->getScale());
}

TEST_F(ThreeDAnimationTest, AllThreeRotationChannelsAreComposed)
{
    TrackObject* o =
        object("", curve("RotX", 1, 0, 26, 30) + curve("RotY", 1, 0, 26, 45) + curve("RotZ", 1, 0, 26, 60));
    o->update(1.0f);
    expectVector(ThreeDAnimation::composeRotation(Vec3(30, 45, 60)), o->getRotation());
    // The animator stores the raw channel angles, while the object receives the composed ones.
    // They must stay apart, or the next update would compose angles that already were composed.
    EXPECT_EQ(Vec3(30, 45, 60), o->getAnimator()->getStoredRotation());
}

TEST_F(ThreeDAnimationTest, BrokenCurveLeavesNoObject)
{
    const std::string path = m_dirs.tmp().write(
        "bad.xml",
        "<object type=\"cutscene_camera\"><curve channel=\"Wobble\"><p c=\"1 0\"/></curve></object>");
    XMLNode xml(path);
    // The exception leaves the constructor, so no half-built object remains and its destructor
    // does not run.
    EXPECT_THROW(TrackObject object(xml), std::runtime_error);
}

TEST_F(ThreeDAnimationTest, PlainAnimationOfOneCurveRunsItsCurve)
{
    const std::string path = m_dirs.tmp().write("curve.xml", curve("LocZ", 1, 0, 26, 10));
    XMLNode xml(path);
    AnimationBase animation(new Ipo(xml));
    EXPECT_TRUE(animation.isPlaying());
    Vec3 xyz(1, 1, 1), hpr, scale(1, 1, 1);
    // The vectors are both input and output: a channel with a curve replaces its component, so z
    // becomes 10 * 0.5 = 5 and not 1 + 5, while x keeps the caller's value.
    animation.update(0.5f, &xyz, &hpr, &scale);
    EXPECT_NEAR(5.0f, xyz.getZ(), 1e-3f);
    EXPECT_EQ(1.0f, xyz.getX());
    EXPECT_EQ(1u, animation.getAllIpos().size());
}
