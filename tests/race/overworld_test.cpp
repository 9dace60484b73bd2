// The story mode's hub on its shipped track: an orb for every shipped challenge within reach of
// the road, locked orbs behind their force fields, fire near an orb, the garage, no end and no
// timer, unlimited nitro, coming back next to the spot the player left from, and in Hebrew the
// title (in display order) and description of the orb the kart stands at aligned to the right, its
// prompt centred along the bottom of the screen.
#include "race_world_env.hpp"

#include "config/player_profile.hpp"
#include "progression/challenge_data.hpp"
#include "progression/grand_prix_data.hpp"
#include "progression/game_slot.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "audio/music_information.hpp"
#include "audio/music_manager.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/scalable_font.hpp"
#include "io/file_manager.hpp"
#include "race/overworld.hpp"
#include "race/tutorial_world.hpp"
#include "states_screens/race_gui_overworld.hpp"
#include "states_screens/state_manager.hpp"
#include "tracks/track.hpp"
#include "support/test_env.hpp"
#include "support/visual_order.hpp"
#include "tinygettext/std_file_system.hpp"
#include "utils/translation.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using RaceWorldEnv::ShippedRace;

namespace
{
/** A box kart that keeps the nitro it is given. */
class NitroBoxKart : public RaceWorldEnv::BoxKart
{
public:
    using BoxKart::BoxKart;
    void setEnergy(float energy) override { m_energy = energy; }
    float getEnergy() const override { return m_energy; }

private:
    float m_energy = 0.0f;
};

/** The hub with box karts (they settle on the road) and the recording display of the race tests
 *  in place of the hub's own (it needs a GUI engine). */
class BoxOverWorld : public OverWorld
{
public:
    AbstractKart* createKart(const std::string& ident, int index, int, int, RaceManager::KartType type) override
    {
        const bool player = type == RaceManager::KT_PLAYER;
        auto* kart = new NitroBoxKart((unsigned int)index, ident, index + 1,
                                      m_track->getStartTransform((unsigned int)index), m_physics);
        kart->setController(new RaceDoubles::TestController(kart, player));
        if (player)
            m_num_players++;
        return kart;
    }
    void createRaceGUI() override { m_race_gui = new RaceWorldEnv::RecordingGUI(); }
};

OverworldChallenge entry(const char* id, float x, float z, bool field, bool locked)
{
    OverworldChallenge c;
    c.m_challenge_id = id;
    c.m_position = irr::core::vector3df(x, 1.0f, z);
    c.m_force_field_set = field;
    c.m_force_field.m_is_locked = locked;
    return c;
}

std::string ids(const std::vector<const OverworldChallenge*>& list)
{
    std::string out;
    for (const OverworldChallenge* c : list)
        out += (out.empty() ? "" : " ") + c->m_challenge_id;
    return out;
}

/** One text a shipped font was asked to draw, and where its first glyph went. */
struct PlacedText
{
    std::wstring text;
    irr::core::recti rect;
    int first_x;
    int width;
};

/** A shipped font that lays its texts out as it would draw them and records where they start,
 *  without drawing them (the window-less device has no glyph pictures). */
class PlacingFont : public irr::gui::ScalableFont
{
public:
    PlacingFont(std::vector<PlacedText>* log, const char* file)
        : ScalableFont(irr_driver->getDevice()->getGUIEnvironment(), file_manager->getFontFile(file)), m_log(log)
    {
    }
    // The right-to-left mode (or its switch for one call) only changes where the glyphs go.
    void draw(const irr::core::stringw& text, const irr::core::rect<irr::s32>& position, irr::video::SColor,
              bool hcenter, bool vcenter, const irr::core::rect<irr::s32>*) override
    {
        const std::vector<GlyphPlacement> glyphs = layoutText(text, position, hcenter, vcenter);
        m_log->push_back({text.c_str(), position, glyphs.empty() ? position.UpperLeftCorner.X : glyphs[0].m_position.X,
                          (int)getDimension(text.c_str()).Width});
    }

private:
    std::vector<PlacedText>* m_log;
};

class OverworldRace : public ShippedRace
{
protected:
    void SetUp() override
    {
        ShippedRace::SetUp();
        race_manager->setWorldFactory(RaceManager::MINOR_MODE_OVERWORLD, [] { return new BoxOverWorld(); });
        m_player = new PlayerProfile(L"Ann");
        UserConfigParams::m_all_players.push_back(m_player);
        grand_prix_manager = new GrandPrixManager();
        testing::internal::CaptureStderr();
        new UnlockManager();
        testing::internal::GetCapturedStderr();
        unlock_manager->setCurrentGameSlotId(m_player->getUniqueId());
        unlock_manager->createSlotsIfNeeded();
    }
    void TearDown() override
    {
        delete World::m_world;
        World::m_world = nullptr;
        delete unlock_manager;
        unlock_manager = nullptr;
        delete grand_prix_manager;
        grand_prix_manager = nullptr;
        // The hub and the tutorial seat the profile as the active player: the seat goes with it.
        StateManager::get()->resetActivePlayers();
        UserConfigParams::m_all_players.deleteAll();
        ShippedRace::TearDown();
    }

