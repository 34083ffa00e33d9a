#pragma once

// Files the suites write and read back: programs that note each start, and what they noted.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

// The lines of a text file; none if it cannot be read.
inline QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// A program that appends a line to a file each time it runs; both are expanded by the shell, so
// "$0" is the path it was started as, and "$#" its argument count.
inline QByteArray notingScript(const QByteArray& line, const QByteArray& file)
{
    return "#!/bin/sh\nprintf '%s\\n' \"" + line + "\" >> \"" + file + "\"\n";
}

// Writes the file for its owner, who may run it if it is executable; for everyone, whoever may
// read it may run it too. Records a test failure if it cannot, so a test calls it under CHECKED.
inline void writeFile(
    const QString& path, const QByteArray& contents, bool executable, bool forEveryone = false)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
    file.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    if (forEveryone)
        permissions |= QFile::ReadOther | (executable ? QFile::ExeOther : QFile::Permissions());
    QVERIFY(file.setPermissions(permissions));
}
