// The two long lists of the window, on the real screens (offscreen):
// - the contacts page with 100,000 contacts in the phone book: opening it,
//   scrolling through it, each keystroke in its search field and the
//   clearing of the field, until the list is on screen (target: under 50 ms);
// - the history panel with 200 rows: from the press of the history button to
//   the first frame that shows the panel.
// Prints median and worst of each.
#include "l10n.h"
#include "navigation.h"
#include "qml_singletons.h"
#include "service_access.h"
#include "sip_service.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kContacts = 100'000;

QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Waits for the next frame the window puts on screen; false after 2 s.
bool nextFrame(QQuickWindow &window) {
    bool swapped = false;
    const QMetaObject::Connection c =
        QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    window.update();
    QElapsedTimer limit;
    limit.start();
    while (!swapped && limit.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(c);
    return swapped;
}

// Waits until done() holds, then for the frame that shows it; the time taken
// since timer started, in ms, or -1 when it never held.
// The time until done() first held, of the last call.
double lastArrival = 0;
double untilShown(QQuickWindow &window, const QElapsedTimer &timer,
                  const std::function<bool()> &done) {
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 5000)
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    lastArrival = double(timer.nsecsElapsed()) / 1e6;
    if (!nextFrame(window))
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Figures {
    double median = 0;
    double worst = 0;
};
Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ThrowawayHome home;
    QGuiApplication app(argc, argv);

    LocaleController locale;
    SipService service;
    QCoro::waitFor(service.ensureEngine());
    QCoro::waitFor(service.openHistory());
    QString csv = QStringLiteral("isim,numara,not\n");
    for (int i = 0; i < kContacts; ++i)
        csv += QStringLiteral("Kişi %1,+90532%2,not %1\n")
                   .arg(i, 6, 10, QLatin1Char('0'))
                   .arg(i, 7, 10, QLatin1Char('0'));
    const int imported = QCoro::waitFor(service.importContactsCsv(csv)).stored;
    for (int i = 0; i < 200; ++i) {
        CallLogEntry row;
        row.number = QStringLiteral("100%1").arg(i);
        row.remote = QStringLiteral("<sip:100%1@pbx>").arg(i);
        row.incoming = i % 2 == 0;
        row.answered = i % 3 != 0;
        row.startedAt = QDateTime::currentDateTime().addSecs(-600 * i);
        row.durationSec = row.answered ? i : 0;
        QCoro::waitFor(service.callLog.insert(row));
    }
    QCoro::waitFor(service.refreshHistory());

    // The phone book's own search, without the screens, for comparison.
    std::vector<double> searching;
    for (const QString &query : {QStringLiteral("k"), QStringLiteral("kişi 01"),
                                 QStringLiteral("0532"), QStringLiteral("zz")}) {
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(service.callLog.contacts(query));
        searching.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    QQmlApplicationEngine engine;
    provideQmlSingletons(engine, service, locale);
    engine.load(QUrl(QStringLiteral("qrc:/Torvi/Main.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    window->resize(460, 780);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    QTest::qWait(500); // the home screen's own loads
    SipAccount line;
    line.uid = QStringLiteral("1001");
    line.user = QStringLiteral("1001");
    line.domain = QStringLiteral("pbx.example.com");
    line.status = RegistrationStatus::registered;
    edit(service).accounts = {line};
    emit service.changed();
    auto *nav = window->findChild<Navigation *>(QStringLiteral("navigation"));
    if (!nav || service.history().size() != 200)
        return 1;
    QTest::qWait(100);

    // Opening the contacts page: the page and its full list on screen.
    std::vector<double> opening;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        nav->goTo(Page::Contacts);
        opening.push_back(untilShown(*window, timer, [&] {
            QQuickItem *row = findItem(window->contentItem(), QStringLiteral("contactRow_0"));
            return row && service.contacts().size() == kContacts;
        }));
        nav->goTo(Page::Dialer);
        QTest::qWait(50);
    }
    // Every opening read the book again; those reads are done before the
    // page is used (a job queued behind them comes back after them).
    QCoro::waitFor(service.callLog.missedCount(0));
    QTest::qWait(500);
    nav->goTo(Page::Contacts);
    QTest::qWait(300);

    // Scrolling: 40 steps of about three screens each, one frame per step.
    auto *list = findItem(window->contentItem(), QStringLiteral("contactsList"));
    if (!list)
        return 1;
    std::vector<double> scrolling;
    double jumpMs = 0;
    for (int i = 1; i <= 40; ++i) {
        QElapsedTimer timer;
        timer.start();
        list->setProperty("contentY", i * 14'000.0);
        if (!nextFrame(*window))
            return 1;
        scrolling.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    {
        QElapsedTimer timer;
        timer.start();
        // Where the scroll bar dragged to its top puts the view.
        list->setProperty("contentY", list->property("originY").toReal());
        nextFrame(*window);
        jumpMs = double(timer.nsecsElapsed()) / 1e6;
    }
    const qsizetype rowsAlive =
        list->property("contentItem").value<QQuickItem *>()->childItems().size();

    // Typing in the search: each keystroke until its result is on screen.
    QQuickItem *search = findItem(window->contentItem(), QStringLiteral("contactsSearch"));
    if (!search)
        return 1;
    search->forceActiveFocus();
    const QString typed = QStringLiteral("kişi 0012");
    std::vector<double> keystrokes;
    std::vector<double> arrivals;
    std::vector<double> clearing;
    auto key = [&](const std::function<void()> &press) {
        QList<Contact> before = service.contacts();
        QElapsedTimer timer;
        timer.start();
        press();
        const double ms = untilShown(
            *window, timer, [&] { return service.contacts().constData() != before.constData(); });
        if (ms >= 0) {
            keystrokes.push_back(ms);
            if (qEnvironmentVariableIsSet("BENCH_KEYS"))
                std::printf("key %.1f ms -> %lld rows\n", ms, qlonglong(service.contacts().size()));
            arrivals.push_back(lastArrival);
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (const QChar c : typed)
            key([&] {
                QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
            });
        for (qsizetype i = 0; i < 3; ++i)
            key([&] { QTest::keyClick(window, Qt::Key_Backspace); });
        // The whole field at once, back to the whole book.
        const std::size_t typedKeys = keystrokes.size();
        key([&] {
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(window, Qt::Key_Delete);
        });
        if (keystrokes.size() > typedKeys) {
            clearing.push_back(keystrokes.back());
            keystrokes.pop_back();
            arrivals.pop_back();
        }
        if (service.contacts().size() != kContacts)
            return 1;
    }
    nav->goTo(Page::Dialer);
    QTest::qWait(100);

    // Opening the history panel with 200 rows.
    std::vector<double> panel;
    QQuickItem *button = findItem(window->contentItem(), QStringLiteral("historyButton"));
    if (!button)
        return 1;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        nav->goTo(Page::History);
        panel.push_back(untilShown(*window, timer, [&] {
            return findItem(window->contentItem(), QStringLiteral("historyRow_0")) != nullptr;
        }));
        nav->goTo(Page::History);
        QTest::qWait(50);
    }

    const Figures open = figures(opening);
    const Figures scroll = figures(scrolling);
    const Figures keys = figures(keystrokes);
    const Figures history = figures(panel);
    const Figures arrived = figures(arrivals);
    const Figures database = figures(searching);
    std::printf("bench_ui_lists: %d contacts, %lld history rows\n", imported,
                qlonglong(service.history().size()));
    std::printf("  contacts page open to its first full frame: median %.1f ms, worst %.1f ms\n",
                open.median, open.worst);
    std::printf("  contacts list scroll step (about 200 rows) to its frame: median %.1f ms, worst "
                "%.1f ms\n",
                scroll.median, scroll.worst);
    std::printf("  jump from the end back to the top: %.1f ms, %lld row items alive after it\n",
                jumpMs, qlonglong(rowsAlive));
    std::printf("  contacts search keystroke to updated list on screen (%zu keys): median %.1f ms, "
                "worst %.1f ms (target: under 50 ms)\n",
                keystrokes.size(), keys.median, keys.worst);
    std::printf("    of which until the filtered list reached the model: median %.1f ms, worst "
                "%.1f ms\n",
                arrived.median, arrived.worst);
    const Figures cleared = figures(clearing);
    std::printf("  clearing the search to the whole book on screen (%zu times): median %.1f ms, "
                "worst %.1f ms (target: under 50 ms)\n",
                clearing.size(), cleared.median, cleared.worst);
    std::printf("    the phone-book search alone (4 queries): median %.1f ms, worst %.1f ms\n",
                database.median, database.worst);
    std::printf("  history panel open to its first frame with 200 rows: median %.1f ms, worst "
                "%.1f ms (target: under 30 ms)\n",
                history.median, history.worst);
    return 0;
}
