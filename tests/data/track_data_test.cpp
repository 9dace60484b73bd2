// Checks every shipped track folder: it regenerates byte for byte from its description, every
// file it names exists, its meshes load in the engine within 16-bit buffers, the driveline
// quads lie on the road, the check lines cross the road, and pictures from the start show sky,
// road and scenery. The track file, the driveline and the check structures are read with the
// game's own classes (Track, QuadGraph, CheckManager), the other files with its XML reader.
#include "data/track_picture.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/test_env.hpp"
#include "tracks/check_goal.hpp"
#include "tracks/check_lap.hpp"
#include "tracks/check_line.hpp"
#include "tracks/check_manager.hpp"
#include "tracks/graph_node.hpp"
#include "tracks/quad.hpp"
#include "tracks/quad_graph.hpp"
#include "tracks/quad_set.hpp"
#include "tracks/track.hpp"
#include "utils/log.hpp"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace irr;
using TrackPicture::Element;

namespace
{
fs::path dataDir()
{
    return fs::path(TestEnv::repositoryDataDir());
}

/** Triangles of a mesh with their textures, bucketed on a 2-D grid for vertical rays. */
class GroundMesh
{
public:
    void add(scene::IMesh* mesh, const core::matrix4& transform)
    {
        for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
        {
            scene::IMeshBuffer* mb = mesh->getMeshBuffer(b);
            video::ITexture* t = mb->getMaterial().getTexture(0);
            std::string tex = t ? fs::path(t->getName().getPath().c_str()).filename().string() : "";
            for (u32 i = 0; i + 2 < mb->getIndexCount(); i += 3)
            {
                Tri tri;
                for (int k = 0; k < 3; ++k)
                {
                    u32 idx = mb->getIndexType() == video::EIT_16BIT
                                  ? mb->getIndices()[i + k]
                                  : reinterpret_cast<const u32*>(mb->getIndices())[i + k];
                    core::vector3df v = mb->getPosition(idx);
                    transform.transformVect(v);
                    tri.t.pointA = k == 0 ? v : tri.t.pointA;
                    tri.t.pointB = k == 1 ? v : tri.t.pointB;
                    tri.t.pointC = k == 2 ? v : tri.t.pointC;
                }
                tri.texture = tex;
                size_t index = m_tris.size();
                m_tris.push_back(tri);
                core::aabbox3df box(tri.t.pointA);
                box.addInternalPoint(tri.t.pointB);
                box.addInternalPoint(tri.t.pointC);
                for (int x = cell(box.MinEdge.X); x <= cell(box.MaxEdge.X); ++x)
                    for (int z = cell(box.MinEdge.Z); z <= cell(box.MaxEdge.Z); ++z)
                        m_grid[{x, z}].push_back(index);
            }
        }
    }

    /** Every surface straight below `top` down to `bottom` height: (height, texture). */
    std::vector<std::pair<float, std::string>> hits(const core::vector3df& top, float bottom) const
    {
        std::vector<std::pair<float, std::string>> out;
        auto it = m_grid.find({cell(top.X), cell(top.Z)});
        if (it == m_grid.end())
            return out;
        core::line3df ray(top, core::vector3df(top.X, bottom, top.Z));
        for (size_t i : it->second)
        {
            core::vector3df hit;
            if (m_tris[i].t.getIntersectionWithLimitedLine(ray, hit))
                out.emplace_back(hit.Y, m_tris[i].texture);
        }
        return out;
    }

