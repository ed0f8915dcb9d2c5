// The binary over the simulated desktop carries its capture side linked in.
#include "front/screen_capture.h"

const morvik_capture_entries* front::reach_capture_side(std::string&) { return capture::capture_entries(); }
