// QVRModifiedSpriteBank: the engine's sprite bank with a scale factor for sprites drawn singly.
#pragma once

#include <irrlicht.h>

namespace irr
{
namespace gui
{
/**
 * Holds textures, source rectangles and sprites like the engine's own sprite bank, and draws a
 * sprite scaled by `m_scale`; the rectangles it reports are scaled the same way, so that list rows
 * sized from them match the scaled icons. Reference counted: released with drop().
 */
class QVRModifiedSpriteBank : public IGUISpriteBank
{
public:
    explicit QVRModifiedSpriteBank(IGUIEnvironment* env);
    /** Draws through `driver` instead of the environment's (tests record what is drawn). */
    QVRModifiedSpriteBank(IGUIEnvironment* env, video::IVideoDriver* driver);
    ~QVRModifiedSpriteBank() override;

    /** The source rectangles scaled by the factor (rebuilt on every call). */
    core::array<core::rect<s32>>& getPositions() override;
    core::array<SGUISprite>& getSprites() override;
    u32 getTextureCount() const override;
    video::ITexture* getTexture(u32 index) const override;
    void addTexture(video::ITexture* texture) override;
    void setTexture(u32 index, video::ITexture* texture) override;
    /** Adds the texture with one still sprite of its whole size; -1 for a null texture. */
    s32 addTextureAsSprite(video::ITexture* texture) override;
    void clear() override;
    /** Draws one frame of the sprite scaled by the factor; the colour is not used. */
    void draw2DSprite(u32 index, const core::position2di& pos, const core::rect<s32>* clip = nullptr,
                      const video::SColor& color = video::SColor(255, 255, 255, 255), u32 starttime = 0,
                      u32 currenttime = 0, bool loop = true, bool center = false) override;
    /** Draws many sprites unscaled, one batch per texture. */
    void draw2DSpriteBatch(const core::array<u32>& indices, const core::array<core::position2di>& pos,
                           const core::rect<s32>* clip = nullptr,
                           const video::SColor& color = video::SColor(255, 255, 255, 255), u32 starttime = 0,
                           u32 currenttime = 0, bool loop = true, bool center = false) override;

    void setScale(float scale) { m_scale = scale; }
    float getScale() const { return m_scale; }

    /** The frame of `sprite` shown at `currenttime` (sprites without frames give 0). */
    static u32 frameAt(const SGUISprite& sprite, u32 starttime, u32 currenttime, bool loop);

private:
    unsigned int m_magic_number = 0xCAFEC001;
    float m_scale = 1.0f;
    core::array<core::rect<s32>> m_scaled_rects;
    core::array<SGUISprite> m_sprites;
    core::array<core::rect<s32>> m_rectangles;
    core::array<video::ITexture*> m_textures;
    IGUIEnvironment* m_environment;
    video::IVideoDriver* m_driver = nullptr;
};
} // namespace gui
} // namespace irr
