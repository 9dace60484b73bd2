// DeviceConfig: the sixteen bindings of one keyboard layout or one kind of gamepad, and their look-ups.
#pragma once

#include "input/binding.hpp"
#include "input/input.hpp"

#include <irrString.h>

#include <ostream>
#include <string>

enum DeviceConfigKind : int32_t
{
    CONFIG_KIND_GAMEPAD = 0,
    CONFIG_KIND_KEYBOARD = 1
};

/** The bindings of a device: which action a key, button or axis movement means, and how strongly.
 *  The base of KeyboardConfig and GamepadConfig; there are no virtual functions, the kind tells
 *  the two apart. The device manager owns every configuration. */
class DeviceConfig
{
public:
    DeviceConfigKind getKind() const { return m_kind; }
    const std::string& getName() const { return m_name; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    /** Whether at least one connected device uses this configuration. */
    bool isPlugged() const { return m_plugged > 0; }
    int getNumberOfDevices() const { return m_plugged; }
    /** Counts one more connected device. */
    void setPlugged() { m_plugged++; }

    /** The binding of an action; `action` must be below PA_COUNT. */
    const Binding& getBinding(int action) const { return m_bindings[action]; }

    /** Overwrites the binding of one action; an action outside the table changes nothing. */
    void setBinding(PlayerAction action, Input::InputType type, int id,
                    Input::AxisDirection direction = Input::AD_NEUTRAL,
                    Input::AxisRange range = Input::AR_HALF, wchar_t character = 0);

    /** The game action (steering to pausing) bound to the input; see doGetAction. */
    bool getGameAction(Input::InputType type, int id, int* value, PlayerAction* action) const;
    /** The menu action (up to cancel) bound to the input; see doGetAction. */
    bool getMenuAction(Input::InputType type, int id, int* value, PlayerAction* action) const;
    /**
     * Finds the first action from `first` to `last` (both included) bound to the input and stores
     * it in `action`. Keys and buttons match by type and id. A half-range axis binding matches a
     * value on its side of the centre; a full-range one matches the whole travel and rewrites
     * `*value` to 0..32767 (32768 at the far end of an inverted one), growing in its direction.
     * `value` is only read for axes; without one an axis matches nothing. A disabled
     * configuration finds nothing.
     */
    bool doGetAction(Input::InputType type, int id, int* value, PlayerAction first, PlayerAction last,
                     PlayerAction* action) const;

    /** Whether any binding has this id, whatever its type. */
    bool hasBindingFor(int id) const;
    /** The same over the actions from `first` to `last` (both included). */
    bool hasBindingFor(int id, PlayerAction first, PlayerAction last) const;

    /** The display text of an action's binding; empty for an action outside the table. */
    irr::core::stringw getBindingAsString(int action) const;
    /** A key that is equal for two bindings exactly when they react to the same physical input
     *  (the key-binding screen marks conflicts with it); empty for an action outside the table. */
    irr::core::stringw getMappingIdString(int action) const;
    /** Every action's name and display text, one per line (for debugging). */
    irr::core::stringw toString() const;

    /** Writes the sixteen action elements of "input.xml" in action order. */
    void serialize(std::ostream& stream) const;
    /** Applies one "action" element of "input.xml". Returns false, changing nothing, for a null
     *  reader, a missing or unknown name, or a binding the element does not describe. */
    bool deserializeAction(Binding::Reader* reader);

protected:
    explicit DeviceConfig(DeviceConfigKind kind) : m_kind(kind) {}

    Binding m_bindings[PA_COUNT];
    /** Connected devices that use this configuration. */
    int m_plugged = 0;
    bool m_enabled = true;
    std::string m_name;
    DeviceConfigKind m_kind;
};
