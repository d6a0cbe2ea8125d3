// The desktop's file chooser through its portal on a private session bus,
// with a stand-in portal: what the chooser is asked (start folder, proposed
// name, the CSV filter), what its answers become (a file, a cancel, an
// answer that is no one local file), and no portal at all.
#include "file_chooser_portal.h"
#include "file_chooser_stand_in.h"

#include <QDBusArgument>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

using Outcome = FileChooserPortal::Outcome;
// Lets QVariant hold an Outcome, which the test table needs: addColumn<Outcome> and QFETCH in
// answers() both store the value that way.
Q_DECLARE_METATYPE(Outcome)

namespace {
const FileChooserPortal::Filter csv{QStringLiteral("CSV files"), QStringLiteral("*.csv")};

// Wraps the list as a portal returns it, under the key "uris". With an empty list the key is still
// there, unlike a plain QVariantMap().
QVariantMap uris(const QStringList &list) {
    return {{QStringLiteral("uris"), list}};
}
} // namespace

// results() checks the reading of an answer alone, without a bus. The other tests send real
// requests and collect the reply through answerOf(), which turns the coroutine into a plain return
// value.
class TestFileChooserPortal : public QObject {
    Q_OBJECT

private:
    // Waits for the chooser's answer with a bound: a hung request fails here.
    FileChooserPortal::Answer answerOf(QCoro::Task<FileChooserPortal::Answer> task) {
        // Kept alive by the waiting coroutine too, should it outlast the wait.
        const auto answer = std::make_shared<std::optional<FileChooserPortal::Answer>>();
        // The lambda captures nothing: task and pointer go in as parameters, which are kept in the
        // coroutine's frame. Captures would die with the temporary lambda at the end of this
        // statement, while the coroutine may still be suspended.
        auto waiting =
            [](QCoro::Task<FileChooserPortal::Answer> asked,
               std::shared_ptr<std::optional<FileChooserPortal::Answer>> into) -> QCoro::Task<> {
            *into = co_await std::move(asked);
        }(std::move(task), answer);
        Q_UNUSED(waiting);
        if (!QTest::qWaitFor([&] { return answer->has_value(); }, 10000))
            return {Outcome::unavailable, QUrl(QStringLiteral("file:///hung"))};
        return **answer;
    }

private slots:
    // The first two rows give a file. The others expect an empty QUrl, which stands for "no usable
    // file".
    void results_data() {
        QTest::addColumn<QVariantMap>("results");
        QTest::addColumn<QUrl>("file");
        const QString longName = QStringLiteral("/tmp/") + QString(5000, QLatin1Char('a'));
        QTest::newRow("one local file")
            << uris({QStringLiteral("file:///home/ayse/rehber.csv")})
            << QUrl::fromLocalFile(QStringLiteral("/home/ayse/rehber.csv"));
        // %C5%9F is the UTF-8 form of ş and %20 a space, so the path must come back decoded.
        QTest::newRow("escaped letters")
            << uris({QStringLiteral("file:///home/ay%C5%9Fe/k%20i%C5%9Fi.csv")})
            << QUrl::fromLocalFile(QStringLiteral("/home/ayşe/k işi.csv"));
        QTest::newRow("no uris") << QVariantMap() << QUrl();
        QTest::newRow("empty list") << uris({}) << QUrl();
        QTest::newRow("two files")
            << uris({QStringLiteral("file:///a.csv"), QStringLiteral("file:///b.csv")}) << QUrl();
        QTest::newRow("web address")
            << uris({QStringLiteral("https://example.org/a.csv")}) << QUrl();
        // The scheme is file, but QUrl would turn the host into a network path, //otherhost/a.csv.
        QTest::newRow("other host") << uris({QStringLiteral("file://otherhost/a.csv")}) << QUrl();
        QTest::newRow("relative") << uris({QStringLiteral("file:a.csv")}) << QUrl();
        QTest::newRow("folder") << uris({QStringLiteral("file:///home/ayse/")}) << QUrl();
        // Two steps up from /home/ayse is the root, so this path would really name /etc/passwd.
        QTest::newRow("dot dot steps")
            << uris({QStringLiteral("file:///home/ayse/../../etc/passwd")}) << QUrl();
        // The query is not part of the path: toLocalFile() alone would drop it and give /a.csv.
        QTest::newRow("query") << uris({QStringLiteral("file:///a.csv?x=1")}) << QUrl();
        // %00 decodes to a NUL character, where C file calls would end the name, leaving /a.
        QTest::newRow("NUL inside") << uris({QStringLiteral("file:///a%00.csv")}) << QUrl();
        QTest::newRow("too long") << uris({QStringLiteral("file://") + longName}) << QUrl();
        // QVariant converts a single string to a list of one, so only a look at the stored type
        // tells this from a proper answer.
        QTest::newRow("not a list")
            << QVariantMap{{QStringLiteral("uris"), QStringLiteral("file:///a.csv")}} << QUrl();
        QTest::newRow("a number") << QVariantMap{{QStringLiteral("uris"), 5}} << QUrl();
    }
    void results() {
        QFETCH(QVariantMap, results);
        QFETCH(QUrl, file);
        QCOMPARE(FileChooserPortal::fileFromResults(results).value_or(QUrl()), file);
    }