    /** Starts the hub as enterOverWorld sets it up, with one player kart. */
    OverWorld* startHub()
    {
        race_manager->setMinorMode(RaceManager::MINOR_MODE_OVERWORLD);
        race_manager->setDifficulty(RaceManager::DIFFICULTY_HARD);
        start("overworld", 1, 1, 1);
        auto* world = dynamic_cast<OverWorld*>(World::m_world);
        if (world)
            for (int i = 0; i < 60; i++)
                World::updateCurrentWorld(1.0f / 60.0f);
        return world;
    }
    static const OverworldChallenge* find(const Track* track, const std::string& id)
    {
        for (const OverworldChallenge& c : track->getChallengeList())
            if (c.m_challenge_id == id)
                return &c;
        return nullptr;
    }
    /** Puts kart 0 at a point (a little above the ground) and lets it settle. */
    static void placeKart(OverWorld* world, const irr::core::vector3df& at)
    {
        btTransform t = world->getKart(0)->getTrans();
        t.setOrigin(btVector3(at.X, at.Y, at.Z));
        world->getKart(0)->setTrans(t);
    }

    PlayerProfile* m_player = nullptr;
};
} // namespace

TEST(OverworldReach, AnEntryIsInReachHorizontallyAndNotBehindALockedField)
{
    const std::vector<OverworldChallenge> list = {
        entry("open", 0, 0, false, false),       entry("locked", 40, 0, true, true),
        entry("unlocked_field", 80, 0, true, false), entry("neighbour", 6, 0, false, false),
    };
    struct Case
    {
        Vec3 kart;
        const char* in_reach;
    };
    const Case cases[] = {
        {Vec3(0, 0, 4.4f), "open"},                      // 19.36 < 20
        {Vec3(-4.5f, 0, 0), ""},                         // 20.25: just out
        {Vec3(0, 30, 0), "open"},                        // height does not count here
        {Vec3(40, 1, 0), ""},                            // behind a field that is up
        {Vec3(80, 1, 1), "unlocked_field"},              // the field is down
        {Vec3(3.0f, 0, 0), "open neighbour"},            // near two: list order
        {Vec3(200, 0, 0), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kart.getX()) + "," + std::to_string(c.kart.getZ()));
        EXPECT_EQ(c.in_reach, ids(OverWorld::challengesInReach(list, c.kart)));
    }
    EXPECT_NEAR(0.0f, OverWorld::headingTowards(Vec3(0, 0, 0), Vec3(0, 5, 10)), 1e-6f);
    EXPECT_NEAR(1.5707963f, OverWorld::headingTowards(Vec3(0, 0, 0), Vec3(10, 0, 0)), 1e-6f);
}

