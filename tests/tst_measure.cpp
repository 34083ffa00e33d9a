/*
 * Tests the measuring helpers in three ways. Percentiles and accepted options are compared with
 * tables of known results, the run time of the process is compared with the CPU clock while a
 * second thread works, and refused options are tried in a forked child whose error text and exit
 * status the parent collects.
 */
#include "bench/measure.h"

#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <future>
#include <thread>
#include <vector>

// The benchmarks' measuring library: the one percentile rule, the scheduler's run time of all of
// a process's threads, and the options of a probe's command line.

namespace {

// This clock adds up the CPU time of all threads of the process, which makes it an independent
// yardstick for runNanoseconds.
std::chrono::nanoseconds processCpuTime()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Keeps a core busy until this thread has used that much CPU time.
void spin(std::chrono::milliseconds cpu)
{
    timespec start {}, now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    do
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // The nanosecond part may be negative, and the sum still comes out right: from 1 s 900 ms to 2
    // s 100 ms it is 1000 - 800 = 200 ms.
    while ((now.tv_sec - start.tv_sec) * 1'000'000'000LL + (now.tv_nsec - start.tv_nsec)
        < std::chrono::nanoseconds(cpu).count());
}

// Gives n down to 1, so that percentile cannot rely on its input being in ascending order.
std::vector<double> oneTo(int n)
{
    std::vector<double> values;
    for (int i = n; i >= 1; --i)
        values.push_back(i);
    return values;
}

struct Parsed {
    std::string presses;
    bool restart = false;
    int first = 0;
};

// Takes the words by value because argv points into these strings. "probe" goes in front as
// argv[0], and the list must not change once the pointers are taken. The closing null is not part
// of the count that is passed on.
Parsed parse(std::vector<std::string> words)
{
    words.insert(words.begin(), "probe");
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    Parsed parsed;
    // The false after the --restart handler marks an option without a value, and the 2 matches the
    // two operands TITLE and PROGRAM.
    parsed.first = parseOptions(int(words.size()), argv.data(),
        {
            { "--presses", [&](const std::string& value) { parsed.presses = value; } },
            { "--restart", [&](const std::string&) { parsed.restart = true; }, false },
        },
        2, "probe [--presses N] [--restart] TITLE PROGRAM");
    return parsed;
}

} // namespace

class TestMeasure : public QObject {
    Q_OBJECT

private slots:
    // The expected values follow the nearest rank: p times the count, rounded up and at least 1,
    // is the position in sorted order. For p99 of 10 values 9.9 becomes 10, the largest; for the
    // median of 4 values the rank is 2, the lower middle.
    void percentile_data()
    {
        QTest::addColumn<std::vector<double>>("values");
        QTest::addColumn<double>("p");
        QTest::addColumn<double>("expected");
        QTest::newRow("median of an odd count") << std::vector<double> { 5, 1, 3 } << 0.5 << 3.0;
        QTest::newRow("median of an even count: the lower middle")
            << std::vector<double> { 4, 1, 3, 2 } << 0.5 << 2.0;
        QTest::newRow("p99 of 1000") << oneTo(1000) << 0.99 << 990.0;
        QTest::newRow("p99 of 100") << oneTo(100) << 0.99 << 99.0;
        QTest::newRow("p99 of 10: the largest") << oneTo(10) << 0.99 << 10.0;
        QTest::newRow("p90 of 20") << oneTo(20) << 0.9 << 18.0;
        QTest::newRow("p1 of 200") << oneTo(200) << 0.01 << 2.0;
        QTest::newRow("p0: the smallest") << std::vector<double> { 3, 1, 2 } << 0.0 << 1.0;
        QTest::newRow("p100: the largest") << std::vector<double> { 3, 1, 2 } << 1.0 << 3.0;
        QTest::newRow("one value") << std::vector<double> { 7 } << 0.99 << 7.0;
        // No values give 0 instead of an error.
        QTest::newRow("none") << std::vector<double> {} << 0.5 << 0.0;
    }

    void percentile()
    {
        QFETCH(std::vector<double>, values);
        QFETCH(double, p);
        QFETCH(double, expected);
        // The "::" is needed because this test slot has the same name and would hide the function.
        QCOMPARE(::percentile(values, p), expected);
    }

