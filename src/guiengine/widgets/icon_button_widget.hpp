// IconButtonWidget: a button showing an image, with an optional label under or above it.
#pragma once

#include "guiengine/widget.hpp"

#include <string>

namespace GUIEngine
{
/**
 * Shows an image, optionally with a text label under it (or above it, shown only while focused,
 * with the "hover" label location), and can be focused and activated like a button. The widget
 * works out where the image goes and owns the label; the skin draws the image, its focus image and
 * the focus halo from `m_texture`, `m_highlight_texture` and the texture size.
 * Created by the screen reader for "icon-button" and "icon", by ribbons for their items, and is
 * the base of the model view.
 */
class IconButtonWidget : public Widget
{
public:
    /** How the image is fitted into the widget's rectangle. */
    enum ScaleMode
    {
        SCALE_STRETCH = 0,
        SCALE_KEEP_TEXTURE_RATIO = 1,
        SCALE_KEEP_CUSTOM_RATIO = 2
    };
    /** How image paths are resolved. */
    enum IconPathType
    {
        ICON_PATH_ABSOLUTE = 0,
        ICON_PATH_RELATIVE = 1,
        /** Given to `setImage`: keep the current type. As a stored type, no path is resolved. */
        ICON_PATH_NO_CHANGE = 2,
        ICON_PATH_TYPE_NO_CHANGE = ICON_PATH_NO_CHANGE
    };

    IconButtonWidget(ScaleMode scale_mode = SCALE_KEEP_TEXTURE_RATIO, bool tab_stop = true,
                     bool focusable = true, IconPathType path_type = ICON_PATH_RELATIVE);
    ~IconButtonWidget() override = default;

    /** Shows the label of a "hover" icon. */
    EventPropagation focused(const int player_id) override;
    /** Hides the label of a "hover" icon. */
    void unfocused(const int player_id, Widget* new_focus) override;
    /** Loads the image when none is set yet, creates the engine button on the image's rectangle
     *  and the label. */
    void add() override;
    /** Forgets the label, which the engine deleted. */
    void elementRemoved() override;

    /** Shows this texture at once; null shows the help image instead (and logs an error). */
    void setImage(irr::video::ITexture* texture);
    /** Stores the path as `PROP_ICON` and loads it at once by the path type (NO_CHANGE keeps the
     *  stored type); a missing image shows the help image. */
    void setImage(const std::string& path, IconPathType path_type = ICON_PATH_NO_CHANGE);
    /** Changes the text of the label made by `add` (not the widget text); nothing without one. */
    void setLabel(const irr::core::stringw& label);
    /** Width over height of the image in `SCALE_KEEP_CUSTOM_RATIO`. */
    void setCustomAspectRatio(float ratio) { m_custom_aspect_ratio = ratio; }

    irr::video::ITexture* getTexture() const { return m_texture; }
    irr::video::ITexture* getHighlightTexture() const { return m_highlight_texture; }
    /** The image shown while the widget is focused (null: none). */
    void setHighlightTexture(irr::video::ITexture* texture) { m_highlight_texture = texture; }
    /** The label made by `add`, or null; alive only while the widget is shown. */
    irr::gui::IGUIStaticText* getLabel() const { return m_label; }
    ScaleMode getScaleMode() const { return m_scale_mode; }
    bool isTabStop() const { return m_tab_stop; }
    void setTabStop(bool tab_stop) { m_tab_stop = tab_stop; }
    IconPathType getIconPathType() const { return m_icon_path_type; }
    int getTextureWidth() const { return m_texture_w; }
    int getTextureHeight() const { return m_texture_h; }

    /** The rectangle the image takes inside (x, y, w, h) for a texture of tw × th. */
    static irr::core::rect<irr::s32> imageRect(ScaleMode mode, float custom_ratio, int tw, int th, int x, int y,
                                               int w, int h);

protected:
    friend class Skin;
    friend class RibbonWidget;
    friend class DynamicRibbonWidget;

    IconPathType m_icon_path_type;
    irr::gui::IGUIStaticText* m_label = nullptr;
    irr::video::ITexture* m_texture = nullptr;
    irr::video::ITexture* m_highlight_texture = nullptr;
    int m_texture_w = 0;
    int m_texture_h = 0;
    ScaleMode m_scale_mode;
    float m_custom_aspect_ratio = 1.0f;
    bool m_tab_stop;

    /** Records the size of `m_texture`. */
    void recordTextureSize();
    /** The path resolved by the type (empty for NO_CHANGE). */
    static std::string resolvePath(const std::string& path, IconPathType type);
    /** Loads a texture, complaining when it is missing; null without a driver. */
    static irr::video::ITexture* loadTexture(const std::string& path);
    /** The data directory's help image, shown in place of a missing one. */
    static irr::video::ITexture* helpImage();
};
} // namespace GUIEngine
