/*
 * Each note pushes a single-shot timer back, though never beyond longestMs after the burst's first
 * note.
 */
#include "burst_coalescer.h"

#include <algorithm>

BurstCoalescer::BurstCoalescer(int quietMs, int longestMs, QObject *parent)
    : QObject(parent), quietMs(quietMs), longestMs(longestMs) {
    quiet.setSingleShot(true);
    connect(&quiet, &QTimer::timeout, this, &BurstCoalescer::settle);
}

void BurstCoalescer::note() {
    if (!quiet.isActive())
        burst.start();
    const qint64 left = longestMs - burst.elapsed();
    if (left <= 0) {
        settle();
        return;
    }
    // With quietMs 200 and longestMs 1000, a note 900 ms in waits 100.
    quiet.start(int(std::min<qint64>(quietMs, left)));
}

void BurstCoalescer::settle() {
    quiet.stop();
    emit settled();
}