    /** The surface nearest to `p` in height within `window` metres, or none. */
    bool nearest(const core::vector3df& p, float window, float* height, std::string* texture) const
    {
        bool found = false;
        float best = window;
        for (const auto& h : hits(p + core::vector3df(0, window, 0), p.Y - window))
        {
            if (std::fabs(h.first - p.Y) <= best)
            {
                best = std::fabs(h.first - p.Y);
                *height = h.first;
                *texture = h.second;
                found = true;
            }
        }
        return found;
    }

private:
    struct Tri
    {
        core::triangle3df t;
        std::string texture;
    };
    static int cell(float v) { return static_cast<int>(std::floor(v / 8.0f)); }
    std::vector<Tri> m_tris;
    std::map<std::pair<int, int>, std::vector<size_t>> m_grid;
};

/** Where a checked track lives: a shipped one in the data folder, the window tests' short track
 *  among the test fixtures. */
fs::path trackFolder(const std::string& ident)
{
    const fs::path shipped = dataDir() / "tracks" / ident;
    return fs::exists(shipped) ? shipped : fs::path(TestEnv::fixturesDir()) / "tracks" / ident;
}

/** Runs a command and returns its exit status. */
int run(const std::string& cmd)
{
    int rc = std::system(cmd.c_str());
    return rc == -1 ? -1 : WEXITSTATUS(rc);
}

std::string fileBytes(const fs::path& p)
{
    return TestEnv::readFile(p);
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

bool mentionsTrouble(const std::string& output)
{
    std::string lower = output;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.find("warn") != std::string::npos || lower.find("error") != std::string::npos;
}

/** One shipped track loaded for checking: the game's file manager over the repository's data,
 *  the track's description, its scene file, driveline and meshes. */
class TrackFolder : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        dir = trackFolder(GetParam());
        TestEnv::startFileManager();
        m_file_manager_started = true;
        ASSERT_NO_THROW(track = std::make_unique<Track>((dir / "track.xml").string()))
            << "track.xml of " << GetParam() << " does not load";
        scene = TrackPicture::readElements((dir / "scene.xml").string());
        ASSERT_FALSE(scene.empty()) << "scene.xml of " << GetParam() << " does not parse";
        arena = track->isArena() || track->isSoccer() || track->isCutscene(); // none has a driveline
        // The models load on a device of their own that finds textures in the shared folder.
        device = createDevice(video::EDT_NULL);
        ASSERT_NE(device, nullptr);
        fsys = device->getFileSystem();
        smgr = device->getSceneManager();
        fsys->addFileArchive((dataDir() / "textures").c_str(), false, false, io::EFAT_FOLDER);
        fsys->addFileArchive(dir.c_str(), false, false, io::EFAT_FOLDER);
    }
    void TearDown() override
    {
        checks.reset();
        graph.reset();
        track.reset();
        if (device)
            device->drop();
        if (m_file_manager_started)
            TestEnv::stopFileManager();
    }

    /** Loads a model of the track, checking that each buffer found its texture and stays
     *  within 16-bit indices. */
    scene::IMesh* loadModel(const std::string& name)
    {
        scene::IAnimatedMesh* am = smgr->getMesh((dir / name).c_str());
        EXPECT_NE(am, nullptr) << name << " does not load";
        if (!am)
            return nullptr;
        scene::IMesh* m = am->getMesh(0);
        for (u32 b = 0; b < m->getMeshBufferCount(); ++b)
        {
            scene::IMeshBuffer* mb = m->getMeshBuffer(b);
            EXPECT_NE(mb->getMaterial().getTexture(0), nullptr)
                << name << " buffer " << b << " has no texture";
            EXPECT_EQ(mb->getIndexType(), video::EIT_16BIT) << name << " buffer " << b;
            EXPECT_LE(mb->getVertexCount(), 65535u) << name << " buffer " << b;
            EXPECT_GT(mb->getIndexCount(), 0u) << name << " buffer " << b;
        }
        return m;
    }

    /** Reads the driveline of the track's first mode with the game's reader; the reader must
     *  not have to repair or skip anything. Fills `loop` with the nodes of the main loop (from
     *  node 0 along first successors). */
    void loadDriveline()
    {
        const Track::TrackMode& mode = track->getModes()[0];
        const std::string output = outputOf(
            [&]
            {
                graph = std::make_unique<QuadGraph>((dir / mode.m_quad_name).string(),
                                                    (dir / mode.m_graph_name).string(),
                                                    /*reverse*/ false);
            });
        EXPECT_FALSE(mentionsTrouble(output)) << output;
        ASSERT_GT(graph->getNumNodes(), 0u);
        loop.clear();
        unsigned int n = 0;
        do
        {
            loop.push_back(n);
            ASSERT_GT(graph->getNode(n).getNumberOfSuccessors(), 0u) << "node " << n << " leads nowhere";
            n = (unsigned int)graph->getNode(n).getSuccessor(0);
        } while (n != 0 && loop.size() <= graph->getNumNodes());
        ASSERT_EQ(n, 0u) << "the first successors do not lead back to the start";
    }

