#include "xsession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// motion [OPTIONS] TITLE PROGRAM [ARGUMENTS...]
//
// How evenly things are seen to move: starts PROGRAM on the X display of $DISPLAY (no window
// manager), optionally types a few keys, then for SECONDS watches the window's DAMAGE reports.
// A frame is a burst of damage with no pause over 1 ms; after each the window's rows given are
// read back and the movers in them (runs of pixels unlike the row's commonest colour, its
// background) are found. A frame in which a mover has shifted is a visible step, timed at its
// first damage report. From the shifts the probe counts how many steps each group of rows took
// in the frame: a frame that holds two steps of a group shows two ticks merged, and a frame in
// which one group moved while another that moves on every tick did not shows a tick split over
// two frames (seen twice). It also reports the program's CPU over the same span.
//
//   --seconds S      span watched (default 10)
//   --rows GROUPS    rows to read, in window pixels; groups separated by ':', rows by ','.
//                    Each group must take one step on every tick (default "130:10,50,250,290",
//                    the game's squares and circles)
//   --step PX        a step in pixels (default 6.6667, 100 twips)
//   --respawn PX     where a mover that reached the left edge starts again (default 520)
//   --prelude KEYS   typed after the start, 40 ms apart, before the span
//   --settle MS      wait after the map and after the prelude (default 500)
//   --log FILE       one line per visible step: ms since the span began, then each group's steps

namespace {

const char* const usage
    = "motion [--seconds S] [--rows GROUPS] [--step PX] [--respawn PX] "
      "[--prelude KEYS] [--settle MS] [--log FILE] TITLE PROGRAM [ARGUMENTS...]";

struct Options {
    double seconds = 10;
    std::vector<std::vector<int>> groups { { 130 }, { 10, 50, 250, 290 } };
    double step = 100.0 / 15.0;
    double respawn = 520;
    std::string prelude;
    int settleMs = 500;
    std::string log;
    char** program = nullptr;
    std::string title;
};

std::vector<std::vector<int>> parseGroups(const std::string& text)
{
    std::vector<std::vector<int>> groups;
    std::stringstream all(text);
    for (std::string group; std::getline(all, group, ':');) {
        groups.emplace_back();
        std::stringstream rows(group);
        for (std::string row; std::getline(rows, row, ',');)
            groups.back().push_back(std::atoi(row.c_str()));
    }
    return groups;
}

Options parse(int argc, char* argv[])
{
    Options options;
    const int first = parseOptions(argc, argv,
        {
            { "--seconds",
                [&](auto& v) { options.seconds = std::max(1.0, std::atof(v.c_str())); } },
            { "--rows", [&](auto& v) { options.groups = parseGroups(v); } },
            { "--step", [&](auto& v) { options.step = std::atof(v.c_str()); } },
            { "--respawn", [&](auto& v) { options.respawn = std::atof(v.c_str()); } },
            { "--prelude", [&](auto& v) { options.prelude = v; } },
            { "--settle", [&](auto& v) { options.settleMs = std::atoi(v.c_str()); } },
            { "--log", [&](auto& v) { options.log = v; } },
        },
        2, usage);
    if (options.groups.empty() || options.step <= 0)
        fail("usage: " + std::string(usage));
    options.title = argv[first];
    options.program = argv + first + 1;
    return options;
}

// The left edges of the runs of non-background pixels in one row.
std::vector<int> movers(const Pixels& row)
{
    std::map<std::uint32_t, int> counts;
    for (auto value : row.values)
        ++counts[value];
    const auto background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
        return a.second < b.second;
    })->first;
    std::vector<int> lefts;
    for (int x = 0; x < row.rect.width; ++x) {
        const bool inside = row.values[std::size_t(x)] != background;
        const bool before = x > 0 && row.values[std::size_t(x - 1)] != background;
        if (inside && !before)
            lefts.push_back(x);
    }
    return lefts;
}

class Stepper {
public:
    explicit Stepper(const Options& options)
        : options(options)
    {
    }

    // Steps from one place to the next: leftwards by whole steps, or to the left edge and on from
    // the respawn place.
    int steps(int from, int to) const
    {
        if (to <= from)
            return int(std::lround((from - to) / options.step));
        // Coming back is at least one step, also for a mover that the left edge had clipped,
        // whose own left is then read as 0.
        return std::max(1,
            int(std::lround(from / options.step))
                + int(std::lround((options.respawn - to) / options.step)));
    }

    // The fewest steps that take the old places of a row to the new ones, over every pairing;
    // -1 when the count of movers changed (one hidden or shown), which the row cannot explain.
    int rowSteps(std::vector<int> from, const std::vector<int>& to) const
    {
        if (from.size() != to.size())
            return -1;
        std::sort(from.begin(), from.end());
        int best = -1;
        do {
            int total = 0;
            for (std::size_t i = 0; i < from.size(); ++i)
                total += steps(from[i], to[i]);
            if (best < 0 || total < best)
                best = total;
        } while (std::next_permutation(from.begin(), from.end()));
        return std::max(best, 0);
    }

private:
    const Options& options;
};

} // namespace

