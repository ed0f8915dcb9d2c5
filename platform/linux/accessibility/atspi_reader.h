// Reads the elements of the AT-SPI tree for a query of the accessibility
// module: finds the accessibility bus (and makes the applications that start
// from now on expose their trees), lists the applications of its registry,
// reads each one's tree (its cache in one call where it answers, else a walk
// a level at a time), then the extents, texts and labels of what is kept,
// each kind for every element at once.
#pragma once

#include "platform/linux/accessibility/atspi_module.h"

namespace atspi {

int read_elements(const morvik_elements_query& query, morvik_elements_answer& answer, morvik_message failure);

}  // namespace atspi
