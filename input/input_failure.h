// Why an input action could not be done, in French for the host: what input/
// throws where it cannot go on (a key that it does not know, an event that the
// desktop did not take). The front end reports it as the command's failure.
#pragma once

#include <stdexcept>

struct input_failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
