// Tests of Binding: the display text of every kind of input, the key names and the action attributes.
#include "input/binding.hpp"

#include "tests/input/input_test_env.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

using InputTestEnv::narrow;

namespace
{
// One table row: the arguments of make() in the same order, then the expected text. The range is a
// plain int so that a row can hold a number outside the enum, such as 7; make() does the cast.
struct TextCase
{
    Input::InputType type;
    int id;
    Input::AxisDirection direction;
    int range;
    wchar_t character;
    const char* text;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of TextCase. Without it a failing row would be shown as raw bytes. The character is cast because
// a narrow stream cannot print a wchar_t as text.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << "type " << c.type << " id " << c.id << " direction " << c.direction << " range " << c.range
        << " character " << (int)c.character;
}

// Builds a binding in one expression so that it can stand inside a table row. The defaults
// (neutral, half range, no character) let a row that tests only type and id leave out the rest.
Binding make(Input::InputType type, int id, Input::AxisDirection direction = Input::AD_NEUTRAL,
             int range = Input::AR_HALF, wchar_t character = 0)
{
    Binding b;
    b.set(type, id, direction, static_cast<Input::AxisRange>(range), character);
    return b;
}
} // namespace

TEST(Binding, DisplayTextOfEveryKind)
{
    const Input::InputType KEY = Input::IT_KEYBOARD, AXIS = Input::IT_STICKMOTION, BUTTON = Input::IT_STICKBUTTON;
    const Input::AxisDirection NEG = Input::AD_NEGATIVE, POS = Input::AD_POSITIVE, NONE = Input::AD_NEUTRAL;
    // Buttons and mouse inputs are shown counting from one, stick axes from zero: button 0 is
    // "Gamepad button 1" but axis 0 is "Axis 0". The INT_MAX row needs the sum in a type wider
    // than int, since 2147483647 + 1 overflows there. Axis ids from 100 are hats, numbered id -
    // 100. A neutral direction reads as "+" on a half axis. IT_NONE has its own text whatever its
    // id, while types outside the enum give "?".
    const TextCase cases[] = {
        {KEY, 0x34, NONE, 0, 0, "4"},
        {KEY, 0x5E, NONE, 0, 0, "?"},   // no name, no character
        {KEY, 0x5E, NONE, 0, L'a', "a"}, // no name: the typed character
        {KEY, 0x41, NONE, 0, L'a', "A"}, // the name wins over the character
        {KEY, 0x25, NONE, 0, 0, "left"},
        {KEY, 0x6B, NONE, 0, 0, "+"},
        {KEY, 0xBB, NONE, 0, 0, "+"},
        {KEY, 0x87, NONE, 0, 0, "F24"},
        {KEY, 0x69, NONE, 0, 0, "numpad 9"},
        {KEY, 0xFE, NONE, 0, 0, "oem clear"},
        {KEY, 255, NONE, 0, 0, "?"},
        {KEY, 1000, NONE, 0, L'x', "x"}, // beyond the table
        {KEY, -1, NONE, 0, 0, "?"},
        {AXIS, 0, NEG, Input::AR_HALF, 0, "Axis 0 -"},
        {AXIS, 0, POS, Input::AR_HALF, 0, "Axis 0 +"},
        {AXIS, 2, NONE, Input::AR_HALF, 0, "Axis 2 +"},
        {AXIS, 0, NEG, Input::AR_FULL, 0, "Axis 0 inverted"},
        {AXIS, 0, POS, Input::AR_FULL, 0, "Axis 0"},
        {AXIS, 3, POS, 7, 0, "Axis 3"}, // every range other than half is full
        {AXIS, 100, NONE, Input::AR_HALF, 0, "Gamepad hat 0+"},
        {AXIS, 100, NEG, Input::AR_HALF, 0, "Gamepad hat 0-"},
        {AXIS, 101, NEG, Input::AR_FULL, 0, "Gamepad hat 1-"}, // the hat test comes before the range
        {AXIS, 101, POS, Input::AR_FULL, 0, "Gamepad hat 1+"},
        {BUTTON, 0, NONE, 0, 0, "Gamepad button 1"},
        {BUTTON, INT_MAX, NONE, 0, 0, "Gamepad button 2147483648"},
        {Input::IT_MOUSEBUTTON, 2, NONE, 0, 0, "Mouse button 3"},
        {Input::IT_MOUSEMOTION, 0, NONE, 0, 0, "Mouse axis 1 +"},
        {Input::IT_MOUSEMOTION, 1, NEG, 0, 0, "Mouse axis 2 -"},
        {Input::IT_NONE, 5, NONE, 0, 0, "[none]"},
        {static_cast<Input::InputType>(6), 1, NONE, 0, 0, "?"},
        {static_cast<Input::InputType>(-1), 1, NONE, 0, 0, "?"},
    };
    for (const TextCase& c : cases)
    {
        // All rows fail on the same source line, so the trace is what tells them apart; it is
        // printed through PrintTo above.
        SCOPED_TRACE(testing::PrintToString(c));
        EXPECT_EQ(c.text, narrow(make(c.type, c.id, c.direction, c.range, c.character).getAsString()));
    }
}

