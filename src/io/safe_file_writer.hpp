// SafeFileWriter: saves a user file through a checked temporary file that replaces the old one at once.
#pragma once

#include <functional>
#include <string>

/** Saves user files (settings, input bindings, progress, highscores, installed add-ons) so that a
 *  crash, a full disk or a failed write never leaves half a file: the content goes to a temporary
 *  file next to the target, which is checked, flushed to disk and then renamed over the target.
 *  When anything fails the old file stays as it was and the temporary file is removed.
 *
 *  Typical use with the XML writer:
 *      std::string error;
 *      bool ok = SafeFileWriter::save(path, [&](const std::string& tmp) {
 *          XMLWriter out(tmp.c_str());
 *          out << L"<?xml version=\"1.0\"?>\n" << ...;
 *          return out.close();
 *      }, &error);
 */
class SafeFileWriter
{
public:
    /** Writes the content to the given path; returns false when it could not be written. It may
     *  throw std::exception (XMLWriter does when the file cannot be opened). */
    using WriteFunction = std::function<bool(const std::string& path)>;

    /** Saves `path` through `write`. Returns true when the new content is in place; otherwise
     *  false with a one-line description in `error` (when given), and `path` untouched. */
    static bool save(const std::string& path, const WriteFunction& write, std::string* error = nullptr);

    /** The temporary file used for `path`: the same folder, the name followed by ".tmp". */
    static std::string temporaryPath(const std::string& path) { return path + ".tmp"; }
};
