// EnterPlayerNameDialog: names a new local player and creates its profile and progress slot.
#pragma once

#include "guiengine/modaldialog.hpp"

#include <irrString.h>

/** Enter creates the profile when the trimmed name is not blank and no profile (the guest
 *  included) has it already; otherwise the title shows the refusal and the anvil sounds. The
 *  dialog closes at the next frame and then tells its listener the new name. */
class EnterPlayerNameDialog : public GUIEngine::ModalDialog
{
public:
    class INewPlayerListener
    {
    public:
        virtual void onNewPlayerWithName(const irr::core::stringw& new_name) = 0;
        virtual ~INewPlayerListener() = default;
    };

    EnterPlayerNameDialog(INewPlayerListener* listener, const float percent_width, const float percent_height);
    ~EnterPlayerNameDialog() override;

    void onEnterPressedInternal() override;
    GUIEngine::EventPropagation processEvent(const std::string& event_source) override;
    void onUpdate(float dt) override;

    /** The name with blanks, tabs and line ends removed from both ends. */
    static irr::core::stringw trimmed(const irr::core::stringw& name);
    /** Whether a profile may be created with this (trimmed) name. */
    static bool isAcceptableName(const irr::core::stringw& name);

private:
    INewPlayerListener* m_listener;
    bool m_player_created = false;
};
