// How much memory a running process holds, as the kernel counts it.
#pragma once

#include <sys/types.h>

// Its resident set size in KiB, -1 when it cannot be read.
long resident_kib(pid_t pid);
