// The engine's parts that do not need liblinphone: the bounded event queue,
// codec ids and ordering, the digest filter of the log, and the bodies of
// the message-summary and dialog NOTIFYs, the rules of the account options.
#include "account_option.h"
#include "account_option_rows.h"
#include "codec_table.h"
#include "event_bodies.h"
#include "event_queue.h"
#include "log_sink.h"
#include "sound_server.h"

#include <QTest>

#include <cstring>
#include <thread>

using namespace torvi;

namespace {

// A dialog-info document about sip:bob@example.com; self-closing when it
// holds no dialog.
QByteArray dialogDoc(int version, const char *state, const QByteArray &dialogs = {}) {
    // Left open after the entity attribute, so that the return below can close it either way. The
    // arguments go in as they stand, without XML escaping, so a test must not pass quotes,
    // ampersands or angle brackets as plain text.
    QByteArray doc = "<?xml version=\"1.0\"?>\n"
                     "<dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" version=\"" +
                     QByteArray::number(version) + "\" state=\"" + state +
                     "\" entity=\"sip:bob@example.com\"";
    // dialogDoc(0, "full") ends in "/>", while a document with dialogs gets a closing tag. The
    // parser thus meets both forms.
    return dialogs.isEmpty() ? doc + "/>" : doc + ">" + dialogs + "</dialog-info>";
}

// One dialog of Bob's; the local identity comes first so that it cannot be
// taken for the remote one.
QByteArray dialog(const char *id, const char *state, const char *direction,
                  const char *remote = "") {
    // The id also makes the call-id: "d1" gives "call-d1". The tags are the same for every dialog,
    // so only the id and the call-id tell two of them apart.
    QByteArray entry = QByteArray("<dialog id=\"") + id + "\" call-id=\"call-" + id +
                       "\" local-tag=\"l1\" remote-tag=\"r1\" direction=\"" + direction +
                       "\"><state>" + state +
                       "</state><local><identity>sip:bob@example.com</identity></local>";
    // An empty remote leaves the whole element out. The local identity is then the only one in the
    // dialog, and a parser that took it would report Bob as his own caller.
    if (*remote)
        entry += QByteArray("<remote><identity>") + remote + "</identity></remote>";
    return entry + "</dialog>";
}

// The words are those the expected lists of dialogTracker_data are written in, so a change here
// has to be made there too.
QString activityName(LineActivity activity) {
    // Without a default label the compiler can warn here when an enumerator is added to
    // LineActivity and has no word yet.
    switch (activity) {
    case LineActivity::unknown:
        return "unknown";
    case LineActivity::idle:
        return "idle";
    case LineActivity::ringing:
        return "ringing";
    case LineActivity::busy:
        return "busy";
    }
    // Reached only with a value that is none of the four above. No row expects this word, so such
    // a value fails the comparison.
    return "invalid";
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table, and the slot of
// the same name then runs once for each row, fetching the columns by name; names and types have to
// agree in both. The class has no fields: every test builds its own queue, tracker or option, so
// the tests depend neither on each other nor on their order.
class TestEngineParts : public QObject {
    Q_OBJECT

private slots:
    // A full queue refuses the newest event and keeps the older ones. With room for three and five
    // pushes, ids 0, 1 and 2 stay, and 3 and 4 are dropped.
    void queueKeepsOrderAndDropsWhatDoesNotFit() {
        EventQueue queue(3);
        QStringList reports;
        // The reporter writes into a local list by reference, so it may run only while this test
        // does. It is set before the first push, because a drop is reported when it happens.
        queue.setDropReporter(
            [&](const std::string &what) { reports << QString::fromStdString(what); });
        for (int i = 0; i < 5; ++i)
            queue.push(TORVI_EVENT_CALL_STATE, i, TORVI_CALL_STATE_CALLING, 0, 0,
                       "call " + std::to_string(i));
        // Nothing has been popped yet, so size counts the events waiting and dropped the two
        // refused: 3 + 2 makes the five pushed.
        QCOMPARE(queue.size(), std::size_t(3));
        QCOMPARE(queue.dropped(), std::size_t(2));
        QCOMPARE(reports.size(), 2);
        // The text carries the event type as a number, so this line also fixes the value of
        // TORVI_EVENT_CALL_STATE at 2. Id 3 is the first event that found no room.
        QVERIFY2(reports[0].contains("dropped event type=2 id=3"), qPrintable(reports[0]));
        TorviEvent event{};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(queue.pop(event));
            QCOMPARE(event.id, i);
        }
        // An empty queue makes pop return false at once instead of waiting for an event.
        QVERIFY(!queue.pop(event));
    }

    // The program is told of the event that finds the queue empty, so that
    // it need not poll; once it has emptied the queue it is told again.
    void queueTellsOfTheFirstWaitingEvent() {
        // Room for two, so that the third push below is a drop and shows that a drop tells nobody.
        EventQueue queue(2);
        int told = 0;
        // The notifier is a plain function with a pointer handed back to it at each call. A lambda
        // without captures converts to that, and told has to live as long as the notifier is set.
        queue.setNotifier([](void *count) { ++*static_cast<int *>(count); }, &told);
        TorviEvent event{};
        queue.push(1, 1, 0, 0, 0, "first");
        queue.push(1, 2, 0, 0, 0, "second");
        queue.push(1, 3, 0, 0, 0, "does not fit");
        QCOMPARE(told, 1);
        // One pop leaves "second" waiting, so the push that follows does not find the queue empty
        // and told stays at 1. A program that stops after one event is therefore not told again:
        // it has to pop until pop returns false.
        QVERIFY(queue.pop(event));
        queue.push(1, 4, 0, 0, 0, "behind one still waiting");
        QCOMPARE(told, 1);
        while (queue.pop(event)) {
        }
        queue.push(1, 5, 0, 0, 0, "into an empty queue again");
        QCOMPARE(told, 2);
        // Empties the queue before the notifier is taken away. Otherwise the last push would land
        // behind a waiting event, and told would stay at 2 whether or not the notifier was gone.
        QVERIFY(queue.pop(event));
        queue.setNotifier(nullptr, nullptr);
        queue.push(1, 6, 0, 0, 0, "nobody listens");
        QCOMPARE(told, 2);
    }

    // Filled from several threads while another drains: nothing lost or doubled.
    void queueIsSafeAcrossThreads() {
        // Far more room than the 4 × 5000 = 20000 events pushed, so none can be dropped however
        // slowly this thread drains.
        EventQueue queue(100000);
        std::vector<std::thread> producers;
        // The queue is shared by reference, while t is copied: by the time a thread runs, the loop
        // may have moved on to the next number.
        for (int t = 0; t < 4; ++t)
            producers.emplace_back([&queue, t] {
                // The producer's number travels as the event's id and the counter as its state,
                // which lets the reader check each producer's events on their own.
                for (int i = 0; i < 5000; ++i)
                    queue.push(1, t, i, 0, 0, "x");
            });
        std::vector<int> next(4, 0);
        int taken = 0;
        TorviEvent event{};
        while (taken < 20000) {
            if (queue.pop(event)) {
                // next holds the state expected from each producer and goes up by one with each
                // event. A repeated event comes out too low, and one after a gap too high. How the
                // four producers mix is left open, as it depends on the scheduler.
                QCOMPARE(event.state, next[std::size_t(event.id)]++); // per-thread order kept
                ++taken;
            }
        }
        // All 20000 events have been taken by now, so the producers have made their last push and
        // the joins are short. A std::thread destroyed while still joinable would end the program.
        for (auto &producer : producers)
            producer.join();
        // An event delivered twice would either break the count above or be left over here.
        QVERIFY(!queue.pop(event));
    }

    // The size is that of the whole field in bytes, not the number of letters that may be copied.
    void textIsCutAtACharacterBoundary_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("fits") << QByteArray("OK") << 8 << QByteArray("OK");
        // Four bytes fill a field of four and leave no room for a closing zero. Whoever reads such
        // a field must stop at its size and not count on a terminator.
        QTest::newRow("fills the field exactly") << QByteArray("abcd") << 4 << QByteArray("abcd");
        // In UTF-8 the last letter takes two bytes, so the text has four. Three would fit, but the
        // third is half a letter; the copy goes back to the boundary and keeps two.
        QTest::newRow("cut before a two-byte letter") << QByteArray("abç") << 3 << QByteArray("ab");
    }
    void textIsCutAtACharacterBoundary() {
        QFETCH(QByteArray, text);
        QFETCH(int, size);
        QFETCH(QByteArray, expected);
        char field[16];
        // The filler makes a missing terminator visible: "ab" in a field of three without a zero
        // behind it would read back as "abz".
        std::memset(field, 'z', sizeof field);
        copyText(field, std::size_t(size), text.toStdString());
        // qstrnlen stops at the given size, so the field that is filled exactly reads correctly
        // too. The size in a row must not go beyond the 16 bytes of the array.
        QCOMPARE(QByteArray(field, int(qstrnlen(field, uint(size)))), expected);
    }