TEST_F(OverworldRace, EveryShippedChallengeHasAnOrbThatTheRoadReaches)
{
    OverWorld* world = startHub();
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    const Track* track = world->getTrack();
    ASSERT_EQ("overworld", track->getIdent());

    std::set<std::string> expected = {"tutorial"};
    for (const auto& entry : unlock_manager->getCurrentGameSlot()->getChallengeState())
        expected.insert(entry.first);
    std::set<std::string> found;
    for (const OverworldChallenge& c : track->getChallengeList())
        found.insert(c.m_challenge_id);
    EXPECT_EQ(expected, found);

    // The start point placed at each orb is within the reach of both the world and the display:
    // a kart coming back there can press fire at once.
    for (const OverworldChallenge& c : track->getChallengeList())
    {
        SCOPED_TRACE(c.m_challenge_id);
        AbstractKart* kart = world->getKart(0);
        placeKart(world, c.m_position);
        const int index = world->getRescuePositionIndex(kart);
        ASSERT_GE(index, 0);
        const Vec3 start(world->getRescueTransform((unsigned int)index).getOrigin());
        EXPECT_TRUE(RaceGUIOverworld::standsAt(start.toIrrVector(), c.m_position));
    }

    // A new player has no points: the challenges that ask for trophies are behind their fields.
    for (const OverworldChallenge& c : track->getChallengeList())
    {
        if (c.m_challenge_id == "tutorial")
            continue;
        SCOPED_TRACE(c.m_challenge_id);
        const ChallengeData* data = unlock_manager->getChallenge(c.m_challenge_id);
        ASSERT_NE(nullptr, data);
        EXPECT_TRUE(c.m_force_field_set);
        EXPECT_EQ(data->getNumTrophies() > 0, c.m_force_field.m_is_locked);
    }
}

TEST_F(OverworldRace, TheHubNeverEndsHasNoTimerAndRefillsTheNitro)
{
    OverWorld* world = startHub();
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    EXPECT_EQ(WorldStatus::PHASE_RACE, world->getPhase()) << "no start sequence";
    EXPECT_FALSE(world->shouldDrawTimer());
    EXPECT_FALSE(world->raceHasLaps());
    EXPECT_FALSE(world->stopsMusicWhenPaused());
    EXPECT_EQ("OVERWORLD", world->getIdent());
    world->getKart(0)->setEnergy(3.0f);
    for (int i = 0; i < 10 * 60; i++)
        World::updateCurrentWorld(1.0f / 60.0f);
    ASSERT_EQ(world, World::m_world) << "the hub ended by itself";
    EXPECT_FALSE(world->isRaceOver());
    EXPECT_FLOAT_EQ(100.0f, world->getKart(0)->getEnergy());
}

TEST_F(OverworldRace, FireStartsTheTutorialAtItsOrbAndNothingFarAway)
{
    OverWorld* world = startHub();
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    const OverworldChallenge* tutorial = find(world->getTrack(), "tutorial");
    ASSERT_NE(nullptr, tutorial);

    // Far from every orb (the kart stands at the grid): nothing.
    world->onFirePressed(nullptr);
    EXPECT_FALSE(world->isExitRaceScheduled());
    EXPECT_FALSE(race_manager->hasOverworldPosition());

    // At an open challenge the spot is kept for the way back (the dialog needs a GUI).
    const OverworldChallenge* open = find(world->getTrack(), "jungle_race");
    ASSERT_NE(nullptr, open);
    placeKart(world, open->m_position - irr::core::vector3df(0, 2.0f, 0));
    world->onFirePressed(nullptr);
    EXPECT_FALSE(world->isExitRaceScheduled());
    ASSERT_TRUE(race_manager->hasOverworldPosition());
    EXPECT_LT((race_manager->getOverworldPosition() - world->getKart(0)->getXYZ()).length(), 1e-3f);

    // A locked challenge does nothing.
    race_manager->clearOverworldPosition();
    const OverworldChallenge* locked = find(world->getTrack(), "emberhold");
    ASSERT_NE(nullptr, locked);
    placeKart(world, locked->m_position - irr::core::vector3df(0, 2.0f, 0));
    world->onFirePressed(nullptr);
    EXPECT_FALSE(race_manager->hasOverworldPosition());

    placeKart(world, tutorial->m_position - irr::core::vector3df(0, 2.0f, 0));
    world->onFirePressed(nullptr);
    EXPECT_TRUE(world->isTutorialRequested());
}

