#pragma once

#include "screen_driver.h"

#include <QTemporaryDir>

#include <memory>

// The game as an X client on a private X display (Xvfb at 96 DPI) with openbox, or with no
// window manager at all, driven by the X tools as a user would.
class X11Driver : public ScreenDriver {
public:
    X11Driver(const QString& program, bool withManager);
    ~X11Driver() override;

    QString name() const override;
    bool start(QString& error) override;
    void stop() override;

    QProcessEnvironment environment() const override;
    QString program() const override { return gameProgram; }
    QString keyTool() const override;
    void startProgram(QProcess& process, const QString& path, const QStringList& arguments,
        const QProcessEnvironment& environment) const override;

    QList<Window> windows(const QString& title) const override;
    QString title(Window window) const override;
    QRect clientArea(Window window) const override;
    Window focused() const override;
    bool activate(Window window) const override;
    void type(const QStringList& keys) const override;
    void hold(const QString& key, int milliseconds) const override;
    bool click(Window window, QPoint inClient) const override;
    bool close(Window window) const override;
    bool putAside(Window window) const override;
    QRect screen() const override;
    QImage grab(const QRect& area) const override;

    QString shell(Window) const override { return "x11"; }
    QString askedShell() const override { return "x11"; }
    QString defaultShell() const override { return "x11"; }
    QStringList entryNames(Window window) const override;

    bool minimise(Window window) const override;
    bool isViewable(Window window) const override;
    bool isUrgent(Window window) const override;
    QList<QImage> icons(Window window) const override;
    bool unmap(Window window) const override;
    bool map(Window window) const override;
    bool destroy(Window window) const override;
    std::unique_ptr<ScreenDriver> unmanaged(QString& error) const override;
    QList<Window> stackingOrder() const override;

protected:
    // The X tools' surroundings on the display that holds the game's windows.
    QProcessEnvironment toolEnvironment() const;
    QByteArray run(const QString& tool, const QStringList& arguments, bool* ok = nullptr) const;
    // The keyboard, as X events the tools make: on this display, unless a desktop that shows
    // this display in a window of another server's takes them there.
    virtual QProcessEnvironment inputEnvironment() const { return toolEnvironment(); }
    QTemporaryDir runtimeDir;
    QString display, xauthority;

private:
    // The whole X screen.
    QImage screenshot() const;

    QString gameProgram;
    bool withManager;
    std::unique_ptr<QProcess> server;
    std::unique_ptr<QProcess> windowManager;
};
