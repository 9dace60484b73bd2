// XMLWriter: writes an XML document as UTF-32 little-endian text with a byte-order mark.
#pragma once

#include <irrlicht.h>

#include <fstream>
#include <string>

/** A thin output file for XML text: callers compose the markup themselves (declaration, tags,
 *  quoted and escaped attributes, line breaks) and hand it over as wide text; every character
 *  becomes one 32-bit little-endian unit after the byte-order mark FF FE 00 00.
 *
 *  User files should not be written in place: see SafeFileWriter. */
class XMLWriter
{
public:
    /** Creates or truncates `dest` and writes the byte-order mark.
     *  @throws std::runtime_error "Failed to open file for writing : <dest>". */
    explicit XMLWriter(const char* dest);
    /** Closes the file if close() was not called. */
    ~XMLWriter();

    XMLWriter(const XMLWriter&) = delete;
    XMLWriter& operator=(const XMLWriter&) = delete;

    XMLWriter& operator<<(const irr::core::stringw& txt);
    /** Writes the characters up to, not including, the terminator. */
    XMLWriter& operator<<(const wchar_t* txt);
    /** Writes each byte as the character of that code, without decoding: for the fixed ASCII
     *  names and comments of a file, which then need no wide copy each time they are written. */
    XMLWriter& operator<<(const std::string& txt);

    /** Flushes and closes the file; false when anything could not be written (a full disk, for
     *  one), so that callers never take a truncated file for a saved one, and when the file
     *  was already closed. */
    bool close();

    /** The text with & < > " replaced by their entities, for use inside a quoted attribute. */
    static irr::core::stringw escape(const irr::core::stringw& text);

private:
    void write(const wchar_t* txt, size_t length);

    std::ofstream m_base;
};
