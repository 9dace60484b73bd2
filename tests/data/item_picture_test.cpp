// Draws every item, projectile and attachment model and the referee with the bare engine under
// OpenGL, lit by a sun, and checks that each picture shows a lit, shaded object. Attachments are
// drawn on a grey stand-in kart so that their place on the kart shows. Run under X with
// QUAVARO_ITEM_PICTURES=/some/folder to keep the pictures.
#include "support/leak_check_off.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace irr;

namespace
{
// One picture to take: the model, its pose and the camera's side. The test walks the list in order
// and builds a fresh scene for each entry.
struct Shot
{
    // Looked up by bare name in the models folder that the test mounts as a file archive.
    const char* model;
    float frame;
    bool on_kart;
    float yaw; // degrees the camera is turned about the model, 0 = looking at its front
};

// A kept picture is named after the model and the whole part of the frame, so 19.5 gives "_19".
// Entries for one model need frames that differ before the decimal point, or the later picture
// overwrites the earlier.
const Shot SHOTS[] = {
    {"bonus_box.b3d", 0, false, 30},
    {"bonus_box_low.b3d", 0, false, 30},
    {"banana.b3d", 0, false, 30},
    {"banana_low.b3d", 0, false, 30},
    {"nitro_big.b3d", 0, false, 30},
    {"nitro_big_low.b3d", 0, false, 30},
    {"nitro_small.b3d", 0, false, 30},
    {"nitro_small_low.b3d", 0, false, 30},
    {"bubblegum.b3d", 0, false, 30},
    {"bubblegum_zorvek.b3d", 0, false, 30},
    {"easter_egg.b3d", 0, false, 30},
    {"easter_egg_low.b3d", 0, false, 30},
    {"cake.b3d", 0, false, 30},
    {"bowling.b3d", 0, false, 60},
    {"plunger.b3d", 0, false, 70},
    {"rubber_ball.b3d", 0, false, 30},
    {"parachute.b3d", 0, true, 150},
    {"bomb.b3d", 0, true, 150},
    {"bomb.b3d", 10, true, 30},
    {"anchor.b3d", 0, true, 130},
    {"swatter.b3d", 0, true, 150},
    {"swatter.b3d", 19.5f, true, 100},
    {"swatter_zorvek.b3d", 19.5f, true, 100},
    {"swatter_anim2.b3d", 26, true, 150},
    {"reset-button.b3d", 0, true, 150},
    {"bubblegum_shield.b3d", 0, true, 150},
    {"bubblegum_shield_zorvek.b3d", 0, true, 150},
    {"referee.b3d", 0, false, 20},
    {"referee.b3d", 60, false, 20},
};

// Pixels are three bytes each, rows from top to bottom without padding.
struct Picture
{
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
};

// Clears the screen and also tells object from background when the pixels are counted.
const video::SColor BACKGROUND(255, 90, 110, 140);
} // namespace

