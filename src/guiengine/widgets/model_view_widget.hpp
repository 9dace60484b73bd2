// ModelViewWidget: a rotating 3-D model (not built yet).
#pragma once

#include "guiengine/widgets/icon_button_widget.hpp"

namespace GUIEngine
{
/** Not built yet: only what the screen-file reader needs to create it. */
class ModelViewWidget : public IconButtonWidget
{
public:
    ModelViewWidget() : IconButtonWidget(SCALE_KEEP_TEXTURE_RATIO, false, false, ICON_PATH_RELATIVE)
    {
        m_type = WT_MODEL_VIEW;
    }
};
} // namespace GUIEngine
