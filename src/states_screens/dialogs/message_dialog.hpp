// MessageDialog: a text with an OK button, or with confirm and cancel, reporting to a listener.
#pragma once

#include "guiengine/modaldialog.hpp"

#include <irrString.h>

#include <string>

/**
 * A modal message: one text and either a single OK button or two buttons ("confirm" and
 * "cancel"). The choice goes to an optional listener; without one, either button closes the
 * dialog. Escape closes it without telling the listener. Opened over a race, it pauses the race
 * until it closes. Created with new; the GUI engine owns it.
 */
class MessageDialog : public GUIEngine::ModalDialog
{
public:
    /** Told of the player's choice. The defaults close the dialog; an override that does not
     *  close it leaves it open. A listener that closes the dialog must not touch the dialog
     *  afterwards. */
    class IConfirmDialogListener
    {
    public:
        virtual ~IConfirmDialogListener() {}
        virtual void onConfirm() { GUIEngine::ModalDialog::dismiss(); }
        virtual void onCancel() { GUIEngine::ModalDialog::dismiss(); }
        /** Every frame while the dialog is open. */
        virtual void onDialogUpdate(float /*dt*/) {}
    };

    enum MessageDialogType
    {
        /** One button, labelled "OK" (it is the "cancel" button). */
        MESSAGE_DIALOG_OK = 0,
        /** "confirm" and "cancel" with the labels of the screen file. */
        MESSAGE_DIALOG_CONFIRM = 1,
        /** Two buttons; "confirm" is labelled "OK". */
        MESSAGE_DIALOG_OK_CANCEL = 2
    };

    /** An OK-only message without listener. The text comes translated and in reading order (from
     *  _LTR(), not _()): the dialog wraps it to its width and then puts each line in display
     *  order, so that a right-to-left text reads its lines top to bottom. */
    explicit MessageDialog(const irr::core::stringw& text);
    /** With `own_listener` the dialog deletes the listener when it is destroyed. */
    MessageDialog(const irr::core::stringw& text, MessageDialogType type, IConfirmDialogListener* listener,
                  bool own_listener);
    ~MessageDialog() override;

    GUIEngine::EventPropagation processEvent(const std::string& event_source) override;
    void onUpdate(float dt) override;

protected:
    void onEnterPressedInternal() override {}

private:
    void doInit(const irr::core::stringw& text, MessageDialogType type, IConfirmDialogListener* listener,
                bool own_listener);

    IConfirmDialogListener* m_listener = nullptr;
    bool m_own_listener = false;
};
