// Tests of the keyboard and gamepad configurations: defaults, look-ups, axes, texts and action elements.
#include "input/device_config.hpp"

#include "input/gamepad_config.hpp"
#include "input/keyboard_config.hpp"
#include "tests/input/input_test_env.hpp"

#include <gtest/gtest.h>

#include <optional>

using InputTestEnv::narrow;

namespace
{
const Input::InputType KEY = Input::IT_KEYBOARD, AXIS = Input::IT_STICKMOTION, BUTTON = Input::IT_STICKBUTTON;
const Input::AxisDirection NEG = Input::AD_NEGATIVE, POS = Input::AD_POSITIVE, NONE = Input::AD_NEUTRAL;

// Expected default of one action. Range and character have no field because they are the same for
// every default, half and 0, and expectDefaults() checks them itself.
struct DefaultCase
{
    PlayerAction action;
    Input::InputType type;
    int id;
    Input::AxisDirection direction;
};

// Compares a full table of defaults with a configuration. The action of a row selects the binding,
// so the order of rows does not matter.
void expectDefaults(const DeviceConfig& config, const std::vector<DefaultCase>& cases)
{
    // Makes sure that no action is forgotten when the enum grows, though it would not notice one
    // listed twice. ASSERT needs a function returning void and leaves only this helper, not the
    // calling test.
    ASSERT_EQ((size_t)PA_COUNT, cases.size());
    for (const DefaultCase& c : cases)
    {
        SCOPED_TRACE(KartActionStrings[c.action]);
        const Binding& b = config.getBinding(c.action);
        EXPECT_EQ(c.type, b.getType());
        EXPECT_EQ(c.id, b.getId());
        EXPECT_EQ(c.direction, b.getDirection());
        EXPECT_EQ(Input::AR_HALF, b.getRange());
        EXPECT_EQ(0, b.getCharacter());
    }
}
} // namespace

TEST(DeviceConfig, ActionNamesInActionOrder)
{
    // The action's value is the index into the name table, and the same names are looked up when
    // an action element is read, so a change here changes which files are understood. This array
    // has to grow with the enum, because the loop indexes it up to PA_COUNT.
    const char* names[] = {"steerLeft", "steerRight", "accel",    "brake",    "nitro",    "drift",
                           "rescue",    "fire",       "lookBack", "pauserace", "menuUp",  "menuDown",
                           "menuLeft",  "menuRight",  "menuSelect", "menuCancel"};
    for (int n = 0; n < PA_COUNT; n++)
        EXPECT_STREQ(names[n], KartActionStrings[n]);
    // Game actions end at 9 (pauserace) and menu actions start at 10 (menuUp): the two ranges
    // touch without a gap or overlap, which the separate game and menu look-ups depend on.
    EXPECT_EQ(9, PA_LAST_GAME_ACTION);
    EXPECT_EQ(10, PA_FIRST_MENU_ACTION);
}

TEST(DeviceConfig, DefaultKeyboardConfiguration)
{
    // A keyboard counts as one plugged device from the start, without a call of setPlugged(),
    // unlike the gamepad in the next test.
    const KeyboardConfig config;
    EXPECT_EQ("Keyboard", config.getName());
    EXPECT_EQ(CONFIG_KIND_KEYBOARD, config.getKind());
    EXPECT_TRUE(config.isEnabled());
    EXPECT_EQ(1, config.getNumberOfDevices());
    EXPECT_TRUE(config.isPlugged());
    // A key may serve one game action and one menu action: 0x26 is both accelerate and menu up,
    // 0x08 both rescue and cancel. This causes no conflict, since a look-up searches only one of
    // the two ranges.
    expectDefaults(config, {{PA_STEER_LEFT, KEY, 0x25, NONE},
                            {PA_STEER_RIGHT, KEY, 0x27, NONE},
                            {PA_ACCEL, KEY, 0x26, NONE},
                            {PA_BRAKE, KEY, 0x28, NONE},
                            {PA_NITRO, KEY, 0x4E, NONE},
                            {PA_DRIFT, KEY, 0x56, NONE},
                            {PA_RESCUE, KEY, 0x08, NONE},
                            {PA_FIRE, KEY, 0x20, NONE},
                            {PA_LOOK_BACK, KEY, 0x42, NONE},
                            {PA_PAUSE_RACE, KEY, 0x1B, NONE},
                            {PA_MENU_UP, KEY, 0x26, NONE},
                            {PA_MENU_DOWN, KEY, 0x28, NONE},
                            {PA_MENU_LEFT, KEY, 0x25, NONE},
                            {PA_MENU_RIGHT, KEY, 0x27, NONE},
                            {PA_MENU_SELECT, KEY, 0x0D, NONE},
                            {PA_MENU_CANCEL, KEY, 0x08, NONE}});
}

