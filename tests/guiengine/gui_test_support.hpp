// Test helpers of the GUI engine tests: a texture of any size and a driver that records 2-D images.
#pragma once

#include "guiengine/abstract_state_manager.hpp"
#include "support/recording_video_driver.hpp"

#include <irrlicht.h>

#include <vector>

namespace GuiTest
{
using namespace irr;

/** A state manager that only keeps the game state: for tests of the engine without the game's
 *  screens. */
class QuietStateManager : public GUIEngine::AbstractStateManager
{
public:
    void escapePressed() override {}
    void onGameStateChange(GUIEngine::GameState) override {}
    void onStackEmptied() override {}
    void onTopMostScreenChanged() override {}
};

/** A texture that only has a size: enough for the code that cuts and places images. */
class SizedTexture : public video::ITexture
{
public:
    SizedTexture(u32 w, u32 h) : video::ITexture("sized"), m_size(w, h) {}
    void* lock(video::E_TEXTURE_LOCK_MODE = video::ETLM_READ_WRITE, u32 = 0) override { return nullptr; }
    void unlock() override {}
    const core::dimension2du& getOriginalSize() const override { return m_size; }
    const core::dimension2du& getSize() const override { return m_size; }
    video::E_DRIVER_TYPE getDriverType() const override { return video::EDT_NULL; }
    video::ECOLOR_FORMAT getColorFormat() const override { return video::ECF_A8R8G8B8; }
    u32 getPitch() const override { return m_size.Width * 4; }
    void regenerateMipMapLevels(void* = nullptr) override {}

private:
    core::dimension2du m_size;
};

/** Records every 2-D image drawn with a destination rectangle, and every filled rectangle. */
class ImageRecordingDriver : public QuavaroTest::RecordingVideoDriver
{
public:
    struct Image
    {
        const video::ITexture* texture;
        core::rect<s32> dest;
        core::rect<s32> source;
        bool has_colors;
        video::SColor color;
        bool alpha;
    };
    struct Rect
    {
        video::SColor color;
        core::rect<s32> pos;
        /** A clipping rectangle was given. */
        bool clipped = false;
    };
    using QuavaroTest::RecordingVideoDriver::RecordingVideoDriver;
    std::vector<Image> m_images;
    std::vector<Rect> m_rects;

    void draw2DImage(const video::ITexture* texture, const core::rect<s32>& dest,
                     const core::rect<s32>& source, const core::rect<s32>* clip,
                     const video::SColor* const colors, bool alpha) override
    {
        m_images.push_back(
            {texture, dest, source, colors != nullptr, colors ? colors[0] : video::SColor(0), alpha});
        QuavaroTest::RecordingVideoDriver::draw2DImage(texture, dest, source, clip, colors, alpha);
    }
    /** Each image of a batch is recorded as one image, unscaled at its position. */
    void draw2DImageBatch(const video::ITexture* texture, const core::array<core::position2di>& positions,
                          const core::array<core::rect<s32>>& sources, const core::rect<s32>* clip,
                          video::SColor color, bool alpha) override
    {
        for (u32 i = 0; i < positions.size() && i < sources.size(); i++)
            m_images.push_back({texture, core::rect<s32>(positions[i], sources[i].getSize()), sources[i],
                                true, color, alpha});
        QuavaroTest::RecordingVideoDriver::draw2DImageBatch(texture, positions, sources, clip, color, alpha);
    }
    void draw2DRectangle(video::SColor color, const core::rect<s32>& pos,
                         const core::rect<s32>* clip) override
    {
        m_rects.push_back({color, pos, clip != nullptr});
        QuavaroTest::RecordingVideoDriver::draw2DRectangle(color, pos, clip);
    }
};
} // namespace GuiTest
