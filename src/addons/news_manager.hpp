// NewsManager: the news messages of the add-ons server, shown in the main menu's ticker.
#pragma once

#include "utils/synchronised.hpp"

#include <irrString.h>

#include <mutex>
#include <string>
#include <vector>

class XMLNode;

/** Keeps the news messages the download thread read from "news.xml" (one instance,
 *  `news_manager`). The thread writes; the main thread reads the ticker and the important message.
 *  Texts are stored as the server or the game wrote them and translated only when shown. */
class NewsManager
{
public:
    struct NewsMessage
    {
        irr::core::stringw m_news;
        int m_id;
        bool m_important;
    };

    NewsManager() = default;

    /** Reads "news.xml" of the add-ons directory and rebuilds the news (download thread).
     *  Returns the news file's "frequency" (or -1 when it has none). */
    int init();
    /** Rebuilds the news from the parsed news file; removes the file when no message was usable.
     *  Returns the root's "frequency", or -1 when it has none. */
    int updateNews(const XMLNode* xml, const std::string& filename);
    /** Whether every clause of a message condition holds ("qvrversion <|=|> V", "ID not installed"). */
    static bool conditionFulfilled(const std::string& condition);
    /** Appends a non-important entry (id -1). */
    void addNewsMessage(const irr::core::stringw& text);
    /** The error text the ticker shows instead of news while it is set (empty clears it). */
    void setErrorMessage(const irr::core::stringw& text);
    irr::core::stringw getErrorMessage() const;
    /** The redirect address of a parsed news file, or an empty text; an address that is not
     *  http or https with a host is ignored with a warning. */
    static std::string getRedirect(const XMLNode* xml);

    /** The next ticker text (main thread). */
    irr::core::stringw getNextNewsMessage();
    /** The important message the player has not seen yet, or an empty text; marks it seen. */
    irr::core::stringw getImportantMessage();

private:
    /** Translated and reordered for display (unchanged without translations). */
    static irr::core::stringw forDisplay(const irr::core::stringw& text);

    Synchronised<std::vector<NewsMessage>> m_news;
    // Guarded by m_news's lock.
    int m_current_news_ptr = -1;
    irr::core::stringw m_all_news_messages;
    mutable std::mutex m_error_mutex;
    irr::core::stringw m_error_message;
};

/** The news manager, or null before start-up has created it. */
extern NewsManager* news_manager;
