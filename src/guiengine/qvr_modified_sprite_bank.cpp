// QVRModifiedSpriteBank: sprites drawn scaled, rectangles reported scaled, batches drawn unscaled.
#include "guiengine/qvr_modified_sprite_bank.hpp"

namespace irr
{
namespace gui
{
// Takes a counted reference on the environment's driver, but none on the environment itself. With
// a null environment or driver `m_driver` stays null, and both draw methods then return without
// drawing.
QVRModifiedSpriteBank::QVRModifiedSpriteBank(IGUIEnvironment* env) : m_environment(env)
{
    if (m_environment)
    {
        m_driver = m_environment->getVideoDriver();
        if (m_driver)
            m_driver->grab();
    }
}

QVRModifiedSpriteBank::QVRModifiedSpriteBank(IGUIEnvironment* env, video::IVideoDriver* driver)
    : m_environment(env), m_driver(driver)
{
    if (m_driver)
        m_driver->grab();
}

QVRModifiedSpriteBank::~QVRModifiedSpriteBank()
{
    // The textures are released while the bank still holds its reference on the driver.
    clear();
    if (m_driver)
        m_driver->drop();
    m_magic_number = 0xDEADBEEF;
}

// Rebuilds one member array on each call, so the contents a caller got earlier are replaced by the
// next call. `draw2DSprite` and the batch read `m_rectangles`, not this array.
core::array<core::rect<s32>>& QVRModifiedSpriteBank::getPositions()
{
    m_scaled_rects.clear();
    for (u32 i = 0; i < m_rectangles.size(); i++)
    {
        const core::rect<s32>& r = m_rectangles[i];
        // Only the size scales; the upper left corner stays. At scale 1.5 a 33 by 20 rectangle at
        // (10, 20) ends at (59, 50): 49.5 is cut to 49, the same truncation `draw2DSprite`
        // applies, so reported and drawn sizes agree.
        m_scaled_rects.push_back(core::rect<s32>(r.UpperLeftCorner.X, r.UpperLeftCorner.Y,
                                                 r.UpperLeftCorner.X + (s32)(r.getWidth() * m_scale),
                                                 r.UpperLeftCorner.Y + (s32)(r.getHeight() * m_scale)));
    }
    return m_scaled_rects;
}

core::array<SGUISprite>& QVRModifiedSpriteBank::getSprites()
{
    return m_sprites;
}

u32 QVRModifiedSpriteBank::getTextureCount() const
{
    return m_textures.size();
}

video::ITexture* QVRModifiedSpriteBank::getTexture(u32 index) const
{
    // Callers pass valid indices; anything else gets no texture rather than a stray read.
    return index < m_textures.size() ? m_textures[index] : nullptr;
}

// A null texture is stored too and takes up an index.
void QVRModifiedSpriteBank::addTexture(video::ITexture* texture)
{
    if (texture)
        texture->grab();
    m_textures.push_back(texture);
}

void QVRModifiedSpriteBank::setTexture(u32 index, video::ITexture* texture)
{
    // Fills the gap with null slots: setting index 3 in an empty bank leaves 0 to 2 null, and the
    // drawing methods skip those.
    while (index >= m_textures.size())
        m_textures.push_back(nullptr);
    // The new texture is grabbed before the old one is dropped, so setting the texture a slot
    // already holds cannot bring its count to zero in between.
    if (texture)
        texture->grab();
    if (m_textures[index])
        m_textures[index]->drop();
    m_textures[index] = texture;
}

s32 QVRModifiedSpriteBank::addTextureAsSprite(video::ITexture* texture)
{
    if (!texture)
        return -1;
    addTexture(texture);
    // Valid only after `addTexture`, which appends: the new texture is the last one.
    const u32 texture_index = getTextureCount() - 1;
    const u32 rect_index = m_rectangles.size();
    m_rectangles.push_back(
        core::rect<s32>(0, 0, (s32)texture->getOriginalSize().Width, (s32)texture->getOriginalSize().Height));
    SGUISprite sprite;
    // A zero frame time makes `frameAt` answer 0, the only frame this sprite has.
    sprite.frameTime = 0;
    SGUISpriteFrame frame;
    frame.textureNumber = texture_index;
    frame.rectNumber = rect_index;
    sprite.Frames.push_back(frame);
    m_sprites.push_back(sprite);
    return (s32)m_sprites.size() - 1;
}

// Gives back the one reference held for each non-null slot. Indices handed out earlier no longer
// name anything, and new ones start at 0 again.
void QVRModifiedSpriteBank::clear()
{
    for (u32 i = 0; i < m_textures.size(); i++)
    {
        if (m_textures[i])
            m_textures[i]->drop();
    }
    m_textures.clear();
    m_sprites.clear();
    m_rectangles.clear();
}

u32 QVRModifiedSpriteBank::frameAt(const SGUISprite& sprite, u32 starttime, u32 currenttime, bool loop)
{
    const u32 n = sprite.Frames.size();
    // Guards the division by `frameTime`, and `% n` and `n - 1` below against an empty sprite.
    if (sprite.frameTime == 0 || n == 0)
        return 0;
    // The unsigned difference stays right when the time counter wraps past zero between the two
    // times.
    const u32 f = (currenttime - starttime) / sprite.frameTime;
    // With 4 frames of 100 and 950 elapsed, f is 9: looping shows frame 1 (9 % 4), otherwise the
    // last frame, 3, stays.
    return loop ? f % n : (f < n - 1 ? f : n - 1);
}

void QVRModifiedSpriteBank::draw2DSprite(u32 index, const core::position2di& pos, const core::rect<s32>* clip,
                                         const video::SColor& /*color*/, u32 starttime, u32 currenttime,
                                         bool loop, bool center)
{
    // Empty sprites must be turned away here, since `frameAt` gives 0 for them and there is no
    // frame 0 to read.
    if (index >= m_sprites.size() || m_sprites[index].Frames.empty() || !m_driver)
        return;
    const SGUISpriteFrame& frame =
        m_sprites[index].Frames[frameAt(m_sprites[index], starttime, currenttime, loop)];
    video::ITexture* texture = getTexture(frame.textureNumber);
    if (!texture || frame.rectNumber >= m_rectangles.size())
        return;
    const core::rect<s32>& r = m_rectangles[frame.rectNumber];
    const s32 w = (s32)(r.getWidth() * m_scale);
    const s32 h = (s32)(r.getHeight() * m_scale);
    core::rect<s32> dest(pos.X, pos.Y, pos.X + w, pos.Y + h);
    // The far edge uses `w - w / 2` so that odd sizes keep their full extent: a width of 5 runs
    // from X - 2 to X + 3.
    if (center)
        dest = core::rect<s32>(pos.X - w / 2, pos.Y - h / 2, pos.X + w - w / 2, pos.Y + h - h / 2);
    // The source rectangle is passed unscaled; the driver stretches it to `dest`.
    m_driver->draw2DImage(texture, dest, r, clip, nullptr, true);
}

// Sorts the sprites by texture first and draws afterwards, with one driver call per texture.
// Overlapping sprites therefore stack in texture order, and in list order only within one texture.
void QVRModifiedSpriteBank::draw2DSpriteBatch(const core::array<u32>& indices,
                                              const core::array<core::position2di>& pos,
                                              const core::rect<s32>* clip, const video::SColor& color,
                                              u32 starttime, u32 currenttime, bool loop, bool center)
{
    // Surplus entries of the longer array are ignored.
    const u32 count = indices.size() < pos.size() ? indices.size() : pos.size();
    if (m_textures.empty() || !m_driver)
        return;
    struct DrawBatch
    {
        core::array<core::position2di> positions;
        core::array<core::recti> rects;
    };
    core::array<DrawBatch> batches;
    batches.reallocate(m_textures.size());
    for (u32 i = 0; i < m_textures.size(); i++)
    {
        // Batch i belongs to texture i, so a frame's texture number picks its batch directly.
        batches.push_back(DrawBatch());
        batches[i].positions.reallocate(count);
        batches[i].rects.reallocate(count);
    }
    for (u32 i = 0; i < count; i++)
    {
        if (indices[i] >= m_sprites.size() || m_sprites[indices[i]].Frames.empty())
            continue;
        const SGUISprite& sprite = m_sprites[indices[i]];
        const SGUISpriteFrame& frame = sprite.Frames[frameAt(sprite, starttime, currenttime, loop)];
        // Returning here can drop the whole batch because nothing is sent to the driver until this
        // loop has ended.
        if (frame.rectNumber >= m_rectangles.size())
            return; // a broken sprite: nothing of the batch is drawn
        if (frame.textureNumber >= m_textures.size())
            continue;
        const core::rect<s32>& r = m_rectangles[frame.rectNumber];
        core::position2di p = pos[i];
        // Centres by the unscaled size, matching the unscaled drawing: a 33 by 20 sprite moves by
        // (16, 10).
        if (center)
            p -= core::position2di(r.getWidth() / 2, r.getHeight() / 2);
        // Both arrays grow together, so entry k of one always belongs to entry k of the other.
        batches[frame.textureNumber].positions.push_back(p);
        batches[frame.textureNumber].rects.push_back(r);
    }
    for (u32 i = 0; i < batches.size(); i++)
    {
        if (!batches[i].positions.empty() && m_textures[i])
            m_driver->draw2DImageBatch(m_textures[i], batches[i].positions, batches[i].rects, clip, color,
                                       true);
    }
}
} // namespace gui
} // namespace irr
