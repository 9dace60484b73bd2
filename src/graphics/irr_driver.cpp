// IrrDriver: the engine device and its video modes, mesh and texture loading, and the scene-node wrappers.
#include "graphics/irr_driver.hpp"
#include "graphics/menu_picture.hpp"

#include "config/user_config.hpp"
#include "graphics/3ds_check.hpp"
#include "graphics/b3d_check.hpp"
#include "graphics/camera.hpp"
#include "graphics/graphics_rebuild.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/md2_check.hpp"
#include "graphics/mesh_formats.hpp"
#include "graphics/ms3d_check.hpp"
#include "graphics/obj_check.hpp"
#include "graphics/per_camera_node.hpp"
#include "graphics/ply_check.hpp"
#include "graphics/post_processing.hpp"
#include "graphics/texture_filtering.hpp"
#include "graphics/window_close_watch.hpp"
#include "graphics/x_check.hpp"
#include "guiengine/abstract_state_manager.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/redraw.hpp"
#include "guiengine/screen.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_properties_manager.hpp"
#include "main_loop.hpp"
#include "physics/physics.hpp"
#include "race/profile_world.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "states_screens/dialogs/confirm_resolution_dialog.hpp"
#include "states_screens/race_gui_base.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/log.hpp"
#include "utils/profiler.hpp"
#include "utils/string_utils.hpp"

#include <GL/gl.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>
#include <cstdio>
#include <cstring>
#include <ctime>

using namespace irr;

IrrDriver* irr_driver = nullptr;

// Present only when the program runs under LeakSanitizer (directly or through AddressSanitizer).
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace
{
/** The colour the menus are cleared to; the old window is covered with it while a new mode is
 *  built. */
const video::SColor MENU_BACKGROUND(255, 100, 101, 140);
} // namespace

// ============================================================================
IrrDriver::IrrDriver() : m_rebuild(std::make_unique<GraphicsRebuild>())
{
    // A window-less device: the file system, timer and cursor control exist before any window,
    // and the program can run without a display.
    SIrrlichtCreationParameters params;
    params.DriverType = video::EDT_NULL;
    params.WindowSize = core::dimension2d<u32>(640, 480);
    params.Bits = 16;
    params.Fullscreen = false;
    params.Stencilbuffer = false;
    params.Vsync = false;
    // The engine's log lines come through OnEvent, its information messages at debug level.
    params.EventReceiver = this;
    // X errors (a window destroyed by another client) are logged and acted on by the game
    // instead of ending the process in Xlib's default handler.
    WindowCloseWatch::installErrorHandlers();
    m_device = createDeviceEx(params);
    if (!m_device)
        Log::fatal("irr_driver", "Couldn't initialise irrlicht device. Quitting.");
    m_scene_manager = m_device->getSceneManager();
    m_gui_env = m_device->getGUIEnvironment();
    m_video_driver = m_device->getVideoDriver();
}

namespace
{
/** The menu's picture in the current window (made when a static menu is first drawn). */
std::unique_ptr<MenuPicture> g_menu_picture;

/**
 * The textures the engine's mesh cache holds for each of its meshes, one reference each.
 *
 * A mesh stays in the cache from its first `getAnimatedMesh` until `removeMeshFromCache`, and any
 * caller may fetch it again and draw it meanwhile (the reward chest, the podium, the item models
 * stay for the whole session). The engine's materials do not count the textures they name: were
 * it not for these references, a texture shared by a cached model and a track's object (the chest
 * and the crates are painted with the same wood) would leave the driver when the track's object
 * releases it, under the model that is still cached. So the cache holds the textures of its meshes
 * itself, and releases them when a mesh leaves it; a texture nothing else holds then leaves the
 * driver, as `dropAllTextures` does.
 */
std::map<const scene::IAnimatedMesh*, std::vector<video::ITexture*>> g_cached_mesh_textures;

/** Gives the cache a reference to each texture of a cached mesh that it does not hold yet (a
 *  fetch may apply materials that add texture layers). A mesh the cache does not keep is left. */
void holdCachedMeshTextures(scene::IMeshCache* cache, scene::IAnimatedMesh* mesh)
{
    if (cache->getMeshIndex(mesh) < 0)
        return;
    std::vector<video::ITexture*>& held = g_cached_mesh_textures[mesh];
    const u32 buffer_count = mesh->getMeshBufferCount();
    for (u32 i = 0; i < buffer_count; i++)
    {
        const video::SMaterial& material = mesh->getMeshBuffer(i)->getMaterial();
        for (u32 j = 0; j < video::MATERIAL_MAX_TEXTURES; j++)
        {
            video::ITexture* t = material.getTexture(j);
            if (t && std::find(held.begin(), held.end(), t) == held.end())
            {
                t->grab();
                held.push_back(t);
            }
        }
    }
}

/** Releases one reference to each texture; a texture left with only the driver's reference
 *  leaves the driver. */
void releaseTextures(video::IVideoDriver* driver, const std::vector<video::ITexture*>& textures)
{
    for (video::ITexture* t : textures)
    {
        // The count is read before the drop: afterwards the texture may be gone.
        const s32 count = t->getReferenceCount();
        t->drop();
        if (count == 2 && driver)
            driver->removeTexture(t);
    }
}

/** Releases the cache's references to the textures of all its meshes, before the device (and
 *  with it the cache and the textures) goes. */
void releaseAllCachedMeshTextures(video::IVideoDriver* driver)
{
    for (const auto& entry : g_cached_mesh_textures)
        releaseTextures(driver, entry.second);
    g_cached_mesh_textures.clear();
}
} // namespace

// ----------------------------------------------------------------------------
IrrDriver::~IrrDriver()
{
    // Its OpenGL objects go while their window's context is current.
    g_menu_picture.reset();
    // Modules the driver loaded after the window opened stay too.
    keepDriverLibrariesLoaded();
    // The engine's material renderers hold the other references; they go with the device.
    if (m_post_processing)
        m_post_processing->drop();
    m_post_processing = nullptr;
    // The window and its X connection go with the device: the close watch must not read them
    // afterwards (a later driver's loading polls it).
    WindowCloseWatch::setWindow(nullptr, 0);
    // The cached meshes go with the device: so do the references their cache held.
    releaseAllCachedMeshTextures(m_video_driver);
    if (m_device)
        m_device->drop();
    m_device = nullptr;
    m_scene_manager = nullptr;
    m_gui_env = nullptr;
    m_video_driver = nullptr;
    m_modes.clear();
}

// ----------------------------------------------------------------------------
bool IrrDriver::OnEvent(const SEvent& event)
{
    if (event.EventType != EET_LOG_TEXT_EVENT)
        return false;
    // The engine's information messages ("Loaded texture", ...) are for debugging only; its
    // warnings and errors are shown.
    if (event.LogEvent.Level <= ELL_INFORMATION)
        Log::debug("irr_driver", "%s", event.LogEvent.Text);
    else
        std::printf("[IrrDriver Temp Logger] Level %d: %s\n", int(event.LogEvent.Level), event.LogEvent.Text);
    return true;
}

// ============================================================================
// Device and video modes
// ============================================================================
void IrrDriver::createListOfVideoModes(const video::IVideoModeList& modes)
{
    if (m_modes_built)
        return;
    m_modes_built = true;
    m_desktop_size = modes.getDesktopResolution();
    for (s32 i = 0; i < modes.getVideoModeCount(); i++)
    {
        const core::dimension2d<u32> size = modes.getVideoModeResolution(i);
        if (modes.getVideoModeDepth(i) >= 24 && size.Width >= 800 && size.Height >= 600)
            m_modes.push_back(VideoMode{int(size.Width), int(size.Height)});
    }
}