    /** Reads the scene's "checks" element with the game's check manager (after the driveline,
     *  whose direction it follows); the manager must not have to skip or drop anything. */
    void loadChecks()
    {
        XMLNode root((dir / track->getModes()[0].m_scene).string());
        const XMLNode* node = root.getNode("checks");
        ASSERT_NE(node, nullptr) << "the scene has no checks";
        checks = std::make_unique<CheckManager>();
        const std::string output = outputOf([&] { checks->load(*node); });
        // A goal has no kind of its own and the reader says so; anything else it skips is a fault.
        bool goals = false;
        for (unsigned int i = 0; i < checks->getCheckStructureCount(); i++)
            goals |= dynamic_cast<CheckGoal*>(checks->getCheckStructure(i)) != nullptr;
        if (!goals)
        {
            EXPECT_EQ(output.find("ignored"), std::string::npos) << output;
        }
        EXPECT_FALSE(mentionsTrouble(output)) << output;
    }

    GroundMesh groundOfMainModel()
    {
        GroundMesh g;
        for (const Element& e : scene)
            if (e.name == "track")
                if (scene::IMesh* m = loadModel(e.get("model")))
                    g.add(m, core::matrix4());
        return g;
    }

    const GraphNode& node(unsigned int n) const { return graph->getNode(n); }

    /** Why a track without a driveline has none (the driveline tests skip it). */
    std::string noDrivelineReason() const
    {
        if (track->isCutscene())
            return "a cutscene has no driveline";
        if (track->isSoccer())
            return "a soccer field has no driveline";
        return "an arena has no driveline";
    }

    fs::path dir;
    bool m_file_manager_started = false;
    TestEnv::GameDirs m_dirs{dataDir().parent_path().string()};
    std::unique_ptr<Track> track;
    std::vector<Element> scene;
    bool arena = false;
    IrrlichtDevice* device = nullptr;
    io::IFileSystem* fsys = nullptr;
    scene::ISceneManager* smgr = nullptr;
    std::unique_ptr<QuadGraph> graph;
    std::vector<unsigned int> loop;
    std::unique_ptr<CheckManager> checks;
};
} // namespace

TEST(TrackData, TheRequiredTracksShip)
{
    std::vector<std::string> tracks = TestEnv::shippedTracks();
    std::set<std::string> ids(tracks.begin(), tracks.end());
    EXPECT_TRUE(ids.count("jungle"));
    EXPECT_TRUE(ids.count("emberhold"));
    EXPECT_TRUE(ids.count("tutorial"));
    int arenas = 0, soccer = 0, races = 0;
    for (const std::string& t : tracks)
    {
        std::string text = fileBytes(dataDir() / "tracks" / t / "track.xml");
        arenas += text.find("arena=\"true\"") != std::string::npos;
        soccer += text.find("soccer=\"true\"") != std::string::npos;
        races += text.find("arena=") == std::string::npos && text.find("soccer=") == std::string::npos;
    }
    EXPECT_GE(arenas, 1);
    EXPECT_GE(soccer, 1);
    EXPECT_GE(races, 4);
}

TEST(TrackData, RegeneratingGivesTheCommittedFiles)
{
    TestEnv::TempDir tmp;
    fs::path tools = dataDir().parent_path() / "tools" / "make-tracks.py";
    ASSERT_EQ(run("python3 -B '" + tools.string() + "' --quiet --data '" + tmp.str() + "'"), 0);
    // Every generated file is committed with the same bytes...
    size_t compared = 0;
    for (const auto& e : fs::recursive_directory_iterator(tmp.path()))
    {
        if (!e.is_regular_file())
            continue;
        fs::path rel = fs::relative(e.path(), tmp.path());
        ASSERT_TRUE(fs::exists(dataDir() / rel)) << rel << " is generated but not committed";
        EXPECT_TRUE(fileBytes(e.path()) == fileBytes(dataDir() / rel))
            << rel << " differs from its regenerated copy";
        ++compared;
    }
    EXPECT_GT(compared, 0u);
    // ...and no track folder holds a file the generator no longer writes.
    for (const auto& e : fs::recursive_directory_iterator(dataDir() / "tracks"))
    {
        if (e.is_regular_file())
        {
            EXPECT_TRUE(fs::exists(tmp.path() / fs::relative(e.path(), dataDir())))
                << fs::relative(e.path(), dataDir()) << " is not made by the generator";
        }
    }
}

