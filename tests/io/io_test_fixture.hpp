// A test fixture that brings up the graphics driver and the file manager over temporary folders.
#pragma once

#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

/** Each test gets a fresh folder with "data/" (the data root), "home/" (PWD; the add-ons and
 *  screenshot folders are created in its "Quavaro/") and "home/config/" (QUAVARO_SAVEDIR). */
class IoTest : public ::testing::Test
{
protected:
    void SetUp() override { TestEnv::startFileManager(createFileManager()); }
    void TearDown() override { TestEnv::stopFileManager(); }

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

    TestEnv::GameDirs m_dirs;
    const TestEnv::TempDir& m_tmp = m_dirs.tmp();
};
