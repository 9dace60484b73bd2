// Checks every shipped track folder: it regenerates byte for byte from its description, every
// file it names exists, its meshes load in the engine within 16-bit buffers, the driveline
// quads lie on the road, the check lines cross the road, and pictures from the start show sky,
// road and scenery.
#include "data/track_picture.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <cmath>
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

std::vector<std::string> shippedTracks()
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dataDir() / "tracks"))
        if (fs::exists(e.path() / "track.xml"))
            out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<float> numbers(const std::string& s)
{
    std::vector<float> out;
    std::istringstream in(s);
    float v;
    while (in >> v)
        out.push_back(v);
    return out;
}

core::vector3df vec3(const std::string& s)
{
    std::vector<float> n = numbers(s);
    return n.size() == 3 ? core::vector3df(n[0], n[1], n[2]) : core::vector3df(NAN, NAN, NAN);
}

/** The driveline's 2-D side test (x and z only), as the game computes it. */
float side(const core::vector3df& a, const core::vector3df& b, const core::vector3df& p)
{
    return (b.X - a.X) * (p.Z - a.Z) - (b.Z - a.Z) * (p.X - a.X);
}

/** Whether the 2-D segments a-b and c-d cross. */
bool segmentsCross(const core::vector3df& a, const core::vector3df& b, const core::vector3df& c,
                   const core::vector3df& d)
{
    float d1 = side(a, b, c), d2 = side(a, b, d), d3 = side(c, d, a), d4 = side(c, d, b);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

struct Quad
{
    core::vector3df p[4];
    core::vector3df centre() const { return (p[0] + p[1] + p[2] + p[3]) * 0.25f; }
    /** The game's point-in-quad test in 2-D (the height window left out). */
    bool contains(const core::vector3df& q) const
    {
        if (side(p[0], p[2], q) < 0)
            return side(p[0], p[1], q) >= 0 && side(p[1], p[2], q) >= 0;
        return side(p[2], p[3], q) > 0 && side(p[3], p[0], q) >= 0;
    }
};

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
                    u32 idx = mb->getIndexType() == video::EIT_16BIT ? mb->getIndices()[i + k]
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

/** One shipped track loaded for checking: its files, quads, graph, meshes. */
class TrackFolder : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        dir = dataDir() / "tracks" / GetParam();
        device = createDevice(video::EDT_NULL);
        ASSERT_NE(device, nullptr);
        fsys = device->getFileSystem();
        smgr = device->getSceneManager();
        fsys->addFileArchive((dataDir() / "textures").c_str(), false, false, io::EFAT_FOLDER);
        fsys->addFileArchive(dir.c_str(), false, false, io::EFAT_FOLDER);
        track = TrackPicture::readElements(fsys, (dir / "track.xml").string());
        scene = TrackPicture::readElements(fsys, (dir / "scene.xml").string());
        ASSERT_FALSE(track.empty()) << "track.xml of " << GetParam() << " does not parse";
        ASSERT_FALSE(scene.empty()) << "scene.xml of " << GetParam() << " does not parse";
        arena = track[0].get("arena") == "true" || track[0].get("soccer") == "true";
    }
    void TearDown() override
    {
        if (device)
            device->drop();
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
            EXPECT_NE(mb->getMaterial().getTexture(0), nullptr) << name << " buffer " << b << " has no texture";
            EXPECT_EQ(mb->getIndexType(), video::EIT_16BIT) << name << " buffer " << b;
            EXPECT_LE(mb->getVertexCount(), 65535u) << name << " buffer " << b;
            EXPECT_GT(mb->getIndexCount(), 0u) << name << " buffer " << b;
        }
        return m;
    }

    void loadQuads()
    {
        for (const Element& e : TrackPicture::readElements(fsys, (dir / "quads.xml").string()))
        {
            if (e.name != "quad")
                continue;
            Quad q;
            for (int k = 0; k < 4; ++k)
                q.p[k] = vec3(e.get("p" + std::to_string(k)));
            quads.push_back(q);
        }
        for (const Element& e : TrackPicture::readElements(fsys, (dir / "graph.xml").string()))
        {
            int from = std::atoi(e.get("from").c_str()), to = std::atoi(e.get("to").c_str());
            if (e.name == "node-list")
            {
                int a = std::atoi(e.get("from-quad").c_str()), b = std::atoi(e.get("to-quad").c_str());
                for (int q = a; q <= b; ++q)
                    nodes.push_back(q);
                if (loop == 0)
                    loop = b - a + 1;
            }
            else if (e.name == "edge-loop" || e.name == "edge-line")
            {
                for (int k = from; k < to; ++k)
                    edges.emplace_back(k, k + 1);
                if (e.name == "edge-loop")
                    edges.emplace_back(to, from);
            }
            else if (e.name == "edge")
                edges.emplace_back(from, to);
        }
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

    std::vector<int> successors(int n) const
    {
        std::vector<int> out;
        for (const auto& e : edges)
            if (e.first == n)
                out.push_back(e.second);
        return out;
    }
    core::vector3df lowerCentre(int n) const { return (quads[nodes[n]].p[0] + quads[nodes[n]].p[1]) * 0.5f; }
    core::vector3df upperCentre(int n) const { return (quads[nodes[n]].p[2] + quads[nodes[n]].p[3]) * 0.5f; }

    fs::path dir;
    IrrlichtDevice* device = nullptr;
    io::IFileSystem* fsys = nullptr;
    scene::ISceneManager* smgr = nullptr;
    std::vector<Element> track, scene;
    bool arena = false;
    std::vector<Quad> quads;
    std::vector<int> nodes;
    std::vector<std::pair<int, int>> edges;
    int loop = 0;
};
} // namespace

