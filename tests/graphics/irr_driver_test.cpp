// Tests of the graphics driver's window-less device: creation without a display, accessors and the cursor.
#include "graphics/irr_driver.hpp"

#include "support/test_env.hpp"

#include <gtest/gtest.h>

namespace
{
/** Creates the global driver without a display, as the start-up does before any window exists. */
class IrrDriverTest : public ::testing::Test
{
protected:
    // Runs before each test body, so every test in the fixture starts with its own driver, reached
    // through the global irr_driver that the bodies read.
    void SetUp() override { irr_driver = new IrrDriver(); }
    void TearDown() override
    {
        delete irr_driver;
        // The global outlives the fixture, so it is cleared after the delete; otherwise it would
        // point at a destroyed driver until the next SetUp().
        irr_driver = nullptr;
    }

    // As a member it is constructed before SetUp() and destroyed after TearDown(), so the DISPLAY
    // override covers the driver's whole life. A local variable in SetUp() would end before the
    // test body runs.
    TestEnv::ScopedEnv m_no_display{"DISPLAY", std::nullopt};
};
} // namespace

TEST_F(IrrDriverTest, WindowlessDeviceHasEngineServices)
{
    irr::IrrlichtDevice* device = irr_driver->getDevice();
    // The assertions stop the test here because the lines below dereference both pointers.
    ASSERT_NE(device, nullptr);
    ASSERT_NE(irr_driver->getVideoDriver(), nullptr);
    EXPECT_EQ(irr_driver->getVideoDriver()->getDriverType(), irr::video::EDT_NULL);
    // The accessors must hand out the device's own objects, so the pointers themselves are
    // compared. Two null pointers would also compare equal, which is why the scene manager and the
    // GUI get separate null checks below.
    EXPECT_EQ(irr_driver->getVideoDriver(), device->getVideoDriver());
    EXPECT_EQ(irr_driver->getSceneManager(), device->getSceneManager());
    EXPECT_EQ(irr_driver->getGUI(), device->getGUIEnvironment());
    EXPECT_NE(irr_driver->getSceneManager(), nullptr);
    EXPECT_NE(irr_driver->getGUI(), nullptr);
    EXPECT_NE(device->getTimer(), nullptr);
    EXPECT_NE(device->getCursorControl(), nullptr);
}

TEST_F(IrrDriverTest, FileSystemReadsFiles)
{
    TestEnv::TempDir dir;
    const std::string path = dir.write("hello.txt", "kart");
    irr::io::IFileSystem* fs = irr_driver->getDevice()->getFileSystem();
    ASSERT_NE(fs, nullptr);
    EXPECT_TRUE(fs->existFile(path.c_str()));
    EXPECT_FALSE(fs->existFile((dir.str() + "missing.txt").c_str()));
    irr::io::IReadFile* file = fs->createAndOpenFile(path.c_str());
    ASSERT_NE(file, nullptr);
    // The read asks for 8 bytes but the file holds 4, so 4 is returned. The zero-filled remainder
    // then ends the string for the comparison below.
    char buffer[8] = {};
    EXPECT_EQ(file->read(buffer, sizeof(buffer)), 4);
    EXPECT_STREQ(buffer, "kart");
    // The caller holds the reference that createAndOpenFile() returned and must release it.
    file->drop();
}

// Each step checks two states that have to agree: the driver's own flag and the engine's cursor.
TEST_F(IrrDriverTest, PointerVisibilityFollowsShowAndHide)
{
    irr::gui::ICursorControl* cursor = irr_driver->getDevice()->getCursorControl();
    EXPECT_TRUE(irr_driver->isPointerShown());
    EXPECT_TRUE(cursor->isVisible());

    irr_driver->hidePointer();
    EXPECT_FALSE(irr_driver->isPointerShown());
    EXPECT_FALSE(cursor->isVisible());
    // A repeated call must neither toggle nor count: after these two hides, the single
    // showPointer() below is enough to bring the pointer back.
    irr_driver->hidePointer();
    EXPECT_FALSE(irr_driver->isPointerShown());
    EXPECT_FALSE(cursor->isVisible());

    irr_driver->showPointer();
    EXPECT_TRUE(irr_driver->isPointerShown());
    EXPECT_TRUE(cursor->isVisible());
    irr_driver->showPointer();
    EXPECT_TRUE(irr_driver->isPointerShown());
    EXPECT_TRUE(cursor->isVisible());
}

