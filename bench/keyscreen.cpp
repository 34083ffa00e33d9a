#include "xsession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

// keyscreen [OPTIONS] TITLE PROGRAM [ARGUMENTS...]
//
// Key-to-screen latency: starts PROGRAM on the X display of $DISPLAY (no window manager), types
// keys into its window through XTEST and times each press from just before the request leaves
// to the first DAMAGE report in the watched area after which the area's pixels, read back, differ
// from what they were (the X server reports when it draws, and Qt also redraws pixels unchanged).
// "complete" is the last such change of the same press, once the area has kept still for 10 ms.
// With --gone, a colour that was in a rectangle before the press must have left it after.
//
//   --presses N        presses to time (default 500)
//   --keys KEYS        the keys pressed, in turn (default "64")
//   --watch X,Y,W,H    where the key's change shows, in window pixels (required)
//   --gone X,Y,W,H:RRGGBB   a colour the press removes from a rectangle
//   --prelude KEYS     typed once before the first timed press, 40 ms apart
//   --restart          a fresh start of the program for every press
//   --settle MS        wait after the map and after the prelude (default 300)
//   --gap MS           rest between presses, drawn from MS to 2 MS so that presses fall at
//                      every phase of the program's own timers (default 20)
//
// Changes anywhere else (moving enemies, say) are not looked at; a change in the watched area
// while no press is waiting is counted as "stray": it shows whether the area changes only with
// the key.

