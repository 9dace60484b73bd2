// checkOBJFaces: a look at the faces of a Wavefront ".obj" file before the engine's loader reads it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace irr
{
namespace io
{
class IFileSystem;
}
} // namespace irr

/** Finds and reads a material library of a model the way the engine's loader will, for
 *  checkOBJFaces: returns false with `error` set when the library must not reach the loader (it is
 *  no regular file, or cannot be read whole), else true with `found` false when the loader would
 *  not find it (it skips such a library) or with the library's bytes in `contents`. */
using OBJLibraryReader =
    std::function<bool(const std::string& name, bool& found, std::string& contents, std::string& error)>;

/** Whether every face of a ".obj" file has at least three corners and each corner's position,
 *  texture and normal numbers name an entry the engine's loader has read before the face. The
 *  check replays the loader's walk: its lines (ended by '\n' or '\r'), its step to the next word
 *  (which after a lone '\r' takes the next line's first word and so swallows that line), its copy
 *  of a face's line with any zero bytes in it, and its conversion of the numbers. The loader
 *  takes the numbers of a face unchecked: a face naming an entry that does not exist, an empty
 *  face or a number longer than its loader's buffer makes it read or write out of bounds, so such
 *  files must not reach it. Each material library the loader would read is read with `libraries`
 *  (none is read without it) and checked with checkOBJMaterialLibrary. The loader searches its
 *  list of materials (the libraries' and one more for each group) at each face after a change of
 *  group or material: a model whose searches would keep the loader busy for more than about a
 *  second is refused as well. On failure `error` tells what is wrong and on which line. */
bool checkOBJFaces(const char* data, size_t size, std::string& error, const OBJLibraryReader* libraries = nullptr);

/** Whether the engine's loader reads this material library ('.mtl') safely: it reads the file
 *  into a buffer without an end mark and copies its words with the same code as the model's, so
 *  every word it copies (and every letter it looks at) must lie before the file's end. On success
 *  `materials` (when given) gets the name of each material the library adds, in order. */
bool checkOBJMaterialLibrary(const char* data, size_t size, std::string& error,
                             std::vector<std::string>* materials = nullptr);

/** The reader that finds a model's material libraries as the engine's loader does: by the
 *  library's name as it stands, in the model's folder (`model_name` is the name the loader is
 *  given), then by its base name in those two places, in the engine's file system. */
OBJLibraryReader engineOBJLibraryReader(irr::io::IFileSystem* file_system, const std::string& model_name);
