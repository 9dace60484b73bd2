// Binding: writing and reading an action element's attributes and the text shown for a binding.
#include "input/binding.hpp"

#include "utils/translation.hpp"

#include <irrlicht.h>
#include <utf8.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>

namespace
{
/** Names of the engine's key codes 0 to 254; null where a code has no name of its own. */
struct KeyNames
{
    const char* names[255] = {};

    KeyNames()
    {
        static const char* const DIGITS[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        static const char* const LETTERS[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                              "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                              "S", "T", "U", "V", "W", "X", "Y", "Z"};
        static const char* const NUMPAD[] = {"numpad 0", "numpad 1", "numpad 2", "numpad 3", "numpad 4",
                                             "numpad 5", "numpad 6", "numpad 7", "numpad 8", "numpad 9"};
        static const char* const FUNCTION_KEYS[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                                    "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                                    "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
        for (int i = 0; i < 10; i++)
            names[0x30 + i] = DIGITS[i];
        for (int i = 0; i < 26; i++)
            names[0x41 + i] = LETTERS[i];
        for (int i = 0; i < 10; i++)
            names[0x60 + i] = NUMPAD[i];
        for (int i = 0; i < 24; i++)
            names[0x70 + i] = FUNCTION_KEYS[i];

        const struct
        {
            int code;
            const char* name;
        } others[] = {{0x01, "left mouse button"},
                      {0x02, "right mouse button"},
                      {0x03, "cancel"},
                      {0x04, "middle mouse button"},
                      {0x05, "X1 mouse button"},
                      {0x06, "X2 mouse button"},
                      {0x08, "backspace"},
                      {0x09, "tab"},
                      {0x0C, "clear"},
                      {0x0D, "return"},
                      {0x10, "shift"},
                      {0x11, "control"},
                      {0x12, "alt/menu"},
                      {0x13, "pause"},
                      {0x14, "caps lock"},
                      {0x15, "kana"},
                      {0x17, "junja"},
                      {0x18, "final"},
                      {0x1B, "escape"},
                      {0x1C, "convert"},
                      {0x1D, "nonconvert"},
                      {0x1E, "accept"},
                      {0x1F, "modechange"},
                      {0x20, "space"},
                      {0x21, "page up"},
                      {0x22, "page down"},
                      {0x23, "end"},
                      {0x24, "home"},
                      {0x25, "left"},
                      {0x26, "up"},
                      {0x27, "right"},
                      {0x28, "down"},
                      {0x29, "select"},
                      {0x2A, "print"},
                      {0x2B, "exec"},
                      {0x2C, "print screen"},
                      {0x2D, "insert"},
                      {0x2E, "delete"},
                      {0x2F, "help"},
                      {0x5B, "Left Logo"},
                      {0x5C, "Right Logo"},
                      {0x5D, "apps"},
                      {0x5F, "sleep"},
                      {0x6A, "*"},
                      {0x6B, "+"},
                      {0x6C, "separator"},
                      {0x6D, "- (subtract)"},
                      {0x6E, "decimal"},
                      {0x6F, "/ (divide)"},
                      {0x90, "num lock"},
                      {0x91, "scroll lock"},
                      {0xA0, "left shift"},
                      {0xA1, "right shift"},
                      {0xA2, "left control"},
                      {0xA3, "right control"},
                      {0xA4, "left menu"},
                      {0xA5, "right menu"},
                      {0xBB, "+"},
                      {0xBC, ","},
                      {0xBD, "-"},
                      {0xBE, "."},
                      {0xF6, "attn"},
                      {0xF7, "crsel"},
                      {0xF8, "exsel"},
                      {0xF9, "ereof"},
                      {0xFA, "play"},
                      {0xFB, "zoom"},
                      {0xFD, "pa1"},
                      {0xFE, "oem clear"}};
        for (const auto& key : others)
            names[key.code] = key.name;
    }
};

const KeyNames& keyNames()
{
    static const KeyNames table;
    return table;
}

/** One attribute as name="value" followed by a blank. */
void writeAttribute(std::ostream& stream, const char* name, long long value)
{
    stream << name << "=\"" << value << "\" ";
}

/** Appends a character as UTF-8; a number that is no character becomes U+FFFD. */
void appendUtf8(std::string& out, uint32_t code)
{
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    utf8::append(static_cast<utf8::uint32_t>(code), std::back_inserter(out));
}

/** Whether `text` is a whole decimal number within int (an optional sign, then digits; blanks
 *  around it, as a hand-edited file may have, are allowed). */
bool wholeNumber(const std::string& text, int* value)
{
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    while (end && std::isspace(static_cast<unsigned char>(*end)))
        end++;
    if (errno == ERANGE || end == text.c_str() || *end != '\0' || n < INT32_MIN || n > INT32_MAX)
        return false;
    *value = static_cast<int>(n);
    return true;
}

/** The largest id an input of this kind has: the engine's key codes, its joystick axes (100 and
 *  101 are the hat's two directions) and buttons, and the mouse's axes and buttons. */
int maxId(Input::InputType type)
{
    switch (type)
    {
    case Input::IT_KEYBOARD:
        return irr::KEY_OEM_CLEAR; // the last key code the engine has

    case Input::IT_STICKMOTION:
        return 101;
    case Input::IT_STICKBUTTON:
        return irr::SEvent::SJoystickEvent::NUMBER_OF_BUTTONS - 1;
    case Input::IT_MOUSEMOTION:
        return 2;
    case Input::IT_MOUSEBUTTON:
        return 4;
    case Input::IT_NONE:
        break;
    }
    return INT32_MAX;
}

const char* kindName(Input::InputType type)
{
    switch (type)
    {
    case Input::IT_KEYBOARD:
        return "key";
    case Input::IT_STICKMOTION:
        return "gamepad axis";
    case Input::IT_STICKBUTTON:
        return "gamepad button";
    case Input::IT_MOUSEMOTION:
        return "mouse axis";
    case Input::IT_MOUSEBUTTON:
        return "mouse button";
    case Input::IT_NONE:
        break;
    }
    return "input";
}

/** "-" for the negative side, "+" for any other direction. */
const char* sign(Input::AxisDirection direction)
{
    return direction == Input::AD_NEGATIVE ? "-" : "+";
}
} // namespace

std::optional<std::string> Binding::getAttribute(Reader* reader, const wchar_t* name)
{
    const wchar_t* value = reader->getAttributeValue(name);
    if (value == nullptr)
        return std::nullopt;
    // From an 8-bit file the reader hands out each byte as a character of its own; UTF-16 and
    // UTF-32 files give whole characters (UTF-16 ones beyond U+FFFF as surrogate pairs).
    const irr::io::ETEXT_FORMAT format = reader->getSourceFormat();
    const bool bytes = format == irr::io::ETF_ASCII || format == irr::io::ETF_UTF8;
    std::string narrow;
    for (const wchar_t* c = value; *c;)
    {
        const uint32_t unit = static_cast<uint32_t>(*c);
        if (bytes && unit < 0x100)
        {
            // Bytes that form a UTF-8 character are kept as they are; a byte that starts none
            // is the character of that number (Latin-1).
            const size_t length = unit < 0x80           ? 1
                                  : (unit >> 5) == 0x6  ? 2
                                  : (unit >> 4) == 0xE  ? 3
                                  : (unit >> 3) == 0x1E ? 4
                                                        : 0;
            std::string sequence;
            for (size_t i = 0; i < length && c[i] && static_cast<uint32_t>(c[i]) < 0x100; i++)
                sequence += static_cast<char>(c[i]);
            if (length > 0 && sequence.size() == length && utf8::is_valid(sequence.begin(), sequence.end()))
            {
                narrow += sequence;
                c += length;
                continue;
            }
        }
        // UTF-16 files hand out the two halves of a surrogate pair one by one.
        const uint32_t next = static_cast<uint32_t>(c[1]);
        if (unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF)
        {
            appendUtf8(narrow, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
            c += 2;
            continue;
        }
        appendUtf8(narrow, unit);
        c++;
    }
    return narrow;
}

const char* Binding::getKeyName(int key_code)
{
    if (key_code < 0 || key_code > 254)
        return nullptr;
    return keyNames().names[key_code];
}

void Binding::serialize(std::ostream& stream) const
{
    writeAttribute(stream, "id", m_id);
    writeAttribute(stream, "event", m_type);
    writeAttribute(stream, "character", static_cast<long long>(m_character));
    if (m_type == Input::IT_STICKMOTION)
    {
        writeAttribute(stream, "direction", m_direction);
        writeAttribute(stream, "range", m_range);
    }
}

bool Binding::deserialize(Reader* reader)
{
    const std::optional<std::string> id = getAttribute(reader, L"id");
    const std::optional<std::string> event = getAttribute(reader, L"event");
    const std::optional<std::string> direction = getAttribute(reader, L"direction");
    const std::optional<std::string> range = getAttribute(reader, L"range");
    const std::optional<std::string> character = getAttribute(reader, L"character");

    if (!id || !event)
    {
        std::cout << "No id-string or event-string given - ignored." << std::endl;
        return false;
    }

    // A binding must name an input that exists: a hand-edited or damaged file would otherwise
    // leave an action on nothing, and the kart could not be driven. The caller keeps the
    // action's earlier (default) binding when this one is refused.
    int type_number = 0, id_number = 0;
    if (!wholeNumber(*event, &type_number) || type_number < Input::IT_NONE || type_number > Input::IT_MOUSEBUTTON)
    {
        std::cout << "The input kind event=\"" << *event << "\" names no kind of input - ignored." << std::endl;
        return false;
    }
    const Input::InputType type = static_cast<Input::InputType>(type_number);
    if (!wholeNumber(*id, &id_number) || id_number < 0 || id_number > maxId(type) ||
        (type == Input::IT_KEYBOARD && id_number == 0))
    {
        std::cout << "The input id=\"" << *id << "\" names no " << kindName(type) << " - ignored." << std::endl;
        return false;
    }
    const wchar_t typed = character ? static_cast<wchar_t>(parseInputNumber(character->c_str())) : 0;
    if (type != Input::IT_STICKMOTION)
    {
        m_type = type;
        m_id = id_number;
        m_character = typed;
        return true;
    }
    if (!direction)
    {
        std::cout << "WARNING: IT_STICKMOTION without direction, ignoring." << std::endl;
        return false;
    }
    int direction_number = 0, range_number = Input::AR_HALF;
    if (!wholeNumber(*direction, &direction_number) ||
        (direction_number != Input::AD_NEGATIVE && direction_number != Input::AD_POSITIVE) ||
        (range && (!wholeNumber(*range, &range_number) ||
                   (range_number != Input::AR_HALF && range_number != Input::AR_FULL))))
    {
        std::cout << "The axis direction or range of axis " << id_number << " is unknown - ignored." << std::endl;
        return false;
    }
    m_type = type;
    m_id = id_number;
    m_character = typed;
    m_direction = static_cast<Input::AxisDirection>(direction_number);
    m_range = static_cast<Input::AxisRange>(range_number);
    return true;
}

irr::core::stringw Binding::getAsString() const
{
    switch (m_type)
    {
    case Input::IT_NONE:
        return _("[none]");
    case Input::IT_KEYBOARD:
    {
        irr::core::stringw text = L"?";
        if (m_character != 0)
        {
            text = L"";
            text.append(m_character);
        }
        if (const char* name = getKeyName(m_id))
            text = name;
        return text;
    }
    case Input::IT_STICKMOTION:
        if (m_id == 100)
            // I18N: name of a key binding; %d is the direction of the gamepad's hat switch (0+, 0-, 1+ or 1-)
            return _("Gamepad hat %d", m_direction == Input::AD_NEGATIVE ? "0-" : "0+");
        if (m_id == 101)
            return _("Gamepad hat %d", m_direction == Input::AD_NEGATIVE ? "1-" : "1+");
        if (m_range == Input::AR_HALF)
            // I18N: name of a key binding: a gamepad axis; %d is its number, %s its direction (+ or -)
            return _("Axis %d %s", m_id, sign(m_direction));
        if (m_direction == Input::AD_NEGATIVE)
            // I18N: name of a key binding: a gamepad axis; %d is its number
            return _("Axis %d inverted", m_id);
        return _("Axis %d", m_id);
    case Input::IT_STICKBUTTON:
        // I18N: name of a key binding; %d is the number of a gamepad's button
        return _("Gamepad button %d", static_cast<long long>(m_id) + 1);
    case Input::IT_MOUSEMOTION:
        // I18N: name of a key binding: a mouse axis; %d is its number, %s its direction (+ or -)
        return _("Mouse axis %d %s", static_cast<long long>(m_id) + 1, sign(m_direction));
    case Input::IT_MOUSEBUTTON:
        // I18N: name of a key binding; %d is the number of the mouse button
        return _("Mouse button %d", static_cast<long long>(m_id) + 1);
    }
    // A type number read from a hand-edited file that names no kind of input.
    return L"?";
}