// ----------------------------------------------------------------------------
int IrrDriver::antiAliasSamples(int setting)
{
    switch (setting)
    {
    case 0:
        return 0;
    case 1:
        return 2;
    case 2:
        return 4;
    case 3:
        return 8;
    default:
        Log::error("irr_driver", "[IrrDriver] WARNING: Invalid value for anti-alias setting : %i", setting);
        return 0;
    }
}

// ----------------------------------------------------------------------------
void IrrDriver::fitWindowToDesktop(const core::dimension2du& desktop)
{
    // A hand-edited or damaged size (0, negative, a few pixels) would open a window nobody can
    // use, and would be saved again at the end: the default size replaces it.
    if (UserConfigParams::m_width < MIN_WINDOW_WIDTH || UserConfigParams::m_height < MIN_WINDOW_HEIGHT)
    {
        Log::warn("irr_driver", "The window size %dx%d is smaller than %dx%d; the default size is used.",
                  int(UserConfigParams::m_width), int(UserConfigParams::m_height), MIN_WINDOW_WIDTH,
                  MIN_WINDOW_HEIGHT);
        UserConfigParams::m_width.revertToDefaults();
        UserConfigParams::m_height.revertToDefaults();
    }
    // An X server without mode switching reports no desktop size: only the largest window the X
    // protocol allows is known.
    const bool known = desktop.Width != 0 && desktop.Height != 0;
    const int max_width = known ? int(desktop.Width) : MAX_X_WINDOW_SIZE;
    const int max_height = known ? int(desktop.Height) : MAX_X_WINDOW_SIZE;
    if (UserConfigParams::m_width > max_width || UserConfigParams::m_height > max_height)
    {
        Log::warn("irr_driver", "The window size specified in user config is larger than your screen!");
        UserConfigParams::m_width = 800;
        UserConfigParams::m_height = 600;
    }
}

// ----------------------------------------------------------------------------
void IrrDriver::dropDevice()
{
    g_menu_picture.reset();
    keepDriverLibrariesLoaded();
    if (m_post_processing)
        m_post_processing->drop();
    m_post_processing = nullptr;
    // The window goes away on purpose: its destruction is no reason to end the game.
    WindowCloseWatch::setWindow(nullptr, 0);
    // The cached meshes go with the device: so do the references their cache held.
    releaseAllCachedMeshTextures(m_video_driver);
    m_device->closeDevice();
    m_scene_manager = nullptr;
    m_gui_env = nullptr;
    m_video_driver = nullptr;
    m_device->clearSystemMessages();
    m_device->run();
    // The file manager holds the device's file system; it lets go before the device goes.
    if (file_manager)
        file_manager->dropFileSystem();
    m_device->drop();
    m_device = nullptr;
}

// ----------------------------------------------------------------------------
void IrrDriver::initDevice()
{
    if (ProfileWorld::m_no_graphics)
    {
        // Profiling without graphics keeps the window-less device.
        if (!m_device)
            Log::fatal("irr_driver", "Couldn't initialise irrlicht device. Quitting.");
    }
    else
    {
        // From the mode query until the new window's device holds its own connection, the X
        // server keeps a client: it does not reset itself in between (see ServerHold).
        WindowCloseWatch::ServerHold hold;
        // The modes and the desktop size are read once, from the first device: a closed device
        // can no longer ask the X server.
        createListOfVideoModes(*m_device->getVideoModeList());
        // Without mode switching the engine tells no desktop size; the X screen's size is the
        // largest window that shows whole.
        core::dimension2du desktop = m_desktop_size;
        int screen_width = 0, screen_height = 0;
        if ((desktop.Width == 0 || desktop.Height == 0) &&
            WindowCloseWatch::screenSize(&screen_width, &screen_height))
            desktop = core::dimension2du(u32(screen_width), u32(screen_height));
        fitWindowToDesktop(desktop);

        dropDevice();

        const int samples = antiAliasSamples(UserConfigParams::m_antialiasing);
        for (int bits = 32; bits >= 16 && !m_device; bits -= 8)
        {
            if (UserConfigParams::logMisc())
                Log::verbose("irr_driver", "Trying to create device with %i bits", bits);
            SIrrlichtCreationParameters params;
            params.DriverType = video::EDT_OPENGL;
            params.DeviceType = EIDT_BEST;
            params.WindowSize = core::dimension2du(u32(std::max(1, int(UserConfigParams::m_width))),
                                                   u32(std::max(1, int(UserConfigParams::m_height))));
            params.Bits = u8(bits);
            params.ZBufferBits = 16;
            params.Fullscreen = UserConfigParams::m_fullscreen;
            params.Stencilbuffer = false;
            params.Vsync = UserConfigParams::m_vsync;
            params.Doublebuffer = true;
            params.EventReceiver = this;
            params.LoggingLevel = ELL_INFORMATION;
            params.UsePerformanceTimer = true;
            params.AntiAlias = u8(samples);
            m_device = createDeviceEx(params);
        }

        if (!m_device)
        {
            // The configured mode cannot be opened: a mode every screen offers.
            UserConfigParams::m_width = 800;
            UserConfigParams::m_height = 600;
            m_device = createDevice(video::EDT_OPENGL, core::dimension2du(800, 600), 32,
                                    UserConfigParams::m_fullscreen, false, false, this);
            if (m_device)
                Log::verbose("irr_driver", "An invalid resolution was set in the config file, reverting to saner values");
        }
        if (!m_device)
            Log::fatal("irr_driver", "Couldn't initialise irrlicht device. Quitting.");
    }
    setupDevice();
}

// ----------------------------------------------------------------------------
void IrrDriver::keepDriverLibrariesLoaded()
{
    if (!__lsan_do_leak_check)
        return;
    std::vector<std::string> loaded;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* names)
        {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(names)->push_back(info->dlpi_name);
            return 0;
        },
        &loaded);
    // Reopening a loaded library with RTLD_NOLOAD | RTLD_NODELETE loads nothing and marks it
    // never to be unloaded; the reference taken is never given back on purpose.
    for (const std::string& name : loaded)
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

