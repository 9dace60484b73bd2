// Tests of animation curves: interpolation and extend modes, the segment cursor, paths and bad curves.
#include "tracks/ipo.hpp"

#include "support/driveline_text.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace
{
std::unique_ptr<XMLNode> xml(const std::string& text)
{
    return TestEnv::parseXmlText(text, "scene.xml");
}

/** A value curve on LocX with points at frames 1, 26 and 51 (0, 1 and 2 seconds at 25 frames per
 *  second) and the values 0, 10 and 30. */
std::string valueCurve(const std::string& interpolation, const std::string& extend,
                       const std::string& extra = "")
{
    return "<curve channel=\"LocX\" interpolation=\"" + interpolation + "\" extend=\"" + extend + "\">" +
           "<p c=\"1 0\"" + extra + "/><p c=\"26 10\"" + extra + "/><p c=\"51 30\"" + extra + "/></curve>";
}
} // namespace

TEST(Ipo, InterpolationAndExtendTable)
{
    struct Case
    {
        const char* interpolation;
        const char* extend;
        float time;
        float expected;
    };
    const Case cases[] = {
        // Constant: each value holds until the next point; the last value from the end time on.
        {"const", "const", -1.0f, 0.0f},
        {"const", "const", 0.5f, 0.0f},
        {"const", "const", 1.0f, 10.0f},
        {"const", "const", 1.99f, 10.0f},
        {"const", "const", 2.0f, 30.0f},
        {"const", "const", 5.0f, 30.0f},
        // Linear.
        {"linear", "const", -1.0f, 0.0f},
        {"linear", "const", 0.0f, 0.0f},
        {"linear", "const", 0.5f, 5.0f},
        {"linear", "const", 1.5f, 20.0f},
        {"linear", "const", 2.0f, 30.0f},
        {"linear", "const", 3.0f, 30.0f},
        // Cyclic: the remainder of the time itself (the start time is 0 here); before the first
        // point the curve repeats too, one period further on.
        {"linear", "cyclic", 2.5f, 5.0f},
        {"linear", "cyclic", 4.5f, 5.0f},
        {"linear", "cyclic", -0.5f, 20.0f},
        {"linear", "cyclic", -1.75f, 2.5f},
        {"linear", "cyclic", -4.0f, 0.0f},
        {"const", "cyclic", 2.5f, 0.0f},
        {"const", "cyclic", 3.0f, 10.0f},
        {"const", "cyclic", 5.5f, 10.0f},
        {"const", "cyclic", -0.5f, 10.0f},
        {"const", "cyclic", -1.5f, 0.0f},
        // Bezier without handles: every handle value is 0, so the segment from 0 to 10 is 10 t^3.
        {"bezier", "const", 0.5f, 1.25f},
        {"bezier", "const", 0.0f, 0.0f},
        {"bezier", "const", 2.0f, 30.0f},
        {"bezier", "const", 9.0f, 30.0f},
        {"bezier", "const", -3.0f, 0.0f},
        // Bezier, cyclic. The second segment runs from 10 to 30 with zero handles, which gives 5 at
        // its middle (1.5 s).
        {"bezier", "cyclic", 2.5f, 1.25f},
        {"bezier", "cyclic", 3.5f, 5.0f},
        {"bezier", "cyclic", -0.5f, 5.0f},
        {"bezier", "cyclic", -1.5f, 1.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.interpolation) + " " + c.extend + " at " + std::to_string(c.time));
        auto node = xml(valueCurve(c.interpolation, c.extend));
        Ipo ipo(*node, 25.0f);
        EXPECT_NEAR(c.expected, ipo.get(c.time, 0), 1e-4);
    }
}