TEST(Binding, KeyNameTableNamesItsCodesOnly)
{
    int named = 0;
    // Counts the codes that have a name. The loop stops at 254; 255 is checked with the unnamed
    // codes below.
    for (int code = 0; code <= 254; code++)
    {
        if (Binding::getKeyName(code))
            named++;
    }
    // The total catches an entry that is added or dropped anywhere in the table, but not a wrong
    // text, which is why some names are also compared one by one.
    EXPECT_EQ(139, named);
    EXPECT_STREQ("escape", Binding::getKeyName(0x1B));
    EXPECT_STREQ("alt/menu", Binding::getKeyName(0x12));
    EXPECT_STREQ("- (subtract)", Binding::getKeyName(0x6D));
    EXPECT_STREQ("Left Logo", Binding::getKeyName(0x5B));
    // Gaps inside the table and numbers beyond both ends, such as -1 and 256, all give a null
    // pointer, so a caller has to test the result before using it as text.
    for (int code : {0x00, 0x07, 0x0A, 0x16, 0x3A, 0x40, 0x5E, 0x88, 0xFC, 0xFF, 256, -1})
    {
        SCOPED_TRACE(code);
        EXPECT_EQ(nullptr, Binding::getKeyName(code));
    }
}

TEST(Binding, WritesAxisDetailsOnlyForStickMotion)
{
    // The bindings are held by value and built in place. Type and character are written as
    // numbers, so L'a' becomes 97, and each attribute ends with a blank so that another can
    // follow. The button row is made with a negative direction to show that it is left out of the
    // output. Ids are written as they are, even -2.
    const struct
    {
        Binding binding;
        const char* text;
    } cases[] = {
        {make(Input::IT_KEYBOARD, 65, Input::AD_NEUTRAL, 0, L'a'), "id=\"65\" event=\"1\" character=\"97\" "},
        {make(Input::IT_STICKMOTION, 1, Input::AD_NEGATIVE, Input::AR_HALF), "id=\"1\" event=\"2\" character=\"0\" "
                                                                             "direction=\"0\" range=\"0\" "},
        {make(Input::IT_STICKMOTION, 4, Input::AD_POSITIVE, Input::AR_FULL), "id=\"4\" event=\"2\" character=\"0\" "
                                                                             "direction=\"1\" range=\"1\" "},
        {make(Input::IT_STICKBUTTON, 3, Input::AD_NEGATIVE), "id=\"3\" event=\"3\" character=\"0\" "},
        {make(Input::IT_NONE, -2), "id=\"-2\" event=\"0\" character=\"0\" "},
    };
    for (const auto& c : cases)
    {
        // A new stream for each row, since serialize() appends and the comparison covers the whole
        // content.
        std::ostringstream out;
        c.binding.serialize(out);
        EXPECT_EQ(c.text, out.str());
    }
}

class BindingReadTest : public InputTestEnv::InputTest
{
};

