/*
 * Scans the process's status file under /proc for the VmRSS line, whose number is in KiB.
 */
#include "tests/support/resident_memory.h"

#include <cstdlib>
#include <fstream>
#include <string>

long resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}
