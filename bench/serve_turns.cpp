/*
 * Collects alternating timings of two callbacks for comparison by median, and drives a serve child
 * over two pipes in strict lockstep, one line out and one line back. An exception from either
 * callback ends in_turns and drops its samples.
 */
#include "bench/serve_turns.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "bench/timing.h"

double time_us(const std::function<void()>& work) {
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
}

// Divides the medians, not round by round: 30 us against 20 us gives 1.5, and below 1 ours is
// faster.
double Pair::ratio() const { return median(ours) / median(other); }

Pair in_turns(int count, int warm_up, const std::function<void(int)>& ours, const std::function<void(int)>& other) {
    Pair pair;
    for (int i = -warm_up; i < count; ++i) {
        // Numbers start at 0 in the warm-up: with count 3000 and warm_up 100 the work sees 0 to
        // 3099, and samples are kept from 100 on.
        double a = time_us([&] { ours(i + warm_up); });
        double b = time_us([&] { other(i + warm_up); });
        if (i < 0) continue;
        pair.ours.push_back(a);
        pair.other.push_back(b);
    }
    return pair;
}

void print_pair(const char* ours_name, const char* other_name, const Pair& pair, const char* target) {
    std::printf("  %-40s median %8.1f us\n", ours_name, median(pair.ours));
    std::printf("  %-40s median %8.1f us\n", other_name, median(pair.other));
    if (target != nullptr)
        std::printf("  ratio %.2f  (target %s)\n\n", pair.ratio(), target);
    else
        std::printf("  ratio %.2f\n\n", pair.ratio());
}

ServeHost::ServeHost(const std::string& program, const std::vector<std::string>& environment) {
    Pipe input = make_pipe();
    Pipe output = make_pipe();
    pid_ = start_process({program, "serve"}, environment,
                         {{input.read.get(), STDIN_FILENO}, {output.write.get(), STDOUT_FILENO}});
    to_child_ = std::move(input.write);
    // release hands the descriptor to the FILE, so fclose in the destructor closes it.
    from_child_ = fdopen(output.read.release(), "r");
    if (from_child_ == nullptr) throw std::runtime_error("fdopen failed");
}

ServeHost::~ServeHost() {
    // Closing the child's input comes first: wait_status blocks until the child exits, and a child
    // still waiting for a line would not.
    to_child_.reset();
    wait_status(pid_);
    std::fclose(from_child_);
    std::free(line_);
}

std::string ServeHost::request(const std::string& line) {
    std::string bytes = line + "\n";
    if (write(to_child_.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("serve stopped reading");
    // line_ is reused and grown by getline across requests. The length counts the line feed: "7 ok
    // " arrives as 6 bytes and 5 are returned.
    ssize_t length = getline(&line_, &capacity_, from_child_);
    if (length <= 0) throw std::runtime_error("serve stopped answering");
    return std::string(line_, static_cast<size_t>(length - 1));
}

void ServeHost::request_ok(const std::string& line) {
    // For "6 keydown a" the id is "6" and only "6 ok ", with its trailing space and no payload,
    // passes.
    std::string id = line.substr(0, line.find(' '));
    std::string reply = request(line);
    if (reply != id + " ok ") throw std::runtime_error("unexpected reply to " + line + ": " + reply);
}

void run_to_success(const std::vector<std::string>& command, const std::vector<std::string>& environment) {
    // Opened once, at the first call, so later timed runs don't pay for it.
    static Fd nowhere(open("/dev/null", O_WRONLY | O_CLOEXEC));
    int status = wait_status(start_process(command, environment, {{nowhere.get(), STDOUT_FILENO}}));
    // The message reads command[1], so command needs at least two words.
    if (status != 0) throw std::runtime_error(command[0] + " " + command[1] + " failed");
}
