// The settings page, the account editor and the codec page in a real window
// (offscreen) with the service on the stand-in engine; every step acts
// through mouse and keys on named objects.
#include "gui_fixture.h"
#include "home_screen_rules.h"
#include "l10n.h"
#include "navigation.h"
#include "preferences.h"
#include "qml_driver.h"
#include "service_access.h"
#include "settings_state.h"
#include "sip_account.h"
#include "test_support.h"
#include "theme.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

namespace {

// Every field starts at zero, and at most sizeof(c.id) - 1 characters are copied, so the last byte
// of c.id stays zero and an id that is too long is cut but still terminated. A priority of 0 marks
// a codec that is switched off: codecToggleAndDrag hands in 250, 240, 230 and 0, and the page
// counts 3 of 4 as enabled.
TorviCodec codec(const char *id, int priority) {
    TorviCodec c{};
    std::strncpy(c.id, id, sizeof(c.id) - 1);
    c.priority = priority;
    return c;
}

// As in codec(), the zeroed struct and the shortened copy keep the name terminated. The two counts
// decide which list a device belongs to: (1, 1, 0) is offered as a microphone, while (2, 0, 2),
// with no inputs, is left out of the microphone list.
TorviAudioDevice device(int index, int in, int out, const char *name) {
    TorviAudioDevice d{};
    d.index = index;
    d.inputCount = in;
    d.outputCount = out;
    std::strncpy(d.name, name, sizeof(d.name) - 1);
    return d;
}

} // namespace

class TestSettingsGui : public QObject, private GuiFixture {
    Q_OBJECT

private:
    // The settings page's backend: the home screen's, as long as the window.
    SettingsState *settingsState() { return windowChild<SettingsState>("settingsState"); }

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
    // The version has to be set before the window is made, since aboutAndTheLink expects to find
    // 2.1.0 in the about line.
    void initTestCase() {
        QCoreApplication::setApplicationVersion(QStringLiteral("2.1.0"));
        // A fresh profile: the engine is not started before the first case.
        QVERIFY(openGui(AppLang::en, Start::bindingOnly));
    }

    // The engine is started here for each case but the first, which is about a profile where
    // nothing has started it. A renamed firstLineCanUseTls must be renamed in this comparison too,
    // or the engine would be running before it begins.
    void init() {
        if (QByteArrayView(QTest::currentTestFunction()) != "firstLineCanUseTls")
            QVERIFY(startEngine());
        // The recorded calls are dropped twice: here those of the engine's start, and after the
        // window has loaded and settled for 100 ms those the page made by itself. A case that
        // counts calls therefore sees only what its own steps caused.
        fake->reset();
        QVERIFY(loadWindow({460, 780}));
        ui.setScrollAreas({QStringLiteral("settingsScroll"), QStringLiteral("editorScroll")});
        QTest::qWait(100);
        fake->reset();
    }

    // The window goes first, so no page is left to react while the state under it is emptied. The
    // service outlives the case, so whatever a case writes into it must be put back, either here
    // or at the end of the case itself, as is done for the audio devices, the recording folder and
    // the colour scheme.
    void cleanup() {
        closeWindow();
        ServiceAccess::calls(*service).calls.clear();
        ServiceAccess::lines(*service).accounts.clear();
        ServiceAccess::lines(*service).selectedUid.reset();
        ServiceAccess::lines(*service).allLinesActive = false;
        ServiceAccess::options(*service).autoAnswer = false;
        ServiceAccess::notices(*service).lastError.clear();
        ServiceAccess::notices(*service).keyringProblem = KeyringProblem::none;
        ServiceAccess::media(*service).codecs.clear();
        locale->set(AppLang::en);
    }

    void cleanupTestCase() { closeGui(); }

    // On a fresh profile nothing has started the engine when the first line
    // is added; the editor offers TLS all the same, asking starts nothing, and
    // the line goes to the engine as a TLS line.
    void firstLineCanUseTls() {
        QVERIFY(ui.shown("settingsPage"));
        QVERIFY(service->accounts().isEmpty());
        QVERIFY(fake->callsOf("torvi_has_tls").isEmpty()); // not at start
        ui.click("addAccountButton");
        QTRY_VERIFY(ui.shown("accountEditor"));
        // The three entries are UDP, TCP and TLS. Without TLS the list has two, as
        // editAndGoBackStoresNothing shows.
        QCOMPARE(ui.item("transportBox")->property("count").toInt(), 3);
        ui.click("transportBox");
        QQuickItem *tls = nullptr;
        // The entries appear only once the list has opened, so the lookup is repeated until it
        // finds one. The second pair of parentheses keeps the assignment a single expression
        // inside the macro, and tls holds the found entry afterwards.
        QTRY_VERIFY((tls = ui.entryByText(QStringLiteral("TLS (encrypted)"))));
        ui.click(tls);
        QTRY_COMPARE(ui.item("transportBox")->property("displayText").toString(),
                     QStringLiteral("TLS (encrypted)"));
        // This has to be checked before the form is submitted, because adding the line is what
        // brings the engine up. By now the editor has offered TLS and shown it as chosen, and
        // still torvi_init was not called and the service holds no engine binding.
        QVERIFY(fake->callsOf("torvi_init").isEmpty());
        QVERIFY(!ServiceAccess::ffi(*service));

        QVERIFY(ui.typeInto("domainField", QStringLiteral("pbx.example.com")));
        QVERIFY(ui.typeInto("userField", QStringLiteral("1017")));
        ui.click("submitButton");
        QTRY_VERIFY(!ui.shown("accountEditor"));
        // The editor closes before the engine has necessarily been told of the line, so the call
        // is waited for rather than read at once.
        QTRY_COMPARE(fake->callsOf("torvi_account_add").size(), 1);
        QCOMPARE(service->accounts().first().transport, Transport::tls);
        // The recorded call is text with its string arguments in quotes. Searching for "tls" with
        // its quotes and a comma on both sides matches a whole argument, not a part of a server or
        // user name.
        QVERIFY2(fake->callsOf("torvi_account_add").first().contains(R"(,"tls",)"),
                 qPrintable(fake->callsOf("torvi_account_add").first()));
        // The next cases start from a profile without lines again.
        QCoro::waitFor(service->deleteAccount(service->accounts().first().uid));
        QVERIFY(service->accounts().isEmpty());
    }

    // Without a tray, closing only minimises the window: the settings page
    // then offers quitting. With a tray it does not (the tray menu has it).
    void quitWithoutATray() {
        QVERIFY(ui.shown("settingsPage"));
        QVERIFY(!ui.shown("quitButton"));
        // The spy must exist before the click, since it counts only the signals sent after it was
        // made.
        QSignalSpy quits(nav, &Navigation::quitRequested);
        nav->setQuitInWindow(true);
        QTRY_VERIFY(ui.shown("quitButton"));
        QCOMPARE(ui.textOf("quitButton"), QStringLiteral("Quit"));
        QVERIFY(ui.click("quitButton"));
        QCOMPARE(quits.size(), 1);
        // Switching the flag back shows that the button follows it in both directions, not just
        // when it first appears.
        nav->setQuitInWindow(false);
        QTRY_VERIFY(!ui.shown("quitButton"));
    }