TEST(ItemPictures, EveryModelShowsLitAndShaded)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    const std::string data = TestEnv::repositoryDataDir();
    const char* keep = std::getenv("QUAVARO_ITEM_PICTURES");
    TestEnv::LeakCheckOff leak_check_off;
    const int W = 256, H = 256;
    IrrlichtDevice* device = createDevice(video::EDT_OPENGL, core::dimension2du(W, H), 24);
    ASSERT_NE(nullptr, device) << "the OpenGL device did not open";
    device->getLogger()->setLogLevel(ELL_WARNING);
    io::IFileSystem* fs = device->getFileSystem();
    fs->addFileArchive((data + "/textures/").c_str(), false, false, io::EFAT_FOLDER);
    fs->addFileArchive((data + "/models/").c_str(), false, false, io::EFAT_FOLDER);
    scene::ISceneManager* smgr = device->getSceneManager();
    video::IVideoDriver* driver = device->getVideoDriver();
    // Created here, so the test holds its own reference: the mesh outlives each scene clear and is
    // dropped at the end.
    scene::IMesh* kart_mesh = smgr->getGeometryCreator()->createCubeMesh(core::vector3df(1.0f, 0.8f, 1.8f));

    for (const Shot& shot : SHOTS)
    {
        SCOPED_TRACE(std::string(shot.model) + " at frame " + std::to_string(shot.frame));
        // Removes the last shot's nodes; otherwise its model, sun and camera would stay in this
        // picture.
        smgr->clear();
        scene::IAnimatedMesh* mesh = smgr->getMesh(shot.model);
        ASSERT_NE(nullptr, mesh);
        scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
        // Speed 0 holds the pose at the chosen frame while the scene is drawn. The node is
        // animated once by hand because its box is read before the first draw.
        node->setAnimationSpeed(0);
        node->setCurrentFrame(shot.frame);
        node->OnAnimate(0);
        core::aabbox3df box = node->getTransformedBoundingBox();
        if (shot.on_kart)
        {
            // The cube is centred on its origin and 0.8 high, so lifting it by 0.4 puts its
            // underside at height 0.
            scene::IMeshSceneNode* kart =
                smgr->addMeshSceneNode(kart_mesh, nullptr, -1, core::vector3df(0, 0.4f, 0));
            kart->getMaterial(0).DiffuseColor = video::SColor(255, 150, 150, 160);
            kart->getMaterial(0).AmbientColor = video::SColor(255, 150, 150, 160);
            // Widens the framed box so that the camera takes in the kart as well as the
            // attachment.
            box.addInternalBox(kart->getTransformedBoundingBox());
        }
        smgr->setAmbientLight(video::SColorf(0.35f, 0.35f, 0.38f));
        scene::ILightSceneNode* sun = smgr->addLightSceneNode(nullptr, core::vector3df(0, 0, 0),
                                                              video::SColorf(1.0f, 1.0f, 0.95f), 100.0f);
        // A directional light takes its direction from the rotation, not the position. It shines
        // down at a slant, so faces get different shades.
        sun->setLightType(video::ELT_DIRECTIONAL);
        sun->setRotation(core::vector3df(50, -30, 0));
        const core::vector3df centre = box.getCenter();
        const float radius = std::max(0.3f, box.getExtent().getLength() * 0.5f);
        const float yaw = core::degToRad(shot.yaw);
        // The camera stands 2.6 radii from the centre, raised by about 29 degrees. Yaw 0 puts it
        // on the +z side, yaw 90 on the +x side.
        const core::vector3df eye =
            centre + core::vector3df(std::sin(yaw), 0.55f, std::cos(yaw)).normalize() * radius * 2.6f;
        scene::ICameraSceneNode* cam = smgr->addCameraSceneNode(nullptr, eye, centre);
        // The smallest radius, 0.3, puts the eye only 0.78 from the centre; the engine's default
        // near plane of 1 would cut such a model away.
        cam->setNearValue(0.05f);

        Picture pic;
        pic.w = W;
        pic.h = H;
        pic.rgb.resize(W * H * 3);
        for (int frame = 0; frame < 2; ++frame)
        {
            driver->beginScene(true, true, BACKGROUND);
            smgr->drawAll();
            // Read before endScene, which swaps the buffers and leaves the back buffer's content
            // undefined.
            if (frame == 1)
            {
                std::vector<unsigned char> raw(pic.rgb.size());
                glReadBuffer(GL_BACK);
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
                // OpenGL returns the bottom row first, so rows are flipped: picture row 0 comes
                // from raw row 255.
                for (int y = 0; y < H; ++y)
                    std::copy(raw.begin() + (H - 1 - y) * W * 3, raw.begin() + (H - y) * W * 3,
                              pic.rgb.begin() + y * W * 3);
            }
            driver->endScene();
        }
        if (keep)
        {
            std::string name =
                std::string(keep) + "/" + shot.model + "_" + std::to_string(int(shot.frame)) + ".png";
            video::IImage* img = driver->createImageFromData(video::ECF_R8G8B8, core::dimension2du(W, H),
                                                             pic.rgb.data(), false, false);
            driver->writeImageToFile(img, name.c_str());
            img->drop();
        }
        // The object's pixels: lit (not black), shaded or textured (not one flat colour), and
        // filling a fair part of the picture.
        int count = 0;
        double sum = 0, sq = 0;
        for (int i = 0; i < W * H; i++)
        {
            const unsigned char* p = &pic.rgb[i * 3];
            const int bg[3] = {int(BACKGROUND.getRed()), int(BACKGROUND.getGreen()),
                               int(BACKGROUND.getBlue())};
            // Differences over the three channels are added: 8 + 7 + 8 = 23 is still background,
            // 24 counts as object.
            if (std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) < 24)
                continue;
            const double l = (p[0] + p[1] + p[2]) / 3.0;
            count++;
            sum += l;
            sq += l * l;
        }
        // More than 1310 of the 65536 pixels must differ; this also keeps the divisions below from
        // dividing by zero.
        ASSERT_GT(count, W * H / 50) << "almost nothing drawn";
        const double mean = sum / count;
        EXPECT_GT(mean, 45.0) << "dark: not lit";
        // Standard deviation of the brightness: half the pixels at 100 and half at 120 give 10,
        // which passes. The max stops rounding from putting a negative number under the root.
        EXPECT_GT(std::sqrt(std::max(0.0, sq / count - mean * mean)), 8.0) << "one flat colour";
    }
    kart_mesh->drop();
    device->closeDevice();
    // Lets the device handle the close request before its last reference is dropped.
    device->run();
    device->drop();
}
