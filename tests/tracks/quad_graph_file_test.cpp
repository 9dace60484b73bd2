// Tests of reading the driveline from files through the file manager.
#include "tracks/quad_graph.hpp"

#include "io/file_manager.hpp"
#include "support/game_dirs.hpp"
#include "tracks/driveline_builder.hpp"
#include "tracks/quad_set.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

// Reads drivelines from files in a temporary folder, covering a good pair, missing or wrong files,
// and a broken graph. The file manager runs just for the length of each test, while m_dirs is a
// member and so is built before SetUp and destroyed after TearDown.
class QuadGraphFile : public ::testing::Test
{
protected:
    void SetUp() override { TestEnv::startFileManager(); }
    void TearDown() override { TestEnv::stopFileManager(); }
    TestEnv::GameDirs m_dirs;
};

TEST_F(QuadGraphFile, WithAndWithoutAGraphFile)
{
    const std::string quads = m_dirs.tmp().write("track/quads.xml", DrivelineBuilder::road(6));
    const std::string graph = m_dirs.tmp().write(
        "track/graph.xml",
        "<graph><node-list from-quad=\"0\" to-quad=\"5\"/><edge-loop from=\"0\" to=\"5\"/></graph>");
    QuadGraph with(quads, graph, false);
    EXPECT_EQ(6u, with.getNumNodes());
    EXPECT_EQ(quads, with.getQuadFileName());
    const float lap = with.getLapLength();
    EXPECT_FLOAT_EQ(100.0f, lap);

    // No file exists at this graph path, and that is no error: the graph falls back to one loop
    // over all quads, so the node count and lap length must match the first graph.
    QuadGraph without(quads, m_dirs.tmp().str() + "track/missing-graph.xml", false);
    EXPECT_EQ(6u, without.getNumNodes());
    EXPECT_FLOAT_EQ(lap, without.getLapLength());
}

TEST_F(QuadGraphFile, MissingOrWrongQuadFileGivesAnEmptyDriveline)
{
    const std::string missing = m_dirs.tmp().str() + "track/none.xml";
    testing::internal::CaptureStderr();
    QuadGraph g(missing, missing, false);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, g.getNumNodes());
    EXPECT_NE(std::string::npos, err.find("[QuadSet::load] ERROR : QuadSet '" + missing + "' not found."));

    // This file exists and parses, but its root is not a quad list; it is reported with the same
    // "not found" text.
    const std::string wrong = m_dirs.tmp().write("track/wrong.xml", "<graph><node quad=\"0\"/></graph>");
    testing::internal::CaptureStderr();
    QuadSet set;
    set.init(wrong);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, set.getNumberOfQuads());
    EXPECT_NE(std::string::npos, err.find("not found"));
}

TEST_F(QuadGraphFile, BrokenGraphFileNamesTheFile)
{
    const std::string quads = m_dirs.tmp().write("track/quads.xml", DrivelineBuilder::road(3));
    // The edge names nodes 0 and 1, yet no node is declared, so the three existing quads do not
    // help.
    const std::string graph =
        m_dirs.tmp().write("track/graph.xml", "<graph><edge from=\"0\" to=\"1\"/></graph>");
    try
    {
        QuadGraph g(quads, graph, false);
        FAIL() << "accepted";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find(graph)) << e.what();
    }
    // A throwing constructor gets no destructor call, so the static must not be left pointing at
    // the dead object.
    EXPECT_EQ(nullptr, QuadGraph::m_quad_graph);
}
