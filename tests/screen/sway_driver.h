/*
 * Drives the game for the screen tests inside a sway session held as a member. The tests call
 * start() once, launch() the game, look its windows up by title and hand those handles back to
 * focus, click or grab. reset() follows each test and stop() comes last.
 */
#pragma once

#include "screen_driver.h"
#include "session.h"

#include <optional>

// The game on a headless sway session: a native Wayland client, or an X client of XWayland.
class SwayDriver : public ScreenDriver {
public:
    SwayDriver(const QString& program, bool throughXWayland);

    QString name() const override;
    bool start(QString& error) override;
    void stop() override;
    void reset() override;
    // An empty string means the feature is there; other text becomes the scenario's skip message.
    QString lacks(Feature feature) const override;
    QString cannotType(const QStringList& keys) const override;

    QProcessEnvironment environment() const override;
    bool launch(QProcess& game, const QStringList& arguments,
        const QProcessEnvironment& environment, QString& error) override;

    QList<Window> windows(const QString& title) const override;
    QString title(Window window) const override;
    QRect clientArea(Window window) const override;
    Window focused() const override;
    bool focus(Window window) const override;
    void type(const QStringList& keys) const override;
    void hold(const QString& key, int milliseconds) const override;
    bool click(Window window, QPoint inClient) const override;
    bool close(Window window) const override;
    bool putAside(Window window) const override;
    QRect screen() const override;
    // At output scale 2 the tests expect clientArea() to keep the designed size, while the image
    // of that area has twice its width and height.
    QImage grab(const QRect& area) const override;

    QString shell(Window window) const override;
    // The tests compare this with shell() of the running game's window.
    QString askedShell() const override;
    QString defaultShell() const override;
    QStringList entryNames(Window window) const override;

    bool refuseActivation() const override;
    bool isUrgent(Window window) const override;
    bool setOutputScale(int scale) const override;

private:
    std::optional<View> view(Window window) const;

    Session session;
    QString program;
    bool throughXWayland;
    qint64 pid = 0;
};