TEST(Ipo, CyclicCurveStartingLater)
{
    // Points at 1, 2 and 3 seconds with values 10, 20, 40: at 3.5 the curve is where it is at 2.5.
    auto node = xml("<curve channel=\"LocY\" interpolation=\"linear\" extend=\"cyclic\">"
                    "<p c=\"26 10\"/><p c=\"51 20\"/><p c=\"76 40\"/></curve>");
    Ipo ipo(*node, 25.0f);
    EXPECT_FLOAT_EQ(1.0f, ipo.getStartTime());
    EXPECT_FLOAT_EQ(3.0f, ipo.getEndTime());
    EXPECT_NEAR(30.0f, ipo.get(3.5f, 0), 1e-4);
    EXPECT_NEAR(ipo.get(2.5f, 0), ipo.get(3.5f, 0), 1e-4);
    // Before the first point: 0.5 s maps to 1.5 s; a negative time stays inside the curve too and
    // repeats with the period of the times after the end (-0.5 s lands where 3.5 s does).
    EXPECT_NEAR(15.0f, ipo.get(0.5f, 0), 1e-4);
    EXPECT_NEAR(30.0f, ipo.get(-0.5f, 0), 1e-4);
    EXPECT_NEAR(ipo.get(3.5f, 0), ipo.get(-0.5f, 0), 1e-4);
    EXPECT_NEAR(30.0f, ipo.get(-2.5f, 0), 1e-4);
    EXPECT_NEAR(15.0f, ipo.get(-3.5f, 0), 1e-4);
    for (float t = -9.9f; t < 9.9f; t += 0.37f)
    {
        const float adjusted = ipo.getData().adjustTime(t);
        EXPECT_GE(adjusted, 1.0f) << t;
        EXPECT_LE(adjusted, 3.0f) << t;
    }
}

TEST(Ipo, BezierHandlesShapeTheSegment)
{
    // One segment from 0 to 10 over one second; handles pull it: right handle of the first point
    // 10, left handle of the second 10. At t = 0.5: c = 30, b = -30, a = 10 -> 1.25 - 7.5 + 15.
    auto node =
        xml("<curve channel=\"RotY\" extend=\"const\">"
            "<p c=\"1 0\" h1=\"0 0\" h2=\"9 10\"/><p c=\"26 10\" h1=\"18 10\" h2=\"30 10\"/></curve>");
    Ipo ipo(*node, 25.0f);
    EXPECT_EQ(Ipo::IpoData::IP_BEZIER, ipo.getData().m_interpolation);
    EXPECT_NEAR(8.75f, ipo.get(0.5f, 0), 1e-4);
    EXPECT_NEAR(8.75f, Ipo::IpoData::getCubicBezier(0.5f, 0.0f, 10.0f, 10.0f, 10.0f), 1e-5);
    // A missing second handle repeats the first one's value.
    auto one =
        xml("<curve channel=\"LocX\" interpolation=\"x\" extend=\"const\"><p c=\"1 0\" h1=\"1 7\"/></curve>");
    Ipo single(*one, 25.0f);
    EXPECT_FLOAT_EQ(7.0f, single.getData().m_handle2[0].getX());
}

TEST(Ipo, CursorRestartsWhenTimeGoesBackAndClonesShareData)
{
    // Ten points 0, 1, 4, 9, ... (t squared) at one point per second, linear.
    std::string text = "<curve channel=\"ScaleZ\" interpolation=\"linear\" extend=\"const\">";
    for (int i = 0; i < 10; i++)
        text += "<p c=\"" + std::to_string(25 * i + 1) + " " + std::to_string(i * i) + "\"/>";
    text += "</curve>";
    auto node = xml(text);
    Ipo ipo(*node, 25.0f);
    auto expected = [](float t)
    {
        const int i = (int)t;
        return i * i + (2 * i + 1) * (t - i);
    };
    for (float t : {0.5f, 3.5f, 8.25f, 1.5f, 1.75f, 7.0f, 0.0f, 8.9f})
        EXPECT_NEAR(expected(t), ipo.get(t, 0), 1e-4) << t;

    std::unique_ptr<Ipo> copy(ipo.clone());
    EXPECT_EQ(&ipo.getData(), &copy->getData());
    for (int step = 0; step < 9; step++)
    {
        const float forwards = step * 1.0f + 0.5f, backwards = 8.5f - step;
        EXPECT_NEAR(expected(forwards), ipo.get(forwards, 0), 1e-4);
        EXPECT_NEAR(expected(backwards), copy->get(backwards, 0), 1e-4);
    }
    Vec3 scale(1, 1, 1);
    copy->reset();
    copy->update(2.5f, nullptr, nullptr, &scale);
    EXPECT_TRUE(scale.sameXYZ(Vec3(1, 1, 6.5f)));
}

