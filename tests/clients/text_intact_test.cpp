// Text off the keymap typed into real clients of the kinds users type into (a
// browser's text area, a GTK entry) while every core is busy: each of four
// hundred distinct characters needs a spare key bound for it, far more than
// there are spare keys, so keys are rebound all the time while clients that
// lag behind the server still decode the keys sent before.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "image/base64_encode.h"
#include "tests/clients/chromium_text_area.h"
#include "tests/clients/cpu_load.h"
#include "tests/clients/gtk_entry.h"
#include "tests/clients/off_keymap_text.h"
#include "tests/support/child_process.h"
#include "tests/support/text_compare.h"
#include "tests/support/xvfb_server.h"

namespace {

using namespace std::chrono_literals;

struct ClientCase {
    std::string name;
    std::function<std::unique_ptr<TextField>(const std::string& display)> start;
};

void PrintTo(const ClientCase& c, std::ostream* out) { *out << c.name; }

std::string base64_of(const std::string& text) {
    return image::base64_encode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Where the arrived text departs from the asked one, for the failure message.
std::string differences(const std::string& asked, const std::string& arrived) {
    std::u32string want = code_points(asked);
    std::u32string got = code_points(arrived);
    std::string out = std::to_string(wrong_characters(asked, arrived)) + " characters wrong, missing or extra (" +
                      std::to_string(got.size()) + " arrived of " + std::to_string(want.size()) + ")";
    size_t shown = 0;
    for (size_t i = 0; i < want.size() && i < got.size() && shown < 10; ++i) {
        if (want[i] == got[i]) continue;
        out += "\n  at " + std::to_string(i) + ": " + utf8_of(want[i]) + " arrived as " + utf8_of(got[i]);
        ++shown;
        if (want.size() != got.size()) break;  // past a missing one, every position differs
    }
    return out;
}

class TextOffTheKeymap : public ::testing::TestWithParam<ClientCase> {
protected:
    XvfbServer server;
};

TEST_P(TextOffTheKeymap, ArrivesIntactWhileEveryCoreIsBusy) {
    std::unique_ptr<TextField> field = GetParam().start(server.display());
    CpuLoad load;
    ChildProcess serve({MORVIK_INPUT, "serve"}, environment_with_display(server.display()));
    for (unsigned run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // The same characters in another order each run, ended by a Return.
        const std::string text = distinct_off_keymap_text(run);
        serve.write_line(std::to_string(run) + " type " + base64_of(text + "\n"));
        ASSERT_EQ(serve.read_line(60s), std::to_string(run) + " ok ");
        std::optional<std::string> typed = field->line_typed(30s);
        ASSERT_TRUE(typed) << "the Return never arrived";
        EXPECT_TRUE(*typed == text) << differences(text, *typed);
    }
    EXPECT_EQ(serve.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Clients, TextOffTheKeymap,
    ::testing::Values(
        ClientCase{"chromium_text_area",
                   [](const std::string& display) { return std::make_unique<ChromiumTextArea>(display); }},
        ClientCase{"gtk_entry", [](const std::string& display) { return std::make_unique<GtkEntry>(display); }}),
    [](const ::testing::TestParamInfo<ClientCase>& tested) { return tested.param.name; });

}  // namespace
