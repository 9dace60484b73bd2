// RaceGUIBase: what every display drawn over a race shares: timed messages, the start referee and
// texts, the kart icon column, the mini-map marker texture, the overlays and the lightning flash.
#pragma once

#include "utils/vec3.hpp"

#include <irrlicht.h>

#include <string>
#include <vector>

class AbstractKart;
class Camera;
class Material;
class Referee;
class World;

/**
 * The base of every display drawn over a running race. The world creates its display before the
 * track loads (the track sizes its mini-map with `getMiniMapSize`), calls `init` once the karts
 * exist and `reset` at every (re)start; the graphics driver calls `update`, then per camera
 * `preRenderCallback` and, after every view is drawn, `renderPlayerView`; the GUI calls
 * `renderGlobal` once a frame while no dialog is open.
 *
 * The display owns its start referee and its marker texture. The shared pictures (music notes,
 * plunger face, icon frame, gauges) are looked up by `loadSharedResources`, which the drawing
 * displays call first in their constructors: a display that only collects messages (the tests'
 * doubles, for one) needs none of them.
 */
class RaceGUIBase
{
public:
    /** One message for the players. */
    struct TimedMessage
    {
        irr::core::stringw m_text;
        /** Seconds left; a message posted with a negative time is kept as -1 (one frame). */
        float m_remaining_time;
        irr::video::SColor m_color;
        /** The kart whose viewport shows it; null: every viewport. Not owned. */
        const AbstractKart* m_kart;
        /** Drawn at the top of the viewport in every split-screen layout. */
        bool m_important;
        /** An important message drawn in the title font. */
        bool m_big_font;

        TimedMessage(const irr::core::stringw& text, const AbstractKart* kart, float time,
                     const irr::video::SColor& color, bool important, bool big_font)
            : m_text(text), m_remaining_time(time < 0.0f ? -1.0f : time), m_color(color), m_kart(kart),
              m_important(important), m_big_font(big_font)
        {
        }
    };

    /** The world's texts for one kart of the icon column. */
    struct KartIconDisplayInfo
    {
        irr::core::stringw m_text;
        irr::video::SColor m_color{0};
        irr::core::stringw m_special_title;
        /** Completed laps (ranks distances in lap races); -1 when not relevant. */
        int m_lap = 0;
    };

    RaceGUIBase();
    virtual ~RaceGUIBase();
    RaceGUIBase(const RaceGUIBase&) = delete;
    RaceGUIBase& operator=(const RaceGUIBase&) = delete;

    /** Once a frame after every viewport: runs the lightning flash down. */
    virtual void renderGlobal(float dt);
    /** Once per world after the karts exist: the icon records and the start referee. */
    virtual void init();
    /** At every (re)start: the referee's places in front of the karts, the plunger motion, and no
     *  messages. */
    virtual void reset();
    /** Once per camera after all views are drawn: the lightning flash over its viewport. */
    virtual void renderPlayerView(const Camera* camera, float dt);
    /** Queues a message (a negative time shows it for one frame). */
    virtual void addMessage(const irr::core::stringw& message, const AbstractKart* kart, float time,
                            const irr::video::SColor& color = irr::video::SColor(255, 255, 0, 255),
                            bool important = true, bool big_font = false);
    /** Once a frame before any view: moves the start referee with the race's phase. */
    virtual void update(float dt);
    /** Before a camera's scene: puts the referee in front of that camera's kart. */
    virtual void preRenderCallback(const Camera* camera);
    /** The mini-map's size in pixels (the track renders its map for it); none by default. */
    virtual irr::core::dimension2du getMiniMapSize() const { return irr::core::dimension2du(0, 0); }
    /** Removes every message. */
    virtual void clearAllMessages() { m_messages.clear(); }

    /** Ages the messages by `dt` and removes those that ran out (a derived renderGlobal calls it). */
    void cleanupMessages(float dt);
    /** What every race display draws first in its renderGlobal: the flash and the messages age,
     *  with three local players the quarter no viewport covers turns black (not under a dialog,
     *  which dims the whole screen), and "Ready", "Set", "Go" or the goal text is drawn by phase.
     *  True when the display goes on with its race items (timer, map, icons): it is shown and the
     *  race is between "Go" and the result display. */
    bool renderGlobalStart(float dt);
    /** Draws the messages of one viewport: the unimportant ones stacked upwards from its bottom
     *  (one local player only), the important ones downwards from near its top. */
    void drawAllMessages(const AbstractKart* kart, const irr::core::recti& viewport,
                         const irr::core::vector2df& scaling);

    /** Starts a lightning flash at full strength; it fades over one second of race display. */
    void startLightningFlash() { m_flash_time = 1.0f; }
    /** The rain's name for a flash. */
    void doLightning() { startLightningFlash(); }
    /** What is left of the flash (0 when there is none). */
    float getLightning() const { return m_flash_time; }

