// The settings page, the account editor and the codec page in a real window
// (offscreen) with the service on the stand-in engine; every step acts
// through mouse and keys on named objects.
#include "fake_engine_client.h"
#include "home_screen.h"
#include "l10n.h"
#include "qml_singletons.h"
#include "settings_rules.h"
#include "sip_service.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstring>
#include <memory>

#define WAIT_FOR_DRAIN() QTRY_COMPARE_WITH_TIMEOUT(fake->queuedEvents(), 0, 2000)

namespace {

TorviCodec codec(const char *id, int priority) {
    TorviCodec c{};
    std::strncpy(c.id, id, sizeof(c.id) - 1);
    c.priority = priority;
    return c;
}

TorviAudioDevice device(int index, int in, int out, const char *name) {
    TorviAudioDevice d{};
    d.index = index;
    d.inputCount = in;
    d.outputCount = out;
    std::strncpy(d.name, name, sizeof(d.name) - 1);
    return d;
}

} // namespace

class TestSettingsGui : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ThrowawayHome> home;
    std::unique_ptr<LocaleController> locale;
    std::unique_ptr<SipService> service;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    HomeScreen *state = nullptr;
    FakeEngine *fake = nullptr;

    static void collect(QObject *root, const QString &name, QList<QQuickItem *> &found) {
        if (auto *quickItem = qobject_cast<QQuickItem *>(root);
            quickItem && root->objectName() == name && !found.contains(quickItem))
            found.append(quickItem);
        QList<QObject *> next = root->children();
        if (auto *quickItem = qobject_cast<QQuickItem *>(root)) {
            for (QQuickItem *child : quickItem->childItems()) {
                if (!next.contains(child))
                    next.append(child);
            }
        }
        for (QObject *child : next)
            collect(child, name, found);
    }
    static QQuickItem *find(QObject *root, const QString &name) {
        QList<QQuickItem *> found;
        collect(root, name, found);
        for (QQuickItem *candidate : found) {
            if (candidate->isVisible())
                return candidate;
        }
        return found.value(0);
    }
    QQuickItem *rootItem() {
        return window->contentItem()->parentItem() ? window->contentItem()->parentItem()
                                                   : window->contentItem();
    }
    QQuickItem *item(const QString &name) { return find(rootItem(), name); }
    bool shown(const QString &name) {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    void clickItem(QQuickItem *target) {
        QVERIFY(target);
        QVERIFY2(target->isVisible(), qPrintable(target->objectName()));
        QTest::qWait(30);
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    void click(const QString &name) {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(name));
        // Scrolls the settings column so that the item is on screen.
        if (QQuickItem *flick = item(QStringLiteral("settingsScroll"))) {
            if (flick->isAncestorOf(target))
                revealInScroll(flick, target);
        }
        clickItem(target);
    }
    void revealInScroll(QQuickItem *scroll, QQuickItem *target) {
        QQuickItem *flickable = scroll->property("contentItem").value<QQuickItem *>();
        if (!flickable || !flickable->property("contentY").isValid())
            return;
        const qreal top = target->mapToItem(flickable, QPointF(0, 0)).y();
        const qreal contentY = flickable->property("contentY").toReal();
        const qreal y = top - contentY; // position within the view
        if (y < 0 || y + target->height() > flickable->height()) {
            const qreal maxY = std::max<qreal>(0, flickable->property("contentHeight").toReal() -
                                                      flickable->height());
            flickable->setProperty("contentY", std::clamp<qreal>(top - 40, 0, maxY));
            QTest::qWait(30);
        }
    }
    QQuickItem *itemByText(const QString &text) {
        QList<QQuickItem *> all;
        allItems(rootItem(), all);
        for (QQuickItem *candidate : all) {
            if (candidate->isVisible() && candidate->property("text").toString() == text &&
                candidate->metaObject()->indexOfProperty("highlighted") >= 0)
                return candidate;
        }
        return nullptr;
    }
    static void allItems(QQuickItem *root, QList<QQuickItem *> &out) {
        out.append(root);
        for (QQuickItem *child : root->childItems())
            allItems(child, out);
    }
    void type(const QString &text) {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }
    QString textOf(const QString &name) {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString()
                     : QStringLiteral("<missing %1>").arg(name);
    }
    SettingsState *settingsState() {
        return item(QStringLiteral("settingsPage"))
            ->findChild<SettingsState *>(QStringLiteral("settingsState"));
    }

    static SipAccount line(const QString &uid, RegistrationStatus status, int nativeId) {
        SipAccount account;
        account.uid = uid;
        account.domain = QStringLiteral("pbx.example.com");
        account.user = uid;
        account.nativeId = nativeId;
        account.status = status;
        return account;
    }

private slots:
    void initTestCase() {
        home = std::make_unique<ThrowawayHome>();
        QCoreApplication::setApplicationVersion(QStringLiteral("2.1.0"));
        locale = std::make_unique<LocaleController>();
        locale->set(AppLang::en);
        service = std::make_unique<SipService>();
        QVERIFY(QCoro::waitFor(service->ensureEngine()));
        fake = &FakeEngine::get();
        engine = std::make_unique<QQmlApplicationEngine>();
        provideQmlSingletons(*engine, *service, *locale);
    }

    void init() {
        fake->reset();
        engine->load(QUrl(QStringLiteral("qrc:/Torvi/Main.qml")));
        QVERIFY(!engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().constLast());
        QVERIFY(window);
        window->resize(460, 780);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        state = window->findChild<HomeScreen *>(QStringLiteral("homeState"));
        QVERIFY(state);
        QTest::qWait(100);
        fake->reset();
    }

    void cleanup() {
        delete window;
        window = nullptr;
        state = nullptr;
        service->calls.clear();
        service->accounts.clear();
        service->selectedUid.reset();
        service->allLinesActive = false;
        service->autoAnswer = false;
        service->lastError.clear();
        service->codecs.clear();
        locale->set(AppLang::en);
    }

    void cleanupTestCase() {
        engine.reset();
        service.reset();
        home.reset();
    }

    // A new account through the editor: errors only on submit, trimmed
    // texts, the password as typed, and the line registers.
    void addAccountThroughTheEditor() {
        QVERIFY(shown("settingsPage"));
        QCOMPARE(textOf("noAccountsText"),
                 QStringLiteral("Henüz hesap yok. Arama yapabilmek için bir SIP hesabı ekleyin."));
        QVERIFY(!shown("allLinesRow"));
        click("addAccountButton");
        QTRY_VERIFY(shown("accountEditor"));
        QCOMPARE(textOf("pageTitle"), QStringLiteral("Add account"));
        QTRY_VERIFY(item("domainField")->hasActiveFocus());
        QCOMPARE(item("domainField")->property("placeholderText").toString(),
                 QStringLiteral("e.g.: 203.0.113.10:7000"));
        QCOMPARE(textOf("srtpInfo"), QStringLiteral("Voice is not encrypted"));
        QCOMPARE(item("transportBox")->property("displayText").toString(),
                 QStringLiteral("UDP (default)"));
        QCOMPARE(item("transportBox")->property("count").toInt(), 3); // TLS is offered
        QVERIFY(!shown("serverError"));

        type(QStringLiteral("   "));
        QVERIFY(!shown("serverError")); // nothing is checked while typing
        click("submitButton");
        QVERIFY(shown("serverError"));
        QCOMPARE(textOf("serverError"), QStringLiteral("Server address is required"));
        QCOMPARE(textOf("userError"), QStringLiteral("Username is required"));
        QVERIFY(shown("accountEditor"));
        QVERIFY(service->accounts.isEmpty());

        click("domainField");
        type(QStringLiteral("pbx.example.com "));
        click("userField");
        type(QStringLiteral(" 1017"));
        click("passwordField");
        type(QStringLiteral(" pw "));
        QCOMPARE(item("passwordField")->property("echoMode").toInt(), 2); // masked
        click("eyeButton");
        QCOMPARE(item("passwordField")->property("echoMode").toInt(), 0);
        fake->setResult("torvi_account_add", 30);
        click("editorSaveButton");
        QTRY_VERIFY(!shown("accountEditor"));
        QTRY_COMPARE(service->accounts.size(), 1);
        const SipAccount &added = service->accounts.first();
        QCOMPARE(added.domain, QStringLiteral("pbx.example.com"));
        QCOMPARE(added.user, QStringLiteral("1017"));
        QCOMPARE(added.password, QStringLiteral(" pw "));
        QCOMPARE(added.transport, QStringLiteral("udp"));
        QTRY_COMPARE(fake->callsOf("torvi_account_add").size(), 1);
        QVERIFY2(fake->callsOf("torvi_account_add")
                     .first()
                     .startsWith(R"(torvi_account_add("pbx.example.com","1017"," pw ")"),
                 qPrintable(fake->callsOf("torvi_account_add").first()));

        fake->pushEvent(1, 30, 1, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        QTRY_VERIFY(service->registered());
        state->goTo(Screen::settings);
        QTRY_VERIFY(shown("settingsPage"));
        QQuickItem *tile = item(QStringLiteral("accountTile_") + added.uid);
        QVERIFY(tile);
        QCOMPARE(find(tile, QStringLiteral("tileSubtitle"))->property("text").toString(),
                 QStringLiteral("Connected"));
        QCOMPARE(find(tile, QStringLiteral("tileDot"))->property("color").value<QColor>(),
                 screen::green);
        QVERIFY(find(tile, QStringLiteral("tileTitle"))->property("font").value<QFont>().bold());
        QVERIFY(!find(tile, QStringLiteral("tileBadge"))->isVisible()); // one line: no badge
    }

    // An existing account opens with its values; a stored "tls" keeps its
    // name where TLS is not offered; going back stores nothing.
    void editAndGoBackStoresNothing() {
        SipAccount stored = line(QStringLiteral("7001"), RegistrationStatus::failed, 4);
        stored.label = QStringLiteral("Ofis");
        stored.transport = QStringLiteral("tls");
        stored.statusText = QStringLiteral("Kimlik doğrulama başarısız");
        service->accounts = {stored};
        emit service->changed();
        fake->setResult("torvi_has_tls", 0);
        QQuickItem *tile = item(QStringLiteral("accountTile_7001"));
        QVERIFY(tile);
        QCOMPARE(find(tile, QStringLiteral("tileSubtitle"))->property("text").toString(),
                 stored.statusText);
        clickItem(tile);
        QTRY_VERIFY(shown("accountEditor"));
        QCOMPARE(textOf("pageTitle"), QStringLiteral("Edit account"));
        QCOMPARE(textOf("labelField"), QStringLiteral("Ofis"));
        QCOMPARE(textOf("domainField"), QStringLiteral("pbx.example.com"));
        QVERIFY(!item("domainField")->hasActiveFocus());
        QCOMPARE(item("transportBox")->property("count").toInt(), 2);
        QCOMPARE(item("transportBox")->property("displayText").toString(),
                 QStringLiteral("TLS (encrypted)"));
        // Both errors at once, on an existing account too.
        clickItem(item("domainField"));
        QTest::keySequence(window, QKeySequence::SelectAll);
        QTest::keyClick(window, Qt::Key_Backspace);
        clickItem(item("userField"));
        QTest::keySequence(window, QKeySequence::SelectAll);
        QTest::keyClick(window, Qt::Key_Backspace);
        click("submitButton");
        QVERIFY(shown("serverError"));
        QVERIFY(shown("userError"));
        QCOMPARE(textOf("submitButton"), QStringLiteral("Save and connect"));
        click("backButton");
        QTRY_VERIFY(!shown("accountEditor"));
        QCOMPARE(service->accounts.first().domain, QStringLiteral("pbx.example.com"));
        QCOMPARE(service->accounts.first().transport, QStringLiteral("tls"));
        QVERIFY(fake->callsOf("torvi_account_add").isEmpty());
    }

    // Delete asks first: Cancel and Escape keep the account, Delete removes it.
    void deleteAsksFirst() {
        service->accounts = {line(QStringLiteral("a"), RegistrationStatus::failed, 5),
                             line(QStringLiteral("b"), RegistrationStatus::failed, 6)};
        service->selectedUid = QStringLiteral("a");
        emit service->changed();
        QVERIFY(shown("allLinesRow"));
        QQuickItem *tile = item(QStringLiteral("accountTile_b"));
        QVERIFY(tile);
        QCOMPARE(find(tile, QStringLiteral("tileSubtitle"))->property("text").toString(),
                 QStringLiteral("Passive"));
        // A notification that changes nothing keeps the cards (and an open menu).
        emit service->changed();
        QCOMPARE(item(QStringLiteral("accountTile_b")), tile);
        const auto openDelete = [&] {
            clickItem(
                find(item(QStringLiteral("accountTile_b")), QStringLiteral("tileMenuButton")));
            QTRY_VERIFY(shown("tileDelete"));
            QCOMPARE(textOf("tileLineEntry"), QStringLiteral("Use this line"));
            click("tileDelete");
            QTRY_VERIFY(shown("deleteDialogBody"));
        };
        openDelete();
        QCOMPARE(textOf("deleteDialogBody"),
                 QStringLiteral("b@pbx.example.com will be removed. Your call history and other "
                                "settings are not affected."));
        click("deleteCancel");
        QTRY_VERIFY(!shown("deleteDialogBody"));
        QCOMPARE(service->accounts.size(), 2);
        openDelete();
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!shown("deleteDialogBody"));
        QCOMPARE(service->accounts.size(), 2);
        openDelete();
        click("deleteConfirm");
        QTRY_COMPARE(service->accounts.size(), 1);
        QCOMPARE(service->accounts.first().uid, QStringLiteral("a"));
        QTRY_VERIFY(!item(QStringLiteral("accountTile_b")) ||
                    !item(QStringLiteral("accountTile_b"))->isVisible());
        QVERIFY(!shown("allLinesRow"));
    }

    // Every text of the page follows the language, except names.
    void languageChangesEveryVisibleText() {
        service->accounts = {line(QStringLiteral("a"), RegistrationStatus::failed, 5)};
        emit service->changed();
        const QSet<QString> names{QStringLiteral("Halvora Torvi"), SettingsState::promoHost(),
                                  QStringLiteral("a@pbx.example.com")};
        const auto texts = [&] {
            QStringList out;
            QList<QQuickItem *> all;
            allItems(item(QStringLiteral("settingsPage")), all);
            for (QQuickItem *candidate : all) {
                if (!candidate->isVisible() || candidate->property("name").isValid())
                    continue; // symbols are not texts
                const QString text = candidate->property("text").toString();
                if (!text.isEmpty() && !names.contains(text))
                    out.append(text);
            }
            return out;
        };
        const QStringList english = texts();
        QVERIFY(english.size() > 25);
        click("languageBox");
        QQuickItem *turkish = nullptr;
        QTRY_VERIFY((turkish = itemByText(QStringLiteral("Türkçe"))));
        clickItem(turkish);
        QTRY_COMPARE(locale->lang(), AppLang::tr);
        const QStringList after = texts();
        QCOMPARE(after.size(), english.size());
        for (const QString &text : english)
            QVERIFY2(!after.contains(text), qPrintable(text));
        QCOMPARE(item("languageBox")->property("displayText").toString(), QStringLiteral("Türkçe"));
    }

    // Options: always on top sets the window and the store; auto-answer shows
    // its delay only while on.
    void switchesTakeEffect() {
        QVERIFY(!window->flags().testFlag(Qt::WindowStaysOnTopHint));
        click("alwaysOnTopRowSwitch");
        QTRY_VERIFY(window->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(state->alwaysOnTop());
        QCOMPARE(service->preferences.flag(QStringLiteral("alwaysOnTop")), std::optional(true));
        click("alwaysOnTopRowSwitch");
        QTRY_VERIFY(!window->flags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(service->preferences.flag(QStringLiteral("alwaysOnTop")), std::optional(false));

        QVERIFY(!shown("answerDelay"));
        click("autoAnswerRowSwitch");
        QVERIFY(service->autoAnswer);
        QTRY_VERIFY(shown("answerDelay"));
        QCOMPARE(item("answerDelayBox")->property("displayText").toString(),
                 QStringLiteral("2 seconds"));
        click("autoAnswerRowSwitch");
        QVERIFY(!service->autoAnswer);
        QTRY_VERIFY(!shown("answerDelay"));
    }

    // Devices: an unknown stored microphone shows the system default.
    void devicesShowTheSystemDefaultForUnknownIds() {
        const TorviAudioDevice devices[] = {device(1, 1, 0, "USB headset"),
                                            device(2, 0, 2, "Speakers")};
        fake->setDevices(0, devices, 2);
        service->captureDevice = 9;
        service->playbackDevice = 2;
        click("refreshDevicesButton");
        QTRY_COMPARE(service->audioDevices.size(), 2);
        QTRY_COMPARE(item("microphoneChoiceBox")->property("displayText").toString(),
                     QStringLiteral("System default"));
        QCOMPARE(item("speakerChoiceBox")->property("displayText").toString(),
                 QStringLiteral("Speakers"));
        service->captureDevice = -1;
        service->playbackDevice = -1;
    }

    // The codec page: switches call the service, a drag by the handle hands
    // the new order to the engine, and the page keeps showing the service's
    // order.
    void codecToggleAndDrag() {
        const TorviCodec list[] = {codec("opus/48000/2", 250), codec("G722/16000/1", 240),
                                   codec("PCMA/8000/1", 230), codec("PCMU/8000/1", 0)};
        fake->setCodecs(list, 4);
        QCoro::waitFor(service->refreshCodecs());
        QCOMPARE(textOf("codecsSubtitle"), QStringLiteral("3/4 codecs enabled · tap to reorder"));
        click("codecsTile");
        QTRY_VERIFY(shown("codecPage"));
        QVERIFY(shown("restoreCodecsButton"));
        QQuickItem *pcmu = item(QStringLiteral("codecRow_PCMU/8000/1"));
        QVERIFY(pcmu);
        QQuickItem *pcmuTitle = find(pcmu, QStringLiteral("codecTitle"));
        QVERIFY(!pcmuTitle->property("font").value<QFont>().bold());
        QVERIFY(find(item(QStringLiteral("codecRow_opus/48000/2")), QStringLiteral("codecTitle"))
                    ->property("font")
                    .value<QFont>()
                    .bold());
        QCOMPARE(find(pcmu, QStringLiteral("codecDetail"))->property("text").toString(),
                 QStringLiteral("8 kHz"));

        fake->reset();
        fake->setCodecs(list, 4);
        click("codecSwitch_PCMU/8000/1");
        QTRY_COMPARE(fake->callsOf("torvi_set_codec_priority").size(), 4);
        QCOMPARE(fake->callsOf("torvi_set_codec_priority").last(),
                 QStringLiteral("torvi_set_codec_priority(\"PCMU/8000/1\",247)"));

        // The entry does not start a drag; the handle does, at once.
        fake->reset();
        fake->setCodecs(list, 4);
        QQuickItem *opus = item(QStringLiteral("codecRow_opus/48000/2"));
        const auto drag = [&](QQuickItem *from, qreal dy) {
            const QPoint start = from->mapToScene(QPointF(from->width() / 2, 28)).toPoint();
            QTest::mousePress(window, Qt::LeftButton, {}, start);
            for (int step = 1; step <= 10; ++step)
                QTest::mouseMove(window, start + QPoint(0, int(dy * step / 10)));
            QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, int(dy)));
        };
        drag(opus, 4 * 56);
        QTest::qWait(100);
        QVERIFY(fake->callsOf("torvi_set_codec_priority").isEmpty());

        drag(item(QStringLiteral("codecHandle_opus/48000/2")), 4 * 56);
        QTRY_COMPARE(fake->callsOf("torvi_set_codec_priority").size(), 4);
        QCOMPARE(fake->callsOf("torvi_set_codec_priority"),
                 QStringList({"torvi_set_codec_priority(\"G722/16000/1\",250)",
                              "torvi_set_codec_priority(\"PCMA/8000/1\",249)",
                              "torvi_set_codec_priority(\"PCMU/8000/1\",0)",
                              "torvi_set_codec_priority(\"opus/48000/2\",248)"}));
        // The stand-in engine kept its order, so the page shows it unchanged.
        QTRY_COMPARE(opus->y(), 0.0);
        QCOMPARE(find(opus, QStringLiteral("codecTitle"))->property("text").toString(),
                 QStringLiteral("opus"));

        // Restore default hands the built-in order to the engine.
        fake->reset();
        fake->setCodecs(list, 4);
        click("restoreCodecsButton");
        QTRY_VERIFY(!fake->callsOf("torvi_set_codec_priority").isEmpty());
        QCOMPARE(fake->callsOf("torvi_set_codec_priority").first(),
                 QStringLiteral("torvi_set_codec_priority(\"opus/48000/2\",250)"));
        click("backButton");
        QTRY_VERIFY(!shown("codecPage"));
    }

    // Without codecs: the heading, the hint and the empty text only.
    void codecPageWithoutCodecs() {
        QCOMPARE(textOf("codecsSubtitle"), QStringLiteral("Connect to an account to see codecs."));
        click("codecsTile");
        QTRY_VERIFY(shown("codecPage"));
        QVERIFY(shown("codecsEmptyText"));
        QVERIFY(!shown("restoreCodecsButton"));
        QVERIFY(!shown("codecList"));
        QCOMPARE(textOf("pageTitle"), QStringLiteral("Advanced"));
        click("backButton");
        QTRY_VERIFY(!shown("codecPage"));
    }

    // About: versions in one line, and a link that cannot be opened says so.
    void aboutAndTheLink() {
        QCOMPARE(textOf("aboutVersionLine"),
                 QStringLiteral("Version 2.1.0+1  ·  ") + service->engineVersion);
        QVERIFY(!service->engineVersion.isEmpty());
        QList<QUrl> asked;
        settingsState()->launcher = [&asked](const QUrl &url) {
            asked.append(url);
            return false;
        };
        click("promoButton");
        QCOMPARE(asked, QList<QUrl>{SettingsState::promoUrl()});
        QTRY_VERIFY(shown("linkToastText"));
        QCOMPARE(textOf("linkToastText"),
                 QStringLiteral("Could not open link: ") + SettingsState::promoUrl().toString());
        QCOMPARE(textOf("promoButton"), SettingsState::promoHost());
    }
};

QTEST_MAIN(TestSettingsGui)
#include "tst_settings_gui.moc"
