// The reward and grand-prix ending scenes on the null device: where their nodes stand at fixed
// times, which screen "continue" leads to, and that leaving a scene leaves no node behind.
#include "states_screens/feature_unlocked.hpp"
#include "states_screens/grand_prix_lose.hpp"
#include "states_screens/grand_prix_win.hpp"

#include "guiengine/abstract_top_level_container.hpp"
#include "guiengine/layout_manager.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "progression/challenge.hpp"
#include "progression/challenge_data.hpp"
#include "progression/game_slot.hpp"
#include "progression/grand_prix_manager.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "tracks/track_manager.hpp"

#include "menu_env.hpp"
#include "support/shipped_karts.hpp"
#include "support/shipped_screen_file.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace irr;

namespace
{
/** The menus over the shipped data as the game has them when a race ends: materials, game
 *  constants, karts, tracks, grand prix and the challenges, the current player "Ann" on the
 *  main menu. */
class UnlockScenes : public MenuTest::MenuFixture
{
protected:
    // Brings the managers up in the order their data depends on each other: tracks are loaded
    // before the grand prix manager and the second unlock manager are created, and the main menu
    // is opened last, when a player and a game slot exist. TearDown releases the managers created
    // here in the opposite order.
    void SetUp() override
    {
        MenuFixture::SetUp();
        file_manager->reInit();
        material_manager = new MaterialManager();
        // The helper is held in an optional so that it is built here, after the base fixture is
        // ready, and destroyed at a chosen point in TearDown. A plain member would be built before
        // SetUp runs and would outlive TearDown.
        m_karts.emplace();
        track_manager = new TrackManager();
        track_manager->loadTrackList();
        grand_prix_manager = new GrandPrixManager();
        // The fixture's unlock manager read the challenges before the tracks were known.
        delete unlock_manager;
        // Whatever the constructor prints to stderr is captured and dropped, so it neither
        // clutters the test log nor is checked.
        testing::internal::CaptureStderr();
        unlock_manager = new UnlockManager();
        testing::internal::GetCapturedStderr();
        PlayerProfile* ann = addProfile(L"Ann");
        // The slot is chosen by Ann's unique id, so slot() reads and changes the progress of the
        // player who was just added.
        unlock_manager->setCurrentGameSlotId(ann->getUniqueId());
        unlock_manager->createSlotsIfNeeded();
        StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
    }
    // The menus go first and the base fixture last. Each global is set to null after its delete,
    // so code that runs later in the teardown cannot reach a freed manager through it.
    void TearDown() override
    {
        // Leaving the menus tears the shown scene down while the managers still exist.
        GUIEngine::cleanUp();
        delete grand_prix_manager;
        grand_prix_manager = nullptr;
        delete track_manager;
        track_manager = nullptr;
        m_karts.reset();
        delete material_manager;
        material_manager = nullptr;
        MenuFixture::TearDown();
    }

    GameSlot* slot() { return unlock_manager->getCurrentGameSlot(); }

    /** Marks one challenge with rewards as just completed, as the end of its race does. */
    void completeAChallenge()
    {
        // Looks for the first challenge that still has at least one locked feature. Challenges
        // whose features are all unlocked are skipped, so a second call in the same test moves on
        // to another challenge instead of repeating the one already completed.
        for (const auto& entry : slot()->getChallengeState())
        {
            bool locked = false;
            for (const ChallengeData::UnlockableFeature& f : entry.second->getData()->getFeatures())
                locked |= slot()->isLocked(f.m_name);
            if (!locked)
                continue;
            slot()->unlockFeature(entry.second.get(), RaceManager::DIFFICULTY_EASY, false);
            break;
        }
        // A fatal assertion in a helper returns from the helper alone. The calling test is marked
        // as failed but carries on with its next statement.
        ASSERT_FALSE(slot()->getRecentlyUnlocked().empty());
    }

