#pragma once

#include "toolkit/control.h"

#include <functional>
#include <string>

namespace toolkit {

struct ButtonDesign {
    std::string caption; // "&" marks the access key: Alt with the next letter clicks
    bool isDefault = false; // Enter clicks it
    bool isCancel = false; // Escape clicks it
};

class CommandButton : public Control {
public:
    CommandButton(Form& owner, std::string name, const Bounds& bounds, const ButtonDesign& design);

    std::string Caption() const;
    void onClick(std::function<void()> handler);
    // Clicks it as the user would; the handler runs now.
    void click();

private:
    std::function<void()> handler;
};

} // namespace toolkit
