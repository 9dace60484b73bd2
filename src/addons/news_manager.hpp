// NewsManager: the news messages of the add-ons server (not built yet: no news).
#pragma once

#include <irrString.h>

/** Keeps the news messages the download thread fetched (one instance, `news_manager`). Not built
 *  yet: there are no news. */
class NewsManager
{
public:
    /** The important message the player has not seen yet, or an empty text. Not built yet: none. */
    irr::core::stringw getImportantMessage() const { return L""; }
    /** The next news text for the menu's ticker (the first again after the last). Not built yet:
     *  no news. */
    irr::core::stringw getNextNewsMessage() { return L""; }
};

/** The news manager, or null before start-up has created it. */
extern NewsManager* news_manager;
