// Plunger: not built yet; the loader does nothing so far.
#include "items/plunger.hpp"

#include "io/xml_node.hpp"

void Plunger::init(const XMLNode& /*node*/, irr::scene::IMesh* /*plunger_model*/) {}
