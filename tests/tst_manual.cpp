#include "fixture.h"
#include "game_state.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <optional>

namespace {

// The keys the manual page's KEYS section lists as terms ("*8*, *2*, *4*, *6*"), by the names
// it gives them.
QStringList keysOfTheManual()
{
    QFile page(TAVREL_MANUAL);
    if (!page.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    static const QRegularExpression term(QStringLiteral("^\\*[^*]+\\*(, \\*[^*]+\\*)*$"));
    static const QRegularExpression name(QStringLiteral("\\*([^*]+)\\*"));
    QStringList keys;
    bool inKeys = false;
    for (const QString& line : QString::fromUtf8(page.readAll()).split('\n')) {
        if (line.startsWith("# "))
            inKeys = line == "# KEYS";
        else if (inKeys && term.match(line).hasMatch()) {
            for (const auto& match : name.globalMatch(line))
                keys << match.captured(1);
        }
    }
    return keys;
}

} // namespace

// The manual page tells a player which keys the game reads: exactly those do something.
class TestManual : public QObject {
    Q_OBJECT

private slots:
    void keysAreTheGamesKeys()
    {
        const QStringList named = keysOfTheManual();
        QVERIFY2(!named.isEmpty(), "the manual page lists no keys");

        // Every key that types a character, and Escape, each typed into a fresh game.
        QStringList candidates { "Escape" };
        for (char c = ' '; c <= '~'; ++c)
            candidates << QString(QChar(c));
        QStringList reads;
        for (const QString& key : candidates) {
            std::optional<GameFixture> fixture;
            fixture.emplace();
            QVERIFY(QTest::qWaitForWindowActive(fixture->game()->widget()));
            const QStringList before = gameState(*fixture->game()) + shownWindows();
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            if (key == "Escape")
                QTest::keyClick(focused, Qt::Key_Escape);
            else
                QTest::keyClick(focused, key.at(0).toLatin1());
            GameFixture::settle();
            if (gameState(*fixture->game()) + shownWindows() != before)
                reads << key;
        }
        QStringList listed = named;
        listed.sort();
        reads.sort();
        QCOMPARE(reads, listed);
    }
};

QTEST_MAIN(TestManual)
#include "tst_manual.moc"
