/*
 * Turns timings into percentiles, reads scheduler and load figures from Linux's /proc, and parses
 * command lines. Parse errors end in fail, which runs the one cleanup held in a function-local
 * static before it exits. Unreadable /proc entries are not errors: they just add nothing to the
 * result.
 */
#include "measure.h"

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

std::function<void()>& cleanupOnFailure()
{
    static std::function<void()> cleanup;
    return cleanup;
}

} // namespace

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Ranks count from 1: for 4 values and p 0.5 the rank is 2, so index 1. The clamp keeps p = 0,
    // whose rank is 0, on the smallest value.
    const auto rank = std::size_t(std::ceil(p * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

long long runNanoseconds(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    long long total = 0;
    if (DIR* dir = opendir(tasks.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
            long long ns = 0;
            // The first field is the time spent running. A thread that ended since readdir listed
            // it fails to read and is skipped.
            if (schedstat >> ns)
                total += ns;
        }
        closedir(dir);
    }
    return total;
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void fail(const std::string& why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    if (cleanupOnFailure())
        cleanupOnFailure()();
    std::exit(1);
}

void setCleanupOnFailure(std::function<void()> cleanup) { cleanupOnFailure() = std::move(cleanup); }

int parseOptions(int argc, char* argv[], const std::vector<Option>& options, int operands,
    const std::string& usage)
{
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const auto option = std::find_if(options.begin(), options.end(),
            [&](const Option& candidate) { return candidate.name == argv[i]; });
        if (option == options.end())
            fail(std::string("unknown option ") + argv[i] + "\nusage: " + usage);
        if (!option->takesValue) {
            option->take({});
            continue;
        }
        if (i + 1 >= argc)
            fail(option->name + " needs a value\nusage: " + usage);
        // Steps onto the value, and the loop's own increment then passes it; a value may itself
        // begin with "--".
        option->take(argv[++i]);
    }
    if (argc - i < operands)
        fail("usage: " + usage);
    return i;
}
