// CheckManager: loads and drives the check structures of the loaded track.
#pragma once

#include "utils/no_copy.hpp"
#include "utils/ptr_vector.hpp"
#include "utils/vec3.hpp"

#include <string>

class CheckStructure;
class Track;
class XMLNode;

/** The check structures of the loaded track (one manager at a time, `m_check_manager`), read
 *  from the scene file's "checks" element; a structure's index is its position in the list. */
class CheckManager : public NoCopy
{
public:
    /** The manager of the loaded track, or null. */
    static CheckManager* m_check_manager;

    /** An empty manager; it becomes `m_check_manager`. */
    CheckManager();
    /** Deletes every structure and clears `m_check_manager` (when it is this manager). */
    ~CheckManager();

    /** Creates the structures of the "checks" element and binds the ids they name. Unknown
     *  elements are reported and skipped; ids are element positions and are bound to the
     *  structure of that element, an id of no structure is dropped with a warning.
     *  @throws std::runtime_error naming the file for a structure that cannot be built (a line
     *  without its ends, a cannon without target line or curve, a bad curve). */
    void load(const XMLNode& node);
    void update(float dt);
    void reset(const Track& track);

    /** The index of the lap line: the first "check-lap", else (with a warning) the first
     *  structure of kind lap.
     *  @throws std::runtime_error when the track has no lap line of any kind. */
    int getLapLineIndex() const;
    /** The first structure, other than the lap check, that the move from -> to passes for kart 0;
     *  -1 when none does. */
    int getChecklineTriggering(const Vec3& from, const Vec3& to) const;

    unsigned int getCheckStructureCount() const { return m_all_checks.size(); }
    /** Structure `i`, which must be below getCheckStructureCount(). */
    CheckStructure* getCheckStructure(unsigned int i) const { return m_all_checks[i]; }

private:
    PtrVector<CheckStructure> m_all_checks;
    /** The scene file the structures were read from, for messages. */
    std::string m_filename;
};