TEST(DeviceConfig, DefaultGamepadConfiguration)
{
    // The axis and button counts come from the constructor, but a new gamepad configuration has no
    // device yet and so is not plugged.
    GamepadConfig config("Pad", 6, 12);
    EXPECT_EQ("Pad", config.getName());
    EXPECT_EQ(CONFIG_KIND_GAMEPAD, config.getKind());
    EXPECT_TRUE(config.isEnabled());
    EXPECT_FALSE(config.isPlugged());
    EXPECT_EQ(6, config.getAxisCount());
    EXPECT_EQ(12, config.getButtonCount());
    // Each call adds one device and does not merely set a flag, so two calls give a count of 2.
    config.setPlugged();
    config.setPlugged();
    EXPECT_EQ(2, config.getNumberOfDevices());
    // Opposite actions share an axis and differ only in direction: axis 0 negative steers left,
    // positive steers right. Buttons have no direction and stay neutral.
    expectDefaults(config, {{PA_STEER_LEFT, AXIS, 0, NEG},
                            {PA_STEER_RIGHT, AXIS, 0, POS},
                            {PA_ACCEL, AXIS, 1, NEG},
                            {PA_BRAKE, AXIS, 1, POS},
                            {PA_NITRO, BUTTON, 1, NONE},
                            {PA_DRIFT, BUTTON, 2, NONE},
                            {PA_RESCUE, BUTTON, 3, NONE},
                            {PA_FIRE, BUTTON, 0, NONE},
                            {PA_LOOK_BACK, BUTTON, 4, NONE},
                            {PA_PAUSE_RACE, BUTTON, 5, NONE},
                            {PA_MENU_UP, AXIS, 1, NEG},
                            {PA_MENU_DOWN, AXIS, 1, POS},
                            {PA_MENU_LEFT, AXIS, 0, NEG},
                            {PA_MENU_RIGHT, AXIS, 0, POS},
                            {PA_MENU_SELECT, BUTTON, 0, NONE},
                            {PA_MENU_CANCEL, BUTTON, 3, NONE}});
}

