// What the round-trip benches share: a serve process driven as a lean host
// drives it, two kinds of work timed in turns, so that a machine that gets
// busier meanwhile slows both alike, and one-shot processes run to their end.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

// How long one call of work takes, in microseconds.
double time_us(const std::function<void()>& work);

struct Pair {
    std::vector<double> ours;
    std::vector<double> other;
    double ratio() const;
};

// Runs ours and other in turns, count times each after a few rounds that warm
// up and are not counted; each is given its round's number.
Pair in_turns(int count, int warm_up, const std::function<void(int)>& ours, const std::function<void(int)>& other);

// Both medians and their ratio, with the ratio's target when there is one.
void print_pair(const char* ours_name, const char* other_name, const Pair& pair, const char* target = nullptr);

// A host at its leanest: one write per request line, and a buffered blocking
// read of the reply, so that the host's side adds as little as the floor's.
class ServeHost {
public:
    // program serve, in that environment.
    ServeHost(const std::string& program, const std::vector<std::string>& environment);
    ~ServeHost();
    ServeHost(const ServeHost&) = delete;
    ServeHost& operator=(const ServeHost&) = delete;

    // The reply line, without its line feed.
    std::string request(const std::string& line);
    // The same, which must be "ID ok " for the line "ID ...".
    void request_ok(const std::string& line);

private:
    pid_t pid_ = -1;
    Fd to_child_;
    std::FILE* from_child_ = nullptr;
    char* line_ = nullptr;
    size_t capacity_ = 0;
};

// Runs command to its end, which must be a success. Its output (the position,
// for cursor) goes nowhere: a pipe to read would add its own cost to the time.
void run_to_success(const std::vector<std::string>& command, const std::vector<std::string>& environment);
