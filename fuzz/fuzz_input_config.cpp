// Fuzz target: reads arbitrary bytes as "input.xml", writes what was kept and reads that back.
#include "fuzz/fuzz_engine_files.hpp"
#include "fuzz/fuzz_target.hpp"

#include "input/device_manager.hpp"
#include "io/xml_input.hpp"

#include <irrlicht.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
/** Reads the bytes into the manager's lists as the game reads "input.xml". */
void readInto(DeviceManager& manager, const void* data, size_t size)
{
    irr::io::IFileSystem* files = FuzzTargets::engineFileSystem();
    static char nothing = 0; // the engine makes no file of a null pointer
    irr::io::IReadFile* file = files->createMemoryReadFile(size ? const_cast<void*>(data) : &nothing,
                                                           (irr::s32)size, "input.xml", false);
    if (file == nullptr)
        return;
    if (irr::io::IXMLReader* reader = XMLInput::createReader(files, file))
    {
        manager.deserialize(reader);
        reader->drop();
    }
    file->drop();
}

/** Keeps the reader's messages about bad elements off the terminal while it runs. */
class Silence
{
public:
    Silence() : m_out(std::cout.rdbuf(m_sink.rdbuf())), m_err(std::cerr.rdbuf(m_sink.rdbuf())) {}
    ~Silence()
    {
        std::cout.rdbuf(m_out);
        std::cerr.rdbuf(m_err);
    }

private:
    std::ostringstream m_sink;
    std::streambuf* m_out;
    std::streambuf* m_err;
};
} // namespace

QUAVARO_FUZZ_TARGET(input_config)
{
    if (size > (1u << 20))
        return 0; // the reader takes the whole file into memory; a megabyte says all there is
    Silence quiet;
    DeviceManager first;
    readInto(first, data, size);
    const std::string written = first.serializeToString();

    // Whatever was kept must come back unchanged from the file the game writes of it.
    DeviceManager second;
    readInto(second, written.data(), written.size());
    if (second.serializeToString() != written)
    {
        std::cerr.rdbuf(nullptr);
        std::fprintf(stderr, "fuzz_input_config: the written configurations did not read back\n");
        std::abort();
    }
    return 0;
}
