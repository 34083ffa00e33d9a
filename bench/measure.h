#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// What every benchmark of this folder measures the same way: percentiles, a process's run time,
// the load of the machine, and the options of its command line.

// The p-th percentile (p from 0 to 1) by the nearest-rank rule: the smallest value that at least
// p of all the values are less than or equal to, so always one of the values measured (the
// median of an even count is the lower of the middle two). 0 when there is none.
double percentile(std::vector<double> values, double p);

// The scheduler's run time of all threads of a process alive now, in nanoseconds: finer than the
// clock ticks of utime and stime.
long long runNanoseconds(pid_t pid);

// The load average over the last minute, five and fifteen, as the kernel prints it.
std::string loadAverage();

// Prints why to the standard error and exits with status 1, after the cleanup set last (a probe
// ends the program it started).
[[noreturn]] void fail(const std::string& why);
void setCleanupOnFailure(std::function<void()> cleanup);

// The leading "--name VALUE" and "--name" options of a command line, up to the first operand.
struct Option {
    std::string name;
    std::function<void(const std::string& value)> take; // a flag gets an empty value
    bool takesValue = true;
};
// Returns the index of the first operand; fails, with the usage, on an unknown option, a missing
// value or fewer than `operands` operands.
int parseOptions(int argc, char* argv[], const std::vector<Option>& options, int operands,
    const std::string& usage);