    /** The first two shipped karts. */
    std::vector<std::string> twoKarts() const
    {
        // The result is shorter than two when fewer karts are loaded, which is why the tests
        // assert the size before they index it.
        std::vector<std::string> out;
        for (unsigned int i = 0; i < kart_properties_manager->getNumberOfKarts() && out.size() < 2; i++)
            out.push_back(kart_properties_manager->getKartById(i)->getIdent());
        return out;
    }

    static scene::ISceneNode* root() { return irr_driver->getSceneManager()->getRootSceneNode(); }

    /** Steps a scene's update in 1/20 s frames up to the time `until` (seconds). */
    template <typename S> static void runUntil(S* screen, float& clock, float until)
    {
        // The clock belongs to the caller and is advanced by reference, so successive calls
        // continue one timeline, and a call with a time already reached does nothing. The small
        // tolerance absorbs rounding in the summed steps: without it, ten steps towards 0.5 s
        // could end one frame short if the sum came out slightly above 0.5.
        const float dt = 0.05f;
        while (clock + dt <= until + 1e-4f)
        {
            screen->onUpdate(dt);
            clock += dt;
        }
    }

    std::optional<TestEnv::ShippedKarts> m_karts;
};

void expectNear(const core::vector3df& expected, const core::vector3df& actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.X, actual.X, tolerance) << what;
    EXPECT_NEAR(expected.Y, actual.Y, tolerance) << what;
    EXPECT_NEAR(expected.Z, actual.Z, tolerance) << what;
}
/** A screen of a given size to lay a screen file out on. */
class ScreenArea : public GUIEngine::AbstractTopLevelContainer
{
public:
    ScreenArea(int w, int h) : m_w(w), m_h(h) {}
    int getWidth() override { return m_w; }
    int getHeight() override { return m_h; }

private:
    int m_w, m_h;
};

/** Grows `box` by the world boxes of the meshes in `node` and below it. */
void addMeshBoxes(scene::ISceneNode* node, core::aabbox3df* box, bool* empty)
{
    // Only visible mesh nodes contribute a box, but the children are visited in either case, so a
    // mesh below a plain grouping node still counts. The `empty` flag is needed because a
    // default-constructed box spans -1 to 1 on each axis: merging into it would stretch the result
    // to the world origin, so the first mesh replaces it instead.
    const scene::ESCENE_NODE_TYPE type = node->getType();
    if (node->isVisible() && (type == scene::ESNT_MESH || type == scene::ESNT_ANIMATED_MESH))
    {
        const core::aabbox3df b = node->getTransformedBoundingBox();
        if (*empty)
            *box = b;
        else
            box->addInternalBox(b);
        *empty = false;
    }
    for (scene::ISceneNode* child : node->getChildren())
        addMeshBoxes(child, box, empty);
}

/** The part of a w x h screen that the meshes of `node` cover, seen through `camera` (the
 *  smallest rectangle around the projected corners of their world box). */
