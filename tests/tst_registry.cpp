/*
 * Seeds a registry and checks what RegOpenKeyExA, RegQueryValueExA and GetKeyValue answer from it.
 * The table-driven tests get a row number, a mask or file names from Qt Test's data functions, set
 * the registry up to match, run the lookup and compare. The seeded contents and the count of open
 * handles outlive a single test, so a test starts by clearing or refilling the registry, and
 * several check that no handle was left open.
 */
#include "platform/get_key_value.h"
#include "tests/registry_cases.h"
#include "tests/registry_seeding.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <exception>
#include <fstream>
#include <sys/stat.h>

namespace {

const std::string msinfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";

// Clears first, so nothing a former row stored can answer for this one.
void seed(const registry_cases::Row& row)
{
    registry_seeding::clear();
    const std::string key = registry_cases::storedKey(row);
    if (registry_cases::storesValue(row))
        registry_seeding::setValue(
            HKEY_LOCAL_MACHINE, key, registry_cases::valueName, row.type, row.data);
    if (row.userReadOnly)
        registry_seeding::setUserReadOnly(HKEY_LOCAL_MACHINE, key);
}

void writeFile(const QString& path, bool executable)
{
    std::ofstream(path.toStdString()) << "#!/bin/sh\n";
    ::chmod(path.toLocal8Bit().constData(), executable ? 0755 : 0644);
}

} // namespace

class TestRegistry : public QObject {
    Q_OBJECT

private slots:
    // defaultContents fills the registry while PATH names a temporary folder, so the defaults are
    // built once more here under the real PATH.
    void cleanupTestCase() { registry_seeding::restoreDefaults(); }

    void getKeyValue_data();
    void getKeyValue();
    void rawAnswer_data() { getKeyValue_data(); }
    void rawAnswer();
    void accessMarks();
    void lookupAsksForReadingOnly_data();
    void lookupAsksForReadingOnly();
    void overlongValueReportsNeededSize();
    void defaultContents_data();
    void defaultContents();
};

void TestRegistry::getKeyValue_data()
{
    QTest::addColumn<int>("index");
    const auto& rows = registry_cases::rows();
    for (int index = 0; index < static_cast<int>(rows.size()); ++index)
        QTest::newRow(rows[index].name) << index;
}

void TestRegistry::getKeyValue()
{
    QFETCH(int, index);
    const auto& row = registry_cases::rows()[index];
    seed(row);

    const auto lookup = registry_cases::lookUp(HKEY_LOCAL_MACHINE, row);
    QCOMPARE(lookup.raised, row.raises);
    // Checked before the early return, so a lookup that raises must have closed its key as well.
    // After a raise, result and text are not compared.
    QCOMPARE(registry_seeding::openHandleCount(), std::size_t { 0 });
    if (row.raises)
        return;
    QCOMPARE(lookup.result, row.result);
    QCOMPARE(lookup.keyVal, row.keyVal);
}

void TestRegistry::rawAnswer()
{
    QFETCH(int, index);
    const auto& row = registry_cases::rows()[index];
    seed(row);

    const auto answer = registry_cases::rawAnswer(HKEY_LOCAL_MACHINE, row);
    QCOMPARE(answer.result, row.answer);
    QCOMPARE(answer.size, row.answerSize);
}

