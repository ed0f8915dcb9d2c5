// Sessions of a few hundred mixed requests (tests/data/sessions), made once
// and recorded: the replies and the events must stay what they were, byte for
// byte, whatever the program's inside becomes. After a deliberate change of
// behaviour, MORVIK_RECORD_SESSIONS=1 writes the recordings anew (then read
// their diff).
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/sim_run.h"
#include "tests/support/file_text.h"

namespace {

const std::string sessions = MORVIK_SESSIONS_DIR;

// How long settle waited is the clock's business, not the program's shape.
std::string without_settle_times(const std::string& requests, const std::string& replies) {
    std::istringstream request_lines(requests);
    std::istringstream reply_lines(replies);
    std::string request;
    std::string reply;
    std::string kept;
    static const std::regex settle_request(R"(^\S+ settle( .*)?$)");
    static const std::regex waited(R"(^(\S+ ok) -?[0-9]+$)");
    while (std::getline(reply_lines, reply)) {
        if (std::getline(request_lines, request) && std::regex_match(request, settle_request))
            reply = std::regex_replace(reply, waited, "$1 MS");
        kept += reply + "\n";
    }
    return kept;
}

// The trust query's cache lasts a second of wall time: how often it asks is
// the clock's business too.
std::string without_trust_queries(const std::vector<std::string>& log) {
    std::string kept;
    for (const std::string& line : log)
        if (line.rfind("trusted?", 0) != 0) kept += line + "\n";
    return kept;
}

// The MCP server answers a ping while a tool call runs, so the order of the
// answers is the clock's; each answer stays as it was, with the times it
// tells (settling, waiting) left out.
std::string sorted_without_times(const std::string& answers) {
    std::istringstream lines(answers);
    std::vector<std::string> kept;
    static const std::regex milliseconds(R"([0-9]+ ms\b)");
    // A field such as "waited_ms":N, also as the text of a result quotes it.
    static const std::regex milliseconds_field(R"(([a-z_]+_ms\\?":)[0-9]+)");
    for (std::string line; std::getline(lines, line);)
        kept.push_back(std::regex_replace(std::regex_replace(line, milliseconds, "N ms"), milliseconds_field, "$1N"));
    std::sort(kept.begin(), kept.end());
    std::string joined;
    for (const std::string& line : kept) joined += line + "\n";
    return joined;
}

void compare_or_record(const std::string& path, const std::string& now) {
    if (std::getenv("MORVIK_RECORD_SESSIONS") != nullptr) {
        std::ofstream(path, std::ios::binary) << now;
        return;
    }
    EXPECT_EQ(now, file_text(path)) << "differs from " << path;
}

// The session's requests on the simulated desktop; what it answered, written
// as the recording keeps it, is compared with the recording, and so are its events.
void replay(const std::string& name, const std::string& mode,
            const std::function<std::string(const std::string& input, const std::string& output)>& as_recorded) {
    std::string input = file_text(sessions + "/" + name + ".in");
    SimSetup setup;
    setup.set("POINTER", "3,4");
    Outcome outcome = run_sim(setup, {mode}, input);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.err, "");
    compare_or_record(sessions + "/" + name + ".out", as_recorded(input, outcome.out));
    compare_or_record(sessions + "/" + name + ".log", without_trust_queries(setup.log()));
}

TEST(RecordedSession, ServeRepliesAndEventsStayAsRecorded) { replay("serve_mixed", "serve", without_settle_times); }

TEST(RecordedSession, McpAnswersAndEventsStayAsRecorded) {
    replay("mcp_mixed", "mcp", [](const std::string&, const std::string& output) { return sorted_without_times(output); });
}

}  // namespace
