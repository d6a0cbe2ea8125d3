#pragma once
// Control functions of the scriptable stand-in engine. The stand-in exports
// the 31 engine functions plus these; tests reach them through FakeEngine,
// which looks them up in the already-loaded library.

#include "torvi_sip.h"

#ifdef __cplusplus
extern "C" {
#endif

// Forgets every recorded call, queued event, scripted result and list.
TORVI_API void fake_reset(void);
// The result an export returns from now on (default 0; torvi_has_tls 1).
TORVI_API void fake_set_result(const char *exportName, int32_t value);
// A one-shot result that the export returns before falling back to the
// sticky one; several queue up in order.
TORVI_API void fake_queue_result(const char *exportName, int32_t value);
// Queues an event. textLength bytes of text are copied (at most 256), so a
// text without a terminating NUL can be queued.
TORVI_API void fake_push_event(int32_t type, int32_t id, int32_t state, int32_t code,
                               int32_t accountId, const char *text, int32_t textLength);
TORVI_API int32_t fake_queued_events(void);
// Lists served by the enumerations. kind 0: audio devices, 1: ring devices.
TORVI_API void fake_set_devices(int32_t kind, const TorviAudioDevice *devices, int32_t count);
// The identity torvi_audio_device_identity gives for an index (none: -2).
TORVI_API void fake_set_device_identity(int32_t index, const char *identity);
// What torvi_call_remote gives for a call (none: -2, unknown call).
TORVI_API void fake_set_call_remote(int32_t callId, const char *address, const char *displayName);
// What torvi_call_quality gives for a call; null forgets it (then -2).
TORVI_API void fake_set_call_quality(int32_t callId, const TorviCallQuality *quality);
TORVI_API void fake_set_codecs(const TorviCodec *codecs, int32_t count);
// Overrides what an enumeration returns (-1000: the real count).
TORVI_API void fake_set_enum_return(const char *exportName, int32_t value);
TORVI_API void fake_set_version(const char *version);
// The recorded calls, one line each: name(arg,arg,...) with texts quoted.
// Writes at most size bytes including the NUL; returns the full length.
TORVI_API int32_t fake_call_log(char *buffer, int32_t size);

#ifdef __cplusplus
}
#endif