// The read-only row above only proves something if a mark really refuses more than reading.
void TestRegistry::accessMarks()
{
    registry_seeding::clear();
    registry_seeding::setString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Locked\\Inner", "Value", "text");
    registry_seeding::setString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Open", "Value", "text");
    // The mark is set in another letter case than the key was stored in, and on the parent of
    // Inner, so the opens below also check that case is ignored and that a mark reaches the keys
    // beneath it.
    registry_seeding::setUserReadOnly(HKEY_LOCAL_MACHINE, "software\\LOCKED");

    struct Open {
        const char* key;
        REGSAM access;
        LONG expected;
    };
    // 0x2003F contains KEY_READ (0x20019) and writing rights besides. One writing right,
    // KEY_SET_VALUE, is enough for a refusal, while KEY_WOW64_64KEY does not count as one. The
    // last row opens the parent of the marked key: a mark works downwards and not up.
    const Open opens[] = {
        { "SOFTWARE\\Locked", 0x2003F, ERROR_ACCESS_DENIED },
        { "SOFTWARE\\Locked\\Inner", 0x2003F, ERROR_ACCESS_DENIED },
        { "SOFTWARE\\Locked\\Inner", KEY_QUERY_VALUE | KEY_SET_VALUE, ERROR_ACCESS_DENIED },
        { "SOFTWARE\\Locked\\Inner", KEY_READ, ERROR_SUCCESS },
        { "SOFTWARE\\Locked\\Inner", KEY_READ | KEY_WOW64_64KEY, ERROR_SUCCESS },
        { "SOFTWARE\\Locked\\Missing", KEY_READ, ERROR_FILE_NOT_FOUND },
        { "SOFTWARE\\Open", 0x2003F, ERROR_SUCCESS },
        { "SOFTWARE", 0x2003F, ERROR_SUCCESS },
    };
    for (const auto& open : opens) {
        // Starts as a non-null dummy, so the check below can tell that a failed open set it to
        // null rather than left it alone.
        HKEY key = reinterpret_cast<HKEY>(1);
        const LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, open.key, 0, open.access, &key);
        QVERIFY2(result == open.expected, open.key);
        QCOMPARE(key == nullptr, result != ERROR_SUCCESS);
        RegCloseKey(key);
    }
    QCOMPARE(registry_seeding::openHandleCount(), std::size_t { 0 });
}

// GetKeyValue opens its key with exactly KEY_READ: a key that allows no more still answers, and
// one that allows any less does not. Asking for more (0x2003F) fails for an ordinary user.
void TestRegistry::lookupAsksForReadingOnly_data()
{
    QTest::addColumn<REGSAM>("allowed");
    QTest::addColumn<bool>("found");
    QTest::newRow("reading") << KEY_READ << true;
    // Each row from here takes one right out of KEY_READ; without READ_CONTROL, 0x20019 becomes
    // 0x19. If GetKeyValue asked for KEY_QUERY_VALUE alone, three of these four rows would find
    // the value and fail.
    QTest::newRow("reading but READ_CONTROL") << (KEY_READ & ~READ_CONTROL) << false;
    QTest::newRow("reading but KEY_QUERY_VALUE") << (KEY_READ & ~KEY_QUERY_VALUE) << false;
    QTest::newRow("reading but KEY_ENUMERATE_SUB_KEYS")
        << (KEY_READ & ~KEY_ENUMERATE_SUB_KEYS) << false;
    QTest::newRow("reading but KEY_NOTIFY") << (KEY_READ & ~KEY_NOTIFY) << false;
}

void TestRegistry::lookupAsksForReadingOnly()
{
    QFETCH(REGSAM, allowed);
    QFETCH(bool, found);
    registry_seeding::clear();
    registry_seeding::setString(HKEY_LOCAL_MACHINE, msinfoKey, "PATH", "/usr/bin/kinfocenter");
    registry_seeding::allowOnly(HKEY_LOCAL_MACHINE, msinfoKey, allowed);

    // Old text in the output shows that a failed lookup empties the string instead of leaving it
    // as it was.
    std::string path = registry_cases::previousText;
    QCOMPARE(GetKeyValue(HKEY_LOCAL_MACHINE, msinfoKey, "PATH", path), found);
    QCOMPARE(path, found ? "/usr/bin/kinfocenter" : "");
    QCOMPARE(registry_seeding::openHandleCount(), std::size_t { 0 });
}

