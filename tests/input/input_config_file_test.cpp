// Tests of "input.xml": the first start, round trips of edited bindings and every kind of bad file.
#include "input/device_manager.hpp"

#include "config/user_config.hpp"
#include "guiengine/message_queue.hpp"
#include "io/file_manager.hpp"
#include "tests/input/input_test_env.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

using InputTestEnv::FakeJoysticks;
using InputTestEnv::joystick;

namespace
{
// Two tests compare with the same golden file below this folder: the first start, and the
// replacement of a file of another version. A change of the default bindings or of the written
// format therefore shows up in both.
const std::string kFixtures = TestEnv::fixturesDir();

/** The text of a file of sixteen default keyboard actions with one changed line. */
std::string actionLine(const char* name, int id, int event, const char* extra = "")
{
    // The spacing and the order of the attributes follow what the serializer writes, because the
    // round-trip test searches the saved text for such a line. Text in `extra` needs its own
    // trailing space for that: direction and range end up after the character, followed by a space
    // and the closing slash.
    return std::string("    <action name=\"") + name + "\" id=\"" + std::to_string(id) + "\" event=\"" +
           std::to_string(event) + "\" character=\"0\" " + extra + "/>\n";
}

// Each test works on the real path of the bindings file: it writes the file or lets a manager
// write it, runs the manager inside capture() and then looks at the file, the two captured streams
// and the message queue.
class InputConfigFileTest : public InputTestEnv::InputTest
{
protected:
    // The verbosity and the message queue are globals that the tests change or fill, so the queue
    // starts empty and the verbosity is remembered for TearDown.
    void SetUp() override
    {
        InputTest::SetUp();
        GUIEngine::gui_messages.clear();
        m_verbosity = UserConfigParams::m_verbosity;
    }
    void TearDown() override
    {
        // Restored before the base class tears its environment down, the reverse of the order in
        // SetUp.
        UserConfigParams::m_verbosity = m_verbosity;
        GUIEngine::gui_messages.clear();
        InputTest::TearDown();
    }

    std::string path() const { return DeviceManager::getInputConfigPath(); }
    // Binary mode keeps line ends and zero bytes exactly as given, which the damaged and the
    // UTF-16 files rely on. The stream is a temporary, so it is flushed and closed at the end of
    // this statement and the file is complete when the next one reads it.
    void writeFile(const std::string& text) const { std::ofstream(path(), std::ios::binary) << text; }
    std::string readFile() const { return TestEnv::readFile(path()); }

    /** Runs `f` and keeps what it printed on both streams. */
    template <typename F> void capture(F&& f)
    {
        // GoogleTest allows one capture per stream at a time, so calls must not be nested. An
        // expectation that fails inside `f` still fails the test, but its text lands in m_out
        // instead of on the console.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        f();
        // Each call replaces the text of the one before, so m_out and m_err have to be checked
        // before the next capture.
        m_out = testing::internal::GetCapturedStdout();
        m_err = testing::internal::GetCapturedStderr();
    }

    // Keeps the order of the queue, so a comparison with a list also checks which message was
    // added first.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const GUIEngine::MenuMessage& m : GUIEngine::gui_messages)
            texts.push_back(InputTestEnv::narrow(m.m_message));
        return texts;
    }

    std::string m_out, m_err;
    int m_verbosity = 0;
};

/** Expects two configurations to hold the same name, flag and bindings. */
void expectSameConfig(DeviceConfig* a, DeviceConfig* b)
{
    EXPECT_EQ(a->getName(), b->getName());
    EXPECT_EQ(a->isEnabled(), b->isEnabled());
    EXPECT_EQ(a->getKind(), b->getKind());
    // Goes through the actions by number, game and menu actions alike, so a binding lost in a save
    // or a load is found even if the test never touched it.
    for (int n = 0; n < PA_COUNT; n++)
    {
        SCOPED_TRACE(KartActionStrings[n]);
        const Binding& x = a->getBinding(n);
        const Binding& y = b->getBinding(n);
        EXPECT_EQ(x.getType(), y.getType());
        EXPECT_EQ(x.getId(), y.getId());
        EXPECT_EQ(x.getCharacter(), y.getCharacter());
        // Direction and range describe an axis. The key and button lines built in these tests
        // carry neither attribute, so comparing them there would test values without a meaning.
        if (x.getType() == Input::IT_STICKMOTION)
        {
            EXPECT_EQ(x.getDirection(), y.getDirection());
            EXPECT_EQ(x.getRange(), y.getRange());
        }
    }
}
} // namespace

