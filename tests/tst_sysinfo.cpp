#include "fixture.h"
#include "test_files.h"

#include "tests/registry_seeding.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

const char* const pathKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const char* const folderKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
const std::string unavailable = "System Information Is Unavailable At This Time";

// A registry value as a row seeds it; "$DIR" in the data stands for the test's folder.
struct Stored {
    QString data;
    DWORD type = REG_SZ;
    bool withNul = true; // strings are stored with their NUL, as the system writes them
};

Stored text(const QString& data) { return { data }; }
Stored ofType(DWORD type, const QString& data) { return { data, type, false }; }
Stored noData() { return { QString(), REG_SZ, false }; }

// Whether a program started from the folder is still running. A started program has replaced
// its process image by the time the start returns, so once none is left every one of them has
// finished writing to the marker.
bool runningFrom(const QString& folder)
{
    const QByteArray needle = folder.toLocal8Bit();
    const QStringList processes = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& process : processes) {
        QFile commandLine("/proc/" + process + "/cmdline");
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains(needle))
            return true;
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<Stored>)

// "System Info..." in the About window: the two registry lookups, the start of the program
// they name, and the one message for every way that fails.
class TestSysInfo : public QObject {
    Q_OBJECT

    std::optional<registry_seeding::Cleared> registry;
    std::optional<GameFixture> fixture;
    std::optional<QTemporaryDir> folder;

    QString here(QString path) const { return path.replace("$DIR", folder->path()); }
    QString marker() const { return folder->filePath("marker"); }

    // A program that appends the path it was started as to the marker.
    void writeProgram(const QString& path, bool executable)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        writeFile(path, notingScript("$0", marker().toLocal8Bit()), executable);
    }

    void seed(const char* key, const char* name, const std::optional<Stored>& value)
    {
        if (!value)
            return;
        std::string data = here(value->data).toStdString();
        if (value->withNul)
            data += '\0';
        registry_seeding::setValue(HKEY_LOCAL_MACHINE, key, name, value->type, data);
    }

    // Waits for the lines expected, then for every started program to finish.
    void waitForPrograms(qsizetype expected)
    {
        QTRY_VERIFY(fileLines(marker()).size() >= expected);
        QTRY_VERIFY(!runningFrom(folder->path()));
    }

