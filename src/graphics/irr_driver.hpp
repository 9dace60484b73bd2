// IrrDriver: the program's facade over the 3-D engine device, reached through the global irr_driver.
#pragma once

#include "utils/ptr_vector.hpp"

#include <irrlicht.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class GraphicsRebuild;
class PostProcessing;
class Vec3;

/** Owns the engine device and gives the rest of the program access to it.
 *
 *  At construction it creates a window-less device with the engine's null video driver, so that
 *  the engine's file system, timer and cursor control exist before any window is opened (the file
 *  manager takes its file system from it). `initDevice` replaces it with the real window and
 *  OpenGL device. There is one instance, `irr_driver`, created early in start-up and deleted last
 *  in shut-down.
 *
 *  Everything that loads a mesh or a texture or puts a node into the scene goes through it, so
 *  that the game's materials are applied and its defaults used. */
class IrrDriver : public irr::IEventReceiver
{
public:
    /** Thrown by `stopLoadingIfClosed`: the player closed the window while something loaded.
     *  Start-up ends normally (settings saved, exit status 0) when it reaches `main`. */
    class WindowClosed : public std::runtime_error
    {
    public:
        WindowClosed() : std::runtime_error("The window was closed.") {}
    };

    /** A full-screen video mode the options can offer. */
    struct VideoMode
    {
        int width;
        int height;
    };

    /** Renders a small scene (a model preview, the mini-map) into a named texture. The scene's
     *  nodes live in the one shared scene, hidden except while `renderToTexture` draws them. */
    class RTTProvider
    {
    public:
        /** Creates the target texture; when `persistent`, it stays in the driver after this
         *  provider is gone. */
        RTTProvider(const irr::core::dimension2du& dimension, const std::string& texture_name,
                    bool persistent);
        ~RTTProvider();
        RTTProvider(const RTTProvider&) = delete;
        RTTProvider& operator=(const RTTProvider&) = delete;

        /** Builds the preview scene: one entry of each list per mesh; a frame of -1 shows a
         *  static mesh, any other an animated mesh held at that frame. The first mesh is the
         *  main node, the others are its children. */
        void setupRTTScene(PtrVector<irr::scene::IMesh, NON_OWNING>& meshes, std::vector<Vec3>& mesh_location,
                           std::vector<Vec3>& mesh_scale, const std::vector<int>& model_frames);
        /** Removes the preview scene's nodes, light and camera. */
        void tearDownRTTScene();
        /** Draws the scene into the texture, the main node turned to `angle` degrees around the
         *  vertical (-1 keeps its rotation). With `is_2d_render` the caller has set the render
         *  target. Returns the texture, or null when it could not be created. */
        irr::video::ITexture* renderToTexture(float angle = -1, bool is_2d_render = false);

        irr::video::ITexture* getTexture() const { return m_render_target_texture; }

    private:
        irr::video::ITexture* m_render_target_texture = nullptr;
        bool m_persistent_texture;
        irr::scene::ISceneNode* m_rtt_main_node = nullptr;
        irr::scene::ICameraSceneNode* m_camera = nullptr;
        irr::scene::ILightSceneNode* m_light = nullptr;
        irr::video::IVideoDriver* m_video_driver;
    };

    IrrDriver();
    ~IrrDriver() override;
    IrrDriver(const IrrDriver&) = delete;
    IrrDriver& operator=(const IrrDriver&) = delete;

    /** Receives the engine's events while this object is the device's receiver: engine warnings
     *  and errors are printed; every other event is left unhandled. */
    bool OnEvent(const irr::SEvent& event) override;

    // ---- device and video modes ----

