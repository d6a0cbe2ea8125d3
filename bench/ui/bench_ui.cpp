// UI-thread cost of one change notification of the telephony service while a
// call runs, with 10,000 contacts and 200 history rows loaded and the real
// window on screen (offscreen): the emit (every binding of the home screen
// and the call panel) plus the event processing and drawing it causes.
// Prints the median and the worst of 60 ticks, and how often the two list
// models were rebuilt meanwhile (the ticker must not rebuild them).
#include "contacts_model.h"
#include "history_panel_model.h"
#include "l10n.h"
#include "qml_singletons.h"
#include "service_access.h"
#include "sip_service.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ThrowawayHome home;
    QGuiApplication app(argc, argv);
    const int ticks = 60;

    LocaleController locale;
    SipService service;
    QCoro::waitFor(service.ensureEngine());
    QQmlApplicationEngine engine;
    provideQmlSingletons(engine, service, locale);
    engine.load(QUrl(QStringLiteral("qrc:/Torvi/Main.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    QTest::qWait(300); // the home screen's own loads

    ContactsModel contacts(service);
    HistoryPanelModel history(service, locale);
    for (int i = 0; i < 10'000; ++i) {
        Contact contact;
        contact.id = i + 1;
        contact.name = QStringLiteral("Kişi %1").arg(i, 5, 10, QLatin1Char('0'));
        contact.number = QStringLiteral("+90532%1").arg(i, 7, 10, QLatin1Char('0'));
        ServiceAccess::history(service).contacts.append(contact);
        ServiceAccess::history(service).contactNames.insert(Contact::normalize(contact.number),
                                                            contact.name);
    }
    for (int i = 0; i < 200; ++i) {
        CallLogEntry row;
        row.id = i + 1;
        row.number = QStringLiteral("100%1").arg(i);
        row.remote = QStringLiteral("<sip:100%1@pbx>").arg(i);
        row.startedAt = QDateTime::currentDateTime().addSecs(-60 * i);
        row.durationSec = i;
        ServiceAccess::history(service).history.append(row);
    }
    SipAccount line;
    line.uid = QStringLiteral("1001");
    line.user = QStringLiteral("1001");
    line.domain = QStringLiteral("pbx.example.com");
    line.status = RegistrationStatus::registered;
    ServiceAccess::lines(service).accounts = {line};
    ActiveCall call;
    call.id = 1;
    call.state = CallState::confirmed;
    call.remote = QStringLiteral("<sip:+905320000042@pbx>");
    call.connectedAt = QDateTime::currentDateTime();
    ServiceAccess::calls(service).calls = {call};
    ServiceAccess::calls(service).activeCallId = 1;
    emit service.changed(); // the lists arrive: one rebuild each
    QTest::qWait(100);
    const int contactResets = contacts.resetCount();
    const int historyResets = history.resetCount();

    std::vector<double> ms;
    for (int i = 0; i < ticks; ++i) {
        QElapsedTimer timer;
        timer.start();
        emit service.changed(); // what the one-second ticker does
        QCoreApplication::processEvents();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        QTest::qWait(20);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("bench_ui: change notification during a call, 10000 contacts, 200 history rows, "
                "%d ticks\n",
                ticks);
    std::printf("  median %.3f ms, worst %.3f ms (target: worst under 4 ms)\n", ms[ms.size() / 2],
                ms.back());
    std::printf("  list rebuilds during the ticks: contacts %d, history %d\n",
                contacts.resetCount() - contactResets, history.resetCount() - historyResets);
    return 0;
}
