// DeviceConfig: setting and looking up bindings, their texts and the action elements of "input.xml".
#include "input/device_config.hpp"

#include <iostream>

namespace
{
// Action numbers arrive both as enum values and as plain ints, so both ends are checked. PA_COUNT
// itself is rejected, since the table ends at PA_COUNT - 1.
bool isAction(int action)
{
    return action >= 0 && action < PA_COUNT;
}

// Suits the keys built below, which hold only fixed prefixes, digits, "_" and "$".
irr::core::stringw widen(const std::string& text)
{
    return irr::core::stringw(text.c_str());
}
} // namespace

void DeviceConfig::setBinding(PlayerAction action, Input::InputType type, int id,
                              Input::AxisDirection direction, Input::AxisRange range, wchar_t character)
{
    if (!isAction(action))
        return;
    m_bindings[action].set(type, id, direction, range, character);
}

// The two look-ups differ only in the span they search, so one input can mean a game action and a
// menu action at once; the caller picks the table.
bool DeviceConfig::getGameAction(Input::InputType type, int id, int* value, PlayerAction* action) const
{
    return doGetAction(type, id, value, PA_FIRST_GAME_ACTION, PA_LAST_GAME_ACTION, action);
}

bool DeviceConfig::getMenuAction(Input::InputType type, int id, int* value, PlayerAction* action) const
{
    return doGetAction(type, id, value, PA_FIRST_MENU_ACTION, PA_LAST_MENU_ACTION, action);
}

// Scans the table in action order and stops at the first match, so when two actions share an input
// the one with the lower number wins. `action` and `value` are written only on success, so after a
// failed search the same raw value can be looked up again in another span.
bool DeviceConfig::doGetAction(Input::InputType type, int id, int* value, PlayerAction first,
                               PlayerAction last, PlayerAction* action) const
{
    if (!m_enabled)
        return false;
    // Both ends are clamped to the table. A span that is empty after clamping runs no loop and
    // finds nothing.
    const int from = first < 0 ? 0 : first;
    const int to = last >= PA_COUNT ? PA_COUNT - 1 : last;

    if (type != Input::IT_STICKMOTION)
    {
        for (int n = from; n <= to; n++)
        {
            if (m_bindings[n].getType() == type && m_bindings[n].getId() == id)
            {
                *action = static_cast<PlayerAction>(n);
                return true;
            }
        }
        return false;
    }

    if (value == nullptr)
        return false;
    for (int n = from; n <= to; n++)
    {
        const Binding& b = m_bindings[n];
        // Both halves of an axis carry the same id, so the id alone does not decide; direction and
        // range are tested next.
        if (b.getType() != Input::IT_STICKMOTION || b.getId() != id)
            continue;
        // A half-range match leaves `*value` as it is. A value of 0 lies on neither side, so a
        // centred axis triggers nothing here.
        if (b.getRange() == Input::AR_HALF)
        {
            if ((b.getDirection() == Input::AD_POSITIVE && *value > 0) ||
                (b.getDirection() == Input::AD_NEGATIVE && *value < 0))
            {
                *action = static_cast<PlayerAction>(n);
                return true;
            }
            // The search goes on because the opposite half is usually bound to another action: at
            // -9000 a binding of the positive half is passed over and one of the negative half
            // further on can still match.
            continue;
        }
        // Full range: the whole travel of the axis becomes 0 .. 32767, growing in the binding's
        // direction (the far end of an inverted axis gives 32768).
        if (b.getDirection() == Input::AD_POSITIVE && *value != -Input::MAX_VALUE)
        {
            *value = (*value + Input::MAX_VALUE) / 2;
            *action = static_cast<PlayerAction>(n);
            return true;
        }
        // Mirrors the case above: with a full scale of 32768, -16384 becomes (32768 + 16384) / 2 =
        // 24576, while the centre gives 16384 in either direction. A full-range binding with a
        // neutral direction matches nothing.
        if (b.getDirection() == Input::AD_NEGATIVE && *value != Input::MAX_VALUE)
        {
            *value = (Input::MAX_VALUE - *value) / 2;
            *action = static_cast<PlayerAction>(n);
            return true;
        }
    }
    return false;
}

