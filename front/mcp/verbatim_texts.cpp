#include "front/mcp/verbatim_texts.h"

#include <sys/uio.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <utility>

#include "front/output_parts.h"

namespace mcp {

namespace {

// The subtype of our markers' binary values.
constexpr uint8_t marker_subtype = 0x6d;

json next_marker() {
    static std::atomic<uint64_t> count{0};
    uint64_t number = count.fetch_add(1);
    std::vector<uint8_t> bytes(8);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(number >> (8 * i));
    return json::binary(std::move(bytes), marker_subtype);
}

// How many values of the message are marker.
size_t count_of(const json& message, const json& marker) {
    if (message.is_binary()) return message == marker ? 1 : 0;
    if (!message.is_structured()) return 0;
    size_t count = 0;
    for (const json& item : message) count += count_of(item, marker);
    return count;
}

// The message with each marker replaced by its text.
json with_texts(const json& message, const std::vector<std::pair<const json*, std::string_view>>& texts) {
    if (message.is_binary()) {
        for (const auto& [marker, text] : texts)
            if (message == *marker) return std::string(text);
        return message;
    }
    if (!message.is_structured()) return message;
    json copy = message.is_array() ? json::array() : json::object();
    for (auto item = message.begin(); item != message.end(); ++item) {
        if (message.is_array())
            copy.push_back(with_texts(*item, texts));
        else
            copy[item.key()] = with_texts(*item, texts);
    }
    return copy;
}

size_t occurrences(const std::string& line, const std::string& part, size_t& first) {
    size_t count = 0;
    first = line.find(part);
    for (size_t at = first; at != std::string::npos; at = line.find(part, at + part.size())) ++count;
    return count;
}

}  // namespace

json VerbatimTexts::add(front::ShotPicture picture) {
    json marker = next_marker();
    texts_.push_back({marker, std::move(picture)});
    return marker;
}

void VerbatimTexts::take(VerbatimTexts&& other) {
    for (Text& text : other.texts_) texts_.push_back(std::move(text));
    other.texts_.clear();
}

void VerbatimTexts::write(const json& message, int fd) const {
    std::string line = one_line(message);
    // Where each marker stands in the line: a marker that the message holds
    // once is spliced where the line has its form once. Its form could also be
    // that of an object of a client's (a binary value is written as one),
    // which the line would then have twice: the slow way.
    struct Splice {
        size_t at;
        size_t length;
        std::string_view text;
    };
    std::vector<Splice> splices;
    bool spliced = true;
    for (const Text& text : texts_) {
        size_t held = count_of(message, text.marker);
        // Gone with a result that a failure replaced.
        if (held == 0) continue;
        std::string form = one_line(text.marker);
        size_t at = 0;
        if (held > 1 || occurrences(line, form, at) != 1) {
            spliced = false;
            break;
        }
        splices.push_back({at, form.size(), text.picture.text()});
    }
    if (!spliced) {
        std::vector<std::pair<const json*, std::string_view>> texts;
        for (const Text& text : texts_) texts.emplace_back(&text.marker, text.picture.text());
        line = one_line(with_texts(message, texts));
        splices.clear();
    }
    line.push_back('\n');
    std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.at < b.at; });
    static char quote = '"';
    std::vector<iovec> parts;
    size_t from = 0;
    for (const Splice& splice : splices) {
        parts.push_back({line.data() + from, splice.at - from});
        parts.push_back({&quote, 1});
        parts.push_back({const_cast<char*>(splice.text.data()), splice.text.size()});
        parts.push_back({&quote, 1});
        from = splice.at + splice.length;
    }
    parts.push_back({line.data() + from, line.size() - from});
    front::write_parts(fd, parts.data(), static_cast<int>(parts.size()));
}

}  // namespace mcp