core::recti onScreen(const scene::ICameraSceneNode* camera, scene::ISceneNode* node, int w, int h)
{
    core::aabbox3df box;
    bool empty = true;
    // The world boxes are computed from cached absolute transformations, which setting a position
    // does not refresh by itself. The node is updated before its children because a child's
    // transformation is built from its parent's.
    node->updateAbsolutePosition();
    for (scene::ISceneNode* child : node->getChildren())
        child->updateAbsolutePosition();
    addMeshBoxes(node, &box, &empty);
    core::matrix4 projection, view;
    // The aspect ratio comes from the w and h passed in, not from the device's window, so one
    // scene can be measured for several screen sizes without being rebuilt.
    projection.buildProjectionMatrixPerspectiveFovLH(camera->getFOV(), (float)w / (float)h, camera->getNearValue(),
                                                     camera->getFarValue());
    view.buildCameraLookAtMatrixLH(camera->getAbsolutePosition(), camera->getTarget(), camera->getUpVector());
    // With this order a point is transformed by the view first and by the projection second.
    const core::matrix4 m = projection * view;
    core::vector3df corners[8];
    box.getEdges(corners);
    // Starts inside out, with the left edge at w and the right edge at 0, so that the first corner
    // already pulls the sides into place. The result is not clipped to the screen: a corner above
    // the picture gives a negative top, and the podium test relies on that.
    core::recti r(w, h, 0, 0);
    for (const core::vector3df& c : corners)
    {
        // Multiplying leaves the depth in p[3], and dividing by it gives coordinates from -1 to 1
        // across the picture. This holds for corners in front of the camera, where p[3] is
        // positive. On a 640 x 480 screen the point (0, 0) becomes pixel (320, 240). The y axis is
        // flipped because pixel rows count downwards, so y = 1 becomes row 0.
        f32 p[4] = {c.X, c.Y, c.Z, 1.0f};
        m.multiplyWith1x4Matrix(p);
        const int x = (int)std::lround((p[0] / p[3] + 1.0f) * 0.5f * (float)w);
        const int y = (int)std::lround((1.0f - p[1] / p[3]) * 0.5f * (float)h);
        r.UpperLeftCorner.X = std::min(r.UpperLeftCorner.X, x);
        r.UpperLeftCorner.Y = std::min(r.UpperLeftCorner.Y, y);
        r.LowerRightCorner.X = std::max(r.LowerRightCorner.X, x);
        r.LowerRightCorner.Y = std::max(r.LowerRightCorner.Y, y);
    }
    return r;
}

std::string describe(const core::recti& r)
{
    return "(" + std::to_string(r.UpperLeftCorner.X) + ", " + std::to_string(r.UpperLeftCorner.Y) + ")-(" +
           std::to_string(r.LowerRightCorner.X) + ", " + std::to_string(r.LowerRightCorner.Y) + ")";
}
} // namespace

TEST_F(UnlockScenes, ThePodiumKartsStayClearOfTheContinueButton)
{
    const std::vector<std::string> karts = twoKarts();
    ASSERT_EQ(2u, karts.size());
    GrandPrixWin* win = GrandPrixWin::getInstance();
    StateManager::get()->pushScreen(win);
    const std::string idents[3] = {karts[0], karts[1], karts[0]};
    // The karts are handed over after the screen is pushed, whereas the tests of the reward scene
    // add their rewards before the push. Two different karts are enough for three places, so the
    // first one is used twice.
    win->setKarts(idents);
    for (int i = 0; i < 3; i++)
        ASSERT_NE(nullptr, win->getKartNode(i));
    // Long enough for the karts to arrive, turn and rise and for the camera to come to rest.
    float clock = 0.0f;
    runUntil(win, clock, 30.0f);

    PtrVector<GUIEngine::Widget> widgets;
    // The layout is done on the test's own widgets, parsed once from the screen file, and not on
    // those of the shown screen. Each pass of the loop recalculates their positions for another
    // size, covering the aspect ratios 4:3 and 16:9, and deleteAll frees them at the end.
    ShippedScreenFile::parse(irr_driver->getDevice(), "grand_prix_win.qvrgui", widgets);
    for (const core::dimension2di size : {core::dimension2di(640, 480), core::dimension2di(1024, 768),
                                          core::dimension2di(1920, 1080)})
    {
        SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
        ScreenArea screen(size.Width, size.Height);
        GUIEngine::LayoutManager::calculateLayout(widgets, &screen);
        GUIEngine::Widget* button = ShippedScreenFile::find(widgets, "continue");
        ASSERT_NE(nullptr, button);
        // Widgets store a position and a size, while the collision check needs two opposite
        // corners.
        const core::recti button_rect(button->m_x, button->m_y, button->m_x + button->m_w, button->m_y + button->m_h);
        for (int i = 0; i < 3; i++)
        {
            const core::recti kart = onScreen(win->getCamera(), win->getKartNode(i), size.Width, size.Height);
            SCOPED_TRACE("kart " + std::to_string(i) + " at " + describe(kart) + ", button at " + describe(button_rect));
            EXPECT_GT(kart.getWidth(), 0);
            EXPECT_GE(kart.UpperLeftCorner.Y, 0) << "the kart stands inside the picture";
            EXPECT_FALSE(kart.isRectCollided(button_rect)) << "the button covers the kart";
        }
    }
    widgets.deleteAll();
}

