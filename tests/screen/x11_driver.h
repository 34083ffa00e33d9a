#pragma once

#include "desktop.h"
#include "screen_driver.h"

// The game as an X client on a private X display with openbox.
class X11Driver : public ScreenDriver {
public:
    explicit X11Driver(const QString& program);

    QString name() const override;
    bool start(QString& error) override;
    void stop() override;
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
    QImage grab(const QRect& area) const override;

    QString shell(Window window) const override;
    QString askedShell() const override;
    QString defaultShell() const override;
    QStringList entryNames(Window window) const override;

    bool minimise(Window window) const override;
    bool isViewable(Window window) const override;
    QList<QImage> icons(Window window) const override;

private:
    Desktop desktop;
    QString program;
    qint64 pid = 0;
};