TEST(TrackData, TheWindowTestsTrackRegeneratesFromItsDescriptionIntoItsOwnFolder)
{
    // Built from its description into a folder of its own, the track is the committed fixture,
    // byte for byte and file for file.
    TestEnv::TempDir tmp;
    const fs::path fixtures = fs::path(TestEnv::fixturesDir()) / "tracks";
    const fs::path committed = fixtures / TestEnv::TEST_TRACK;
    const fs::path tools = dataDir().parent_path() / "tools" / "make-tracks.py";
    ASSERT_EQ(run("python3 -B '" + tools.string() + "' --quiet --description '" +
                  (fixtures / (std::string(TestEnv::TEST_TRACK) + ".json")).string() + "' --tracks-out '" + tmp.str() +
                  "'"),
              0);
    const fs::path made = tmp.path() / TestEnv::TEST_TRACK;
    ASSERT_TRUE(fs::is_regular_file(made / "track.xml"));
    std::set<std::string> made_files, committed_files;
    for (const auto& e : fs::directory_iterator(made))
        made_files.insert(e.path().filename().string());
    std::uintmax_t size = 0;
    for (const auto& e : fs::directory_iterator(committed))
    {
        committed_files.insert(e.path().filename().string());
        size += e.file_size();
        // Its textures are the game's own, found in the data folder when the track loads.
        const std::string extension = e.path().extension().string();
        if (extension == ".png" || extension == ".jpg")
        {
            EXPECT_FALSE(fs::exists(dataDir() / "textures" / e.path().filename())) << e.path() << " copies a texture";
        }
    }
    EXPECT_EQ(committed_files, made_files);
    for (const std::string& f : made_files)
        EXPECT_TRUE(fileBytes(made / f) == fileBytes(committed / f)) << f << " differs from its regenerated copy";
    // The output folder holds the track's own folder and nothing beside it (no copied textures).
    EXPECT_EQ(1, std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()));
    // A small fixture: under a megabyte.
    EXPECT_LT(size, 1000u * 1000);
}

TEST(TrackData, TracksAndTexturesStaySmall)
{
    std::uintmax_t total = 0, tracks = 0;
    for (const char* sub : {"tracks", "textures"})
        for (const auto& e : fs::recursive_directory_iterator(dataDir() / sub))
            if (e.is_regular_file())
            {
                total += e.file_size();
                if (std::string(sub) == "tracks")
                    tracks += e.file_size();
            }
    EXPECT_LT(total, 60u * 1000 * 1000);
    // The track folders alone: what a download of the game carries for its places.
    EXPECT_LT(tracks, 40u * 1000 * 1000);
}

TEST_P(TrackFolder, NamesOnlyFilesThatExist)
{
    EXPECT_EQ(track->getIdent(), GetParam());
    EXPECT_FALSE(track->getUntranslatedName().empty());
    EXPECT_TRUE(fs::is_regular_file(track->getScreenshotFile())) << track->getScreenshotFile();
    // Music is looked up by the music manager, which these tests do not start: the names are
    // read as the track reads them and looked for where the music manager looks.
    XMLNode root((dir / "track.xml").string());
    std::vector<std::string> music;
    root.get("music", &music);
    for (const std::string& m : music)
        EXPECT_TRUE(fs::exists(dir / m) || fs::exists(dataDir() / "music" / m)) << m;
    for (const Track::TrackMode& mode : track->getModes())
        EXPECT_TRUE(fs::is_regular_file(dir / mode.m_scene)) << mode.m_scene;
    for (const Element& e : scene)
    {
        if (!e.get("model").empty())
        {
            EXPECT_TRUE(fs::exists(dir / e.get("model"))) << e.name << " names " << e.get("model");
        }
        if (e.name == "sky-dome")
        {
            EXPECT_TRUE(fs::exists(dataDir() / "textures" / e.get("texture"))) << e.get("texture");
        }
    }
    std::vector<Element> materials = TrackPicture::readElements((dir / "materials.xml").string());
    ASSERT_FALSE(materials.empty());
    EXPECT_EQ(materials[0].name, "materials");
    for (size_t i = 1; i < materials.size(); ++i)
        EXPECT_TRUE(fs::exists(dataDir() / "textures" / materials[i].get("name")))
            << materials[i].get("name");
}

TEST_P(TrackFolder, ModelsLoadWithTheirTexturesIn16BitBuffers)
{
    std::set<std::string> models;
    for (const Element& e : scene)
        if (!e.get("model").empty())
            models.insert(e.get("model"));
    ASSERT_FALSE(models.empty());
    for (const std::string& m : models)
        loadModel(m);
}