TEST(OverworldClick, AClickFindsTheIconUnderItWithoutAHover)
{
    // Three entries: two whose icons overlap, one apart; the tutorial has no icon.
    const std::vector<OverworldChallenge> list = {
        entry("first", 0, 0, false, false), entry("apart", 200, 0, false, false),
        entry("overlapping", 8, 0, false, false), entry("tutorial", 0, 200, false, false)};
    // The map point of an entry: its x and z, a map of 20 x 20 pixels to the left and lower edge.
    const auto to_map = [](const Vec3& xyz) { return Vec3(xyz.getX() / 2.0f + 20.0f, xyz.getZ() / 2.0f + 20.0f, 0); };
    const int left = 10, bottom = 400, size = 12;
    const auto at = [&](int x, int y, const OverworldChallenge* hovered) {
        const OverworldChallenge* c = OverWorld::challengeAt(list, to_map, left, bottom, size, hovered, x, y);
        return std::string(c ? c->m_challenge_id : "-");
    };
    const auto centre = [&](const OverworldChallenge& c) {
        const Vec3 p = to_map(Vec3(c.m_position));
        return RaceGUIOverworld::iconRect(left, bottom, p.getX(), p.getY(), size, false).getCenter();
    };
    const irr::core::vector2di apart = centre(list[1]);
    const irr::core::recti apart_icon =
        RaceGUIOverworld::iconRect(left, bottom, to_map(Vec3(list[1].m_position)).getX(),
                                   to_map(Vec3(list[1].m_position)).getY(), size, false);
    struct Case
    {
        const char* what;
        int x, y;
        const OverworldChallenge* hovered;
        const char* found;
    };
    const Case cases[] = {
        // No frame has seen the pointer: the click alone finds the icon under it.
        {"centre, nothing hovered", apart.X, apart.Y, nullptr, "apart"},
        {"corner", apart_icon.UpperLeftCorner.X, apart_icon.UpperLeftCorner.Y, nullptr, "apart"},
        // Beside the icon: only the hovered icon, drawn larger, reaches there.
        {"beside", apart_icon.LowerRightCorner.X + 2, apart.Y, nullptr, "-"},
        {"beside, hovered", apart_icon.LowerRightCorner.X + 2, apart.Y, &list[1], "apart"},
        {"beside, another hovered", apart_icon.LowerRightCorner.X + 2, apart.Y, &list[0], "-"},
        // Overlapping icons: the later entry wins, as the display's hover does.
        {"overlap", centre(list[0]).X + 2, centre(list[0]).Y, nullptr, "overlapping"},
        {"tutorial", centre(list[3]).X, centre(list[3]).Y, nullptr, "-"},
        {"off the map", 1000, 5, nullptr, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, at(c.x, c.y, c.hovered)) << c.what;
}

TEST_F(OverworldRace, AClickedChallengeTakesTheKartToItsStartFacingIt)
{
    OverWorld* world = startHub();
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    for (const char* id : {"jungle_race", "meadow_time"})
    {
        SCOPED_TRACE(id);
        const OverworldChallenge* target = find(world->getTrack(), id);
        ASSERT_NE(nullptr, target);
        world->moveKartToChallenge(*target);
        const AbstractKart* kart = world->getKart(0);
        EXPECT_TRUE(RaceGUIOverworld::standsAt(kart->getXYZ().toIrrVector(), target->m_position));
        const Vec3 ahead = kart->getTrans().getBasis() * Vec3(0, 0, 1);
        const Vec3 towards = Vec3(target->m_position) - kart->getXYZ();
        if (towards.getX() * towards.getX() + towards.getZ() * towards.getZ() > 0.25f)
        {
            const float dot = ahead.getX() * towards.getX() + ahead.getZ() * towards.getZ();
            EXPECT_GT(dot, 0.0f) << "the kart looks away from the challenge";
        }
    }
}

TEST_F(OverworldRace, ComingBackStartsAtTheStartNearestToWhereTheKartLeft)
{
    OverWorld* world = startHub();
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    const OverworldChallenge* meadow = find(world->getTrack(), "meadow_time");
    ASSERT_NE(nullptr, meadow);
    placeKart(world, meadow->m_position - irr::core::vector3df(1.0f, 2.0f, 0));
    const Vec3 left_at = world->getKart(0)->getXYZ();

    // Leaving (a challenge starts) keeps the spot.
    race_manager->exitRace(true);
    ASSERT_EQ(nullptr, World::m_world);
    ASSERT_TRUE(race_manager->hasOverworldPosition());
    EXPECT_LT((race_manager->getOverworldPosition() - left_at).length(), 1e-3f);

    world = startHub();
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    world->moveKartNear(race_manager->getOverworldPosition());
    const Vec3 now = world->getKart(0)->getXYZ();
    EXPECT_LT((now - Vec3(meadow->m_position)).length(), 8.0f) << "not back at the orb it left from";
    EXPECT_TRUE(RaceGUIOverworld::standsAt(now.toIrrVector(), meadow->m_position));
}

TEST_F(OverworldRace, InHebrewTheTitleAndDescriptionStandAtTheRightAndThePromptCentredAtTheBottom)
{
    TestEnv::ScopedEnv language("LANGUAGE", std::string("he")), lang("LANG", std::nullopt);
    Translations hebrew(TestEnv::repositoryDataDir() + "/po", std::make_unique<TinyGettextTest::StdFileSystem>());
    // The hub's display on a 1024 x 768 screen with the game's fonts, made in Hebrew (so right to
    // left) and scaled as the game scales them; all put back when the test ends.
    struct Display
    {
        Translations* before = translations;
        std::vector<PlacedText> drawn;
        PlacingFont* normal = nullptr;
        PlacingFont* title = nullptr;
        Display(Translations* language)
        {
            translations = language;
            UserConfigParams::m_width = 1024;
            UserConfigParams::m_height = 768;
            float normal_scale = 0.0f, title_scale = 0.0f;
            GUIEngine::getFontScales(1024, 768, &normal_scale, &title_scale);
            normal = new PlacingFont(&drawn, "QvrFont.xml");
            normal->setScale(normal_scale);
            title = new PlacingFont(&drawn, "title_font.xml");
            title->setFallbackFont(normal, 4.0f, 15);
            title->setScale(title_scale);
            title->setKerningWidth(-18);
            GUIEngine::Private::g_font = normal;
            GUIEngine::Private::g_title_font = title;
            GUIEngine::Private::font_height = (int)normal->getDimension(L"X").Height;
            GUIEngine::Private::title_font_height = (int)title->getDimension(L"X").Height;
        }
        ~Display()
        {
            GUIEngine::Private::g_font = nullptr;
            GUIEngine::Private::g_title_font = nullptr;
            GUIEngine::Private::font_height = 0;
            GUIEngine::Private::title_font_height = 0;
            normal->drop();
            title->drop();
            UserConfigParams::m_width.revertToDefaults();
            UserConfigParams::m_height.revertToDefaults();
            translations = before;
        }
    } display(&hebrew);
    ASSERT_TRUE(translations->isRTLLanguage());
    OverWorld* world = startHub();
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    const std::unique_ptr<RaceGUIOverworld> gui = std::make_unique<RaceGUIOverworld>();

    const ChallengeData* jungle = unlock_manager->getChallenge("jungle_race");
    ASSERT_NE(nullptr, jungle);
    const Track* jungle_track = track_manager->getTrack(jungle->getTrackId());
    ASSERT_NE(nullptr, jungle_track);
    const ChallengeData* cup = unlock_manager->getChallenge("green_cup");
    ASSERT_NE(nullptr, cup);
    const GrandPrixData* cup_gp = grand_prix_manager->getGrandPrix(cup->getGPId());
    ASSERT_NE(nullptr, cup_gp);
    // The names come translated in reading order; the display shows them in display order, once.
    const std::wstring cup_title = TestEnv::visualOrder(cup_gp->getName().c_str());
    ASSERT_NE(cup_title, std::wstring(cup_gp->getName().c_str())) << "a name whose order tells";
    struct Case
    {
        const char* id;
        irr::core::stringw title;
        irr::core::stringw description; // empty: none
        irr::core::stringw prompt;
    };
    const Case cases[] = {
        {"tutorial", _("Tutorial"), L"", _("Press fire to play the tutorial")},
        {"jungle_race", TestEnv::visualOrder(jungle_track->getName().c_str()).c_str(),
         jungle->getChallengeDescription(), _("Press fire to start the challenge")},
        {"green_cup", cup_title.c_str(), cup->getChallengeDescription(),
         _("Press fire to start the challenge")},
    };
    const int w = 1024, h = 768, below_title = 10 + GUIEngine::getTitleFontHeight();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const OverworldChallenge* orb = find(world->getTrack(), c.id);
        ASSERT_NE(nullptr, orb);
        placeKart(world, orb->m_position - irr::core::vector3df(0, 2.0f, 0));
        display.drawn.clear();
        gui->renderGlobal(0.0f);
        // The title in the top left half of the screen; the description below it, to the bottom.
        std::vector<std::pair<const PlacedText*, irr::core::recti>> texts;
        for (const PlacedText& t : display.drawn)
        {
            if (t.text == c.title.c_str())
                texts.push_back({&t, irr::core::recti(15, 10, w / 2 + 15, below_title)});
            else if (!c.description.empty() && t.text == c.description.c_str())
                texts.push_back({&t, irr::core::recti(15, below_title, w / 2 + 15, h)});
        }
        ASSERT_EQ(c.description.empty() ? 1u : 2u, texts.size()) << "the title and the description, each once";
        for (const auto& [t, rect] : texts)
        {
            EXPECT_EQ(rect, t->rect);
            ASSERT_LT(t->width, rect.getWidth() / 2) << "a text short enough to tell the two sides apart";
            // Right to left: the text ends at the rectangle's right edge (give or take the
            // overhang of its first glyph), far from the left edge where a left-to-right text starts.
            EXPECT_NEAR(rect.LowerRightCorner.X - t->width, t->first_x, 4);
        }
        // The prompt, in display order, centred in the two lines along the bottom of the screen.
        ASSERT_NE(c.prompt, irr::core::stringw(translations->fribidize(c.prompt.c_str())))
            << "a prompt whose order tells whether it was put in display order";
        const PlacedText* prompt = nullptr;
        for (const PlacedText& t : display.drawn)
            if (t.text == c.prompt.c_str())
            {
                EXPECT_EQ(nullptr, prompt) << "the prompt is drawn once";
                prompt = &t;
            }
        ASSERT_NE(nullptr, prompt) << "no prompt in display order";
        EXPECT_EQ(irr::core::recti(0, h - 2 * GUIEngine::getFontHeight(), w, h), prompt->rect);
        EXPECT_NEAR((w - prompt->width) / 2, prompt->first_x, 4);
    }
}