TEST(DeviceConfig, GameAndMenuLookUpsOfTheDefaults)
{
    const KeyboardConfig keyboard;
    const GamepadConfig gamepad("Pad", 6, 12);
    // The configuration is held by pointer so that one table covers both devices; menu selects
    // which look-up is called.
    struct Case
    {
        const DeviceConfig* config;
        Input::InputType type;
        int id;
        int value;
        bool menu;
        std::optional<PlayerAction> action; // nullopt: no match
        int value_after;
    };
    // An axis value of 20000 does not fit steerLeft, which wants the negative half of axis 0, so
    // the search must go on to steerRight instead of stopping at the first equal id. A value of 0
    // belongs to neither side. Half-range matches keep the sign, so -20000 stays -20000. For
    // buttons the value plays no part: button 3 with 0, as on a release, still gives menuCancel.
    const Case cases[] = {
        {&keyboard, KEY, 0x26, 32768, false, PA_ACCEL, 32768},
        {&keyboard, KEY, 0x26, 32768, true, PA_MENU_UP, 32768},
        {&keyboard, KEY, 0x0D, 32768, false, std::nullopt, 32768},
        {&keyboard, KEY, 0x0D, 32768, true, PA_MENU_SELECT, 32768},
        {&keyboard, KEY, 0x08, 32768, false, PA_RESCUE, 32768},
        {&keyboard, KEY, 0x08, 32768, true, PA_MENU_CANCEL, 32768},
        {&keyboard, KEY, 0x1B, 32768, true, std::nullopt, 32768},
        {&keyboard, KEY, 0x41, 32768, false, std::nullopt, 32768},
        {&keyboard, BUTTON, 0x20, 32768, false, std::nullopt, 32768}, // the type must match too
        {&gamepad, AXIS, 0, -20000, false, PA_STEER_LEFT, -20000},
        {&gamepad, AXIS, 0, 20000, false, PA_STEER_RIGHT, 20000}, // past the other side's binding
        {&gamepad, AXIS, 0, 0, false, std::nullopt, 0},
        {&gamepad, AXIS, 1, -1, true, PA_MENU_UP, -1},
        {&gamepad, AXIS, 1, 30000, true, PA_MENU_DOWN, 30000},
        {&gamepad, AXIS, 5, 30000, false, std::nullopt, 30000},
        {&gamepad, BUTTON, 0, 32768, false, PA_FIRE, 32768},
        {&gamepad, BUTTON, 0, 32768, true, PA_MENU_SELECT, 32768},
        {&gamepad, BUTTON, 3, 0, true, PA_MENU_CANCEL, 0},
        {&gamepad, BUTTON, 9, 32768, false, std::nullopt, 32768},
        {&gamepad, KEY, 0, 32768, false, std::nullopt, 32768},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.config->getName() << " type " << c.type << " id " << c.id << " value "
                                        << c.value << (c.menu ? " menu" : " game"));
        // The look-up gets a pointer and may rewrite the value, so it works on a copy and leaves
        // the row intact. The action starts as PA_BEFORE_FIRST, which is no real action, to reveal
        // whether it was written.
        int value = c.value;
        PlayerAction action = PA_BEFORE_FIRST;
        const bool found = c.menu ? c.config->getMenuAction(c.type, c.id, &value, &action)
                                  : c.config->getGameAction(c.type, c.id, &value, &action);
        EXPECT_EQ(c.action.has_value(), found);
        // Without a match the action must still hold its starting value: a failed look-up leaves
        // the caller's variable alone.
        EXPECT_EQ(c.action.value_or(PA_BEFORE_FIRST), action);
        EXPECT_EQ(c.value_after, value);
    }
}

TEST(DeviceConfig, HalfAndFullRangeAxes)
{
    // One axis event against one binding. The value afterwards differs from the one before only
    // where a full-range binding matches.
    struct Case
    {
        int range;
        Input::AxisDirection direction;
        int value;
        bool matches;
        int value_after;
    };
    // A full-range axis is mapped from its whole travel to a positive amount. The positive rows
    // fit (value + 32768) / 2 with the fraction dropped: 0 gives 16384 and 32767 gives 65535 / 2 =
    // 32767. The negative rows fit (32768 - value) / 2, so -32768 gives 32768. The far end, where
    // the sum would be 0, is no match, but one step away is a match with value 0. A neutral
    // direction matches nothing in either range.
    const Case cases[] = {
        {Input::AR_HALF, POS, 0, false, 0},
        {Input::AR_HALF, POS, 1, true, 1},
        {Input::AR_HALF, POS, -1, false, -1},
        {Input::AR_HALF, NEG, -1, true, -1},
        {Input::AR_HALF, NEG, 0, false, 0},
        {Input::AR_HALF, NONE, 30000, false, 30000},
        {Input::AR_FULL, POS, -32768, false, -32768},
        {Input::AR_FULL, POS, -32767, true, 0},
        {Input::AR_FULL, POS, 0, true, 16384},
        {Input::AR_FULL, POS, 32767, true, 32767},
        {Input::AR_FULL, NEG, 32767, true, 0},
        {Input::AR_FULL, NEG, 0, true, 16384},
        {Input::AR_FULL, NEG, -32768, true, 32768},
        {Input::AR_FULL, NEG, 32768, false, 32768},
        {Input::AR_FULL, NONE, 0, false, 0},
        {5, POS, -1, true, 16383}, // any range but half is full
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "range " << c.range << " direction " << c.direction << " value "
                                        << c.value);
        GamepadConfig config("Pad", 2, 2);
        // No default uses axis 4, so a match can only come from this binding. The pad was created
        // with two axes, which shows that the axis count does not limit what can be bound or
        // looked up.
        config.setBinding(PA_NITRO, AXIS, 4, c.direction, static_cast<Input::AxisRange>(c.range));
        int value = c.value;
        PlayerAction action = PA_BEFORE_FIRST;
        EXPECT_EQ(c.matches, config.getGameAction(AXIS, 4, &value, &action));
        EXPECT_EQ(c.matches ? PA_NITRO : PA_BEFORE_FIRST, action);
        EXPECT_EQ(c.value_after, value);
    }
}