    // The scheduler counts every thread; a thread other than the main one is where a count of
    // the main thread alone would fall short.
    void runTimeCountsEveryThread()
    {
        const long long runBefore = runNanoseconds(getpid());
        const auto cpuBefore = processCpuTime();
        // The worker stays until it is measured: the threads counted are those alive.
        std::promise<void> spun, measured;
        // After its 60 ms of work the worker blocks on the future, so it stays alive but uses next
        // to no CPU time while the main thread measures.
        std::thread worker([&] {
            spin(std::chrono::milliseconds(60));
            spun.set_value();
            measured.get_future().wait();
        });
        spun.get_future().wait();
        const double run = double(runNanoseconds(getpid()) - runBefore) / 1e6;
        const double cpu
            = std::chrono::duration<double, std::milli>(processCpuTime() - cpuBefore).count();
        // Must come before join(), since the worker ends only after this signal.
        measured.set_value();
        worker.join();
        // The main thread mostly waits, so a count without the worker would stay far below 55 ms.
        // The two readings are taken one after the other, hence the tolerance of 5 ms.
        QVERIFY2(run >= 55 && std::abs(run - cpu) < 5,
            qPrintable(QStringLiteral("run %1 ms, CPU %2 ms").arg(run).arg(cpu)));
    }

    // "first" is the index in argv of the first operand, with "probe" at 0. For "--presses 5
    // --restart game tavrel" that is 4.
    void options_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("presses");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<int>("first");
        QTest::newRow("operands only") << QStringList { "game", "tavrel" } << "" << false << 1;
        QTest::newRow("a value and a flag")
            << QStringList { "--presses", "5", "--restart", "game", "tavrel" } << "5" << true << 4;
        // Reading stops at the first operand, so the later --presses is left alone and its value
        // stays empty.
        QTest::newRow("the program's own options are operands")
            << QStringList { "--restart", "floor", "floor", "--presses", "9" } << "" << true << 2;
        QTest::newRow("the last value counts") << QStringList { "--presses", "5", "--presses", "7",
            "game", "tavrel" } << "7" << false << 5;
    }

    void options()
    {
        QFETCH(QStringList, words);
        std::vector<std::string> arguments;
        for (const QString& word : words)
            arguments.push_back(word.toStdString());
        const Parsed parsed = parse(arguments);
        QTEST(QString::fromStdString(parsed.presses), "presses");
        QTEST(parsed.restart, "restart");
        QTEST(parsed.first, "first");
    }

    // A probe refuses what it cannot read: it says why and exits with 1 before measuring.
    void refusedOptions_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("said");
        QTest::newRow("unknown option")
            << QStringList { "--pressed", "5", "game", "tavrel" } << "unknown option --pressed";
        QTest::newRow("a value missing")
            << QStringList { "--presses" } << "--presses needs a value";
        QTest::newRow("an operand missing")
            << QStringList { "--restart", "game" } << "usage: probe";
    }

    // A refusal ends the whole process, so the parsing runs in a child and the test itself
    // survives.
    void refusedOptions()
    {
        QFETCH(QStringList, words);
        QFETCH(QString, said);
        std::vector<std::string> arguments;
        for (const QString& word : words)
            arguments.push_back(word.toStdString());
        int pipeEnds[2];
        QCOMPARE(pipe(pipeEnds), 0);
        // Empties the output buffers before the fork, or the child could write the same buffered
        // text a second time.
        std::fflush(nullptr);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            dup2(pipeEnds[1], STDERR_FILENO);
            parse(arguments);
            // Reached only if the options were accepted. The status 0 then fails the parent's
            // check for 1, and _exit keeps the child from running on into the test framework.
            _exit(0);
        }
        // The parent's copy of the write end has to go, or the read loop below would never see the
        // end of the data.
        close(pipeEnds[1]);
        QByteArray text;
        char buffer[256];
        // Reads to the end before waiting for the child, so the child cannot get stuck on a full
        // pipe.
        for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, got);
        close(pipeEnds[0]);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // Tells a regular exit from a death by signal, for which the exit status would mean
        // nothing.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 1);
        QVERIFY2(text.contains(said.toUtf8()), text.constData());
    }
};

QTEST_GUILESS_MAIN(TestMeasure)
#include "tst_measure.moc"
