// XMLInput: hands files to the engine's XML reader in a form that its parser cannot overrun.
#pragma once

#include <irrlicht.h>

#include <cstddef>
#include <string>

/** The engine's XML parser trusts its input: an unterminated tag, comment or attribute at the end
 *  of a file makes it read past its buffer, and a comment shorter than "<!---->" makes it copy a
 *  negative length. Data files come from downloads and user folders too, so every XML file is
 *  first checked here with the engine parser's own scan, and the constructs that would break it
 *  are closed or padded (a CDATA section that ends inside its own "<![CDATA[" marker is the
 *  other case). 8-bit files then go to the engine as they are, UTF-16 and UTF-32 ones as UTF-32.
 *
 *  Well-formed documents pass unchanged; broken ones give the nodes the lenient parser would
 *  have made of them, without reading outside the text.
 *
 *  The engine's decoding of "&amp;", "&lt;", "&gt;", "&quot;" and "&apos;" in attribute values
 *  and text drops the last character when exactly one follows the last entity ("Tom&amp;J"
 *  reads "Tom&"), empties a value that is a lone '&', and takes time in the square of the
 *  number of '&' in a value. So each '&' there is handed to the engine as a character the
 *  document does not hold (a control character; in a document that holds all of them, a value
 *  beyond Unicode, an 8-bit file then going to the engine widened to UTF-32), and the reader
 *  returned decodes those values and texts itself, the same way but whole and in linear time. Unknown "&name;" sequences and
 *  character references stay as they are written, as with the engine. */
class XMLInput
{
public:
    /** A wide-character reader over the file's content (the caller drops it), or null when the
     *  file cannot be read. The caller keeps its reference to `file`. Attribute values and text
     *  come with their entities decoded. */
    static irr::io::IXMLReader* createReader(irr::io::IFileSystem* file_system, irr::io::IReadFile* file);

    /** Decodes a file's bytes as the engine does: UTF-32 or UTF-16 after their byte-order marks
     *  (one wide character per code unit), otherwise one character per byte (0x00-0xFF, so
     *  UTF-8 sequences are not joined); a UTF-8 byte-order mark is skipped. */
    static std::wstring decode(const unsigned char* data, size_t size);
    /** The same, appending to `text`. */
    static void decodeAppend(const unsigned char* data, size_t size, std::wstring& text);

    /** Follows the engine parser's scanning over the text and changes what would make it run
     *  past the end or copy a negative length: terminators are appended where a construct is
     *  left open at the end, and blanks pad comments that are too short. */
    static void makeSafe(std::wstring& text);

private:
    static irr::io::IXMLReader* createFromMemory(irr::io::IFileSystem* file_system, const void* data,
                                                 size_t size, const irr::io::path& name);
};
