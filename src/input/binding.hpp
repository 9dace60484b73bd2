// Binding: the link from one player action to one key, button or axis, with its file form and display text.
#pragma once

#include "input/input.hpp"

#include <IXMLReader.h>
#include <irrString.h>

#include <optional>
#include <ostream>
#include <string>

/** One physical input bound to an action. A plain value: the configuration that owns it sets
 *  every field (DeviceConfig::setBinding and the defaults). */
class Binding
{
public:
    /** The reader of "input.xml": the engine's pull reader, made through XMLInput so that broken
     *  markup cannot run it off its text. */
    using Reader = irr::io::IXMLReader;

    /** An attribute of the reader's current element with each character narrowed to its low 8
     *  bits (the reader hands 8-bit files over one byte per character), or nullopt when absent. */
    static std::optional<std::string> getAttribute(Reader* reader, const wchar_t* name);

    Input::InputType getType() const { return m_type; }
    int getId() const { return m_id; }
    Input::AxisDirection getDirection() const { return m_direction; }
    Input::AxisRange getRange() const { return m_range; }
    wchar_t getCharacter() const { return m_character; }

    /** Sets all five fields at once. */
    void set(Input::InputType type, int id, Input::AxisDirection direction, Input::AxisRange range,
             wchar_t character)
    {
        m_type = type;
        m_id = id;
        m_direction = direction;
        m_range = range;
        m_character = character;
    }

    /** Writes the attributes of an action element: id, event and character, and for a joystick
     *  axis also direction and range; each as name="value" followed by a blank. */
    void serialize(std::ostream& stream) const;

    /** Reads the current "action" element. Returns false, leaving the binding unchanged, when
     *  "id" or "event" is missing or a joystick axis has no "direction" (each with a line on the
     *  standard output). Numbers read like atoi: "1abc" is 1, "x" is 0. */
    bool deserialize(Reader* reader);

    /** The short text shown for this binding: a key's name, "Gamepad button 3", "Axis 0 +", ... */
    irr::core::stringw getAsString() const;

    /** The name of an engine key code, or null for a code without one. */
    static const char* getKeyName(int key_code);

private:
    Input::InputType m_type = Input::IT_NONE;
    int m_id = 0;
    Input::AxisDirection m_direction = Input::AD_NEUTRAL;
    Input::AxisRange m_range = Input::AR_HALF;
    wchar_t m_character = 0;
};