TEST(DeviceConfig, AxisWithoutValueMatchesNothing)
{
    const GamepadConfig config("Pad", 2, 2);
    PlayerAction action = PA_BEFORE_FIRST;
    // The value decides which side of an axis is meant, so without one there is no match, even
    // though axis 0 is bound. A button does not need the value, and the next call succeeds with
    // the same null pointer.
    EXPECT_FALSE(config.getGameAction(AXIS, 0, nullptr, &action));
    EXPECT_TRUE(config.getGameAction(BUTTON, 0, nullptr, &action));
    EXPECT_EQ(PA_FIRE, action);
}

TEST(DeviceConfig, TheLowerActionWinsForASharedKey)
{
    KeyboardConfig config;
    // Fire is bound first on purpose: if the order of the calls decided, it would win. The look-up
    // goes through the actions in ascending order and meets nitro (4) before fire (7).
    config.setBinding(PA_FIRE, KEY, 0x41);
    config.setBinding(PA_NITRO, KEY, 0x41);
    PlayerAction action = PA_BEFORE_FIRST;
    ASSERT_TRUE(config.getGameAction(KEY, 0x41, nullptr, &action));
    EXPECT_EQ(PA_NITRO, action);
    // Only a range's own actions count.
    EXPECT_TRUE(config.doGetAction(KEY, 0x41, nullptr, PA_DRIFT, PA_FIRE, &action));
    // The range from drift (5) to fire (7) leaves out nitro (4), so the same key now gives fire.
    // It also shows that the last action of a range is included.
    EXPECT_EQ(PA_FIRE, action);
}

TEST(DeviceConfig, DisabledConfigurationMapsNothing)
{
    GamepadConfig config("Pad", 2, 2);
    config.setEnabled(false);
    PlayerAction action = PA_BEFORE_FIRST;
    // At -30000 the default bindings of axis 0 and axis 1 would both match, and button 0 is bound
    // in both ranges, so each refusal below comes from the disabled flag alone.
    int value = -30000;
    EXPECT_FALSE(config.getGameAction(BUTTON, 0, &value, &action));
    EXPECT_FALSE(config.getMenuAction(BUTTON, 0, &value, &action));
    EXPECT_FALSE(config.getGameAction(AXIS, 0, &value, &action));
    EXPECT_FALSE(config.getMenuAction(AXIS, 1, &value, &action));
    EXPECT_EQ(PA_BEFORE_FIRST, action);
    // Disabling does not clear the bindings; once enabled again, the same axis event is mapped as
    // before.
    config.setEnabled(true);
    EXPECT_TRUE(config.getGameAction(AXIS, 0, &value, &action));
}