TEST_P(TrackFolder, ResetSurfacesAreMarked)
{
    std::map<std::string, Element> materials;
    for (const Element& e : TrackPicture::readElements((dir / "materials.xml").string()))
        materials[e.get("name")] = e;
    for (const char* tex : {"lava.png", "water.png"})
    {
        if (materials.count(tex))
        {
            bool reset = false;
            materials[tex].node->get("reset", &reset);
            EXPECT_TRUE(reset) << tex;
        }
    }
    if (GetParam() == "emberhold")
    {
        EXPECT_TRUE(materials.count("lava.png"));
    }
}

// A leaf texture drawn on a flat billboard shows as a square block unless its texels outside the
// leaves are transparent and its material blends or tests that alpha. Every texture the materials
// draw cut out must have an alpha channel to cut with.
TEST_P(TrackFolder, CutOutLeavesHaveAlphaAndAMaterialThatUsesIt)
{
    auto hasAlpha = [](const fs::path& png)
    {
        const std::string bytes = fileBytes(png);
        // PNG colour types 4 (grey and alpha) and 6 (RGBA); byte 25 of the file, in IHDR.
        return bytes.size() > 25 && (bytes[25] == 4 || bytes[25] == 6);
    };
    std::map<std::string, std::string> compositing;
    for (const Element& e : TrackPicture::readElements((dir / "materials.xml").string()))
        if (e.name == "material")
            compositing[e.get("name")] = e.get("compositing", "none");
    for (const auto& [texture, mode] : compositing)
        if (mode == "blend" || mode == "test")
        {
            EXPECT_TRUE(hasAlpha(dataDir() / "textures" / texture)) << texture << " is drawn cut out";
        }
    for (const Element& e : scene)
    {
        if (e.name != "object" || e.get("type") != "billboard")
            continue;
        const std::string texture = e.get("texture");
        EXPECT_TRUE(hasAlpha(dataDir() / "textures" / texture)) << "billboard " << texture;
        ASSERT_TRUE(compositing.count(texture)) << "billboard " << texture << " has no material";
        EXPECT_TRUE(compositing[texture] == "blend" || compositing[texture] == "test")
            << "billboard " << texture << " is drawn " << compositing[texture];
    }
}

TEST_P(TrackFolder, DrivelineQuadsLieOnTheRoad)
{
    if (arena)
        GTEST_SKIP() << noDrivelineReason();
    // The reader repairs a quad stored in the wrong order with a warning: none may be needed.
    ASSERT_NO_FATAL_FAILURE(loadDriveline());
    const QuadSet& quads = graph->getQuadSet();
    ASSERT_EQ(graph->getNumNodes(), quads.getNumberOfQuads());
    GroundMesh ground = groundOfMainModel();
    for (unsigned int i = 0; i < quads.getNumberOfQuads(); ++i)
    {
        const Quad& q = quads.getQuad(i);
        float width = ((q[1] - q[0]).length() + (q[2] - q[3]).length()) / 2;
        EXPECT_GE(width, 12.0f) << "quad " << i;
        float h;
        std::string tex;
        ASSERT_TRUE(ground.nearest(q.getCenter().toIrrVector(), 0.5f, &h, &tex))
            << "quad " << i << " is not on the road";
        EXPECT_TRUE(tex.find("road") != std::string::npos || tex == "start_line.png" || tex == "dirt.png")
            << "quad " << i << " lies on " << tex;
        EXPECT_TRUE(tex != "lava.png" && tex != "water.png");
    }
}

TEST_P(TrackFolder, GraphIsALoopOfTheRightLength)
{
    if (arena)
        GTEST_SKIP() << noDrivelineReason();
    ASSERT_NO_FATAL_FAILURE(loadDriveline());
    for (unsigned int n = 0; n < graph->getNumNodes(); ++n)
    {
        for (unsigned int j = 0; j < node(n).getNumberOfSuccessors(); ++j)
        {
            const unsigned int succ = (unsigned int)node(n).getSuccessor(j);
            // Consecutive nodes share an edge: the exit of one is the entry of the next.
            EXPECT_LT((node(n).getUpperCenter() - node(succ).getLowerCenter()).length(), 0.01f)
                << "edge " << n << " -> " << succ;
        }
    }
    // A shipped lap takes about a minute; the window tests' track is short on purpose.
    const bool test_track = GetParam() == TestEnv::TEST_TRACK;
    EXPECT_GE(graph->getLapLength(), test_track ? 200.0f : 800.0f);
    EXPECT_LE(graph->getLapLength(), test_track ? 400.0f : 1500.0f);
    // A branch must rejoin the loop and be shorter than the way it skips.
    const std::set<unsigned int> on_loop(loop.begin(), loop.end());
    auto length = [&](unsigned int k)
    { return (node(k).getUpperCenter() - node(k).getLowerCenter()).length(); };
    for (unsigned int a : loop)
    {
        if (node(a).getNumberOfSuccessors() < 2)
            continue;
        float cut = 0;
        unsigned int b = (unsigned int)node(a).getSuccessor(1);
        for (size_t steps = 0; !on_loop.count(b); ++steps)
        {
            ASSERT_LT(steps, (size_t)graph->getNumNodes()) << "the branch at node " << a << " never rejoins";
            cut += length(b);
            ASSERT_GT(node(b).getNumberOfSuccessors(), 0u);
            b = (unsigned int)node(b).getSuccessor(0);
        }
        float around = 0;
        for (unsigned int k = (unsigned int)node(a).getSuccessor(0); k != b;
             k = (unsigned int)node(k).getSuccessor(0))
            around += length(k);
        EXPECT_LT(cut, around) << "branch at node " << a;
    }
}