TEST_F(OverworldRace, TheGarageLeavesTheHub)
{
    OverWorld* world = startHub();
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    world->scheduleReturnToGarage();
    World::updateCurrentWorld(1.0f / 60.0f);
    EXPECT_EQ(nullptr, World::m_world) << "the hub is left after the frame";
}

TEST_F(OverworldRace, TheHubsMusicPlaysFromItsFirstFrame)
{
    UserConfigParams::m_music = true;
    testing::internal::CaptureStderr();
    music_manager = new MusicManager();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(music_manager->initialized()) << "OpenAL's null device is expected (ALSOFT_DRIVERS=null)";
    // The tracks find their music through the music manager when they are read.
    delete track_manager;
    track_manager = new TrackManager();
    track_manager->loadTrackList();
    race_manager->setMinorMode(RaceManager::MINOR_MODE_OVERWORLD);
    race_manager->setDifficulty(RaceManager::DIFFICULTY_HARD);
    start("overworld", 1, 1, 1);
    auto* world = dynamic_cast<OverWorld*>(World::m_world);
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    World::updateCurrentWorld(1.0f / 60.0f);
    // The hub has no go phase, which is where a race's music starts.
    MusicInformation* music = music_manager->getCurrentMusic();
    ASSERT_NE(nullptr, music) << "the hub chose no music";
    EXPECT_EQ(L"Quavaro Main Theme", std::wstring(music->getTitle().c_str()));
    EXPECT_TRUE(music->isPlaying()) << "the hub is silent";
    // A pause leaves it playing.
    world->schedulePause(WorldStatus::PHASE_IN_GAME_MENU);
    World::updateCurrentWorld(1.0f / 60.0f);
    EXPECT_TRUE(music->isPlaying());

    delete World::m_world;
    World::m_world = nullptr;
    delete music_manager;
    music_manager = nullptr;
}