TEST(Ipo, UpdateWritesTheChannelsTarget)
{
    struct Case
    {
        const char* channel;
        Vec3 xyz, hpr, scale;
    };
    const Case cases[] = {
        {"LocX", Vec3(5, 0, 0), Vec3(), Vec3(1, 1, 1)}, {"LocY", Vec3(0, 5, 0), Vec3(), Vec3(1, 1, 1)},
        {"LocZ", Vec3(0, 0, 5), Vec3(), Vec3(1, 1, 1)}, {"RotX", Vec3(), Vec3(5, 0, 0), Vec3(1, 1, 1)},
        {"RotY", Vec3(), Vec3(0, 5, 0), Vec3(1, 1, 1)}, {"RotZ", Vec3(), Vec3(0, 0, 5), Vec3(1, 1, 1)},
        {"ScaleX", Vec3(), Vec3(), Vec3(5, 1, 1)},      {"ScaleY", Vec3(), Vec3(), Vec3(1, 5, 1)},
        {"ScaleZ", Vec3(), Vec3(), Vec3(1, 1, 5)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.channel);
        auto node =
            xml(std::string("<curve channel=\"") + c.channel +
                "\" interpolation=\"linear\" extend=\"const\"><p c=\"1 0\"/><p c=\"26 10\"/></curve>");
        Ipo ipo(*node, 25.0f);
        Vec3 xyz, hpr, scale(1, 1, 1);
        ipo.update(0.5f, &xyz, &hpr, &scale);
        EXPECT_TRUE(xyz.sameXYZ(c.xyz));
        EXPECT_TRUE(hpr.sameXYZ(c.hpr));
        EXPECT_TRUE(scale.sameXYZ(c.scale));
        // A missing target is left alone.
        ipo.update(0.5f, nullptr, nullptr, nullptr);
    }
}

TEST(Ipo, CurvesWithNoOrOnePoint)
{
    for (const char* interpolation : {"const", "linear", "bezier"})
    {
        SCOPED_TRACE(interpolation);
        auto one = xml(std::string("<curve channel=\"LocY\" interpolation=\"") + interpolation +
                       "\" extend=\"cyclic\"><p c=\"10 4\"/></curve>");
        Ipo ipo(*one, 25.0f);
        for (float t : {-5.0f, 0.0f, 0.36f, 100.0f})
            EXPECT_FLOAT_EQ(4.0f, ipo.get(t, 0));
    }
    auto none = xml("<curve channel=\"LocY\" interpolation=\"linear\" extend=\"const\"/>");
    Ipo empty(*none, 25.0f);
    Vec3 xyz(1, 2, 3);
    empty.update(1.0f, &xyz, nullptr, nullptr);
    EXPECT_TRUE(xyz.sameXYZ(Vec3(1, 2, 3)));
    auto path =
        xml("<curve channel=\"LocXYZ\" interpolation=\"linear\" extend=\"const\"><p c=\"1 2 3\"/></curve>");
    Ipo one_point_path(*path, 25.0f);
    one_point_path.update(7.0f, &xyz, nullptr, nullptr);
    EXPECT_TRUE(xyz.sameXYZ(Vec3(1, 2, 3)));
}

TEST(Ipo, ReverseReadsPointsBackwardsWithSwappedHandles)
{
    auto node = xml("<curve channel=\"LocX\" extend=\"const\">"
                    "<p c=\"1 0\" h1=\"0 1\" h2=\"0 2\"/><p c=\"26 10\" h1=\"0 3\" h2=\"0 4\"/></curve>");
    Ipo ipo(*node, 25.0f, true);
    const Ipo::IpoData& d = ipo.getData();
    ASSERT_EQ(2u, d.m_points.size());
    EXPECT_FLOAT_EQ(10.0f, d.m_points[0].getX());
    EXPECT_FLOAT_EQ(1.0f, d.m_points[0].getW());
    EXPECT_FLOAT_EQ(4.0f, d.m_handle1[0].getX());
    EXPECT_FLOAT_EQ(3.0f, d.m_handle2[0].getX());
    EXPECT_FLOAT_EQ(0.0f, d.m_start_time);
    EXPECT_FLOAT_EQ(1.0f, d.m_end_time);
    // Falling times are evaluated without harm.
    EXPECT_TRUE(std::isfinite(ipo.get(0.5f, 0)));
}

