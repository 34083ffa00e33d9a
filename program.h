#pragma once

#include "dialogs/form2.h"
#include "dialogs/frmabout.h"
#include "game/form1.h"
#include "tavrel_identity.h"
#include "toolkit/application.h"

#include <vector>

// The program as the toolkit starts it: its title, its windows, the start-up window first, and
// how the desktop knows it. main.cpp, the tests and the benchmarks all start the same program
// from here.
namespace program {

inline constexpr const char* title = "Tavrel";

inline std::vector<toolkit::FormDescription> windows()
{
    using toolkit::describe;
    return { describe<Form1>(), describe<Form2>(), describe<frmAbout>() };
}

inline toolkit::DesktopIdentity desktop()
{
    using namespace tavrel_identity;
    return { desktopEntryId, { iconSizes.begin(), iconSizes.end() } };
}

} // namespace program