    // An id is the name, the clock rate and the channel count joined by slashes.
    void codecIds_data() {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<int>("clock");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("id");
        QTest::newRow("opus") << "opus" << 48000 << 2 << "opus/48000/2";
        // RTP gives G722 a clock of 8000 although the codec samples at 16 kHz. The id shows the
        // real rate, so 8000 goes in and 16000 comes out.
        QTest::newRow("G722 is 16 kHz") << "G722" << 8000 << 1 << "G722/16000/1";
        QTest::newRow("PCMA") << "PCMA" << 8000 << 1 << "PCMA/8000/1";
        // A channel count of 0 means that none was stated, and the id then says 1.
        QTest::newRow("no channel count") << "GSM" << 8000 << 0 << "GSM/8000/1";
    }
    void codecIds() {
        QFETCH(QString, mime);
        QFETCH(int, clock);
        QFETCH(int, channels);
        QFETCH(QString, id);
        QCOMPARE(QString::fromStdString(codecId(mime.toStdString(), clock, channels)), id);
    }

    // Enabled codecs get falling priorities from 250 in the order given, and a disabled one gets 0
    // without using up a number. Opus has 250, GSM 0, and PCMU comes right after opus with 249.
    void offerOrderFollowsPriority() {
        const auto entries = initialPriorities({{"opus/48000/2", true},
                                                {"GSM/8000/1", false},
                                                {"PCMU/8000/1", true},
                                                {"PCMA/8000/1", true}});
        QCOMPARE(entries[0].priority, 250);
        QCOMPARE(entries[1].priority, 0);
        QCOMPARE(entries[2].priority, 249);
        std::vector<CodecEntry> changed = entries;
        changed[3].priority = 300; // PCMA first
        changed[0].priority = 249; // opus ties PCMU and keeps its place before it
        // The result holds positions in the vector, not codecs. The priorities are now 249, 0, 249
        // and 300, so position 3 leads, 0 and 2 tie and keep their order, and the disabled GSM at
        // 1 comes last but is still listed.
        const auto order = offerOrder(changed);
        QCOMPARE(order, (std::vector<std::size_t>{3, 0, 2, 1}));
        // The letter case of the name makes no difference between two ids, but the channel count
        // does.
        QVERIFY(sameCodecId("pcma/8000/1", "PCMA/8000/1"));
        QVERIFY(!sameCodecId("PCMA/8000/1", "PCMA/8000/2"));
    }

