// Tests of the powerup manager: the powerup file, weights, position classes and draw lists.
#include "items/powerup_manager.hpp"

#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "items/flyable.hpp"
#include "race/race_manager.hpp"
#include "support/driveline_text.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using PM = PowerupManager;

// Each test gets a new global race manager, because the position classes depend on its minor mode
// and one test changes that mode.
class PowerupManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { race_manager = new RaceManager(); }
    void TearDown() override
    {
        delete race_manager;
        race_manager = nullptr;
    }
    /** Loads a powerup file given as text. */
    void load(const std::string& text)
    {
        // The name passed along is the one that error messages show, which the test of unknown
        // powerups relies on.
        auto root = TestEnv::parseXmlText(text, "powerup.xml");
        m_manager.loadPowerups(*root, "powerup.xml");
    }
    /** The number of entries of each value in a class's draw list. */
    std::map<int, int> histogram(PM::PositionClass c) const
    {
        // Single powerups appear under their type's value, triples under that value plus 11.
        // Values that never occur get no key at all.
        std::map<int, int> h;
        for (int entry : m_manager.getDrawList(c))
            h[entry]++;
        return h;
    }
    PM m_manager;
};

// Joins both attributes in the order in which the manager stores them: ten weights for singles,
// then ten for triples.
std::vector<unsigned int> weights(std::initializer_list<unsigned int> single,
                                  std::initializer_list<unsigned int> multi)
{
    std::vector<unsigned int> w(single);
    w.insert(w.end(), multi);
    return w;
}
} // namespace

