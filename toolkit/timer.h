#pragma once

#include "toolkit/tick_schedule.h"

#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace toolkit {

class Form;

// A form's timer. Interval 0 stops it; others tick at the period TickSchedule::periodOf gives.
// Ticks follow a monotonic clock, not the screen, and are held back while a message box is open so
// that a tick never runs inside another. It joins its form, which stops it as the window goes:
// timer.cpp and form.cpp include each other's header.
class Timer {
public:
    Timer(Form& owner, int interval);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer();

    int Interval() const { return interval; }
    void setInterval(int milliseconds);
    void onTick(std::function<void()> handler);
    // A tick as the timer delivers one when it is due, now: held back like any other.
    void tick();

    // Whether ticks are being delivered at the moment.
    bool isRunning() const;

private:
    friend class Form;

    void start();
    void halt();
    void due();
    void armForNext();

    Form& owner;
    int interval;
    std::function<void()> handler;
    std::unique_ptr<QTimer> qtTimer;
    TickSchedule schedule;
};

} // namespace toolkit