TEST_F(UnlockScenes, TheChestOpensBetweenOneAndThreeSecondsAndTheTrophyRisesStraightUp)
{
    FeatureUnlockedCutScene* scene = FeatureUnlockedCutScene::getInstance();
    scene->addTrophy(RaceManager::DIFFICULTY_EASY);
    ASSERT_EQ(1u, scene->getContents().size());
    // The two searches signal "not found" differently: the engine's wide string returns -1, the
    // standard string returns npos. Each check has to compare with the value of its own type.
    EXPECT_NE(-1, scene->getContents()[0]->m_message.find(L"8 points")) << "the easy trophy is worth 8";
    EXPECT_NE(std::string::npos, scene->getContents()[0]->m_model_file.find("trophy_bronze.b3d"));
    StateManager::get()->pushScreen(scene);

    ASSERT_NE(nullptr, scene->getChestNode());
    ASSERT_NE(nullptr, scene->getChestNode()->getMesh()) << "the chest model loads";
    // The entry exists as soon as the reward is added, but its node is looked at only after the
    // push, when the scene has been built.
    ASSERT_NE(nullptr, scene->getContents()[0]->m_node) << "the trophy model loads";
    ASSERT_NE(nullptr, scene->getSkyNode()) << "the sky box textures load";
    const float last = (float)scene->getChestNode()->getEndFrame();
    ASSERT_GT(last, 1.0f) << "the chest is animated";

    struct Moment
    {
        float t;
        float chest_frame;   // in units of the last frame
        float chest_heading; // degrees
        float reward_y;
    };
    const float PI = 3.14159265f;
    // The expected values follow from the time within each phase. At 0.5 s the lid is still shut
    // and the heading is 80 + 80 * sin(45 degrees), about 136.6. At 2 s the lid is halfway through
    // its opening from 1 s to 3 s. The reward's height counts from 3 s: at 5 s it is 30 * sin(43.2
    // degrees), about 20.5, and at 7.15 s the sine is almost at its peak, so the height is
    // practically 30.
    const Moment moments[] = {
        {0.5f, 0.0f, 80.0f + 80.0f * std::sin(0.25f * PI), 0.0f},
        {2.0f, 0.5f, 160.0f, 0.0f},
        {5.0f, 1.0f, 160.0f, 30.0f * std::sin(2.0f * 1.2f * PI / 10.0f)},
        {7.15f, 1.0f, 160.0f, 30.0f * std::sin(4.15f * 1.2f * PI / 10.0f)},
    };
    float clock = 0.0f;
    for (const Moment& m : moments)
    {
        runUntil(scene, clock, m.t);
        SCOPED_TRACE("t = " + std::to_string(m.t));
        // Fully open is taken as one frame before the end frame, hence the factor last - 1. The
        // tolerance of 5 percent of the animation leaves room for the frame steps.
        EXPECT_NEAR(m.chest_frame * (last - 1.0f), scene->getChestNode()->getFrameNr(), 0.05f * last);
        EXPECT_NEAR(m.chest_heading, scene->getChestNode()->getRotation().Y, 0.5f);
        const core::vector3df reward = scene->getContents()[0]->m_node->getPosition();
        EXPECT_NEAR(m.reward_y, reward.Y, 0.2f);
        EXPECT_FLOAT_EQ(0.0f, reward.X) << "a single reward does not drift sideways";
        // The camera keeps the reward in view.
        expectNear(reward + core::vector3df(0.0f, 10.0f, 0.0f), scene->getCamera()->getTarget(), 1e-3f,
                   "camera target");
    }
    EXPECT_GT(scene->getCamera()->getPosition().Y, 30.0f) << "the camera pulls back after 3 s";
}

