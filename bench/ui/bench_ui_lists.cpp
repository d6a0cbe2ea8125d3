// The two long lists of the window, on the real screens (offscreen), with
// 100,000 contacts in the phone book and 10,000 calls in the history:
// - the contacts page: opening it, scrolling through it, each keystroke in
//   its search field and the clearing of the field, until the list is on
//   screen (target: under 50 ms), and how often the list was rebuilt when the
//   page's reload of the book brought nothing new;
// - the history panel with its 200 newest rows: from the press of the history
//   button to the first frame that shows the panel, 20 times in the wide
//   layout (the window widens by the panel) and 20 times in the narrow one
//   (a window the desktop keeps at 360 x 520: the panel under the dialer)
//   (target: under 30 ms); then each keystroke in its search field and the
//   clearing of the field, until the database's answer is on screen (target:
//   under 50 ms).
// Prints median and worst of each.
#include "contacts_model.h"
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
constexpr int kCalls = 10'000;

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
    // Every other call with a contact of the book, the rest with extensions.
    {
        std::vector<QCoro::Task<qint64>> inserting;
        inserting.reserve(kCalls);
        for (int i = 0; i < kCalls; ++i) {
            CallLogEntry row;
            row.number =
                i % 2 == 0
                    ? QStringLiteral("+90532%1").arg((i * 7) % kContacts, 7, 10, QLatin1Char('0'))
                    : QStringLiteral("100%1").arg(i);
            row.remote = QStringLiteral("<sip:%1@pbx>").arg(row.number);
            row.incoming = i % 2 == 0;
            row.answered = i % 3 != 0;
            row.startedAt = QDateTime::currentDateTime().addSecs(-600 * i);
            row.durationSec = row.answered ? i % 600 : 0;
            inserting.push_back(ServiceAccess::callLog(service).insert(row));
        }
        for (QCoro::Task<qint64> &task : inserting)
            QCoro::waitFor(std::move(task));
    }
    QCoro::waitFor(service.refreshHistory());

    // The phone book's own search, without the screens, for comparison.
    std::vector<double> searching;
    for (const QString &query : {QStringLiteral("k"), QStringLiteral("kişi 01"),
                                 QStringLiteral("0532"), QStringLiteral("zz")}) {
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(ServiceAccess::callLog(service).contacts(query));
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
    ServiceAccess::lines(service).accounts = {line};
    emit service.changed();
    auto *nav = window->findChild<Navigation *>(QStringLiteral("navigation"));
    auto *contactsModel =
        engine.singletonInstance<ContactsModel *>(qmlTypeId("Torvi", 1, 0, "Contacts"));
    if (!nav || !contactsModel || service.history().size() != 200)
        return 1;
    QTest::qWait(100);

    // Opening the contacts page: the page and its full list on screen. Each
    // opening reads the book again; when that brings nothing new the list
    // stays as it is.
    std::vector<double> opening;
    const int resetsBeforeOpening = contactsModel->resetCount();
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        nav->goTo(Page::Contacts);
        opening.push_back(untilShown(*window, timer, [&] {
            QQuickItem *row = findItem(window->contentItem(), QStringLiteral("contactRow_0"));
            return row && service.contacts().size() == kContacts;
        }));
        // The page stays until its reload of the book is back (a job queued
        // behind the read comes back after it, the book is then made ready
        // on a worker).
        QCoro::waitFor(ServiceAccess::callLog(service).missedCount(0));
        QTest::qWait(400);
        nav->goTo(Page::Dialer);
        QTest::qWait(50);
    }
    const int openingResets = contactsModel->resetCount() - resetsBeforeOpening;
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

    // Opening the history panel with 200 rows, from the press of the button
    // to the frame that shows its rows: wide, where the window widens by the
    // panel and shows it beside the page; narrow, in a window that the
    // desktop keeps at its size, where it shows under the dialer.
    QQuickItem *button = findItem(window->contentItem(), QStringLiteral("historyButton"));
    if (!button)
        return 1;
    auto rowsShown = [&] {
        QQuickItem *row = findItem(window->contentItem(), QStringLiteral("historyRow_0"));
        QQuickItem *list = findItem(window->contentItem(), QStringLiteral("historyList"));
        return row && list && list->property("count").toInt() == 200;
    };
    auto openHistory = [&](int wideWidth) {
        std::vector<double> ms;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer timer;
            timer.start();
            nav->goTo(Page::History);
            ms.push_back(untilShown(*window, timer, [&] {
                return rowsShown() && (wideWidth == 0 || window->width() == wideWidth);
            }));
            nav->goTo(Page::History);
            QTest::qWait(100);
        }
        return ms;
    };
    window->resize(460, 780);
    QTest::qWait(200);
    const std::vector<double> panelWide = openHistory(740);
    window->resize(360, 520);
    nav->setWindow(nullptr); // the desktop keeps the window's size
    QTest::qWait(200);
    const std::vector<double> panelNarrow = openHistory(0);
    nav->setWindow(window);
    window->resize(460, 780);
    QTest::qWait(200);

    // The history panel's search over 10,000 calls: each keystroke until the
    // database's answer is on screen, then the clearing of the field.
    nav->goTo(Page::History);
    QElapsedTimer settling;
    settling.start();
    if (untilShown(*window, settling, rowsShown) < 0)
        return 1;
    QTest::qWait(200);
    QQuickItem *historySearch = findItem(window->contentItem(), QStringLiteral("historySearch"));
    if (!historySearch)
        return 1;
    historySearch->forceActiveFocus();
    std::vector<double> historyKeys;
    std::vector<double> historyClearing;
    auto historyKey = [&](const std::function<void()> &press, std::vector<double> &into) {
        const QString before = historySearch->property("text").toString().trimmed();
        const QList<CallLogEntry> rowsBefore = service.history();
        QElapsedTimer timer;
        timer.start();
        press();
        // A key that leaves the trimmed text as it was asks nothing.
        const bool asks = historySearch->property("text").toString().trimmed() != before;
        const double ms = untilShown(*window, timer, [&] {
            return !asks || service.history().constData() != rowsBefore.constData();
        });
        if (ms >= 0)
            into.push_back(ms);
    };
    const QString historyTyped = QStringLiteral("kişi 0001");
    for (int round = 0; round < 3; ++round) {
        for (const QChar c : historyTyped)
            historyKey(
                [&] {
                    QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c),
                                        Qt::NoModifier);
                },
                historyKeys);
        for (int i = 0; i < 3; ++i)
            historyKey([&] { QTest::keyClick(window, Qt::Key_Backspace); }, historyKeys);
        historyKey(
            [&] {
                QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(window, Qt::Key_Delete);
            },
            historyClearing);
        if (service.history().size() != 200)
            return 1;
    }
    nav->goTo(Page::History);
    QTest::qWait(100);

    const Figures open = figures(opening);
    const Figures scroll = figures(scrolling);
    const Figures keys = figures(keystrokes);
    const Figures historyWide = figures(panelWide);
    const Figures historyNarrow = figures(panelNarrow);
    const Figures historySearching = figures(historyKeys);
    const Figures historyCleared = figures(historyClearing);
    const Figures arrived = figures(arrivals);
    const Figures database = figures(searching);
    std::printf("bench_ui_lists: %d contacts, %d calls in the history (%lld newest shown)\n",
                imported, kCalls, qlonglong(service.history().size()));
    std::printf("  contacts page open to its first full frame: median %.1f ms, worst %.1f ms\n",
                open.median, open.worst);
    std::printf("    list rebuilds caused by the 10 openings' reloads of an unchanged book: %d\n",
                openingResets);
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
    std::printf("  history panel open to its first frame with 200 rows, wide (the window widens): "
                "median %.1f ms, worst %.1f ms (target: under 30 ms)\n",
                historyWide.median, historyWide.worst);
    std::printf("  history panel open to its first frame with 200 rows, narrow (360 x 520, under "
                "the dialer): median %.1f ms, worst %.1f ms (target: under 30 ms)\n",
                historyNarrow.median, historyNarrow.worst);
    std::printf("  history search keystroke to the database's answer on screen (%zu keys): median "
                "%.1f ms, worst %.1f ms (target: under 50 ms)\n",
                historyKeys.size(), historySearching.median, historySearching.worst);
    std::printf("  clearing the history search to the 200 newest rows on screen (%zu times): "
                "median %.1f ms, worst %.1f ms (target: under 50 ms)\n",
                historyClearing.size(), historyCleared.median, historyCleared.worst);
    return 0;
}
