// Texts that an answer carries as they are: a screenshot's base64, which JSON
// needs no escaping for, is written into the answer's line straight from the
// capture's own copy, where a marker stands in the answer's JSON. Through the
// JSON library it was copied twice and checked for escapes byte by byte,
// which cost half of the MCP process's time for a shot; for a screen that has
// not changed the capture hands back the text that it kept, so such an
// answer costs what serve's reply does.
#pragma once

#include <cstdint>
#include <vector>

#include "front/mcp/protocol.h"
#include "front/screen_capture.h"

namespace mcp {

class VerbatimTexts {
public:
    // The value to put in the JSON where picture's text goes: a binary value,
    // which no message that a client sends can hold. The picture is kept (and
    // with it its text) until the answer has been written.
    json add(front::ShotPicture picture);
    // Takes over the texts of other: the answers of a batch go out as one.
    void take(VerbatimTexts&& other);

    // The message on one line (see one_line) with its line feed, each marker
    // replaced by its text as a JSON string, written to fd as write_parts does.
    void write(const json& message, int fd) const;

private:
    struct Text {
        json marker;
        front::ShotPicture picture;
    };
    std::vector<Text> texts_;
};

}  // namespace mcp
