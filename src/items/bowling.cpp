// Bowling: not built yet; the loader does nothing so far.
#include "items/bowling.hpp"

#include "io/xml_node.hpp"

void Bowling::init(const XMLNode& /*node*/, irr::scene::IMesh* /*bowling*/) {}