TEST(DeviceConfig, HasBindingForAnIdInARange)
{
    const KeyboardConfig keyboard;
    // Without a range all actions are searched. 13 is 0x0D, bound only to menuSelect, so it
    // disappears when the search is limited to game actions; 0x1B, bound only to pauserace, is the
    // opposite case.
    EXPECT_TRUE(keyboard.hasBindingFor(13));
    EXPECT_FALSE(keyboard.hasBindingFor(13, PA_FIRST_GAME_ACTION, PA_LAST_GAME_ACTION));
    EXPECT_TRUE(keyboard.hasBindingFor(0x1B, PA_FIRST_GAME_ACTION, PA_LAST_GAME_ACTION));
    EXPECT_FALSE(keyboard.hasBindingFor(0x1B, PA_FIRST_MENU_ACTION, PA_LAST_MENU_ACTION));
    EXPECT_FALSE(keyboard.hasBindingFor(0x41));
    // Any type counts: the gamepad's button 5 and its axis 1.
    const GamepadConfig gamepad("Pad", 2, 2);
    EXPECT_TRUE(gamepad.hasBindingFor(5));
    // First and last action may be the same, which asks about a single action. Only the id is
    // compared, so a caller that must tell axis 1 from button 1 needs one of the look-ups with a
    // type.
    EXPECT_TRUE(gamepad.hasBindingFor(1, PA_MENU_UP, PA_MENU_UP));
    EXPECT_FALSE(gamepad.hasBindingFor(6));
}

TEST(DeviceConfig, MappingKeysAndDisplayTexts)
{
    KeyboardConfig keyboard;
    GamepadConfig gamepad("Pad", 2, 2);
    // The key is a prefix for the type, the id and, for stick motion, a direction digit and a
    // range digit after the "$". Brake is axis 1, positive (1), half range (0), hence "1$10".
    EXPECT_EQ("qvrmo_0$00", narrow(gamepad.getMappingIdString(PA_STEER_LEFT)));
    EXPECT_EQ("qvrmo_1$10", narrow(gamepad.getMappingIdString(PA_BRAKE)));
    EXPECT_EQ("qvrbt_0", narrow(gamepad.getMappingIdString(PA_FIRE)));
    EXPECT_EQ("keyb_32", narrow(keyboard.getMappingIdString(PA_FIRE)));
    EXPECT_EQ("space", narrow(keyboard.getBindingAsString(PA_FIRE)));
    EXPECT_EQ("Axis 1 +", narrow(gamepad.getBindingAsString(PA_BRAKE)));

    // Mouse motion adds only the direction, even when the range is full; keys and buttons add
    // neither. A type without a prefix is written as its number followed by the direction, where
    // neutral is 2: IT_NONE with id 7 gives "0_7$2".
    const struct
    {
        Input::InputType type;
        int id;
        Input::AxisDirection direction;
        Input::AxisRange range;
        const char* key;
    } cases[] = {
        {AXIS, 3, NEG, Input::AR_FULL, "qvrmo_3$01"},
        {Input::IT_MOUSEMOTION, 2, POS, Input::AR_FULL, "mousemo_2$1"},
        {Input::IT_MOUSEBUTTON, 4, NONE, Input::AR_HALF, "mousebtn_4"},
        {Input::IT_NONE, 7, NONE, Input::AR_HALF, "0_7$2"},
        {static_cast<Input::InputType>(9), 1, NEG, Input::AR_HALF, "9_1$0"},
        {KEY, -5, NONE, Input::AR_HALF, "keyb_-5"},
    };
    for (const auto& c : cases)
    {
        // A keyboard configuration accepts bindings of any type, so one object serves all rows.
        // The character L'q' is passed every time and must not turn up in any key.
        keyboard.setBinding(PA_DRIFT, c.type, c.id, c.direction, c.range, L'q');
        EXPECT_EQ(c.key, narrow(keyboard.getMappingIdString(PA_DRIFT)));
    }

    // The typed character never changes the key, so equal keys mean the same physical input.
    keyboard.setBinding(PA_NITRO, KEY, 0x5E, NONE, Input::AR_HALF, L'a');
    keyboard.setBinding(PA_DRIFT, KEY, 0x5E, NONE, Input::AR_HALF, L'b');
    EXPECT_EQ(keyboard.getMappingIdString(PA_NITRO), keyboard.getMappingIdString(PA_DRIFT));
    // 0x5E has no name, so the display text falls back to the typed character and reads "a" for
    // one and "b" for the other. Display texts are therefore no substitute for the key when two
    // bindings are compared.
    EXPECT_NE(keyboard.getBindingAsString(PA_NITRO), keyboard.getBindingAsString(PA_DRIFT));

    // Actions outside the table.
    for (int action : {-1, (int)PA_COUNT, 1000})
    {
        // These calls take a plain int, so any number can arrive; one outside the table gives an
        // empty text and is not used as an index.
        EXPECT_EQ(0u, keyboard.getMappingIdString(action).size());
        EXPECT_EQ(0u, keyboard.getBindingAsString(action).size());
    }
    // Writes outside the table are ignored. Id 1 suits the check because no keyboard default uses
    // it, and the row above that had it was overwritten when drift was bound to 0x5E.
    keyboard.setBinding(PA_COUNT, KEY, 1);
    keyboard.setBinding(PA_BEFORE_FIRST, KEY, 1);
    EXPECT_FALSE(keyboard.hasBindingFor(1));
}