// ----------------------------------------------------------------------------
void IrrDriver::setupDevice()
{
    m_scene_manager = m_device->getSceneManager();
    m_gui_env = m_device->getGUIEnvironment();
    m_video_driver = m_device->getVideoDriver();

    m_glsl = m_video_driver->queryFeature(video::EVDF_ARB_GLSL) &&
             m_video_driver->queryFeature(video::EVDF_TEXTURE_NPOT);
    keepDriverLibrariesLoaded();

    m_device->setResizable(false);
    // A black window while everything loads.
    m_video_driver->beginScene(/*backBuffer*/ true, /*zBuffer*/ false, video::SColor(255, 0, 0, 0));
    m_video_driver->endScene();

    if (m_glsl)
        Log::info("irr_driver", "GLSL supported.");
    else
        Log::warn("irr_driver", "Too old GPU; using the fixed pipeline.");

    m_software_renderer = false;
    if (m_video_driver->getDriverType() == video::EDT_OPENGL)
    {
        const GLubyte* renderer = glGetString(GL_RENDERER);
        const std::string name = renderer ? reinterpret_cast<const char*>(renderer) : "";
        m_software_renderer = TextureFiltering::isSoftwareRenderer(name);
        if (m_software_renderer)
            Log::info("irr_driver",
                      "Software rasterizer '%s': textures get trilinear instead of anisotropic filtering.",
                      name.c_str());
    }

    if (!ProfileWorld::m_no_graphics)
    {
        m_device->setWindowCaption(L"Quavaro");
        m_video_driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, true);
        m_video_driver->setTextureCreationFlag(video::ETCF_OPTIMIZED_FOR_QUALITY, true);
        if (!UserConfigParams::m_fbo)
            m_video_driver->disableFeature(video::EVDF_FRAMEBUFFER_OBJECT);
        // The game's own mip-map settings hold, whatever a model's texture flags say.
        m_scene_manager->getParameters()->setAttribute(scene::B3D_LOADER_IGNORE_MIPMAP_FLAG, true);
    }

    if (file_manager)
        file_manager->reInit();

    // 2-D drawing (the GUI) without texture bleeding at the edges and without blur.
    video::SMaterial& material2d = m_video_driver->getMaterial2D();
    for (u32 i = 0; i < video::MATERIAL_MAX_TEXTURES; i++)
    {
        material2d.TextureLayer[i].TextureWrapU = video::ETC_CLAMP_TO_EDGE;
        material2d.TextureLayer[i].TextureWrapV = video::ETC_CLAMP_TO_EDGE;
        material2d.TextureLayer[i].BilinearFilter = false;
        material2d.TextureLayer[i].TrilinearFilter = true;
    }
    material2d.AntiAliasing = video::EAAM_FULL_BASIC;
    material2d.UseMipMaps = true;

    // The motion blur of this device (the previous device's went with it).
    if (m_post_processing)
        m_post_processing->drop();
    m_post_processing = new PostProcessing(m_video_driver, m_glsl);

    m_device->getCursorControl()->setVisible(true);
    m_pointer_shown = true;

    // The close requests and the destruction of this window are watched from now on.
    if (m_video_driver->getDriverType() == video::EDT_OPENGL)
    {
        const video::SExposedVideoData& data = m_video_driver->getExposedVideoData();
        WindowCloseWatch::setWindow(data.OpenGLLinux.X11Display, data.OpenGLLinux.X11Window);
    }
}

// ----------------------------------------------------------------------------
bool IrrDriver::closeRequested() const
{
    return WindowCloseWatch::poll();
}

// ----------------------------------------------------------------------------
void IrrDriver::stopLoadingIfClosed(const char* step) const
{
    if (!WindowCloseWatch::poll())
        return;
    Log::info("irr_driver", "The window was closed while loading (%s); loading stops.", step);
    throw WindowClosed();
}

// ----------------------------------------------------------------------------
void IrrDriver::changeResolution(int w, int h, bool fullscreen)
{
    // The current mode is kept to go back to when the player does not confirm the new one.
    UserConfigParams::m_prev_width = UserConfigParams::m_width;
    UserConfigParams::m_prev_height = UserConfigParams::m_height;
    UserConfigParams::m_prev_fullscreen = UserConfigParams::m_fullscreen;
    UserConfigParams::m_width = w;
    UserConfigParams::m_height = h;
    UserConfigParams::m_fullscreen = fullscreen;
    m_resolution_changing = 1;
}

// ----------------------------------------------------------------------------
void IrrDriver::cancelResChange()
{
    UserConfigParams::m_width = UserConfigParams::m_prev_width;
    UserConfigParams::m_height = UserConfigParams::m_prev_height;
    UserConfigParams::m_fullscreen = UserConfigParams::m_prev_fullscreen;
    m_resolution_changing = 2;
}

// ----------------------------------------------------------------------------
void IrrDriver::setGraphicsRebuild(std::unique_ptr<GraphicsRebuild> rebuild)
{
    m_rebuild = rebuild ? std::move(rebuild) : std::make_unique<GraphicsRebuild>();
}

// ----------------------------------------------------------------------------
void IrrDriver::applyResolutionSettings()
{
    // The old window goes black while everything is rebuilt.
    m_video_driver->beginScene(true, true, MENU_BACKGROUND);
    m_video_driver->draw2DRectangle(video::SColor(255, 0, 0, 0),
                                    core::rect<s32>(0, 0, UserConfigParams::m_prev_width,
                                                    UserConfigParams::m_prev_height));
    m_video_driver->endScene();

    // Everything that holds textures or meshes of the old device lets them go.
    GraphicsRebuild& rebuild = *m_rebuild;
    rebuild.removeCachedTrackData();
    rebuild.removeAttachmentTextures();
    rebuild.removeProjectileTextures();
    rebuild.removeItemTextures();
    rebuild.unloadAllKarts();
    rebuild.unloadPowerups();
    rebuild.cleanupReferee();
    rebuild.cleanupParticleKinds();
    rebuild.deleteInputManager();
    rebuild.clearGUI();
    rebuild.cleanUpGUI();

    WindowCloseWatch::setWindow(nullptr, 0);
    g_menu_picture.reset();
    m_device->closeDevice();
    m_device->clearSystemMessages();
    m_device->run();

    rebuild.deleteMaterialManager();

    initDevice();

    rebuild.initGUI(m_device, m_video_driver);
    rebuild.createMaterialManager();
    rebuild.createInputManager();

    const std::string gui_dir = file_manager ? file_manager->getGUIDir() : std::string();
    rebuild.addLoadingIcon(getTexture(gui_dir + "options_video.png"));

    // The shared meshes, with the model folder searched first for their textures.
    const std::string model_dir = file_manager ? file_manager->getModelFile("") : std::string();
    if (!model_dir.empty())
        file_manager->pushTextureSearchPath(model_dir);
    const std::string materials = file_manager ? file_manager->getModelFile("materials.xml") : std::string();
    if (!materials.empty())
        rebuild.addSharedMaterial(materials);
    rebuild.loadAllPowerups();
    rebuild.loadDefaultItemMeshes();
    rebuild.loadProjectileData();
    rebuild.initReferee();

    rebuild.addLoadingIcon(getTexture(gui_dir + "gift.png"));
    if (!model_dir.empty())
        file_manager->popTextureSearchPath();

    if (file_manager)
    {
        // Added once: every change of mode would otherwise list the folder again.
        const std::string addon_karts = file_manager->getAddonsFile("karts/");
        const std::vector<std::string>& kart_dirs = KartPropertiesManager::getKartSearchPath();
        if (std::find(kart_dirs.begin(), kart_dirs.end(), addon_karts) == kart_dirs.end())
            KartPropertiesManager::addKartSearchDir(addon_karts);
    }
    rebuild.loadAllKarts();
    rebuild.loadAttachmentModels();

    rebuild.addLoadingIcon(getTexture(gui_dir + "banana.png"));
    rebuild.reshowCurrentScreen();
}

// ----------------------------------------------------------------------------
bool IrrDriver::supportsSplatting() const
{
    return UserConfigParams::m_pixel_shaders && m_glsl;
}

// ----------------------------------------------------------------------------
void IrrDriver::showPointer()
{
    if (m_pointer_shown)
        return;
    m_pointer_shown = true;
    m_device->getCursorControl()->setVisible(true);
}

void IrrDriver::hidePointer()
{
    if (!m_pointer_shown)
        return;
    m_pointer_shown = false;
    m_device->getCursorControl()->setVisible(false);
}

