// Reading a shipped screen file's widgets in tests, and finding a widget by id in the tree.
#pragma once

#include "guiengine/screen.hpp"
#include "guiengine/widget.hpp"
#include "io/xml_input.hpp"
#include "support/test_env.hpp"
#include "utils/ptr_vector.hpp"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <string>

namespace ShippedScreenFile
{
/** The widgets of the shipped screen file data/gui/`name`. */
inline void parse(irr::IrrlichtDevice* device, const std::string& name, PtrVector<GUIEngine::Widget>& out)
{
    const std::string path = TestEnv::repositoryDataDir() + "/gui/" + name;
    irr::io::IReadFile* file = device->getFileSystem()->createAndOpenFile(path.c_str());
    ASSERT_NE(nullptr, file) << path;
    irr::io::IXMLReader* xml = XMLInput::createReader(device->getFileSystem(), file);
    file->drop();
    GUIEngine::Screen::parseScreenFileDiv(xml, out);
    xml->drop();
}

/** The widget with this id anywhere in the tree (children of ribbons included), or null. */
inline GUIEngine::Widget* find(PtrVector<GUIEngine::Widget>& list, const std::string& id)
{
    for (unsigned int i = 0; i < list.size(); i++)
    {
        if (list[i]->getID() == id)
            return list[i];
        if (GUIEngine::Widget* below = find(list[i]->m_children, id))
            return below;
    }
    return nullptr;
}
} // namespace ShippedScreenFile