TEST(DeviceConfig, DebugTexts)
{
    const KeyboardConfig keyboard;
    const std::string text = narrow(keyboard.toString());
    // Position 0 means that the keyboard's text starts directly with the first action, one "name:
    // input" line for each. A gamepad puts its own name on a line before them, as checked at the
    // end.
    EXPECT_EQ(0u, text.find("steerLeft: left\nsteerRight: right\naccel: up\n"));
    // The line breaks on both sides make sure that a whole line is found and not a part of one.
    EXPECT_NE(std::string::npos, text.find("\nmenuCancel: backspace\n"));
    EXPECT_EQ('\n', text.back());

    const GamepadConfig gamepad("Pad X", 2, 2);
    EXPECT_EQ(0u, narrow(gamepad.toString()).find("Pad X\nsteerLeft: Axis 0 -\n"));
}

class DeviceConfigReadTest : public InputTestEnv::InputTest
{
protected:
    /** Applies the first element of `xml` to the configuration, capturing both streams. */
    bool apply(DeviceConfig& config, const std::string& xml)
    {
        Binding::Reader* reader = InputTestEnv::readerOnFirstElement(xml);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The result is kept in a variable because both captures have to be ended and the reader
        // released before returning. Ending them here also lets a test start a capture of its own
        // afterwards.
        const bool result = config.deserializeAction(reader);
        m_out = testing::internal::GetCapturedStdout();
        m_err = testing::internal::GetCapturedStderr();
        reader->drop();
        return result;
    }
    // Output of the latest apply() only; each call replaces both texts.
    std::string m_out, m_err;
};

TEST_F(DeviceConfigReadTest, ActionElements)
{
    // The same configuration is used for all elements, so each refusal is tested against what
    // earlier ones left behind. The refused elements carry id 66, which differs from the accepted
    // 65, so a wrong write would show in the check of fire further down.
    KeyboardConfig config;
    EXPECT_TRUE(apply(config, "<action name=\"fire\" id=\"65\" event=\"1\" character=\"97\"/>"));
    EXPECT_EQ(0x41, config.getBinding(PA_FIRE).getId());
    EXPECT_EQ(L'a', config.getBinding(PA_FIRE).getCharacter());

    // No name: refused without a word (the file reader reports it).
    EXPECT_FALSE(apply(config, "<action id=\"66\" event=\"1\"/>"));
    EXPECT_EQ("", m_out + m_err);

    // Names compare exactly.
    for (const char* name : {"Fire", "fire ", "pauseRace", ""})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(apply(config, std::string("<action name=\"") + name + "\" id=\"66\" event=\"1\"/>"));
        EXPECT_EQ(std::string("WARNING: DeviceConfig::deserializeAction : action '") + name + "' is unknown\n",
                  m_out);
    }

    // A name that is known, but an element the binding refuses.
    EXPECT_FALSE(apply(config, "<action name=\"nitro\" event=\"1\"/>"));
    // The message comes from the binding, and the configuration passes the refusal on as its own
    // result. Nitro keeps its default key 0x4E.
    EXPECT_EQ("No id-string or event-string given - ignored.\n", m_out);
    EXPECT_EQ(0x4E, config.getBinding(PA_NITRO).getId());
    EXPECT_EQ(0x41, config.getBinding(PA_FIRE).getId());

    // apply() cannot be used here because it always builds a reader and calls drop() on it. This
    // error goes to the standard error stream, while the warnings above go to standard output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(config.deserializeAction(nullptr));
    EXPECT_EQ("Error: null pointer (DeviceConfig::deserializeAction)\n", testing::internal::GetCapturedStderr());
}

