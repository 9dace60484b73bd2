// HighscoreManager: every highscore table of the game, kept in "highscore.xml".
#include "progression/highscore_manager.hpp"

#include "config/user_config.hpp"
#include "io/file_manager.hpp"
#include "io/safe_file_writer.hpp"
#include "io/xml_cut_short.hpp"
#include "io/xml_node.hpp"
#include "io/xml_writer.hpp"
#include "utils/log.hpp"
#include "utils/translation.hpp"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>

HighscoreManager* highscore_manager = nullptr;

HighscoreManager::HighscoreManager()
{
    // The name has to be set first, because loading reads m_filename and may also write a new file
    // there.
    setFilename();
    loadHighscores();
}

HighscoreManager::~HighscoreManager()
{
    // Tables changed since the last save reach the disk here, unless an earlier save failed and
    // cleared m_can_write.
    saveHighscores();
}

void HighscoreManager::setFilename()
{
    // The environment variable takes precedence, and with it the file manager is not consulted;
    // without it file_manager must already exist.
    if (const char* dir = std::getenv("QUAVARO_HIGHSCOREDIR"))
        m_filename = std::string(dir) + "/highscore.xml";
    else
        m_filename = file_manager->getHighscoreFile("highscore.xml");
}

void HighscoreManager::keepBackup() const
{
    // The error_code overloads report failures through their argument instead of throwing. A
    // missing file leaves at the next check, so a first start makes no backup.
    std::error_code error;
    if (!std::filesystem::is_regular_file(m_filename, error))
        return;
    // An earlier backup is never replaced: the first free numbered name is taken.
    for (int n = 0; n <= 9; n++)
    {
        // n = 0 gives "highscore.xml.bak", n = 1 gives "highscore.xml.bak.1", and so on up to
        // ".bak.9", ten names in all.
        const std::string backup = m_filename + ".bak" + (n == 0 ? std::string() : "." + std::to_string(n));
        if (std::filesystem::exists(backup, error))
            continue;
        // With copy_options::none an existing target is an error and is not overwritten. The
        // original stays in place, ready for the caller to rewrite.
        std::filesystem::copy_file(m_filename, backup, std::filesystem::copy_options::none, error);
        if (error)
            Log::warn("Highscore Manager", "Could not keep the unreadable highscore file '%s' as '%s': %s",
                      m_filename.c_str(), backup.c_str(), error.message().c_str());
        else
            Log::warn("Highscore Manager", "The unreadable highscore file '%s' was kept as '%s'.",
                      m_filename.c_str(), backup.c_str());
        // The loop ends after one attempt, even a failed one; further names are tried just when a
        // name is taken.
        return;
    }
    Log::warn("Highscore Manager", "The unreadable highscore file '%s' was not kept: all backups are in use.",
              m_filename.c_str());
}