// The default start grid of race tracks is checked through the game's driveline in
// track_driveline_test.cpp; arenas and soccer fields place every kart themselves.
TEST_P(TrackFolder, ArenaStartsStandOnTheGround)
{
    if (!arena)
        GTEST_SKIP() << "race tracks use the default grid";
    if (track->isCutscene())
        GTEST_SKIP() << "a cutscene has no karts";
    GroundMesh ground = groundOfMainModel();
    std::vector<core::vector3df> starts;
    for (const Element& e : scene)
    {
        if (e.name != "start")
            continue;
        core::vector3df p;
        EXPECT_TRUE(e.node->get("x", &p.X) && e.node->get("y", &p.Y) && e.node->get("z", &p.Z));
        starts.push_back(p);
    }
    EXPECT_GE(starts.size(), 8u) << "one start per kart";
    for (const core::vector3df& p : starts)
    {
        float h;
        std::string tex;
        EXPECT_TRUE(ground.nearest(p, 1.0f, &h, &tex))
            << "start at " << p.X << " " << p.Z << " has no ground";
    }
}

TEST_P(TrackFolder, ChecksFormACourseAcrossTheRoad)
{
    if (track->isSoccer())
    {
        ASSERT_NO_FATAL_FAILURE(loadChecks());
        ASSERT_EQ(checks->getCheckStructureCount(), 2u);
        auto* first = dynamic_cast<CheckGoal*>(checks->getCheckStructure(0));
        auto* second = dynamic_cast<CheckGoal*>(checks->getCheckStructure(1));
        ASSERT_TRUE(first && second) << "a soccer field has two goals";
        EXPECT_NE(first->isFirstGoal(), second->isFirstGoal());
        int balls = 0;
        for (const Element& e : scene)
        {
            bool ball = false;
            balls += e.name == "object" && e.node->get("soccer_ball", &ball) && ball;
        }
        EXPECT_EQ(balls, 1);
        return;
    }
    if (arena)
        return;
    ASSERT_NO_FATAL_FAILURE(loadDriveline());
    ASSERT_NO_FATAL_FAILURE(loadChecks());
    ASSERT_GT(checks->getCheckStructureCount(), 0u);
    EXPECT_NE(dynamic_cast<CheckLap*>(checks->getCheckStructure(0)), nullptr) << "the lap line comes first";
    EXPECT_EQ(checks->getLapLineIndex(), 0);
    for (unsigned int i = 0; i < checks->getCheckStructureCount(); ++i)
    {
        const auto* line = dynamic_cast<const CheckLine*>(checks->getCheckStructure(i));
        if (!line)
            continue;
        // The line crosses the loop's centre line exactly once, within its height band.
        int crossings = 0;
        for (unsigned int n : loop)
        {
            const irr::core::line2df centre(node(n).getLowerCenter().toIrrVector2d(),
                                            node(n).getUpperCenter().toIrrVector2d());
            irr::core::vector2df at;
            if (!line->getLine2D().intersectWith(centre, at))
                continue;
            ++crossings;
            const float dy = node(n).getLowerCenter().getY() - line->getMinHeight();
            EXPECT_TRUE(dy > -1.0f && dy < 4.0f) << "check " << i;
            // It reaches well past the road on both sides: a kart that cuts a corner with its
            // wheels on the grass still crosses it (else its lap silently does not count).
            const irr::core::vector2df start = line->getLine2D().start, end = line->getLine2D().end;
            const float reach = std::min(start.getDistanceFrom(at), end.getDistanceFrom(at));
            EXPECT_GE(reach, node(n).getPathWidth() / 2.0f + 3.0f)
                << "check " << i << " ends " << reach << " m from the centre of a road " << node(n).getPathWidth()
                << " m wide";
        }
        EXPECT_EQ(crossings, 1) << "check " << i;
    }
    // The driveline finds the course on its way round: every node after the start knows which
    // line a kart must have passed last, and at the end of the lap that is a line that opens
    // the lap line again.
    const std::string output = outputOf([&] { graph->computeChecklineRequirements(); });
    EXPECT_FALSE(mentionsTrouble(output)) << output;
    for (unsigned int n : loop)
    {
        if (n != 0)
        {
            ASSERT_FALSE(node(n).getChecklineRequirements().empty()) << "node " << n;
        }
    }
    for (int last : node(loop.back()).getChecklineRequirements())
    {
        const std::vector<int>& opens =
            checks->getCheckStructure((unsigned int)last)->getStructuresToChange();
        EXPECT_NE(std::find(opens.begin(), opens.end(), 0), opens.end())
            << "check " << last << " is the last before the start but does not open the lap line";
    }
}