core::vector2d<int> IrrDriver::getMouseLocation() const
{
    return m_device->getCursorControl()->getPosition();
}

bool IrrDriver::moveWindow(int /*x*/, int /*y*/)
{
    return true;
}

// ============================================================================
// Meshes
// ============================================================================
scene::IAnimatedMesh* IrrDriver::loadB3D(const std::vector<c8>& data, const std::string& name)
{
    std::string error;
    if (!checkB3DStructure(reinterpret_cast<const unsigned char*>(data.data()), data.size(), error))
    {
        Log::error("irr_driver", "Mesh <%s> is broken: %s.", name.c_str(), error.c_str());
        return nullptr;
    }
    c8* copy = new c8[data.size()];
    std::memcpy(copy, data.data(), data.size());
    io::IReadFile* memory = m_device->getFileSystem()->createMemoryReadFile(copy, s32(data.size()), name.c_str(),
                                                                           /*deleteMemoryWhenDropped*/ true);
    scene::IAnimatedMesh* mesh = m_scene_manager->getMesh(memory);
    memory->drop();
    return mesh;
}

// ----------------------------------------------------------------------------
namespace
{
/** The whole content of an open file. */
std::vector<c8> readAll(io::IReadFile* file)
{
    const long size = file->getSize();
    std::vector<c8> data(size_t(size > 0 ? size : 0));
    if (!data.empty())
        data.resize(size_t(std::max(0, file->read(data.data(), u32(data.size())))));
    return data;
}
} // namespace

// ----------------------------------------------------------------------------
const char* refusedMeshFormat(const std::string& extension)
{
    // Each entry was found with a file of a few dozen bytes; tests/fixtures/models/refused keeps
    // one such file per format and a test shows the engine's loader still failing on it. These
    // formats have no check of their own before the loader (see checkedMeshFormat): none of the
    // game's models uses them, and each loader reads much that a check would have to follow.
    static const struct
    {
        const char* extension;
        const char* problem;
    } refused[] = {
        {"bsp", "never ends on lump offsets past the end of the file"},
        {"lwo", "crashes on a polygon that names a missing point"},
        {"oct", "aborts on counts larger than the file"},
        {"irrmesh", "aborts on a vertex count larger than the file"},
        {"csm", "does not end on a group count larger than the file"},
        {"dae", "stalls for half a minute on an array count larger than the file"},
        {"xml", "(the .dae loader) stalls for half a minute on an array count larger than the file"},
        {"md3", "does not end on a surface count larger than the file"},
        {"mesh", "does not end on a chunk whose length is shorter than its header"},
    };
    for (const auto& r : refused)
        if (extension == r.extension)
            return r.problem;
    return nullptr;
}

// ----------------------------------------------------------------------------
MeshCheck checkedMeshFormat(const std::string& extension)
{
    // The engine's loaders of these formats take the counts, offsets and numbers of a file
    // unchecked: a small crafted file crashes or stalls them (tests/fixtures/models/refused keeps
    // one per format). A file is checked first and only reaches the loader when it is whole.
    static const struct
    {
        const char* extension;
        MeshCheck check;
    } checked[] = {
        {"obj", [](const unsigned char* d, size_t n, std::string& e)
         { return checkOBJFaces(reinterpret_cast<const char*>(d), n, e); }},
        {"x", [](const unsigned char* d, size_t n, std::string& e)
         { return checkXStructure(reinterpret_cast<const char*>(d), n, e); }},
        {"ply", [](const unsigned char* d, size_t n, std::string& e)
         { return checkPLYStructure(reinterpret_cast<const char*>(d), n, e); }},
        {"3ds", check3DSStructure},
        // .b3d models are read in getAnimatedMesh's own branch (also from .b3dz archives) through
        // loadB3D, which runs this check.
        {"b3d", checkB3DStructure},
        {"md2", checkMD2Structure},
        {"ms3d", checkMS3DStructure},
    };
    for (const auto& c : checked)
        if (extension == c.extension)
            return c.check;
    return nullptr;
}

// ----------------------------------------------------------------------------
scene::IAnimatedMesh* IrrDriver::getAnimatedMesh(const std::string& filename)
{
    scene::IAnimatedMesh* mesh = nullptr;
    io::IFileSystem* file_system = m_device->getFileSystem();
    const std::string extension = StringUtils::toLowerCase(StringUtils::getExtension(filename));
    if (extension == "b3dz")
    {
        io::IFileArchive* archive = nullptr;
        if (!file_system->addFileArchive(filename.c_str(), /*ignoreCase*/ false, /*ignorePaths*/ true,
                                         io::EFAT_ZIP, "", &archive) ||
            !archive)
        {
            Log::error("irr_driver", "getMesh: Failed to open zip file <%s>", filename.c_str());
            return nullptr;
        }
        io::IReadFile* entry = archive->getFileList()->getFileCount() > 0 ? archive->createAndOpenFile(0) : nullptr;
        if (!entry)
        {
            Log::error("irr_driver", "getMesh: No mesh in zip file <%s>", filename.c_str());
        }
        else
        {
            // The mesh cache knows a mesh by its file name. The entry is read under the
            // archive's own name (with ".b3d"), so two archives whose entries share a name never
            // stand for each other.
            const std::vector<c8> data = readAll(entry);
            entry->drop();
            const std::string cache_name = filename.substr(0, filename.size() - 1);
            mesh = m_scene_manager->getMeshCache()->getMeshByName(cache_name.c_str());
            if (!mesh)
                mesh = loadB3D(data, cache_name);
        }
        // Later loads must not find the archive's files.
        file_system->removeFileArchive(archive);
    }
    else if (extension == "b3d")
    {
        // Checked before the engine reads it: a cut file would keep its loader busy for ever.
        mesh = m_scene_manager->getMeshCache()->getMeshByName(filename.c_str());
        if (!mesh)
        {
            io::IReadFile* file = file_system->createAndOpenFile(filename.c_str());
            if (file)
            {
                const std::vector<c8> data = readAll(file);
                file->drop();
                mesh = loadB3D(data, filename);
            }
        }
    }
    else if (const MeshCheck check = checkedMeshFormat(extension))
    {
        // The file is read once, checked, and the loader gets the very bytes that were checked.
        mesh = m_scene_manager->getMeshCache()->getMeshByName(filename.c_str());
        if (!mesh)
        {
            io::IReadFile* file = file_system->createAndOpenFile(filename.c_str());
            if (file)
            {
                const std::vector<c8> data = readAll(file);
                file->drop();
                std::string error;
                // A model's material libraries are read by the loader too: they are found and
                // checked where it will find them.
                bool whole;
                if (extension == "obj")
                {
                    const OBJLibraryReader libraries = engineOBJLibraryReader(file_system, filename);
                    whole = checkOBJFaces(data.data(), data.size(), error, &libraries);
                }
                else
                    whole = check(reinterpret_cast<const unsigned char*>(data.data()), data.size(), error);
                if (!whole)
                {
                    Log::error("irr_driver", "Mesh <%s> is broken: %s.", filename.c_str(), error.c_str());
                    return nullptr;
                }
                c8* copy = new c8[data.size()];
                std::memcpy(copy, data.data(), data.size());
                io::IReadFile* memory = file_system->createMemoryReadFile(copy, s32(data.size()), filename.c_str(),
                                                                          /*deleteMemoryWhenDropped*/ true);
                mesh = m_scene_manager->getMesh(memory);
                memory->drop();
            }
        }
    }
    else if (const char* problem = refusedMeshFormat(extension))
    {
        // Models come from track, kart and add-on folders: a format whose engine loader a small
        // file can crash or stall never reaches that loader.
        Log::error("irr_driver", "Mesh <%s> is not loaded: the engine's .%s loader %s.", filename.c_str(),
                   extension.c_str(), problem);
        return nullptr;
    }
    else
    {
        // Every other format goes to the engine's loader for its extension.
        mesh = m_scene_manager->getMesh(filename.c_str());
    }

    if (mesh && mesh->getMeshBufferCount() == 0)
    {
        // The engine's loader skips what it does not understand and may end with nothing: a
        // broken file, not a model.
        Log::error("irr_driver", "Mesh <%s> holds no geometry.", filename.c_str());
        m_scene_manager->getMeshCache()->removeMesh(mesh);
        return nullptr;
    }
    if (mesh)
    {
        setAllMaterialFlags(mesh);
        holdCachedMeshTextures(m_scene_manager->getMeshCache(), mesh);
    }
    return mesh;
}