TEST_F(DeviceConfigReadTest, GamepadElementNameAndEnabledFlag)
{
    // Only a missing attribute or exactly "true" leaves the configuration enabled; "yes", "True"
    // and "1" all disable it. An element without a name is reported but still read, so its enabled
    // flag takes effect.
    const struct
    {
        const char* element;
        // The expected name is UTF-8 with the XML entities resolved. The lone byte E9 is taken as
        // character U+00E9 and comes back as C3 A9; C3 before the closing quote starts no valid
        // pair, so it becomes C3 83. The literals are split before "ber" because a hex escape
        // would otherwise swallow the letters b and e as digits.
        const char* name;
        bool enabled;
        const char* message;
    } cases[] = {
        {"<gamepad name=\"Pad\" enabled=\"true\">", "Pad", true, ""},
        {"<gamepad name=\"Pad\">", "Pad", true, ""},
        {"<gamepad name=\"Pad\" enabled=\"false\">", "Pad", false, ""},
        {"<gamepad name=\"Pad\" enabled=\"yes\">", "Pad", false, ""},
        {"<gamepad name=\"Pad\" enabled=\"True\">", "Pad", false, ""},
        {"<gamepad name=\"Pad\" enabled=\"1\">", "Pad", false, ""},
        {"<gamepad name =\"Spaced\" enabled=\"true\">", "Spaced", true, ""}, // as the file is written
        {"<gamepad name=\"A &quot;B&quot; &lt;C&gt; &amp; D\">", "A \"B\" <C> & D", true, ""},
        {"<gamepad name=\"\xC3\x9C" "ber Pad\">", "\xC3\x9C" "ber Pad", true, ""},
        // A byte that starts no UTF-8 character is read as Latin-1.
        {"<gamepad name=\"Caf\xE9 \xC3\">", "Caf\xC3\xA9 \xC3\x83", true, ""},
        {"<gamepad enabled=\"false\">", "", false, "ERROR: Unnamed joystick in config file\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.element);
        // The rows hold only the start tag, as a configuration file has it with action elements
        // inside, so the end tag is added here to complete the element.
        Binding::Reader* reader = InputTestEnv::readerOnFirstElement(std::string(c.element) + "</gamepad>");
        testing::internal::CaptureStdout();
        // The constructor itself reads the element, so it has to run inside the capture. The
        // checks after drop() show that the configuration keeps its own copy of the name.
        const GamepadConfig config(reader);
        EXPECT_EQ(c.message, testing::internal::GetCapturedStdout());
        reader->drop();
        EXPECT_EQ(c.name, config.getName());
        EXPECT_EQ(c.enabled, config.isEnabled());
        // Reading an element plugs in no device, and with no count in the element the axis count
        // is 0. The default bindings are already in place, so actions that a file does not mention
        // still work.
        EXPECT_EQ(0, config.getNumberOfDevices());
        EXPECT_EQ(0, config.getAxisCount());
        EXPECT_EQ(AXIS, config.getBinding(PA_STEER_LEFT).getType());
    }
}
