/*
 * Turns the state of a game window into a list of text lines, so that two snapshots can be
 * compared as plain string lists. The lines come in a fixed order: images, shapes and labels
 * first, then timers, cursors and the window's caption. Reading changes nothing in the form.
 */
#pragma once

#include "game/form1.h"
#include "toolkit/timer.h"

#include <QString>
#include <QStringList>

// Everything the game window holds, one line per control and per cursor, so a comparison names
// what changed.
inline QStringList gameState(const Form1& game)
{
    QStringList state;
    // A visible control at Left 120, Top 240, 300 wide and 400 high gives "Image1 120,240 300x400
    // shown".
    const auto place = [&state](const char* name, const toolkit::Control& control) {
        state << QString("%1 %2,%3 %4x%5 %6")
                     .arg(name)
                     .arg(control.Left())
                     .arg(control.Top())
                     .arg(control.Width())
                     .arg(control.Height())
                     .arg(control.Visible() ? "shown" : "hidden");
    };
    place("Image1", game.Image1);
    for (std::int16_t i = 0; i < game.Image2.size(); ++i)
        place(qPrintable(QString("Image2(%1)").arg(i)), game.Image2(i));
    for (std::int16_t i = 0; i < game.Image3.size(); ++i)
        place(qPrintable(QString("Image3(%1)").arg(i)), game.Image3(i));
    place("Shape1", game.Shape1);
    place("Line1", game.Line1);
    place("Picture1", game.Picture1);
    for (const auto& [name, label] :
        { std::pair { "Label1", &game.Label1 }, { "Label2", &game.Label2 },
            { "Label3", &game.Label3 }, { "Label4", &game.Label4 }, { "Label5", &game.Label5 } }) {
        place(name, *label);
        // Passing both texts in one arg() call keeps a "%1" inside a caption from being replaced
        // in turn.
        state << QString("%1 \"%2\"").arg(name, QString::fromStdString(label->Caption()));
    }
    // The cursors are written as spawn 2, spawn 3, move 3, move 2: the last pair is in reverse
    // order.
    state << QString("Timer1 %1 %2")
                 .arg(game.Timer1.Interval())
                 .arg(game.Timer1.isRunning() ? "running" : "stopped")
          << QString("Timer2 %1 %2")
                 .arg(game.Timer2.Interval())
                 .arg(game.Timer2.isRunning() ? "running" : "stopped")
          << QString("cursors %1 %2 %3 %4")
                 .arg(game.spawnIndex2)
                 .arg(game.spawnIndex3)
                 .arg(game.moveIndex3)
                 .arg(game.moveIndex2)
          << QString("caption \"%1\"").arg(QString::fromStdString(game.Caption()));
    return state;
}
