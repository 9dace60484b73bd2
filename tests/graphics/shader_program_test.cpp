// Tests of the shipped GLSL programs on the real OpenGL driver (Mesa under Xvfb): each compiles and links.
#include "graphics/irr_driver.hpp"
#include "graphics/shaders.hpp"

#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <irrlicht.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
/** Collects the engine's warnings and errors. */
class LogCollector : public irr::IEventReceiver
{
public:
    // Keeps the text of warnings and errors only, but reports every log event as handled, so the
    // engine does not print it as well. Other events are passed on.
    bool OnEvent(const irr::SEvent& event) override
    {
        if (event.EventType == irr::EET_LOG_TEXT_EVENT && event.LogEvent.Level >= irr::ELL_WARNING)
            m_lines.push_back(event.LogEvent.Text);
        return event.EventType == irr::EET_LOG_TEXT_EVENT;
    }
    std::vector<std::string> m_lines;
};
} // namespace

TEST(ShaderProgramTest, EveryShippedProgramBuildsWithTheOpenGLDriver)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (test.sh starts Xvfb)";
    // Declared before the device is created, since the device sends its events here until it is
    // dropped.
    LogCollector log;
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_OPENGL;
    params.WindowSize = irr::core::dimension2d<irr::u32>(64, 64);
    params.EventReceiver = &log;
    irr::IrrlichtDevice* device = irr::createDeviceEx(params);
    ASSERT_NE(device, nullptr);
    IrrDriver::keepDriverLibrariesLoaded();
    irr::video::IVideoDriver* driver = device->getVideoDriver();
    ASSERT_TRUE(driver->queryFeature(irr::video::EVDF_ARB_GLSL));
    irr::video::IGPUProgrammingServices* gpu = driver->getGPUProgrammingServices();

    struct Program
    {
        const char* name;
        irr::video::IShaderConstantSetCallBack* callback;
        irr::video::E_MATERIAL_TYPE base;
    };
    // Each callback starts with one reference, held by this table. Both water programs get the
    // same kind of provider, as only building is tested here and no uniform is set.
    const std::vector<Program> programs = {
        {"spheremap", new SphereMapProvider(), irr::video::EMT_SOLID_2_LAYER},
        {"normalmap", new NormalMapProvider(true), irr::video::EMT_SOLID_2_LAYER},
        {"splatting", new SplattingProvider(false), irr::video::EMT_SOLID},
        {"splatting_lightmap", new SplattingProvider(true), irr::video::EMT_SOLID},
        {"water", new WaterShaderProvider(0.1f, 0.1f), irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL},
        {"water_fog", new WaterShaderProvider(0.1f, 0.1f), irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL},
        {"grass", new GrassShaderProvider(0.25f, 1.5f), irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL},
        {"bubble", new BubbleEffectProvider(0), irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL},
    };
    const std::string dir = TestEnv::repositoryDataDir() + "/shaders/";
    for (const Program& p : programs)
    {
        // Drops messages from device start-up and from the previous program, so what is collected
        // next belongs to this program.
        log.m_lines.clear();
        const irr::s32 type = gpu->addHighLevelShaderMaterialFromFiles(
            (dir + p.name + ".vert").c_str(), "main", irr::video::EVST_VS_2_0, (dir + p.name + ".frag").c_str(),
            "main", irr::video::EPST_PS_2_0, p.callback, p.base, 0);
        // A failed build gives a negative material type. The log is compared as well, because a
        // program can build and still cause warnings.
        EXPECT_GE(type, 0) << p.name;
        std::string lines;
        for (const std::string& line : log.m_lines)
            lines += line + "\n";
        EXPECT_EQ("", lines) << p.name;
        // Gives up the table's own reference; a material that was created holds another one for as
        // long as the driver needs the callback.
        p.callback->drop();
    }
    // The order matters: close, let the device handle that in one run(), then drop it, which also
    // destroys the driver with its materials.
    device->closeDevice();
    device->run();
    device->drop();
}
