// The race display of three and of four players in every shipped language at three window sizes,
// drawn with the game's fonts while the music description shows: every text inside its view (the
// window for the music description), over no other text and no other drawn part (dials, nitro
// gauges, speed bars, mini-map, note icon), and each speed number on its dial's plate. Text sizes
// are measured with the fonts, the plate is read from the dial's picture.
#include "states_screens/race_gui.hpp"

#include "audio/music_information.hpp"
#include "audio/music_manager.hpp"
#include "config/qvr_config.hpp"
#include "guiengine/abstract_state_manager.hpp"
#include "states_screens/race_gui_test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace irr;

namespace
{
/** A kart of the race driving at 28.8 m/s: its speed number reads "288". */
class SpeedKart : public RaceDoubles::PlaceKart
{
public:
    using PlaceKart::PlaceKart;
    float getSpeed() const override { return 28.8f; }
};

/** The bare race with karts that drive. */
class DrivingRace : public RaceDoubles::BareRace
{
public:
    RaceDoubles::PlaceKart* newKart(unsigned int i) override
    {
        return new SpeedKart(i, race_manager->getKartIdent(i), (int)i + 1);
    }
};

/** The bounding box of the opaque part of a picture that holds texel (u, v) (fractions of its
 *  size), in texels; empty when that texel is clear or the picture does not load. */
core::recti opaqueField(video::IVideoDriver* driver, const std::string& file, float u, float v)
{
    video::IImage* image = driver->createImageFromFile(file.c_str());
    if (!image)
        return core::recti();
    const int w = (int)image->getDimension().Width, h = (int)image->getDimension().Height;
    auto opaque = [&](int x, int y) { return image->getPixel((u32)x, (u32)y).getAlpha() > 128; };
    const int x0 = (int)(u * (float)w), y0 = (int)(v * (float)h);
    core::recti box;
    if (opaque(x0, y0))
    {
        std::vector<char> seen(size_t(w) * size_t(h), 0);
        std::vector<std::pair<int, int>> todo{{x0, y0}};
        seen[size_t(y0) * size_t(w) + size_t(x0)] = 1;
        box = core::recti(x0, y0, x0 + 1, y0 + 1);
        while (!todo.empty())
        {
            const auto [x, y] = todo.back();
            todo.pop_back();
            box.addInternalPoint(x + 1, y + 1);
            box.addInternalPoint(x, y);
            const std::pair<int, int> next[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
            for (const auto& [nx, ny] : next)
                if (nx >= 0 && ny >= 0 && nx < w && ny < h && !seen[size_t(ny) * size_t(w) + size_t(nx)] &&
                    opaque(nx, ny))
                {
                    seen[size_t(ny) * size_t(w) + size_t(nx)] = 1;
                    todo.push_back({nx, ny});
                }
        }
    }
    image->drop();
    return box;
}

/** Whether a picture is clear (alpha 128 or less) over a field of texels. */
bool clearOver(video::IVideoDriver* driver, const std::string& file, const core::recti& field)
{
    video::IImage* image = driver->createImageFromFile(file.c_str());
    if (!image)
        return false;
    bool clear = true;
    for (int y = field.UpperLeftCorner.Y; y < field.LowerRightCorner.Y; y++)
        for (int x = field.UpperLeftCorner.X; x < field.LowerRightCorner.X; x++)
            clear = clear && image->getPixel((u32)x, (u32)y).getAlpha() <= 128;
    image->drop();
    return clear;
}

std::string str(const core::recti& r)
{
    return "(" + std::to_string(r.UpperLeftCorner.X) + "," + std::to_string(r.UpperLeftCorner.Y) + ")-(" +
           std::to_string(r.LowerRightCorner.X) + "," + std::to_string(r.LowerRightCorner.Y) + ")";
}

std::string narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? (char)c : '?';
    return out;
}

class RaceGUISplitScreenTexts : public HudTest::GameFontsEnv
{
protected:
    void SetUp() override
    {
        HudTest::Env::SetUp();
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
    }
    void TearDown() override
    {
        endRace();
        delete qvr_config;
        qvr_config = nullptr;
        HudTest::Env::TearDown();
    }
    /** The game's fonts (the normal, small and large ones recording) and a recording driver for a
     *  w x h window; a race of `players` players and the computer karts of six, every kart
     *  driving, while the music description is fully shown; one frame of it drawn. */
    void drawRace(unsigned int w, unsigned int h, int players)
    {
        startGameFonts(w, h, /*large*/ true);

        UserConfigParams::m_music = true;
        music_manager = new MusicManager();
        // The longest title of the shipped music (each has a composer).
        MusicInformation* music = nullptr;
        for (const auto& entry : music_manager->getAllMusic())
            if (!music || entry.second->getTitle().size() > music->getTitle().size())
                music = entry.second;
        ASSERT_NE(nullptr, music);
        ASSERT_FALSE(music->getComposer().empty());
        music_manager->startMusic(music, false);
        m_title = core::stringw(L"\"") + music->getTitle() + L"\"";

        race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE, [] { return new DrivingRace(); });
        RaceDoubles::BareRace* world = startRace(6, players);
        RaceGUI* gui = display(world);
        world->setPhase(WorldStatus::PHASE_MUSIC);
        // Half of the description's show time: fully in place.
        world->setTime((qvr_config->m_music_credit_time - 2.0f) / 2.0f);
        for (int p = 0; p < players; p++)
        {
            const unsigned int id = world->getPlayerKart((unsigned int)p)->getWorldKartId();
            world->setKartPosition(id, (unsigned int)p + 2);
            world->kartInfo(id).m_race_lap = 0;
        }
        drawFrame(gui);
    }
    void endRace()
    {
        endWorld();
        delete music_manager;
        music_manager = nullptr;
        UserConfigParams::m_music.revertToDefaults();
        stopGameFonts();
    }

