// BubbleWidget: a framed block of text, shortened with "..." at rest, grown to show it whole when focused.
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/**
 * Word-wrapped text in a box of fixed size. A text too tall for the box is shown shortened with
 * "..." (at the start in right-to-left languages); while player 0 focuses the bubble, the skin
 * grows the box around its centre (`m_expansion` 0 to 1 over 0.1 s, then `updateSize`) until the
 * whole text fits.
 */
class BubbleWidget : public Widget
{
public:
    BubbleWidget();
    ~BubbleWidget() override;

    EventPropagation focused(const int player_id) override;
    void setText(const irr::core::stringw& s) override;
    void setText(const wchar_t* s) override;
    void add() override;

    /** Recomputes the grown size and the shortened text from the text and the element. */
    void replaceText();
    /** Places the element between the rest and the grown size after `m_expansion`. */
    void updateSize();

    const irr::core::rect<irr::s32>& getRestSize() const { return m_rest_size; }
    const irr::core::rect<irr::s32>& getGrownSize() const { return m_grown_size; }
    const irr::core::stringw& getRestText() const { return m_rest_text; }

    /** The rectangle at rest. */
    irr::core::rect<irr::s32> m_rest_size;
    /** The rectangle fully grown. */
    irr::core::rect<irr::s32> m_grown_size;
    /** The text shown at rest (shortened when needed). */
    irr::core::stringw m_rest_text;
    /** 0 at rest, 1 fully grown; driven by the skin. */
    float m_expansion = 0.0f;
};
} // namespace GUIEngine
