// Track: one track (not built yet: the identifier and file name only).
#include "tracks/track.hpp"

#include "utils/string_utils.hpp"

Track::Track(const std::string& filename) : m_filename(filename)
{
    m_ident = StringUtils::getBasename(StringUtils::getPath(filename));
}
