// Test helpers for the game constants and kart properties: the managers they need over a
// temporary user folder, and edits of the shipped "qvr_config.xml" text.
#pragma once

#include "config/qvr_config.hpp"
#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace ConstantsEnv
{
/** The text of the shipped constants file. */
inline std::string shippedConfig()
{
    return TestEnv::readFile(TestEnv::repositoryDataDir() + "/qvr_config.xml");
}

/** Start of the first tag `<element ...` at or after `from` (followed by a blank, '>' or '/'). */
inline size_t findTag(const std::string& xml, const std::string& element, size_t from = 0)
{
    const std::string open = "<" + element;
    for (size_t pos = xml.find(open, from); pos != std::string::npos; pos = xml.find(open, pos + 1))
    {
        const char next = pos + open.size() < xml.size() ? xml[pos + open.size()] : '\0';
        if (next == ' ' || next == '\n' || next == '>' || next == '/')
            return pos;
    }
    return std::string::npos;
}

/** Sets (or, without a value, removes) an attribute of the first `element` tag that has it.
 *  Throws when no such tag exists, so that a test cannot pass by editing nothing. */
inline std::string setAttribute(std::string xml, const std::string& element, const std::string& attribute,
                                const std::optional<std::string>& value)
{
    for (size_t tag = findTag(xml, element); tag != std::string::npos; tag = findTag(xml, element, tag + 1))
    {
        const size_t end = xml.find('>', tag);
        for (size_t pos = xml.find(attribute + "=\"", tag); pos != std::string::npos && pos < end;
             pos = xml.find(attribute + "=\"", pos + 1))
        {
            const char before = xml[pos - 1];
            if (before != ' ' && before != '\n')
                continue;
            const size_t value_start = pos + attribute.size() + 2;
            const size_t value_end = xml.find('"', value_start);
            if (value)
                xml.replace(value_start, value_end - value_start, *value);
            else
                xml.erase(pos, value_end + 1 - pos);
            return xml;
        }
    }
    throw std::runtime_error("no <" + element + " " + attribute + "=...> in the text");
}

/** Replaces the first `element` (with its content) by `replacement`; throws when it is missing. */
inline std::string replaceElement(std::string xml, const std::string& element, const std::string& replacement)
{
    const size_t start = findTag(xml, element);
    if (start == std::string::npos)
        throw std::runtime_error("no <" + element + "> in the text");
    const size_t tag_end = xml.find('>', start);
    size_t end = tag_end + 1;
    if (xml[tag_end - 1] != '/')
    {
        const std::string close = "</" + element + ">";
        end = xml.find(close, tag_end) + close.size();
    }
    xml.replace(start, end - start, replacement);
    return xml;
}

inline std::string removeElement(const std::string& xml, const std::string& element)
{
    return replaceElement(xml, element, "");
}

/** Escapes a literal text for a death-test pattern. */
inline std::string literal(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

/** The graphics driver and the file manager over the repository's data and a temporary user
 *  folder, and an empty `qvr_config`; everything is deleted again afterwards. */
class ManagersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_data_dir.emplace("QUAVARO_DATADIR",
                           std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string());
        m_save_dir.emplace("QUAVARO_SAVEDIR", m_tmp.str() + "save");
        m_pwd.emplace("PWD", m_tmp.str() + "home");
        // The add-ons and screenshot folders are made inside an existing "Quavaro" folder.
        std::filesystem::create_directories(m_tmp.path() / "home" / "Quavaro");
        static char program[] = "quavaro_tests";
        static char* argv[] = {program, nullptr};
        irr_driver = new IrrDriver();
        file_manager = new FileManager(argv);
        qvr_config = new QVRConfig();
    }

    void TearDown() override
    {
        delete qvr_config;
        qvr_config = nullptr;
        delete file_manager;
        file_manager = nullptr;
        delete irr_driver;
        irr_driver = nullptr;
    }

    /** Writes a constants file into the temporary folder and returns its path. */
    std::string writeConfig(const std::string& xml, const std::string& name = "qvr_config.xml")
    {
        return m_tmp.write("config/" + name, xml);
    }

    /** Loads the shipped constants into `qvr_config`. */
    void loadShipped() { qvr_config->load(file_manager->getDataFile("qvr_config.xml")); }

    TestEnv::TempDir m_tmp;

private:
    std::optional<TestEnv::ScopedEnv> m_data_dir, m_save_dir, m_pwd;
};
} // namespace ConstantsEnv
