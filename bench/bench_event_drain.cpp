// Figures for the engine-event path:
//  1. one drain of 64 events through the binding and the service's apply,
//     with its one change notification (target: under 200 microseconds);
//  2. the CPU time of the service while the engine's queue stays empty: the
//     80 ms poll runs only while events wait (target: under 0.2 % of one core).
// Runs against the stand-in engine, so only our own code is measured.
// Usage: bench_event_drain [idle seconds, default 60]
#include "fake_engine_client.h"
#include "service_access.h"
#include "sip_service.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

FILE *devNull = nullptr;

// The service logs every event; the lines go to /dev/null so that the
// formatting and writing are measured but the terminal is not.
void discardToDevNull(QtMsgType, const QMessageLogContext &, const QString &message) {
    std::fputs(message.toLocal8Bit().constData(), devNull);
    std::fputc('\n', devNull);
}

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int idleSeconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    ThrowawayHome home;
    devNull = std::fopen("/dev/null", "w");
    qInstallMessageHandler(discardToDevNull);

    SipService service;
    if (!QCoro::waitFor(service.ensureEngine())) {
        std::fprintf(stderr, "engine did not start: %s\n", qPrintable(service.lastError()));
        return 1;
    }
    FakeEngine &fake = FakeEngine::get();
    SipAccount line;
    line.uid = QStringLiteral("1001");
    line.domain = QStringLiteral("pbx.example.com");
    line.user = QStringLiteral("1001");
    line.nativeId = 3;
    line.status = RegistrationStatus::registered;
    ServiceAccess::lines(service).accounts = {line};

    int notifications = 0;
    QObject::connect(&service, &SipService::changed, [&] { ++notifications; });

    // Drive the drains by hand for the timing; the timer comes back for the idle part.
    ServiceAccess::pollTimer(service)->stop();
    fake.pushEvent(EventType::incomingCall, 1, 0, 0, 3,
                   "\"Ayşe Yılmaz\" <sip:+905321112233@pbx.example.com>");
    service.drainEvents();

    const int rounds = 3000;
    std::vector<double> micros;
    micros.reserve(rounds);
    notifications = 0;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < 64; ++i) {
            if (i % 2)
                fake.pushEvent(EventType::callState, 1, CallState::early, 180, 0, "Ringing");
            else
                fake.pushEvent(EventType::registration, 3, EngineResult::registered, 200, 0, "OK");
        }
        QElapsedTimer t;
        t.start();
        service.drainEvents();
        micros.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    std::sort(micros.begin(), micros.end());
    double sum = 0;
    for (double m : micros)
        sum += m;
    std::printf("drain of 64 events (binding + apply + 1 notification), %d rounds:\n", rounds);
    std::printf("  mean %.1f us, median %.1f us, p99 %.1f us (target < 200 us)\n", sum / rounds,
                micros[rounds / 2], micros[size_t(rounds * 0.99)]);
    std::printf("  notifications: %d (expected %d)\n", notifications, rounds);

    // Idle: engine running, queue empty; the poll's first tick finds nothing
    // and it then waits for the engine's word.
    fake.reset();
    ServiceAccess::pollTimer(service)->start();
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(idleSeconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double cpu = processCpuSeconds() - cpuBefore;
    const double seconds = double(wall.elapsed()) / 1000.0;
    std::printf("idle over %.1f s: %.4f s CPU = %.4f %% of one core (target < 0.2 %%); poll %s\n",
                seconds, cpu, 100.0 * cpu / seconds,
                ServiceAccess::pollTimer(service)->isActive() ? "still running"
                                                              : "waiting for events");
    service.dispose();
    std::fclose(devNull);
    return 0;
}