TEST_F(IrrDriverTest, ShowPointerDoesNotOverrideCursorWhenAlreadyShown)
{
    // The driver's flag decides: a visible pointer is not touched again, so showing it while it
    // is marked visible makes no engine call.
    irr::gui::ICursorControl* cursor = irr_driver->getDevice()->getCursorControl();
    // Goes past the driver: the engine's cursor is now hidden while the driver's flag still says
    // shown, so the two disagree on purpose.
    cursor->setVisible(false);
    irr_driver->showPointer();
    EXPECT_FALSE(cursor->isVisible());
    // Clears the driver's flag, so that the next showPointer() is a real change and reaches the
    // engine's cursor.
    irr_driver->hidePointer();
    irr_driver->showPointer();
    EXPECT_TRUE(cursor->isVisible());
}

TEST_F(IrrDriverTest, MouseLocationComesFromCursorControl)
{
    // Two different values are used so that swapped coordinates would be noticed.
    irr_driver->getDevice()->getCursorControl()->setPosition(12, 34);
    const irr::core::vector2d<int> pos = irr_driver->getMouseLocation();
    EXPECT_EQ(pos.X, 12);
    EXPECT_EQ(pos.Y, 34);
}

TEST_F(IrrDriverTest, EngineWarningsAreHandledOtherEventsAreNot)
{
    irr::SEvent log_event;
    // The event's data is a union, and EventType says which member is valid, so the type and the
    // matching member are set together.
    log_event.EventType = irr::EET_LOG_TEXT_EVENT;
    log_event.LogEvent.Text = "texture not found";
    log_event.LogEvent.Level = irr::ELL_WARNING;
    // The capture spans both log events. Comparing the whole output below therefore also shows
    // that the information message is accepted but not printed.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(irr_driver->OnEvent(log_event));
    log_event.LogEvent.Level = irr::ELL_INFORMATION;
    log_event.LogEvent.Text = "just saying";
    EXPECT_TRUE(irr_driver->OnEvent(log_event));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "[IrrDriver Temp Logger] Level 2: texture not found\n");

    irr::SEvent key_event;
    key_event.EventType = irr::EET_KEY_INPUT_EVENT;
    key_event.KeyInput.Key = irr::KEY_SPACE;
    key_event.KeyInput.Char = L' ';
    key_event.KeyInput.PressedDown = true;
    key_event.KeyInput.Shift = false;
    key_event.KeyInput.Control = false;
    // False tells the engine that the event was not consumed, so that key input can still reach
    // other handlers.
    EXPECT_FALSE(irr_driver->OnEvent(key_event));
}

// Uses no fixture because it creates and deletes the driver itself, through the same global. The
// second round shows that a deleted driver leaves nothing behind that stops a new one from
// starting.
TEST(IrrDriverLifetime, CreatedAndDeletedTwiceWithoutDisplay)
{
    TestEnv::ScopedEnv no_display("DISPLAY", std::nullopt);
    for (int i = 0; i < 2; i++)
    {
        irr_driver = new IrrDriver();
        ASSERT_NE(irr_driver->getDevice(), nullptr);
        ASSERT_NE(irr_driver->getDevice()->getFileSystem(), nullptr);
        delete irr_driver;
        irr_driver = nullptr;
    }
}

TEST_F(IrrDriverTest, QuadMeshesHaveWhiteVertices)
{
    // The engine's vertex leaves its colour unset; a quad drawn with whatever the stack held
    // would tint (or hide) its texture.
    irr::scene::SMesh* meshes[] = {irr_driver->createQuadMesh(nullptr, true),
                                   irr_driver->createTexturedQuadMesh(nullptr, 2, 3)};
    for (irr::scene::SMesh* mesh : meshes)
    {
        ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
        irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(0);
        ASSERT_EQ(buffer->getVertexCount(), 4u);
        // getVertices() returns an untyped pointer; the cast holds only for buffers made of the
        // standard vertex type.
        const auto* vertices = static_cast<const irr::video::S3DVertex*>(buffer->getVertices());
        for (irr::u32 i = 0; i < buffer->getVertexCount(); ++i)
            EXPECT_EQ(vertices[i].Color.color, 0xFFFFFFFFu) << "vertex " << i;
        // The create functions leave one reference with the caller, released here once the
        // vertices have been read.
        mesh->drop();
    }
}