TEST(Ipo, PathsAreFlattenedAndTimedByArcLength)
{
    // Short control polygon: no points in between; times from the distances at speed 2.
    auto short_path =
        xml("<curve channel=\"LocXYZ\" speed=\"2\" extend=\"const\">"
            "<p c=\"0 0 0\" h1=\"0 0 0\" h2=\"0.5 0 0\"/><p c=\"1 0 0\" h1=\"0.5 0 0\" h2=\"1 0 0\"/>"
            "<p c=\"1 0 1\" h1=\"1 0 1\" h2=\"1 0 1\"/></curve>");
    Ipo s(*short_path, 25.0f);
    const Ipo::IpoData& d = s.getData();
    ASSERT_EQ(3u, d.m_points.size());
    EXPECT_EQ(Ipo::IpoData::IP_LINEAR, d.m_interpolation);
    EXPECT_TRUE(d.m_handle1.empty());
    EXPECT_FLOAT_EQ(0.5f, d.m_points[1].getW());
    EXPECT_FLOAT_EQ(1.0f, s.getEndTime());
    Vec3 at;
    s.update(0.75f, &at, nullptr, nullptr);
    EXPECT_NEAR(1.0f, at.getX(), 1e-5);
    EXPECT_NEAR(0.5f, at.getZ(), 1e-5);

    // A long segment is subdivided, at most 127 points between two control points, along the
    // Bezier; the points come in order along the curve.
    auto long_path = xml(
        "<curve channel=\"LocXYZ\" extend=\"const\">"
        "<p c=\"0 0 0\" h1=\"0 0 0\" h2=\"0 0 5000\"/><p c=\"10000 0 0\" h1=\"10000 0 5000\" h2=\"0 0 0\"/>"
        "</curve>");
    Ipo l(*long_path, 25.0f);
    const Ipo::IpoData& ld = l.getData();
    EXPECT_EQ(129u, ld.m_points.size());
    for (size_t k = 1; k < ld.m_points.size(); k++)
    {
        EXPECT_GT(ld.m_points[k].getX(), ld.m_points[k - 1].getX());
        EXPECT_GT(ld.m_points[k].getW(), ld.m_points[k - 1].getW());
    }
    const Vec3 middle = Ipo::IpoData::getCubicBezier(0.5f, Vec3(0, 0, 0), Vec3(0, 0, 5000),
                                                     Vec3(10000, 0, 5000), Vec3(10000, 0, 0));
    EXPECT_TRUE(ld.m_points[64].sameXYZ(middle));
    // A 30-unit segment gets fewer points than the limit.
    auto medium = xml(
        "<curve channel=\"LocXYZ\" extend=\"const\">"
        "<p c=\"0 0 0\" h1=\"0 0 0\" h2=\"10 0 0\"/><p c=\"30 0 0\" h1=\"20 0 0\" h2=\"0 0 0\"/></curve>");
    Ipo m(*medium, 25.0f);
    EXPECT_GT(m.getData().m_points.size(), 2u);
    EXPECT_LT(m.getData().m_points.size(), 129u);
}

TEST(Ipo, BadCurves)
{
    testing::internal::CaptureStderr();
    auto unknown = xml("<curve channel=\"LocW\" extend=\"const\"><p c=\"1 0\"/></curve>");
    try
    {
        Ipo ipo(*unknown, 25.0f);
        ADD_FAILURE() << "accepted";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("scene.xml"));
        EXPECT_NE(std::string::npos, std::string(e.what()).find("LocW"));
    }
    auto no_position = xml("<curve channel=\"LocXYZ\" interpolation=\"linear\"><p c=\"0 0 0\"/><p/></curve>");
    EXPECT_THROW(Ipo(*no_position, 25.0f), std::runtime_error);
    auto no_handle = xml("<curve channel=\"LocXYZ\"><p c=\"0 0 0\" h1=\"0 0 0\"/></curve>");
    EXPECT_THROW(Ipo(*no_handle, 25.0f), std::runtime_error);

    auto wrong = xml("<animation channel=\"LocX\"><p c=\"1 5\"/></animation>");
    Ipo ignored(*wrong, 25.0f);
    Vec3 xyz(1, 1, 1);
    ignored.update(0.0f, &xyz, nullptr, nullptr);
    EXPECT_TRUE(xyz.sameXYZ(Vec3(1, 1, 1)));

    auto no_extend =
        xml("<curve channel=\"LocX\" interpolation=\"linear\"><p c=\"1 5\"/><p c=\"26 6\"/></curve>");
    Ipo constant(*no_extend, 25.0f);
    EXPECT_FLOAT_EQ(6.0f, constant.get(10.0f, 0));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("Unknown animation channel: 'LocW' - aborting."));
    EXPECT_NE(std::string::npos, err.find("Expected 'curve' for animation, got 'animation' --> Ignored."));
    EXPECT_NE(std::string::npos, err.find("Unsupported extend '' - defaulting to CONST."));
}
