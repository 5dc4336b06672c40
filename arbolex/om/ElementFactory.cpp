/*
 * Defines the factory's virtual destructor out of line.
 */
#include "arbolex/om/ElementFactory.h"

namespace arbolex {

ElementFactory::~ElementFactory() = default;

} // namespace arbolex
