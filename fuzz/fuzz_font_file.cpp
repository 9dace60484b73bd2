// Fuzz target: arbitrary bytes read as a font description file, then measured, laid out and drawn.
#include "fuzz/fuzz_game_folder.hpp"
#include "fuzz/fuzz_target.hpp"

#include "guiengine/scalable_font.hpp"

#include <irrlicht.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace irr::gui
{
// The engine's own constructor of a GUI environment (what a device calls for its one environment),
// exported by the library but declared in no public header.
IGUIEnvironment* createGUIEnvironment(io::IFileSystem* fs, video::IVideoDriver* driver, IOSOperator* op);
} // namespace irr::gui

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

/** The engine, made once per process: a window-less device of its own (the test binary deletes and
 *  remakes the game's graphics driver between tests). Its driver keeps the font textures loaded so
 *  far, so each page is decoded once. */
irr::IrrlichtDevice* device()
{
    static irr::IrrlichtDevice* const made = []
    {
        irr::IrrlichtDevice* d = irr::createDevice(irr::video::EDT_NULL);
        d->getLogger()->setLogLevel(irr::ELL_NONE);
        return d;
    }();
    return made;
}

/** A GUI environment for one input. The environment keeps the sprite bank of every font file name
 *  it saw for its whole life and refuses a second one of the same name (that font would stay
 *  empty): a new one per input lets every input use the same file name, and nothing piles up. */
class InputEnvironment
{
public:
    InputEnvironment()
        : m_driver(device()->getVideoDriver()),
          m_env(irr::gui::createGUIEnvironment(device()->getFileSystem(), m_driver, nullptr))
    {
    }
    ~InputEnvironment()
    {
        m_env->drop();
        // The environment's built-in font adds its texture to the driver anew each time; the
        // driver would keep every copy (and sort a longer texture list on each later load).
        while (irr::video::ITexture* texture = m_driver->findTexture("#DefaultFont"))
            m_driver->removeTexture(texture);
    }
    InputEnvironment(const InputEnvironment&) = delete;
    InputEnvironment& operator=(const InputEnvironment&) = delete;
    irr::gui::IGUIEnvironment* get() const { return m_env; }

private:
    irr::video::IVideoDriver* m_driver;
    irr::gui::IGUIEnvironment* m_env;
};
} // namespace

QUAVARO_FUZZ_TARGET(font_file)
{
    if (size > (1u << 16))
        return 0; // every element kind fits in far less
    static const std::string path = FuzzGameFolder::folder("fuzz_font_file", "fonts") + "font.xml";
    FuzzGameFolder::writeBytes(path, data, size);
    {
        const InputEnvironment env;
        Silence quiet;
        irr::gui::ScalableFont* font = new irr::gui::ScalableFont(env.get(), path);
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
