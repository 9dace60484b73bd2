// ScalableFont: the game's bitmap font, read from a font description file and drawn at any scale.
#pragma once

#include <irrlicht.h>

#include <map>
#include <string>
#include <vector>

namespace irr
{
namespace gui
{
/**
 * A bitmap font described by an XML font description file in the fonts folder ("QvrFont.xml",
 * "BigDigitFont.xml", "title_font.xml" and the files they include). The file names the glyph
 * textures, maps each character to a rectangle of one texture and gives each glyph its horizontal
 * bearings. The rectangles are kept in an engine sprite bank registered under the file's path; the
 * textures are loaded only when a glyph of them is first drawn.
 *
 * A font can be drawn at any scale, borrows the characters it lacks from a fallback font (drawn in a
 * yellow-to-orange gradient), and can be copied cheaply (`getHollowCopy`) to draw the same glyphs
 * at another scale. Reference counted like every engine object: the creator releases it with drop().
 *
 * A file that cannot be read, names no glyph, does not map the blank, maps a character twice, uses
 * texture numbers that are out of range or not declared, holds values out of range, or includes
 * itself gives an empty font (nothing drawn, nothing measured) and a message on standard error.
 */
class ScalableFont : public IGUIFontBitmap
{
public:
    /** The horizontal metrics of one glyph, in unscaled pixels. */
    struct SFontArea
    {
        s32 underhang = 0; ///< added before the glyph
        s32 overhang = 0;  ///< added after the glyph
        s32 width = 0;     ///< the glyph rectangle's width
        s32 spriteno = 0;  ///< the glyph's sprite in the sprite bank; -1 for none
    };

    /** A texture that the description file declares. */
    struct TextureInfo
    {
        core::stringc m_file_name; ///< full path of the image
        bool m_has_alpha = false;  ///< false: the top left pixel's colour becomes transparent
        float m_scale = 1.0f;      ///< drawing scale of this texture's glyphs
        bool m_exclude_from_max_height = false;
    };

    /** Where the layout pass of `draw` puts one glyph. */
    struct GlyphPlacement
    {
        core::position2di m_position; ///< upper left corner, before the vertical centring in the line
        s32 m_spriteno = -1;          ///< -1: nothing is drawn (invisible character)
        bool m_fallback = false;      ///< the glyph is the fallback font's
    };

    /** Reads the font from the description file at `path` (a full path). */
    ScalableFont(IGUIEnvironment* env, const std::string& path);
    ~ScalableFont() override;

    /** Reads the description into the font; false only when the font has no sprite bank. */
    bool load(io::IXMLReader* xml);

    // ---- the engine's font interface ----
    void draw(const core::stringw& text, const core::rect<s32>& position, video::SColor color,
              bool hcenter = false, bool vcenter = false, const core::rect<s32>* clip = nullptr) override;
    core::dimension2d<u32> getDimension(const wchar_t* text) const override;
    s32 getCharacterFromPos(const wchar_t* text, s32 pixel_x) const override;
    EGUI_FONT_TYPE getType() const override { return EGFT_BITMAP; }
    void setKerningWidth(s32 kerning) override { m_global_kerning_width = kerning; }
    void setKerningHeight(s32 kerning) override { m_global_kerning_height = kerning; }
    s32 getKerningWidth(const wchar_t* this_letter = nullptr,
                        const wchar_t* previous_letter = nullptr) const override;
    s32 getKerningHeight() const override { return m_global_kerning_height; }
    void setInvisibleCharacters(const wchar_t* s) override;
    IGUISpriteBank* getSpriteBank() const override { return m_sprite_bank; }
    u32 getSpriteNoFromChar(const wchar_t* c) const override;
    /** `draw`, with right-to-left alignment switched off for this call when `ignore_rtl` is set. */
    virtual void draw(const core::stringw& text, const core::rect<s32>& position, video::SColor color,
                      bool hcenter, bool vcenter, const core::rect<s32>* clip, bool ignore_rtl);

    // ---- look-up ----
    /** Index of the area that draws `c`: in this font, or (when `fallback` is given and this font
     *  lacks `c`) in the fallback font, which `*fallback` then says. */
    s32 getAreaIDFromCharacter(wchar_t c, bool* fallback) const;
    /** The area itself, with the common digit width when mono-space digits are on. An area with
     *  sprite -1 and no width when the font has no glyphs. */
    SFontArea getAreaFromCharacter(wchar_t c, bool* fallback) const;
    /** A glyph's advance without its underhang, in scaled pixels. */
    s32 getCharWidth(const SFontArea& area, bool fallback) const;
    /** The layout pass of `draw`: where each glyph of the text goes. */
    std::vector<GlyphPlacement> layoutText(const core::stringw& text, const core::rect<s32>& position,
                                           bool hcenter, bool vcenter) const;