// ----------------------------------------------------------------------------
scene::IMesh* IrrDriver::getMesh(const std::string& filename)
{
    scene::IAnimatedMesh* am = getAnimatedMesh(filename);
    if (!am)
    {
        Log::error("irr_driver", "Cannot load mesh <%s>", filename.c_str());
        return nullptr;
    }
    return am->getMesh(0);
}

// ----------------------------------------------------------------------------
void IrrDriver::setAllMaterialFlags(scene::IMesh* mesh) const
{
    if (!material_manager)
        return;
    const u32 buffer_count = mesh->getMeshBufferCount();
    for (u32 i = 0; i < buffer_count; i++)
    {
        scene::IMeshBuffer* mb = mesh->getMeshBuffer(i);
        video::SMaterial& material = mb->getMaterial();
        for (u32 j = 0; j < video::MATERIAL_MAX_TEXTURES; j++)
        {
            video::ITexture* t = material.getTexture(j);
            if (t)
                material_manager->setAllMaterialFlags(t, mb);
        }
        material_manager->setAllUntexturedMaterialFlags(mb);
    }
}

// ----------------------------------------------------------------------------
void IrrDriver::grabAllTextures(const scene::IMesh* mesh)
{
    const u32 buffer_count = mesh->getMeshBufferCount();
    for (u32 i = 0; i < buffer_count; i++)
    {
        const video::SMaterial& material = mesh->getMeshBuffer(i)->getMaterial();
        for (u32 j = 0; j < video::MATERIAL_MAX_TEXTURES; j++)
        {
            video::ITexture* t = material.getTexture(j);
            if (t)
                t->grab();
        }
    }
}

// ----------------------------------------------------------------------------
void IrrDriver::dropAllTextures(const scene::IMesh* mesh)
{
    const u32 buffer_count = mesh->getMeshBufferCount();
    for (u32 i = 0; i < buffer_count; i++)
    {
        const video::SMaterial& material = mesh->getMeshBuffer(i)->getMaterial();
        for (u32 j = 0; j < video::MATERIAL_MAX_TEXTURES; j++)
        {
            video::ITexture* t = material.getTexture(j);
            if (!t)
                continue;
            // The count is read before the drop: afterwards the texture may be gone.
            const s32 count = t->getReferenceCount();
            if (count < 2)
            {
                // Only the driver holds it: no reference of ours is left to release.
                Log::warn("irr_driver", "Texture '%s' was not grabbed; it is left in the driver.",
                          t->getName().getPath().c_str());
                continue;
            }
            t->drop();
            if (count == 2)
                m_video_driver->removeTexture(t);
        }
    }
}

// ----------------------------------------------------------------------------
void IrrDriver::removeMeshFromCache(scene::IMesh* mesh)
{
    scene::IMeshCache* cache = m_scene_manager->getMeshCache();
    const s32 index = mesh ? cache->getMeshIndex(mesh) : -1;
    if (index < 0)
        return;
    // The cache knows an animated mesh also by its frame: the entry is the animated mesh.
    scene::IAnimatedMesh* cached = cache->getMeshByIndex(u32(index));
    std::vector<video::ITexture*> held;
    const auto entry = g_cached_mesh_textures.find(cached);
    if (entry != g_cached_mesh_textures.end())
    {
        held.swap(entry->second);
        g_cached_mesh_textures.erase(entry);
    }
    // The mesh goes first (it may be freed with it); the textures it named after it.
    cache->removeMesh(cached);
    releaseTextures(m_video_driver, held);
}

// ----------------------------------------------------------------------------
scene::SMesh* IrrDriver::createQuadMesh(const video::SMaterial* material, bool create_one_quad)
{
    scene::SMesh* mesh = new scene::SMesh();
    scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
    if (material)
        buffer->Material = *material;
    if (create_one_quad)
    {
        // The engine's vertex leaves its colour unset: white lets the texture show as it is.
        video::S3DVertex v;
        v.Pos = core::vector3df(0, 0, 0);
        v.Color = video::SColor(255, 255, 255, 255);
        v.Normal = core::vector3df(1 / sqrtf(2), 1 / sqrtf(2), 0);
        v.TCoords = core::vector2df(0, 0);
        for (int i = 0; i < 4; i++)
            buffer->Vertices.push_back(v);
        const u16 indices[] = {0, 1, 2, 0, 2, 3};
        for (u16 index : indices)
            buffer->Indices.push_back(index);
        buffer->recalculateBoundingBox();
    }
    mesh->addMeshBuffer(buffer);
    mesh->recalculateBoundingBox();
    // The mesh holds the only reference to its buffer.
    buffer->drop();
    return mesh;
}

// ----------------------------------------------------------------------------
scene::SMesh* IrrDriver::createTexturedQuadMesh(const video::SMaterial* material, double w, double h)
{
    scene::SMesh* mesh = new scene::SMesh();
    scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
    if (material)
        buffer->Material = *material;

    const float w_2 = float(w) / 2.0f;
    const float h_2 = float(h) / 2.0f;
    const core::vector3df positions[4] = {{-w_2, -h_2, 0}, {w_2, -h_2, 0}, {w_2, h_2, 0}, {-w_2, h_2, 0}};
    const core::vector2df tcoords[4] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    for (int i = 0; i < 4; i++)
    {
        video::S3DVertex v;
        v.Pos = positions[i];
        v.Color = video::SColor(255, 255, 255, 255);
        v.Normal = core::vector3df(0, 0, -1);
        v.TCoords = tcoords[i];
        buffer->Vertices.push_back(v);
    }
    const u16 indices[] = {0, 1, 2, 0, 2, 3};
    for (u16 index : indices)
        buffer->Indices.push_back(index);
    // The buffer's box follows its vertices, so the quad is not culled by a default box.
    buffer->recalculateBoundingBox();

    mesh->addMeshBuffer(buffer);
    mesh->recalculateBoundingBox();
    buffer->drop();
    return mesh;
}