TEST_P(TrackFolder, PictureFromTheStartShowsSkyRoadAndScenery)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    TrackPicture::Picture pic =
        TrackPicture::render(dir.string() + "/", (dataDir() / "textures").string() + "/", 320, 240);
    ASSERT_GT(pic.width, 0) << "the OpenGL device did not open";
    if (const char* out = std::getenv("QUAVARO_TRACK_PICTURES"))
        TrackPicture::writePng(pic, std::string(out) + "/" + GetParam() + ".png");
    auto region = [&](int x0, int y0, int x1, int y1)
    {
        double sum[3] = {0, 0, 0}, sq = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n)
                for (int c = 0; c < 3; ++c)
                {
                    sum[c] += pic.at(x, y)[c];
                    sq += double(pic.at(x, y)[c]) * pic.at(x, y)[c];
                }
        double mean = (sum[0] + sum[1] + sum[2]) / (3.0 * n);
        struct R
        {
            double r, g, b, spread;
        };
        return R{sum[0] / n, sum[1] / n, sum[2] / n, std::sqrt(std::max(0.0, sq / (3.0 * n) - mean * mean))};
    };
    auto sky = region(0, 0, 320, 20);
    auto road = region(130, 190, 190, 235);
    auto left = region(0, 100, 60, 160);
    auto right = region(260, 100, 320, 160);
    // Sky: drawn (bright by day; a night track's sky is dark but not black), and different from
    // the road below it.
    int ambient[3] = {255, 255, 255};
    for (const Element& e : scene)
        if (e.name == "sun")
            std::sscanf(e.get("ambient", "255 255 255").c_str(), "%d %d %d", &ambient[0], &ambient[1], &ambient[2]);
    const bool night = ambient[0] + ambient[1] + ambient[2] < 240;
    EXPECT_GT(sky.r + sky.g + sky.b, night ? 30.0 : 150.0);
    EXPECT_GT(std::fabs(sky.r - road.r) + std::fabs(sky.g - road.g) + std::fabs(sky.b - road.b), 40.0);
    // Road or arena floor: textured, not one flat colour.
    EXPECT_GT(road.spread, 2.0);
    // Scenery at the sides: not empty sky, not flat.
    EXPECT_GT(left.spread + right.spread, 10.0);
}