TEST(TrackData, TheRequiredTracksShip)
{
    std::vector<std::string> tracks = shippedTracks();
    std::set<std::string> ids(tracks.begin(), tracks.end());
    EXPECT_TRUE(ids.count("jungle"));
    EXPECT_TRUE(ids.count("emberhold"));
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
        EXPECT_TRUE(fileBytes(e.path()) == fileBytes(dataDir() / rel)) << rel << " differs from its regenerated copy";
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

TEST(TrackData, TracksAndTexturesStaySmall)
{
    std::uintmax_t total = 0;
    for (const char* sub : {"tracks", "textures"})
        for (const auto& e : fs::recursive_directory_iterator(dataDir() / sub))
            if (e.is_regular_file())
                total += e.file_size();
    EXPECT_LT(total, 60u * 1000 * 1000);
}

TEST_P(TrackFolder, NamesOnlyFilesThatExist)
{
    const Element& t = track[0];
    EXPECT_EQ(t.name, "track");
    EXPECT_FALSE(t.get("name").empty());
    EXPECT_TRUE(fs::exists(dir / t.get("screenshot"))) << t.get("screenshot");
    for (const std::string& music : [&] {
             std::vector<std::string> v;
             std::istringstream in(t.get("music"));
             std::string w;
             while (in >> w)
                 v.push_back(w);
             return v;
         }())
        EXPECT_TRUE(fs::exists(dir / music) || fs::exists(dataDir() / "music" / music)) << music;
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
    std::vector<Element> materials = TrackPicture::readElements(fsys, (dir / "materials.xml").string());
    ASSERT_FALSE(materials.empty());
    EXPECT_EQ(materials[0].name, "materials");
    for (size_t i = 1; i < materials.size(); ++i)
        EXPECT_TRUE(fs::exists(dataDir() / "textures" / materials[i].get("name"))) << materials[i].get("name");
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
    for (const Element& e : TrackPicture::readElements(fsys, (dir / "materials.xml").string()))
        materials[e.get("name")] = e;
    for (const char* tex : {"lava.png", "water.png"})
    {
        if (materials.count(tex))
        {
            EXPECT_EQ(materials[tex].get("reset"), "true") << tex;
        }
    }
    if (GetParam() == "emberhold")
    {
        EXPECT_TRUE(materials.count("lava.png"));
    }
}

TEST_P(TrackFolder, DrivelineQuadsLieOnTheRoad)
{
    if (arena)
        GTEST_SKIP() << "no driveline in arenas and soccer fields";
    loadQuads();
    ASSERT_GT(loop, 0);
    ASSERT_EQ(nodes.size(), quads.size());
    GroundMesh ground = groundOfMainModel();
    for (size_t i = 0; i < quads.size(); ++i)
    {
        const Quad& q = quads[i];
        // Stored as the game expects (counter-clockwise): no reordering on load.
        EXPECT_LE(side(q.p[0], q.p[2], q.p[1]), 0.0f) << "quad " << i;
        EXPECT_GE(side(q.p[0], q.p[2], q.p[3]), 0.0f) << "quad " << i;
        float width = ((q.p[1] - q.p[0]).getLength() + (q.p[2] - q.p[3]).getLength()) / 2;
        EXPECT_GE(width, 12.0f) << "quad " << i;
        float h;
        std::string tex;
        ASSERT_TRUE(ground.nearest(q.centre(), 0.5f, &h, &tex)) << "quad " << i << " is not on the road";
        EXPECT_TRUE(tex.find("road") != std::string::npos || tex == "start_line.png" || tex == "dirt.png")
            << "quad " << i << " lies on " << tex;
        EXPECT_TRUE(tex != "lava.png" && tex != "water.png");
    }
}

TEST_P(TrackFolder, GraphIsALoopOfTheRightLength)
{
    if (arena)
        GTEST_SKIP();
    loadQuads();
    ASSERT_GT(loop, 0);
    for (const auto& e : edges)
    {
        ASSERT_LT(static_cast<size_t>(e.first), nodes.size());
        ASSERT_LT(static_cast<size_t>(e.second), nodes.size());
        // Consecutive nodes share an edge: the exit of one is the entry of the next.
        EXPECT_LT((upperCentre(e.first) - lowerCentre(e.second)).getLength(), 0.01f)
            << "edge " << e.first << " -> " << e.second;
    }
    float lap = 0;
    int n = 0;
    do
    {
        std::vector<int> s = successors(n);
        ASSERT_FALSE(s.empty());
        lap += (lowerCentre(s[0]) - lowerCentre(n)).getLength();
        n = s[0];
    } while (n != 0 && lap < 1e5f);
    EXPECT_GE(lap, 800.0f);
    EXPECT_LE(lap, 1500.0f);
    // A branch must rejoin the loop and be shorter than the way it skips.
    for (int a = 0; a < loop; ++a)
    {
        std::vector<int> s = successors(a);
        if (s.size() < 2)
            continue;
        float cut = 0;
        int b = s[1];
        while (b >= loop)
        {
            cut += (upperCentre(b) - lowerCentre(b)).getLength();
            b = successors(b).at(0);
        }
        float around = 0;
        for (int k = s[0]; k != b; k = successors(k)[0])
            around += (upperCentre(k) - lowerCentre(k)).getLength();
        EXPECT_LT(cut, around) << "branch at node " << a;
    }
}

// The default start grid of race tracks is checked through the game's driveline in
// track_driveline_test.cpp; arenas and soccer fields place every kart themselves.
TEST_P(TrackFolder, ArenaStartsStandOnTheGround)
{
    if (!arena)
        GTEST_SKIP() << "race tracks use the default grid";
    GroundMesh ground = groundOfMainModel();
    std::vector<core::vector3df> starts;
    for (const Element& e : scene)
        if (e.name == "start")
            starts.emplace_back(std::stof(e.get("x")), std::stof(e.get("y")), std::stof(e.get("z")));
    EXPECT_GE(starts.size(), 8u) << "one start per kart";
    for (const core::vector3df& p : starts)
    {
        float h;
        std::string tex;
        EXPECT_TRUE(ground.nearest(p, 1.0f, &h, &tex)) << "start at " << p.X << " " << p.Z << " has no ground";
    }
}

TEST_P(TrackFolder, ChecksFormACourseAcrossTheRoad)
{
    std::vector<Element> checks;
    bool inside = false;
    for (const Element& e : scene)
    {
        if (e.name == "checks")
            inside = true;
        else if (inside && (e.name == "check-lap" || e.name == "check-line" || e.name == "goal"))
            checks.push_back(e);
    }
    if (track[0].get("soccer") == "true")
    {
        ASSERT_EQ(checks.size(), 2u);
        EXPECT_NE(checks[0].get("first_goal"), checks[1].get("first_goal"));
        int balls = 0;
        for (const Element& e : scene)
            balls += e.name == "object" && e.get("soccer_ball") == "true";
        EXPECT_EQ(balls, 1);
        return;
    }
    if (arena)
        return;
    loadQuads();
    ASSERT_FALSE(checks.empty());
    EXPECT_EQ(checks[0].name, "check-lap");
    for (size_t i = 0; i < checks.size(); ++i)
    {
        for (float id : numbers(checks[i].get("other-ids")))
            EXPECT_LT(static_cast<size_t>(id), checks.size()) << "check " << i;
        if (checks[i].name != "check-line")
            continue;
        core::vector3df p1 = vec3(checks[i].get("p1")), p2 = vec3(checks[i].get("p2"));
        // The line crosses the loop's centre line exactly once, within its height band.
        int crossings = 0;
        for (int n = 0; n < loop; ++n)
            if (segmentsCross(p1, p2, lowerCentre(n), upperCentre(n)))
            {
                ++crossings;
                float dy = lowerCentre(n).Y - std::min(p1.Y, p2.Y);
                EXPECT_TRUE(dy > -1.0f && dy < 4.0f) << "check " << i;
            }
        EXPECT_EQ(crossings, 1) << "check " << i;
    }
}

TEST_P(TrackFolder, PictureFromTheStartShowsSkyRoadAndScenery)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    TrackPicture::Picture pic = TrackPicture::render(dir.string() + "/", (dataDir() / "textures").string() + "/", 320, 240);
    ASSERT_GT(pic.width, 0) << "the OpenGL device did not open";
    if (const char* out = std::getenv("QUAVARO_TRACK_PICTURES"))
        TrackPicture::writePng(pic, std::string(out) + "/" + GetParam() + ".png");
    auto region = [&](int x0, int y0, int x1, int y1) {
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
    // Sky: not dark, and different from the road below it.
    EXPECT_GT(sky.r + sky.g + sky.b, 150.0);
    EXPECT_GT(std::fabs(sky.r - road.r) + std::fabs(sky.g - road.g) + std::fabs(sky.b - road.b), 40.0);
    // Road or arena floor: textured, not one flat colour.
    EXPECT_GT(road.spread, 2.0);
    // Scenery at the sides: not empty sky, not flat.
    EXPECT_GT(left.spread + right.spread, 10.0);
}

INSTANTIATE_TEST_SUITE_P(Shipped, TrackFolder, ::testing::ValuesIn(shippedTracks()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
