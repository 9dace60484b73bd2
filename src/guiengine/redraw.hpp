// GUIEngine's idle menu frames: a menu whose picture did not change keeps it instead of drawing
// the same frame again (defined in engine.cpp, the focus halos' part in skin.cpp).
#pragma once

#include <rect.h>

#include <vector>

namespace GUIEngine
{
/** Asks for the next menu frame to be drawn: something on the screen changed or still moves (the
 *  event handler asks it for every input event, the skin for the frame after one in which a bubble
 *  grew or shrank). */
void requestRedraw();

/** The longest time in seconds a menu goes without a drawn frame: a window uncovered by another
 *  one gets its picture back by then. */
constexpr float MAX_UNDRAWN_SECONDS = 0.5f;

/** The shortest time in seconds between two frames of an idle menu that show a focus halo pulsing:
 *  about nine steps a second at the menus' 35 frames a second. A soft halo's pulse looks the same
 *  that way, while each step redraws the halo's area (or the whole window where the menu's picture
 *  cannot be kept, which costs a software renderer some 25 ms). */
constexpr float HALO_STEP_SECONDS = 0.1f;

/**
 * Whether the menu frame of this step must be drawn. An idle menu keeps its last picture: a frame
 * is left undrawn only on a screen known to draw nothing by itself, in the menus, with no dialog,
 * message, text box, per-frame widget or frame-rate counter, when no redraw was asked since the
 * last drawn frame and less than MAX_UNDRAWN_SECONDS passed. Then the screen's per-frame update
 * runs here, and the frame is still drawn when that update changed the widgets, the engine's
 * elements, the focus or the window from the last drawn frame, or when a focus halo would pulse to
 * another size and HALO_STEP_SECONDS passed since the last drawn frame (render then does not update
 * the screen a second time, and its frame time is the time since the last drawn frame, so that the
 * pulse keeps its pace).
 */
bool menuFrameNeedsDrawing(float dt);

/** What an idle menu's frame has to draw. */
enum class MenuFrame
{
    NONE,  ///< nothing: the menu keeps its picture
    PARTS, ///< only some areas changed: a moving text, a pulsing halo
    WHOLE  ///< the whole window
};

/**
 * The decision of menuFrameNeedsDrawing, finer: a frame whose only changes since the last drawn
 * frame are texts that moved or changed (plain static texts without border or background, such as
 * the news line) or focus halos that pulse to another size needs only the areas those can cover;
 * they go to `parts` (window pixels). Anything else that makes the frame drawn needs the whole
 * window. The driver can draw PARTS only over a copy of the last drawn frame; otherwise it draws
 * the whole window.
 */
MenuFrame menuFrameToDraw(float dt, std::vector<irr::core::recti>& parts);

/** Whether the menu frame being drawn (or about to be) is one that may be kept as the menu's
 *  picture: a static screen in the menus, nothing that draws by itself over it. */
bool menuFrameMayBeKept();

/** While a frame is drawn in parts, those parts (what lies outside them is not drawn), else null.
 *  The skin draws its window-sized background only into them. */
const std::vector<irr::core::recti>* getFrameParts();
/** Whether drawing into `area` would change nothing of the frame being drawn in parts, as it lies
 *  outside them all (the drawing can be skipped); false while a whole frame is drawn. */
bool outsideFrameParts(const irr::core::recti& area);
/** Set by the driver around the drawing of a frame in parts. */
void setFrameParts(const std::vector<irr::core::recti>* parts);

/** Every frame drawn in parts since start-up. */
unsigned long getPartFrameCount();

/** Starts counting the focus halos of a frame (render calls it before drawing). */
void beginGlowCount();
/** Whether the focus halos the window shows would look otherwise after `seconds` more of frame
 *  time: a pulse that would draw the same halo leaves the frame undrawn. */
bool glowChangesAfter(float seconds);
/** The frame just drawn showed the focus halos it drew (drawn whole, or with their areas among its
 *  parts). */
void glowShown();
/** Appends the areas the focus halos of the last drawn frame can cover at any size of their
 *  pulse. */
void addGlowAreas(std::vector<irr::core::recti>& areas);

/** Every frame the GUI drew since start-up (menu frames and race frames). */
unsigned long getDrawnFrameCount();
} // namespace GUIEngine