    // Both calls through the bus: the options as the portal receives them and
    // the Response as the program takes it.
    void answers_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<uint>("response");
        QTest::addColumn<QVariantMap>("results");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QUrl>("file");
        const QUrl chosen = QUrl::fromLocalFile(QStringLiteral("/home/ayse/rehber.csv"));
        const QVariantMap one = uris({chosen.toString()});
        // Six rows for each call, twelve in all. Response 0 means success, 1 a cancel by the user
        // and 2 any other end; "refused" is a success whose results name no single local file.
        for (const bool save : {false, true}) {
            const char *m = save ? "save: " : "open: ";
            QTest::addRow("%schosen", m) << save << 0u << one << Outcome::chosen << chosen;
            QTest::addRow("%scancelled", m)
                << save << 1u << QVariantMap() << Outcome::cancelled << QUrl();
            // The chooser failed: the window's own dialog takes over.
            QTest::addRow("%sended otherwise", m)
                << save << 2u << QVariantMap() << Outcome::unavailable << QUrl();
            QTest::addRow("%sweb address", m)
                << save << 0u << uris({QStringLiteral("https://example.org/a.csv")})
                << Outcome::refused << QUrl();
            QTest::addRow("%stwo files", m)
                << save << 0u << uris({chosen.toString(), QStringLiteral("file:///b.csv")})
                << Outcome::refused << QUrl();
            QTest::addRow("%sa number", m) << save << 0u << QVariantMap{{QStringLiteral("uris"), 7}}
                                           << Outcome::refused << QUrl();
        }
    }
    void answers() {
        QFETCH(bool, save);
        QFETCH(uint, response);
        QFETCH(QVariantMap, results);
        QFETCH(Outcome, outcome);
        QFETCH(QUrl, file);
        FileChooserStandIn portal;
        QVERIFY(portal.start());
        // Set before the request goes out, because answerOf() returns only once the reply is in.
        portal.response = response;
        portal.results = results;
        FileChooserPortal chooser;
        const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/home/ayşe/Belgeler"));
        const FileChooserPortal::Answer answer =
            answerOf(save ? chooser.saveFile(QStringLiteral("Export contacts"), folder,
                                             QStringLiteral("torvi-rehber.csv"), csv)
                          : chooser.openFile(QStringLiteral("Import contacts"), folder, csv));
        QCOMPARE(answer.outcome, outcome);
        QCOMPARE(answer.file, file);

        QCOMPARE(portal.calls.size(), 1);
        const FileChooserStandIn::Call &call = portal.calls.first();
        QCOMPARE(call.method, save ? QStringLiteral("SaveFile") : QStringLiteral("OpenFile"));
        QCOMPARE(call.title,
                 save ? QStringLiteral("Export contacts") : QStringLiteral("Import contacts"));
        // The folder as bytes, NUL-terminated, in the file system's encoding.
        const QVariant start = call.options.value(QStringLiteral("current_folder"));
        // The type is checked first, since toByteArray() would also accept a string and hide a
        // wrong D-Bus type.
        QCOMPARE(start.userType(), int(QMetaType::QByteArray));
        // 8 bytes of "/home/ay", 2 for ş, 10 of "e/Belgeler" and the NUL make 21; without the
        // explicit size the NUL would be lost. The literal is split because \x9f would otherwise
        // take the following "e" as another hex digit.
        QCOMPARE(start.toByteArray(), QByteArray("/home/ay\xc5\x9f"
                                                 "e/Belgeler\0",
                                                 21));
        // A missing key reads as an invalid QVariant, so opening a file must send no proposed
        // name.
        QCOMPARE(call.options.value(QStringLiteral("current_name")),
                 save ? QVariant(QStringLiteral("torvi-rehber.csv")) : QVariant());
        // The 0 is the portal's kind for a glob pattern, as opposed to a MIME type.
        QCOMPARE(FileChooserStandIn::filtersText(call.options.value(QStringLiteral("filters"))),
                 QStringList{QStringLiteral("CSV files: 0 *.csv")});
        QVERIFY(!call.options.value(QStringLiteral("handle_token")).toString().isEmpty());
    }

    // Two requests one after the other each get their own answer.
    void requestsInTurn() {
        FileChooserStandIn portal;
        QVERIFY(portal.start());
        FileChooserPortal chooser;
        portal.results = uris({QStringLiteral("file:///tmp/a.csv")});
        QCOMPARE(answerOf(chooser.openFile({}, {}, csv)).file,
                 QUrl(QStringLiteral("file:///tmp/a.csv")));
        // The results still hold the first file, so the cancel has to win over them.
        portal.response = 1;
        QCOMPARE(answerOf(chooser.openFile({}, {}, csv)).outcome, Outcome::cancelled);
        QCOMPARE(portal.calls.size(), 2);
        // A Response is matched to its request by the handle's object path; with a shared handle
        // one request could take the other's answer.
        QVERIFY(portal.calls[0].handle != portal.calls[1].handle);
        // No folder to start in: none is sent.
        QVERIFY(!portal.calls[1].options.contains(QStringLiteral("current_folder")));
    }

    // No portal on the bus: the caller shows its own dialog.
    void noPortal() {
        FileChooserPortal chooser;
        QCOMPARE(answerOf(chooser.openFile({}, QUrl::fromLocalFile(QStringLiteral("/tmp")), csv))
                     .outcome,
                 Outcome::unavailable);
        const FileChooserPortal::Answer saved =
            answerOf(chooser.saveFile({}, {}, QStringLiteral("torvi-rehber.csv"), csv));
        QCOMPARE(saved.outcome, Outcome::unavailable);
        QVERIFY(saved.file.isEmpty()); // answered, not hung
    }
};

// Runs on a QCoreApplication: no display is needed, but there is an event loop for D-Bus and the
// waits.
QTEST_GUILESS_MAIN(TestFileChooserPortal)
#include "tst_file_chooser_portal.moc"
