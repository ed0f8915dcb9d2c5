/*
 * Reads a process's CPU time from its stat file under /proc, and its load as the difference of two
 * readings around a sleep.
 */
#include "tests/support/process_cpu.h"

#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/file_text.h"

double cpu_seconds(pid_t pid) {
    std::string text = file_text("/proc/" + std::to_string(pid) + "/stat");
    // Fields 14 and 15, counted after the command name (which may hold spaces).
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    // The text now starts at field 3, the state, hence the first index.
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) {
            stime = std::stod(field);
            break;
        }
    }
    // Both fields count clock ticks: at 100 a second, 250 ticks are 2.5 seconds.
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double cpu_percent_over(pid_t pid, double seconds) {
    double before = cpu_seconds(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return (cpu_seconds(pid) - before) / seconds * 100;
}