TEST_F(UnlockScenes, RewardsSpreadToBothSidesAndPicturesTakeTurns)
{
    FeatureUnlockedCutScene* scene = FeatureUnlockedCutScene::getInstance();
    scene->addTrophy(RaceManager::DIFFICULTY_HARD);
    // Null pictures are shown as the help picture (with a warning), never as nothing.
    testing::internal::CaptureStderr();
    scene->addUnlockedPicture(nullptr, 4.0f, 3.0f, L"one");
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, warning.find("unlockable has no picture : one"));
    video::ITexture* a = irr_driver->getTexture(TestEnv::repositoryDataDir() + "/textures/cup_gold.png");
    video::ITexture* b = irr_driver->getTexture(TestEnv::repositoryDataDir() + "/textures/cup_silver.png");
    video::ITexture* c = irr_driver->getTexture(TestEnv::repositoryDataDir() + "/textures/cup_bronze.png");
    ASSERT_TRUE(a && b && c);
    scene->addUnlockedPictures({a, b, c}, 4.0f, 3.0f, L"three");
    // The count below shows that this call has no effect: the hard trophy, the replaced null
    // picture and the set of three make entries 0, 1 and 2. The checks further down depend on
    // these positions.
    scene->addTrophy(RaceManager::DIFFICULTY_BEST); // adds nothing
    ASSERT_EQ(3u, scene->getContents().size());
    StateManager::get()->pushScreen(scene);
    for (const auto& thing : scene->getContents())
        ASSERT_NE(nullptr, thing->m_node);

    // Entry 2 is the set of three pictures. The picture on show is read from the first texture of
    // the node's material, and it is read anew on each call because the scene changes it over
    // time.
    auto shown = [&]() {
        auto* node = static_cast<scene::IMeshSceneNode*>(scene->getContents()[2]->m_node);
        return node->getMesh()->getMeshBuffer(0)->getMaterial().getTexture(0);
    };
    float clock = 0.0f;
    // The samples lie 1.2 s apart and each expects the next picture. The fourth, at 3.7 s, expects
    // the first picture again, which proves that the sequence wraps around.
    const struct
    {
        float t;
        video::ITexture* picture;
    } turns[] = {{0.1f, a}, {1.3f, b}, {2.5f, c}, {3.7f, a}};
    for (const auto& turn : turns)
    {
        runUntil(scene, clock, turn.t);
        EXPECT_EQ(turn.picture, shown()) << "at " << turn.t << " s";
    }
    runUntil(scene, clock, 9.95f);
    const float x0 = scene->getContents()[0]->m_node->getPosition().X;
    const float x1 = scene->getContents()[1]->m_node->getPosition().X;
    const float x2 = scene->getContents()[2]->m_node->getPosition().X;
    EXPECT_FLOAT_EQ(0.0f, x0);
    EXPECT_LT(x1, -30.0f);
    EXPECT_NEAR(-x1, x2, 1e-3f) << "rewards 1 and 2 drift apart at the same speed";
    EXPECT_GT(scene->getContents()[0]->m_node->getScale().X, 6.0f) << "the rewards grow";
}

TEST_F(UnlockScenes, ContinueFirstFastForwardsThenLeavesForTheMainMenu)
{
    FeatureUnlockedCutScene* scene = FeatureUnlockedCutScene::getInstance();
    scene->addTrophy(RaceManager::DIFFICULTY_MEDIUM);
    StateManager::get()->pushScreen(scene);
    float clock = 0.0f;
    // Two seconds is well inside the animation, so the first press has something left to skip.
    // Once the elapsed time has passed ANIMATION_TIME, the next request to continue leaves the
    // scene.
    runUntil(scene, clock, 2.0f);
    scene->eventCallback(nullptr, "continue", 0);
    EXPECT_EQ("main.qvrgui feature_unlocked.qvrgui", stack()) << "the first press only ends the animation";
    EXPECT_GE(scene->getElapsed(), FeatureUnlockedCutScene::ANIMATION_TIME);
    EXPECT_LT(scene->getElapsed(), FeatureUnlockedCutScene::ANIMATION_TIME + 0.41);
    scene->eventCallback(nullptr, "something else", 0);
    EXPECT_EQ("main.qvrgui feature_unlocked.qvrgui", stack());
    // The call reports false although the screen is gone afterwards: it has done the leaving
    // itself, as the stack shows.
    EXPECT_FALSE(scene->onEscapePressed()) << "Escape continues as the button does";
    EXPECT_EQ("main.qvrgui", stack());
    EXPECT_TRUE(scene->getContents().empty()) << "leaving empties the chest";
    EXPECT_EQ(nullptr, scene->getChestNode());
}

