#pragma once

#include "program.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>

// The titles of the windows on screen, sorted: a second window of a kind shows up twice.
inline QStringList shownWindows()
{
    QStringList titles;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            titles << window->windowTitle();
    }
    titles.sort();
    return titles;
}

// A fresh program for each test: the three windows, the game window shown as at start-up, timer
// ticks held back so that only the test drives them, and message boxes answered at once with
// their texts recorded.
class GameFixture {
public:
    GameFixture()
        : app(std::make_unique<toolkit::Application>(
            program::title, program::windows(), program::desktop()))
    {
        app->holdTicks(true);
        app->setMessageBoxPresenter([this](const std::string& title, const std::string& prompt) {
            messageTitles.push_back(title);
            messages.push_back(prompt);
        });
        app->showStartupForm();
    }

    toolkit::Application& application() { return *app; }
    Form1* game() const { return app->find<Form1>(); }
    Form2* quit() const { return app->find<Form2>(); }
    frmAbout* about() const { return app->find<frmAbout>(); }

    // Lets the event loop apply what is pending (widget updates, destroyed windows).
    static void settle() { QCoreApplication::processEvents(); }

    std::vector<std::string> messages;
    std::vector<std::string> messageTitles;

private:
    std::unique_ptr<toolkit::Application> app;
};
