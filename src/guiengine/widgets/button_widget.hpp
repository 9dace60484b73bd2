// ButtonWidget: a push button with a text caption.
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/**
 * A text button. `add` puts one engine button on the screen; the skin draws it from the widget's
 * focus (a button inside a list's header is drawn as a column header). Its caption is the widget
 * text. Created by the screen reader for "button", by list headers, ribbons and dialogs.
 */
class ButtonWidget : public Widget
{
public:
    ButtonWidget();
    ~ButtonWidget() override = default;

    /** Creates the engine button on the laid-out rectangle, with the reserved id when one was
     *  reserved, else a new focusable id. */
    void add() override;
    /** Room around the caption when the button is sized to fit it. */
    int getWidthNeededAroundLabel() const override { return 35; }
    int getHeightNeededAroundLabel() const override { return 4; }

    /** Changes the caption of an added button (and the widget text). */
    void setLabel(const irr::core::stringw& label);
};
} // namespace GUIEngine
