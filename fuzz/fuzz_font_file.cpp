// Fuzz target: arbitrary bytes read as a font description file, then measured, laid out and drawn.
#include "fuzz/fuzz_game_folder.hpp"
#include "fuzz/fuzz_target.hpp"

#include "guiengine/scalable_font.hpp"

#include <irrlicht.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
/** Keeps the font's messages about refused files off the terminal while it runs. */
class Silence
{
public:
    Silence() : m_err(std::cerr.rdbuf(m_sink.rdbuf())) {}
    ~Silence() { std::cerr.rdbuf(m_err); }

private:
    std::ostringstream m_sink;
    std::streambuf* m_err;
};

/** A window-less device of its own: the GUI environment keeps every font file's sprite bank for
 *  its whole life, so it is made anew now and then. Includes and textures are read from the
 *  shipped fonts folder through the file manager. */
irr::gui::IGUIEnvironment* environment(unsigned run)
{
    static irr::IrrlichtDevice* device = nullptr;
    if (!device || run % 256 == 0)
    {
        if (device)
            device->drop();
        device = irr::createDevice(irr::video::EDT_NULL);
        device->getLogger()->setLogLevel(irr::ELL_NONE);
    }
    return device->getGUIEnvironment();
}
} // namespace

QUAVARO_FUZZ_TARGET(font_file)
{
    if (size > (1u << 16))
        return 0; // every element kind fits in far less
    static const std::string folder = FuzzGameFolder::folder("fuzz_font_file", "fonts");
    static unsigned run = 0;
    irr::gui::IGUIEnvironment* env = environment(run);
    // A file name of its own per input: the environment gives each name one sprite bank only.
    const std::string path = folder + "font" + std::to_string(run++) + ".xml";
    FuzzGameFolder::writeBytes(path, data, size);
    {
        Silence quiet;
        irr::gui::ScalableFont* font = new irr::gui::ScalableFont(env, path);
        const wchar_t* text = L"Ab 12\n\t\u00c4\u05d0\r\n9";
        const irr::core::rect<irr::s32> box(0, 0, 300, 100);
        font->getDimension(text);
        font->getCharacterFromPos(text, 40);
        font->getKerningWidth(L"A", L"b");
        font->draw(text, box, irr::video::SColor(255, 255, 255, 255), true, true, &box);
        irr::gui::ScalableFont* copy = font->getHollowCopy();
        copy->setMonospaceDigits(true);
        copy->setFallbackFont(font, 4.0f, 15);
        copy->setBlackBorder(true);
        copy->setShadow(irr::video::SColor(255, 0, 0, 0));
        copy->setScale(0.5f);
        copy->getDimension(text);
        copy->draw(text, box, irr::video::SColor(255, 255, 255, 255), false, false, nullptr, true);
        copy->drop();
        font->drop();
    }
    std::remove(path.c_str());
    return 0;
}
