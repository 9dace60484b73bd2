// Fuzz target: arbitrary bytes read as a screen file, laid out in a window and searched.
#include "fuzz/fuzz_target.hpp"

#include "guiengine/abstract_top_level_container.hpp"
#include "guiengine/layout_manager.hpp"
#include "guiengine/screen.hpp"
#include "io/xml_input.hpp"

#include <irrlicht.h>

#include <iostream>
#include <sstream>

namespace
{
/** Keeps the reader's and the layout's warnings off the terminal while it runs. */
class Silence
{
public:
    Silence() : m_err(std::cerr.rdbuf(m_sink.rdbuf())) {}
    ~Silence() { std::cerr.rdbuf(m_err); }

private:
    std::ostringstream m_sink;
    std::streambuf* m_err;
};

class Window : public GUIEngine::AbstractTopLevelContainer
{
public:
    int getWidth() override { return 1024; }
    int getHeight() override { return 768; }
    PtrVector<GUIEngine::Widget>& widgets() { return m_widgets; }
};
} // namespace

QUAVARO_FUZZ_TARGET(screen_file)
{
    if (size > (1u << 16))
        return 0; // every element kind fits in far less
    static irr::IrrlichtDevice* device = []
    {
        irr::IrrlichtDevice* d = irr::createDevice(irr::video::EDT_NULL);
        d->getLogger()->setLogLevel(irr::ELL_NONE);
        return d;
    }();
    irr::io::IReadFile* file = device->getFileSystem()->createMemoryReadFile(
        const_cast<uint8_t*>(data), (irr::s32)size, "fuzz.qvrgui", false);
    // Screens read their files through the file manager, which hands them to this guard first.
    irr::io::IXMLReader* xml = XMLInput::createReader(device->getFileSystem(), file);
    file->drop();
    {
        Silence quiet;
        FuzzTargets::QuietLog quiet_log;
        Window window;
        GUIEngine::Screen::parseScreenFileDiv(xml, window.widgets());
        GUIEngine::LayoutManager::calculateLayout(window.widgets(), &window);
        window.getWidget("button");
        window.getWidget(100);
        window.isMyChild(nullptr);
        // Adding the widgets creates engine elements through the whole GUI engine (skin, fonts,
        // driver), which this target does not start: what comes from the file is its reading and
        // its layout.
        window.getFirstWidget();
        window.getLastWidget();
        window.elementsWereDeleted();
    }
    if (xml)
        xml->drop();
    return 0;
}