namespace
{
/** The tutorial with box karts, as the hub's tutorial orb starts it. */
class BoxTutorial : public TutorialWorld
{
public:
    AbstractKart* createKart(const std::string& ident, int index, int, int, RaceManager::KartType type) override
    {
        const bool player = type == RaceManager::KT_PLAYER;
        auto* kart = new RaceWorldEnv::BoxKart((unsigned int)index, ident, index + 1,
                                               m_track->getStartTransform((unsigned int)index), m_physics);
        kart->setController(new RaceDoubles::TestController(kart, player));
        if (player)
            m_num_players++;
        return kart;
    }
    void createRaceGUI() override { m_race_gui = new RaceWorldEnv::RecordingGUI(); }
};
} // namespace

TEST_F(OverworldRace, TheTutorialStartedFromTheHubEndsBackOnTheHubAtItsOrb)
{
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_TUTORIAL, [] { return new BoxTutorial(); });
    OverWorld* world = startHub();
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    const OverworldChallenge* orb = find(world->getTrack(), "tutorial");
    ASSERT_NE(nullptr, orb);
    const irr::core::vector3df orb_at = orb->m_position;
    placeKart(world, orb_at - irr::core::vector3df(0, 2.0f, 0));
    world->onFirePressed(nullptr);
    ASSERT_TRUE(world->isTutorialRequested());

    testing::internal::CaptureStdout();
    World::updateCurrentWorld(1.0f / 60.0f);
    auto* lesson = dynamic_cast<TutorialWorld*>(World::m_world);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, lesson) << race_manager->getStartError();
    EXPECT_TRUE(race_manager->raceWasStartedFromOverworld());
    for (int i = 0; i < 30; i++)
        World::updateCurrentWorld(1.0f / 60.0f);

    // The tutorial's last trigger asks to leave: the player is back on the hub, at the orb.
    testing::internal::CaptureStdout();
    lesson->scheduleExitRace();
    World::updateCurrentWorld(1.0f / 60.0f);
    testing::internal::GetCapturedStdout();
    auto* back = dynamic_cast<OverWorld*>(World::m_world);
    ASSERT_NE(nullptr, back) << "the tutorial did not lead back to the hub";
    EXPECT_TRUE(RaceGUIOverworld::standsAt(back->getKart(0)->getXYZ().toIrrVector(), orb_at))
        << "not back at the tutorial's orb";
}