// ============================================================================
// Textures
// ============================================================================
namespace
{
/** Applies `change` to every pixel of a 32-bit ARGB image; false for any other image. */
template <typename Change> bool changeEveryPixel(video::IImage* image, Change change)
{
    if (!image || image->getColorFormat() != video::ECF_A8R8G8B8)
        return false;
    u32* pixels = static_cast<u32*>(image->lock());
    if (!pixels)
        return false;
    const core::dimension2du size = image->getDimension();
    const u32 pitch = image->getPitch() / 4;
    for (u32 y = 0; y < size.Height; y++)
    {
        for (u32 x = 0; x < size.Width; x++)
        {
            video::SColor c(pixels[y * pitch + x]);
            change(c);
            pixels[y * pitch + x] = c.color;
        }
    }
    image->unlock();
    return true;
}
} // namespace

bool IrrDriver::premultiplyAlpha(video::IImage* image)
{
    return changeEveryPixel(image,
                            [](video::SColor& c)
                            {
                                const u32 a = c.getAlpha();
                                c.setRed(c.getRed() * a / 255);
                                c.setGreen(c.getGreen() * a / 255);
                                c.setBlue(c.getBlue() * a / 255);
                            });
}

// ----------------------------------------------------------------------------
bool IrrDriver::preDivideAlpha(video::IImage* image)
{
    return changeEveryPixel(image,
                            [](video::SColor& c)
                            {
                                const u32 a = c.getAlpha();
                                if (a == 0)
                                    return;
                                // A colour brighter than its alpha overflows; only the low 8 bits are kept.
                                c.setRed((c.getRed() * 255 / a) & 0xFF);
                                c.setGreen((c.getGreen() * 255 / a) & 0xFF);
                                c.setBlue((c.getBlue() * 255 / a) & 0xFF);
                            });
}

// ----------------------------------------------------------------------------
video::ITexture* IrrDriver::getTexture(const std::string& filename, bool is_premul, bool is_prediv,
                                       bool complain_if_not_found)
{
    video::ITexture* out = nullptr;
    // Without complaints the engine's own messages are muted too.
    ILogger* logger = m_device->getLogger();
    const ELOG_LEVEL log_level = logger->getLogLevel();
    if (!complain_if_not_found)
        logger->setLogLevel(ELL_NONE);
    if (!is_premul && !is_prediv)
    {
        out = m_video_driver->getTexture(filename.c_str());
    }
    else
    {
        video::IImage* img = m_video_driver->createImageFromFile(filename.c_str());
        if (img)
        {
            const bool premultiplied =
                is_premul && StringUtils::hasSuffix(filename, ".png") && premultiplyAlpha(img);
            if (!premultiplied && is_prediv)
                preDivideAlpha(img);
            out = m_video_driver->addTexture(filename.c_str(), img);
            img->drop();
        }
    }
    if (!complain_if_not_found)
        logger->setLogLevel(log_level);

    if (!out && complain_if_not_found)
    {
        // File names may hold '%': both texts are arguments, never formats.
        if (!m_texture_error_message.empty())
            Log::error("irr_driver", "%s", m_texture_error_message.c_str());
        Log::error("irr_driver", "Texture '%s' not found.", filename.c_str());
    }
    return out;
}

// ----------------------------------------------------------------------------
video::ITexture* IrrDriver::getTexture(const std::string& filename, const std::string& error_message,
                                       const std::string& detail)
{
    setTextureErrorMessage(error_message, detail);
    video::ITexture* texture = getTexture(filename, false, false, true);
    unsetTextureErrorMessage();
    return texture;
}

// ----------------------------------------------------------------------------
void IrrDriver::setTextureErrorMessage(const std::string& error, const std::string& detail)
{
    if (detail.empty())
        m_texture_error_message = error;
    else
        m_texture_error_message = StringUtils::insertValues(error, detail);
}

void IrrDriver::unsetTextureErrorMessage()
{
    m_texture_error_message = "";
}

// ----------------------------------------------------------------------------
video::ITexture* IrrDriver::applyMask(video::ITexture* texture, const std::string& mask_path)
{
    if (!texture)
        return nullptr;
    // A texture whose pixels cannot be read back (the null driver keeps none) has no copy.
    if (!texture->lock(video::ETLM_READ_ONLY))
        return nullptr;
    texture->unlock();
    video::IImage* copy = m_video_driver->createImage(texture, core::position2d<s32>(0, 0), texture->getSize());
    video::IImage* mask = m_video_driver->createImageFromFile(mask_path.c_str());
    video::ITexture* result = nullptr;
    if (copy && mask)
    {
        // The copy may lack an alpha channel; the result gets one.
        video::IImage* img = m_video_driver->createImage(video::ECF_A8R8G8B8, copy->getDimension());
        copy->copyTo(img);
        const core::dimension2du size = img->getDimension();
        for (u32 x = 0; x < size.Width; x++)
        {
            for (u32 y = 0; y < size.Height; y++)
            {
                video::SColor c = img->getPixel(x, y);
                // A smaller mask gives alpha 0 outside its area.
                c.setAlpha(mask->getPixel(x, y).getRed());
                img->setPixel(x, y, c);
            }
        }
        const std::string name = StringUtils::getBasename(texture->getName().getPath().c_str());
        result = m_video_driver->addTexture(name.c_str(), img);
        img->drop();
    }
    if (copy)
        copy->drop();
    if (mask)
        mask->drop();
    return result;
}

// ----------------------------------------------------------------------------
void IrrDriver::removeTexture(video::ITexture* t)
{
    m_video_driver->removeTexture(t);
}

// ============================================================================
// Scene nodes
// ============================================================================
scene::IMeshSceneNode* IrrDriver::addMesh(scene::IMesh* mesh, scene::ISceneNode* parent)
{
    return m_scene_manager->addMeshSceneNode(mesh, parent);
}

// ----------------------------------------------------------------------------
scene::IAnimatedMeshSceneNode* IrrDriver::addAnimatedMesh(scene::IAnimatedMesh* mesh, scene::ISceneNode* parent)
{
    return m_scene_manager->addAnimatedMeshSceneNode(mesh, parent, -1, core::vector3df(0, 0, 0),
                                                     core::vector3df(0, 0, 0), core::vector3df(1, 1, 1),
                                                     /*alsoAddIfMeshPointerZero*/ true);
}

// ----------------------------------------------------------------------------
scene::ISceneNode* IrrDriver::addOctTree(scene::IMesh* mesh)
{
    return m_scene_manager->addOctreeSceneNode(mesh, nullptr, -1, 256);
}

// ----------------------------------------------------------------------------
scene::ISceneNode* IrrDriver::addWaterNode(scene::IMesh* mesh, float wave_height, float wave_speed,
                                           float wave_length)
{
    mesh->setMaterialFlag(video::EMF_GOURAUD_SHADING, true);
    scene::IMesh* welded = m_scene_manager->getMeshManipulator()->createMeshWelded(mesh, 0.000001f);
    scene::ISceneNode* out = m_scene_manager->addWaterSurfaceSceneNode(welded, wave_height, wave_speed, wave_length);
    if (out && out->getMaterialCount() > 0)
        out->getMaterial(0).setFlag(video::EMF_GOURAUD_SHADING, true);
    // The node keeps the welded mesh.
    welded->drop();
    return out;
}

// ----------------------------------------------------------------------------
scene::IParticleSystemSceneNode* IrrDriver::addParticleNode(bool default_emitter)
{
    return m_scene_manager->addParticleSystemSceneNode(default_emitter);
}

