// A test fixture that brings up the graphics driver and the file manager over temporary folders.
#pragma once

#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

/** Each test gets a fresh folder with "data/" (the data root), "home/" (PWD; the add-ons and
 *  screenshot folders are created in its "Quavaro/") and "home/config/" (QUAVARO_SAVEDIR). */
class IoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_tmp.path() / "data" / "data");
        std::filesystem::create_directories(m_tmp.path() / "home" / "Quavaro");
        m_data = std::make_unique<TestEnv::ScopedEnv>("QUAVARO_DATADIR", (m_tmp.path() / "data").string());
        m_pwd = std::make_unique<TestEnv::ScopedEnv>("PWD", (m_tmp.path() / "home").string());
        m_save = std::make_unique<TestEnv::ScopedEnv>("QUAVARO_SAVEDIR",
                                                      (m_tmp.path() / "home" / "config").string());
        irr_driver = new IrrDriver();
        if (createFileManager())
        {
            static char program[] = "quavaro";
            static char* argv[] = {program, nullptr};
            file_manager = new FileManager(argv);
        }
    }

    void TearDown() override
    {
        delete file_manager;
        file_manager = nullptr;
        delete irr_driver;
        irr_driver = nullptr;
    }

    /** Tests that construct the file manager themselves return false. */
    virtual bool createFileManager() { return true; }

    /** Writes a file below the temporary folder and returns its path. */
    std::string write(const std::string& relative, const std::string& content) const
    {
        return m_tmp.write(relative, content);
    }

    /** Parses an XML text through a file, as the game reads its data files. */
    std::unique_ptr<XMLNode> parse(const std::string& xml, const std::string& name = "test.xml") const
    {
        return std::make_unique<XMLNode>(write(name, xml));
    }

    std::string tmp() const { return m_tmp.str(); }

    TestEnv::TempDir m_tmp;
    std::unique_ptr<TestEnv::ScopedEnv> m_data, m_pwd, m_save;
};
