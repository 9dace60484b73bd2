// GUIEngine's idle menu frames: a menu whose picture did not change keeps it instead of drawing
// the same frame again (defined in engine.cpp, the focus halos' part in skin.cpp).
#pragma once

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
 *  that way, while each frame shown redraws the whole window, which costs a software renderer
 *  some 25 ms. */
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

/** Starts counting the focus halos of a frame (render calls it before drawing). */
void beginGlowCount();
/** Whether the focus halos the last drawn frame showed would look otherwise after `seconds` more
 *  of frame time: a pulse that would draw the same halo leaves the frame undrawn. */
bool glowChangesAfter(float seconds);

/** Every frame the GUI drew since start-up (menu frames and race frames). */
unsigned long getDrawnFrameCount();
} // namespace GUIEngine
