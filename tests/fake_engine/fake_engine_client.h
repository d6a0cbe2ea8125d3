#pragma once
// Test-side handle on the stand-in engine: looks up its control functions in
// the library that the binding loaded (the same file, found the same way).

#include "engine_codes.h"
#include "fake_engine.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <dlfcn.h>
#include <stdexcept>

class FakeEngine {
public:
    // Only valid once the binding has loaded the library.
    static FakeEngine &get() {
        // Built on the first call. If the constructor throws because the library is not loaded
        // yet, the object does not count as built and the next call tries again.
        static FakeEngine engine;
        return engine;
    }

    void reset() { fn.reset(); }
    void setResult(const char *exportName, int value) { fn.setResult(exportName, value); }
    void queueResult(const char *exportName, int value) { fn.queueResult(exportName, value); }
    void pushEvent(int type, int id, int state, int code, int accountId, const QByteArray &text) {
        // The size is passed along with the pointer, so a text can fill the event's field without
        // a NUL or have one inside.
        fn.pushEvent(type, id, state, code, accountId, text.constData(), int(text.size()));
    }
    void pushEvent(EventType type, int id, int state, int code, int accountId,
                   const QByteArray &text) {
        // The cast to int selects the overload above; the typed overloads only spare tests the
        // casts.
        pushEvent(int(type), id, state, code, accountId, text);
    }
    void pushEvent(EventType type, int id, CallState state, int code, int accountId,
                   const QByteArray &text) {
        pushEvent(int(type), id, int(state), code, accountId, text);
    }
    int queuedEvents() { return fn.queuedEvents(); }
    void setDevices(int kind, const TorviAudioDevice *devices, int count) {
        fn.setDevices(kind, devices, count);
    }
    void setDeviceIdentity(int index, const char *identity) {
        fn.setDeviceIdentity(index, identity);
    }
    void setCallRemote(int callId, const QByteArray &address, const QByteArray &displayName) {
        // Both texts are passed without a length, so they end at their first NUL.
        fn.setCallRemote(callId, address.constData(), displayName.constData());
    }
    void setCallQuality(int callId, const TorviCallQuality *quality) {
        fn.setCallQuality(callId, quality);
    }
    void setCodecs(const TorviCodec *codecs, int count) { fn.setCodecs(codecs, count); }
    void setEnumReturn(const char *exportName, int value) { fn.setEnumReturn(exportName, value); }
    void setVersion(const char *version) { fn.setVersion(version); }

    // Every recorded engine call, one "name(args)" line each, oldest first.
    QStringList calls() {
        // Asks for the length first, then fetches with one byte more for the NUL. Calls that
        // another thread records in between are cut off, as the buffer only holds the first length
        // bytes.
        const int length = fn.callLog(nullptr, 0);
        QByteArray buffer(length + 1, '\0');
        fn.callLog(buffer.data(), length + 1);
        return QString::fromUtf8(buffer.constData(), length).split('\n', Qt::SkipEmptyParts);
    }
    // The recorded calls of one export.
    QStringList callsOf(const QString &exportName) {
        // The anchor and the bracket make the whole name match: torvi_hangup does not also find
        // the lines of torvi_hangup_all.
        return calls().filter(QRegularExpression(QStringLiteral("^%1\\(").arg(exportName)));
    }

private:
    // The pointer types are taken from the declarations in fake_engine.h, so a changed signature
    // there shows up when this class is compiled. A new control function needs a member here and a
    // bind() line in the constructor.
    struct Functions {
        decltype(&fake_reset) reset;
        decltype(&fake_set_result) setResult;
        decltype(&fake_queue_result) queueResult;
        decltype(&fake_push_event) pushEvent;
        decltype(&fake_queued_events) queuedEvents;
        decltype(&fake_set_devices) setDevices;
        decltype(&fake_set_device_identity) setDeviceIdentity;
        decltype(&fake_set_call_remote) setCallRemote;
        decltype(&fake_set_call_quality) setCallQuality;
        decltype(&fake_set_codecs) setCodecs;
        decltype(&fake_set_enum_return) setEnumReturn;
        decltype(&fake_set_version) setVersion;
        decltype(&fake_call_log) callLog;
    };

    FakeEngine() {
        // RTLD_NOLOAD gives a handle only if the library is already in the process and never loads
        // it. That way the pointers reach the same state the binding's calls use. The handle is
        // not closed, which keeps the library loaded and the pointers valid.
        void *handle = dlopen("libtorvi_sip.so", RTLD_NOW | RTLD_NOLOAD);
        if (!handle)
            throw std::runtime_error("the stand-in engine is not loaded");
        bind(handle, fn.reset, "fake_reset");
        bind(handle, fn.setResult, "fake_set_result");
        bind(handle, fn.queueResult, "fake_queue_result");
        bind(handle, fn.pushEvent, "fake_push_event");
        bind(handle, fn.queuedEvents, "fake_queued_events");
        bind(handle, fn.setDevices, "fake_set_devices");
        bind(handle, fn.setDeviceIdentity, "fake_set_device_identity");
        bind(handle, fn.setCallRemote, "fake_set_call_remote");
        bind(handle, fn.setCallQuality, "fake_set_call_quality");
        bind(handle, fn.setCodecs, "fake_set_codecs");
        bind(handle, fn.setEnumReturn, "fake_set_enum_return");
        bind(handle, fn.setVersion, "fake_set_version");
        bind(handle, fn.callLog, "fake_call_log");
    }

    // F is deduced from the slot, so the untyped address from dlsym gets that member's type. The
    // name is not checked against the slot, so the two must be kept matching by hand.
    template <typename F> static void bind(void *handle, F &slot, const char *name) {
        slot = reinterpret_cast<F>(dlsym(handle, name));
        // Fails at once and names the missing function, instead of leaving a null pointer to be
        // called later in some test.
        if (!slot)
            throw std::runtime_error(std::string("stand-in engine lacks ") + name);
    }

    Functions fn{};
};
