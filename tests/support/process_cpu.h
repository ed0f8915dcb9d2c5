// How much CPU a running process uses, as the kernel counts it.
#pragma once

#include <sys/types.h>

// Its user and system time so far, in seconds.
double cpu_seconds(pid_t pid);

// Its CPU over the next seconds, in percent of one core (waits that long).
double cpu_percent_over(pid_t pid, double seconds);