void TestRegistry::overlongValueReportsNeededSize()
{
    registry_seeding::clear();
    registry_seeding::setString(HKEY_CURRENT_USER, "Key", "Value", "0123456789");

    HKEY key = nullptr;
    QCOMPARE(RegOpenKeyExA(HKEY_CURRENT_USER, "Key", 0, KEY_READ, &key), ERROR_SUCCESS);
    char buffer[8] = "-------";
    // Offers 4 of the buffer's 8 bytes. The value is ten digits and a NUL, so the query fails with
    // ERROR_MORE_DATA, yet still reports the type and raises size from 4 to 11.
    DWORD size = 4;
    DWORD type = REG_NONE;
    QCOMPARE(
        RegQueryValueExA(key, "Value", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size),
        ERROR_MORE_DATA);
    QCOMPARE(size, DWORD { 11 });
    QCOMPARE(type, REG_SZ);
    QCOMPARE(RegQueryValueExA(key, "Value", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    QCOMPARE(size, DWORD { 11 });
    QCOMPARE(RegCloseKey(key), ERROR_SUCCESS);
    // key still holds the old handle value, so a second close must be refused.
    QCOMPARE(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

void TestRegistry::defaultContents_data()
{
    // Paths are relative to the test's folder, where a comes before b on PATH. An entry of others
    // that ends in a slash becomes a folder, and an empty expected means the lookup must fail.
    QTest::addColumn<QStringList>("executables");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("expected");

    QTest::newRow("kinfocenter") << QStringList { "b/kinfocenter" } << QStringList {}
                                 << "b/kinfocenter";
    QTest::newRow("hardinfo") << QStringList { "b/hardinfo" } << QStringList {} << "b/hardinfo";
    // The program's name outranks the folder's place: a/hardinfo comes first on PATH, but
    // b/kinfocenter is taken.
    QTest::newRow("kinfocenter before hardinfo, whatever the order on PATH")
        << QStringList { "a/hardinfo", "b/kinfocenter" } << QStringList {} << "b/kinfocenter";
    QTest::newRow("first folder on PATH wins")
        << QStringList { "a/hardinfo", "b/hardinfo" } << QStringList {} << "a/hardinfo";
    QTest::newRow("not executable")
        << QStringList { "b/hardinfo" } << QStringList { "a/kinfocenter" } << "b/hardinfo";
    // Folders normally carry execute bits too, so checking those alone would pick a/kinfocenter.
    QTest::newRow("folder of that name")
        << QStringList { "b/hardinfo" } << QStringList { "a/kinfocenter/" } << "b/hardinfo";
    QTest::newRow("none") << QStringList {} << QStringList { "a/hardinfo" } << "";
}

void TestRegistry::defaultContents()
{
    QFETCH(QStringList, executables);
    QFETCH(QStringList, others);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath("a") && QDir(root.path()).mkpath("b"));
    for (const QString& file : executables)
        writeFile(root.filePath(file), true);
    for (const QString& file : others) {
        if (file.endsWith('/'))
            QVERIFY(QDir(root.path()).mkpath(file));
        else
            writeFile(root.filePath(file), false);
    }

    // restoreDefaults searches PATH as it is during the call, so the change is needed for that one
    // line. PATH is put back before the comparisons because a failing QCOMPARE returns from the
    // function at once.
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", root.filePath("a").toLocal8Bit() + ':' + root.filePath("b").toLocal8Bit());
    registry_seeding::restoreDefaults();
    qputenv("PATH", savedPath);

    std::string path = registry_cases::previousText;
    const bool found = GetKeyValue(HKEY_LOCAL_MACHINE, msinfoKey, "PATH", path);
    QCOMPARE(found, !expected.isEmpty());
    QCOMPARE(
        QString::fromStdString(path), expected.isEmpty() ? QString() : root.filePath(expected));

    // What an ordinary user may do with HKEY_LOCAL_MACHINE: read, and nothing more.
    HKEY key = nullptr;
    QCOMPARE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "", 0, 0x2003F, &key), ERROR_ACCESS_DENIED);
    std::string location;
    QVERIFY(!GetKeyValue(
        HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO", location));
}

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