    /** Opens the window and the OpenGL device in the configured mode (with fallbacks), sets the
     *  engine defaults and lets the file manager take the new file system. Without graphics the
     *  window-less device is kept. Ends the program when no device can be created. */
    void initDevice();
    /** Whether the window was asked to close (by the window manager's close button) or is gone
     *  (destroyed by another client). Reads the window's pending events without dispatching
     *  any other; without a window it is false. */
    bool closeRequested() const;
    /** A loading step: throws WindowClosed when the window was closed, so that loading stops
     *  there instead of after everything has loaded. `step` names the step in the log. */
    void stopLoadingIfClosed(const char* step) const;
    /** Asks for a new video mode; it is applied at the next frame and must then be confirmed. */
    void changeResolution(int w, int h, bool fullscreen);
    /** Asks to go back to the mode before the last change; applied at the next frame. */
    void cancelResChange();
    /** Tears the graphics down and rebuilds them on a new device in the configured mode. */
    void applyResolutionSettings();
    /** 0 none, 1 a new mode is to be applied and confirmed, 2 the previous mode is to be restored. */
    int getResolutionRequest() const { return m_resolution_changing; }

    /** Fills the mode list from the engine's list and keeps its desktop size, once: only modes
     *  of at least 800 × 600 and 24 bits are kept; later calls change nothing. */
    void createListOfVideoModes(const irr::video::IVideoModeList& modes);
    const std::vector<VideoMode>& getVideoModes() const { return m_modes; }
    /** The desktop size the first device reported; 0 × 0 when the X server tells none. */
    const irr::core::dimension2du& getDesktopSize() const { return m_desktop_size; }

    /** The anti-aliasing samples for a setting value (0 to 3); any other value logs an error and
     *  gives none. */
    static int antiAliasSamples(int setting);
    /** The smallest window the game opens; a smaller configured size (0, negative) is replaced
     *  by the default size. */
    static constexpr int MIN_WINDOW_WIDTH = 320;
    static constexpr int MIN_WINDOW_HEIGHT = 200;
    /** The largest window the X protocol allows in either direction. */
    static constexpr int MAX_X_WINDOW_SIZE = 32767;
    /** Makes the configured window size usable, with a warning for each change: a size below
     *  MIN_WINDOW_WIDTH × MIN_WINDOW_HEIGHT becomes the default size, and a size larger than the
     *  desktop (when the desktop is reported as 0 × 0, larger than MAX_X_WINDOW_SIZE) becomes
     *  800 × 600. */
    static void fitWindowToDesktop(const irr::core::dimension2du& desktop);
    /** Under the leak checker, keeps every shared library loaded now (the OpenGL driver's among
     *  them, whatever their names) in memory until the process ends: the driver unloads its
     *  modules when the display closes, and the exit-time leak check could then not name their
     *  frames, so the suppressions of driver leaks would not match. Without the leak checker it
     *  does nothing. Call it while an OpenGL context exists. */
    static void keepDriverLibrariesLoaded();

    /** Replaces the calls into other managers made around a device change (tests record them);
     *  null restores the game's own. */
    void setGraphicsRebuild(std::unique_ptr<GraphicsRebuild> rebuild);

    /** The engine device (never null while the driver exists). */
    irr::IrrlichtDevice* getDevice() const { return m_device; }
    irr::scene::ISceneManager* getSceneManager() const { return m_scene_manager; }
    irr::gui::IGUIEnvironment* getGUI() const { return m_gui_env; }
    irr::video::IVideoDriver* getVideoDriver() const { return m_video_driver; }
    /** Whether the driver runs GLSL shaders and non-power-of-two textures. */
    bool isGLSL() const { return m_glsl; }
    /** Whether the OpenGL driver rasterizes on the CPU (see TextureFiltering). */
    bool isSoftwareRenderer() const { return m_software_renderer; }
    /** Whether materials may use their shader effects (a user setting and GLSL). */
    bool supportsSplatting() const;

    /** Makes the mouse cursor visible; does nothing when it already is. */
    void showPointer();
    /** Hides the mouse cursor; does nothing when it already is hidden. */
    void hidePointer();
    /** Whether the mouse cursor is currently visible (dialogs save and restore it). */
    bool isPointerShown() const { return m_pointer_shown; }
    /** The cursor position in window pixels. */
    irr::core::vector2d<int> getMouseLocation() const;
    /** The window stays where the system put it. */
    bool moveWindow(int x, int y);
    /** Nothing to store at shut-down. */
    void updateConfigIfRelevant() {}

    // ---- meshes ----