bool DeviceConfig::hasBindingFor(int id) const
{
    return hasBindingFor(id, PA_FIRST_GAME_ACTION, PA_LAST_MENU_ACTION);
}

// Compares ids only and ignores m_enabled, unlike doGetAction, so a disabled configuration still
// reports its bindings.
bool DeviceConfig::hasBindingFor(int id, PlayerAction first, PlayerAction last) const
{
    const int from = first < 0 ? 0 : first;
    const int to = last >= PA_COUNT ? PA_COUNT - 1 : last;
    for (int n = from; n <= to; n++)
    {
        if (m_bindings[n].getId() == id)
            return true;
    }
    return false;
}

irr::core::stringw DeviceConfig::getBindingAsString(int action) const
{
    if (!isAction(action))
        return L"";
    return m_bindings[action].getAsString();
}

// The prefix keeps types apart, so key 3 ("keyb_3") and gamepad button 3 ("qvrbt_3") do not clash.
// Axes add direction and range as numbers: axis 2 with direction 1 and range 0 gives "qvrmo_2$10",
// which keeps the two halves of one axis distinct.
irr::core::stringw DeviceConfig::getMappingIdString(int action) const
{
    if (!isAction(action))
        return L"";
    const Binding& b = m_bindings[action];
    const std::string id = std::to_string(b.getId());
    std::string key;
    switch (b.getType())
    {
    case Input::IT_KEYBOARD:
        key = "keyb_" + id;
        break;
    case Input::IT_STICKMOTION:
        key = "qvrmo_" + id + "$" + std::to_string(b.getDirection()) + std::to_string(b.getRange());
        break;
    case Input::IT_STICKBUTTON:
        key = "qvrbt_" + id;
        break;
    case Input::IT_MOUSEMOTION:
        key = "mousemo_" + id + "$" + std::to_string(b.getDirection());
        break;
    case Input::IT_MOUSEBUTTON:
        key = "mousebtn_" + id;
        break;
    // Unbound actions (IT_NONE) end up here, so those with the same id and direction share one
    // key.
    default:
        key = std::to_string(b.getType()) + "_" + id + "$" + std::to_string(b.getDirection());
        break;
    }
    return widen(key);
}

irr::core::stringw DeviceConfig::toString() const
{
    irr::core::stringw text;
    for (int n = 0; n < PA_COUNT; n++)
    {
        text += KartActionStrings[n];
        text += L": ";
        text += m_bindings[n].getAsString();
        text += L"\n";
    }
    return text;
}

// The name written here is what deserializeAction compares on reading, so changing an entry of
// KartActionStrings makes that action unknown in files already saved.
void DeviceConfig::serialize(std::ostream& stream) const
{
    for (int n = 0; n < PA_COUNT; n++)
    {
        stream << "    <action name=\"" << KartActionStrings[n] << "\" ";
        m_bindings[n].serialize(stream);
        stream << "/>\n";
    }
}

// Finds the table entry by exact name, so the order of the elements does not matter, and a later
// element for the same action overwrites an earlier one.
bool DeviceConfig::deserializeAction(Binding::Reader* reader)
{
    if (reader == nullptr)
    {
        std::cerr << "Error: null pointer (DeviceConfig::deserializeAction)" << std::endl;
        return false;
    }
    const std::optional<std::string> name = Binding::getAttribute(reader, L"name");
    if (!name)
        return false;
    for (int n = 0; n < PA_COUNT; n++)
    {
        if (*name != KartActionStrings[n])
            continue;
        // Binding::deserialize changes nothing when it fails, which is why the binding set earlier
        // survives a bad element.
        if (m_bindings[n].deserialize(reader))
            return true;
        std::cerr << "The binding of the action '" << *name
                  << "' names no input; the action keeps its default binding." << std::endl;
        return false;
    }
    std::cout << "WARNING: DeviceConfig::deserializeAction : action '" << *name << "' is unknown"
              << std::endl;
    return false;
}
