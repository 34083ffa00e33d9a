#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

// What a player does, for the suites: types into a window and answers a real message box.

// Typed as the player would: into whatever has the focus once the window is active.
inline void typeInto(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    QCOMPARE(target->window(), window);
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// The real message box open now: the program's modal window, as Qt's own tst_qmessagebox finds
// its boxes.
inline QMessageBox* openMessageBox()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

// Answers the box as the player does, with its one button.
inline void answer(QMessageBox& box) { box.button(QMessageBox::Ok)->click(); }

// Answers the box a handler is about to open, as soon as its own loop runs; `look` sees it first.
inline void answerWhenOpen(std::function<void(QMessageBox&)> look = {})
{
    QTimer::singleShot(0, [look = std::move(look)] {
        QMessageBox* box = openMessageBox();
        QVERIFY(box);
        if (look)
            look(*box);
        answer(*box);
    });
}