void HighscoreManager::loadHighscores()
{
    // This raw pointer is owned here, so each path that has a tree must delete it before leaving.
    XMLNode* root = nullptr;
    {
        std::error_code error;
        if (std::filesystem::exists(m_filename, error))
        {
            // The times read before a cut are kept, and the whole file is copied before the
            // next save rewrites it without the rest.
            bool cut_short = false;
            root = file_manager ? XMLCut::readPrefix(m_filename, &cut_short) : nullptr;
            // A cut file is copied here just when something could be read from it; with a null
            // root the branch below makes the copy, so one load does not use up two backup names.
            if (root && cut_short)
            {
                Log::warn("Highscore Manager", "The highscore file '%s' ends in the middle; the times "
                          "read before the cut are kept.", m_filename.c_str());
                keepBackup();
            }
        }
        if (!root)
        {
            // A file that is there but cannot be read is kept: it may still hold the player's
            // times, and only the copy is replaced.
            keepBackup();
            // No table has been loaded yet, so this writes a file with an empty root element. A
            // failed write clears m_can_write, which is why the success message tests it.
            saveHighscores();
            if (m_can_write)
                Log::info("Highscore Manager", "New highscore file '%s' created.\n", m_filename.c_str());
            return;
        }
    }
    try
    {
        if (root->getName() != "highscores")
            throw std::runtime_error("No 'highscore' node found.");
        int version = 0;
        // A missing version counts as too old, just like 2 or lower. m_all_scores is still empty
        // at this point, so the save below replaces the file with one that has no tables.
        if (!root->get("version", &version) || version <= 2)
        {
            Log::error("Highscore Manager", "Highscore file format too old, a new one will be created.\n");
            irr::core::stringw warning =
                translations ? irr::core::stringw(translations->w_gettext(
                                   "The highscore file was too old,\nall highscores have been erased."))
                             : irr::core::stringw(
                                   L"The highscore file was too old,\nall highscores have been erased.");
            if (user_config)
                user_config->setWarning(warning);
            saveHighscores();
            // The early return skips the delete at the end of the method.
            delete root;
            return;
        }
        for (unsigned int i = 0; i < root->getNumNodes(); i++)
        {
            // The inner try limits the damage to one entry: a logic_error skips that table and the
            // loop goes on. Other exceptions reach the outer handler and end the reading.
            try
            {
                m_all_scores.push_back(std::make_unique<Highscores>(*root->getNode(i)));
            }
            catch (std::logic_error& e)
            {
                Log::error("Highscore Manager", "Invalid highscore entry will be skipped : %s\n", e.what());
            }
        }
        if (UserConfigParams::logMisc())
            Log::error("Highscore Manager", "Highscores will be saved in '%s'.\n", m_filename.c_str());
    }
    catch (std::exception& e)
    {
        // The copy is made now because the next save, at the latest the one in the destructor,
        // overwrites the file.
        keepBackup();
        Log::error("Highscore Manager", "Error while parsing highscore file '%s':\n", m_filename.c_str());
        Log::error("Highscore Manager", "%s", e.what());
        Log::error("Highscore Manager", "\n");
        Log::error("Highscore Manager", "No old highscores will be available.\n");
    }
    delete root;
}

void HighscoreManager::saveHighscores()
{
    // After one failed save the flag stays false, so later calls return at once and the error is
    // not repeated.
    if (!m_can_write)
        return;
    std::string error;
    bool saved = false;
    try
    {
        saved = SafeFileWriter::save(
            m_filename,
            [this](const std::string& temporary)
            {
                // The writer must use the temporary name it is handed, not m_filename, and the
                // result of close() tells SafeFileWriter whether the writing succeeded.
                XMLWriter writer(temporary.c_str());
                writer << L"<?xml version=\"1.0\"?>\n";
                // The number must stay above the limit tested in loadHighscores, or the next start
                // would discard the file just written.
                writer << L"<highscores version=\"3\">\n";
                for (const std::unique_ptr<Highscores>& table : m_all_scores)
                    table->writeEntry(writer);
                writer << L"</highscores>\n";
                return writer.close();
            },
            &error);
    }
    catch (std::exception& e)
    {
        // An exception leaves saved as false, so it takes the same failure path below as a save
        // that returned false.
        error = e.what();
    }
    if (!saved)
    {
        Log::error("Highscore Manager", "Problems saving highscores in '%s'\n", m_filename.c_str());
        std::cout << error << std::endl;
        m_can_write = false;
    }
}

Highscores* HighscoreManager::getHighscores(const std::string& highscore_type, int num_karts, int difficulty,
                                            const std::string& track_name, int number_of_laps, bool reverse)
{
    // All six values select the table, so the same track with another lap count or direction has
    // its own. A search without a match adds an empty table, which means the result is never null.
    for (const std::unique_ptr<Highscores>& table : m_all_scores)
        if (table->matches(highscore_type, num_karts, difficulty, track_name, number_of_laps, reverse))
            return table.get();
    m_all_scores.push_back(std::make_unique<Highscores>(highscore_type, num_karts, difficulty, track_name,
                                                        number_of_laps, reverse));
    // The manager keeps ownership. The pointer stays valid when the vector grows, because the
    // vector moves its unique_ptrs and not the tables they point to.
    return m_all_scores.back().get();
}