// Runs two starts in a row: the first finds no file and must create the defaults and save them,
// the second must find them and stay silent.
TEST_F(InputConfigFileTest, FirstStartWritesTheGoldenFile)
{
    // Replaces the joysticks of the machine by an empty list. Without it a pad plugged in at the
    // developer's desk would add a configuration and change both the file and the log.
    FakeJoysticks none;
    DeviceManager manager;
    // The steps of the start are logged at this level. The whole text is compared below, so it
    // also fixes their order: read, keyboard, gamepads, save.
    UserConfigParams::m_verbosity = UserConfigParams::LOG_MISC;
    bool created = false;
    capture([&] { created = manager.initialize(); });
    EXPECT_TRUE(created);
    EXPECT_EQ(TestEnv::readFile(kFixtures + "/input/first_start_input.xml"), readFile());
    EXPECT_EQ("Initializing Device Manager\n---------------------------\nDeserializing input.xml...\n"
              "Warning: no configuration file exists.\nInitializing keyboard support.\n"
              "No keyboard configuration exists, creating one.\nInitializing gamepad support.\n"
              "Irrlicht reports 0 gamepads are attached to the system.\nSerializing input.xml...\n"
              "Serialization complete.\n\n",
              m_out);
    EXPECT_EQ("", m_err);
    // Saving goes through a temporary file beside the real one; after a successful save nothing of
    // it may be left behind.
    EXPECT_FALSE(std::filesystem::exists(path() + ".tmp"));

    // The second start reads it and creates nothing.
    DeviceManager again;
    UserConfigParams::m_verbosity = 0;
    capture([&] { created = again.initialize(); });
    EXPECT_FALSE(created);
    EXPECT_EQ("", m_out + m_err);
    ASSERT_EQ(1, again.getKeyboardConfigCount());
    // The first manager is still alive and holds the defaults as they were made in memory, so this
    // compares them with what was parsed from the file.
    expectSameConfig(manager.getKeyboardConfig(0), again.getKeyboardConfig(0));
}

TEST_F(InputConfigFileTest, EditedBindingsOfAKeyboardAndTwoGamepadsSurviveARoundTrip)
{
    // The name holds the characters that need escaping inside a double-quoted attribute, an
    // apostrophe that does not, and a letter of two bytes in UTF-8.
    const char* odd_name = "Pad <B> \"2\" & 'co' \xC3\xA4";
    // The last two numbers are the axes and the buttons: 6 and 12 for the first pad, 4 and 8 for
    // the second, as the counts checked below show.
    FakeJoysticks pads({joystick(0, "Pad A", 6, 12), joystick(1, odd_name, 4, 8)});
    DeviceManager manager;
    capture([&] { EXPECT_TRUE(manager.initialize()); });
    ASSERT_EQ(1, manager.getKeyboardConfigCount());
    ASSERT_EQ(2, manager.getGamepadConfigCount());
    EXPECT_EQ(6, manager.getGamepadConfig(0)->getAxisCount());
    EXPECT_EQ(8, manager.getGamepadConfig(1)->getButtonCount());
    EXPECT_EQ(odd_name, manager.getGamepadConfig(1)->getName());

    KeyboardConfig* keyboard = manager.getKeyboardConfig(0);
    keyboard->setBinding(PA_FIRE, Input::IT_KEYBOARD, 0x46, Input::AD_NEUTRAL, Input::AR_HALF, L'f');
    // The character is the euro sign, whose code 0x20AC does not fit into one byte, so a save that
    // narrowed it would be noticed.
    keyboard->setBinding(PA_LOOK_BACK, Input::IT_KEYBOARD, 0x5E, Input::AD_NEUTRAL, Input::AR_HALF, 0x20AC);
    // An action without any input must come back unbound; the load may not give it its default key
    // again.
    keyboard->setBinding(PA_MENU_CANCEL, Input::IT_NONE, 0);
    GamepadConfig* first = manager.getGamepadConfig(0);
    // In the file this is id 2, event 2, direction 0 for negative and range 1 for full, the line
    // searched for below.
    first->setBinding(PA_NITRO, Input::IT_STICKMOTION, 2, Input::AD_NEGATIVE, Input::AR_FULL);
    // Axis 100 lies far beyond the 6 axes of this pad: it is one of the two axes made from the
    // hat, and the load has to accept it all the same.
    first->setBinding(PA_MENU_SELECT, Input::IT_STICKMOTION, 100, Input::AD_POSITIVE, Input::AR_HALF);
    GamepadConfig* second = manager.getGamepadConfig(1);
    second->setEnabled(false);
    // Button 7 is the last one of a pad with 8 buttons, counted from 0.
    second->setBinding(PA_ACCEL, Input::IT_STICKBUTTON, 7);
    capture([&] { manager.serialize(); });
    EXPECT_EQ("", m_err);
    const std::string text = readFile();
    // The writer puts a space before the equals sign of a gamepad's name, and the apostrophe stays
    // as it is. The reader takes the form with and without that space.
    EXPECT_NE(std::string::npos,
              text.find("<gamepad name =\"Pad &lt;B&gt; &quot;2&quot; &amp; 'co' \xC3\xA4\" enabled=\"false\">"))
        << text;
    EXPECT_NE(std::string::npos, text.find(actionLine("nitro", 2, 2, "direction=\"0\" range=\"1\" ")));

    // The next start finds both pads' configurations by name and creates nothing.
    DeviceManager again;
    capture([&] { EXPECT_FALSE(again.initialize()); });
    ASSERT_EQ(1, again.getKeyboardConfigCount());
    ASSERT_EQ(2, again.getGamepadConfigCount());
    // These three pointers belong to the first manager, which must stay alive up to here.
    expectSameConfig(keyboard, again.getKeyboardConfig(0));
    expectSameConfig(first, again.getGamepadConfig(0));
    expectSameConfig(second, again.getGamepadConfig(1));
    // The second pad was disabled before the save; it is still tied to its configuration by name.
    EXPECT_EQ(1, again.getGamepadConfig(1)->getNumberOfDevices());
    // Loading and writing again gives the same bytes, so repeated starts do not slowly change the
    // file.
    EXPECT_EQ(text, again.serializeToString());
}

