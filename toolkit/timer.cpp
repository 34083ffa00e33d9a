/*
 * Keeps a form's ticks at a steady pace with a single-shot Qt timer: each expiry asks the schedule
 * whether a tick is due, arms the next wait, and only then hands the handler to the application to
 * run.
 */
#include "toolkit/timer.h"

#include "toolkit/application.h"
#include "toolkit/form.h"

#include <QTimer>

#include <algorithm>

namespace toolkit {

using Clock = std::chrono::steady_clock;

Timer::Timer(Form& owner, int interval)
    : owner(owner)
    , interval(interval)
    , qtTimer(std::make_unique<QTimer>())
{
    qtTimer->setSingleShot(true);
    qtTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(qtTimer.get(), &QTimer::timeout, [this] { due(); });
    owner.add(*this);
    start();
}

Timer::~Timer() { owner.remove(*this); }

void Timer::setInterval(int milliseconds)
{
    if (milliseconds == interval)
        return;
    interval = milliseconds;
    start();
}

void Timer::onTick(std::function<void()> tickHandler) { handler = std::move(tickHandler); }

bool Timer::isRunning() const { return qtTimer->isActive(); }

void Timer::start()
{
    if (interval <= 0) {
        halt();
        return;
    }
    schedule.start(Clock::now(), TickSchedule::periodOf(interval));
    armForNext();
}

void Timer::halt() { qtTimer->stop(); }

void Timer::due()
{
    const bool isDue = schedule.due(Clock::now());
    // Armed before the tick runs, so that a handler which sets the interval to 0 has the last
    // word: armed afterwards, the timer would start again.
    armForNext();
    if (isDue)
        tick();
}

void Timer::tick() { Application::instance().run(owner, Application::Trigger::Tick, handler); }

void Timer::armForNext()
{
    // Rounded up: with 15.2 ms left it waits 16, where 15 would wake too early. A tick already
    // overdue waits 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(schedule.next() - Clock::now());
    qtTimer->start(std::max(wait, std::chrono::milliseconds(0)));
}

} // namespace toolkit
