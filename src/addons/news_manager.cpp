// NewsManager: reading the news file, the message conditions, the ticker and the important message.
#include "addons/news_manager.hpp"

#include "addons/network_http.hpp"
#include "config/user_config.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "utils/constants.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <filesystem>
#include <memory>

// Null until someone sets it, so NetworkHttp tests it before each use.
NewsManager* news_manager = nullptr;

namespace
{
/** Stored untranslated; the ticker translates it when it shows it. */
const wchar_t* const NO_SERVER = L"Can't access qvraddons server...";
} // namespace

// ----------------------------------------------------------------------------
irr::core::stringw NewsManager::forDisplay(const irr::core::stringw& text)
{
    // An empty text must not reach the catalogue, because gettext answers an empty string with the
    // catalogue's header.
    if (translations == nullptr || text.size() == 0)
        return text;
    const irr::core::stringw translated = translations->w_gettext(text.c_str());
    // Prepares right-to-left languages for display, after the translation is known.
    return translations->fribidize(translated.c_str());
}

// ----------------------------------------------------------------------------
int NewsManager::init()
{
    // The same value updateNews() gives for a file without a frequency.
    if (file_manager == nullptr)
        return -1;
    const std::string path = file_manager->getAddonsFile("news.xml");
    std::unique_ptr<XMLNode> xml;
    try
    {
        xml.reset(new XMLNode(path));
    }
    catch (const std::exception& e)
    {
        Log::warn("NewsManager", "Cannot read the news: %s", e.what());
        // A null tree is valid input for updateNews(), which then puts the "no server" text into
        // the list.
        xml.reset();
    }
    return updateNews(xml.get(), path);
}

// ----------------------------------------------------------------------------
std::string NewsManager::getRedirect(const XMLNode* xml)
{
    std::string redirect;
    if (xml)
        xml->get("redirect", &redirect);
    // The downloads speak plain and secure HTTP alone, and the redirect is kept in the settings
    // across restarts: an address of another scheme, or one that does not parse or names no host,
    // would fail every download until the file was edited by hand.
    if (!redirect.empty() && !NetworkHttp::isServerAddress(redirect))
    {
        Log::warn("NewsManager",
                  "Ignored the news file's redirect to '%s': the add-ons server must be an http or https "
                  "address with a host.",
                  redirect.c_str());
        return std::string();
    }
    return redirect;
}

// ----------------------------------------------------------------------------
int NewsManager::updateNews(const XMLNode* xml, const std::string& filename)
{
    // This lock guards m_all_news_messages as well as the list, since the ticker reads both from
    // another thread than the one downloading.
    m_news.lock();
    m_all_news_messages = L"";
    m_news.getData().clear();
    m_news.unlock();

    // Stays -1 when the file names none, which tells NetworkHttp::init() to keep the frequency it
    // has.
    int frequency = -1;
    if (xml)
        xml->get("frequency", &frequency);

    bool accepted = false;
    for (unsigned int i = 0; xml && i < xml->getNumNodes(); i++)
    {
        const XMLNode* node = xml->getNode(i);
        if (node->getName() != "message")
            continue;
        irr::core::stringw news;
        int id = -1;
        bool important = false;
        std::string condition;
        node->get("content", &news);
        node->get("id", &id);
        node->get("important", &important);
        node->get("condition", &condition);
        if (!conditionFulfilled(condition))
            continue;
        // Set for important messages as well, so a file holding just one of those is kept.
        accepted = true;
        m_news.lock();
        // Important messages stay separate with their id for getImportantMessage(). The others are
        // joined into one line for the ticker: "A" and "B" become "A  +++  B".
        if (important)
            m_news.getData().push_back({news, id, true});
        else if (m_all_news_messages.size() == 0)
            m_all_news_messages = news;
        else
            m_all_news_messages += irr::core::stringw(L"  +++  ") + news;
        m_news.unlock();
    }
    // Reached without a tree, without messages, or when no condition is fulfilled. With the file
    // gone, NetworkHttp::init() finds it missing and downloads it whatever its age.
    if (!accepted)
    {
        // Fetch the file again next time.
        std::error_code ec;
        std::filesystem::remove(filename, ec);
        m_news.lock();
        // Not marked important, so getImportantMessage() passes over it.
        m_news.getData().push_back({NO_SERVER, -1, false});
        m_all_news_messages = L"";
        m_news.unlock();
    }
    return frequency;
}