    // The digests of the authentication fields would let a reader of the log
    // guess the password offline; nothing else of a line is touched, so a
    // short password does not show itself by where text went missing.
    void digestsNeverReachTheLog_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // A whole message may come as one string. Only the value of response changes: the two
        // blanks after the header name, the order of the parameters and the next header stay as
        // they were.
        QTest::newRow("authorization in a message")
            << "REGISTER sip:pbx SIP/2.0\r\nAuthorization:  Digest realm=\"pbx\", "
               "nonce=\"n1\", username=\"1001\", uri=\"sip:pbx\", "
               "response=\"ac1af6c1712b8ece817030b9eacdecb4\", algorithm=MD5\r\nCSeq: 2 "
               "REGISTER\r\n"
            << "REGISTER sip:pbx SIP/2.0\r\nAuthorization:  Digest realm=\"pbx\", "
               "nonce=\"n1\", username=\"1001\", uri=\"sip:pbx\", response=\"(removed)\", "
               "algorithm=MD5\r\nCSeq: 2 REGISTER\r\n";
        // An unquoted value ends at the comma, which stays. The replacement has quotes even where
        // the value had none, and the names keep the case they were written in.
        QTest::newRow("proxy authorization, any case, unquoted")
            << "proxy-AUTHORIZATION: Digest RESPONSE=abc123,username=\"a\""
            << "proxy-AUTHORIZATION: Digest RESPONSE=\"(removed)\",username=\"a\"";
        // The server's proof in rspauth is computed from the password as well, so it is removed
        // like the client's response.
        QTest::newRow("the server's answer")
            << "Authentication-Info: qop=auth, rspauth=\"6629fae4\", cnonce=\"x\""
            << "Authentication-Info: qop=auth, rspauth=\"(removed)\", cnonce=\"x\"";
        // Without a closing quote the value is taken to end at the line break. The replacement
        // brings its own quote, and the next line is not swallowed.
        QTest::newRow("unterminated quote ends with the line")
            << "Authorization: Digest response=\"abc\nnext line"
            << "Authorization: Digest response=\"(removed)\"\nnext line";
        // The header decides as well as the parameter: response under X-Note is kept because that
        // is not an authentication header.
        QTest::newRow("other fields and words kept")
            << "WWW-Authenticate: Digest realm=\"a\", nonce=\"b\"\nX-Note: response=\"c\"\n"
               "auth with a short password a"
            << "WWW-Authenticate: Digest realm=\"a\", nonce=\"b\"\nX-Note: response=\"c\"\n"
               "auth with a short password a";
        // The parameter name has to match as a whole; a search for the bare text "response=" would
        // wrongly hit this one.
        QTest::newRow("a parameter that only ends in response")
            << "Authorization: Digest xresponse=\"kept\""
            << "Authorization: Digest xresponse=\"kept\"";
    }
    void digestsNeverReachTheLog() {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(LogSink::redact(line.toStdString())), expected);
    }

    // When messages wait but no usable voice count is given, newMessages is -1 and oldMessages 0.
    // That keeps "some, number unknown" apart from a true zero.
    void messageSummaries_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<int>("newMessages");
        QTest::addColumn<int>("oldMessages");
        QTest::addColumn<QByteArray>("account");
        // 4 + 300 + 12 = 316 bytes, well over the 255 that are kept, so the cut falls among the
        // repeated letters.
        const QByteArray longAccount = "sip:" + QByteArray(300, 'a') + "@example.com";
        // The counts are new/old, here 2 and 8. The urgent counts in brackets are read past and
        // not returned.
        QTest::newRow("waiting, counts with urgent part")
            << QByteArray("Messages-Waiting: yes\r\n"
                          "Message-Account: sip:alice@vmail.example.com\r\n"
                          "Voice-Message: 2/8 (0/2)\r\n")
            << true << true << 2 << 8 << QByteArray("sip:alice@vmail.example.com");
        QTest::newRow("nothing new") << QByteArray("Messages-Waiting: no\r\nVoice-Message: 0/8\r\n")
                                     << true << false << 0 << 8 << QByteArray();
        QTest::newRow("lower-case headers, LF only")
            << QByteArray("messages-waiting: YES\nmessage-account: sip:a@x\nvoice-message: 3/1\n")
            << true << true << 3 << 1 << QByteArray("sip:a@x");
        QTest::newRow("no trailing newline")
            << QByteArray("Messages-Waiting: yes\r\nVoice-Message: 4/0") << true << true << 4 << 0
            << QByteArray();
        // Blanks and tabs are allowed before the colon, around the slash and inside the brackets.
        // The account comes last here, so the order of the headers does not matter either.
        QTest::newRow("whitespace around values")
            << QByteArray("Messages-Waiting :\tyes \r\nVoice-Message:  5 / 6 ( 1 / 0 ) \r\n"
                          "Message-Account:   sip:a@x  \r\n")
            << true << true << 5 << 6 << QByteArray("sip:a@x");
        // The fax counts are not passed off as voice messages: the summary still says that
        // something waits, with the number unknown.
        QTest::newRow("only other classes counted")
            << QByteArray("Messages-Waiting: yes\r\nFax-Message: 3/4\r\n") << true << true << -1
            << 0 << QByteArray();
        QTest::newRow("voice among other classes")
            << QByteArray("Messages-Waiting: yes\r\nFax-Message: 3/4\r\nVoice-Message: 1/2\r\n"
                          "Multimedia-Message: 7/7\r\n")
            << true << true << 1 << 2 << QByteArray();
        // With nothing waiting a missing count is a plain 0, not the -1 of the row for other
        // classes.
        QTest::newRow("not waiting without counts")
            << QByteArray("Messages-Waiting: no\r\n") << true << false << 0 << 0 << QByteArray();
        QTest::newRow("malformed count keeps the summary")
            << QByteArray("Messages-Waiting: yes\r\nVoice-Message: many/0\r\n") << true << true
            << -1 << 0 << QByteArray();
        // One bad number spoils the pair: the old count comes out as 0 and not as the readable 3.
        QTest::newRow("negative count")
            << QByteArray("Messages-Waiting: yes\r\nVoice-Message: -1/3\r\n") << true << true << -1
            << 0 << QByteArray();
        // The urgent part is not returned, but it has to be well formed; broken, it takes the good
        // 2/3 before it along.
        QTest::newRow("broken urgent part")
            << QByteArray("Messages-Waiting: yes\r\nVoice-Message: 2/3 (1/\r\n") << true << true
            << -1 << 0 << QByteArray();
        // Twenty nines do not fit in 64 bits, so the number must be refused while it is read,
        // before it can wrap round to something plausible.
        QTest::newRow("huge count")
            << QByteArray("Messages-Waiting: yes\r\nVoice-Message: 99999999999999999999/1\r\n")
            << true << true << -1 << 0 << QByteArray();
        // The limit applies to the value, not to the number of digits: the long row of leading
        // zeros still gives 7.
        QTest::newRow("largest count")
            << QByteArray(
                   "Messages-Waiting: yes\r\nVoice-Message: 100000/000000000000000000007\r\n")
            << true << true << 100000 << 7 << QByteArray();
        // A count over the limit is treated as unreadable and not lowered to 100000.
        QTest::newRow("one over the largest count")
            << QByteArray("Messages-Waiting: yes\r\nVoice-Message: 100001/0\r\n") << true << true
            << -1 << 0 << QByteArray();
        QTest::newRow("account cut to 255 bytes")
            << QByteArray("Messages-Waiting: yes\r\nMessage-Account: " + longAccount + "\r\n")
            << true << true << -1 << 0 << longAccount.left(255);
        // Messages-Waiting is the one header a summary cannot do without; good account and count
        // lines do not make up for it.
        QTest::newRow("no Messages-Waiting")
            << QByteArray("Message-Account: sip:a@x\r\nVoice-Message: 1/1\r\n") << false << false
            << 0 << 0 << QByteArray();
        QTest::newRow("Messages-Waiting: maybe")
            << QByteArray("Messages-Waiting: maybe\r\nVoice-Message: 1/1\r\n") << false << false
            << 0 << 0 << QByteArray();
        QTest::newRow("header merely ending in Messages-Waiting")
            << QByteArray("X-Messages-Waiting: yes\r\n") << false << false << 0 << 0
            << QByteArray();
        QTest::newRow("empty body") << QByteArray() << false << false << 0 << 0 << QByteArray();
        // The length has to be given because the data holds zero bytes. Without it the array would
        // end at the first byte and this row would only repeat the empty body.
        QTest::newRow("binary garbage")
            << QByteArray("\x00\xff\xfe:\x01\x02\r\n\x80\x81yes\x00\n", 15) << false << false << 0
            << 0 << QByteArray();
    }
    void messageSummaries() {
        QFETCH(QByteArray, body);
        QFETCH(bool, valid);
        const auto summary = parseMessageSummary(body.toStdString());
        QCOMPARE(summary.has_value(), valid);
        // The other columns of a refused body are fillers and are not compared.
        if (!summary)
            return;
        QFETCH(bool, waiting);
        QFETCH(int, newMessages);
        QFETCH(int, oldMessages);
        QFETCH(QByteArray, account);
        QCOMPARE(summary->waiting, waiting);
        QCOMPARE(summary->newMessages, newMessages);
        QCOMPARE(summary->oldMessages, oldMessages);
        QCOMPARE(QByteArray::fromStdString(summary->account), account);
    }

    // What a document says, the dialogs written as "id state in|out [remote]"
    // joined by "|".
    void dialogInfoDocuments_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("full");
        QTest::addColumn<qlonglong>("version");
        QTest::addColumn<QString>("dialogs");
        // Each entity repeats the one before: ten times for lol1, eight times for each of lol2 to
        // lol9. Expanded, one &lol9; would be 10 × 8^8 = 167,772,160 copies of three letters,
        // about 500 MB. The document itself is far below the 64 KiB limit, so its size is not what
        // gets it refused.
        const QByteArray lol =
            "<?xml version=\"1.0\"?>\n"
            "<!DOCTYPE dialog-info [\n"
            "<!ENTITY lol \"lol\">\n"
            "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
            "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">\n"
            "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n"
            "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">\n"
            "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">\n"
            "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">\n"
            "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">\n"
            "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">\n"
            "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">\n"
            "]>\n"
            "<dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" "
            "version=\"1\" state=\"full\" entity=\"sip:bob@example.com\">"
            "<dialog id=\"&lol9;\" direction=\"recipient\"><state>early</state>"
            "<remote><identity>&lol9;</identity></remote></dialog>"
            "</dialog-info>";
        // A valid document with one ringing dialog. The rows below cut it, wrap it or pad it, so
        // that each differs from a good document in one respect.
        const QByteArray small =
            dialogDoc(1, "full", dialog("d1", "early", "recipient", "sip:a@x"));
        const int limit = 64 * 1024;

        // The LL suffix is needed: Qt Test checks each value against the type of its column, and a
        // plain 0 is an int, not a qlonglong.
        QTest::newRow("full, no dialogs")
            << dialogDoc(0, "full") << true << true << 0LL << QString();
        QTest::newRow("partial with two dialogs")
            << dialogDoc(7, "partial",
                         dialog("d1", "early", "recipient", "sip:alice@example.com") +
                             dialog("d2", "confirmed", "initiator"))
            << true << false << 7LL << "d1 early in sip:alice@example.com|d2 confirmed out";
        // Names are matched without their prefix, and the state is trimmed and put in lower case.
        // The parser still lists a terminated dialog, as the tracker needs it to end one it knows.
        QTest::newRow("prefixed names, state with attributes")
            << QByteArray("<d:dialog-info xmlns:d=\"urn:ietf:params:xml:ns:dialog-info\" "
                          "version=\"3\" state=\"partial\" entity=\"sip:bob@example.com\">"
                          "<d:dialog id=\"a\" direction=\"recipient\">"
                          "<d:state event=\"rejected\" code=\"486\"> Terminated </d:state>"
                          "<d:remote><d:identity display=\"Alice\">sip:alice@example.com"
                          "</d:identity></d:remote></d:dialog></d:dialog-info>")
            << true << false << 3LL << "a terminated in sip:alice@example.com";
        // A dialog without a direction counts as outgoing, so it cannot make the line look as if
        // it were ringing.
        QTest::newRow("no namespace, no direction, text trimmed")
            << QByteArray("<dialog-info version=\"2\" state=\"full\" entity=\"sip:bob@x\">\n"
                          "  <dialog id=\"x1\">\n    <state>\n  confirmed\n  </state>\n"
                          "    <remote>\n <identity>\n\tsip:carol@x \n</identity></remote>\n"
                          "  </dialog>\n</dialog-info>\n")
            << true << true << 2LL << "x1 confirmed out sip:carol@x";
        // Five dialogs are dropped in turn: no id, an empty id, no state, a state word that is not
        // known, and an empty state. They do not spoil the document, and the good one after them
        // is kept.
        QTest::newRow("dialogs without id or state left out")
            << dialogDoc(4, "full",
                         "<dialog direction=\"recipient\"><state>early</state></dialog>"
                         "<dialog id=\"\"><state>early</state></dialog>"
                         "<dialog id=\"n1\" direction=\"recipient\"/>"
                         "<dialog id=\"n2\"><state>ringing</state></dialog>"
                         "<dialog id=\"n3\"><state/></dialog>" +
                             dialog("ok", "proceeding", "recipient"))
            << true << true << 4LL << "ok proceeding in";
        // A missing version is reported as -1, which is different from a version 0 that was sent.
        QTest::newRow("no version")
            << QByteArray("<dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" "
                          "state=\"full\" entity=\"sip:bob@x\"/>")
            << true << true << -1LL << QString();
        QTest::newRow("not XML") << QByteArray("Messages-Waiting: yes\r\n") << false << false << 0LL
                                 << QString();
        // Five bytes less leaves "</dialog-" at the end. The dialog before it is complete, yet
        // nothing of a document that is cut short is used.
        QTest::newRow("cut short")
            << small.left(small.size() - 5) << false << false << 0LL << QString();
        QTest::newRow("another root")
            << QByteArray("<presence xmlns=\"urn:ietf:params:xml:ns:pidf\" "
                          "entity=\"sip:bob@x\"/>")
            << false << false << 0LL << QString();
        // Starting at the root element leaves out the XML declaration, which is not allowed inside
        // another element. Otherwise the row would be refused for that and not for its root.
        QTest::newRow("dialog-info below the root")
            << QByteArray("<wrapper>") + small.mid(small.indexOf("<dialog-info")) + "</wrapper>"
            << false << false << 0LL << QString();
        QTest::newRow("entity declarations, never expanded")
            << lol << false << false << 0LL << QString();
        // The document is refused as a whole; it is not accepted with the reference left empty.
        QTest::newRow("external entity")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE dialog-info [\n"
                          "<!ENTITY secret SYSTEM \"file:///etc/hostname\">]>\n"
                          "<dialog-info version=\"1\" state=\"full\" entity=\"sip:bob@x\">"
                          "<dialog id=\"d1\"><state>early</state><remote><identity>&secret;"
                          "</identity></remote></dialog></dialog-info>")
            << false << false << 0LL << QString();
        // Blanks after the root element are valid XML, so only the length changes. Exactly 65536
        // bytes are still accepted, and one more in the next row is not.
        QTest::newRow("64 KiB") << small + QByteArray(limit - small.size(), ' ') << true << true
                                << 1LL << "d1 early in sip:a@x";
        QTest::newRow("over 64 KiB") << small + QByteArray(limit + 1 - small.size(), ' ') << false
                                     << false << 0LL << QString();
        QTest::newRow("empty") << QByteArray() << false << false << 0LL << QString();
    }
    void dialogInfoDocuments() {
        QFETCH(QByteArray, xml);
        QFETCH(bool, valid);
        const auto info = parseDialogInfo(xml.toStdString());
        QCOMPARE(info.has_value(), valid);
        if (!info)
            return;
        QFETCH(bool, full);
        QFETCH(qlonglong, version);
        QFETCH(QString, dialogs);
        QCOMPARE(info->full, full);
        QCOMPARE(qlonglong(info->version), version);
        QStringList found;
        // Writes each dialog as one short text, such as "d1 early in sip:a@x". The remote part and
        // its blank are left out when there is none.
        for (const DialogEntry &entry : info->dialogs)
            found << QString::fromStdString(entry.id + " " + entry.state +
                                            (entry.incoming ? " in" : " out") +
                                            (entry.remote.empty() ? "" : " " + entry.remote));
        QCOMPARE(found.join('|'), dialogs);
    }

    // Documents applied one after the other; after each, the line's activity,
    // the caller while it rings, and "(ignored)" when the document was stale.
    void dialogTracker_data() {
        // The two lists run side by side, with one expected text for each document.
        QTest::addColumn<QByteArrayList>("documents");
        QTest::addColumn<QStringList>("expected");
        const char *alice = "sip:alice@example.com";
        // Written out by hand because dialogDoc puts an XML declaration in front; this one does
        // without.
        QTest::newRow("full without dialogs")
            << QByteArrayList{"<dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" "
                              "version=\"1\" "
                              "state=\"full\" entity=\"sip:bob@example.com\"/>"}
            << QStringList{"idle"};
        QTest::newRow("someone calls")
            << QByteArrayList{dialogDoc(1, "full", dialog("d1", "early", "recipient", alice))}
            << QStringList{"ringing sip:alice@example.com"};
        // Trying already counts as ringing for an incoming call, so the caller shows before the
        // phone reports early.
        QTest::newRow("incoming call still trying")
            << QByteArrayList{dialogDoc(1, "full", dialog("d1", "trying", "recipient", alice))}
            << QStringList{"ringing sip:alice@example.com"};
        QTest::newRow("in a call")
            << QByteArrayList{dialogDoc(1, "full", dialog("d1", "confirmed", "recipient", alice))}
            << QStringList{"busy"};
        // The same early state means busy when Bob is the one calling, and the other side is then
        // not shown as a caller.
        QTest::newRow("calling out")
            << QByteArrayList{dialogDoc(1, "full", dialog("d1", "early", "initiator", alice))}
            << QStringList{"busy"};
        QTest::newRow("a call outweighs a ringing one")
            << QByteArrayList{dialogDoc(1, "full",
                                        dialog("d1", "confirmed", "initiator") +
                                            dialog("d2", "early", "recipient", alice))}
            << QStringList{"busy"};
        QTest::newRow("terminated in a full document")
            << QByteArrayList{dialogDoc(1, "full", dialog("d1", "terminated", "recipient", alice))}
            << QStringList{"idle"};
        QTest::newRow("answered, then ended")
            << QByteArrayList{dialogDoc(1, "full", dialog("d1", "early", "recipient", alice)),
                              dialogDoc(2, "partial", dialog("d1", "confirmed", "recipient")),
                              dialogDoc(3, "partial", dialog("d1", "terminated", "recipient"))}
            << QStringList{"ringing sip:alice@example.com", "busy", "idle"};
        // A partial document changes only the dialogs it names. With d1 gone, the ringing d2 from
        // the first document decides again.
        QTest::newRow("partial update ends one of two")
            << QByteArrayList{dialogDoc(1, "full",
                                        dialog("d1", "confirmed", "initiator") +
                                            dialog("d2", "early", "recipient", alice)),
                              dialogDoc(2, "partial", dialog("d1", "terminated", "initiator"))}
            << QStringList{"busy", "ringing sip:alice@example.com"};
        // The third document says nothing of d1, so both its ringing and its caller must have been
        // kept from the first.
        QTest::newRow("partial update keeps the others")
            << QByteArrayList{dialogDoc(1, "full", dialog("d1", "early", "recipient", alice)),
                              dialogDoc(2, "partial", dialog("d2", "confirmed", "initiator")),
                              dialogDoc(3, "partial", dialog("d2", "terminated", "initiator"))}
            << QStringList{"ringing sip:alice@example.com", "busy",
                           "ringing sip:alice@example.com"};
        // A full document drops the dialogs it does not name: d1 disappears without ever being
        // reported as terminated.
        QTest::newRow("full document replaces")
            << QByteArrayList{dialogDoc(1, "full", dialog("d1", "confirmed", "initiator")),
                              dialogDoc(2, "full", dialog("d2", "early", "recipient", alice)),
                              dialogDoc(3, "full")}
            << QStringList{"busy", "ringing sip:alice@example.com", "idle"};
        // A version has to be higher than the last one applied. After 5, both 4 and a second 5
        // change nothing, although they would have given busy and idle; 6 is applied.
        QTest::newRow("older and repeated versions ignored")
            << QByteArrayList{dialogDoc(5, "full", dialog("d1", "early", "recipient", alice)),
                              dialogDoc(4, "full", dialog("d1", "confirmed", "recipient")),
                              dialogDoc(5, "full"),
                              dialogDoc(6, "partial", dialog("d1", "confirmed", "recipient"))}
            << QStringList{"ringing sip:alice@example.com",
                           "ringing sip:alice@example.com (ignored)",
                           "ringing sip:alice@example.com (ignored)", "busy"};
    }
    void dialogTracker() {
        QFETCH(QByteArrayList, documents);
        QFETCH(QStringList, expected);
        DialogTracker tracker;
        // Until the first document arrives the state is unknown, which is not the same as idle.
        QCOMPARE(activityName(tracker.activity()), QString("unknown"));
        QStringList seen;
        for (const QByteArray &document : documents) {
            const auto info = parseDialogInfo(document.toStdString());
            // Stops the test at a document that does not parse; without this the next line would
            // dereference an empty optional.
            QVERIFY2(info, document.constData());
            const bool applied = tracker.apply(*info);
            QString line = activityName(tracker.activity());
            // The caller is added whenever there is one, whatever the activity. A caller left over
            // after the call was answered would turn "busy" into a text that no row expects.
            if (!tracker.ringingCaller().empty())
                line += " " + QString::fromStdString(tracker.ringingCaller());
            if (!applied)
                line += " (ignored)";
            seen << line;
        }
        QCOMPARE(seen, expected);
    }

    // The sound server's devices as liblinphone lists them: sinks first,
    // each joined by the first source of the same description (a headset's
    // two halves), then the sources left over; twins stay apart.
    void devicePairs() {
        using torvi::SoundServer;
        SoundServer::Listing listing;
        listing.devices = {{"usb_speaker", "USB Headset", true},
                           {"twin_a", "Twin", true},
                           {"twin_b", "Twin", true},
                           {"laptop_mic", "Laptop", false},
                           {"usb_mic", "USB Headset", false},
                           {"twin_mic", "Twin", false}};
        // The only Twin source goes to twin_a, the first sink of that name, so twin_b remains an
        // output alone. The laptop microphone has no sink and comes last as an input. A joined
        // identity names the sink, a bar and then the source.
        std::vector<std::string> got;
        for (const auto &d : torvi::pairDevices(listing))
            got.push_back(d.identity + (d.input ? " in" : "") + (d.output ? " out" : "") + " " +
                          d.description);
        const std::vector<std::string> expected{
            "pulse:usb_speaker|usb_mic in out USB Headset", "pulse:twin_a|twin_mic in out Twin",
            "pulse:twin_b out Twin", "pulse:laptop_mic in Laptop"};
        QCOMPARE(got, expected);
        // A server without devices gives an empty list and not an error.
        QVERIFY(torvi::pairDevices({}).empty());
    }

    // The rows are shared with the test that sets the options through the C interface, so a row
    // added there has to hold both for the parser alone and for a real line.
    void accountOptionRules_data() { addAccountOptionRows(); }

    void accountOptionRules() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(bool, nullValue);
        QFETCH(int, expected);
        AccountOption option;
        option.number = -7;
        QCOMPARE(parseAccountOption(key.constData(), accountOptionValue(value, nullValue), &option),
                 expected);
        // The option is looked at only after success. Its key has to lead back to the name it was
        // parsed from, and its text has to be the value unchanged.
        if (expected == TORVI_RESULT_OK) {
            QCOMPARE(QByteArray(accountOptionName(option.key)), key);
            QCOMPARE(QByteArray::fromStdString(option.text), value);
        }
    }

    void accountOptionNumbers_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("number");
        QTest::newRow("expires") << QByteArray("expires") << QByteArray("3600") << 3600;
        QTest::newRow("keepalive") << QByteArray("keepalive") << QByteArray("2") << 2;
        QTest::newRow("ice on") << QByteArray("ice") << QByteArray("1") << 1;
        QTest::newRow("turn off") << QByteArray("turn") << QByteArray("0") << 0;
    }

    void accountOptionNumbers() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(int, number);
        AccountOption option;
        // None of the rows expects -7, so a parser that reported success without storing a number
        // would be caught.
        option.number = -7;
        QCOMPARE(parseAccountOption(key.constData(), value.constData(), &option), TORVI_RESULT_OK);
        QCOMPARE(option.number, number);
    }

    // There is nowhere to store a result either, so the key has to be refused before anything is
    // written through the last pointer.
    void accountOptionNullKey() {
        QCOMPARE(parseAccountOption(nullptr, "1", nullptr), TORVI_RESULT_UNKNOWN_OPTION);
    }
};

// This main sets up a QCoreApplication only, so the tests run without a display.
QTEST_GUILESS_MAIN(TestEngineParts)
#include "tst_engine_parts.moc"