    core::stringw m_title;
};
} // namespace

TEST_F(RaceGUISplitScreenTexts, EveryTextStaysInItsViewAndOverNothingElseTheSpeedOnItsPlate)
{
    video::IVideoDriver* null_driver = irr_driver->getVideoDriver();
    const std::string dial_file = TestEnv::repositoryDataDir() + "/textures/speedback.png";
    const std::string bar_file = TestEnv::repositoryDataDir() + "/textures/speedfore.png";
    // The dial's plate: the opaque field around the middle of the number's place (65 % across,
    // 44 % down), which the speed bar's picture leaves clear.
    const core::recti plate_texels = opaqueField(null_driver, dial_file, 0.65f, 0.44f);
    ASSERT_GT(plate_texels.getArea(), 100) << "no plate in the dial's picture";
    ASSERT_TRUE(clearOver(null_driver, bar_file, plate_texels)) << "the speed bar's picture covers the plate";
    // The dial's picture's size (the window-less driver's textures have none).
    video::IImage* dial_image = null_driver->createImageFromFile(dial_file.c_str());
    ASSERT_NE(nullptr, dial_image);
    const float tw = (float)dial_image->getDimension().Width, th = (float)dial_image->getDimension().Height;
    dial_image->drop();

    struct Size
    {
        unsigned int w, h;
    };
    for (const int players : {3, 4})
    for (const char* language : {"en", "de", "fr", "he"})
        for (const Size& s : {Size{1920, 1080}, Size{1024, 768}, Size{640, 480}})
        {
            SCOPED_TRACE(std::to_string(players) + " players, " + language + ", " + std::to_string(s.w) + "x" +
                         std::to_string(s.h));
            HudTest::ScopedLanguage in(language);
            ASSERT_NO_FATAL_FAILURE(drawRace(s.w, s.h, players));
            const video::ITexture* dial = texture("speedback.png");
            const video::ITexture* bar = texture("speedfore.png");
            ASSERT_NE(nullptr, dial);
            ASSERT_EQ((size_t)players, Camera::m_all_cameras.size());

            // What else is drawn: every picture and polygon, and the mini-map, which a race
            // without track leaves out: 100 x 100 at 10 from the lower left corner on a screen 480
            // high, growing with the height; with three players at the right edge of the empty
            // quarter.
            struct Part
            {
                core::recti rect;
                const video::ITexture* texture;
            };
            std::vector<Part> parts;
            for (const auto& image : m_driver->m_images)
                parts.push_back({image.dest, image.texture});
            for (const auto& fan : m_driver->m_fans)
            {
                core::recti box((s32)fan.vertices[0].Pos.X, (s32)fan.vertices[0].Pos.Y, (s32)fan.vertices[0].Pos.X,
                                (s32)fan.vertices[0].Pos.Y);
                for (const video::S3DVertex& v : fan.vertices)
                    box.addInternalPoint((s32)std::floor(v.Pos.X), (s32)std::floor(v.Pos.Y)),
                        box.addInternalPoint((s32)std::ceil(v.Pos.X), (s32)std::ceil(v.Pos.Y));
                parts.push_back({box, fan.texture});
            }
            const float scale = (float)s.h / 480.0f;
            const int map = (int)(100.0f * scale), margin = (int)(10.0f * scale);
            const int map_left = players == 3 ? (int)s.w - map : margin;
            parts.push_back(
                {core::recti(map_left, (int)s.h - margin - map, map_left + map, (int)s.h - margin), nullptr});

            std::vector<core::recti> dials;
            for (const Part& p : parts)
                if (p.texture == dial)
                    dials.push_back(p.rect);
            ASSERT_EQ((size_t)players, dials.size()) << "a dial in each view";

            const core::stringw composer = _("by %s", music_manager->getCurrentMusic()->getComposer());
            bool title_seen = false, composer_seen = false;
            int numbers = 0;
            for (size_t i = 0; i < m_lines.size(); i++)
            {
                const HudTest::Line& t = m_lines[i];
                const core::recti& box = t.box;
                SCOPED_TRACE("text \"" + narrow(t.text) + "\" at " + str(box));
                const bool music = t.text == m_title.c_str() || t.text == composer.c_str();
                title_seen = title_seen || t.text == m_title.c_str();
                composer_seen = composer_seen || t.text == composer.c_str();
                // Inside the window; a view's text inside the view that holds its middle.
                EXPECT_TRUE(box.UpperLeftCorner.X >= 0 && box.UpperLeftCorner.Y >= 0 &&
                            box.LowerRightCorner.X <= (int)s.w && box.LowerRightCorner.Y <= (int)s.h)
                    << "outside the window";
                const Camera* view = nullptr;
                for (const Camera* camera : Camera::m_all_cameras)
                    if (camera->getViewport().isPointInside(box.getCenter()))
                        view = camera;
                // With three players the timer and the music description stand in the lower right
                // quarter, which no view holds.
                if (!view)
                {
                    const core::recti empty((int)s.w / 2, (int)s.h / 2, (int)s.w, (int)s.h);
                    EXPECT_TRUE(players == 3 && empty.isRectCollided(box) &&
                                box.UpperLeftCorner.X >= empty.UpperLeftCorner.X &&
                                box.UpperLeftCorner.Y >= empty.UpperLeftCorner.Y)
                        << "in no view and not in the empty quarter";
                }
                const core::recti vp = view ? view->getViewport() : core::recti(0, 0, (int)s.w, (int)s.h);
                if (!music && view)
                {
                    EXPECT_TRUE(box.UpperLeftCorner.X >= vp.UpperLeftCorner.X &&
                                box.UpperLeftCorner.Y >= vp.UpperLeftCorner.Y &&
                                box.LowerRightCorner.X <= vp.LowerRightCorner.X &&
                                box.LowerRightCorner.Y <= vp.LowerRightCorner.Y)
                        << "runs out of its view " << str(vp);
                }

                // Over no other text.
                for (size_t j = i + 1; j < m_lines.size(); j++)
                    EXPECT_FALSE(box.isRectCollided(m_lines[j].box))
                        << "over \"" << narrow(m_lines[j].text) << "\" at " << str(m_lines[j].box);

                // A speed number: on its dial's plate, which covers the gauge under the dial; over
                // no other part.
                const bool number = !t.text.empty() && std::all_of(t.text.begin(), t.text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
                const core::recti* own_dial = nullptr;
                if (number)
                {
                    numbers++;
                    for (const core::recti& d : dials)
                        if (vp.isRectCollided(d) && d.isPointInside(box.getCenter()))
                            own_dial = &d;
                    ASSERT_NE(nullptr, own_dial) << "a speed number away from every dial";
                    const float dw = (float)own_dial->getWidth() / tw, dh = (float)own_dial->getHeight() / th;
                    const core::recti plate(
                        (int)std::ceil((float)own_dial->UpperLeftCorner.X + (float)plate_texels.UpperLeftCorner.X * dw),
                        (int)std::ceil((float)own_dial->UpperLeftCorner.Y + (float)plate_texels.UpperLeftCorner.Y * dh),
                        (int)std::floor((float)own_dial->UpperLeftCorner.X + (float)plate_texels.LowerRightCorner.X * dw),
                        (int)std::floor((float)own_dial->UpperLeftCorner.Y + (float)plate_texels.LowerRightCorner.Y * dh));
                    EXPECT_TRUE(box.UpperLeftCorner.X >= plate.UpperLeftCorner.X &&
                                box.UpperLeftCorner.Y >= plate.UpperLeftCorner.Y &&
                                box.LowerRightCorner.X <= plate.LowerRightCorner.X &&
                                box.LowerRightCorner.Y <= plate.LowerRightCorner.Y)
                        << "off its dial's plate " << str(plate);
                }
                for (const Part& p : parts)
                {
                    // The speedometer's own pictures lie under the plate (the dial is drawn over
                    // the gauge, the bar's picture is clear there).
                    if (own_dial && vp.isRectCollided(p.rect) &&
                        (p.texture == dial || p.texture == bar || p.rect.isRectCollided(*own_dial)))
                        continue;
                    EXPECT_FALSE(box.isRectCollided(p.rect)) << "over a picture at " << str(p.rect);
                }
            }
            EXPECT_TRUE(title_seen) << "no music title";
            EXPECT_TRUE(composer_seen) << "no composer";
            EXPECT_EQ(players, numbers) << "a speed number in each view";
            endRace();
            TearDown();
            SetUp();
        }
}