    /** Loads a mesh (a ".b3dz" archive holds it as its first entry) with the game's materials
     *  applied; null when it cannot be loaded. */
    irr::scene::IAnimatedMesh* getAnimatedMesh(const std::string& name);
    /** Frame 0 of the mesh; null, with an error in the log, when it cannot be loaded. */
    irr::scene::IMesh* getMesh(const std::string& name);
    /** Applies the game's materials to every buffer of the mesh. */
    void setAllMaterialFlags(irr::scene::IMesh* mesh) const;
    /** Adds one reference to every texture of every buffer. */
    void grabAllTextures(const irr::scene::IMesh* mesh);
    /** Releases the references `grabAllTextures` added, and removes from the driver each texture
     *  no one else holds. */
    void dropAllTextures(const irr::scene::IMesh* mesh);
    void removeMeshFromCache(irr::scene::IMesh* mesh);
    /** A mesh with one buffer (and, with `create_one_quad`, four vertices at the origin that the
     *  caller places); owned by the caller. */
    irr::scene::SMesh* createQuadMesh(const irr::video::SMaterial* material = nullptr,
                                      bool create_one_quad = false);
    /** A mesh with one textured quad of w × h centred on the origin; owned by the caller. */
    irr::scene::SMesh* createTexturedQuadMesh(const irr::video::SMaterial* material, double w, double h);

    // ---- textures ----

    /** Loads a texture, premultiplying its alpha (PNG only) or dividing by it on request; with
     *  `complain_if_not_found` a missing texture is logged with the texture error message. */
    irr::video::ITexture* getTexture(const std::string& filename, bool is_premul = false,
                                     bool is_prediv = false, bool complain_if_not_found = true);
    /** Loads a texture; a missing one is logged with `error_message` (its "%s" filled with
     *  `detail`). */
    irr::video::ITexture* getTexture(const std::string& filename, const std::string& error_message,
                                     const std::string& detail);
    /** Text literals as error message and detail: without it they would turn into the two
     *  flags of the other overload. */
    irr::video::ITexture* getTexture(const std::string& filename, const char* error_message, const char* detail)
    {
        return getTexture(filename, std::string(error_message ? error_message : ""),
                          std::string(detail ? detail : ""));
    }
    void setTextureErrorMessage(const std::string& error, const std::string& detail = "");
    void unsetTextureErrorMessage();
    const std::string& getTextureErrorMessage() const { return m_texture_error_message; }
    /** A new texture with the colours of `texture` and the red channel of the mask image as
     *  alpha; null when either cannot be read. */
    irr::video::ITexture* applyMask(irr::video::ITexture* texture, const std::string& mask_path);
    void removeTexture(irr::video::ITexture* t);

    /** Multiplies each colour channel of a 32-bit ARGB image by its alpha. False when the image
     *  has another format or cannot be locked. */
    static bool premultiplyAlpha(irr::video::IImage* image);
    /** Divides each colour channel by alpha where alpha is not 0, keeping the low 8 bits. False
     *  when the image has another format or cannot be locked. */
    static bool preDivideAlpha(irr::video::IImage* image);

    // ---- scene nodes (a null parent means the scene root) ----

    irr::scene::IMeshSceneNode* addMesh(irr::scene::IMesh* mesh, irr::scene::ISceneNode* parent = nullptr);
    irr::scene::IAnimatedMeshSceneNode* addAnimatedMesh(irr::scene::IAnimatedMesh* mesh,
                                                        irr::scene::ISceneNode* parent = nullptr);
    irr::scene::ISceneNode* addOctTree(irr::scene::IMesh* mesh);
    irr::scene::ISceneNode* addWaterNode(irr::scene::IMesh* mesh, float wave_height, float wave_speed,
                                         float wave_length);
    irr::scene::IParticleSystemSceneNode* addParticleNode(bool default_emitter = true);
    irr::scene::IBillboardSceneNode* addBillboard(const irr::core::dimension2d<irr::f32> size,
                                                  irr::video::ITexture* texture,
                                                  irr::scene::ISceneNode* parent = nullptr,
                                                  bool alpha_testing = false);
    irr::scene::ISceneNode* addSkyDome(irr::video::ITexture* texture, int hori_res, int vert_res,
                                       float texture_percent, float sphere_percent);
    /** A sky box from the first six textures: top, bottom, left, right, front, back. */
    irr::scene::ISceneNode* addSkyBox(const std::vector<irr::video::ITexture*>& texture);
    /** A coloured sphere (a debugging aid). */
    irr::scene::IMeshSceneNode* addSphere(float radius,
                                          const irr::video::SColor& color = irr::video::SColor(128, 255, 255, 255));
    /** A node that shows the mesh only in the view of `camera`. */
    irr::scene::ISceneNode* addPerCameraMesh(irr::scene::IMesh* mesh, irr::scene::ICameraSceneNode* node,
                                             irr::scene::ISceneNode* parent = nullptr);
    /** A camera at the origin looking along +z; it becomes the active camera. */
    irr::scene::ICameraSceneNode* addCameraSceneNode();
    void removeCameraSceneNode(irr::scene::ICameraSceneNode* camera);
    void removeNode(irr::scene::ISceneNode* node);
    void setAmbientLight(const irr::video::SColor& light);