// ----------------------------------------------------------------------------
bool NewsManager::conditionFulfilled(const std::string& condition)
{
    // Clauses separated by ';' must hold together: the first one that fails ends the test. An
    // empty condition is fulfilled, and a clause that cannot be understood is skipped with a
    // warning.
    for (const std::string& clause : StringUtils::split(condition, ';'))
    {
        // Split by hand: two blanks in a row or a leading blank give an empty word.
        std::vector<std::string> words;
        // The clause "a  b" with two blanks gives "a", "" and "b", which is three words. A
        // trailing blank adds none, so "a b " gives two and counts as invalid.
        size_t start = 0;
        while (true)
        {
            const size_t blank = clause.find(' ', start);
            if (blank == std::string::npos)
            {
                if (start < clause.size())
                    words.push_back(clause.substr(start));
                break;
            }
            words.push_back(clause.substr(start, blank - start));
            start = blank + 1;
        }
        if (words.size() != 3)
        {
            Log::warn("NewsManager", "Invalid condition '%s' - assumed to be true.", clause.c_str());
            continue;
        }
        if (words[0] == "qvrversion")
        {
            // Versions are compared as numbers and not as text, where "1.10" would sort before
            // "1.9".
            const int mine = StringUtils::versionToInt(Constants::GAME_VERSION);
            const int other = StringUtils::versionToInt(words[2]);
            if (words[1] == "=")
            {
                if (mine != other)
                    return false;
            }
            else if (words[1] == "<")
            {
                if (mine >= other)
                    return false;
            }
            else if (words[1] == ">")
            {
                if (mine <= other)
                    return false;
            }
            else
                Log::warn("NewsManager", "Invalid comparison in condition '%s' - assumed true.", clause.c_str());
            continue;
        }
        // The first word is the name of an add-on; a directory of that name under karts or tracks
        // makes the clause fail.
        if (words[1] == "not" && words[2] == "installed")
        {
            if (file_manager == nullptr)
                continue;
            std::error_code ec;
            const std::string dir = file_manager->getAddonsDir();
            if (std::filesystem::exists(dir + "/karts/" + words[0], ec) ||
                std::filesystem::exists(dir + "/tracks/" + words[0], ec))
                return false;
            continue;
        }
        Log::warn("NewsManager", "Invalid condition '%s' - assumed to be true.", clause.c_str());
    }
    return true;
}

// ----------------------------------------------------------------------------
void NewsManager::addNewsMessage(const irr::core::stringw& text)
{
    // The ticker reaches this entry when there is no error text and no joined news, as
    // getNextNewsMessage() looks at those first.
    m_news.lock();
    m_news.getData().push_back({text, -1, false});
    m_news.unlock();
}

void NewsManager::setErrorMessage(const irr::core::stringw& text)
{
    // The error text has its own mutex, so it can be set and read without waiting for the news
    // list.
    std::lock_guard<std::mutex> lock(m_error_mutex);
    m_error_message = text;
}

irr::core::stringw NewsManager::getErrorMessage() const
{
    std::lock_guard<std::mutex> lock(m_error_mutex);
    return m_error_message;
}

// ----------------------------------------------------------------------------
irr::core::stringw NewsManager::getNextNewsMessage()
{
    // An error takes precedence over the news until setErrorMessage() is called with an empty
    // text.
    const irr::core::stringw error = getErrorMessage();
    if (error.size() > 0)
        return forDisplay(error);
    m_news.lock();
    if (m_all_news_messages.size() > 0)
    {
        // Copied while the lock is held, because updateNews() may replace the text at any moment
        // afterwards.
        const irr::core::stringw all = m_all_news_messages;
        m_news.unlock();
        return all;
    }
    std::vector<NewsMessage>& list = m_news.getData();
    if (list.empty())
    {
        m_news.unlock();
        return L"";
    }
    // Advances first and then wraps: in a list of three, index 2 becomes 3 and goes back to 0. The
    // range test also covers a list that updateNews() has made shorter since the last call.
    m_current_news_ptr++;
    if (m_current_news_ptr < 0 || m_current_news_ptr >= (int)list.size())
        m_current_news_ptr = 0;
    const irr::core::stringw text = list[m_current_news_ptr].m_news;
    m_news.unlock();
    // Translated after the unlock, on a copy, so the lock is not held during the look-up.
    return forDisplay(text);
}

// ----------------------------------------------------------------------------
irr::core::stringw NewsManager::getImportantMessage()
{
    // Held until the text is copied, because best points into the list.
    m_news.lock();
    const NewsMessage* best = nullptr;
    // Picks the lowest id above the last one shown. With 4 shown last and ids 7, 5 and 3 in the
    // list, successive calls give 5, then 7, then an empty text.
    for (const NewsMessage& m : m_news.getData())
        if (m.m_important && m.m_id > UserConfigParams::m_last_important_message_id &&
            (best == nullptr || m.m_id < best->m_id))
            best = &m;
    irr::core::stringw text;
    if (best)
    {
        text = best->m_news;
        // Recorded in the user settings as soon as the text is handed out, so a second call moves
        // on to the next message.
        UserConfigParams::m_last_important_message_id = best->m_id;
    }
    m_news.unlock();
    return text;
}