// Feeds each text to a fresh manager and checks the result, the number of configurations, both
// streams, the messages to the player and whether a backup was made. In this table a result of
// false goes with a version that is not accepted; a damaged file still returns true.
TEST_F(InputConfigFileTest, BadFilesKeepTheDefaultsAndSayWhy)
{
    const std::string kb_open = "<input version=\"1\">\n<keyboard>\n";
    const std::string kb_close = "</keyboard>\n</input>\n";
    const std::string pad_open = "<input version=\"1\">\n<gamepad name=\"Pad\" enabled=\"true\">\n";
    const std::string pad_close = "</gamepad>\n</input>\n";
    struct Case
    {
        const char* name;
        std::string file;
        // The return value of deserialize(). True does not mean that something was found: the
        // empty file gives true with no configuration at all.
        bool result;
        int keyboards;
        int gamepads;
        std::string out;
        std::string err;
        std::vector<std::string> messages;
        /** A file that cannot be read whole: kept as a backup with a warning (not compared line by
         *  line) before what it holds is read. */
        bool damaged = false;
    };
    // Listed in the order in which the queue holds them: the request to configure again comes
    // before the reason.
    const std::string incompatible[] = {"Please re-configure your key bindings.",
                                        "Your input config file is not compatible with this version of QVR."};
    // Some limits worth knowing: version "1abc" passes as 1 while "one" does not, a keyboard block
    // read before the refused root element is kept, a self-closed block makes no configuration,
    // and an unterminated block is dropped as a whole.
    const Case cases[] = {
        {"empty file", "", true, 0, 0, "", "", {}, true},
        {"version 2", "<input version=\"2\">\n<keyboard>\n</keyboard>\n</input>\n", false, 0, 0, "", "",
         {incompatible[0], incompatible[1]}},
        {"no version", "<input>\n<keyboard>\n</keyboard>\n</input>\n", false, 0, 0, "", "",
         {incompatible[0], incompatible[1]}},
        {"version not a number", "<input version=\"one\">\n</input>\n", false, 0, 0, "", "",
         {incompatible[0], incompatible[1]}},
        {"version 1abc", "<input version=\"1abc\">\n<keyboard>\n</keyboard>\n</input>\n", true, 1, 0, "", "", {}},
        {"blocks before a bad root stay", "<keyboard></keyboard><input version=\"3\"><keyboard></keyboard></input>",
         false, 1, 0, "", "", {incompatible[0], incompatible[1]}},
        {"no root element", "<keyboard>\n</keyboard>\n<gamepad name=\"P\">\n</gamepad>\n", true, 1, 1, "", "", {}},
        {"action outside a block", "<input version=\"1\">\n" + actionLine("fire", 65, 1) + "</input>\n", true, 0, 0,
         "", "Warning: An action is placed in an unexpected area in the input config file.\n", {}},
        {"action without a name", kb_open + "<action id=\"65\" event=\"1\"/>\n" + kb_close, true, 1, 0, "",
         "Ignoring an ill-formed keyboard action in input config.\n", {}},
        {"unknown action", kb_open + actionLine("Fire", 65, 1) + kb_close, true, 1, 0,
         "WARNING: DeviceConfig::deserializeAction : action 'Fire' is unknown\n",
         "Ignoring an ill-formed keyboard action in input config.\n", {}},
        {"action without id", kb_open + "<action name=\"fire\" event=\"1\"/>\n" + kb_close, true, 1, 0,
         "No id-string or event-string given - ignored.\n",
         "The binding of the action 'fire' names no input; the action keeps its default binding.\n"
         "Ignoring an ill-formed keyboard action in input config.\n",
         {}},
        {"axis without direction", pad_open + actionLine("fire", 3, 2) + pad_close, true, 0, 1,
         "WARNING: IT_STICKMOTION without direction, ignoring.\n",
         "The binding of the action 'fire' names no input; the action keeps its default binding.\n"
         "Ignoring an ill-formed gamepad action in input config.\n",
         {}},
        {"gamepad without name", "<input version=\"1\"><gamepad enabled=\"true\"></gamepad></input>", true, 0, 1,
         "ERROR: Unnamed joystick in config file\n", "", {}},
        {"unterminated block", kb_open + actionLine("fire", 65, 1), true, 0, 0, "", "", {}, true},
        {"self-closed block", "<input version=\"1\"><keyboard/></input>", true, 0, 0, "", "", {}},
        {"random bytes", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR<<>>&&\"\xff\xfe", 26), true, 0, 0, "", "", {}, true},
        {"markup cut inside a tag", kb_open + "<action name=\"fire\" id=\"6", true, 0, 0, "", "", {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIEngine::gui_messages.clear();
        writeFile(c.file);
        // Otherwise the backup left by the case before could satisfy the checks of this one, or
        // break the check that no backup exists.
        std::filesystem::remove(path() + ".bak");
        DeviceManager manager;
        // Starts as the wrong answer, so the comparison can only pass if the call has set it.
        bool result = !c.result;
        capture([&] { result = manager.deserialize(); });
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.keyboards, manager.getKeyboardConfigCount());
        EXPECT_EQ(c.gamepads, manager.getGamepadConfigCount());
        if (c.damaged)
        {
            EXPECT_NE(std::string::npos, m_out.find("The bindings file '" + path() + "' cannot be read whole"))
                << m_out;
            // The backup must hold the same bytes as the bad file, zero bytes included, so the
            // player can still repair it by hand.
            EXPECT_EQ(c.file, TestEnv::readFile(path() + ".bak"));
        }
        else if (!c.result)
        {
            // Of another version: the defaults will be written over it, so it is kept first.
            EXPECT_NE(std::string::npos, m_out.find("The bindings file '" + path() + "' is of another version"))
                << m_out;
            EXPECT_NE(std::string::npos, m_out.find("was kept as '" + path() + ".bak'")) << m_out;
            EXPECT_EQ(c.file, TestEnv::readFile(path() + ".bak"));
        }
        else
        {
            // The log can be compared exactly here because no backup was announced in it; in the
            // other two branches the text names a path and is searched instead.
            EXPECT_EQ(c.out, m_out);
            EXPECT_FALSE(std::filesystem::exists(path() + ".bak"));
        }
        EXPECT_EQ(c.err, m_err);
        EXPECT_EQ(c.messages, messages());
        // Every failed action keeps its default binding.
        KeyboardConfig defaults;
        // In this table no keyboard line is valid, so each keyboard that was created must equal a
        // freshly built one. With no keyboard the loop does nothing.
        for (int i = 0; i < manager.getKeyboardConfigCount(); i++)
            expectSameConfig(&defaults, manager.getKeyboardConfig(i));
    }
}