TEST_F(PowerupManagerTest, WeightsAreReadWithTheirCountAndRangeChecked)
{
    // An empty expected list means that the whole class is rejected: one bad value drops all of
    // its weights, not just that one. Nineteen values, however, are filled up with a 0.
    struct Case
    {
        const char* name;
        std::optional<std::string> element; // the "first" element, none for a missing class
        std::vector<unsigned int> expected;
    } cases[] = {
        {"ten and ten", "w=\"1 2 3 4 5 6 7 8 9 10\" w-multi=\"11 12 13 14 15 16 17 18 19 20\"",
         weights({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20})},
        {"ten and nine", "w=\"1 2 3 4 5 6 7 8 9 10\" w-multi=\"11 12 13 14 15 16 17 18 19\"",
         weights({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {11, 12, 13, 14, 15, 16, 17, 18, 19, 0})},
        {"repeated spaces", "w=\"  1  2 3 4 5 6 7 8 9 10 \" w-multi=\"1000 0 0 0 0 0 0 0 0 0\"",
         weights({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1000, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"eleven and ten", "w=\"1 2 3 4 5 6 7 8 9 10 11\" w-multi=\"1 2 3 4 5 6 7 8 9 10\"", {}},
        {"missing class", std::nullopt, {}},
        {"missing w-multi", "w=\"1 2 3 4 5 6 7 8 9 10\"", {}},
        {"negative", "w=\"1 2 -1 4 5 6 7 8 9 10\" w-multi=\"0 0 0 0 0 0 0 0 0 0\"", {}},
        {"above 1000", "w=\"1 2 1001 4 5 6 7 8 9 10\" w-multi=\"0 0 0 0 0 0 0 0 0 0\"", {}},
        {"huge", "w=\"99999999999999999999 2 3 4 5 6 7 8 9 10\" w-multi=\"0 0 0 0 0 0 0 0 0 0\"", {}},
        {"not a number", "w=\"1 2 x 4 5 6 7 8 9 10\" w-multi=\"0 0 0 0 0 0 0 0 0 0\"", {}},
    };
    // One manager serves all cases, so a rejected or missing class must also clear the weights
    // that an earlier case loaded.
    for (const Case& c : cases)
    {
        // Without an element the root stays empty, so the class is missing altogether.
        load("<powerup>" + (c.element ? "<first " + *c.element + "/>" : std::string()) + "</powerup>");
        EXPECT_EQ(c.expected, m_manager.getWeights(PM::POSITION_FIRST)) << c.name;
        m_manager.updateWeightsForRace(1);
        size_t total = 0;
        for (unsigned int w : c.expected)
            total += w;
        // The draw list holds one entry per unit of weight. For "ten and ten" that is 1 + 2 + ...
        // + 20 = 210 entries, and for a rejected class none.
        EXPECT_EQ(total, m_manager.getDrawList(PM::POSITION_FIRST).size()) << c.name;
    }
}

TEST_F(PowerupManagerTest, PositionClassesFollowTheThirds)
{
    using C = PM::PositionClass;
    const C F = PM::POSITION_FIRST, T = PM::POSITION_TOP33, M = PM::POSITION_MID33, E = PM::POSITION_END33,
            L = PM::POSITION_LAST;
    // The key is the number of karts, and entry p - 1 is the class of position p. With 8 karts the
    // six positions between first and last split into three pairs.
    const std::map<unsigned int, std::vector<C>> expected = {
        {2, {F, L}},
        {3, {F, M, L}},
        {4, {F, T, E, L}},
        {8, {F, T, T, M, M, E, E, L}},
    };
    for (const auto& [karts, classes] : expected)
    {
        for (unsigned int p = 1; p <= karts; p++)
            EXPECT_EQ(classes[p - 1], m_manager.convertPositionToClass(karts, p))
                << karts << " karts, position " << p;
        // The table built for a race must agree with the direct conversion for each position.
        m_manager.updateWeightsForRace(karts);
        EXPECT_EQ(classes, m_manager.getPositionToClass()) << karts;
    }
    // Positions outside 1..karts are clamped.
    EXPECT_EQ(F, m_manager.convertPositionToClass(8, 0));
    // Position 12 in a race of 8 counts as the eighth, that is, as last.
    EXPECT_EQ(L, m_manager.convertPositionToClass(8, 12));
}

TEST_F(PowerupManagerTest, ArenasAndTheTutorialHaveOneClassForEveryone)
{
    // The mode is read from the global race manager, so it has to be set before the conversion.
    race_manager->setMinorMode(RaceManager::MINOR_MODE_3_STRIKES);
    EXPECT_EQ(PM::POSITION_BATTLE, m_manager.convertPositionToClass(4, 1));
    EXPECT_EQ(PM::POSITION_BATTLE, m_manager.convertPositionToClass(4, 4));
    m_manager.updateWeightsForRace(4);
    // The list has a single entry for all four karts instead of one entry per position.
    EXPECT_EQ(std::vector<PM::PositionClass>{PM::POSITION_BATTLE}, m_manager.getPositionToClass());
    race_manager->setMinorMode(RaceManager::MINOR_MODE_TUTORIAL);
    EXPECT_EQ(PM::POSITION_TUTORIAL, m_manager.convertPositionToClass(3, 2));
}

TEST_F(PowerupManagerTest, BigRacesGetFewerSingleSwitchesAndParachutes)
{
    // Single weights: switch 8, parachute 1; triples of both 8; a zero stays zero.
    load("<powerup><first w=\"0 0 0 0 0 8 0 0 1 0\" w-multi=\"0 0 0 0 0 8 0 0 8 0\"/>"
         "<last w=\"0 0 0 0 0 8 0 0 1 0\" w-multi=\"0 0 0 0 0 8 0 0 8 0\"/>"
         "<mid33 w=\"0 0 0 0 0 8 0 0 1 0\" w-multi=\"0 0 0 0 0 8 0 0 8 0\"/>"
         "<top33 w=\"0 0 0 0 0 8 0 0 1 0\" w-multi=\"0 0 0 0 0 8 0 0 8 0\"/>"
         "<end33 w=\"0 0 0 0 0 8 0 0 1 0\" w-multi=\"0 0 0 0 0 8 0 0 8 0\"/></powerup>");
    struct Case
    {
        unsigned int karts;
        int single_switch, single_parachute;
    } cases[] = {{4, 8, 1}, {5, 8, 1}, {6, 4, 1}, {8, 2, 1}, {20, 1, 1}};
    for (const Case& c : cases)
    {
        m_manager.updateWeightsForRace(c.karts);
        // The triples keep their 8 at each race size. Kinds with weight 0 are left out here, so
        // the comparison also fails if one of them turns up in the list.
        const std::map<int, int> expected = {{PM::POWERUP_SWITCH, c.single_switch},
                                             {PM::POWERUP_PARACHUTE, c.single_parachute},
                                             {PM::POWERUP_SWITCH + 11, 8},
                                             {PM::POWERUP_PARACHUTE + 11, 8}};
        EXPECT_EQ(expected, histogram(PM::POSITION_FIRST)) << c.karts << " karts";
    }
}

TEST_F(PowerupManagerTest, DrawsGiveOneOrThreeOfAKind)
{
    // The seed changes with each run and is printed, so that a failing sequence can be repeated.
    const unsigned int seed = (unsigned int)time(nullptr);
    std::cout << "seed " << seed << "\n";
    srand(seed);
    // First: single cakes and triple zippers; last: nothing at all.
    load("<powerup><first w=\"0 5 0 0 0 0 0 0 0 0\" w-multi=\"0 0 0 5 0 0 0 0 0 0\"/>"
         "<last w=\"0 0 0 0 0 0 0 0 0 0\" w-multi=\"0 0 0 0 0 0 0 0 0 0\"/></powerup>");
    // With two karts, position 1 is the first class and position 2 the last, the two classes
    // loaded above.
    m_manager.updateWeightsForRace(2);
    int cakes = 0, zippers = 0;
    // Both kinds have weight 5, so it is practically impossible that 200 draws miss one of them.
    for (int i = 0; i < 200; i++)
    {
        // 99 is neither 1 nor 3, so a draw that leaves the count unset is reported as a failure.
        unsigned int n = 99;
        const PM::PowerupType type = m_manager.getRandomPowerup(1, &n);
        if (type == PM::POWERUP_CAKE && n == 1)
            cakes++;
        else if (type == PM::POWERUP_ZIPPER && n == 3)
            zippers++;
        else
            ADD_FAILURE() << "drew " << type << " x" << n;
    }
    EXPECT_GT(cakes, 0);
    EXPECT_GT(zippers, 0);
    // An empty draw list gives nothing; positions beyond the race are clamped.
    unsigned int n = 99;
    EXPECT_EQ(PM::POWERUP_NOTHING, m_manager.getRandomPowerup(2, &n));
    // The count is reset as well, so a caller never sees a leftover number next to "nothing".
    EXPECT_EQ(0u, n);
    // Position 7 is clamped to 2, whose class has an empty list.
    EXPECT_EQ(PM::POWERUP_NOTHING, m_manager.getRandomPowerup(7, &n));
    EXPECT_NE(PM::POWERUP_NOTHING, m_manager.getRandomPowerup(0, &n)) << "position 0 counts as first";
    // Without any race set up there is no class list: still no read outside it.
    PM fresh;
    // updateWeightsForRace() was never called on this manager, so it has neither position classes
    // nor draw lists.
    EXPECT_EQ(PM::POWERUP_NOTHING, fresh.getRandomPowerup(3, &n));
}

TEST_F(PowerupManagerTest, NamesOfThePowerupFile)
{
    // The index equals the enum value. Entry 0 only fills the place before the first kind, which
    // is why the loop starts at 1.
    const std::vector<std::string> names = {"",        "bubblegum", "cake",    "bowling",     "zipper",
                                            "plunger", "switch",    "swatter", "rubber-ball", "parachute",
                                            "anchor"};
    for (int i = 1; i < PM::POWERUP_MAX; i++)
        EXPECT_EQ((PM::PowerupType)i, m_manager.getPowerupType(names[i])) << names[i];
    EXPECT_EQ(PM::POWERUP_NOTHING, m_manager.getPowerupType(""));
    // Names are compared with their case, so a capital letter makes an unknown name.
    EXPECT_EQ(PM::POWERUP_NOTHING, m_manager.getPowerupType("Cake"));
    // The anvil is what an anchor attaches to a kart, not the name of a powerup.
    EXPECT_EQ(PM::POWERUP_NOTHING, m_manager.getPowerupType("anvil"));
}

TEST_F(PowerupManagerTest, AnUnknownPowerupNamesTheFileAndTheEntry)
{
    try
    {
        // The comment is not counted, but elements other than items are: cake is entry 1, first is
        // entry 2 and rocket is entry 3.
        load("<powerup><item name=\"cake\"/><!-- c --><first/><item name=\"rocket\"/></powerup>");
        // FAIL() records the failure and returns without throwing, so the handler below does not
        // swallow it.
        FAIL() << "an unknown powerup was accepted";
    }
    catch (const std::runtime_error& e)
    {
        const std::string what = e.what();
        EXPECT_NE(std::string::npos, what.find("'rocket'")) << what;
        EXPECT_NE(std::string::npos, what.find("powerup.xml")) << what;
        EXPECT_NE(std::string::npos, what.find("entry 3")) << what;
    }
    // An item without a name is rejected just like one with an unknown name.
    EXPECT_THROW(load("<powerup><item/></powerup>"), std::runtime_error);
}

TEST_F(PowerupManagerTest, AMissingPowerupFileEndsWithAMessageNamingIt)
{
    try
    {
        // The folder does not exist, so opening fails before any parsing could start.
        m_manager.loadPowerupsFromFile("/no/such/dir/powerup.xml");
        FAIL() << "a missing file was accepted";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("powerup.xml")) << e.what();
    }
}

TEST_F(PowerupManagerTest, TheShippedFileHasWeightsForEveryClass)
{
    const std::string text = TestEnv::readFile(TestEnv::repositoryDataDir() + "/powerup.xml");
    // Stops here if the file could not be read or has no content, before the parser gets the text.
    ASSERT_FALSE(text.empty());
    load(text);
    // A rejected class would have an empty list, so 20 weights show that both attributes of each
    // class were accepted.
    for (int c = 0; c < PM::POSITION_COUNT; c++)
        EXPECT_EQ(20u, m_manager.getWeights((PM::PositionClass)c).size())
            << PM::getClassName((PM::PositionClass)c);
    // The leader never draws a rubber ball, a parachute or an anchor.
    m_manager.updateWeightsForRace(4);
    for (int entry : m_manager.getDrawList(PM::POSITION_FIRST))
        EXPECT_TRUE(entry != PM::POWERUP_RUBBERBALL && entry != PM::POWERUP_PARACHUTE &&
                    entry != PM::POWERUP_ANCHOR)
            << entry;
}

TEST_F(PowerupManagerTest, ProjectileKindsForgetTheModelsTheManagerLetsGo)
{
    // The shipped powerups with their models, loaded on a window-less driver.
    TestEnv::GameDirs dirs(std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string());
    // Started only after the game folders are set up, and stopped at the end once the manager and
    // its models are gone.
    TestEnv::startFileManager();
    file_manager->reInit(); // the model folders
    const PM::PowerupType kinds[] = {PM::POWERUP_CAKE, PM::POWERUP_BOWLING, PM::POWERUP_PLUNGER,
                                     PM::POWERUP_RUBBERBALL};
    {
        // The inner block ends the manager's life before the checks below, which look at what
        // remains in Flyable.
        PM manager;
        manager.loadAllPowerups();
        for (PM::PowerupType kind : kinds)
        {
            // Checked first because two null pointers would also pass the comparison that follows.
            ASSERT_NE(manager.getMesh(kind), nullptr) << PM::getPowerupName(kind);
            EXPECT_EQ(Flyable::getKindModel(kind), manager.getMesh(kind)) << PM::getPowerupName(kind);
        }
        // Read twice, a kind keeps only the later model.
        manager.loadAllPowerups();
        // The second load must replace the pointer kept for the kind; one left over from the first
        // load would differ from the manager's current mesh.
        EXPECT_EQ(Flyable::getKindModel(PM::POWERUP_CAKE), manager.getMesh(PM::POWERUP_CAKE));
    }
    // The meshes went with the manager (and go with the driver's cache): a projectile made later,
    // on another driver, must not show one of them.
    for (PM::PowerupType kind : kinds)
        EXPECT_EQ(Flyable::getKindModel(kind), nullptr) << PM::getPowerupName(kind);
    TestEnv::stopFileManager();
}