TEST_F(UnlockScenes, LeavingAnyScenePutsTheSceneGraphBackAsItWas)
{
    const std::vector<std::string> karts = twoKarts();
    ASSERT_EQ(2u, karts.size());
    // Counts the direct children of the root once, with only the main menu open. The same number
    // serves all three passes, so a node left behind by one scene would also upset the checks of
    // the next.
    const u32 before = root()->getChildren().size();
    for (int which = 0; which < 3; which++)
    {
        SCOPED_TRACE(which);
        if (which == 0)
        {
            FeatureUnlockedCutScene* scene = FeatureUnlockedCutScene::getInstance();
            scene->addTrophy(RaceManager::DIFFICULTY_EASY);
            scene->addUnlockedKart(kart_properties_manager->getKart(karts[0]), L"kart");
            StateManager::get()->pushScreen(scene);
            // One update runs before leaving, so the count also covers whatever a scene adds to
            // the graph while it is running.
            scene->onUpdate(0.5f);
        }
        else if (which == 1)
        {
            StateManager::get()->pushScreen(GrandPrixWin::getInstance());
            // The last name matches no kart, so leaving is also tried with a place that was given
            // an unknown kart.
            const std::string idents[3] = {karts[0], karts[1], "no-such-kart"};
            GrandPrixWin::getInstance()->setKarts(idents);
            GrandPrixWin::getInstance()->onUpdate(0.5f);
        }
        else
        {
            StateManager::get()->pushScreen(GrandPrixLose::getInstance());
            GrandPrixLose::getInstance()->setKarts({karts[0], karts[1]});
            GrandPrixLose::getInstance()->onUpdate(0.5f);
        }
        EXPECT_GT(root()->getChildren().size(), before + 3) << "the scene was built";
        StateManager::get()->popMenu();
        EXPECT_EQ(before, root()->getChildren().size());
        EXPECT_EQ("main.qvrgui", stack());
    }
}

