#pragma once
// Recording the call in focus to a WAV file written by the engine
// (sip_service_recording.cpp).

#include <QString>

// Creates the folder and those above it; true when it is there.
bool makeRecordingFolder(const QString &folder);
