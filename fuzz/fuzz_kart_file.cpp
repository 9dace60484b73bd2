// Fuzz target: arbitrary bytes loaded as a kart's "kart.xml" over the shipped kart defaults, in a
// kart folder with a model, wheel and part meshes, materials and an icon.
#include "fuzz/fuzz_game_folder.hpp"
#include "fuzz/fuzz_target.hpp"

#include "config/qvr_config.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_properties.hpp"
#include "tests/karts/kart_fixture.hpp"

#include <exception>
#include <memory>
#include <string>

namespace
{
/** The game constants a kart file is read over, loaded once per process unless they exist.
 *  Returns the folder that kart files are written to. */
const std::string& kartFolder()
{
    static const std::string folder = []
    {
        const std::string dir = FuzzGameFolder::folder("fuzz_kart_file", "karts/fuzzed");
        if (qvr_config == nullptr)
        {
            qvr_config = new QVRConfig();
            qvr_config->load(file_manager->getDataFile("qvr_config.xml"));
        }
        // The files a kart file may name: "kart.b3d" (with a "Head" joint and 40 frames),
        // "still.obj" (a model of one frame), "wheel.b3d", "part.b3d" (a textured part with a
        // keyed joint), "icon.tga", "skin.tga".
        KartFixture::Box box;
        KartFixture::Joint head;
        head.name = "Head";
        head.y = 1;
        head.keys = {{0, 0, 1, 0}, {40, 0, 1, 0}};
        box.joints.push_back(head);
        KartFixture::writeKart(dir.substr(0, dir.size() - 1), "", "", box);
        KartFixture::writeFile(dir + "still.obj",
                               "v -0.5 0 -1\nv 0.5 0 -1\nv 0.5 1 1\nv -0.5 1 1\nf 1 2 3 4\n");
        KartFixture::writeFile(dir + "wheel.b3d",
                               KartFixture::b3d(KartFixture::Box{0.2f, 0.4f, 0.4f, "", {}}));
        KartFixture::Box part{0.1f, 1.0f, 0.1f, "skin.tga", {}};
        KartFixture::Joint tip;
        tip.name = "tip";
        tip.keys = {{0, 0, 0, 0}, {10, 1, 0, 0}};
        part.joints.push_back(tip);
        KartFixture::writeFile(dir + "part.b3d", KartFixture::b3d(part));
        return dir;
    }();
    return folder;
}
} // namespace

QUAVARO_FUZZ_TARGET(kart_file)
{
    const std::string path = kartFolder() + "kart.xml";
    FuzzGameFolder::writeBytes(path, data, size);
    const bool own_materials = material_manager == nullptr;
    if (own_materials)
        material_manager = new MaterialManager();
    try
    {
        KartProperties kart(path);
        // Reading what was loaded must be safe whatever the file held.
        kart.getStartupBoost(0.0f);
        kart.checkListLengths();
        if (kart.getMasterKartModel()->getMesh())
        {
            // A copy must attach, animate and go away again.
            std::unique_ptr<KartModel> copy(kart.getKartModelCopy());
            irr::scene::ISceneNode* node = copy->attachModel(true);
            const float offsets[4] = {0.1f, 0.0f, -0.1f, 0.0f};
            copy->setAnimation(KartModel::FRAME_DEFAULT);
            copy->update(0.1f, 0.2f, 0.5f, offsets, 10.0f);
            copy->setAnimation(KartModel::FRAME_WIN_START);
            copy->setAnimation(KartModel::FRAME_LOSE_START);
            if (copy->getAnimatedNode())
                copy->OnAnimationEnd(copy->getAnimatedNode());
            copy->reset();
            irr_driver->removeNode(node);
        }
    }
    catch (const std::exception&)
    {
        // A rejected kart is the expected outcome for most inputs.
    }
    if (own_materials)
    {
        delete material_manager;
        material_manager = nullptr;
    }
    return 0;
}
