// Renders the main window in a fixed set of states, in every language and in
// light and dark, to PNG files: <folder>/<state>-<lang>-<light|dark>.png.
// scripts/screenshots runs it under a virtual X server.
#include "contacts_controller.h"
#include "dialer_state.h"
#include "l10n.h"
#include "navigation.h"
#include "qml_singletons.h"
#include "service_access.h"
#include "sip_service.h"
#include "test_support.h"
#include "theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>

#include <cstdio>
#include <functional>

namespace {

SipAccount line(const QString &uid, const QString &label, RegistrationStatus status) {
    SipAccount account;
    account.uid = uid;
    account.label = label;
    account.user = uid;
    account.domain = QStringLiteral("santral.example.com");
    account.status = status;
    return account;
}

ActiveCall call(int id, int state, bool incoming, const QString &remote, int connectedSeconds) {
    ActiveCall c;
    c.id = id;
    c.state = CallState(state);
    c.incoming = incoming;
    c.remote = remote;
    c.accountTitle = QStringLiteral("Ofis");
    if (connectedSeconds > 0)
        c.connectedAt = QDateTime::currentDateTime().addSecs(-connectedSeconds);
    return c;
}

// The home screen's objects a state acts on.
struct Home {
    Navigation &nav;
    DialerState &dialer;
};

struct State {
    const char *name;
    std::function<void(SipService &)> setUp;
    std::function<void(Home &, QQuickWindow &)> act;
};

void twoLines(SipService &service) {
    edit(service).accounts = {line("1001", "Ofis", RegistrationStatus::registered),
                              line("1002", "Ev", RegistrationStatus::registered)};
}

// The settings page, the account editor, the codec page and the About block.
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

QQuickItem *findItem(QQuickWindow &window, const QString &name) {
    QQuickItem *root = window.contentItem();
    return findItem(root->parentItem() ? root->parentItem() : root, name);
}

void openEditor(QQuickWindow &window, const QString &uid, bool showErrors) {
    QQuickItem *page = findItem(window, QStringLiteral("settingsPage"));
    if (!page)
        return;
    QMetaObject::invokeMethod(page, "editAccount", Q_ARG(QVariant, uid));
    QTest::qWait(100);
    QQuickItem *editor = findItem(window, QStringLiteral("accountEditor"));
    if (!editor || !showErrors)
        return;
    for (const char *field : {"domainField", "userField"}) {
        if (QQuickItem *input = findItem(window, QString::fromLatin1(field)))
            input->setProperty("text", QStringLiteral(" "));
    }
    if (QQuickItem *submit = findItem(window, QStringLiteral("submitButton")))
        QMetaObject::invokeMethod(submit, "clicked");
}

void scrollSettingsToEnd(QQuickWindow &window) {
    QQuickItem *scroll = findItem(window, QStringLiteral("settingsScroll"));
    auto *flick = scroll ? scroll->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!flick)
        return;
    QTest::qWait(100);
    flick->setProperty("contentY", std::max<qreal>(0, flick->property("contentHeight").toReal() -
                                                          flick->height()));
}

QList<State> settingsStates() {
    const auto failed = [] {
        SipAccount account = line("1003", "Depo", RegistrationStatus::failed);
        account.statusText = QStringLiteral("Kimlik doğrulama başarısız (403)");
        return account;
    };
    const auto codecs = [](SipService &s) {
        edit(s).codecs = {{QStringLiteral("opus/48000/2"), 250},
                          {QStringLiteral("G722/16000/1"), 249},
                          {QStringLiteral("PCMA/8000/1"), 248},
                          {QStringLiteral("PCMU/8000/1"), 0}};
    };
    return {
        {"settings-none", [](SipService &s) { edit(s).codecs.clear(); }, {}},
        {"settings-one-failed", [failed](SipService &s) { edit(s).accounts = {failed()}; }, {}},
        {"settings-two",
         [failed, codecs](SipService &s) {
             edit(s).accounts = {line("1001", "Ofis", RegistrationStatus::registering), failed()};
             edit(s).selectedUid = QStringLiteral("1001");
             edit(s).allLinesActive = true;
             codecs(s);
         },
         {}},
        {"editor-new", [](SipService &) {},
         [](Home &, QQuickWindow &w) {
             openEditor(w, QString(), false);
         }},
        {"editor-existing-errors", [failed](SipService &s) { edit(s).accounts = {failed()}; },
         [](Home &, QQuickWindow &w) {
             openEditor(w, QStringLiteral("1003"), true);
         }},
        {"codecs", codecs,
         [](Home &, QQuickWindow &w) {
             if (QQuickItem *tile = findItem(w, QStringLiteral("codecsTile")))
                 QMetaObject::invokeMethod(tile, "clicked");
         }},
        {"about", codecs,
         [](Home &, QQuickWindow &w) {
             scrollSettingsToEnd(w);
         }},
    };
}