// Puts one bad line and one good line into the same block, so it shows both that the bad one is
// refused and that reading goes on after it.
TEST_F(InputConfigFileTest, BindingsThatNameNoInputAreRefusedAndTheActionsKeepTheirDefaults)
{
    // The bad values are of different kinds: a number too large for 32 bits, text, a fraction, a
    // negative id, numbers outside the accepted range, and an unknown event, direction or range.
    const struct
    {
        const char* block;
        const char* action;
        PlayerAction player_action;
        const char* line;
    } cases[] = {
        {"keyboard", "accel", PA_ACCEL, "<action name=\"accel\" id=\"99999999999\" event=\"1\" character=\"0\"/>"},
        {"keyboard", "steerLeft", PA_STEER_LEFT, "<action name=\"steerLeft\" id=\"left\" event=\"1\"/>"},
        {"keyboard", "fire", PA_FIRE, "<action name=\"fire\" id=\"65\" event=\"-7\"/>"},
        {"keyboard", "nitro", PA_NITRO, "<action name=\"nitro\" id=\"0\" event=\"1\"/>"},
        {"keyboard", "brake", PA_BRAKE, "<action name=\"brake\" id=\"255\" event=\"1\"/>"},
        {"keyboard", "drift", PA_DRIFT, "<action name=\"drift\" id=\"65.5\" event=\"1\"/>"},
        {"keyboard", "rescue", PA_RESCUE, "<action name=\"rescue\" id=\"65\" event=\"9\"/>"},
        {"gamepad", "accel", PA_ACCEL, "<action name=\"accel\" id=\"3\" event=\"2\" direction=\"5\"/>"},
        {"gamepad", "brake", PA_BRAKE, "<action name=\"brake\" id=\"1\" event=\"2\" direction=\"0\" range=\"4\"/>"},
        {"gamepad", "fire", PA_FIRE, "<action name=\"fire\" id=\"99\" event=\"3\"/>"},
        {"gamepad", "nitro", PA_NITRO, "<action name=\"nitro\" id=\"-1\" event=\"2\" direction=\"1\"/>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        const bool pad = std::string(c.block) == "gamepad";
        // The good neighbour binds lookBack to 6 for the pad and to 66 for the keyboard, written
        // with a different event for each kind of device.
        writeFile(std::string("<input version=\"1\">\n") +
                  (pad ? "<gamepad name=\"Pad\" enabled=\"true\">\n" : "<keyboard>\n") + c.line +
                  "\n" + actionLine("lookBack", pad ? 6 : 66, pad ? 3 : 1) + (pad ? "</gamepad>\n" : "</keyboard>\n") +
                  "</input>\n");
        DeviceManager manager;
        capture([&] { EXPECT_TRUE(manager.deserialize()); });
        // The warning names the action.
        EXPECT_NE(std::string::npos, m_err.find("The binding of the action '" + std::string(c.action) +
                                                "' names no input"))
            << m_err;
        // The cast gives both branches a common type; without it the conditional expression has
        // two unrelated pointer types and does not compile.
        const DeviceConfig* config = pad ? static_cast<const DeviceConfig*>(manager.getGamepadConfig(0))
                                         : manager.getKeyboardConfig(0);
        ASSERT_NE(nullptr, config);
        // The expected values come from freshly built configurations, so this test needs no change
        // when a default binding does.
        const KeyboardConfig keyboard_defaults;
        const GamepadConfig pad_defaults("Pad", 0, 0);
        const DeviceConfig& defaults =
            pad ? static_cast<const DeviceConfig&>(pad_defaults) : static_cast<const DeviceConfig&>(keyboard_defaults);
        EXPECT_EQ(defaults.getBinding(c.player_action).getType(), config->getBinding(c.player_action).getType());
        EXPECT_EQ(defaults.getBinding(c.player_action).getId(), config->getBinding(c.player_action).getId());
        // The good line next to it is taken.
        EXPECT_EQ(pad ? 6 : 66, config->getBinding(PA_LOOK_BACK).getId());
    }
}

TEST_F(InputConfigFileTest, GamepadNamesBeyondAsciiSurviveASaveAndALoad)
{
    // U+0900 has a zero low byte; the others need two, three and four bytes in UTF-8.
    const std::u32string name = U"\u0900 Pad \u00E9 \u20AC \U0001F3AE";
    const std::string utf8 = "\xE0\xA4\x80 Pad \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE";
    const std::u32string text =
        U"<input version=\"1\">\n<gamepad name=\"" + name + U"\" enabled=\"true\">\n</gamepad>\n</input>\n";
    // The file as a hand edit saved it: UTF-16 or UTF-32 (little-endian, with the byte-order mark).
    std::string utf16("\xFF\xFE", 2), utf32("\xFF\xFE\0\0", 4);
    for (char32_t c : text)
    {
        // Appends one 16-bit unit with its low byte first, to fit the byte-order mark.
        auto unit16 = [&utf16](uint32_t u) { utf16 += char(u & 0xFF), utf16 += char(u >> 8); };
        if (c >= 0x10000)
        {
            // Characters above U+FFFF need a surrogate pair. For U+1F3AE the rest is 0xF3AE: its
            // upper bits 0x3C give 0xD83C, and its lower ten bits 0x3AE give 0xDFAE.
            unit16(0xD800 + ((c - 0x10000) >> 10));
            unit16(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            unit16(c);
        // Four bytes for each character, lowest first: U+20AC becomes AC 20 00 00.
        for (int shift = 0; shift < 32; shift += 8)
            utf32 += char((c >> shift) & 0xFF);
    }
    for (const std::string& file : {utf16, utf32})
    {
        SCOPED_TRACE(file.size() == utf16.size() ? "UTF-16" : "UTF-32");
        writeFile(file);
        FakeJoysticks none;
        DeviceManager manager;
        capture([&] { manager.initialize(); });
        // No joystick is attached, yet the configuration from the file has to be kept for the day
        // the pad is plugged in again.
        ASSERT_EQ(1, manager.getGamepadConfigCount()) << m_out << m_err;
        EXPECT_EQ(utf8, manager.getGamepadConfig(0)->getName());

        // Saved as UTF-8 and read back the same.
        capture([&] { manager.serialize(); });
        EXPECT_NE(std::string::npos, readFile().find("<gamepad name =\"" + utf8 + "\" enabled=\"true\">"))
            << readFile();
        DeviceManager again;
        capture([&] { again.initialize(); });
        ASSERT_EQ(1, again.getGamepadConfigCount()) << m_out << m_err;
        EXPECT_EQ(utf8, again.getGamepadConfig(0)->getName());
    }
}

// Unlike the table of bad files this runs the whole start: the refused file must be kept as a
// backup before the defaults are written to its place.
TEST_F(InputConfigFileTest, AnIncompatibleFileIsReplacedByTheDefaultsAndKept)
{
    const std::string old_file =
        "<input version=\"2\">\n<keyboard>\n" + actionLine("fire", 65, 1) + "</keyboard>\n</input>\n";
    writeFile(old_file);
    FakeJoysticks none;
    DeviceManager manager;
    // True because the refused file gave no keyboard, so a default one had to be created.
    capture([&] { EXPECT_TRUE(manager.initialize()); });
    EXPECT_EQ(2u, GUIEngine::gui_messages.size());
    EXPECT_EQ(5.0f, GUIEngine::gui_messages[0].m_time);
    // Equal to the golden file, so nothing from the refused file has slipped into the new one.
    EXPECT_EQ(TestEnv::readFile(kFixtures + "/input/first_start_input.xml"), readFile());
    EXPECT_EQ(old_file, TestEnv::readFile(path() + ".bak")) << "the player's bindings were lost";
}

// Mixes good and bad values, a repeated action, a comment and two keyboard blocks around a gamepad
// block.
TEST_F(InputConfigFileTest, ValuesAndBlocksAsAHandEditedFileHasThem)
{
    writeFile("<input version=\"1\">\n"
              "<keyboard>\n" +
              actionLine("fire", 65, 1) + "<action name=\"nitro\" id=\"abc\" event=\"1\"/>\n" +
              "<action name=\"drift\" id=\"7\" event=\"x\"/>\n" + actionLine("brake", 10, 1) +
              actionLine("brake", 11, 1) + // the later one wins
              "</keyboard>\n"
              "<gamepad name=\"Middle\" enabled=\"false\">\n" +
              actionLine("steerLeft", 3, 2, "direction=\"1\"") +
              "</gamepad>\n"
              "<keyboard>\n<!-- a comment -->\n" +
              actionLine("accel", 87, 1) + "</keyboard>\n</input>\n");
    DeviceManager manager;
    capture([&] { EXPECT_TRUE(manager.deserialize()); });
    ASSERT_EQ(2, manager.getKeyboardConfigCount());
    ASSERT_EQ(1, manager.getGamepadConfigCount());
    const KeyboardConfig defaults;
    KeyboardConfig* first = manager.getKeyboardConfig(0);
    EXPECT_EQ(0x41, first->getBinding(PA_FIRE).getId());
    // An id or a kind that is no number names no input: those actions keep their defaults.
    EXPECT_EQ(defaults.getBinding(PA_NITRO).getId(), first->getBinding(PA_NITRO).getId());
    EXPECT_EQ(defaults.getBinding(PA_DRIFT).getId(), first->getBinding(PA_DRIFT).getId());
    // The refused line had no usable event either, so the type too has to be the default one, not
    // a half-changed binding.
    EXPECT_EQ(Input::IT_KEYBOARD, first->getBinding(PA_DRIFT).getType());
    EXPECT_NE(std::string::npos, m_err.find("'nitro' names no input")) << m_err;
    EXPECT_NE(std::string::npos, m_err.find("'drift' names no input")) << m_err;
    EXPECT_EQ(11, first->getBinding(PA_BRAKE).getId());
    // The file binds steerLeft in the gamepad block; that must not reach the keyboard
    // configuration read before it.
    EXPECT_EQ(defaults.getBinding(PA_STEER_LEFT).getId(), first->getBinding(PA_STEER_LEFT).getId());
    EXPECT_EQ(87, manager.getKeyboardConfig(1)->getBinding(PA_ACCEL).getId());
    GamepadConfig* pad = manager.getGamepadConfig(0);
    EXPECT_FALSE(pad->isEnabled());
    EXPECT_EQ(Input::AD_POSITIVE, pad->getBinding(PA_STEER_LEFT).getDirection());
    // The line has a direction but no range, and a missing range is read as half.
    EXPECT_EQ(Input::AR_HALF, pad->getBinding(PA_STEER_LEFT).getRange());

    // Written back, both keyboard blocks come before the gamepad block.
    capture([&] { manager.serialize(); });
    const std::string text = readFile();
    // The search starts at the end of the first keyboard block, so it finds the second block and
    // not the first one again.
    const size_t second_keyboard = text.find("<keyboard>", text.find("</keyboard>"));
    ASSERT_NE(std::string::npos, second_keyboard);
    EXPECT_LT(second_keyboard, text.find("<gamepad name =\"Middle\" enabled=\"false\">"));
    EXPECT_EQ(std::string::npos, text.find("<keyboard "));
}

// Two configurations of one name can come from an edited file. The later one gets the device, but
// the other must not be lost at the next save.
TEST_F(InputConfigFileTest, DuplicateGamepadNamesAreKeptAndTheLastOneServes)
{
    writeFile("<input version=\"1\">\n"
              "<gamepad name=\"Twin\" enabled=\"true\">\n" +
              actionLine("fire", 1, 3) + "</gamepad>\n<gamepad name=\"Twin\" enabled=\"true\">\n" +
              actionLine("fire", 2, 3) + "</gamepad>\n</input>\n");
    // The second joystick is an accelerometer that the engine reports as a joystick; it is
    // recognised by a part of its name, here with text on both sides.
    FakeJoysticks pads({joystick(0, "Twin", 2, 4), joystick(1, "x LIS3LV02DL y", 3, 0)});
    DeviceManager manager;
    capture([&] { EXPECT_TRUE(manager.initialize()); }); // only the keyboard is new
    ASSERT_EQ(2, manager.getGamepadConfigCount());
    EXPECT_EQ(0, manager.getGamepadConfig(0)->getNumberOfDevices());
    EXPECT_EQ(1, manager.getGamepadConfig(1)->getNumberOfDevices());
    EXPECT_EQ(2, manager.getGamepadConfig(1)->getBinding(PA_FIRE).getId());
    // The engine's own list is not filtered: the accelerometer is still in it and only gets no
    // configuration.
    EXPECT_EQ(2, (int)manager.getIrrlichtGamepads().size());
    // The accelerometer got no configuration and is not in the file.
    const std::string text = readFile();
    EXPECT_EQ(std::string::npos, text.find("LIS3LV02DL"));
    const size_t first = text.find("<gamepad name =\"Twin\"");
    ASSERT_NE(std::string::npos, first);
    // Searching from one character after the first match finds the second block of the same name.
    EXPECT_NE(std::string::npos, text.find("<gamepad name =\"Twin\"", first + 1));
}

TEST_F(InputConfigFileTest, AFailedSaveKeepsTheOldFile)
{
    writeFile("<input version=\"1\">\n<keyboard>\n" + actionLine("fire", 65, 1) + "</keyboard>\n</input>\n");
    const std::string old = readFile();
    DeviceManager manager;
    capture([&] { manager.deserialize(); });
    // The binding in memory now differs from the file, so a save that got through would be visible
    // in the comparison with the old text.
    manager.getKeyboardConfig(0)->setBinding(PA_FIRE, Input::IT_KEYBOARD, 66);
    // A folder where the temporary file would go: the write fails whoever runs the test.
    std::filesystem::create_directory(path() + ".tmp");
    capture([&] { manager.serialize(); });
    // Position 0 means that the text starts with this message; more may follow it.
    EXPECT_EQ(0u, m_err.find("Failed to open " + path() + " for writing, controls won't be saved\n")) << m_err;
    EXPECT_EQ(old, readFile());

    // A config folder that is gone: nothing is written, and nothing else breaks.
    std::filesystem::remove(path() + ".tmp");
    std::filesystem::remove_all(file_manager->getConfigDir());
    capture([&] { manager.serialize(); });
    EXPECT_EQ(0u, m_err.find("Failed to open " + path())) << m_err;
    EXPECT_FALSE(std::filesystem::exists(path()));
}

// Writes 60 random files. Whatever they hold, a start must end with at least one keyboard, and
// what it saves must load and save again unchanged.
TEST_F(InputConfigFileTest, RandomFilesGiveUsableConfigurationsThatSurviveARewrite)
{
    const char* forced = std::getenv("QUAVARO_TEST_SEED");
    // A seed from the environment repeats a failed run; otherwise a new one is drawn and printed
    // for that purpose.
    const unsigned seed = forced ? (unsigned)std::strtoul(forced, nullptr, 10) : std::random_device()();
    std::cout << "[ seed     ] " << seed << " (repeat with QUAVARO_TEST_SEED=" << seed << ")" << std::endl;
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The C++ standard fixes the numbers of this generator, and the code uses plain remainders
    // instead of distributions, whose results differ between libraries. One seed therefore gives
    // the same files everywhere.
    std::mt19937 rng(seed);
    // Fragments that often join into nearly valid markup, such as open quotes, half an action or a
    // lone first byte of a UTF-8 pair. They get deeper into the parser than raw bytes.
    const std::string pieces[] = {"<input version=\"1\">", "</input>", "<keyboard>", "</keyboard>",
                                  "<gamepad name=\"", "<gamepad name =\"P&amp;\" enabled=\"false\">", "</gamepad>",
                                  "<action name=\"fire\" ", "<action name=\"accel\" ", "id=\"", "event=\"2\" ",
                                  "direction=\"1\" ", "range=\"", "\"", "/>", ">", "<", "&", "&quot;", "\n", "7",
                                  "-", "\xC3", "<!--", "-->", "<![CDATA[", "]]>"};
    FakeJoysticks none;
    for (int round = 0; round < 60; round++)
    {
        std::string text;
        // From 0 to 59 pieces, so an empty file can occur too.
        const int length = (int)(rng() % 60);
        for (int i = 0; i < length; i++)
        {
            // One round in three uses raw bytes, 20 of the 60; the rest are put together from the
            // pieces.
            if (round % 3 == 0)
                text += (char)(rng() % 256);
            else
                text += pieces[rng() % (sizeof(pieces) / sizeof(pieces[0]))];
        }
        SCOPED_TRACE(testing::PrintToString(text));
        writeFile(text);
        DeviceManager manager;
        capture([&] { manager.initialize(); });
        ASSERT_GE(manager.getKeyboardConfigCount(), 1);
        const std::string written = manager.serializeToString();
        // What was kept reads back the same from the rewritten file.
        writeFile(written);
        DeviceManager again;
        capture([&] { again.deserialize(); });
        // Compares two written texts and not the random input, which may contain much that was
        // rightly dropped.
        ASSERT_EQ(written, again.serializeToString());
        // Stops at the first bad file, so the report shows one text and not dozens.
        if (HasFailure())
            return;
    }
}
