#include "measure.h"
#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/timer.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Records when each tick of a 1 ms toolkit timer arrives, for as many seconds as asked (10 by
// default), and prints the delivered rate and how closely the intervals keep to 16 ms.

namespace {

using Clock = std::chrono::steady_clock;

std::vector<Clock::time_point>* arrivals = nullptr;

class Pacer : public toolkit::Form {
public:
    Pacer()
        : Form({ .caption = "pacer", .clientWidth = 3000, .clientHeight = 1500 })
        , Timer1(*this, 1)
    {
        Timer1.onTick([] { arrivals->push_back(Clock::now()); });
    }
    toolkit::Timer Timer1;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication qtApp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;

    std::vector<Clock::time_point> times;
    times.reserve(static_cast<std::size_t>(seconds * 100) + 100);
    arrivals = &times;

    toolkit::Application app("tickrate", { toolkit::describe<Pacer>() });
    app.showStartupForm();
    // A little over the span, so the last interval of the span is in.
    QTimer::singleShot(std::chrono::milliseconds(static_cast<long>(seconds * 1000) + 50),
        [] { QCoreApplication::quit(); });
    QApplication::exec();

    if (times.size() < 3) {
        std::fprintf(stderr, "too few ticks: %zu\n", times.size());
        return 1;
    }
    // The span starts at the first tick, so start-up does not count as a slow interval.
    const auto end = times.front() + std::chrono::duration<double>(seconds);
    while (times.size() > 2 && times.back() > end)
        times.pop_back();
    std::vector<double> intervals;
    for (std::size_t i = 1; i < times.size(); ++i)
        intervals.push_back(
            std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
    const double span = std::chrono::duration<double>(times.back() - times.front()).count();
    const double rate = double(intervals.size()) / span;
    const auto within = std::count_if(
        intervals.begin(), intervals.end(), [](double ms) { return std::abs(ms - 16.0) <= 2.0; });
    const double withinShare = 100.0 * double(within) / double(intervals.size());
    const auto [shortest, longest] = std::minmax_element(intervals.begin(), intervals.end());

    std::printf("platform     %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("span         %.3f s, %zu intervals\n", span, intervals.size());
    std::printf("rate         %.3f ticks/s (%+.2f%% from 62.5)\n", rate, 100.0 * (rate / 62.5 - 1));
    std::printf("within 2 ms  %.2f%% of intervals\n", withinShare);
    std::printf("interval ms  min %.3f  p1 %.3f  median %.3f  p99 %.3f  max %.3f\n", *shortest,
        percentile(intervals, 0.01), percentile(intervals, 0.5), percentile(intervals, 0.99),
        *longest);
    const bool rateOk = std::abs(rate / 62.5 - 1) <= 0.01;
    const bool jitterOk = withinShare >= 99.0;
    std::printf("verdict      rate %s, intervals %s\n", rateOk ? "met" : "MISSED",
        jitterOk ? "met" : "MISSED");
    return rateOk && jitterOk ? 0 : 2;
}