namespace {

const char* const usage = "keyscreen [--presses N] [--keys KEYS] --watch X,Y,W,H "
                          "[--gone X,Y,W,H:RRGGBB] [--prelude KEYS] [--restart] [--settle MS] "
                          "[--gap MS] TITLE PROGRAM [ARGUMENTS...]";

struct Options {
    int presses = 500;
    std::string keys = "64";
    Rect watch;
    bool hasWatch = false;
    Rect gone;
    std::uint32_t goneColour = 0;
    bool hasGone = false;
    std::string prelude;
    bool restart = false;
    int settleMs = 300;
    int gapMs = 20;
    char** program = nullptr;
    std::string title;
};

Options parse(int argc, char* argv[])
{
    Options options;
    const int first = parseOptions(argc, argv,
        {
            { "--presses", [&](auto& v) { options.presses = std::max(1, std::atoi(v.c_str())); } },
            { "--keys", [&](auto& v) { options.keys = v; } },
            { "--watch",
                [&](auto& v) {
                    options.watch = parseRect(v);
                    options.hasWatch = true;
                } },
            { "--gone",
                [&](auto& v) {
                    const auto colon = v.find(':');
                    if (colon == std::string::npos)
                        fail("keyscreen: --gone X,Y,W,H:RRGGBB");
                    options.gone = parseRect(v.substr(0, colon));
                    options.goneColour
                        = std::uint32_t(std::stoul(v.substr(colon + 1), nullptr, 16));
                    options.hasGone = true;
                } },
            { "--prelude", [&](auto& v) { options.prelude = v; } },
            { "--restart", [&](auto&) { options.restart = true; }, false },
            { "--settle", [&](auto& v) { options.settleMs = std::atoi(v.c_str()); } },
            { "--gap", [&](auto& v) { options.gapMs = std::max(1, std::atoi(v.c_str())); } },
        },
        2, usage);
    if (!options.hasWatch || options.keys.empty())
        fail("usage: " + std::string(usage));
    options.title = argv[first];
    options.program = argv + first + 1;
    return options;
}

struct Tally {
    std::vector<double> first; // to the first change of the watched pixels, one per press seen
    std::vector<double> complete; // to the last change of the same press
    int unseen = 0; // the watched pixels did not change within a second
    int notGone = 0; // the colour was still there afterwards
    int unarmed = 0; // the colour was not there before the press, so the press proves nothing
    int stray = 0; // the watched pixels changed with no press waiting
};

double msSince(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

class Run {
public:
    explicit Run(const Options& options)
        : options(options)
    {
    }

    void begin()
    {
        x.start(options.program, options.title);
        x.watchDamage();
        x.focus();
        rest(std::chrono::milliseconds(options.settleMs), false);
        if (!options.prelude.empty()) {
            for (char key : options.prelude) {
                x.press(key);
                x.release(key);
                rest(std::chrono::milliseconds(40), false);
            }
            rest(std::chrono::milliseconds(options.settleMs), false);
        }
        shown = x.grab(options.watch);
    }

    void end() { x.stop(); }

    void pressOnce(char key)
    {
        if (options.hasGone && !x.grab(options.gone).contains(options.goneColour))
            ++tally.unarmed;

        const auto sent = Clock::now();
        const auto giveUp = sent + std::chrono::seconds(1);
        x.press(key);
        const auto first = nextChange(giveUp);
        x.release(key);
        if (!first) {
            ++tally.unseen;
            return;
        }
        tally.first.push_back(msSince(sent, *first));
        // The rest of what the press draws: it is done once the watched pixels have stayed as
        // they are for 10 ms.
        auto last = *first;
        while (
            const auto later = nextChange(std::min(giveUp, last + std::chrono::milliseconds(10))))
            last = *later;
        tally.complete.push_back(msSince(sent, last));
        if (options.hasGone && x.grab(options.gone).contains(options.goneColour))
            ++tally.notGone;
    }

    void restBetweenPresses(std::mt19937& random)
    {
        std::uniform_int_distribution<int> gap(options.gapMs * 1000, options.gapMs * 2000);
        rest(std::chrono::microseconds(gap(random)), true);
    }

    const Tally& result() const { return tally; }

private:
    // Damage in the watched area is only a hint: Qt also redraws pixels as they were (a widget
    // that a neighbour's repaint touches). A change is a damage report after which the watched
    // pixels read back differently from the last time; it is timed at the report.
    std::optional<Clock::time_point> nextChange(Clock::time_point deadline)
    {
        while (xcb_generic_event_t* event = x.waitEvent(deadline)) {
            const bool inWatch = x.isDamage(event)
                && options.watch.intersects(
                    reinterpret_cast<xcb_damage_notify_event_t*>(event)->area);
            std::free(event);
            if (!inWatch)
                continue;
            const auto at = Clock::now();
            Pixels now = x.grab(options.watch);
            if (!(now == shown)) {
                shown = std::move(now);
                return at;
            }
        }
        return std::nullopt;
    }

    // Waits; a change of the watched pixels that no press caused is counted if asked.
    void rest(Clock::duration span, bool countStray)
    {
        const auto until = Clock::now() + span;
        while (nextChange(until)) {
            if (countStray)
                ++tally.stray;
        }
    }

    const Options& options;
    XSession x;
    Tally tally;
    Pixels shown;
};

} // namespace

int main(int argc, char* argv[])
{
    const Options options = parse(argc, argv);
    Run run(options);
    std::mt19937 random(20261222);
    if (!options.restart)
        run.begin();
    for (int press = 0; press < options.presses; ++press) {
        if (options.restart)
            run.begin();
        run.pressOnce(options.keys[std::size_t(press) % options.keys.size()]);
        run.restBetweenPresses(random);
        if (options.restart)
            run.end();
    }
    run.end();

    const Tally tally = run.result();
    const auto figures = [](const char* name, const std::vector<double>& ms) {
        char text[200];
        std::snprintf(text, sizeof text,
            "%s_median_ms=%.3f %s_p90_ms=%.3f %s_p99_ms=%.3f %s_max_ms=%.3f", name,
            percentile(ms, 0.5), name, percentile(ms, 0.9), name, percentile(ms, 0.99), name,
            percentile(ms, 1));
        return std::string(text);
    };
    std::printf("presses=%d seen=%zu %s %s unseen=%d not_gone=%d unarmed=%d stray=%d "
                "load=\"%s\"\n",
        options.presses, tally.first.size(), figures("first", tally.first).c_str(),
        figures("complete", tally.complete).c_str(), tally.unseen, tally.notGone, tally.unarmed,
        tally.stray, loadAverage().c_str());
    const bool clean
        = tally.unseen == 0 && tally.notGone == 0 && tally.unarmed == 0 && tally.stray == 0;
    return clean ? 0 : 2;
}
