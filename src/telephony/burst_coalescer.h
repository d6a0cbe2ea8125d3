#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Turns a burst of notes into one: `settled` follows the last note of a burst
// once quietMs pass without another, and at the latest longestMs after its
// first note, so that an endless stream still settles now and then.
class BurstCoalescer : public QObject {
    Q_OBJECT

public:
    explicit BurstCoalescer(int quietMs, int longestMs, QObject *parent = nullptr);

    void note();
    bool pending() const { return quiet.isActive(); }

signals:
    void settled();

private:
    void settle();

    const int quietMs;
    const int longestMs;
    QTimer quiet;
    QElapsedTimer burst;
};
