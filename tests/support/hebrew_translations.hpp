// Test helper: the repository's Hebrew catalog as the game's translations (right to left) while the
// object lives; the previous service comes back when it goes, also after a failed assertion.
#pragma once

#include "support/test_env.hpp"
#include "tinygettext/std_file_system.hpp"
#include "utils/translation.hpp"

#include <memory>
#include <optional>
#include <string>

namespace TestEnv
{
class HebrewTranslations
{
public:
    HebrewTranslations() { translations = &m_hebrew; }
    ~HebrewTranslations() { translations = m_before; }
    HebrewTranslations(const HebrewTranslations&) = delete;
    HebrewTranslations& operator=(const HebrewTranslations&) = delete;

private:
    ScopedEnv m_language{"LANGUAGE", std::string("he")};
    ScopedEnv m_lang{"LANG", std::nullopt};
    Translations m_hebrew{repositoryDataDir() + "/po", std::make_unique<TinyGettextTest::StdFileSystem>()};
    Translations* m_before = translations;
};
} // namespace TestEnv
