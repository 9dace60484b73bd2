// Renders a picture of a shipped track with the bare engine: its main model, static objects,
// level-of-detail houses, sky dome, sun and fog, seen from behind the start line. The scene file
// and the driveline are read with the game's own readers, so the file manager must be running.
#pragma once

#include "graphics/irr_driver.hpp"
#include "io/xml_node.hpp"
#include "support/leak_check_off.hpp"
#include "tracks/graph_node.hpp"
#include "tracks/quad.hpp"
#include "tracks/quad_graph.hpp"
#include "utils/vec3.hpp"

#include <irrlicht.h>

#include <GL/gl.h>

#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace TrackPicture
{
/** An RGB picture, rows from the top. */
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

/** One element of an XML file as the game's reader parsed it. */
struct Element
{
    std::string name;
    const XMLNode* node = nullptr;
    /** Keeps the parsed tree alive as long as any of its elements. */
    std::shared_ptr<const XMLNode> root;

    std::string get(const std::string& key, const std::string& fallback = "") const
    {
        std::string value;
        return node && node->get(key, &value) ? value : fallback;
    }
};

/** Every element of an XML file in document order (the root first), read with the game's XML
 *  reader through the file manager; empty when the file is missing or does not parse. */
inline std::vector<Element> readElements(const std::string& file)
{
    std::vector<Element> out;
    std::shared_ptr<const XMLNode> root;
    try
    {
        root = std::make_shared<const XMLNode>(file);
    }
    catch (const std::exception&)
    {
        return out;
    }
    std::vector<const XMLNode*> stack{root.get()};
    while (!stack.empty())
    {
        const XMLNode* n = stack.back();
        stack.pop_back();
        out.push_back(Element{n->getName(), n, root});
        for (unsigned int i = n->getNumNodes(); i-- > 0;)
            stack.push_back(n->getNode(i));
    }
    return out;
}

inline irr::core::vector3df parseVec(const std::string& s)
{
    irr::core::vector3df v;
    std::sscanf(s.c_str(), "%f %f %f", &v.X, &v.Y, &v.Z);
    return v;
}

inline irr::video::SColor parseColour(const std::string& s, irr::video::SColor fallback)
{
    int r, g, b;
    if (std::sscanf(s.c_str(), "%d %d %d", &r, &g, &b) != 3)
        return fallback;
    return irr::video::SColor(255, r, g, b);
}

/** Where a player's camera is at the start: behind the grid, looking down the road. */
struct View
{
    irr::core::vector3df position;
    irr::core::vector3df target;
};

inline View startView(const std::string& dir)
{
    View v;
    // A race track: from above the road three driveline nodes before the start, looking at the
    // fourth node after it.
    if (std::filesystem::exists(dir + "quads.xml"))
    {
        try
        {
            QuadGraph graph(dir + "quads.xml", dir + "graph.xml", /*reverse*/ false);
            if (graph.getNumNodes() >= 6)
            {
                unsigned int behind = 0;
                for (int i = 0; i < 3 && graph.getNode(behind).getNumberOfPredecessors() > 0; i++)
                    behind = (unsigned int)graph.getNode(behind).getPredecessor(0);
                unsigned int ahead = 0;
                for (int i = 0; i < 3 && graph.getNode(ahead).getNumberOfSuccessors() > 0; i++)
                    ahead = (unsigned int)graph.getNode(ahead).getSuccessor(0);
                v.position =
                    graph.getQuadOfNode(behind).getCenter().toIrrVector() + irr::core::vector3df(0, 2.6f, 0);
                v.target =
                    graph.getQuadOfNode(ahead).getCenter().toIrrVector() + irr::core::vector3df(0, 0.8f, 0);
                return v;
            }
        }
        catch (const std::exception&)
        {
        }
    }
    for (const Element& e : readElements(dir + "scene.xml"))
    {
        if (e.name != "start")
            continue;
        irr::core::vector3df p(std::stof(e.get("x", "0")), std::stof(e.get("y", "0")),
                               std::stof(e.get("z", "0")));
        float h = irr::core::degToRad(std::stof(e.get("h", "0")));
        irr::core::vector3df f(std::sin(h), 0, std::cos(h));
        v.position = p - f * 6.0f + irr::core::vector3df(0, 2.6f, 0);
        v.target = p + f * 15.0f + irr::core::vector3df(0, 0.8f, 0);
        return v;
    }
    return v;
}

/** Loads the track in `dir` (ending in '/') with textures from `textures` (ending in '/') and
 *  draws one frame from the start view, or from `from` when given. An empty picture when the
 *  device or model fails. */
inline Picture render(const std::string& dir, const std::string& textures, int width = 640, int height = 480,
                      const View* from = nullptr)
{
    TestEnv::LeakCheckOff leak_check_off;
    using namespace irr;
    Picture pic;
    IrrlichtDevice* device = createDevice(video::EDT_OPENGL, core::dimension2du(width, height), 24);
    if (!device)
        return pic;
    IrrDriver::keepDriverLibrariesLoaded();
    io::IFileSystem* fs = device->getFileSystem();
    fs->addFileArchive(textures.c_str(), false, false, io::EFAT_FOLDER);
    fs->addFileArchive(dir.c_str(), false, false, io::EFAT_FOLDER);
    scene::ISceneManager* smgr = device->getSceneManager();
    video::IVideoDriver* driver = device->getVideoDriver();

    std::vector<scene::ISceneNode*> nodes;
    std::vector<Element> scene = readElements(dir + "scene.xml");
    std::string lod_model;
    video::SColor fog_colour(255, 200, 200, 200);
    float fog_start = 1000, fog_end = 2000;
    bool fog = false;
    for (const Element& e : scene)
    {
        if (e.name == "track")
        {
            scene::IMesh* mesh = smgr->getMesh((dir + e.get("model")).c_str());
            if (!mesh)
            {
                device->drop();
                return pic;
            }
            nodes.push_back(smgr->addOctreeSceneNode(mesh));
        }
        else if (e.name == "static-object" || (e.name == "object" && e.get("lod_instance") == "true") ||
                 (e.name == "object" && e.get("lod_group").empty() && !e.get("model").empty()))
        {
            std::string model =
                e.name == "object" && !e.get("lod_group").empty() ? lod_model : e.get("model");
            scene::IMesh* mesh = smgr->getMesh((dir + model).c_str());
            if (!mesh)
                continue;
            scene::ISceneNode* n = smgr->addMeshSceneNode(mesh);
            n->setPosition(parseVec(e.get("xyz", "0 0 0")));
            n->setRotation(parseVec(e.get("hpr", "0 0 0")));
            if (!e.get("scale").empty())
                n->setScale(parseVec(e.get("scale")));
            nodes.push_back(n);
        }
        else if (e.name == "object" && lod_model.empty())
            lod_model = e.get("model");
        else if (e.name == "sky-dome")
        {
            video::ITexture* t = driver->getTexture(e.get("texture").c_str());
            if (t)
                smgr->addSkyDomeSceneNode(t, 16, 16, 1.0f, 1.0f);
        }
        else if (e.name == "sky-color")
            fog_colour = parseColour(e.get("rgb"), fog_colour);
        else if (e.name == "sun")
        {
            core::vector3df pos = parseVec(e.get("xyz", "0 0 0"));
            scene::ILightSceneNode* sun = smgr->addLightSceneNode(
                nullptr, pos,
                video::SColorf(parseColour(e.get("sun-diffuse"), video::SColor(255, 255, 255, 255))), 100.0f);
            sun->setLightType(video::ELT_DIRECTIONAL);
            core::vector3df d = -pos;
            sun->setRotation(d.getHorizontalAngle());
            smgr->setAmbientLight(
                video::SColorf(parseColour(e.get("ambient"), video::SColor(255, 120, 120, 120))));
            fog = e.get("fog") == "true";
            fog_colour = parseColour(e.get("fog-color"), fog_colour);
            fog_start = std::stof(e.get("fog-start", "0"));
            fog_end = std::stof(e.get("fog-end", "1000"));
        }
    }
    if (fog)
        driver->setFog(fog_colour, video::EFT_FOG_LINEAR, fog_start, fog_end, 0.01f, false, false);
    for (scene::ISceneNode* n : nodes)
    {
        n->setMaterialFlag(video::EMF_LIGHTING, true);
        n->setMaterialFlag(video::EMF_FOG_ENABLE, fog);
    }
    View view = from ? *from : startView(dir);
    scene::ICameraSceneNode* cam = smgr->addCameraSceneNode(nullptr, view.position, view.target);
    cam->setFarValue(1000.0f);
    cam->setNearValue(0.2f);

    pic.width = width;
    pic.height = height;
    pic.rgb.resize(static_cast<size_t>(width) * height * 3);
    // Two frames: the first one uploads the textures. The picture is read from the back
    // buffer before it is shown (the front buffer is black under Xvfb).
    for (int frame = 0; frame < 2; ++frame)
    {
        driver->beginScene(true, true, fog_colour);
        smgr->drawAll();
        if (frame == 1)
        {
            std::vector<unsigned char> raw(pic.rgb.size());
            glReadBuffer(GL_BACK);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
            for (int y = 0; y < height; ++y)
                std::copy(raw.begin() + static_cast<long>(height - 1 - y) * width * 3,
                          raw.begin() + static_cast<long>(height - y) * width * 3,
                          pic.rgb.begin() + static_cast<long>(y) * width * 3);
        }
        driver->endScene();
    }
    device->closeDevice();
    device->run();
    device->drop();
    return pic;
}

/** Writes a picture as PNG through a null engine device. */
inline bool writePng(const Picture& pic, const std::string& file)
{
    using namespace irr;
    IrrlichtDevice* device = createDevice(video::EDT_NULL);
    if (!device)
        return false;
    video::IImage* img = device->getVideoDriver()->createImageFromData(
        video::ECF_R8G8B8, core::dimension2du(pic.width, pic.height),
        const_cast<unsigned char*>(pic.rgb.data()), false, false);
    bool ok = img && device->getVideoDriver()->writeImageToFile(img, file.c_str());
    if (img)
        img->drop();
    device->drop();
    return ok;
}
} // namespace TrackPicture
