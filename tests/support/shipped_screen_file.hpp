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
#include <vector>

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

/** A widget a screen's code looks up: in which shipped file, by which id, and of which kind. */
struct Need
{
    const char* file;
    const char* id;
    GUIEngine::WidgetType type;
};

/** Checks that every needed widget is in its shipped file with the kind the code asks for (a
 *  wrong kind would end the program when the screen is shown). Each file is read once. */
inline void expectWidgets(irr::IrrlichtDevice* device, const std::vector<Need>& needs)
{
    std::string file;
    PtrVector<GUIEngine::Widget> widgets;
    for (const Need& need : needs)
    {
        SCOPED_TRACE(std::string(need.file) + " " + need.id);
        if (file != need.file)
        {
            widgets.deleteAll();
            file = need.file;
            parse(device, file, widgets);
        }
        GUIEngine::Widget* w = find(widgets, need.id);
        EXPECT_NE(nullptr, w);
        if (w != nullptr)
            EXPECT_EQ(need.type, w->getType());
    }
    widgets.deleteAll();
}
} // namespace ShippedScreenFile
