// GPInfoDialog: the dialog that presents a grand prix and starts it (not built yet).
#pragma once

#include "guiengine/modaldialog.hpp"

#include <string>

/** The grand-prix dialog. Not built yet: an empty dialog that Escape closes. */
class GPInfoDialog : public GUIEngine::ModalDialog
{
public:
    GPInfoDialog(const std::string& gp_ident, const float percent_width, const float percent_height)
        : ModalDialog(percent_width, percent_height), m_gp_ident(gp_ident)
    {
    }
    const std::string& getGPIdent() const { return m_gp_ident; }

private:
    std::string m_gp_ident;
};