    // ---- scene nodes of track objects ----

    /** A node that only carries a transform (id -1), under `parent` or the scene root. */
    irr::scene::ISceneNode* addEmptySceneNode(irr::scene::ISceneNode* parent = nullptr);

    // ---- the frame ----

    /** Renders one frame: window events, a pending video-mode change, every camera's view with
     *  the motion blur and the race display's hooks, the GUI, presenting, and a requested
     *  screenshot. dt is the frame time in seconds. */
    void update(float dt);
    /** Resets the motion blur for the race's cameras; called by the world's reset. */
    void reset();
    /** Takes a screenshot at the end of the next race or menu frame. */
    void requestScreenshot() { m_request_screenshot = true; }
    bool isScreenshotRequested() const { return m_request_screenshot; }
    /** Writes the frame just drawn (still in the back buffer) as "<track or menu>-<time>.png"
     *  into the screenshot folder; called by update only. */
    void doScreenShot();
    /** Draws the frame-rate counter (the GUI calls it when the setting is on). */
    void displayFPS();
    /** The counter's text for the measured values, cut to the 63 characters of its buffer. */
    static std::string formatFPSText(int min, int fps, int max, float low, float ktris, float high,
                                     bool artist_mode);
    /** Writes one verbose log line of render statistics (a debugging aid). */
    void printRenderStats();
    /** The motion blur of this device (null before the window opens). */
    PostProcessing* getPostProcessing() const { return m_post_processing; }

private:
    /** Reads the back buffer of the frame being drawn into an image; null when it cannot. */
    irr::video::IImage* readBackBuffer() const;

    /** Closes the current device and lets go of it (and the file manager of its file system). */
    void dropDevice();
    /** The engine defaults every new device gets. */
    void setupDevice();
    /** Loads a ".b3d" model from its bytes under `name`, once its chunks are checked. */
    irr::scene::IAnimatedMesh* loadB3D(const std::vector<irr::c8>& data, const std::string& name);

    /** The engine device; this object holds one engine reference. */
    irr::IrrlichtDevice* m_device = nullptr;
    /** The device's scene manager, GUI environment and video driver (no extra references). */
    irr::scene::ISceneManager* m_scene_manager = nullptr;
    irr::gui::IGUIEnvironment* m_gui_env = nullptr;
    irr::video::IVideoDriver* m_video_driver = nullptr;
    /** Logged before "Texture '...' not found." while it is set. */
    std::string m_texture_error_message;
    /** See getResolutionRequest. */
    int m_resolution_changing = 0;
    std::vector<VideoMode> m_modes;
    bool m_modes_built = false;
    /** The desktop size the first device reported; 0 × 0 when the X server tells none. */
    irr::core::dimension2du m_desktop_size;
    /** Whether the mouse cursor is visible; the engine shows it on a new device. */
    bool m_pointer_shown = true;
    bool m_glsl = false;
    bool m_software_renderer = false;
    std::unique_ptr<GraphicsRebuild> m_rebuild;

    // ---- the frame ----
    /** The motion blur of the current device; this object holds one engine reference. */
    PostProcessing* m_post_processing = nullptr;
    bool m_request_screenshot = false;
};

/** The one graphics driver; created before the file manager and deleted after it. */
extern IrrDriver* irr_driver;