// ----------------------------------------------------------------------------
scene::IBillboardSceneNode* IrrDriver::addBillboard(const core::dimension2d<f32> size, video::ITexture* texture,
                                                    scene::ISceneNode* parent, bool alpha_testing)
{
    scene::IBillboardSceneNode* node = m_scene_manager->addBillboardSceneNode(parent, size);
    node->setColor(video::SColor(255, 255, 255, 255), video::SColor(255, 255, 255, 255));
    node->setMaterialTexture(0, texture);
    if (alpha_testing)
        node->setMaterialType(video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF);
    return node;
}

// ----------------------------------------------------------------------------
scene::ISceneNode* IrrDriver::addSkyDome(video::ITexture* texture, int hori_res, int vert_res,
                                         float texture_percent, float sphere_percent)
{
    return m_scene_manager->addSkyDomeSceneNode(texture, u32(std::max(1, hori_res)), u32(std::max(1, vert_res)),
                                                texture_percent, sphere_percent, 1000.0f);
}

// ----------------------------------------------------------------------------
scene::ISceneNode* IrrDriver::addSkyBox(const std::vector<video::ITexture*>& texture)
{
    if (texture.size() < 6)
    {
        Log::error("irr_driver", "A sky box needs 6 textures, %u given.", unsigned(texture.size()));
        return nullptr;
    }
    return m_scene_manager->addSkyBoxSceneNode(texture[0], texture[1], texture[2], texture[3], texture[4],
                                               texture[5]);
}

// ----------------------------------------------------------------------------
scene::IMeshSceneNode* IrrDriver::addSphere(float radius, const video::SColor& color)
{
    scene::IMeshSceneNode* node = m_scene_manager->addSphereSceneNode(radius, 16);
    node->setMaterialType(video::EMT_SOLID);
    scene::IMesh* mesh = node->getMesh();
    mesh->setMaterialFlag(video::EMF_COLOR_MATERIAL, true);
    video::SMaterial& m = mesh->getMeshBuffer(0)->getMaterial();
    m.AmbientColor = color;
    m.DiffuseColor = color;
    m.EmissiveColor = color;
    // The node copied the mesh's materials when it was made; it shows the colour too.
    node->getMaterial(0) = m;
    return node;
}

// ----------------------------------------------------------------------------
scene::ISceneNode* IrrDriver::addPerCameraMesh(scene::IMesh* mesh, scene::ICameraSceneNode* camera,
                                               scene::ISceneNode* parent)
{
    PerCameraNode* node = new PerCameraNode(parent, m_scene_manager, -1, camera, mesh);
    // The scene graph holds the node now.
    node->drop();
    return node;
}

// ----------------------------------------------------------------------------
scene::ICameraSceneNode* IrrDriver::addCameraSceneNode()
{
    return m_scene_manager->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100), -1,
                                               /*makeActive*/ true);
}

// ----------------------------------------------------------------------------
void IrrDriver::removeCameraSceneNode(scene::ICameraSceneNode* camera)
{
    if (!camera)
        return;
    if (camera == m_scene_manager->getActiveCamera())
        m_scene_manager->setActiveCamera(nullptr);
    camera->remove();
}

// ----------------------------------------------------------------------------
void IrrDriver::removeNode(scene::ISceneNode* node)
{
    if (node)
        node->remove();
}

// ----------------------------------------------------------------------------
void IrrDriver::setAmbientLight(const video::SColor& light)
{
    m_scene_manager->setAmbientLight(video::SColorf(light));
}

// ============================================================================
// The frame
// ============================================================================
void IrrDriver::update(float dt)
{
    // The window was closed or is gone: the main loop ends after this iteration and nothing is
    // drawn. The watch is asked first: the engine's event pump would take the close request
    // off the queue too.
    if (WindowCloseWatch::poll() || !m_device->run())
    {
        if (main_loop)
            main_loop->abort();
        return;
    }
    if (main_loop && main_loop->isAborted())
        return;

    if (m_resolution_changing != 0)
    {
        const bool new_mode = m_resolution_changing == 1;
        applyResolutionSettings();
        if (new_mode)
            new ConfirmResolutionDialog(); // the GUI engine owns it from now on
        m_resolution_changing = 0;
    }

    World* world = World::m_world;
    if (world && world->getNumKarts() == 0)
    {
        // A cutscene: the scene through its own camera, without players' views or blur.
        m_video_driver->beginScene(true, true, world->getClearColor());
        m_scene_manager->drawAll();
        GUIEngine::render(dt);
        m_video_driver->endScene();
        return;
    }

    GUIEngine::Screen* screen = GUIEngine::getCurrentScreen();
    if (screen && screen->needs3D())
    {
        m_video_driver->beginScene(true, true, video::SColor(0, 0, 0, 255));
        m_scene_manager->drawAll();
        GUIEngine::render(dt);
        m_video_driver->endScene();
        return;
    }

    if (world)
    {
        RaceGUIBase* race_gui = world->getRaceGUI();
        if (m_post_processing)
            m_post_processing->beginCapture();
        m_video_driver->beginScene(true, true, world->getClearColor());
        m_video_driver->enableMaterial2D();
        if (race_gui)
            race_gui->update(dt);

        for (unsigned int i = 0; i < Camera::m_all_cameras.size(); i++)
        {
            Camera* camera = Camera::m_all_cameras[i];
            const std::string marker = "drawAll() for kart " + std::to_string(i);
            profiler.pushCpuMarker(marker.c_str(), video::SColor(255, ((i + 1) * 60) % 256, 0, 0));
            camera->activate();
            if (race_gui)
                race_gui->preRenderCallback(camera);
            m_scene_manager->drawAll();
            profiler.popCpuMarker();
            if (UserConfigParams::m_artist_debug_mode && world->getPhysics())
                world->getPhysics()->draw();
        }

        if (m_post_processing)
        {
            m_post_processing->endCapture();
            m_post_processing->render();
        }

        m_video_driver->setViewPort(core::recti(0, 0, UserConfigParams::m_width, UserConfigParams::m_height));

        for (unsigned int i = 0; i < Camera::m_all_cameras.size(); i++)
        {
            char marker[100];
            std::snprintf(marker, sizeof(marker), "renderPlayerView() for kart %d", int(i));
            profiler.pushCpuMarker(marker, video::SColor(255, 0, 0, ((i + 1) * 60) % 256));
            if (race_gui)
                race_gui->renderPlayerView(Camera::m_all_cameras[i], dt);
            profiler.popCpuMarker();
        }
    }
    else
    {
        // An idle menu keeps the picture it showed: nothing is drawn or presented this frame.
        std::vector<core::recti> parts;
        // A screenshot takes a whole frame, and the idle check (which runs the screen's update) is
        // left out for it as before.
        GUIEngine::MenuFrame frame =
            m_request_screenshot ? GUIEngine::MenuFrame::WHOLE : GUIEngine::menuFrameToDraw(dt, parts);
        if (frame == GUIEngine::MenuFrame::NONE)
            return;
        // A static menu is drawn into its picture, and then only where it changed when the picture
        // holds the last frame.
        if (GUIEngine::menuFrameMayBeKept())
        {
            if (!g_menu_picture)
                g_menu_picture = std::make_unique<MenuPicture>();
            if (g_menu_picture->prepare(m_video_driver))
            {
                const unsigned long drawn = GUIEngine::getDrawnFrameCount();
                if (!g_menu_picture->holdsLastFrame(drawn))
                    frame = GUIEngine::MenuFrame::WHOLE;
                const std::vector<core::recti>* drawn_parts = frame == GUIEngine::MenuFrame::PARTS ? &parts : nullptr;
                m_video_driver->beginScene(false, false, MENU_BACKGROUND);
                g_menu_picture->begin(drawn_parts, MENU_BACKGROUND);
                GUIEngine::setFrameParts(drawn_parts);
                GUIEngine::render(dt);
                GUIEngine::setFrameParts(nullptr);
                // The back buffer holds the whole frame either way: a screenshot reads it.
                const bool shown = g_menu_picture->end(GUIEngine::getDrawnFrameCount());
                if (m_request_screenshot)
                    doScreenShot();
                if (!shown)
                    m_video_driver->endScene();
                if (m_post_processing)
                    m_post_processing->update(dt);
                return;
            }
        }
        m_video_driver->beginScene(true, true, MENU_BACKGROUND);
    }

    GUIEngine::render(dt);
    if (UserConfigParams::m_profiler_enabled)
        profiler.draw();

    // The picture is taken from the back buffer before it is shown: once presented, the frame is
    // no longer readable everywhere (a virtual X server gives black).
    if (m_request_screenshot)
        doScreenShot();
    m_video_driver->endScene();

    if (m_post_processing)
        m_post_processing->update(dt);
}

