/*
 * Turns environment text into the answers, frames and display facts that the simulated capture
 * plays back. Request answers and frame items are parsed once, on first use, and then handed out
 * one per call from a position kept for the whole process. One mutex guards those positions, as
 * several threads draw on them. The remaining functions keep no state and read their variable
 * again at each call.
 */
#include "platform/sim/sim_capture_script.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

namespace sim {

namespace {

// A variable set to nothing counts as unset, so callers get null or at least one character.
const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

// An empty part between separators is kept, but a trailing separator adds none: "a;;b" gives three
// parts and "a;" gives one. Empty text gives no parts.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

// Text that matches no branch, "ok" and an empty part included, keeps the default kind, ok.
Answer parse_answer(const std::string& text) {
    Answer answer;
    if (text == "silent") {
        answer.kind = Answer::Kind::silent;
    } else if (text == "fail") {
        answer.kind = Answer::Kind::fail;
    } else if (text == "declined") {
        answer.kind = Answer::Kind::error;
        answer.error = {.user_declined = true, .message = "L'utilisateur a refusé la capture."};
    } else if (text == "error") {
        answer.kind = Answer::Kind::error;
    } else if (text.rfind("error:", 0) == 0) {
        // The message may hold colons.
        answer.kind = Answer::Kind::error;
        // Drops the six characters of "error:" and keeps the rest whole, so "error:a:b" gives
        // "a:b". A ';' cannot be part of a message, because the list was split there first.
        answer.error.message = text.substr(6);
    }
    return answer;
}

struct AnswerList {
    std::vector<Answer> answers;
    // Counts requests and runs on past the end of the list; next_answer clamps it.
    size_t used = 0;
};

const char* answer_variable(Request request) {
    switch (request) {
    case Request::content: return "MORVIK_SIM_CONTENT";
    case Request::add_output: return "MORVIK_SIM_ADD_OUTPUT";
    case Request::start: return "MORVIK_SIM_START";
    case Request::update: return "MORVIK_SIM_UPDATE";
    }
    return "";
}

// "end" has no branch because it is the default kind, so an unknown word also ends the frames. For
// "again" the caller looks at the flag and drops the item.
FrameItem parse_frame_item(const std::string& text, bool& again) {
    FrameItem item;
    std::vector<std::string> parts = split(text, ':');
    const std::string kind = parts.empty() ? "" : parts[0];
    // A missing or non-numeric field reads as 0.
    auto number = [&](size_t i) { return i < parts.size() ? std::atoi(parts[i].c_str()) : 0; };
    again = kind == "again";
    if (kind == "grey") {
        item.kind = FrameItem::Kind::grey;
        // The cast keeps the low eight bits, so grey:300 paints 44.
        item.blue = item.green = item.red = static_cast<uint8_t>(number(1));
    } else if (kind == "solid") {
        item.kind = FrameItem::Kind::solid;
        // Read as one hexadecimal number and cut into bytes: FF8000 gives red 255, green 128, blue
        // 0.
        unsigned long rgb = parts.size() > 1 ? std::strtoul(parts[1].c_str(), nullptr, 16) : 0;
        item.red = static_cast<uint8_t>(rgb >> 16);
        item.green = static_cast<uint8_t>(rgb >> 8);
        item.blue = static_cast<uint8_t>(rgb);
    } else if (kind == "quads") {
        item.kind = FrameItem::Kind::quads;
    } else if (kind == "cells") {
        item.kind = FrameItem::Kind::cells;
        item.cells = number(1);
        item.cell_change = number(2);
    } else if (kind == "incomplete") {
        item.kind = FrameItem::Kind::incomplete;
    } else if (kind == "nostatus") {
        item.kind = FrameItem::Kind::nostatus;
    } else if (kind == "noimage") {
        item.kind = FrameItem::Kind::noimage;
    } else if (kind == "nopixels") {
        item.kind = FrameItem::Kind::nopixels;
    } else if (kind == "audio") {
        item.kind = FrameItem::Kind::audio;
    } else if (kind == "stop") {
        item.kind = FrameItem::Kind::stop;
    }
    return item;
}

std::mutex script_lock;  // requests come from the serve thread, frames from pump threads

}  // namespace

Answer next_answer(Request request) {
    // Indexed by the value of Request, so a new kind of request needs a larger array.
    static AnswerList lists[4];
    std::lock_guard<std::mutex> hold(script_lock);
    AnswerList& list = lists[static_cast<int>(request)];
    if (list.answers.empty()) {
        const char* text = setting(answer_variable(request));
        for (const std::string& part : split(text != nullptr ? text : "ok", ';')) list.answers.push_back(parse_answer(part));
        // The list must hold at least one answer, or size() - 1 below would wrap round.
        if (list.answers.empty()) list.answers.emplace_back();
    }
    // Repeats the last answer: with "ok;fail" the requests get indexes 0, 1, 1 and so on.
    size_t index = std::min(list.used, list.answers.size() - 1);
    ++list.used;
    return list.answers[index];
}

FrameItem next_frame_item() {
    struct Script {
        std::vector<FrameItem> items;
        bool loops = false;  // "again" ends the list
        size_t position = 0;
    };
    // The language runs this initialiser once even when pump threads arrive together; the lock
    // below is for the position.
    static Script script = [] {
        Script s;
        const char* text = setting("MORVIK_SIM_FRAMES");
        for (const std::string& part : split(text != nullptr ? text : "grey:128", ';')) {
            bool again = false;
            FrameItem item = parse_frame_item(part, again);
            if (again) {
                s.loops = true;
                break;
            }
            s.items.push_back(item);
        }
        // Reached when "again" comes first; the single default item is of kind end.
        if (s.items.empty()) s.items.emplace_back();
        return s;
    }();
    std::lock_guard<std::mutex> hold(script_lock);
    // Two items followed by "again" play 0, 1, 0, 1; without it they play 0, 1, 1.
    if (script.position >= script.items.size()) script.position = script.loops ? 0 : script.items.size() - 1;
    return script.items[script.position++];
}

int frame_period_ms() {
    const char* text = setting("MORVIK_SIM_FRAME_MS");
    return text != nullptr ? std::atoi(text) : 50;
}

bool capture_facility() {
    const char* text = setting("MORVIK_SIM_CAPTURE");
    return text == nullptr || text[0] == '1';
}

std::optional<std::string> unreachable_message() {
    const char* text = setting("MORVIK_SIM_UNREACHABLE");
    if (text == nullptr) return std::nullopt;
    return text;
}

std::vector<uint32_t> display_ids() {
    const char* text = setting("MORVIK_SIM_DISPLAYS");
    std::vector<uint32_t> ids;
    // An empty variable means the default list, so an empty list needs a word of its own.
    if (text != nullptr && std::strcmp(text, "none") == 0) return ids;
    for (const std::string& part : split(text != nullptr ? text : "1", ','))
        ids.push_back(static_cast<uint32_t>(std::strtoul(part.c_str(), nullptr, 10)));
    return ids;
}

// Independent of display_ids, so a test can name a main display that is not in the shareable list.
uint32_t main_id() {
    const char* text = setting("MORVIK_SIM_MAIN_ID");
    return text != nullptr ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 1;
}

}  // namespace sim
