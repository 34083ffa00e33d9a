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

    void onClick(std::function<void()> handler);
    void click() override;

    Role role() const override { return Role::Button; }
    std::string shownText() const override;
    bool clickable() const override { return true; }

private:
    std::function<void()> handler;
};

} // namespace toolkit