int main(int argc, char* argv[])
{
    const Options options = parse(argc, argv);
    XSession x;
    x.start(options.program, options.title);
    x.watchDamage();
    x.focus();
    const auto settle = [&] {
        const auto until = Clock::now() + std::chrono::milliseconds(options.settleMs);
        while (xcb_generic_event_t* event = x.waitEvent(until))
            std::free(event);
    };
    settle();
    x.type(options.prelude, std::chrono::milliseconds(40));
    settle();

    const auto width = [&] {
        const auto reply = xcb_get_geometry_reply(
            x.connection(), xcb_get_geometry(x.connection(), x.window()), nullptr);
        const int w = reply ? reply->width : 0;
        std::free(reply);
        return w;
    }();
    const auto read = [&] {
        std::vector<std::vector<std::vector<int>>> places;
        for (const auto& group : options.groups) {
            places.emplace_back();
            for (int row : group)
                places.back().push_back(movers(x.grab(Rect { 0, row, width, 1 })));
        }
        return places;
    };

    const Stepper stepper(options);
    auto places = read();
    struct Frame {
        Clock::time_point at;
        std::vector<int> steps; // per group
    };
    std::vector<Frame> frames;
    int unexplained = 0;
    const auto started = Clock::now();
    const long long cpuStart = runNanoseconds(x.child());
    const auto end = started
        + std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(options.seconds));
    while (Clock::now() < end) {
        xcb_generic_event_t* event = x.waitEvent(end);
        if (!event)
            break;
        const bool damage = x.isDamage(event);
        std::free(event);
        if (!damage)
            continue;
        const auto at = Clock::now();
        // The rest of the burst: the frame is complete once the server has drawn nothing more
        // for a millisecond.
        while (xcb_generic_event_t* more = x.waitEvent(Clock::now() + std::chrono::milliseconds(1)))
            std::free(more);
        auto now = read();
        Frame frame { at, {} };
        bool moved = false;
        for (std::size_t g = 0; g < options.groups.size(); ++g) {
            int groupSteps = 0;
            for (std::size_t r = 0; r < options.groups[g].size(); ++r) {
                const int s = stepper.rowSteps(places[g][r], now[g][r]);
                if (s < 0)
                    ++unexplained;
                groupSteps += std::max(s, 0);
            }
            frame.steps.push_back(groupSteps);
            moved = moved || groupSteps > 0;
        }
        places = std::move(now);
        if (moved)
            frames.push_back(std::move(frame));
    }
    const double span = std::chrono::duration<double>(Clock::now() - started).count();
    const double cpu = 100.0 * double(runNanoseconds(x.child()) - cpuStart) / 1e9 / span;
    x.stop();

    if (!options.log.empty()) {
        std::FILE* log = std::fopen(options.log.c_str(), "w");
        if (!log)
            fail("motion: cannot write " + options.log);
        for (const auto& frame : frames) {
            std::fprintf(
                log, "%.3f", std::chrono::duration<double, std::milli>(frame.at - started).count());
            for (int steps : frame.steps)
                std::fprintf(log, " %d", steps);
            std::fputc('\n', log);
        }
        std::fclose(log);
    }

    std::vector<double> intervals;
    for (std::size_t i = 1; i < frames.size(); ++i)
        intervals.push_back(
            std::chrono::duration<double, std::milli>(frames[i].at - frames[i - 1].at).count());
    const auto within = std::count_if(
        intervals.begin(), intervals.end(), [](double ms) { return ms >= 14 && ms <= 18; });
    double mean = 0, square = 0;
    for (double ms : intervals)
        mean += ms / double(intervals.size());
    for (double ms : intervals)
        square += (ms - mean) * (ms - mean) / double(intervals.size());
    std::sort(intervals.begin(), intervals.end());

    // A tick is one step of every group. More in a frame: ticks merged, the extra ones never seen
    // on their own. Groups that disagree: a tick drawn over two frames, seen twice.
    int ticks = 0, lost = 0, split = 0;
    for (const auto& frame : frames) {
        const auto [low, high] = std::minmax_element(frame.steps.begin(), frame.steps.end());
        ticks += *high;
        lost += std::max(*high, 1) - 1;
        split += *low != *high ? 1 : 0;
    }
    std::printf("span_s=%.2f frames=%zu ticks=%d expected_ticks=%.0f merged_lost=%d split=%d "
                "unexplained=%d within_16pm2=%.2f%% interval_ms_p1=%.2f median=%.2f p99=%.2f "
                "min=%.2f max=%.2f sd=%.2f run_percent=%.2f load=\"%s\"\n",
        span, frames.size(), ticks, span * 62.5, lost, split, unexplained,
        intervals.empty() ? 0.0 : 100.0 * double(within) / double(intervals.size()),
        percentile(intervals, 0.01), percentile(intervals, 0.5), percentile(intervals, 0.99),
        intervals.empty() ? 0.0 : intervals.front(), intervals.empty() ? 0.0 : intervals.back(),
        std::sqrt(square), cpu, loadAverage().c_str());
    return 0;
}