    // A new account through the editor: errors only on submit, trimmed
    // texts, the password as typed, and the line registers.
    void addAccountThroughTheEditor() {
        QVERIFY(ui.shown("settingsPage"));
        QCOMPARE(ui.textOf("noAccountsText"),
                 QStringLiteral("No accounts yet. Add a SIP account to make calls."));
        // The switch for using all lines at once needs at least two lines. It is hidden here with
        // none, and deleteAsksFirst sees it with two and sees it go when one is left.
        QVERIFY(!ui.shown("allLinesRow"));
        // Each switch sits level with the middle of its texts.
        for (const char *row : {"alwaysOnTopRow", "autoAnswerRow", "autoRecordRow"}) {
            const QString name = QString::fromLatin1(row);
            QQuickItem *toggle = ui.item(name + "Switch");
            QQuickItem *title = ui.item(name + "Title");
            QQuickItem *subtitle = ui.item(name + "Subtitle");
            QVERIFY(toggle && title && subtitle);
            // Everything is measured in scene coordinates, because the title, the subtitle and the
            // switch have different parents. The texts reach from the top of the title to the end
            // of the subtitle's drawn text; contentHeight is used because the item itself may be
            // taller than its text.
            const qreal textTop = title->mapToScene({0, 0}).y();
            const qreal textBottom =
                subtitle->mapToScene({0, subtitle->property("contentHeight").toReal()}).y();
            const qreal textMiddle = (textTop + textBottom) / 2;
            // The drawn part of the switch is measured, not the whole control, whose height can
            // include padding. With texts from 100 to 140 the middle is 120, so the middle of the
            // indicator may lie from 118 to 122.
            QQuickItem *indicator = toggle->property("indicator").value<QQuickItem *>();
            QVERIFY(indicator);
            const qreal toggleMiddle = indicator->mapToScene({0, indicator->height() / 2}).y();
            QVERIFY2(qAbs(toggleMiddle - textMiddle) <= 2,
                     qPrintable(QStringLiteral("%1: switch at %2, texts at %3 (%4 to %5)")
                                    .arg(name)
                                    .arg(toggleMiddle)
                                    .arg(textMiddle)
                                    .arg(textTop)
                                    .arg(textBottom)));
        }
        ui.click("addAccountButton");
        QTRY_VERIFY(ui.shown("accountEditor"));
        QCOMPARE(ui.textOf("pageTitle"), QStringLiteral("Add account"));
        // The next step types without clicking first, so its keys go to whichever field has the
        // focus. This wait makes sure that it is the server field.
        QTRY_VERIFY(ui.item("domainField")->hasActiveFocus());
        QCOMPARE(ui.item("domainField")->property("placeholderText").toString(),
                 QStringLiteral("e.g.: 203.0.113.10:7000"));
        QCOMPARE(ui.item("labelField")->property("placeholderText").toString(),
                 QStringLiteral("e.g.: Office line"));
        QCOMPARE(ui.textOf("srtpInfo"), QStringLiteral("Voice is not encrypted"));
        QCOMPARE(ui.item("transportBox")->property("displayText").toString(),
                 QStringLiteral("UDP (default)"));
        QCOMPARE(ui.item("transportBox")->property("count").toInt(), 3); // TLS is offered
        QVERIFY(!ui.shown("serverError"));

        // Three blanks are a text, but they count as empty once trimmed, so submitting has to
        // report the server address as missing just as for an untouched field.
        ui.type(QStringLiteral("   "));
        QVERIFY(!ui.shown("serverError")); // nothing is checked while typing
        ui.click("submitButton");
        QVERIFY(ui.shown("serverError"));
        QCOMPARE(ui.textOf("serverError"), QStringLiteral("Server address is required"));
        QCOMPARE(ui.textOf("userError"), QStringLiteral("Username is required"));
        QVERIFY(ui.shown("accountEditor"));
        QVERIFY(service->accounts().isEmpty());

        // An error goes as soon as its field is right, the other stays.
        ui.click("domainField");
        // The field still holds the three blanks typed earlier, so the text now has blanks on both
        // sides. The saved domain, compared further down, must have none of them.
        ui.type(QStringLiteral("pbx.example.com "));
        QVERIFY(!ui.shown("serverError"));
        QVERIFY(ui.shown("userError"));
        ui.click("userField");
        ui.type(QStringLiteral(" 1017"));
        QVERIFY(!ui.shown("userError"));
        QVERIFY(!ui.shown("serverError"));
        ui.click("passwordField");
        // The blanks around the password are part of it. Unlike the server and the user name it
        // must not be trimmed, which is checked both in the stored line and in the call to the
        // engine.
        ui.type(QStringLiteral(" pw "));
        QCOMPARE(ui.item("passwordField")->property("echoMode").toInt(), 2); // masked
        ui.click("eyeButton");
        // These are the numbers of TextInput's echo modes: 2 is Password and 0 is Normal, so the
        // eye button has made the text readable.
        QCOMPARE(ui.item("passwordField")->property("echoMode").toInt(), 0);
        // This sets the number the engine gives the new line. It has to be in place before saving,
        // and the registration event below carries the same 30 so that the service can match it to
        // this line.
        fake->setResult("torvi_account_add", 30);
        ui.click("editorSaveButton");
        QTRY_VERIFY(!ui.shown("accountEditor"));
        QTRY_COMPARE(service->accounts().size(), 1);
        const SipAccount &added = service->accounts().first();
        QCOMPARE(added.domain, QStringLiteral("pbx.example.com"));
        QCOMPARE(added.user, QStringLiteral("1017"));
        QCOMPARE(added.password, QStringLiteral(" pw "));
        QCOMPARE(added.transport, Transport::udp);
        QTRY_COMPARE(fake->callsOf("torvi_account_add").size(), 1);
        // Only the start of the call is compared: server, user and password in that order, the
        // first two trimmed and the password with its blanks. The arguments after them are left
        // open.
        QVERIFY2(fake->callsOf("torvi_account_add")
                     .first()
                     .startsWith(R"(torvi_account_add("pbx.example.com","1017"," pw ")"),
                 qPrintable(fake->callsOf("torvi_account_add").first()));

        fake->pushEvent(EventType::registration, 30, EngineResult::registered, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        QTRY_VERIFY(service->registered());
        // The card is looked up on the settings page, so that page is asked for explicitly,
        // whichever page the window shows once the line is connected.
        nav->goTo(Page::Settings);
        QTRY_VERIFY(ui.shown("settingsPage"));
        QQuickItem *tile = ui.item(QStringLiteral("accountTile_") + added.uid);
        QVERIFY(tile);
        QCOMPARE(ui.item(QStringLiteral("tileSubtitle"), tile)->property("text").toString(),
                 QStringLiteral("Connected"));
        QCOMPARE(ui.item(QStringLiteral("tileDot"), tile)->property("color").value<QColor>(),
                 screen::green);
        QVERIFY(ui.item(QStringLiteral("tileTitle"), tile)->property("font").value<QFont>().bold());
        QVERIFY(!ui.item(QStringLiteral("tileBadge"), tile)->isVisible()); // one line: no badge
    }

    // The editor belongs to the window: a call that comes in while it is
    // open takes the page underneath it away, and the editor still saves.
    // The editor's fields take no more than a stored line may hold.
    void editorFieldsAreBounded_data() {
        // Each row names an editor field and the longest text it may hold. The network fields are
        // among them although the case never unfolds their section: they exist while folded, and
        // the text is put in without keys or clicks.
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("limit");
        QTest::newRow("label") << "labelField" << SipAccountLimits::label;
        // This limit is written out, while the other rows take theirs from SipAccountLimits. If
        // the length allowed for the server field changes, this number has to be changed by hand.
        QTest::newRow("domain") << "domainField" << 253;
        QTest::newRow("user") << "userField" << SipAccountLimits::user;
        QTest::newRow("password") << "passwordField" << SipAccountLimits::password;
        QTest::newRow("display name") << "displayNameField" << SipAccountLimits::displayName;
        QTest::newRow("voicemail number") << "voicemailField" << SipAccountLimits::voicemailNumber;
        QTest::newRow("pick-up code") << "pickupField" << SipAccountLimits::pickupCode;
        QTest::newRow("outbound proxy") << "proxyField" << SipAccountLimits::outboundProxy;
        QTest::newRow("auth user") << "authUserField" << SipAccountLimits::authUser;
        QTest::newRow("STUN server") << "stunField" << SipAccountLimits::stunServer;
        QTest::newRow("TURN user") << "turnUserField" << SipAccountLimits::turnUser;
        QTest::newRow("TURN password") << "turnPasswordField" << SipAccountLimits::turnPassword;
    }
    void editorFieldsAreBounded() {
        QFETCH(QString, field);
        QFETCH(int, limit);
        ui.click("addAccountButton");
        QTRY_VERIFY(ui.shown("accountEditor"));
        QQuickItem *input = ui.item(field);
        QVERIFY(input);
        // A pasted text longer than the limit is cut to it.
        QMetaObject::invokeMethod(input, "insert", Q_ARG(int, 0),
                                  Q_ARG(QString, QString(70000, QLatin1Char('d'))));
        // The test is for equality, so it fails both when the field lets more through and when it
        // cuts too early. The 70000 characters are well over what a field should take, and
        // insert() puts them in with one call, as pasting does, instead of 70000 key presses.
        QCOMPARE(input->property("text").toString().size(), limit);
    }

    void editorOutlivesThePageUnderIt() {
        SipAccount stored = line(QStringLiteral("7001"), RegistrationStatus::registered, 4);
        stored.label = QStringLiteral("Ofis");
        ServiceAccess::lines(*service).accounts = {stored};
        // The list was replaced behind the service's back, so the page learns of the new line only
        // through this signal.
        emit service->changed();
        nav->goTo(Page::Settings);
        QTRY_VERIFY(ui.shown("settingsPage"));
        ui.click(QStringLiteral("accountTile_7001"));
        QTRY_VERIFY(ui.shown("accountEditor"));

        incoming(1, "<sip:2001@pbx>");
        // This waits for the settings page to be gone altogether, not merely hidden: item() must
        // find nothing. Only then do the next steps show that the editor does not depend on it.
        QTRY_VERIFY(!ui.item("settingsPage"));
        QVERIFY(ui.shown("accountEditor"));
        ui.click(ui.item("labelField"));
        // Selecting everything first makes the typed text replace the old label. Without it the
        // letters would be added to "Ofis".
        ui.press(QKeySequence::SelectAll);
        ui.type(QStringLiteral("Ev"));
        ui.click("submitButton");
        QTRY_VERIFY(!ui.shown("accountEditor"));
        QCOMPARE(service->accounts().first().label, QStringLiteral("Ev"));
        // The incoming call is ended through the service. cleanup() afterwards only empties the
        // service's list of calls.
        service->hangup(1);
    }

    // An existing account opens with its values; a stored "tls" keeps its
    // name where TLS is not offered; going back stores nothing.
    void editAndGoBackStoresNothing() {
        SipAccount stored = line(QStringLiteral("7001"), RegistrationStatus::failed, 4);
        stored.label = QStringLiteral("Ofis");
        stored.transport = Transport::tls;
        stored.statusText = QStringLiteral("Kimlik doğrulama başarısız");
        ServiceAccess::lines(*service).accounts = {stored};
        emit service->changed();
        // The engine's answer about TLS is changed before the editor opens, because the editor's
        // list of transports depends on it.
        fake->setResult("torvi_has_tls", 0);
        QQuickItem *tile = ui.item(QStringLiteral("accountTile_7001"));
        QVERIFY(tile);
        // A line that failed shows the reason it was given as its subtitle, in the words that came
        // with the status and not translated by the page.
        QCOMPARE(ui.item(QStringLiteral("tileSubtitle"), tile)->property("text").toString(),
                 stored.statusText);
        // The keyboard opens it as a click does: Tab to the card, Space.
        QVERIFY(ui.tabTo(QStringLiteral("accountTile_7001")));
        ui.press(Qt::Key_Space);
        QTRY_VERIFY(ui.shown("accountEditor"));
        QCOMPARE(ui.textOf("pageTitle"), QStringLiteral("Edit account"));
        QCOMPARE(ui.textOf("labelField"), QStringLiteral("Ofis"));
        QCOMPARE(ui.textOf("domainField"), QStringLiteral("pbx.example.com"));
        // Only a new account starts with the cursor in the server field. An existing one opens
        // without it, so keys pressed by chance do not change the address.
        QVERIFY(!ui.item("domainField")->hasActiveFocus());
        // Two entries are left, UDP and TCP, yet the closed box still reads TLS. The text
        // therefore comes from the stored transport and not from the list, and opening the line
        // does not quietly turn it into another transport.
        QCOMPARE(ui.item("transportBox")->property("count").toInt(), 2);
        QCOMPARE(ui.item("transportBox")->property("displayText").toString(),
                 QStringLiteral("TLS (encrypted)"));
        // Both errors at once, on an existing account too.
        ui.click(ui.item("domainField"));
        ui.press(QKeySequence::SelectAll);
        ui.press(Qt::Key_Backspace);
        ui.click(ui.item("userField"));
        ui.press(QKeySequence::SelectAll);
        ui.press(Qt::Key_Backspace);
        // The focus is still in the emptied user field. Both required fields are empty at this
        // point, so one submit has to bring up both messages.
        ui.press(Qt::Key_Return); // Enter in a field submits like the button
        QVERIFY(ui.shown("serverError"));
        QVERIFY(ui.shown("userError"));
        QCOMPARE(ui.textOf("submitButton"), QStringLiteral("Save and connect"));
        ui.click("backButton");
        QTRY_VERIFY(!ui.shown("accountEditor"));
        // The server field was emptied in the editor, but the stored line still has its domain and
        // its transport. No torvi_account_add was made either, so the line was not connected anew.
        QCOMPARE(service->accounts().first().domain, QStringLiteral("pbx.example.com"));
        QCOMPARE(service->accounts().first().transport, Transport::tls);
        QVERIFY(fake->callsOf("torvi_account_add").isEmpty());
    }

    // The transport and encryption picked in the editor are what is stored,
    // together with the texts typed before them.
    void transportAndEncryptionChoicesAreStored() {
        SipAccount stored = line(QStringLiteral("7002"), RegistrationStatus::failed, 5);
        stored.label = QStringLiteral("Ev");
        ServiceAccess::lines(*service).accounts = {stored};
        emit service->changed();
        ui.click(QStringLiteral("accountTile_7002"));
        QTRY_VERIFY(ui.shown("accountEditor"));
        // The text is added at the end, which turns "Ev" into "Ev 2". It is typed before the two
        // lists are used so that the later check shows that picking an entry does not put the
        // texts back to their stored values.
        QVERIFY(ui.typeInto("labelField", QStringLiteral(" 2")));
        ui.click("transportBox");
        QQuickItem *tcp = nullptr;
        QTRY_VERIFY((tcp = ui.entryByText(QStringLiteral("TCP"))));
        ui.click(tcp);
        QTRY_COMPARE(ui.item("transportBox")->property("displayText").toString(),
                     QStringLiteral("TCP"));
        // Reads the list that belongs to a box, so that the steps below can wait for it to close
        // or open. The box is looked up again on each call.
        auto popupOf = [this](const char *box) {
            return ui.item(QString::fromLatin1(box))->property("popup").value<QObject *>();
        };
        // The first list has to be closed before the next box is clicked, or the click could land
        // on the closing list instead of on srtpBox. For the same reason the entry is looked up
        // only after the second list is open.
        QTRY_VERIFY(!popupOf("transportBox")->property("visible").toBool());
        ui.click("srtpBox");
        QTRY_VERIFY(popupOf("srtpBox")->property("visible").toBool());
        QQuickItem *optional = nullptr;
        QTRY_VERIFY((optional = ui.entryByText(QStringLiteral("If possible"))));
        ui.click(optional);
        QTRY_COMPARE(ui.item("srtpBox")->property("displayText").toString(),
                     QStringLiteral("If possible"));
        QCOMPARE(ui.textOf("labelField"), QStringLiteral("Ev 2"));
        ui.click("editorSaveButton");
        QTRY_VERIFY(!ui.shown("accountEditor"));
        QTRY_COMPARE(service->accounts().first().transport, Transport::tcp);
        const SipAccount &saved = service->accounts().first();
        // The uid is unchanged, so saving replaced the line in place and did not add a second one.
        // Domain and user are compared with the case's own copy, which the editor never touched.
        QCOMPARE(saved.uid, QStringLiteral("7002"));
        QCOMPARE(saved.label, QStringLiteral("Ev 2"));
        QCOMPARE(saved.domain, stored.domain);
        QCOMPARE(saved.user, stored.user);
        QCOMPARE(saved.srtp, SrtpMode::optional);
    }

    // The voicemail number and the pick-up code: shown as stored, saved with
    // the line when changed, and a line without them stays without them.
    void voicemailNumberAndPickupCodeAreStored_data() {
        // In the first row the number is left alone and only the code is typed, with blanks: " *8
        // " is saved as "*8" and "*97" stays as it was. In the second row neither field is filled,
        // and both must come back empty.
        QTest::addColumn<QString>("storedNumber");
        QTest::addColumn<QString>("typedCode");
        QTest::addColumn<QString>("savedNumber");
        QTest::addColumn<QString>("savedCode");
        QTest::newRow("number kept, code typed") << "*97"
                                                 << " *8 "
                                                 << "*97"
                                                 << "*8";
        QTest::newRow("neither: the line stays without them") << ""
                                                              << ""
                                                              << ""
                                                              << "";
    }
    void voicemailNumberAndPickupCodeAreStored() {
        QFETCH(QString, storedNumber);
        QFETCH(QString, typedCode);
        SipAccount stored = line(QStringLiteral("7003"), RegistrationStatus::failed, 5);
        stored.label = QStringLiteral("Ev");
        stored.voicemailNumber = storedNumber;
        ServiceAccess::lines(*service).accounts = {stored};
        emit service->changed();
        ui.click(QStringLiteral("accountTile_7003"));
        QTRY_VERIFY(ui.shown("accountEditor"));
        QCOMPARE(ui.textOf("voicemailField"), storedNumber);
        QCOMPARE(ui.textOf("pickupField"), QString());
        if (!typedCode.isEmpty())
            QVERIFY(ui.typeInto("pickupField", typedCode));
        // The label is changed in both rows so that there is something to wait for. In the second
        // row nothing else differs, and without "Ev 2" the case could not tell a saved line from
        // one not saved yet.
        QVERIFY(ui.typeInto("labelField", QStringLiteral(" 2")));
        ui.click("submitButton");
        QTRY_VERIFY(!ui.shown("accountEditor"));
        QTRY_COMPARE(service->accounts().first().label, QStringLiteral("Ev 2"));
        const SipAccount &saved = service->accounts().first();
        QTEST(saved.voicemailNumber, "savedNumber");
        QTEST(saved.pickupCode, "savedCode");
        // A line without a number must not mention voicemail in its stored form at all, not even
        // with an empty value.
        if (storedNumber.isEmpty())
            QVERIFY(!saved.toJson().contains(QStringLiteral("voicemail")));
    }

    // The network section is folded under a header that the keyboard opens;
    // what is typed there is checked on submit: a wrong value shows its text
    // under its field and is neither stored nor handed to the engine, a
    // right one is both.
    // In the smallest window the pages scroll; a control reached with Tab
    // below (or above) the part in view is brought into view, so that the
    // keyboard's user sees what they are typing into.
    void tabbedControlComesIntoView_data() {
        // The columns say how to get to the control: through the editor or not, and with the
        // network section opened or not. In the "back to the first field" row the focus has
        // already gone down to the network header, so tabbing on has to come round to the label
        // and the page has to scroll up again.
        QTest::addColumn<bool>("inEditor");
        QTest::addColumn<bool>("openNetwork");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("scroll");
        QTest::newRow("editor: network header") << true << false << "networkHeader"
                                                << "editorScroll";
        QTest::newRow("editor: STUN field") << true << true << "stunField"
                                            << "editorScroll";
        QTest::newRow("editor: back to the first field") << true << true << "labelField"
                                                         << "editorScroll";
        QTest::newRow("settings: codecs") << false << false << "codecsTile"
                                          << "settingsScroll";
    }
    void tabbedControlComesIntoView() {
        QFETCH(bool, inEditor);
        QFETCH(bool, openNetwork);
        QFETCH(QString, target);
        QFETCH(QString, scroll);
        // init() has already opened the window at 460 by 780. It is replaced by one of 360 by 520,
        // in which the pages do not fit and have to scroll.
        closeWindow();
        QVERIFY(loadWindow({360, 520}));
        ServiceAccess::lines(*service).accounts = {
            line(QStringLiteral("7006"), RegistrationStatus::registered, 6)};
        emit service->changed();
        nav->goTo(Page::Settings);
        QTRY_VERIFY(ui.item(QStringLiteral("accountTile_7006")));
        // The way into the editor is by keyboard too, so the focus moves as it would for someone
        // who never uses the mouse.
        if (inEditor) {
            QVERIFY(ui.tabTo(QStringLiteral("accountTile_7006")));
            ui.press(Qt::Key_Space);
            QTRY_VERIFY(ui.shown("accountEditor"));
        }
        if (openNetwork) {
            QVERIFY(ui.tabTo(QStringLiteral("networkHeader"), 80));
            ui.press(Qt::Key_Space);
            QTRY_VERIFY(ui.shown("networkSection"));
        }
        QVERIFY(ui.tabTo(target, 80));
        QQuickItem *area = ui.item(scroll);
        QVERIFY(area);
        // The content item of the scroll area is the part in view: it stays in place while the
        // page moves inside it. Mapped to it, a control's position is its distance from the upper
        // edge of what can be seen.
        auto *view = area->property("contentItem").value<QQuickItem *>();
        QVERIFY(view);
        // Both edges count. In a view 400 high, a control 40 high passes at 360, as it ends
        // exactly at 400, and fails at 361 or at -1. The check is repeated until it holds, since
        // the scrolling may take a moment.
        QQuickItem *focused = ui.item(target);
        // The whole control inside the part of the page in view.
        QTRY_VERIFY2(focused->mapToItem(view, QPointF(0, 0)).y() >= 0 &&
                         focused->mapToItem(view, QPointF(0, focused->height())).y() <=
                             view->height(),
                     qPrintable(QStringLiteral("%1 at %2 in a view %3 high")
                                    .arg(target)
                                    .arg(focused->mapToItem(view, QPointF(0, 0)).y())
                                    .arg(view->height())));
    }

    void networkSettingsInTheEditor_data() {
        // There are two kinds of row. A refused value names the error label and its text and
        // leaves option empty; an accepted one has empty error columns and gives in option the
        // name and value that the engine must receive.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("errorLabel"); // empty: taken
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QString>("option");
        QTest::newRow("proxy without sip:") << "proxyField"
                                            << "proxy.example.com"
                                            << "proxyError"
                                            << "Format: sip:host[:port][;transport=udp|tcp|tls]"
                                            << "";
        QTest::newRow("interval not a number") << "expiresField"
                                               << "soon"
                                               << "expiresError"
                                               << "Must be a whole number from 60 to 86400"
                                               << "";
        // 30 is a whole number but below the lower bound of 60, so it gets the same message as the
        // text "soon". The keep-alive row tests the other end: 4000 is over 3600.
        QTest::newRow("interval too short") << "expiresField"
                                            << "30"
                                            << "expiresError"
                                            << "Must be a whole number from 60 to 86400"
                                            << "";
        QTest::newRow("keep-alive too long") << "keepaliveField"
                                             << "4000"
                                             << "keepaliveError"
                                             << "Must be a whole number from 0 to 3600"
                                             << "";
        QTest::newRow("STUN server with a scheme") << "stunField"
                                                   << "stun:stun.example.com"
                                                   << "stunError"
                                                   << "Format: host[:port]"
                                                   << "";
        QTest::newRow("auth user with a space") << "authUserField"
                                                << "a b"
                                                << "authUserError"
                                                << "Must not contain spaces or control characters"
                                                << "";
        QTest::newRow("proxy taken") << "proxyField"
                                     << "sip:198.51.100.7;transport=tcp"
                                     << ""
                                     << ""
                                     << R"("outbound_proxy","sip:198.51.100.7;transport=tcp")";
        // The blanks are dropped before the number is checked, so " 600 " is valid and reaches the
        // engine as "600".
        QTest::newRow("interval taken") << "expiresField"
                                        << " 600 "
                                        << ""
                                        << ""
                                        << R"("expires","600")";
    }
    void networkSettingsInTheEditor() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, errorLabel);
        QFETCH(QString, errorText);
        QFETCH(QString, option);
        SipAccount stored = line(QStringLiteral("7005"), RegistrationStatus::registered, 5);
        ServiceAccess::lines(*service).accounts = {stored};
        emit service->changed();
        nav->goTo(Page::Settings);
        QTRY_VERIFY(ui.item(QStringLiteral("accountTile_7005")));
        ui.click(QStringLiteral("accountTile_7005"));
        QTRY_VERIFY(ui.shown("accountEditor"));
        QVERIFY(ui.shown("networkHeader"));
        // A screen reader names the header and tells whether it is open.
        QAccessibleInterface *header =
            QAccessible::queryAccessibleInterface(ui.item("networkHeader"));
        QVERIFY(header);
        QCOMPARE(header->text(QAccessible::Name), QStringLiteral("Network"));
        QVERIFY(!header->state().checked);
        QVERIFY(!ui.shown("networkSection")); // folded by default
        // The focus is set directly with the reason that Tab would give, and Return then opens the
        // section. The mouse is not used, so this shows that the header works from the keyboard.
        ui.item("networkHeader")->forceActiveFocus(Qt::TabFocusReason);
        ui.press(Qt::Key_Return);
        QTRY_VERIFY(ui.shown("networkSection"));
        // The state is asked for again through the same interface, so a screen reader hears of the
        // change without having to look the header up anew.
        QVERIFY(header->state().checked);
        QVERIFY(ui.typeInto(field, typed));
        // Saving adds the line to the engine again, and it gets number 6 in place of its old 5.
        // The options have to be sent to the new number, which is why the expected call begins
        // with 6.
        fake->setResult("torvi_account_add", 6);
        ui.click("editorSaveButton");
        if (!errorLabel.isEmpty()) {
            QTRY_VERIFY(ui.shown(errorLabel));
            QCOMPARE(ui.textOf(errorLabel), errorText);
            QVERIFY(ui.shown("accountEditor"));
            // A refused value leaves no trace: the stored network settings still equal the default
            // ones, and no option was sent. The rows with an error end here, with the editor still
            // open.
            QCOMPARE(service->accounts().first().network, LineNetwork{});
            QCOMPARE(fake->callsOf("torvi_account_set_option"), QStringList{});
            return;
        }
        QTRY_VERIFY(!ui.shown("accountEditor"));
        // The whole list is compared, so exactly one option may be sent and settings left at their
        // defaults are not passed on. For the interval row the expected call is
        // torvi_account_set_option(6,"expires","600").
        QTRY_COMPARE(fake->callsOf("torvi_account_set_option"),
                     QStringList{"torvi_account_set_option(6," + option + ")"});
        // Opened again, the line with a setting shows the section unfolded.
        ui.click(QStringLiteral("accountTile_7005"));
        QTRY_VERIFY(ui.shown("accountEditor"));
        QTRY_VERIFY(ui.shown("networkSection"));
        // The field shows the value as it was stored, without the blanks that were typed around
        // it.
        QCOMPARE(ui.textOf(field), typed.trimmed());
    }

    // A line whose server counted new messages shows them under its status,
    // the count following the server; its voicemail button calls the
    // server's address on that line. A line whose server never said shows
    // nothing of it.
    void voicemailOnTheTile() {
        // The line has both an address from its server and a number of its own, 555. The call at
        // the end goes to the server's address, so that one comes first when both are known.
        SipAccount office = line(QStringLiteral("a"), RegistrationStatus::registered, 4);
        office.voicemailNew = 3;
        office.voicemailAccount = QStringLiteral("sip:*97@pbx.example.com");
        office.voicemailNumber = QStringLiteral("555");
        const SipAccount other = line(QStringLiteral("b"), RegistrationStatus::registered, 5);
        ServiceAccess::lines(*service).accounts = {office, other};
        // Line b places calls; line a, live beside it, is the one listened to.
        ServiceAccess::lines(*service).selectedUid = QStringLiteral("b");
        ServiceAccess::lines(*service).allLinesActive = true;
        emit service->changed();
        nav->goTo(Page::Settings);
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = ui.item(QStringLiteral("accountTile_a"))));
        QQuickItem *otherTile = ui.item(QStringLiteral("accountTile_b"));
        QVERIFY(otherTile);
        QQuickItem *text = ui.item(QStringLiteral("tileVoicemail"), tile);
        QVERIFY(text);
        QVERIFY(text->isVisible());
        QCOMPARE(text->property("text").toString(), QStringLiteral("Voicemail: 3 new"));
        QVERIFY(!ui.item(QStringLiteral("tileVoicemail"), otherTile)->isVisible());
        QVERIFY(!ui.item(QStringLiteral("tileVoicemailButton"), otherTile)->isVisible());

        // A count of -1 stands for new messages whose number is not known: the text then has no
        // number. With 0 the text disappears. The card is looked up again after each change,
        // because the page may have made it anew.
        ServiceAccess::lines(*service).accounts[0].voicemailNew = -1;
        emit service->changed();
        QTRY_COMPARE(ui.item(QStringLiteral("tileVoicemail"), ui.item("accountTile_a"))
                         ->property("text")
                         .toString(),
                     QStringLiteral("New voicemail"));
        ServiceAccess::lines(*service).accounts[0].voicemailNew = 0;
        emit service->changed();
        QTRY_VERIFY(
            !ui.item(QStringLiteral("tileVoicemail"), ui.item("accountTile_a"))->isVisible());

        QQuickItem *button =
            ui.item(QStringLiteral("tileVoicemailButton"), ui.item("accountTile_a"));
        QVERIFY(button);
        QCOMPARE(button->property("tip").toString(), QStringLiteral("Listen to voicemail"));
        // The count is 0 by now and the text is hidden, but the button stays usable, so older
        // messages can still be heard.
        QVERIFY(button->isEnabled());
        QVERIFY(fake->callsOf("torvi_make_call").isEmpty());
        QVERIFY(ui.click(button));
        QTRY_COMPARE(fake->callsOf("torvi_make_call"),
                     QStringList{R"(torvi_make_call(4,"sip:*97@pbx.example.com"))"});
        QVERIFY(!ui.shown("accountEditor")); // the button is not a click on the card
    }

    // Delete asks first: Cancel and Escape keep the account, Delete removes it.
    void deleteAsksFirst() {
        ServiceAccess::lines(*service).accounts = {
            line(QStringLiteral("a"), RegistrationStatus::failed, 5),
            line(QStringLiteral("b"), RegistrationStatus::failed, 6)};
        // The lines are not all live, so only the selected line a counts as in use. Line b
        // therefore reads "Passive" on its card although its status is failed.
        ServiceAccess::lines(*service).selectedUid = QStringLiteral("a");
        emit service->changed();
        QVERIFY(ui.shown("allLinesRow"));
        QQuickItem *tile = ui.item(QStringLiteral("accountTile_b"));
        QVERIFY(tile);
        QCOMPARE(ui.item(QStringLiteral("tileSubtitle"), tile)->property("text").toString(),
                 QStringLiteral("Passive"));
        // A notification that changes nothing keeps the cards (and an open menu).
        emit service->changed();
        // The pointers are compared, not the contents: it has to be the very same card. A card
        // made anew would look alike but would lose its open menu.
        QCOMPARE(ui.item(QStringLiteral("accountTile_b")), tile);
        // Opens the menu on the card of b and picks Delete, up to the point where the question is
        // shown. It is used three times and finds the card and the button anew each time. It
        // returns nothing because the checking macros leave a function with a plain return.
        const auto openDelete = [&] {
            ui.click(ui.itemIn(QStringLiteral("accountTile_b"), QStringLiteral("tileMenuButton")));
            QTRY_VERIFY(ui.shown("tileDelete"));
            QCOMPARE(ui.textOf("tileLineEntry"), QStringLiteral("Use this line"));
            ui.click("tileDelete");
            QTRY_VERIFY(ui.shown("deleteDialogBody"));
        };
        openDelete();
        QCOMPARE(ui.textOf("deleteDialogBody"),
                 QStringLiteral("b@pbx.example.com will be removed. Your call history and other "
                                "settings are not affected."));
        // Buttons written as everywhere else, the red one with light text.
        for (const char *name : {"deleteCancel", "deleteConfirm"}) {
            QQuickItem *button = ui.item(QString::fromLatin1(name));
            // MixedCase is the setting that leaves a text as it is written, without turning it
            // into capitals.
            QCOMPARE(button->property("font").value<QFont>().capitalization(), QFont::MixedCase);
        }
        auto *confirmText = ui.item("deleteConfirm")->property("contentItem").value<QQuickItem *>();
        // This is the same object the QML pages use, so changing the mode here recolours the
        // dialog that is open at the moment.
        auto *theme = engine->singletonInstance<Theme *>(qmlTypeId("Torvi", 1, 0, "Theme"));
        QVERIFY(theme);
        for (const char *mode : {"dark", "light"}) {
            theme->setMode(QString::fromLatin1(mode));
            // The text has to follow the theme in both modes while the dialog stays open. rgba()
            // is compared so that only the colour counts and not the form in which each QColor
            // stores it.
            QCOMPARE(confirmText->property("color").value<QColor>().rgba(),
                     theme->onError().rgba());
        }
        ui.click("deleteCancel");
        QTRY_VERIFY(!ui.shown("deleteDialogBody"));
        QCOMPARE(service->accounts().size(), 2);
        openDelete();
        ui.press(Qt::Key_Escape);
        QTRY_VERIFY(!ui.shown("deleteDialogBody"));
        QCOMPARE(service->accounts().size(), 2);
        openDelete();
        ui.click("deleteConfirm");
        QTRY_COMPARE(service->accounts().size(), 1);
        QCOMPARE(service->accounts().first().uid, QStringLiteral("a"));
        // A removed card may exist for a while before it is deleted, so a hidden one counts as
        // gone as well.
        QTRY_VERIFY(!ui.item(QStringLiteral("accountTile_b")) ||
                    !ui.item(QStringLiteral("accountTile_b"))->isVisible());
        QVERIFY(!ui.shown("allLinesRow"));
    }

    // Every text of the page follows the language, except names.
    void languageChangesEveryVisibleText() {
        ServiceAccess::lines(*service).accounts = {
            line(QStringLiteral("a"), RegistrationStatus::failed, 5)};
        emit service->changed();
        const QSet<QString> names{QStringLiteral("Halvora Torvi"), SettingsState::promoHost(),
                                  QStringLiteral("a@pbx.example.com")};
        // Collects the texts that can be seen on the settings page, leaving out hidden items,
        // symbols, empty texts and the names above. It is called before and after the change of
        // language and looks the page up each time.
        const auto texts = [&] {
            QStringList out;
            for (QQuickItem *candidate : ui.allItems(ui.item(QStringLiteral("settingsPage")))) {
                if (!candidate->isVisible() || candidate->property("name").isValid())
                    continue; // symbols are not texts
                const QString text = candidate->property("text").toString();
                if (!text.isEmpty() && !names.contains(text))
                    out.append(text);
            }
            return out;
        };
        const QStringList english = texts();
        // This guards the comparison below: with an empty or very short list the loop would find
        // nothing wrong and the case would pass without having tested anything.
        QVERIFY(english.size() > 25);
        ui.click("languageBox");
        QQuickItem *turkish = nullptr;
        QTRY_VERIFY((turkish = ui.entryByText(QStringLiteral("Türkçe"))));
        ui.click(turkish);
        QTRY_COMPARE(locale->lang(), AppLang::tr);
        const QStringList after = texts();
        // The same number of texts has to be there afterwards, so none was lost. None of the
        // English ones may remain either, so a new text that is spelled alike in both languages
        // has to be added to names.
        QCOMPARE(after.size(), english.size());
        for (const QString &text : english)
            QVERIFY2(!after.contains(text), qPrintable(text));
        QCOMPARE(ui.item("languageBox")->property("displayText").toString(),
                 QStringLiteral("Türkçe"));
    }

    // Bindings to the texts of Tr in the module "Torvi", plain and composed,
    // follow every language change, and QML can choose the language.
    void textBindingsFollowTheLanguage() {
        QQmlComponent component(engine.get());
        component.setData(R"(
            import QtQml
            import Torvi
            QtObject {
                property string plain: Tr.call
                property string composed: Tr.composed.seconds(10)
                property string pair: Tr.composed.advancedCodecsSubtitle(3, 8)
                property string mode: Tr.composed.srtpDescription(2)
                property int language: Tr.languageIndex
                property string label: Tr.languageLabel(2)
                function choose(index) { Tr.languageIndex = index }
            }
        )",
                          QUrl(QStringLiteral("qrc:/test.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        // The language is set only after the object has been made. The new texts can therefore
        // come only from bindings that were evaluated again, not from their first evaluation.
        locale->set(AppLang::tr);
        QCOMPARE(object->property("plain").toString(), QStringLiteral("Ara"));
        QCOMPARE(object->property("composed").toString(), QStringLiteral("10 saniye"));
        QCOMPARE(object->property("label").toString(), QStringLiteral("Deutsch"));

        locale->set(AppLang::en);
        QCOMPARE(object->property("plain").toString(), QStringLiteral("Call"));
        QCOMPARE(object->property("pair").toString(),
                 QStringLiteral("3/8 codecs enabled · tap to reorder"));
        // The index counts the languages from 0: 1 is English and 2 is German. That is why
        // languageLabel(2) reads "Deutsch" whatever the current language, and why choose(2) below
        // switches to German.
        QCOMPARE(object->property("language").toInt(), 1);

        // A function written in QML takes its arguments as QVariant when it is called from C++, so
        // a plain int argument would not match it.
        QMetaObject::invokeMethod(object.get(), "choose", Q_ARG(QVariant, 2));
        QCOMPARE(locale->lang(), AppLang::de);
        QCOMPARE(object->property("composed").toString(), QStringLiteral("10 Sekunden"));
        QCOMPARE(object->property("mode").toString(),
                 QStringLiteral("Anruf schlägt fehl, wenn keine Verschlüsselung möglich ist"));
        // A Preferences object made here reads the choice back, so the change made from QML has
        // reached the store and not just the running program.
        QCOMPARE(Preferences().text("appLanguage"), std::optional<QString>("de"));
    }

    // The page's scroll bar lies beside the controls, not over their arrows
    // and switches.
    void scrollBarKeepsClearOfTheControls() {
        auto *scroll = ui.item(QStringLiteral("settingsScroll"));
        QVERIFY(scroll);
        QQuickItem *bar = nullptr;
        for (QQuickItem *candidate : ui.allItems(scroll)) {
            // The bar is made by the control style and has no name to look for, so it is found by
            // its class and direction. The horizontal bar is of the same class and must not be
            // taken.
            if (candidate->inherits("QQuickScrollBar") &&
                candidate->property("orientation").toInt() == Qt::Vertical)
                bar = candidate;
        }
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        const qreal barLeft = bar->mapToScene({0, 0}).x();
        int checked = 0;
        for (QQuickItem *candidate : ui.allItems(scroll)) {
            if (!candidate->isVisible() ||
                !(candidate->inherits("QQuickComboBox") || candidate->inherits("QQuickSwitch")))
                continue;
            // The right edge of each visible box and switch is compared with the left edge of the
            // bar, both in scene coordinates. A control may touch the bar but not reach under it.
            const qreal right = candidate->mapToScene({candidate->width(), 0}).x();
            QVERIFY2(right <= barLeft,
                     qPrintable(QStringLiteral("%1 ends at %2, the bar starts at %3")
                                    .arg(candidate->objectName())
                                    .arg(right)
                                    .arg(barLeft)));
            ++checked;
        }
        QVERIFY(checked >= 6); // the language, the three devices, two switches
    }

    // Options: always on top sets the window and the store; auto-answer shows
    // its delay only while on.
    void switchesTakeEffect() {
        QVERIFY(!window->flags().testFlag(Qt::WindowStaysOnTopHint));
        ui.click("alwaysOnTopRowSwitch");
        QTRY_VERIFY(window->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(nav->alwaysOnTop());
        // The stored value is compared as an optional, so a missing entry is not mistaken for
        // false. After the second click the store must hold an explicit false.
        QCOMPARE(ServiceAccess::preferences(*service).flag(QStringLiteral("alwaysOnTop")),
                 std::optional(true));
        ui.click("alwaysOnTopRowSwitch");
        QTRY_VERIFY(!window->flags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(ServiceAccess::preferences(*service).flag(QStringLiteral("alwaysOnTop")),
                 std::optional(false));

        QVERIFY(!ui.shown("answerDelay"));
        ui.click("autoAnswerRowSwitch");
        QVERIFY(service->autoAnswer());
        QTRY_VERIFY(ui.shown("answerDelay"));
        QCOMPARE(ui.item("answerDelayBox")->property("displayText").toString(),
                 QStringLiteral("2 seconds"));
        // A pick from the list: the entry's value reaches the service and the
        // store, and the closed choice shows it.
        QVERIFY(QMetaObject::invokeMethod(ui.item("answerDelayBox"), "activated", Q_ARG(int, 3)));
        QCOMPARE(service->autoAnswerDelay(), 10);
        QCOMPARE(ServiceAccess::preferences(*service).integer(QStringLiteral("autoAnswerDelay")),
                 std::optional(10));
        // Sending activated runs the page's handler but does not move the box by itself. The text
        // and the index 3 can therefore appear only because the box follows the delay held by the
        // service.
        QTRY_COMPARE(ui.item("answerDelayBox")->property("displayText").toString(),
                     QStringLiteral("10 seconds"));
        QCOMPARE(ui.item("answerDelayBox")->property("currentIndex").toInt(), 3);
        ui.click("autoAnswerRowSwitch");
        QVERIFY(!service->autoAnswer());
        QTRY_VERIFY(!ui.shown("answerDelay"));
    }

    // Material's switches draw their handle's shadow with a shader effect,
    // which Qt Quick's software renderer does not have: the handle is drawn
    // there all the same, without the shadow, off and on.
    void switchHandlesAreDrawnInSoftware_data() {
        QTest::addColumn<QString>("page"); // the tile that opens it; empty: the settings page
        QTest::addColumn<QString>("name");
        // The column tells whether the case has to switch the control on first. The codec's switch
        // is already on, because its priority of 230 is not 0, so its row says false and the
        // switch is left alone.
        QTest::addColumn<bool>("checked");
        QTest::newRow("always on top, off")
            << QString() << QStringLiteral("alwaysOnTopRowSwitch") << false;
        QTest::newRow("always on top, on")
            << QString() << QStringLiteral("alwaysOnTopRowSwitch") << true;
        QTest::newRow("auto-answer, off")
            << QString() << QStringLiteral("autoAnswerRowSwitch") << false;
        // Made with the codec page, after the window showed.
        QTest::newRow("codec, on")
            << QStringLiteral("codecsTile") << QStringLiteral("codecSwitch_PCMA/8000/1") << false;
    }

    void switchHandlesAreDrawnInSoftware() {
        QFETCH(QString, page);
        QFETCH(QString, name);
        QFETCH(bool, checked);
        QVERIFY(window->rendererInterface());
        // The case means something only with the software renderer, so it stops here under any
        // other.
        QCOMPARE(window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        if (!page.isEmpty()) {
            const TorviCodec list[] = {codec("opus/48000/2", 250), codec("PCMA/8000/1", 230)};
            fake->setCodecs(list, 2);
            // The codecs have to be in the service before the page opens; without any, it shows
            // only its empty text and there would be no switch to look at.
            QCoro::waitFor(service->refreshCodecs());
            ui.click(page);
            QTRY_VERIFY(ui.shown("codecPage"));
        }
        QQuickItem *toggle = ui.item(name);
        QVERIFY(toggle);
        if (checked) {
            ui.click(name);
            QTRY_VERIFY(toggle->property("checked").toBool());
        }
        auto *indicator = toggle->property("indicator").value<QQuickItem *>();
        QVERIFY(indicator);
        auto *handle = indicator->property("handle").value<QQuickItem *>();
        QVERIFY(handle);
        // The handle slides to its place; its middle is then in its colour.
        QTRY_VERIFY_WITH_TIMEOUT(ui.drawnInItsColour(handle), 2000);
        // Switching back also restores the option in the service and the store, so the next row
        // starts from off again.
        if (checked) {
            ui.click(name);
            QTRY_VERIFY(!toggle->property("checked").toBool());
        }
        if (!page.isEmpty()) {
            ui.press(Qt::Key_Escape);
            QTRY_VERIFY(!ui.shown("codecPage"));
        }
    }

    // The recordings' folder through the folder picker: it opens at the
    // current folder and the chosen one is kept; cancelled, nothing changes.
    void recordFolderThroughThePicker() {
        // Two different folders are used, so that the one shown when the picker opens cannot be
        // mistaken for the one chosen in it.
        QTemporaryDir before;
        QTemporaryDir dir;
        settingsState()->setRecordDir(before.path());
        QVERIFY(ui.click("chooseFolderButton"));
        QObject *picker = ui.object("recordFolderDialog");
        QVERIFY(picker);
        QTRY_VERIFY(picker->property("visible").toBool());
        QCOMPARE(picker->property("title").toString(),
                 QStringLiteral("Choose the folder for recordings"));
        QCOMPARE(picker->property("currentFolder").toUrl(), QUrl::fromLocalFile(before.path()));
        // The choice is made on the dialog object itself: the folder is set and the dialog
        // accepted, as its own buttons would do. The result then depends on the page's handler and
        // not on how the picker looks.
        QVERIFY(picker->setProperty("selectedFolder", QUrl::fromLocalFile(dir.path())));
        QVERIFY(QMetaObject::invokeMethod(picker, "accept"));
        QTRY_COMPARE(settingsState()->recordDir(), dir.path());
        QVERIFY(ui.click("chooseFolderButton"));
        QTRY_VERIFY(picker->property("visible").toBool());
        QVERIFY(QMetaObject::invokeMethod(picker, "reject"));
        QTRY_VERIFY(!picker->property("visible").toBool());
        QCOMPARE(settingsState()->recordDir(), dir.path());
        // Both folders are deleted when the case ends, so the setting must not go on pointing to
        // one of them.
        settingsState()->setRecordDir(QString());
    }

    // Devices: an unknown stored microphone shows the system default.
    void devicesShowTheSystemDefaultForUnknownIds() {
        const TorviAudioDevice devices[] = {device(1, 1, 0, "USB headset"),
                                            device(2, 0, 2, "Speakers")};
        fake->setDevices(0, devices, 2);
        // No device has the id 9, as after a headset was unplugged, while 2 is the id of the
        // speakers. One list must fall back to the default and the other must show its device.
        ServiceAccess::media(*service).captureDevice = 9;
        ServiceAccess::media(*service).playbackDevice = 2;
        ui.click("refreshDevicesButton");
        QTRY_COMPARE(service->audioDevices().size(), 2);
        QTRY_COMPARE(ui.item("microphoneChoiceBox")->property("displayText").toString(),
                     QStringLiteral("System default"));
        QCOMPARE(ui.item("speakerChoiceBox")->property("displayText").toString(),
                 QStringLiteral("Speakers"));
        // The list: system default first, then the microphones; a pick sets
        // the device by its id.
        QQuickItem *microphones = ui.item("microphoneChoiceBox");
        // The two entries are the system default and the headset. The speakers have no inputs and
        // are not offered here, so entry 1 is the headset.
        QCOMPARE(microphones->property("count").toInt(), 2);
        QVERIFY(QMetaObject::invokeMethod(microphones, "activated", Q_ARG(int, 1)));
        QTRY_COMPARE(service->captureDevice(), 1);
        QTRY_COMPARE(microphones->property("displayText").toString(),
                     QStringLiteral("USB headset"));
        // cleanup() does not touch the chosen devices, so the case sets them back to -1 itself.
        ServiceAccess::media(*service).captureDevice = -1;
        ServiceAccess::media(*service).playbackDevice = -1;
    }

    // The codec page: switches call the service, a drag by the handle hands
    // the new order to the engine, and the page keeps showing the service's
    // order.
    void codecToggleAndDrag() {
        // The first three codecs are on and the last, with priority 0, is off. That gives the
        // "3/4" in the subtitle, the bold titles of the enabled codecs and the plain title of
        // PCMU.
        const TorviCodec list[] = {codec("opus/48000/2", 250), codec("G722/16000/1", 240),
                                   codec("PCMA/8000/1", 230), codec("PCMU/8000/1", 0)};
        fake->setCodecs(list, 4);
        QCoro::waitFor(service->refreshCodecs());
        QCOMPARE(ui.textOf("codecsSubtitle"),
                 QStringLiteral("3/4 codecs enabled · tap to reorder"));
        ui.click("codecsTile");
        QTRY_VERIFY(ui.shown("codecPage"));
        QVERIFY(ui.shown("restoreCodecsButton"));
        QQuickItem *pcmu = ui.item(QStringLiteral("codecRow_PCMU/8000/1"));
        QVERIFY(pcmu);
        QQuickItem *pcmuTitle = ui.item(QStringLiteral("codecTitle"), pcmu);
        QVERIFY(!pcmuTitle->property("font").value<QFont>().bold());
        QVERIFY(ui.itemIn(QStringLiteral("codecRow_opus/48000/2"), QStringLiteral("codecTitle"))
                    ->property("font")
                    .value<QFont>()
                    .bold());
        QCOMPARE(ui.item(QStringLiteral("codecDetail"), pcmu)->property("text").toString(),
                 QStringLiteral("8 kHz"));

        fake->reset();
        fake->setCodecs(list, 4);
        ui.click("codecSwitch_PCMU/8000/1");
        // One switch sends the priorities of all four codecs, counting down from 250 in the order
        // of the list: 250, 249, 248 and, for PCMU now that it is on, 247.
        QTRY_COMPARE(fake->callsOf("torvi_set_codec_priority").size(), 4);
        QCOMPARE(fake->callsOf("torvi_set_codec_priority").last(),
                 QStringLiteral("torvi_set_codec_priority(\"PCMU/8000/1\",247)"));

        // The entry does not start a drag; the handle does, at once.
        fake->reset();
        fake->setCodecs(list, 4);
        QQuickItem *opus = ui.item(QStringLiteral("codecRow_opus/48000/2"));
        // Presses in the middle of the item's width, 28 below its top, moves in ten steps and lets
        // go. For 4 * 56 = 224 the steps are 22, 44, 67 and so on up to 224. A single jump would
        // not look like a drag to the handlers, which need to see the pointer move.
        const auto drag = [&](QQuickItem *from, qreal dy) {
            const QPoint start = from->mapToScene(QPointF(from->width() / 2, 28)).toPoint();
            QTest::mousePress(window, Qt::LeftButton, {}, start);
            for (int step = 1; step <= 10; ++step)
                QTest::mouseMove(window, start + QPoint(0, int(dy * step / 10)));
            QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, int(dy)));
        };
        drag(opus, 4 * 56);
        // Nothing is expected to happen here, so there is nothing to wait for. The pause gives a
        // wrong call the time to arrive before the list is checked.
        QTest::qWait(100);
        QVERIFY(fake->callsOf("torvi_set_codec_priority").isEmpty());

        drag(ui.item(QStringLiteral("codecHandle_opus/48000/2")), 4 * 56);
        QTRY_COMPARE(fake->callsOf("torvi_set_codec_priority").size(), 4);
        // Opus has moved from the first place to the last. The enabled codecs count down from 250
        // in their new order, and the disabled PCMU gets 0 without using up a number, so Opus gets
        // 248 and not 247.
        QCOMPARE(fake->callsOf("torvi_set_codec_priority"),
                 QStringList({"torvi_set_codec_priority(\"G722/16000/1\",250)",
                              "torvi_set_codec_priority(\"PCMA/8000/1\",249)",
                              "torvi_set_codec_priority(\"PCMU/8000/1\",0)",
                              "torvi_set_codec_priority(\"opus/48000/2\",248)"}));
        // The stand-in engine kept its order, so the page shows it unchanged.
        QTRY_COMPARE(opus->y(), 0.0);
        QCOMPARE(ui.item(QStringLiteral("codecTitle"), opus)->property("text").toString(),
                 QStringLiteral("Opus"));

        // Restore default hands the built-in order to the engine.
        fake->reset();
        fake->setCodecs(list, 4);
        ui.click("restoreCodecsButton");
        QTRY_VERIFY(!fake->callsOf("torvi_set_codec_priority").isEmpty());
        QCOMPARE(fake->callsOf("torvi_set_codec_priority").first(),
                 QStringLiteral("torvi_set_codec_priority(\"opus/48000/2\",250)"));
        ui.click("backButton");
        QTRY_VERIFY(!ui.shown("codecPage"));
    }

    // A locked keyring is told at the top of the page, where a start
    // without readable passwords lands, until it is closed.
    void keyringProblemShowsUntilClosed() {
        // The message is checked in Turkish, so its translation is tested along with it. cleanup()
        // sets the language back to English.
        locale->set(AppLang::tr);
        QVERIFY(ui.shown("settingsPage"));
        QVERIFY(!ui.shown("errorBanner"));
        ServiceAccess::notices(*service).keyringProblem = KeyringProblem::locked;
        emit service->changed();
        QVERIFY(ui.shown("errorBanner"));
        QCOMPARE(ui.textOf("errorText"), QStringLiteral("Anahtarlık kilitli: hat şifreleri "
                                                        "okunamadı. Kilidini açın; hatlar, "
                                                        "anahtarlık açılır açılmaz bağlanır."));
        ui.click("errorClose");
        // Closing the banner clears the problem in the service itself. If the banner were only
        // hidden, the next change notification could bring it back.
        QCOMPARE(service->keyringProblem(), KeyringProblem::none);
        QVERIFY(!ui.shown("errorBanner"));
    }

    // Without codecs: the heading, the hint and the empty text only.
    void codecPageWithoutCodecs() {
        // The service has no codecs here, because cleanup() empties its list after every case and
        // nothing loads them in this one. The tile then gives a hint in place of a count such as
        // 3/4, but it still opens the page.
        QCOMPARE(ui.textOf("codecsSubtitle"),
                 QStringLiteral("Connect to an account to see codecs."));
        ui.click("codecsTile");
        QTRY_VERIFY(ui.shown("codecPage"));
        QVERIFY(ui.shown("codecsEmptyText"));
        QVERIFY(!ui.shown("restoreCodecsButton"));
        QVERIFY(!ui.shown("codecList"));
        QCOMPARE(ui.textOf("pageTitle"), QStringLiteral("Advanced"));
        ui.click("backButton");
        QTRY_VERIFY(!ui.shown("codecPage"));
    }

    // About: versions in one line, and a link that cannot be opened says so.
    // Light or dark by choice, stored with the other options; a new start
    // (a new colour scheme) takes the stored choice.
    void colorSchemeChoice_data() {
        // Each row gives the entry as it reads in the list, the word it is stored as, and whether
        // the window is dark after it. For "System" the answer is taken from the platform, so the
        // row holds on a dark desktop too.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << "Dark"
                              << "dark" << true;
        QTest::newRow("light") << "Light"
                               << "light" << false;
        // Offscreen there is no appearance portal and the palette is light.
        QTest::newRow("system") << "System"
                                << "system" << Theme::platformIsDark();
    }
    void colorSchemeChoice() {
        QFETCH(QString, entry);
        QFETCH(QString, stored);
        QFETCH(bool, dark);
        auto *theme = engine->singletonInstance<Theme *>(qmlTypeId("Torvi", 1, 0, "Theme"));
        QVERIFY(theme);
        // From the other end of the choice.
        theme->chooseMode(dark ? QStringLiteral("light") : QStringLiteral("dark"));
        QVERIFY(ui.click("colorSchemeBox"));
        QQuickItem *choice = nullptr;
        QTRY_VERIFY((choice = ui.entryByText(entry)));
        QVERIFY(ui.click(choice));
        QTRY_COMPARE(theme->dark(), dark);
        QCOMPARE(theme->mode(), stored);
        QCOMPARE(ui.item("colorSchemeBox")->property("displayText").toString(), entry);
        QCOMPARE(Preferences().text(QStringLiteral("colorScheme")), stored);
        // A second Theme reads the store when it is made, as at the next start of the program. It
        // shares nothing with the first but the stored choice.
        Theme again;
        QCOMPARE(again.mode(), stored);
        QCOMPARE(again.dark(), dark);
        // The choice is kept in the store and outlives this window, so it is set back for the
        // cases that follow.
        theme->chooseMode(QStringLiteral("system"));
    }

    // About lists the window's keys.
    void aboutListsTheShortcuts() {
        // The entries are numbered from 0 to 6. Once the last one exists, all seven can be read in
        // order.
        QTRY_VERIFY(ui.item("shortcut_6"));
        QStringList listed;
        for (int i = 0; i < 7; ++i)
            listed.append(ui.textOf(QStringLiteral("shortcut_%1").arg(i)));
        QCOMPARE(listed,
                 (QStringList{"Esc, Ctrl+E \u2014 Hang up", "Enter \u2014 Answer",
                              "Ctrl+H \u2014 Hold", "Ctrl+M \u2014 Mute", "Ctrl+T \u2014 Transfer",
                              "Ctrl+L \u2014 Go to the number field",
                              "\u2191 \u2193 \u2014 One row up or down in a list"}));
    }

    void aboutAndTheLink() {
        QCOMPARE(ui.textOf("aboutVersionLine"),
                 QStringLiteral("Version 2.1.0+1  ·  ") + service->engineVersion());
        QVERIFY(!service->engineVersion().isEmpty());
        QList<QUrl> asked;
        // The function that opens links is replaced by one that notes the address and reports
        // failure. No browser is started, and the page has to take the path that shows the
        // message.
        settingsState()->launcher = [&asked](const QUrl &url) -> QCoro::Task<bool> {
            asked.append(url);
            co_return false;
        };
        // The maker line under the card opens the same address as the card's
        // button, and reads the same in every language.
        ui.click("makerLine");
        QCOMPARE(asked, QList<QUrl>{SettingsState::promoUrl()});
        // The list is emptied so that the second comparison again expects exactly one address, the
        // one asked for by the button.
        asked.clear();
        ui.click("promoButton");
        QCOMPARE(asked, QList<QUrl>{SettingsState::promoUrl()});
        QTRY_VERIFY(ui.shown("linkToastText"));
        QCOMPARE(ui.textOf("linkToastText"),
                 QStringLiteral("Could not open link: ") + SettingsState::promoUrl().toString());
        QCOMPARE(ui.textOf("promoButton"), SettingsState::promoHost());
        // The name of the site is not translated, so the line has to read the same after each
        // change of language.
        for (AppLang lang : l10n::languages) {
            locale->set(lang);
            QCOMPARE(ui.textOf("makerLine"), SettingsState::promoHost());
        }
    }
};

// Provides main() with a GUI application and runs all the slots. The class with Q_OBJECT is
// defined in this source file and not in a header, so the generated moc code has to be included
// here, after the class.
QTEST_MAIN(TestSettingsGui)
#include "tst_settings_gui.moc"
