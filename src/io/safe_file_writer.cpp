// SafeFileWriter: temporary file, checks, fsync and rename.
#include "io/safe_file_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace
{
bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

/** Pushes the file's content to the disk, so that the rename never publishes data that a power
 *  cut could still lose. */
bool syncFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}
} // namespace

// ----------------------------------------------------------------------------
bool SafeFileWriter::save(const std::string& path, const WriteFunction& write, std::string* error)
{
    const std::string tmp = temporaryPath(path);

    bool written = false;
    std::string reason;
    try
    {
        written = write(tmp);
        if (!written)
            reason = "could not write '" + tmp + "'";
    }
    catch (const std::exception& e)
    {
        reason = e.what();
    }

    // Only a regular file of our own may replace the old one: never a link or anything else that
    // happened to be in the way under the temporary name.
    struct stat status;
    if (written)
    {
        if (lstat(tmp.c_str(), &status) != 0)
        {
            written = false;
            reason = "'" + tmp + "' is missing after writing";
        }
        else if (!S_ISREG(status.st_mode))
        {
            written = false;
            reason = "'" + tmp + "' is not a regular file";
        }
        else if (!syncFile(tmp))
        {
            written = false;
            reason = "could not flush '" + tmp + "' to disk: " + strerror(errno);
        }
    }

    if (!written)
    {
        // Removes what was written (or the link in the way); the old file is left alone.
        unlink(tmp.c_str());
        return fail(error, "Failed to save '" + path + "': " + reason);
    }

    if (rename(tmp.c_str(), path.c_str()) != 0)
    {
        const std::string text = strerror(errno);
        unlink(tmp.c_str());
        return fail(error, "Failed to save '" + path + "': could not replace it (" + text + ")");
    }
    // The new name itself reaches the disk with its folder; the content is complete either way.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0)
    {
        fsync(dir);
        close(dir);
    }
    return true;
}
