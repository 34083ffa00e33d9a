#include "screen_driver.h"

#include "sway_driver.h"
#include "x11_driver.h"

std::unique_ptr<ScreenDriver> ScreenDriver::create(const QString& desktop)
{
    if (desktop == "x11")
        return std::make_unique<X11Driver>(TAVREL_PROGRAM);
    if (desktop == "wayland" || desktop == "xwayland")
        return std::make_unique<SwayDriver>(TAVREL_PROGRAM, desktop == "xwayland");
    return nullptr;
}
