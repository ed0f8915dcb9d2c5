#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "front/mcp/verbatim_texts.h"
#include "tests/case_name.h"

namespace {

using namespace mcp;

// A picture whose text the test holds: no capture side gets it back.
front::ShotPicture picture_of(const std::string& text) {
    front::ShotPicture picture;
    picture.to_fill() = {text.data(), text.size(), nullptr};
    return picture;
}

// What write put on a pipe.
std::string written(const VerbatimTexts& texts, const json& message) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    texts.write(message, ends[1]);
    close(ends[1]);
    std::string out;
    char chunk[65536];
    for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<size_t>(got));
    close(ends[0]);
    return out;
}

const std::string first_text = std::string(300000, 'A') + "+/9=";
const std::string second_text = "R0lGODlh";

struct SpliceCase {
    const char* name;
    // The answer made with markers, and the same answer as it must be written.
    std::function<std::pair<json, json>(VerbatimTexts&)> answers;
};

class VerbatimWrite : public testing::TestWithParam<SpliceCase> {};

TEST_P(VerbatimWrite, WritesTheLineThatTheJsonWithItsTextsWouldBe) {
    VerbatimTexts texts;
    auto [message, as_written] = GetParam().answers(texts);
    EXPECT_EQ(written(texts, message), one_line(as_written) + "\n");
}

json image(const json& data) { return {{"type", "image"}, {"data", data}, {"mimeType", "image/jpeg"}}; }

json result_of(const json& content) { return {{"id", 7}, {"jsonrpc", "2.0"}, {"result", {{"content", content}}}}; }

const json note = {{"type", "text"}, {"text", "é\n\"x\""}};

INSTANTIATE_TEST_SUITE_P(
    Answers, VerbatimWrite,
    testing::Values(
        SpliceCase{"one_picture",
                   [](VerbatimTexts& texts) {
                       return std::pair{result_of({image(texts.add(picture_of(first_text))), note}),
                                        result_of({image(first_text), note})};
                   }},
        // A batch: the answers of two calls, each with its picture, as one line.
        SpliceCase{"batch_of_two",
                   [](VerbatimTexts& texts) {
                       VerbatimTexts other;
                       json second = result_of({image(other.add(picture_of(second_text)))});
                       json first = result_of({note, image(texts.add(picture_of(first_text)))});
                       texts.take(std::move(other));
                       return std::pair{json::array({first, second}),
                                        json::array({result_of({note, image(first_text)}),
                                                     result_of({image(second_text)})})};
                   }},
        // A client's id in the form of a marker: the id stays what it was,
        // and the picture goes where its marker stood.
        SpliceCase{"object_in_the_form_of_a_marker",
                   [](VerbatimTexts& texts) {
                       json marker = texts.add(picture_of(second_text));
                       json message = result_of({image(marker)});
                       json as_written = result_of({image(second_text)});
                       message["id"] = as_written["id"] = json::parse(one_line(marker));
                       return std::pair{message, as_written};
                   }},
        // A result that a failure replaced holds no marker: its picture is not written.
        SpliceCase{"picture_left_out",
                   [](VerbatimTexts& texts) {
                       (void)texts.add(picture_of(first_text));
                       return std::pair{result_of({note}), result_of({note})};
                   }}),
    case_name<SpliceCase>);

}  // namespace