TEST_F(OverworldRace, LeavingARaceGoesBackToTheHubOnlyWhenItWasStartedThere)
{
    for (bool from_hub : {true, false})
    {
        SCOPED_TRACE(from_hub ? "started from the hub" : "started from the menus");
        race_manager->setMinorMode(RaceManager::MINOR_MODE_NORMAL_RACE);
        race_manager->setNumLocalPlayers(1);
        race_manager->setNumPlayers(1);
        race_manager->setPlayerKart(0, RemoteKartInfo(0, "p0", L"Ann", 0));
        race_manager->setNumKarts(1);
        race_manager->setAIKartList({});
        race_manager->setTrack("jungle");
        race_manager->setNumLaps(1);
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
        race_manager->startNew(from_hub);
        ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
        World::updateCurrentWorld(1.0f / 60.0f);
        World::m_world->scheduleExitRace(); // the pause menu's "exit race"
        testing::internal::CaptureStdout();
        World::updateCurrentWorld(1.0f / 60.0f);
        testing::internal::GetCapturedStdout();
        if (from_hub)
        {
            ASSERT_NE(nullptr, dynamic_cast<OverWorld*>(World::m_world)) << "the race did not lead back to the hub";
            race_manager->exitRace(true);
        }
        else
        {
            EXPECT_EQ(nullptr, World::m_world);
        }
    }
}

TEST_F(OverworldRace, ThePlayerSeatedByTheHubIsNotLeftToTheNextTest)
{
    // Back on the hub after a race started there: the hub seats the current player.
    race_manager->setMinorMode(RaceManager::MINOR_MODE_NORMAL_RACE);
    race_manager->setNumLocalPlayers(1);
    race_manager->setNumPlayers(1);
    race_manager->setPlayerKart(0, RemoteKartInfo(0, "p0", L"Ann", 0));
    race_manager->setNumKarts(1);
    race_manager->setAIKartList({});
    race_manager->setTrack("jungle");
    race_manager->setNumLaps(1);
    race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
    race_manager->startNew(true);
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    World::m_world->scheduleExitRace();
    testing::internal::CaptureStdout();
    World::updateCurrentWorld(1.0f / 60.0f);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, dynamic_cast<OverWorld*>(World::m_world));
    ASSERT_EQ(m_player, StateManager::get()->getActivePlayerProfile(0));

    // The next test in the same process starts with no seat on the deleted profile: the race
    // manager reads the seated player's name when a kart is chosen.
    TearDown();
    EXPECT_EQ(0, StateManager::get()->activePlayerCount());
    SetUp();
    race_manager->setNumLocalPlayers(1);
    testing::internal::CaptureStdout();
    race_manager->setLocalKartInfo(0, "pim");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(irr::core::stringw(), race_manager->getLocalKartInfo(0).getPlayerName());
}