private slots:
    void init()
    {
        registry.emplace();
        // As for an ordinary user: the machine's keys can only be read.
        registry_seeding::setUserReadOnly(HKEY_LOCAL_MACHINE, "");

        folder.emplace();
        QVERIFY(folder->isValid());
        writeProgram(folder->filePath("first/run"), true);
        writeProgram(folder->filePath("second/MSINFO32.EXE"), true);
        writeProgram(folder->filePath("plain/MSINFO32.EXE"), false);
        QVERIFY(QDir().mkpath(folder->filePath("folder/MSINFO32.EXE")));
        QVERIFY(QDir().mkpath(folder->filePath("empty")));

        fixture.emplace();
        QTest::mouseClick(fixture->game()->Label5.widget(), Qt::LeftButton);
        QVERIFY(fixture->about());
    }

    void cleanup()
    {
        fixture.reset();
        folder.reset();
        registry.reset();
    }

    void startSysInfo_data()
    {
        QTest::addColumn<std::optional<Stored>>("path");
        QTest::addColumn<std::optional<Stored>>("folder");
        QTest::addColumn<QStringList>("started");
        QTest::addColumn<bool>("message");

        const std::optional<Stored> none;
        const Stored second = text("$DIR/second");

        QTest::newRow("path started, folder never read")
            << std::optional(text("$DIR/first/run")) << std::optional(second)
            << QStringList { "$DIR/first/run" } << false;
        QTest::newRow("path started, folder with no data never read")
            << std::optional(text("$DIR/first/run")) << std::optional(noData())
            << QStringList { "$DIR/first/run" } << false;
        QTest::newRow("path with no program there, folder never read")
            << std::optional(text("$DIR/first/missing")) << std::optional(second) << QStringList()
            << true;
        QTest::newRow("path of another type, folder never read")
            << std::optional(ofType(REG_BINARY, "$DIR/first/run")) << std::optional(second)
            << QStringList() << true;
        QTest::newRow("path as an expandable string, folder never read")
            << std::optional(Stored { "$DIR/first/run", REG_EXPAND_SZ }) << std::optional(second)
            << QStringList() << true;
        QTest::newRow("path with no data, folder never read")
            << std::optional(noData()) << std::optional(second) << QStringList() << true;
        QTest::newRow("path over 1024 bytes counts as missing")
            << std::optional(text("$DIR/first/" + QString(1100, '/') + "run"))
            << std::optional(second) << QStringList { "$DIR/second/MSINFO32.EXE" } << false;
        QTest::newRow("no path, folder started")
            << none << std::optional(second) << QStringList { "$DIR/second/MSINFO32.EXE" } << false;
        QTest::newRow("folder joined as it is")
            << none << std::optional(text("$DIR/second\\"))
            << QStringList { "$DIR/second//MSINFO32.EXE" } << false;
        QTest::newRow("folder whose MSINFO32.EXE is a folder")
            << none << std::optional(text("$DIR/folder")) << QStringList() << true;
        QTest::newRow("folder without MSINFO32.EXE")
            << none << std::optional(text("$DIR/empty")) << QStringList() << true;
        QTest::newRow("folder whose MSINFO32.EXE cannot be started")
            << none << std::optional(text("$DIR/plain")) << QStringList() << true;
        QTest::newRow("folder with no data")
            << none << std::optional(noData()) << QStringList() << true;
        QTest::newRow("nothing in the registry") << none << none << QStringList() << true;
    }

    void startSysInfo()
    {
        QFETCH(std::optional<Stored>, path);
        QFETCH(std::optional<Stored>, folder);
        QFETCH(QStringList, started);
        QFETCH(bool, message);

        seed(pathKey, "PATH", path);
        seed(folderKey, "MSINFO", folder);
        fixture->about()->cmdSysInfo.click();

        for (QString& line : started)
            line = here(line);
        waitForPrograms(started.size());
        QCOMPARE(fileLines(marker()), started);
        if (message) {
            QCOMPARE(fixture->messages, std::vector { unavailable });
            QCOMPARE(fixture->messageTitles, std::vector<std::string> { "Tavrel" });
        } else {
            QCOMPARE(fixture->messages, std::vector<std::string>());
        }
        QCOMPARE(registry_seeding::openHandleCount(), std::size_t(0));
        // The About window stays open and the game stays paused.
        QVERIFY(fixture->about());
        QCOMPARE(fixture->game()->Timer1.Interval(), 0);
        QCOMPARE(fixture->game()->Timer2.Interval(), 0);
    }

    void twoClicksStartTwice_data()
    {
        QTest::addColumn<bool>("byPath");
        QTest::newRow("by path") << true;
        QTest::newRow("by folder") << false;
    }

    void twoClicksStartTwice()
    {
        QFETCH(bool, byPath);

        if (byPath)
            seed(pathKey, "PATH", text("$DIR/first/run"));
        else
            seed(folderKey, "MSINFO", text("$DIR/second"));
        fixture->about()->cmdSysInfo.click();
        fixture->about()->cmdSysInfo.click();

        const QString program = here(byPath ? "$DIR/first/run" : "$DIR/second/MSINFO32.EXE");
        waitForPrograms(2);
        QCOMPARE(fileLines(marker()), (QStringList { program, program }));
        QVERIFY(fixture->messages.empty());
    }

    void altSClicksSystemInfo()
    {
        seed(pathKey, "PATH", text("$DIR/first/run"));
        QWidget* about = fixture->about()->widget();
        about->activateWindow();
        QTRY_VERIFY(about->isActiveWindow());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);

        // The access key presses the button down for a moment; the click follows on release.
        waitForPrograms(1);
        QCOMPARE(fileLines(marker()), QStringList { here("$DIR/first/run") });
    }
};

QTEST_MAIN(TestSysInfo)
#include "tst_sysinfo.moc"
