#pragma once

// Where the game window's controls sit, in pixels of its client area (15 twips a pixel): one
// row per kind of control, as a Qt Test table with the columns "name" and "pixels".

#include <QRect>
#include <QString>
#include <QTest>

inline void addDesignedPixelRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("pixels");
    QTest::newRow("ship") << "Image1" << QRect(120, 120, 61, 34);
    QTest::newRow("circle") << "Image2(2)" << QRect(480, 280, 18, 20);
    QTest::newRow("square") << "Image3(0)" << QRect(360, 120, 18, 20);
    QTest::newRow("square at the edge") << "Image3(1)" << QRect(480, 120, 18, 20);
    QTest::newRow("score caption") << "Label1" << QRect(64, 360, 89, 33);
    QTest::newRow("lives icon") << "Picture1" << QRect(240, 360, 65, 33);
    QTest::newRow("banner") << "Label5" << QRect(0, 392, 529, 41);
    QTest::newRow("line") << "Line1" << QRect(-9, 343, 554, 2);
}