// The history panel and the contacts page. The rows live in the call-log
// file, which every state starts from empty.
void clearHistoryAndContacts(SipService &s) {
    QCoro::waitFor(s.callLog.clear());
    for (const Contact &c : QCoro::waitFor(s.callLog.contacts()))
        QCoro::waitFor(s.callLog.deleteContact(*c.id));
    QCoro::waitFor(s.refreshContacts());
    QCoro::waitFor(s.refreshHistory());
}

void fillHistoryAndContacts(SipService &s) {
    const auto contact = [&s](const char *name, const char *number, const char *note) {
        Contact c;
        c.name = QString::fromUtf8(name);
        c.number = QString::fromUtf8(number);
        c.note = QString::fromUtf8(note);
        QCoro::waitFor(s.callLog.upsertContact(c));
    };
    contact("Ayşe Yılmaz", "+905321112233", "Ofis");
    contact("Burak Demir", "2001", "");
    contact("şule Kaya", "+905559876543", "Muhasebe");
    contact("Zeynep Çelik", "1005", "");
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime today = QDateTime(now.date(), QTime(9, 5));
    const auto call = [&s](const char *number, bool incoming, bool answered, QDateTime at,
                           int seconds) {
        CallLogEntry row;
        row.number = QString::fromUtf8(number);
        row.remote = QStringLiteral("<sip:%1@santral.example.com>").arg(row.number);
        row.incoming = incoming;
        row.answered = answered;
        row.startedAt = at;
        row.durationSec = seconds;
        QCoro::waitFor(s.callLog.insert(row));
    };
    call("4440123", false, true, QDateTime(now.date().addDays(-9), QTime(16, 40)), 3725);
    call("2001", false, false, QDateTime(now.date().addDays(-1), QTime(17, 30)), 0);
    call("+905321112233", true, true, QDateTime(now.date().addDays(-1), QTime(11, 2)), 75);
    call("Bilinmeyen", true, false, today.addSecs(-3600), 0);
    call("+905329998877", true, false, today, 0);
    QCoro::waitFor(s.refreshContacts());
    QCoro::waitFor(s.refreshHistory());
}

QList<State> historyContactsStates() {
    const auto filled = [](SipService &s) {
        twoLines(s);
        fillHistoryAndContacts(s);
    };
    const auto openPanel = [](Home &h, QQuickWindow &w) {
        w.resize(460, 780);
        h.nav.goTo(Page::History);
    };
    return {
        {"history-wide", filled, openPanel},
        {"history-narrow", filled,
         [](Home &h, QQuickWindow &w) {
             h.nav.goTo(Page::History);
             w.setMinimumSize(QSize(360, 520));
             w.resize(500, 780);
         }},
        {"history-no-match", filled,
         [openPanel](Home &h, QQuickWindow &w) {
             openPanel(h, w);
             QTest::qWait(100);
             if (QQuickItem *search = findItem(w, QStringLiteral("historySearch")))
                 search->setProperty("text", QStringLiteral("zzz"));
         }},
        {"contacts-list", filled,
         [](Home &h, QQuickWindow &) {
             h.nav.goTo(Page::Contacts);
         }},
        {"contacts-importing", filled,
         [](Home &h, QQuickWindow &) {
             h.nav.goTo(Page::Contacts);
             // An import that has been running for more than a second.
             SipService &service = ui::service();
             edit(service).importProgress = 0.42;
             emit service.importProgressChanged();
             QTest::qWait(1200);
         }},
        {"contacts-empty", twoLines,
         [](Home &h, QQuickWindow &) {
             h.nav.goTo(Page::Contacts);
         }},
        {"contacts-editor-errors", filled,
         [](Home &h, QQuickWindow &w) {
             h.nav.goTo(Page::Contacts);
             if (auto *book =
                     w.findChild<ContactsController *>(QStringLiteral("contactsController")))
                 book->editContact(QVariant(), QStringLiteral(" "));
             QTest::qWait(300);
             if (QObject *editor = w.findChild<QObject *>(QStringLiteral("contactEditor")))
                 QMetaObject::invokeMethod(editor, "save");
         }},
    };
}

} // namespace

