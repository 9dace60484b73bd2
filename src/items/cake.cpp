// Cake: not built yet; the loader does nothing so far.
#include "items/cake.hpp"

#include "io/xml_node.hpp"

void Cake::init(const XMLNode& /*node*/, irr::scene::IMesh* /*cake_model*/) {}
