// Every core that this process may run on kept fully busy by stress-ng, one
// worker a core, for as long as the object lives: the busy machine on which
// real clients fall behind.
#pragma once

#include "tests/support/child_process.h"

class CpuLoad {
public:
    CpuLoad();  // throws when stress-ng cannot start
    ~CpuLoad();
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;

    int workers() const { return workers_; }

private:
    int workers_;
    ChildProcess stress_;
};