INSTANTIATE_TEST_SUITE_P(Shipped, TrackFolder, ::testing::ValuesIn(TestEnv::shippedTracks()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
// The window tests race on it: it must hold what a shipped track holds.
INSTANTIATE_TEST_SUITE_P(WindowTests, TrackFolder, ::testing::Values(std::string(TestEnv::TEST_TRACK)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

namespace
{
/** The tutorial's own track: the lessons its action triggers give, in the order of the course. */
class TutorialFolder : public TrackFolder
{
protected:
    static Vec3 parseXYZ(const Element& e)
    {
        float x = 0, y = 0, z = 0;
        const std::string xyz = e.get("xyz");
        if (!xyz.empty())
            std::sscanf(xyz.c_str(), "%f %f %f", &x, &y, &z);
        else
            x = std::stof(e.get("x", "0")), y = std::stof(e.get("y", "0")), z = std::stof(e.get("z", "0"));
        return Vec3(x, y, z);
    }
    /** The driveline node under the point; fails the test when the point is off the road. */
    int sectorOf(const Vec3& xyz, const std::string& what)
    {
        int sector = QuadGraph::UNKNOWN_SECTOR;
        graph->findRoadSector(xyz, &sector);
        EXPECT_NE(QuadGraph::UNKNOWN_SECTOR, sector)
            << what << " at " << xyz.getX() << " " << xyz.getZ() << " is not on the road";
        return sector;
    }
};
} // namespace

TEST_P(TutorialFolder, TriggersTeachTheLessonsInCourseOrderAndStartsLieOnTheRoad)
{
    EXPECT_TRUE(track->isInternal()) << "the tutorial's track is not offered in the track selection";
    loadDriveline();
    const float lap = graph->getLapLength();

    // Every lesson once, reaching across the whole road, in this order along the lap.
    const std::vector<std::string> lessons = {
        "tutorial_drive",      "tutorial_bananas",  "tutorial_giftboxes", "tutorial_nitro_collect",
        "tutorial_nitro_use",  "tutorial_skidding", "tutorial_skidding2", "tutorial_rescue",
        "tutorial_endmessage", "tutorial_exit"};
    std::map<std::string, float> at; // lesson -> distance from the start line
    std::vector<std::pair<float, std::string>> course;
    float exit_radius = 0.0f;
    for (const Element& e : scene)
    {
        if (e.name != "object" || e.get("type") != "action-trigger")
            continue;
        const std::string action = e.get("action");
        const int sector = sectorOf(parseXYZ(e), action);
        if (sector == QuadGraph::UNKNOWN_SECTOR)
            continue;
        const float radius = std::stof(e.get("distance", "1.0"));
        EXPECT_GE(radius, node((unsigned int)sector).getPathWidth() / 2.0f)
            << action << " can be driven past";
        EXPECT_EQ(0u, at.count(action)) << action << " twice";
        at[action] = node((unsigned int)sector).getDistanceFromStart();
        course.emplace_back(at[action], action);
        if (action == "tutorial_exit")
            exit_radius = radius;
    }
    std::sort(course.begin(), course.end());
    std::vector<std::string> order;
    for (const auto& c : course)
        order.push_back(c.second);
    EXPECT_EQ(lessons, order);
    // The race must not end at the start: the exit lies well before the line the grid stands behind.
    ASSERT_EQ(1u, at.count("tutorial_exit"));
    EXPECT_GT(lap - at["tutorial_exit"], exit_radius + 20.0f);

    // The bananas, gift boxes and nitro come after the lesson that announces them, before the next.
    struct Lesson
    {
        std::string element, after, before;
    };
    for (const Lesson& l : {Lesson{"banana", "tutorial_bananas", "tutorial_giftboxes"},
                            Lesson{"item", "tutorial_giftboxes", "tutorial_nitro_collect"},
                            Lesson{"small-nitro", "tutorial_nitro_collect", "tutorial_nitro_use"}})
    {
        int count = 0;
        for (const Element& e : scene)
        {
            if (e.name != l.element)
                continue;
            const int sector = sectorOf(parseXYZ(e), l.element);
            if (sector == QuadGraph::UNKNOWN_SECTOR)
                continue;
            const float d = node((unsigned int)sector).getDistanceFromStart();
            EXPECT_GT(d, at[l.after]) << l.element;
            EXPECT_LT(d, at[l.before]) << l.element;
            count++;
        }
        EXPECT_GT(count, 0) << "no " << l.element;
    }

    // Start points along the course (where a rescued kart goes back to) stand on the road,
    // facing along it.
    int starts = 0;
    for (const Element& e : scene)
    {
        if (e.name != "start")
            continue;
        const int sector = sectorOf(parseXYZ(e), "start " + e.get("position"));
        if (sector == QuadGraph::UNKNOWN_SECTOR)
            continue;
        const float h = std::stof(e.get("h", "0")) * float(M_PI) / 180.0f;
        const GraphNode& n = node((unsigned int)sector);
        const Vec3 along = node((unsigned int)n.getSuccessor(0)).getCenter() - n.getCenter();
        const float cosine = (std::sin(h) * along.getX() + std::cos(h) * along.getZ()) /
                             std::hypot(along.getX(), along.getZ());
        EXPECT_GT(cosine, std::cos(0.5f)) << "start " << e.get("position") << " does not face along the road";
        starts++;
    }
    EXPECT_GE(starts, 4);
}

INSTANTIATE_TEST_SUITE_P(Shipped, TutorialFolder, ::testing::Values(std::string("tutorial")),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