TEST_F(BindingReadTest, ReadsOrRejectsAnActionElement)
{
    // The attributes are placed in an action element; accepted is the expected return value. The
    // last five fields are the state of the binding afterwards, so in a refused row they repeat
    // the starting values.
    struct Case
    {
        const char* attributes;
        bool accepted;
        const char* message; // on the standard output
        Input::InputType type;
        int id;
        Input::AxisDirection direction;
        Input::AxisRange range;
        wchar_t character;
    };
    // The binding starts as a mouse button 9, negative, full, 'z' so that kept fields show.
    const Input::InputType OLD_TYPE = Input::IT_MOUSEBUTTON;
    // An accepted row always replaces type, id and character; a missing character becomes 0 and
    // does not keep 'z'. Direction and range change only for stick motion, where a missing range
    // means half, even though the old one was full. The kind is checked before the id: with "1abc"
    // and "x" both bad, the message is about the kind. An id too large for an int is refused and
    // not wrapped. The highest accepted key shown is 254, and button 32 is already refused.
    const Case cases[] = {
        {"id=\"65\" event=\"1\" character=\"97\"", true, "", Input::IT_KEYBOARD, 65, Input::AD_NEGATIVE,
         Input::AR_FULL, L'a'},
        {"id=\"65\" event=\"1\"", true, "", Input::IT_KEYBOARD, 65, Input::AD_NEGATIVE, Input::AR_FULL, 0},
        {"event=\"1\"", false, "No id-string or event-string given - ignored.\n", OLD_TYPE, 9, Input::AD_NEGATIVE,
         Input::AR_FULL, L'z'},
        {"id=\"4\"", false, "No id-string or event-string given - ignored.\n", OLD_TYPE, 9, Input::AD_NEGATIVE,
         Input::AR_FULL, L'z'},
        {"id=\"1\" event=\"2\"", false, "WARNING: IT_STICKMOTION without direction, ignoring.\n", OLD_TYPE, 9,
         Input::AD_NEGATIVE, Input::AR_FULL, L'z'},
        {"id=\"1\" event=\"2\" direction=\"1\"", true, "", Input::IT_STICKMOTION, 1, Input::AD_POSITIVE,
         Input::AR_HALF, 0},
        {"id=\"3\" event=\"2\" direction=\"0\" range=\"1\"", true, "", Input::IT_STICKMOTION, 3, Input::AD_NEGATIVE,
         Input::AR_FULL, 0},
        // A button's direction is ignored: the old one stays.
        {"id=\"2\" event=\"3\" direction=\"1\" range=\"0\"", true, "", Input::IT_STICKBUTTON, 2, Input::AD_NEGATIVE,
         Input::AR_FULL, 0},
        // Blanks around a number are allowed; anything that names no input is refused and the
        // old binding stays.
        {"id=\"  7\" event=\" 3 \"", true, "", Input::IT_STICKBUTTON, 7, Input::AD_NEGATIVE, Input::AR_FULL, 0},
        {"id=\"1abc\" event=\"x\"", false, "The input kind event=\"x\" names no kind of input - ignored.\n",
         OLD_TYPE, 9, Input::AD_NEGATIVE, Input::AR_FULL, L'z'},
        {"id=\"1abc\" event=\"1\"", false, "The input id=\"1abc\" names no key - ignored.\n", OLD_TYPE, 9,
         Input::AD_NEGATIVE, Input::AR_FULL, L'z'},
        {"id=\"99999999999\" event=\"1\"", false, "The input id=\"99999999999\" names no key - ignored.\n",
         OLD_TYPE, 9, Input::AD_NEGATIVE, Input::AR_FULL, L'z'},
        {"id=\"-1\" event=\"1\" character=\"\"", false, "The input id=\"-1\" names no key - ignored.\n",
         OLD_TYPE, 9, Input::AD_NEGATIVE, Input::AR_FULL, L'z'},
        {"id=\"254\" event=\"1\"", true, "", Input::IT_KEYBOARD, 254, Input::AD_NEGATIVE, Input::AR_FULL, 0},
        {"id=\"32\" event=\"3\"", false, "The input id=\"32\" names no gamepad button - ignored.\n", OLD_TYPE,
         9, Input::AD_NEGATIVE, Input::AR_FULL, L'z'},
        {"id=\"1\" event=\"2\" direction=\"2\"", false,
         "The axis direction or range of axis 1 is unknown - ignored.\n", OLD_TYPE, 9, Input::AD_NEGATIVE,
         Input::AR_FULL, L'z'},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        // A new binding for each row, so that an accepted row cannot change what the next one
        // starts from.
        Binding b = make(OLD_TYPE, 9, Input::AD_NEGATIVE, Input::AR_FULL, L'z');
        Binding::Reader* reader = InputTestEnv::readerOnFirstElement(std::string("<action ") + c.attributes + "/>");
        // Capturing starts after the reader is built, so only output of deserialize() is compared.
        // GoogleTest allows one capture of a stream at a time, so it must be ended before the next
        // row begins.
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.accepted, b.deserialize(reader));
        EXPECT_EQ(c.message, testing::internal::GetCapturedStdout());
        // The checks before this line are EXPECT and not ASSERT, so a failure still reaches the
        // release of the reader. The checks after it need only the binding.
        reader->drop();
        EXPECT_EQ(c.type, b.getType());
        EXPECT_EQ(c.id, b.getId());
        EXPECT_EQ(c.direction, b.getDirection());
        EXPECT_EQ(c.range, b.getRange());
        EXPECT_EQ(c.character, b.getCharacter());
    }
}
