// XMLCutShort: how the XML reader reports a document that ends before its elements are closed.
#pragma once

#include <stdexcept>
#include <string>

class XMLNode;

/** Thrown by XMLNode's file and document constructors for a document that ends inside an
 *  element: a file cut short by a full disk, a crash while it was written or an interrupted
 *  download. What it holds before the cut is not the whole file, so loaders refuse it as any
 *  other broken file (FileManager::createXMLTree reports it as an error naming the file). */
class XMLCutShort : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace XMLCut
{
/** The tree of the file, owned by the caller, or null when it cannot be opened. A document that
 *  ends inside an element gives the tree read before the cut and sets `*cut_short` (false
 *  otherwise): for the player's own files, where what can still be read matters more than a
 *  clean start (the caller keeps a copy of the file and says so). */
XMLNode* readPrefix(const std::string& filename, bool* cut_short);
} // namespace XMLCut
