// Opening a web address: the answer is the opener's own. A stand-in
// "xdg-open" on PATH opens, refuses, crashes or hangs, and what it was given
// is checked.
#include "link_opener.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

class TestLinkOpener : public QObject {
    Q_OBJECT

private:
    QByteArray savedPath = qgetenv("PATH");

private slots:
    void cleanup() { qputenv("PATH", savedPath); }

    void openerAnswers_data() {
        QTest::addColumn<QString>("script"); // empty: no opener on PATH
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("opened");
        QTest::newRow("opens") << "exit 0" << 5000 << true;
        QTest::newRow("opens after a while") << "sleep 0.3; exit 0" << 5000 << true;
        QTest::newRow("no browser") << "exit 1" << 5000 << false;
        QTest::newRow("other failure") << "exit 4" << 5000 << false;
        QTest::newRow("crashes") << "kill -9 $$" << 5000 << false;
        // Some desktops keep the opener running while the browser it started
        // is open: taken as opened, not waited for.
        QTest::newRow("still running at the timeout") << "exec sleep 5 2>/dev/null" << 300 << true;
        QTest::newRow("no opener") << "" << 5000 << false;
    }

    void openerAnswers() {
        QFETCH(QString, script);
        QFETCH(int, timeoutMs);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString argsFile = bin.filePath(QStringLiteral("args"));
        if (!script.isEmpty()) {
            QFile opener(bin.filePath(QStringLiteral("xdg-open")));
            QVERIFY(opener.open(QIODevice::WriteOnly));
            opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n%2\n")
                             .arg(argsFile, script)
                             .toUtf8());
            opener.close();
            QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        // Only the stand-in's folder and the system's tools it uses.
        qputenv("PATH", (bin.path() + QStringLiteral(":/usr/bin:/bin")).toLocal8Bit());
        if (script.isEmpty())
            qputenv("PATH", bin.path().toLocal8Bit());

        const QUrl url(QStringLiteral("https://example.invalid/a b?x=1&y=2"));
        QElapsedTimer clock;
        clock.start();
        const bool opened =
            QCoro::waitFor(desktop::openLink(url, std::chrono::milliseconds(timeoutMs)));
        QTEST(opened, "opened");
        // An opener still running is not waited for beyond the timeout.
        QVERIFY2(clock.elapsed() < timeoutMs + 3000, qPrintable(QString::number(clock.elapsed())));
        if (!script.isEmpty()) {
            // The address reached the opener as one argument, encoded.
            QTRY_VERIFY(QFile::exists(argsFile));
            QFile args(argsFile);
            QVERIFY(args.open(QIODevice::ReadOnly));
            QCOMPARE(args.readAll(), url.toEncoded() + '\n');
        }
    }
};

QTEST_MAIN(TestLinkOpener)
#include "tst_link_opener.moc"
