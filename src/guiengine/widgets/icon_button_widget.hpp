// IconButtonWidget: a button showing an image, with an optional label (not built yet).
#pragma once

#include "guiengine/widget.hpp"

namespace GUIEngine
{
/** Not built yet: what the screen-file reader needs to create it, and the image the screens set
 *  (kept, not drawn). */
class IconButtonWidget : public Widget
{
public:
    enum ScaleMode
    {
        SCALE_STRETCH = 0,
        SCALE_KEEP_TEXTURE_RATIO = 1,
        SCALE_KEEP_CUSTOM_RATIO = 2
    };
    enum IconPathType
    {
        ICON_PATH_ABSOLUTE = 0,
        ICON_PATH_RELATIVE = 1,
        ICON_PATH_TYPE_NO_CHANGE = 2
    };

    IconButtonWidget(ScaleMode scale_mode = SCALE_KEEP_TEXTURE_RATIO, bool tab_stop = true,
                     bool focusable = true, IconPathType path_type = ICON_PATH_RELATIVE)
        : Widget(WT_ICON_BUTTON), m_scale_mode(scale_mode), m_tab_stop(tab_stop), m_icon_path_type(path_type)
    {
        m_focusable = focusable;
    }
    ScaleMode getScaleMode() const { return m_scale_mode; }
    bool isTabStop() const { return m_tab_stop; }
    IconPathType getIconPathType() const { return m_icon_path_type; }

    /** Shows the texture (null: the help picture). */
    void setImage(irr::video::ITexture* texture) { m_texture = texture; }
    /** Shows the picture at the path, resolved by the path type (ICON_PATH_TYPE_NO_CHANGE keeps
     *  the type set before). */
    void setImage(const std::string& path, IconPathType type = ICON_PATH_TYPE_NO_CHANGE)
    {
        if (type != ICON_PATH_TYPE_NO_CHANGE)
            m_icon_path_type = type;
        m_properties[PROP_ICON] = path;
        m_texture = nullptr;
    }
    irr::video::ITexture* getTexture() const { return m_texture; }

    /** Width over height of the picture in SCALE_KEEP_CUSTOM_RATIO. */
    float m_custom_aspect_ratio = 1.0f;

private:
    ScaleMode m_scale_mode;
    bool m_tab_stop;
    IconPathType m_icon_path_type;
    irr::video::ITexture* m_texture = nullptr;
};
} // namespace GUIEngine