// ----------------------------------------------------------------------------
void IrrDriver::reset()
{
    if (m_post_processing)
        m_post_processing->reset();
}

// ----------------------------------------------------------------------------
video::IImage* IrrDriver::readBackBuffer() const
{
    if (m_video_driver->getDriverType() != video::EDT_OPENGL)
        return m_video_driver->createScreenShot();
    const core::dimension2du size = m_video_driver->getScreenSize();
    if (size.Width == 0 || size.Height == 0)
        return nullptr;
    std::vector<u8> pixels(size_t(size.Width) * size.Height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, GLsizei(size.Width), GLsizei(size.Height), GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR)
        return nullptr;
    video::IImage* image = m_video_driver->createImage(video::ECF_A8R8G8B8, size);
    if (!image)
        return nullptr;
    u8* dest = static_cast<u8*>(image->lock());
    const size_t row = size_t(size.Width) * 4;
    for (u32 y = 0; y < size.Height; y++)
    {
        // OpenGL's rows start at the bottom.
        u8* line = dest + row * y;
        std::memcpy(line, pixels.data() + row * (size.Height - 1 - y), row);
        // The window has no meaningful alpha; a picture file should be opaque.
        for (u32 x = 0; x < size.Width; x++)
            line[4 * x + 3] = 255;
    }
    image->unlock();
    return image;
}

// ----------------------------------------------------------------------------
void IrrDriver::doScreenShot()
{
    m_request_screenshot = false;

    video::IImage* image = readBackBuffer();
    if (!image)
    {
        Log::error("IrrDriver", "Could not create screen shot.");
        return;
    }

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char time_buffer[64];
    std::snprintf(time_buffer, sizeof(time_buffer), "%i.%02i.%02i_%02i.%02i.%02i", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);

    World* world = World::m_world;
    const std::string name = world && race_manager ? race_manager->getTrackName() : std::string("menu");
    const std::string dir = file_manager ? file_manager->getScreenshotDir() : std::string();
    const std::string path = dir + name + "-" + time_buffer + ".png";

    const bool written = m_video_driver->writeImageToFile(image, path.c_str());
    if (!written)
        Log::error("IrrDriver", "Could not write the screen shot to '%s'.", path.c_str());
    if (world && world->getRaceGUI())
    {
        const core::stringw text = written ? core::stringw(L"Screenshot saved to\n") + path.c_str()
                                           : core::stringw(L"FAILED saving screenshot to\n") + path.c_str() + L"\n:(";
        world->getRaceGUI()->addMessage(text, nullptr, 2.0f, video::SColor(255, 255, 255, 255), true, false);
    }
    image->drop();
}

// ----------------------------------------------------------------------------
std::string IrrDriver::formatFPSText(int min, int fps, int max, float low, float ktris, float high,
                                     bool artist_mode)
{
    // The counter's buffer holds 64 characters; a huge triangle count is cut, never overrun.
    char buffer[64];
    if (artist_mode)
        std::snprintf(buffer, sizeof(buffer), "FPS: %i/%i/%i - %.2f/%.2f/%.2f KTris", min, fps, max, low, ktris,
                      high);
    else
        std::snprintf(buffer, sizeof(buffer), "FPS: %i/%i/%i - %.0f KTris", min, fps, max,
                      std::floor(double(ktris) + 0.5)); // printed as a float: no int can hold any count
    return buffer;
}

// ----------------------------------------------------------------------------
void IrrDriver::displayFPS()
{
    // Measured values survive between frames; they restart when the game state changes between
    // the race and anything else, and the first 200 frames after that are not trusted.
    static bool prev_state = false;
    static int no_trust = 200;
    static int min = 999;
    static int max = 0;
    static float low = 1000000.0f;
    static float high = 0.0f;
    static std::string buffer;
    static const video::SColor fps_color(255, 255, 0, 0);
    static const video::SColor waiting_color(255, 255, 0, 0);

    gui::IGUIFont* font = GUIEngine::Private::g_font;
    if (!font && m_gui_env)
        font = m_gui_env->getBuiltInFont();
    if (!font)
        return;
    // Drawn from the upper-left corner of this rectangle, neither centred nor clipped.
    const core::recti position(100, 0, 400, 50);
    const bool racing = StateManager::get()->getGameState() == GUIEngine::GAME;

    bool waiting = false;
    if (racing != prev_state)
    {
        prev_state = racing;
        min = 999;
        max = 0;
        low = 1000000.0f;
        high = 0.0f;
        no_trust = 199;
        waiting = true;
    }
    else if (no_trust != 0)
    {
        no_trust--;
        waiting = true;
    }
    if (waiting)
    {
        font->draw(L"FPS: ...", position, waiting_color, false, false, nullptr);
        return;
    }

    const int fps = m_video_driver->getFPS();
    const float ktris = float(m_video_driver->getPrimitiveCountDrawn()) / 1000.0f;
    if (fps < min && fps > 1)
        min = fps;
    if (fps > max)
        max = fps;
    if (ktris < low)
        low = ktris;
    if (ktris > high)
        high = ktris;
    buffer = formatFPSText(min, fps, max, low, ktris, high, UserConfigParams::m_artist_debug_mode);
    const core::stringw text(buffer.c_str());
    font->draw(text, position, fps_color, false, false, nullptr);
}

// ----------------------------------------------------------------------------
void IrrDriver::printRenderStats()
{
    io::IAttributes* attr = m_scene_manager->getParameters();
    Log::verbose("irr_driver", "[%ls], FPS:%3d Tri:%.03fm Cull %d/%d nodes (%d,%d,%d)\n",
                 m_video_driver->getName(), m_video_driver->getFPS(),
                 float(m_video_driver->getPrimitiveCountDrawn()) / 1000000.0f, attr->getAttributeAsInt("culled"),
                 attr->getAttributeAsInt("calls"), attr->getAttributeAsInt("drawn_solid"),
                 attr->getAttributeAsInt("drawn_transparent"), attr->getAttributeAsInt("drawn_transparent_effect"));
}

// ============================================================================
// Scene nodes of track objects
// ============================================================================
scene::ISceneNode* IrrDriver::addEmptySceneNode(scene::ISceneNode* parent)
{
    return m_scene_manager->addEmptySceneNode(parent, -1);
}