TEST_F(UnlockScenes, ThePodiumKartsDriveInTurnAndRiseTheWinnerHighest)
{
    const std::vector<std::string> karts = twoKarts();
    ASSERT_EQ(2u, karts.size());
    GrandPrixWin* win = GrandPrixWin::getInstance();
    StateManager::get()->pushScreen(win);
    // The index is not the rank: place 1 holds the winner and place 0 the second, as the heights
    // at the end show. An empty name leaves place 2 without a kart node.
    const std::string idents[3] = {karts[0], karts[1], ""}; // two karts: no third place
    win->setKarts(idents);
    ASSERT_NE(nullptr, win->getKartNode(0));
    ASSERT_NE(nullptr, win->getKartNode(1));
    EXPECT_EQ(nullptr, win->getKartNode(2));
    for (int i = 0; i < 3; i++)
        ASSERT_NE(nullptr, win->getStepNode(i)) << "the podium model loads";
    EXPECT_EQ(nullptr, win->getChallengeLabel()) << "no completed challenge, no challenge line";

    float clock = 0.0f;
    runUntil(win, clock, 3.0f);
    EXPECT_EQ(1, win->getStage());
    // At 1 unit/s the winner covers the distance from -1 at 3 s to 0.5 at 4.5 s, which is when the
    // stage changes. The tolerance of 0.06 is just above the 0.05 units driven in one frame.
    EXPECT_NEAR(-1.0f, win->getKartNode(1)->getPosition().Z, 0.06f) << "the karts drive in at 1 unit/s";
    runUntil(win, clock, 4.7f);
    EXPECT_EQ(2, win->getStage()) << "the winner arrives after 4.5 s";
    EXPECT_NEAR(0.5f, win->getKartNode(1)->getPosition().Z, 0.06f);
    EXPECT_NEAR(0.0f, win->getKartNode(0)->getPosition().Z, 0.06f);
    runUntil(win, clock, 14.0f);
    EXPECT_EQ(3, win->getStage());
    // The turn is checked with a lower bound because it advances in whole frames and may end
    // slightly past 180 degrees.
    EXPECT_GE(win->getKartNode(0)->getRotation().Y, 180.0f);
    EXPECT_EQ(0.0f, win->getStepNode(2)->getRotation().Y) << "the empty third step does not turn";
    runUntil(win, clock, 20.0f);
    const float winner = win->getKartNode(1)->getPosition().Y;
    const float second = win->getKartNode(0)->getPosition().Y;
    EXPECT_GE(winner, -2.47f);
    // The rise may overshoot its goal by less than one frame: 0.5 units/s * 0.05 s = 0.025, so the
    // winner ends between -2.47 and about -2.445. Its step is 0.63 lower, near -3.1, while the
    // empty third step stands at -3.6.
    EXPECT_LT(winner, -2.47f + 0.5f * 0.05f + 1e-4f);
    EXPECT_GE(second, -2.645f);
    EXPECT_GT(winner, second);
    EXPECT_NEAR(winner - 0.63f, win->getStepNode(1)->getPosition().Y, 1e-3f) << "the step rises under the kart";
    EXPECT_FLOAT_EQ(-3.6f, win->getStepNode(2)->getPosition().Y);
    EXPECT_NEAR(2.2f, win->getCamera()->getPosition().X, 1e-3f) << "the camera glides over the winner";
}

TEST_F(UnlockScenes, ContinueAfterAGrandPrixShowsTheRewardOnlyForACompletedChallenge)
{
    // The element type is spelled out because the two scenes have different classes and share only
    // the base pointer.
    for (GUIEngine::Screen* scene : std::vector<GUIEngine::Screen*>{GrandPrixWin::getInstance(), GrandPrixLose::getInstance()})
    {
        // The pass without a challenge has to find nothing recently unlocked. That holds for the
        // second scene too, because showing the reward in the first scene's completed pass empties
        // the list.
        for (bool completed : {false, true})
        {
            SCOPED_TRACE(scene->getName() + (completed ? " after a completed challenge" : " without"));
            StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
            if (completed)
                completeAChallenge();
            race_manager->setMajorMode(RaceManager::MAJOR_MODE_GRAND_PRIX);
            // The medium difficulty set here decides the silver trophy expected below. The easy
            // difficulty that completeAChallenge passes on does not affect it.
            race_manager->setDifficulty(RaceManager::DIFFICULTY_MEDIUM);
            StateManager::get()->pushScreen(scene);
            if (completed && scene == GrandPrixWin::getInstance())
            {
                EXPECT_NE(nullptr, GrandPrixWin::getInstance()->getChallengeLabel());
            }
            scene->eventCallback(nullptr, "continue", 0);
            EXPECT_EQ(RaceManager::MAJOR_MODE_SINGLE, race_manager->getMajorMode());
            if (!completed)
            {
                EXPECT_EQ("main.qvrgui", stack());
                continue;
            }
            EXPECT_EQ("main.qvrgui feature_unlocked.qvrgui", stack());
            EXPECT_TRUE(slot()->getRecentlyUnlocked().empty()) << "the reward is shown once";
            FeatureUnlockedCutScene* reward = FeatureUnlockedCutScene::getInstance();
            ASSERT_FALSE(reward->getContents().empty());
            EXPECT_NE(std::string::npos, reward->getContents()[0]->m_model_file.find("trophy_silver.b3d"));
            // Leaving the reward (no longer a grand prix) goes to the main menu.
            reward->continueButtonPressed();
            // Two presses are needed because the reward scene has only just opened: the first
            // skips its animation and the second leaves.
            reward->continueButtonPressed();
            EXPECT_EQ("main.qvrgui", stack());
        }
    }
}