    /** Whether the race display is drawn at all (an artists' debug key hides it). */
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    // ---- read access (tests, the derived displays) ----
    const std::vector<TimedMessage>& getMessages() const { return m_messages; }
    const std::vector<KartIconDisplayInfo>& getKartDisplayInfos() const { return m_kart_display_infos; }
    const std::vector<irr::core::position2di>& getPreviousIconPositions() const
    {
        return m_previous_icon_positions;
    }
    Referee* getReferee() const { return m_referee; }
    float getRefereeHeight() const { return m_referee_height; }
    int getPlungerState() const { return m_plunger_state; }
    const irr::core::vector2di& getPlungerOffset() const { return m_plunger_offset; }
    irr::video::ITexture* getMarkerTexture() const { return m_marker; }
    int getMarkerCellSize() const { return m_marker_cell_size; }

    /** The icon sizes of the kart column for a W x H screen, `num_karts` karts and `available`
     *  pixels of height: (player icon, computer icon). A non-positive height or no kart keeps the
     *  smallest size. */
    static irr::core::dimension2di iconSizes(int screen_w, int screen_h, int num_karts, int available);
    /** The fade of the music description at fraction f of its show time: rises over the first
     *  tenth, holds, falls over the last tenth. */
    static float musicFade(float f);
    /** Seconds since the world's clock started, as the music description counts them: the
     *  clock itself, or in follow the leader (whose clock counts down) its start value minus the
     *  clock. 0 without a world. */
    static float musicDescriptionTime(const World* world);
    /** The triangle fan of a regular polygon of n corners, the first pointing up. */
    static void createRegularPolygon(unsigned int n, float radius, const irr::core::vector2df& center,
                                     const irr::video::SColor& color, irr::video::S3DVertex* v,
                                     irr::u16* index);

protected:
    /** Looks up the shared pictures and translates the start texts. A missing "notes.png",
     *  "plungerface.png" or "icons-frame.png" ends the program; a missing gauge picture is only
     *  logged (its pointer stays null). */
    void loadSharedResources();

    // ---- start sequence and overlays ----
    void drawGlobalReadySetGo();
    void drawGlobalGoal();
    /** The music's title, composer and note icon at the bottom of the screen: centred on it, or
     *  (with a span from `span_left` to `span_right`) centred in that span, the texts no wider
     *  than it leaves them. */
    void drawGlobalMusicDescription(int span_left = 0, int span_right = -1);
    void drawPlungerInFace(const Camera* camera, float dt);
    void drawPowerupIcons(const AbstractKart* kart, const irr::core::recti& viewport,
                          const irr::core::vector2df& scaling);

    // ---- kart icon column and markers ----
    void drawGlobalPlayerIcons(int bottom_margin);
    /** Draws one cell per kart (its mini-map icon, else a polygon in its colour) into the marker
     *  texture; `m_marker_cell_size` must be set first. Without a drawing driver nothing is made. */
    void createMarkerTexture();
    /** Refreshes `m_kart_display_infos` from the world (lap races fill texts and laps). */
    void updateKartDisplayInfos();

    /** Draws a centred text in the title font, in white, at the middle of the screen. */
    void drawCentredTitle(const irr::core::stringw& text);

    float m_flash_time = 0.0f;
    std::vector<TimedMessage> m_messages;
    int m_small_line_height = 0;
    int m_line_height = 0;
    Material* m_music_icon = nullptr;
    irr::core::stringw m_text_ready;
    irr::core::stringw m_text_set;
    irr::core::stringw m_text_go;
    irr::core::stringw m_text_goal;
    irr::core::stringw m_text_top;
    std::vector<Vec3> m_referee_positions;
    std::vector<Vec3> m_referee_rotations;
    float m_referee_height = 10.0f;
    Referee* m_referee = nullptr;
    Material* m_plunger_face = nullptr;
    int m_plunger_state = 0;
    float m_plunger_move_time = 0.0f;
    irr::core::vector2di m_plunger_offset{0, 0};
    irr::core::vector2df m_plunger_speed{0.0f, 0.0f};
    int m_marker_cell_size = 0;
    irr::video::ITexture* m_marker = nullptr;
    irr::video::ITexture* m_gauge_empty = nullptr;
    irr::video::ITexture* m_gauge_full = nullptr;
    irr::video::ITexture* m_gauge_full_bright = nullptr;
    irr::video::ITexture* m_gauge_goal = nullptr;
    Material* m_icons_frame = nullptr;
    float m_overlap_distance = 2.0f;
    float m_icon_inertia = 2.0f;
    std::vector<irr::core::position2di> m_previous_icon_positions;
    std::vector<KartIconDisplayInfo> m_kart_display_infos;

private:
    bool m_enabled = true;
};
