/*
 * torvi_sip: the calling interface of the Halvora Torvi telephony engine.
 *
 * The program drives the engine through the 31 functions below and learns what
 * happens on the network only by polling the event queue (torvi_poll_event);
 * the engine never calls back. Every function returns promptly: registration,
 * calls, transfers and playback are only started, and their outcome arrives
 * later as events.
 *
 * Conventions:
 *  - every integer parameter and result is a signed 32-bit integer;
 *  - text is NUL-terminated UTF-8, owned by the caller for the duration of the
 *    call only (the engine copies what it keeps);
 *  - record buffers (event, device list, codec list) are allocated zero-filled
 *    by the caller, filled by the engine and freed by the caller;
 *  - the only pointer the engine hands out is the text of torvi_version, which
 *    stays valid for the life of the process and is never freed by the caller;
 *  - records are little-endian with 4-byte aligned fields and no padding.
 *
 * This header compiles as C11 and as C++.
 */
#ifndef TORVI_SIP_H
#define TORVI_SIP_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(TORVI_SIP_BUILDING)
#define TORVI_API __declspec(dllexport)
#else
#define TORVI_API __declspec(dllimport)
#endif
#else
#define TORVI_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define TORVI_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
extern "C" {
#else
#define TORVI_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Event types carried in TorviEvent.type. */
#define TORVI_EVENT_REGISTRATION 1
#define TORVI_EVENT_CALL_STATE 2
#define TORVI_EVENT_INCOMING_CALL 3
#define TORVI_EVENT_TRANSFER 4
#define TORVI_EVENT_HOLD 5
#define TORVI_EVENT_REFERRED_CALL 6
#define TORVI_EVENT_RECORDING 7
#define TORVI_EVENT_DEVICES 8
#define TORVI_EVENT_VOICEMAIL 9
#define TORVI_EVENT_LINE_STATUS 10
#define TORVI_EVENT_ANSWER_ASKED 11

/* What a watched line is doing, in TorviEvent.state for
 * TORVI_EVENT_LINE_STATUS. */
#define TORVI_LINE_UNKNOWN 0 /* not known (yet), or the server stopped telling */
#define TORVI_LINE_IDLE 1
#define TORVI_LINE_RINGING 2 /* someone calls it */
#define TORVI_LINE_BUSY 3    /* on a call, or calling out */

/* Bits of TorviEvent.state for TORVI_EVENT_DEVICES: which device in use was
 * removed (calls and the ring tone went on with the system default). */
#define TORVI_DEVICES_CAPTURE_GONE 1
#define TORVI_DEVICES_PLAYBACK_GONE 2
#define TORVI_DEVICES_RING_GONE 4

/* Outcomes carried in TorviEvent.state for TORVI_EVENT_TRANSFER. */
#define TORVI_TRANSFER_FAILED 0  /* accepted, but the target was not reached */
#define TORVI_TRANSFER_DONE 1    /* the other party talks to the target now */
#define TORVI_TRANSFER_REFUSED 2 /* the other party refused to transfer */

/* Outcomes carried in TorviEvent.state for TORVI_EVENT_RECORDING (id: the
 * recorded call; text: the file). Samples reach the file as the call goes;
 * this event comes once a recording is stopped and its file complete, or as
 * soon as the disk refuses samples. */
#define TORVI_RECORDING_FAILED                                                                     \
    0                           /* code: the write error, -(TORVI_RESULT_WRITE_ERROR_BASE + n);    \
                                   the file keeps what was written before */
#define TORVI_RECORDING_SAVED 1 /* the file holds the whole recording and is closed */

/* Registration states carried in TorviEvent.state for
 * TORVI_EVENT_REGISTRATION. */
#define TORVI_REGISTRATION_NOT_REGISTERED 0
#define TORVI_REGISTRATION_REGISTERED 1

/* Call states carried in TorviEvent.state for TORVI_EVENT_CALL_STATE (and
 * TORVI_CALL_STATE_INCOMING for TORVI_EVENT_INCOMING_CALL). */
#define TORVI_CALL_STATE_NULL 0
#define TORVI_CALL_STATE_CALLING 1
#define TORVI_CALL_STATE_INCOMING 2
#define TORVI_CALL_STATE_EARLY 3
#define TORVI_CALL_STATE_CONNECTING 4
#define TORVI_CALL_STATE_CONFIRMED 5
#define TORVI_CALL_STATE_DISCONNECTED 6

/* Results of the functions that return a status. 0 is success and -1 means,
 * for every function, that the engine is not running; the other negative
 * codes say why a function did nothing, and one value may mean different
 * things to different functions, so each group names the functions it
 * belongs to. */
#define TORVI_RESULT_OK 0
#define TORVI_RESULT_NOT_RUNNING (-1)

/* The call functions (answer, hang up, mute, hold, DTMF, transfers). */
#define TORVI_RESULT_UNKNOWN_CALL (-2)     /* no call with that id */
#define TORVI_RESULT_WRONG_CALL_STATE (-3) /* the call is in no state for it */

/* The longest texts (in bytes of UTF-8) the engine takes. A text over its
 * limit is refused at once, before the SIP stack parses it:
 * torvi_account_add answers TORVI_RESULT_BAD_ACCOUNT, torvi_make_call and
 * torvi_watch_line TORVI_RESULT_BAD_TARGET. */
#define TORVI_MAX_DOMAIN_LENGTH 253 /* a DNS name's longest; with ":port" or "[v6]" */
#define TORVI_MAX_USER_LENGTH 256
#define TORVI_MAX_PASSWORD_LENGTH 1024
#define TORVI_MAX_DISPLAY_NAME_LENGTH 512
#define TORVI_MAX_TARGET_LENGTH 512 /* a number or a SIP address */

/* torvi_account_add. */
#define TORVI_RESULT_BAD_ACCOUNT                                                                   \
    (-2)                             /* domain or user empty, not an address, or a field too long */
#define TORVI_RESULT_BAD_OPTION (-3) /* unknown transport or SRTP mode */
#define TORVI_RESULT_NO_TLS (-4)     /* TLS asked for and not available */
#define TORVI_RESULT_ACCOUNT_REFUSED (-5) /* the SIP stack refused the account */

/* torvi_account_remove and torvi_make_call. */
#define TORVI_RESULT_UNKNOWN_ACCOUNT (-2) /* no account with that id */

/* torvi_make_call. */
#define TORVI_RESULT_BAD_TARGET (-3)  /* empty, not an address, or too long */
#define TORVI_RESULT_CALL_FAILED (-4) /* the SIP stack could not place the call */

/* torvi_send_dtmf. */
#define TORVI_RESULT_BAD_DIGITS (-3) /* empty, or not 0-9 * # A-D */
#define TORVI_RESULT_NO_MEDIA (-4)   /* the call carries no audio yet */

/* torvi_ring_start and torvi_play_sound. */
#define TORVI_RESULT_UNREADABLE_FILE (-2) /* the file cannot be read */
#define TORVI_RESULT_CANNOT_PLAY (-3)     /* the file or the device cannot be played */

/* torvi_set_audio_devices, torvi_set_ring_device and torvi_set_codec_priority. */
#define TORVI_RESULT_UNKNOWN_DEVICE (-2)    /* capture (or ring) index not a device of that kind */
#define TORVI_RESULT_UNKNOWN_PLAYBACK (-3)  /* playback index not a playback device */
#define TORVI_RESULT_NO_DEFAULT_DEVICE (-4) /* no system default device to fall back on */
#define TORVI_RESULT_UNKNOWN_CODEC (-2)     /* no codec with that id */

/* torvi_unwatch_line. */
#define TORVI_RESULT_UNKNOWN_WATCH (-2) /* no watch with that id */

/* torvi_transfer, torvi_transfer_replace (besides the call results above). */
#define TORVI_RESULT_BAD_TRANSFER_TARGET (-4) /* empty or not an address */
#define TORVI_RESULT_TRANSFER_REFUSED (-5)    /* the SIP stack refused to send the REFER */

/* torvi_conference. */
#define TORVI_RESULT_CALL_NOT_ACTIVE (-2) /* a call is unknown or not connected */
#define TORVI_RESULT_SAME_CALL (-3)       /* both ids name the same call */
#define TORVI_RESULT_CALL_UPDATING (-4)   /* a hold or resume is still under way */
#define TORVI_RESULT_NOT_JOINED (-5)      /* the SIP stack did not join the calls */
#define TORVI_RESULT_SAME_PARTY (-6)      /* both calls go to the same address */

/* torvi_record_start. */
#define TORVI_RESULT_RECORDING_RUNNING (-2)  /* a recording is already running */
#define TORVI_RESULT_CALL_NOT_CONNECTED (-3) /* the call is unknown or not connected */
#define TORVI_RESULT_UNUSABLE_PATH (-4)      /* not an absolute path to a file we may write */
#define TORVI_RESULT_NO_RECORD_FILE (-5)     /* the call was set up without a record file */
/* Writing failed with the platform's error code n: -(TORVI_RESULT_WRITE_ERROR_BASE + n). */
#define TORVI_RESULT_WRITE_ERROR_BASE 120000

/* Non-zero results of torvi_init: the step of the start-up that failed. */
#define TORVI_INIT_NO_FOLDER 3 /* no private folder could be made */
#define TORVI_INIT_NO_CONFIG 4 /* the SIP stack's configuration was refused */
#define TORVI_INIT_NO_CORE 5   /* the SIP stack could not be created */
#define TORVI_INIT_NO_START 6  /* the SIP stack did not start */

#define TORVI_EVENT_TEXT_SIZE 256
#define TORVI_DEVICE_NAME_SIZE 128
#define TORVI_CODEC_ID_SIZE 64

/* One queued engine event (276 bytes).
 *  type 1 (registration): id = account id, state 1 = registered, code = SIP
 *         status, text = reason phrase;
 *  type 2 (call state):   id = call id, state = new call state, code = SIP
 *         status, text = reason phrase;
 *  type 3 (incoming call): id = call id, accountId = receiving account,
 *         text = the caller's SIP name-address;
 *  type 4 (transfer outcome): id = the call that was transferred, state =
 *         TORVI_TRANSFER_DONE (the call ends next), _FAILED or _REFUSED (the
 *         call goes on);
 *  type 5 (hold):         id = call id, state 1 = the call is on hold now, 0 =
 *         it is not (any more); code 0, or TORVI_RESULT_WRONG_CALL_STATE when
 *         the hold or resume last asked for could not be carried out (state
 *         then tells what the call is);
 *  type 6 (referred call): the other party of call `code` transferred us
 *         (REFER) and the engine is calling the new party: id = the new call
 *         (its states follow as type 2), accountId = the line of call `code`,
 *         text = the new party's SIP address. Once the new call is answered,
 *         call `code` ends.
 *  type 8 (devices):      the sound server's devices changed (one was plugged
 *         in or out, or its default changed); the lists are worth reading
 *         again. state: TORVI_DEVICES_* bits of the devices in use that are
 *         gone; the engine has moved their work to the system default.
 *  type 9 (voicemail):    the line's voicemail server sent its summary
 *         (RFC 3842): id = accountId = the line, state = new voice messages
 *         (-1: messages wait, their number not given), code = old ones,
 *         text = the Message-Account address to call for them (may be "").
 *  type 10 (line status): a watched line changed (RFC 4235 dialog state):
 *         id = the watch, state = TORVI_LINE_*, accountId = the line it is
 *         watched through, text = who calls it while it rings (may be "").
 *  type 11 (answer asked): comes just before the incoming-call event of a
 *         call whose INVITE asks to be answered without the user (intercom,
 *         paging: Call-Info with answer-after=N, or an Alert-Info naming
 *         auto answer): id = the call, accountId = the receiving line,
 *         state = the seconds to wait before answering (0: at once), code =
 *         1 when the request came from the line's own server (its top Via,
 *         as received, is the server's address and port), 0 when not (sent
 *         straight to the phone by anyone), text = the Call-Info value, a
 *         line feed and the Alert-Info value, cut to fit. A call that asks
 *         nothing has no such event.
 * Types added later may appear; a reader skips the types it does not know.
 * text ends at the first NUL byte or at the end of the field. */
typedef struct TorviEvent {
    int32_t type;
    int32_t id;
    int32_t state;
    int32_t code;
    int32_t accountId;
    char text[TORVI_EVENT_TEXT_SIZE];
} TorviEvent;

/* One audio device (140 bytes). A negative index stands for the system
 * default device. name ends at the first NUL byte or at the end of the field. */
typedef struct TorviAudioDevice {
    int32_t index;
    int32_t inputCount;
    int32_t outputCount;
    char name[TORVI_DEVICE_NAME_SIZE];
} TorviAudioDevice;

/* One codec (68 bytes). id is "name/clock rate/channels", for example
 * "opus/48000/2"; priority 0 means disabled, higher is preferred. */
typedef struct TorviCodec {
    char id[TORVI_CODEC_ID_SIZE];
    int32_t priority;
} TorviCodec;

TORVI_STATIC_ASSERT(sizeof(TorviEvent) == 276, "TorviEvent must be 276 bytes");
TORVI_STATIC_ASSERT(offsetof(TorviEvent, type) == 0, "TorviEvent.type at 0");
TORVI_STATIC_ASSERT(offsetof(TorviEvent, id) == 4, "TorviEvent.id at 4");
TORVI_STATIC_ASSERT(offsetof(TorviEvent, state) == 8, "TorviEvent.state at 8");
TORVI_STATIC_ASSERT(offsetof(TorviEvent, code) == 12, "TorviEvent.code at 12");
TORVI_STATIC_ASSERT(offsetof(TorviEvent, accountId) == 16, "TorviEvent.accountId at 16");
TORVI_STATIC_ASSERT(offsetof(TorviEvent, text) == 20, "TorviEvent.text at 20");

TORVI_STATIC_ASSERT(sizeof(TorviAudioDevice) == 140, "TorviAudioDevice must be 140 bytes");
TORVI_STATIC_ASSERT(offsetof(TorviAudioDevice, index) == 0, "TorviAudioDevice.index at 0");
TORVI_STATIC_ASSERT(offsetof(TorviAudioDevice, inputCount) == 4,
                    "TorviAudioDevice.inputCount at 4");
TORVI_STATIC_ASSERT(offsetof(TorviAudioDevice, outputCount) == 8,
                    "TorviAudioDevice.outputCount at 8");
TORVI_STATIC_ASSERT(offsetof(TorviAudioDevice, name) == 12, "TorviAudioDevice.name at 12");

TORVI_STATIC_ASSERT(sizeof(TorviCodec) == 68, "TorviCodec must be 68 bytes");
TORVI_STATIC_ASSERT(offsetof(TorviCodec, id) == 0, "TorviCodec.id at 0");
TORVI_STATIC_ASSERT(offsetof(TorviCodec, priority) == 64, "TorviCodec.priority at 64");

/* 1. Starts the engine. 0: running. Otherwise the engine's status code.
 * logPath "" means no log file. */
TORVI_API int32_t torvi_init(int32_t logLevel, const char *logPath);
/* 2. Stops the engine; the last call. */
TORVI_API void torvi_shutdown(void);
/* 3. Engine-owned version text naming the SIP stack and its version. */
TORVI_API const char *torvi_version(void);
/* An account's media encryption (torvi_account_add's srtp). */
#define TORVI_SRTP_OFF 0       /* plain RTP only */
#define TORVI_SRTP_OPTIONAL 1  /* SRTP when the other party takes it, plain RTP otherwise */
#define TORVI_SRTP_MANDATORY 2 /* SRTP or no call */

/* 4. Adds an account and starts registering it. >= 0: account id; < 0: error.
 * transport is "udp", "tcp" or "tls"; srtp one of TORVI_SRTP_*. */
TORVI_API int32_t torvi_account_add(const char *domain, const char *user, const char *password,
                                    const char *displayName, const char *transport, int32_t srtp);
/* 5. Unregisters and forgets an account. */
TORVI_API int32_t torvi_account_remove(int32_t accountId);
/* 6. Places a call. >= 0: call id; < 0: error. */
TORVI_API int32_t torvi_make_call(int32_t accountId, const char *target);
/* 7. Answers an incoming call. */
TORVI_API int32_t torvi_answer(int32_t callId);
/* 8. Ends, cancels or rejects a call. */
TORVI_API int32_t torvi_hangup(int32_t callId);
/* 9. Ends every call. */
TORVI_API int32_t torvi_hangup_all(void);
/* 10. Mutes (1) or unmutes (0) the call's microphone. 0: done. */
TORVI_API int32_t torvi_set_mute(int32_t callId, int32_t on);
/* 11. Holds (1) or resumes (0) the call. 0: it will be done, at once or,
 * while the call is being updated, as soon as the update is over; a
 * TORVI_EVENT_HOLD reports when the call is held or resumed. */
TORVI_API int32_t torvi_set_hold(int32_t callId, int32_t on);
/* 12. Sends the digits as DTMF. */
TORVI_API int32_t torvi_send_dtmf(int32_t callId, const char *digits);
/* 13. Takes the oldest queued event into *event. Non-zero: an event was
 * written; 0: the queue is empty. */
TORVI_API int32_t torvi_poll_event(TorviEvent *event);
/* 14. Starts looping the ring tone from a WAV file on the ring device. */
TORVI_API int32_t torvi_ring_start(const char *wavPath);
/* 15. Stops the ring tone. */
TORVI_API void torvi_ring_stop(void);
/* 16. Writes at most max capture/playback devices; returns how many. */
TORVI_API int32_t torvi_enum_audio_devices(TorviAudioDevice *devices, int32_t max);
/* 17. Writes at most max ring-capable devices; returns how many. */
TORVI_API int32_t torvi_enum_ring_devices(TorviAudioDevice *devices, int32_t max);
/* 18. Selects capture and playback devices (-1: system default). 0: done. */
TORVI_API int32_t torvi_set_audio_devices(int32_t capture, int32_t playback);
/* 19. Selects the ring-tone device (-1: system default). */
TORVI_API int32_t torvi_set_ring_device(int32_t ring);
/* 20. Reports the current capture and playback device indexes. */
TORVI_API int32_t torvi_get_audio_devices(int32_t *capture, int32_t *playback);
/* 21. 1: the TLS transport is available. Before torvi_init it answers from
 * how the engine was built, and starts nothing. */
TORVI_API int32_t torvi_has_tls(void);
/* 22. Writes at most max codecs in descending priority; returns how many. */
TORVI_API int32_t torvi_enum_codecs(TorviCodec *codecs, int32_t max);
/* 23. Sets a codec's priority; 0 disables it. */
TORVI_API int32_t torvi_set_codec_priority(const char *codecId, int32_t priority);
/* 24. Starts a blind transfer of the call to target. 0: started. */
TORVI_API int32_t torvi_transfer(int32_t callId, const char *target);
/* 25. Starts an attended transfer: the remote party of callId is asked to
 * call the remote party of otherCallId, replacing that call. 0: started. */
TORVI_API int32_t torvi_transfer_replace(int32_t callId, int32_t otherCallId);
/* 26. Joins the audio of two calls. 0: joined; -2: a call is not active. */
TORVI_API int32_t torvi_conference(int32_t callId, int32_t otherCallId);
/* 27. Records the call's audio to a WAV file. 0: recording; -2: a recording
 * is already running; -3: the call is not connected; -4: unusable path;
 * -(120000 + n): writing failed with the platform's error code n. */
TORVI_API int32_t torvi_record_start(int32_t callId, const char *wavPath);
/* 28. Stops the running recording; harmless when none runs. */
TORVI_API int32_t torvi_record_stop(void);
/* 29. 1 while a recording runs. */
TORVI_API int32_t torvi_is_recording(void);
/* 30. Plays a short sound file once. */
TORVI_API int32_t torvi_play_sound(const char *path);
/* 31. Stops a sound started by torvi_play_sound. */
TORVI_API void torvi_play_sound_stop(void);

/* Additions after the first 31; a program checks for them before use. */

/* Writes the stable identity of the device with this index (as listed by the
 * enumerations) into identity, at most size bytes including the NUL. The
 * identity names the device as the sound server does, so it stays the same
 * across restarts and whatever else is plugged in, unlike the index.
 * >= 0: its length (it was cut when not below size); -2: no such index. */
TORVI_API int32_t torvi_audio_device_identity(int32_t index, char *identity, int32_t size);

/* Each line subscribes to its own voicemail summary when it registers; the
 * summaries arrive as TORVI_EVENT_VOICEMAIL. */

/* Watches another line (a number on the line's server, or a SIP address)
 * through the line's server, from when the line is registered; what it does
 * arrives as TORVI_EVENT_LINE_STATUS. >= 0: the watch id; -2: no such account;
 * -3: empty or not an address. */
TORVI_API int32_t torvi_watch_line(int32_t accountId, const char *target);
/* Ends a watch (the server is told). 0: done; -2: no such watch. A removed
 * account's watches end with it. */
TORVI_API int32_t torvi_unwatch_line(int32_t watchId);

/* The other party of a call, as sent, for as long as the engine knows the
 * call: its SIP address without the display name (sip:user@host;...) into
 * address, and its display name, escapes resolved, into displayName (""
 * when it has none), each with its NUL in at most its size of bytes. A text
 * too long is cut after its last whole UTF-8 character. The incoming and
 * referred call events carry both in one name-address that fits the event,
 * the name shortened when needed; this gives them whole.
 * 0: both written whole; TORVI_RESULT_CUT: one or both were cut;
 * TORVI_RESULT_UNKNOWN_CALL: no such call (any more); TORVI_RESULT_NO_BUFFER:
 * a buffer is missing or has no room. */
#define TORVI_RESULT_CUT 1
#define TORVI_RESULT_NO_BUFFER (-3)
TORVI_API int32_t torvi_call_remote(int32_t callId, char *address, int32_t addressSize,
                                    char *displayName, int32_t nameSize);

/* Tells the program that events wait, so that it need not poll while none
 * come: notify(context) is called, on whichever engine thread queued it,
 * when an event arrives in an empty queue. A program that drains until
 * torvi_poll_event returns 0 is told of the next event again. notify must
 * return at once and call no export (hand the work to the program's own
 * loop). NULL stops the notifications; once this returns, notify is no
 * longer called with the earlier context. */
TORVI_API void torvi_set_event_notify(void (*notify)(void *context), void *context);

/* A line's network settings, one key at a time, each applied at once: the
 * line registers again where the setting needs it, and its later calls (placed,
 * received or placed because the other party transferred us) use it.
 * Keys and values:
 *  "outbound_proxy"  sip:host[:port][;transport=udp|tcp|tls] that every request
 *                    of the line goes through (the registrar stays the line's
 *                    domain); "" sends them straight again;
 *  "auth_user"       the name to authenticate with when it is not the user;
 *                    "" goes back to the user;
 *  "expires"         the registration's lifetime in seconds, 60..86400;
 *  "stun_server"     host[:port] asked for the public address; "" none;
 *  "ice"             "1" offers ICE candidates, "0" does not;
 *  "turn"            "1" relays media through the STUN server as TURN, "0" not;
 *  "turn_user", "turn_password"  the TURN server's credentials;
 *  "keepalive"       seconds between keep-alive packets, 0..3600, 0 none. The
 *                    SIP stack keeps one period for all lines: the shortest
 *                    that a line asks for is used (15 s when none asks).
 * 0: taken; otherwise, checked in this order, TORVI_RESULT_UNKNOWN_ACCOUNT;
 * TORVI_RESULT_UNKNOWN_OPTION: no such key; TORVI_RESULT_OPTION_REFUSED: the
 * value (null, or longer than TORVI_MAX_OPTION_LENGTH) is not one the key takes. */
#define TORVI_RESULT_UNKNOWN_OPTION (-3)
#define TORVI_RESULT_OPTION_REFUSED (-4)
#define TORVI_MAX_OPTION_LENGTH 1024 /* the longest value of any key */
TORVI_API int32_t torvi_account_set_option(int32_t accountId, const char *key, const char *value);

/* The machine's network changed (resumed from sleep, a new primary
 * connection, a VPN): every line registers again now and the calls in
 * progress are offered again with the new address (re-INVITE; with ICE on,
 * an ICE restart). 0: started. */
TORVI_API int32_t torvi_network_changed(void);

/* A call's audio figures from its latest RTCP reports (56 bytes). */
#define TORVI_CALL_CODEC_SIZE 32
typedef struct TorviCallQuality {
    double loss_percent;  /* received audio lost, 0..100; -1 not known yet */
    double jitter_ms;     /* interarrival jitter of the received audio; -1 not known yet */
    double round_trip_ms; /* RTCP round-trip delay; -1 not known yet */
    char codec[TORVI_CALL_CODEC_SIZE]; /* the audio codec in use, "PCMU/8000"; "" not known */
} TorviCallQuality;

TORVI_STATIC_ASSERT(sizeof(TorviCallQuality) == 56, "TorviCallQuality must be 56 bytes");
TORVI_STATIC_ASSERT(offsetof(TorviCallQuality, loss_percent) == 0,
                    "TorviCallQuality.loss_percent at 0");
TORVI_STATIC_ASSERT(offsetof(TorviCallQuality, jitter_ms) == 8, "TorviCallQuality.jitter_ms at 8");
TORVI_STATIC_ASSERT(offsetof(TorviCallQuality, round_trip_ms) == 16,
                    "TorviCallQuality.round_trip_ms at 16");
TORVI_STATIC_ASSERT(offsetof(TorviCallQuality, codec) == 24, "TorviCallQuality.codec at 24");

/* The call's current figures into *out. 0: written; -1: out is null (or the
 * engine is not running); TORVI_RESULT_UNKNOWN_CALL: no such call. */
TORVI_API int32_t torvi_call_quality(int32_t callId, TorviCallQuality *out);

/* Turning away an incoming call that is not answered yet, without ringing
 * it. torvi_reject_busy answers it "486 Busy Here". torvi_redirect answers it
 * "302 Moved Temporarily" with target (a number on the receiving line's
 * server, or a SIP address) as the Contact, so that the caller's side calls
 * the target itself and no media passes through this phone. Either way the
 * call ends next (a call-state event). 0: done; TORVI_RESULT_UNKNOWN_CALL;
 * TORVI_RESULT_WRONG_CALL_STATE: not an incoming call that waits for an
 * answer; torvi_redirect also TORVI_RESULT_BAD_REDIRECT_TARGET (empty, not
 * an address, or longer than TORVI_MAX_TARGET_LENGTH). */
#define TORVI_RESULT_BAD_REDIRECT_TARGET (-4)
TORVI_API int32_t torvi_reject_busy(int32_t callId);
TORVI_API int32_t torvi_redirect(int32_t callId, const char *target);

#ifdef __cplusplus
}
#endif

#endif /* TORVI_SIP_H */
