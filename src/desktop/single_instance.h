#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// One phone per user session. The first start claims the session's place
// for the program (on Linux the well-known name io.halvora.torvi on the
// session bus, where it answers org.freedesktop.Application; on Windows a
// session-wide mutex); a later start hands its link or its wish to see the
// window to that phone and ends, so the same lines are never registered
// twice.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        // This process is the phone: later starts' requests arrive here.
        first,
        // The running phone took the request: this start ends with 0.
        handedOver,
        // A phone holds the place but did not answer: this start ends with
        // an error instead of becoming a second phone.
        notAnswering,
        // Nothing to claim with (no session bus): the caller falls back to
        // the click-to-call port to find a running phone.
        unavailable,
    };

    static constexpr auto busName = "io.halvora.torvi";
    static constexpr auto objectPath = "/io/halvora/torvi";

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // dialTarget: what this start was asked to dial; show: whether it was
    // asked to show the window (false for "--minimized" without a target:
    // the running phone is then left as it is).
    QCoro::Task<Claim> claim(std::optional<QString> dialTarget, bool show);

    // Requests of later starts that arrived before the program was ready are
    // kept; from this call on they are delivered, the kept ones first.
    void startDelivering();

    // Called on this object's thread by the platform's part for each request
    // of a later start: a target to dial, or none to show the window.
    void received(std::optional<QString> dialTarget);

signals:
    void dialRequested(const QString &target);
    void showRequested();

private:
    void deliver(const std::optional<QString> &dialTarget);

    QList<std::optional<QString>> kept;
    bool delivering = false;
    struct Platform;
    Platform *platform = nullptr;
};