TEST_F(UnlockScenes, TheLoseSceneOpensTheDoorDrivesTheKartsInAndClosesIt)
{
    const std::vector<std::string> karts = twoKarts();
    ASSERT_EQ(2u, karts.size());
    GrandPrixLose* lose = GrandPrixLose::getInstance();
    StateManager::get()->pushScreen(lose);
    testing::internal::CaptureStderr();
    // The unknown name stands at index 1, between valid ones, to show that the karts after it keep
    // their own index and their own place in the row.
    lose->setKarts({karts[0], "no-such-kart", karts[1], karts[0], karts[1], karts[0]});
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, warnings.find("could not find a kart named 'no-such-kart'"));
    EXPECT_NE(nullptr, lose->getKartNode(0));
    EXPECT_EQ(nullptr, lose->getKartNode(1)) << "an unknown kart leaves its place empty";
    EXPECT_NE(nullptr, lose->getKartNode(2));
    EXPECT_NE(nullptr, lose->getKartNode(3));
    ASSERT_NE(nullptr, lose->getDoorNode()->getMesh()) << "the door model loads";
    const float last = (float)lose->getDoorNode()->getEndFrame();
    const float first = (float)lose->getDoorNode()->getStartFrame();
    ASSERT_GT(last, first);

    float clock = 0.0f;
    runUntil(lose, clock, 3.0f);
    EXPECT_NEAR(last / 2.0f, lose->getDoorNode()->getFrameNr(), 0.05f * last);
    // The drive covers 12 units in 9 s and ends near -5, so kart 0 sets out from -17 and has done
    // 4 units after 3 s, giving -13. Kart 2 stands 2 * 2 units ahead of it, at -9.
    EXPECT_NEAR(-13.0f, lose->getKartNode(0)->getPosition().X, 1e-3f);
    EXPECT_NEAR(-9.0f, lose->getKartNode(2)->getPosition().X, 1e-3f) << "kart i stands 2 i further on";
    runUntil(lose, clock, 6.5f);
    // The open position is measured rather than assumed, so the later comparison can demand
    // exactly the same frame.
    const float open = lose->getDoorNode()->getFrameNr();
    runUntil(lose, clock, 8.9f);
    EXPECT_FLOAT_EQ(open, lose->getDoorNode()->getFrameNr()) << "the door stays open from 6 s to 9 s";
    runUntil(lose, clock, 12.0f);
    // At 12 s the door has been closing for 3 s and is halfway again, mirroring its position 3 s
    // after the start.
    EXPECT_NEAR(last / 2.0f, lose->getDoorNode()->getFrameNr(), 0.05f * last);
    // The last move is at the last frame before 9 s: within one frame's move (12/9 units/s).
    const float stopped = lose->getKartNode(0)->getPosition().X;
    EXPECT_NEAR(-5.0f, stopped, 0.07f);
    runUntil(lose, clock, 14.0f);
    EXPECT_FLOAT_EQ(stopped, lose->getKartNode(0)->getPosition().X) << "the karts stop after 9 s";
    runUntil(lose, clock, 23.0f);
    EXPECT_FLOAT_EQ(first, lose->getDoorNode()->getFrameNr()) << "the door stays shut";
    expectNear(core::vector3df(-14.0f, 1.25f, 4.75f), lose->getCamera()->getPosition(), 1e-3f, "camera at rest");
    expectNear(core::vector3df(0.0f, -2.0f, -2.0f), lose->getCamera()->getTarget(), 1e-3f, "camera target");
}

// Uses a plain TEST without the fixture, because comparing generated files needs neither menus nor
// managers.
TEST(UnlockScenesData, TheGeneratorRebuildsTheShippedSceneModelsAndSkies)
{
    // Three trophies, the village, the step, the garage, its door and three sky pictures.
    EXPECT_EQ(10, TestEnv::expectGeneratorReproducesShippedFiles("make-scenes.py", "--data "));
}