    /** Loads texture `texture` into the sprite bank (done by `draw` when first needed). */
    void lazyLoadTexture(s32 texture);
    /** A new font (the caller drops it) sharing this one's glyphs, sprite bank and textures. */
    ScalableFont* getHollowCopy() const;

    // ---- settings ----
    void setScale(float scale) { m_scale = scale; }
    float getScale() const { return m_scale; }
    void setShadow(const video::SColor& color);
    void disableShadow() { m_shadow = false; }
    /** Takes right-to-left alignment from the current language. */
    void updateRTL();
    void setMonospaceDigits(bool mono) { m_mono_space_digits = mono; }
    bool getMonospaceDigits() const { return m_mono_space_digits; }
    void setTabStop(float tab_stop) { m_tab_stop = tab_stop; }
    void setBlackBorder(bool border) { m_black_border = border; }
    /** Characters this font lacks are drawn with `font`'s glyphs, `scale` times larger and
     *  `kerning_width` unscaled pixels further apart. The fallback font is not owned. */
    void setFallbackFont(ScalableFont* font, float scale, s32 kerning_width);

    // ---- read access ----
    const std::vector<SFontArea>& getAreas() const { return m_areas; }
    const std::map<s32, TextureInfo>& getTextureFiles() const { return m_texture_files; }
    /** The line height before the font's scale. */
    s32 getMaxHeight() const { return m_max_height; }
    bool isHollowCopy() const { return m_is_hollow_copy; }

    /** Reads a glyph rectangle "x1,y1,x2,y2" (numbers of digits, separated by blanks or commas);
     *  reading stops where a separator or a number is missing, and what is not read is 0. Sets
     *  `*too_large` (when given) when a number exceeds the largest texture size. */
    static core::rect<s32> parseRectangle(const wchar_t* text, bool* too_large = nullptr);

private:
    struct HollowCopyTag
    {
    };
    ScalableFont(const ScalableFont& source, HollowCopyTag);

    static constexpr wchar_t FAST_MAP_SIZE = 0x600;

    void doReadXmlFile(io::IXMLReader* xml);
    /** Index of `c`'s area in this font alone, or -1. */
    s32 findCharacter(wchar_t c) const;
    void setMaxHeight();
    void fail(const std::string& reason);
    /** The scale of the texture that draws the sprite (1 when unknown). */
    float textureScaleOfSprite(s32 spriteno) const;
    s32 lineHeight() const { return (s32)(m_max_height * m_scale); }

    float m_scale = 1.0f;
    bool m_shadow = false;
    bool m_mono_space_digits = false;
    video::SColor m_shadow_color;
    std::map<s32, TextureInfo> m_texture_files;
    bool m_is_hollow_copy = false;
    bool m_rtl = false;
    float m_tab_stop = 0.5f;
    bool m_black_border = false;
    ScalableFont* m_fallback_font = nullptr;
    float m_fallback_font_scale = 1.0f;
    s32 m_fallback_kerning_width = 0;
    std::vector<SFontArea> m_areas;
    SFontArea m_mono_space_area;
    std::map<wchar_t, s32> m_character_map;
    /** The same map as a table for the characters below FAST_MAP_SIZE (every script the game
     *  ships), -1 where unmapped: measuring looks up every character of every text each frame. */
    std::vector<s32> m_fast_character_map;
    /** The texture scale of each sprite of this font's bank, by sprite number. */
    std::vector<float> m_sprite_texture_scale;
    video::IVideoDriver* m_video_driver = nullptr;
    IGUISpriteBank* m_sprite_bank = nullptr;
    IGUIEnvironment* m_environment = nullptr;
    s32 m_wrong_character = 0;
    s32 m_max_height = 0;
    s32 m_global_kerning_width = 0;
    s32 m_global_kerning_height = 0;
    core::stringw m_invisible;

    // Loading only.
    std::string m_path;
    /** The description files being read, outermost first (to refuse include cycles). */
    std::vector<std::string> m_open_files;
    /** The first reason why the description is refused; empty while it is fine. */
    std::string m_load_error;
    /** Textures that could not be loaded: not tried again on every frame. */
    std::vector<s32> m_failed_textures;
};
} // namespace gui
} // namespace irr