int main(int argc, char *argv[]) {
    // The same pictures in every run: a fixed home (the recording folder's
    // path is on screen) and a text cursor that does not blink.
    ThrowawayHome home(QDir::temp().filePath(QStringLiteral("torvi-screenshots-home")));
    QGuiApplication app(argc, argv);
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    const QString folder = app.arguments().value(1, QStringLiteral("screenshots"));
    // A second argument renders only the states whose name contains it.
    const QString only = app.arguments().value(2);
    QDir().mkpath(folder);

    LocaleController locale;
    SipService service;
    QCoro::waitFor(service.ensureEngine()); // the stand-in engine, started before any screen
    QQmlApplicationEngine engine;
    provideQmlSingletons(engine, service, locale);

    const QList<State> states = {
        {"no-account", [](SipService &) {}, {}},
        {"dialer-two-lines",
         [](SipService &s) {
             twoLines(s);
             edit(s).allLinesActive = true;
         },
         [](Home &h, QQuickWindow &) {
             h.dialer.setNumber(QStringLiteral("0212 555 12 34"));
         }},
        {"dialer-keyboard-focus", twoLines,
         [](Home &, QQuickWindow &w) {
             // Tab to the 5 key: its focus ring shows.
             for (int i = 0; i < 20; ++i) {
                 QQuickItem *focused = w.activeFocusItem();
                 if (focused && focused->objectName() == QLatin1String("dialKey_5"))
                     break;
                 QTest::keyClick(&w, Qt::Key_Tab);
             }
         }},
        {"incoming-ringing",
         [](SipService &s) {
             twoLines(s);
             edit(s).calls = {call(1, 2, true, "\"Ayşe Yılmaz\" <sip:05321112233@pbx>", 0)};
             edit(s).activeCallId = 1;
         },
         {}},
        {"connected-held-recording",
         [](SipService &s) {
             twoLines(s);
             edit(s).calls = {call(1, 5, true, "<sip:2001@pbx>", 754),
                              call(2, 5, false, "\"Müşteri Hizmetleri\" <sip:4440123@pbx>", 75)};
             edit(s).calls[0].held = true;
             edit(s).calls[1].recording = true;
             edit(s).activeCallId = 2;
         },
         {}},
        {"transfer-failed",
         [](SipService &s) {
             twoLines(s);
             edit(s).calls = {call(1, 5, false, "\"Müşteri Hizmetleri\" <sip:4440123@pbx>", 95)};
             edit(s).activeCallId = 1;
             edit(s).lastError =
                 QStringLiteral("Aktarım tamamlanamadı: hedefe ulaşılamadı, görüşme sürüyor");
         },
         {}},
        {"transfer-failed-narrow",
         [](SipService &s) {
             twoLines(s);
             edit(s).calls = {call(1, 5, false, "\"Müşteri Hizmetleri\" <sip:4440123@pbx>", 95)};
             edit(s).activeCallId = 1;
             edit(s).lastError =
                 QStringLiteral("Aktarım tamamlanamadı: hedefe ulaşılamadı, görüşme sürüyor");
         },
         [](Home &, QQuickWindow &w) {
             w.setMinimumSize(QSize(360, 520));
             w.resize(360, 520);
         }},
        {"ongoing-bar-settings",
         [](SipService &s) {
             twoLines(s);
             edit(s).calls = {call(1, 5, false, "<sip:05321112233@pbx>", 3725)};
             edit(s).calls[0].recording = true;
             edit(s).activeCallId = 1;
         },
         [](Home &h, QQuickWindow &) {
             h.nav.goTo(Page::Settings);
         }},
        {"narrow-history",
         [](SipService &s) {
             twoLines(s);
             edit(s).calls = {call(1, 5, false, "<sip:2001@pbx>", 75)};
             edit(s).activeCallId = 1;
         },
         [](Home &h, QQuickWindow &w) {
             h.nav.goTo(Page::History);
             w.setMinimumSize(QSize(360, 520));
             w.resize(500, 780);
         }},
    };

    // The colour scheme is the engine's singleton Theme: the module is imported
    // once so that the type is known before the first window loads.
    QQmlComponent importer(&engine);
    importer.setData("import QtQml\nimport Torvi\nQtObject {}", QUrl());
    auto *theme = engine.singletonInstance<Theme *>(qmlTypeId("Torvi", 1, 0, "Theme"));
    if (!theme)
        return 1;

    int written = 0;
    for (AppLang lang : l10n::languages) {
        for (const bool dark : {false, true}) {
            locale.set(lang);
            theme->setMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            for (const State &state : states + settingsStates() + historyContactsStates()) {
                if (!only.isEmpty() && !QLatin1String(state.name).contains(only))
                    continue;
                engine.load(QUrl(QStringLiteral("qrc:/Torvi/Main.qml")));
                auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constLast());
                if (!window)
                    return 1;
                window->show();
                if (!QTest::qWaitForWindowExposed(window))
                    return 1;
                QTest::qWait(150); // the loads of the home screen
                edit(service).calls.clear();
                edit(service).activeCallId.reset();
                edit(service).accounts.clear();
                edit(service).allLinesActive = false;
                edit(service).lastError.clear();
                edit(service).importProgress.reset();
                clearHistoryAndContacts(service);
                state.setUp(service);
                emit service.changed();
                auto *nav = window->findChild<Navigation *>(QStringLiteral("navigation"));
                auto *dialer = window->findChild<DialerState *>(QStringLiteral("dialer"));
                if (state.act && nav && dialer) {
                    Home home{*nav, *dialer};
                    state.act(home, *window);
                }
                QTest::qWait(400); // the resize and the animations settle
                const QString path = QDir(folder).filePath(
                    QStringLiteral("%1-%2-%3.png")
                        .arg(QLatin1String(state.name), l10n::storedName(lang),
                             dark ? QStringLiteral("dark") : QStringLiteral("light")));
                if (!window->grabWindow().save(path)) {
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                    return 1;
                }
                ++written;
                delete window;
            }
        }
    }
    std::printf("%d pictures in %s\n", written, qPrintable(folder));
    return 0;
}
