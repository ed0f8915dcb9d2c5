// A real X client of the kind users type into, showing one text field that
// has the keyboard focus: what a test types there, it reads back.
#pragma once

#include <chrono>
#include <optional>
#include <string>

class TextField {
public:
    virtual ~TextField() = default;

    // The text typed into the field before the next Return, once that Return
    // has arrived; the field is empty again afterwards. None when no Return
    // came within the wait.
    virtual std::optional<std::string> line_typed(std::chrono::milliseconds wait) = 0;
};
