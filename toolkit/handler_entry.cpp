#include "toolkit/application.h"

#include <QThread>

// The guarded entry every handler of the program runs through, whatever control or timer calls
// it: whether the program takes the trigger now, which window's handler runs, and its changes
// reaching the widgets as it returns.
namespace toolkit {

bool Application::run(Form& form, Trigger trigger, const std::function<void()>& handler)
{
    const bool taken = trigger == Trigger::Tick ? acceptsTicks() : acceptsInput();
    if (!handler || !taken)
        return false;
    const Handling handling(form);
    handler();
    return true;
}

Application::Handling::Handling(Form& form)
    : outerForm(instance().handling)
    , outerLevel(instance().handlingLevel)
{
    instance().handling = &form;
    instance().handlingLevel = QThread::currentThread()->loopLevel();
}

Application::Handling::~Handling()
{
    Application& app = instance();
    app.handling = outerForm;
    app.handlingLevel = outerLevel;
    app.syncOpenForms();
}

bool Application::handlerRunsHere() const
{
    return handling && handlingLevel == QThread::currentThread()->loopLevel();
}

} // namespace toolkit
