// The settings screens' rules as tables: account tiles, device choices, the
// folder and codec subtitles, the About line, the codec drop and the account
// editor's checks and trimming.
#include "home_screen_rules.h"
#include "service_access.h"
#include "settings_rules.h"
#include "sip_service.h"
#include "test_support.h"

#include <QTest>

#include <memory>

// The tables below carry these types as columns, and addColumn and QFETCH need them known to Qt's
// metatype system. The macro has to stand at global scope, outside the anonymous namespace, and
// before the first use of the type as a column.
Q_DECLARE_METATYPE(RegistrationStatus)
Q_DECLARE_METATYPE(PasswordState)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

SipAccount account(const QString &uid, RegistrationStatus status, const QString &label = {},
                   const QString &statusText = {}) {
    SipAccount a;
    a.uid = uid;
    a.label = label;
    a.user = uid;
    a.domain = QStringLiteral("pbx.example.com");
    a.status = status;
    a.statusText = statusText;
    return a;
}

// Each name becomes a full codec id, "A" turning into "A/8000/1", and all get the same priority of
// 100. The names have to differ, because drop() counts how often each codec occurs in the result.
QList<Codec> codecs(const QStringList &names) {
    QList<Codec> out;
    for (const QString &name : names)
        out.append(Codec{name + QStringLiteral("/8000/1"), 100});
    return out;
}

// Reads back through shortName(), which undoes what codecs() appended, so the list A, B, C gives
// "A B C". Priorities do not show here; a test that cares about them has to compare the codecs
// themselves.
QString names(const QList<Codec> &list) {
    QStringList out;
    for (const Codec &c : list)
        out.append(c.shortName());
    return out.join(QLatin1Char(' '));
}

// Packs values, texts and their order into one string such as "0=Instantly|2=2 seconds", so a
// single comparison covers the whole list. The number is filled in first and cannot bring in a
// place marker that would upset the second arg().
QString texts(const QList<settings::Choice> &choices) {
    QStringList out;
    for (const settings::Choice &c : choices)
        out.append(QStringLiteral("%1=%2").arg(c.value).arg(c.text));
    return out.join(QLatin1Char('|'));
}

} // namespace

// Qt Test pairs each slot with the slot of the same name plus _data and runs it once for each row.
// The two halves meet through column names given as strings: QFETCH reads a column into a
// variable, and QTEST compares a result with the column it names. Renaming a column means changing
// both halves.
class TestSettingsRules : public QObject {
    Q_OBJECT

private slots:
    // Status dot and text, subtitle, badge and the menu's line entry of one
    // card, for live and passive lines.
    void accountTile_data() {
        // The first seven columns are input, the rest the expected tile. Each row streams its
        // values in this same order and with exactly these types, so a new column needs a value at
        // the same place in each row below.
        QTest::addColumn<RegistrationStatus>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("allLines");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("anyCall");
        QTest::addColumn<QColor>("dot");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("lineEntry");
        QTest::addColumn<bool>("entryEnabled");

        const auto reg = RegistrationStatus::registered;
        // The count of 1 is what suppresses the badge: the next row differs from this one in the
        // count alone and gets ACTIVE.
        QTest::newRow("only line, registered, no badge")
            << reg << ""
            << "" << true << false << 1 << false << screen::green << "Connected"
            << ""
            << "" << false;
        QTest::newRow("selected of two, one line: ACTIVE")
            << reg << ""
            << "" << true << false << 2 << false << screen::green << "Connected"
            << "ACTIVE"
            << "" << false;
        // With all lines live, being selected no longer sets a line apart as the active one, so
        // the badge changes from ACTIVE to OUT.
        QTest::newRow("selected of two, all lines: OUT")
            << RegistrationStatus::registering << ""
            << "" << true << true << 2 << false << screen::orange << "Connecting…"
            << "OUT"
            << "" << false;
        // The line is registered, yet the tile is grey and says Passive: without all-lines mode a
        // line that is not selected hides its real status. It gets the menu entry that would
        // select it instead.
        QTest::newRow("other line is passive, no call")
            << reg << ""
            << "" << false << false << 2 << false << screen::grey << "Passive"
            << ""
            << "Use this line" << true;
        // A running call greys out the entry but keeps its text, so the menu does not change shape
        // during a call.
        QTest::newRow("passive line during a call cannot be used")
            << reg << ""
            << "" << false << false << 2 << true << screen::grey << "Passive"
            << ""
            << "Use this line" << false;
        QTest::newRow("passive line ignores its failure text")
            << RegistrationStatus::failed << ""
            << "Kimlik doğrulama başarısız" << false << false << 2 << false << screen::grey
            << "Passive"
            << ""
            << "Use this line" << true;
        // Here the entry places a call instead of switching lines, so a running call does not
        // disable it. The dot is grey as on a passive line, but the subtitle gives the real
        // status, which is how the two cases stay apart.
        QTest::newRow("all lines: other line live, callable during a call")
            << RegistrationStatus::idle << ""
            << "" << false << true << 2 << true << screen::grey << "Not connected"
            << ""
            << "Call from this line" << true;
        QTest::newRow("live failure text wins over the label")
            << RegistrationStatus::failed << "Ofis"
            << "Kimlik doğrulama başarısız" << true << false << 1 << false << screen::red
            << "Kimlik doğrulama başarısız"
            << ""
            << "" << false;
        // The label has taken over the title, so the subtitle is free for the address. The word
        // Connected is gone, and the dot alone still tells the status.
        QTest::newRow("labelled line shows user@domain")
            << reg << "Ofis"
            << "" << true << false << 1 << false << screen::green << "7001@pbx.example.com"
            << ""
            << "" << false;
        // The label wins over Passive in the subtitle as well; the grey dot and the menu entry are
        // what still mark the line as passive.
        QTest::newRow("labelled passive line shows user@domain")
            << reg << "Ofis"
            << "" << false << false << 2 << false << screen::grey << "7001@pbx.example.com"
            << ""
            << "Use this line" << true;
    }
    void accountTile() {
        QFETCH(RegistrationStatus, status);
        QFETCH(QString, label);
        QFETCH(QString, statusText);
        QFETCH(bool, selected);
        QFETCH(bool, allLines);
        QFETCH(int, count);
        QFETCH(bool, anyCall);
        const SipAccount line = account(QStringLiteral("7001"), status, label, statusText);
        // "other" matches no line in the test, so it stands for a selection elsewhere. The tile
        // learns whether it is selected just by comparing this uid with its own.
        const settings::LineContext context{selected ? line.uid : QStringLiteral("other"), allLines,
                                            count, anyCall};
        const settings::AccountTile tile = settings::accountTile(line, context, AppLang::en);
        QCOMPARE(tile.selected, selected);
        // Derived from the inputs instead of being a column: a line is live when all lines are or
        // when it is the selected one. Both live and passive rows go through this check.
        QCOMPARE(tile.live, allLines || selected);
        QTEST(tile.dot, "dot");
        QTEST(tile.subtitle, "subtitle");
        QTEST(tile.badge, "badge");
        QTEST(tile.lineEntry, "lineEntry");
        QTEST(tile.lineEntryEnabled, "entryEnabled");
        // The title depends on the label alone, whatever the status: "Ofis" when there is one,
        // otherwise user@domain.
        QCOMPARE(tile.title, label.isEmpty() ? QStringLiteral("7001@pbx.example.com") : label);
    }

    // A line while the keyring stays locked: one whose stored password is
    // unread waits, one whose password is held in memory only says so, in
    // each language, live or passive.
    void accountTileWhileTheKeyringIsLocked_data() {
        QTest::addColumn<RegistrationStatus>("status");
        QTest::addColumn<PasswordState>("password");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QColor>("dot");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("note");
        const auto waiting = RegistrationStatus::waitingForKeyring;
        QTest::newRow("unread, waiting")
            << waiting << PasswordState::unread << true << AppLang::en << screen::orange
            << "Waiting for the keyring to be unlocked"
            << "";
        QTest::newRow("unread, waiting, German")
            << waiting << PasswordState::unread << true << AppLang::de << screen::orange
            << "Warte auf das Entsperren des Schlüsselbunds"
            << "";
        // An unread password on a passive line is not worth a word: the line is not trying to
        // register, so it reads Passive like any other and has no note.
        QTest::newRow("unread, passive") << RegistrationStatus::idle << PasswordState::unread
                                         << false << AppLang::en << screen::grey << "Passive"
                                         << "";
        // The password in memory is enough to register, so dot and subtitle are those of a normal
        // line. The note is a separate field and leaves the status text alone.
        QTest::newRow("unsaved, registered")
            << RegistrationStatus::registered << PasswordState::unsaved << true << AppLang::en
            << screen::green << "Connected"
            << "Password not saved yet: it is saved once the keyring is unlocked";
        QTest::newRow("unsaved, Turkish")
            << RegistrationStatus::registering << PasswordState::unsaved << true << AppLang::tr
            << screen::orange << "Bağlanıyor"
            << "Şifre henüz kaydedilmedi: anahtarlığın kilidi açılınca kaydedilecek";
        // Being passive changes the dot and subtitle but does not drop the note, since the
        // password still waits to be saved. The two literals are joined into one value for the
        // note column.
        QTest::newRow("unsaved, passive, German")
            << RegistrationStatus::idle << PasswordState::unsaved << false << AppLang::de
            << screen::grey << "Passiv"
            << "Passwort noch nicht gespeichert: Es wird gespeichert, sobald der Schlüsselbund "
               "entsperrt ist";
        QTest::newRow("known") << RegistrationStatus::registered << PasswordState::known << true
                               << AppLang::en << screen::green << "Connected"
                               << "";
    }
    void accountTileWhileTheKeyringIsLocked() {
        QFETCH(RegistrationStatus, status);
        QFETCH(PasswordState, password);
        QFETCH(bool, selected);
        QFETCH(AppLang, lang);
        SipAccount line = account(QStringLiteral("7001"), status);
        line.passwordState = password;
        // The waiting status is given its text in the language of the row, the same one the tile
        // is built in; otherwise the German row would mix languages. The other rows leave the
        // status text empty.
        if (status == RegistrationStatus::waitingForKeyring)
            line.setStatusText(ServiceText::of(TextKey::waitingForKeyring), lang);
        const settings::LineContext context{selected ? line.uid : QStringLiteral("other"), false, 2,
                                            false};
        const settings::AccountTile tile = settings::accountTile(line, context, lang);
        QTEST(tile.dot, "dot");
        QTEST(tile.subtitle, "subtitle");
        QTEST(tile.note, "note");
    }

    // The voicemail line under the status and the voicemail button, for the
    // selected line and a passive one alike.
    void accountTileVoicemail_data() {
        // The optional has four cases: no value means the server has said nothing, -1 means
        // messages without a count, 0 means none, and a positive number is the count to show.
        QTest::addColumn<std::optional<int>>("newMessages");
        QTest::addColumn<QString>("serverAddress");
        QTest::addColumn<QString>("userNumber");
        QTest::addColumn<RegistrationStatus>("status");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("voicemail");
        QTest::addColumn<bool>("button");
        QTest::addColumn<bool>("enabled");
        using S = RegistrationStatus;
        // A named, typed empty optional, because the row checks the exact type of each value and a
        // bare std::nullopt would not match the column.
        const std::optional<int> never;
        QTest::newRow("server never said, nothing to call")
            << never << ""
            << "" << S::registered << true << "" << false << false;
        // Either the server's address or the user's own number is enough for the button. This row
        // has just the first, the "*97" rows below just the second.
        QTest::newRow("three new, server's address")
            << std::optional<int>(3) << "sip:*97@pbx"
            << "" << S::registered << true << "Voicemail: 3 new" << true << true;
        QTest::newRow("count not given")
            << std::optional<int>(-1) << "sip:*97@pbx"
            << "" << S::registered << true << "New voicemail" << true << true;
        // The button follows the address, not the count: with 0 new messages the line of text goes
        // away, but old messages can still be listened to.
        QTest::newRow("nothing new: no line, button stays")
            << std::optional<int>(0) << "sip:*97@pbx"
            << "" << S::registered << true << "" << true << true;
        QTest::newRow("user's number, server never said")
            << never << ""
            << "*97" << S::registered << true << "" << true << true;
        // Text, button and its enabled state are decided separately. The failed status takes away
        // just the last, since the line cannot place the call.
        QTest::newRow("failed line: messages shown, button disabled")
            << std::optional<int>(2) << ""
            << "*97" << S::failed << true << "Voicemail: 2 new" << true << false;
        // No address and no number leave nothing to call, so there is no button, yet the message
        // count is still shown on an idle line that is not selected.
        QTest::newRow("passive line keeps its messages")
            << std::optional<int>(1) << ""
            << "" << S::idle << false << "Voicemail: 1 new" << false << false;
    }
    void accountTileVoicemail() {
        QFETCH(std::optional<int>, newMessages);
        QFETCH(QString, serverAddress);
        QFETCH(QString, userNumber);
        QFETCH(RegistrationStatus, status);
        QFETCH(bool, selected);
        SipAccount line = account(QStringLiteral("7001"), status);
        line.voicemailNew = newMessages;
        line.voicemailAccount = serverAddress;
        line.voicemailNumber = userNumber;
        const settings::LineContext context{selected ? line.uid : QStringLiteral("other"), false, 2,
                                            false};
        const settings::AccountTile tile = settings::accountTile(line, context, AppLang::en);
        QTEST(tile.voicemail, "voicemail");
        QTEST(tile.voicemailButton, "button");
        QTEST(tile.voicemailEnabled, "enabled");
    }

    // The tiles follow the service: the selection falls back to the first
    // line, and the order is the service's.
    void tilesFromTheService() {
        // Declared before the service so that it is set up first and destroyed last; swapping the
        // two lines would let the service start and end outside it.
        ThrowawayHome home;
        SipService service;
        ServiceAccess::lines(service).accounts = {
            account(QStringLiteral("a"), RegistrationStatus::registered),
            account(QStringLiteral("b"), RegistrationStatus::registered)};
        // A uid that no account has, as after the selected line was removed. The first tile must
        // then come out selected and with its badge, instead of no tile at all.
        ServiceAccess::lines(service).selectedUid = QStringLiteral("gone");
        QList<settings::AccountTile> tiles = settings::accountTiles(service, AppLang::de);
        // A failed comparison leaves the test function at once, so this also guards the indexed
        // reads below.
        QCOMPARE(tiles.size(), 2);
        QVERIFY(tiles[0].selected);
        QCOMPARE(tiles[0].badge, QStringLiteral("AKTIV"));
        QCOMPARE(tiles[1].subtitle, QStringLiteral("Passiv"));
        // The tiles are a snapshot, so they have to be fetched again after the state changes. Now
        // b is selected by its own uid and a is merely live, which turns its subtitle from passive
        // into its real status.
        ServiceAccess::lines(service).selectedUid = QStringLiteral("b");
        ServiceAccess::lines(service).allLinesActive = true;
        tiles = settings::accountTiles(service, AppLang::de);
        QVERIFY(!tiles[0].selected);
        QVERIFY(tiles[1].selected);
        QCOMPARE(tiles[1].badge, QStringLiteral("AUSGANG"));
        QCOMPARE(tiles[0].subtitle, QStringLiteral("Verbunden"));
    }

    // The chosen entry of a device choice and the entries themselves.
    void deviceChoice_data() {
        QTest::addColumn<QList<AudioDevice>>("devices");
        QTest::addColumn<int>("selectedId");
        QTest::addColumn<bool>("includeDefault");
        QTest::addColumn<QString>("entries");
        QTest::addColumn<int>("currentIndex");
        QTest::addColumn<QString>("shown");

        // The first field is the id that selectedId is matched against. Ids have gaps and differ
        // from positions, so a mix-up of id and index would show in the rows.
        const QList<AudioDevice> mics{{3, QStringLiteral("USB headset"), 1, 0, {}},
                                      {5, QStringLiteral("Built-in"), 2, 0, {}}};
        // This list already has an entry with id -1, which is why its rows pass false for
        // includeDefault. The expected text shows that entry as "System default", not under its
        // device name.
        const QList<AudioDevice> ring{{-1, QStringLiteral("default"), 0, 2, {}},
                                      {7, QStringLiteral("Speakers"), 0, 2, {}}};
        // Index 2, not 1: the added default takes position 0 and moves both microphones down by
        // one.
        QTest::newRow("stored device listed")
            << mics << 5 << true << "-1=System default|3=USB headset|5=Built-in" << 2 << "Built-in";
        QTest::newRow("unknown id shows the system default")
            << mics << 9 << true << "-1=System default|3=USB headset|5=Built-in" << 0
            << "System default";
        QTest::newRow("no devices yet")
            << QList<AudioDevice>() << 3 << true << "-1=System default" << 0 << "System default";
        QTest::newRow("ring list: the engine's default, nothing added")
            << ring << 12 << false << "-1=System default|7=Speakers" << 0 << "System default";
        QTest::newRow("ring list: stored device")
            << ring << 7 << false << "-1=System default|7=Speakers" << 1 << "Speakers";
        // With no entry for -1 there is nothing to fall back to, so the index is -1. The shown
        // text still says System default, so the row on screen is not blank.
        QTest::newRow("ring list without a default entry")
            << QList<AudioDevice>{{7, QStringLiteral("Speakers"), 0, 2, {}}} << 4 << false
            << "7=Speakers" << -1 << "System default";
        // The sound server's own default devices are the system default under
        // another name: the list names the system default once.
        const QList<AudioDevice> raw{{0, QStringLiteral("default"), 1, 1, {}},
                                     {1, QStringLiteral("USB headset"), 1, 1, {}},
                                     {2, QStringLiteral("pulse"), 1, 1, {}},
                                     {4, QStringLiteral("SysDefault"), 1, 1, {}},
                                     {6, QStringLiteral("pipewire"), 1, 1, {}}};
        // Of five devices just id 1 remains behind the added default: 0, 2, 4 and 6 are dropped.
        // The index counts the filtered list, so id 1 is found at position 1.
        QTest::newRow("sound server defaults left out")
            << raw << 1 << true << "-1=System default|1=USB headset" << 1 << "USB headset";
        QTest::newRow("a stored sound server default is the system default")
            << raw << 0 << true << "-1=System default|1=USB headset" << 0 << "System default";
        // Id 0 is dropped while the entry with id -1 stays, so the stored 0 no longer matches
        // anything and lands on the default at position 0.
        QTest::newRow("ring list: sound server default beside the engine's")
            << QList<AudioDevice>{{-1, QStringLiteral("Default"), 0, 2, {}},
                                  {0, QStringLiteral("default"), 0, 2, {}},
                                  {7, QStringLiteral("Speakers"), 0, 2, {}}}
            << 0 << false << "-1=System default|7=Speakers" << 0 << "System default";
        // The whole name has to match; one that merely begins with "Default" is a real device and
        // must stay selectable.
        QTest::newRow("a device only named like one is listed")
            << QList<AudioDevice>{{3, QStringLiteral("Default headset"), 1, 0, {}}} << 3 << true
            << "-1=System default|3=Default headset" << 1 << "Default headset";
    }
    void deviceChoice() {
        QFETCH(QList<AudioDevice>, devices);
        QFETCH(int, selectedId);
        QFETCH(bool, includeDefault);
        const settings::ChoiceList choice =
            settings::deviceChoice(devices, selectedId, includeDefault, AppLang::en);
        QTEST(texts(choice.entries), "entries");
        QTEST(choice.currentIndex, "currentIndex");
        QTEST(choice.shown, "shown");
    }

    void delayChoicesInEveryLanguage() {
        QCOMPARE(texts(settings::delayChoices(AppLang::en)),
                 QStringLiteral("0=Instantly|2=2 seconds|5=5 seconds|10=10 seconds"));
        QCOMPARE(texts(settings::delayChoices(AppLang::tr)),
                 QStringLiteral("0=Hemen|2=2 saniye|5=5 saniye|10=10 saniye"));
    }

    void recordFolderSubtitle_data() {
        QTest::addColumn<QString>("recordDir");
        QTest::addColumn<QString>("defaultDir");
        QTest::addColumn<QString>("subtitle");
        // An empty recordDir means the user has chosen no folder. The default path may be missing
        // as well, and then a plain text takes its place.
        QTest::newRow("default not known yet") << ""
                                               << ""
                                               << "Default location";
        QTest::newRow("default known") << ""
                                       << "/home/u/Documents/Rec"
                                       << "/home/u/Documents/Rec  (default)";
        QTest::newRow("chosen folder") << "/srv/rec"
                                       << "/home/u/Documents/Rec"
                                       << "/srv/rec";
    }
    void recordFolderSubtitle() {
        QFETCH(QString, recordDir);
        QFETCH(QString, defaultDir);
        QTEST(settings::recordFolderSubtitle(recordDir, defaultDir, AppLang::en), "subtitle");
    }

    void codecsSubtitle_data() {
        QTest::addColumn<QList<int>>("priorities");
        QTest::addColumn<QString>("subtitle");
        // An empty list gives a hint instead of "0/0 codecs enabled".
        QTest::newRow("none") << QList<int>() << "Connect to an account to see codecs.";
        QTest::newRow("all enabled")
            << QList<int>{250, 249} << "2/2 codecs enabled · tap to reorder";
        // Enabled means a priority above 0, so 250 and 1 count and the two zeros do not: 2 of 4.
        QTest::newRow("priority 1 counts, 0 does not")
            << QList<int>{250, 0, 1, 0} << "2/4 codecs enabled · tap to reorder";
    }
    void codecsSubtitle() {
        QFETCH(QList<int>, priorities);
        QList<Codec> list;
        // The list's size so far ends each id, giving PCMU/8000/0, PCMU/8000/1 and so on, so no
        // two codecs are equal.
        for (int p : priorities)
            list.append(Codec{QStringLiteral("PCMU/8000/%1").arg(list.size()), p});
        QTEST(settings::codecsSubtitle(list, AppLang::en), "subtitle");
    }

    // Both halves are needed: if either is empty the result is empty too, never a lone "1.2.0+" or
    // "+7". The About line can then simply leave the version out.
    void versionText() {
        QCOMPARE(settings::versionText("1.2.0", "7"), QStringLiteral("1.2.0+7"));
        QCOMPARE(settings::versionText("", "7"), QString());
        QCOMPARE(settings::versionText("1.2.0", ""), QString());
    }

    void aboutLine_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("engine");
        // Held as a plain number and cast to AppLang in the test; in these rows 1 gives English
        // and 0 Turkish.
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing known") << ""
                                       << "" << 1 << "";
        QTest::newRow("version only") << "1.4.0+12"
                                      << "" << 1 << "Version 1.4.0+12";
        QTest::newRow("engine only") << ""
                                     << "liblinphone 5.2.0" << 1 << "liblinphone 5.2.0";
        // The dot separator appears when both parts are there; the rows above show that one part
        // alone gets none.
        QTest::newRow("both, Turkish")
            << "1.4.0+12"
            << "liblinphone 5.2.0" << 0 << "Sürüm 1.4.0+12  ·  liblinphone 5.2.0";
    }
    void aboutLine() {
        QFETCH(QString, version);
        QFETCH(QString, engine);
        QFETCH(int, lang);
        QTEST(settings::aboutLine(version, engine, AppLang(lang)), "line");
    }

    // The drop reports the new position counted before the entry was taken
    // out; the entry lands one place earlier when it moved down.
    void drop_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("landsAt");
        QTest::addColumn<QString>("order");
        // Position 4 is the gap after the last of four entries. Taking A out moves that gap up by
        // one, so A lands at 4 - 1 = 3. Moving up needs no such step: 3 to 0 lands at 0.
        QTest::newRow("first of four to the end") << 0 << 4 << 3 << "B C D A";
        QTest::newRow("last to the top") << 3 << 0 << 0 << "D A B C";
        QTest::newRow("second down by one") << 1 << 3 << 2 << "A C B D";
        QTest::newRow("third up by one") << 2 << 1 << 1 << "A C B D";
        QTest::newRow("dropped where it was") << 1 << 1 << 1 << "A B C D";
        // dropIndex does not know the list's length and still answers 5 - 1 = 4. It is reordered()
        // that refuses a target outside the four entries and returns the list as it was.
        QTest::newRow("past the end changes nothing") << 0 << 5 << 4 << "A B C D";
    }
    void drop() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, order);
        const QList<Codec> start = codecs({"A", "B", "C", "D"});
        QTEST(settings::dropIndex(from, to), "landsAt");
        const QList<Codec> result = settings::reordered(start, from, to);
        QCOMPARE(names(result), order);
        // Nothing is lost or doubled, and the priorities travel with the codec.
        QCOMPARE(result.size(), start.size());
        for (const Codec &c : start)
            QCOMPARE(result.count(c), 1);
    }

    // Server and user are required, blanks do not count; both errors can
    // show at once.
    void validate_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("serverError");
        QTest::addColumn<QString>("userError");
        QTest::newRow("both given") << "pbx.example.com"
                                    << "1017"
                                    << ""
                                    << "";
        QTest::newRow("server empty") << ""
                                      << "1017"
                                      << "Server address is required"
                                      << "";
        QTest::newRow("server blanks") << "   \t"
                                       << "1017"
                                       << "Server address is required"
                                       << "";
        QTest::newRow("user blanks") << "203.0.113.10:7000"
                                     << "  "
                                     << ""
                                     << "Username is required";
        QTest::newRow("both missing") << " "
                                      << ""
                                      << "Server address is required"
                                      << "Username is required";
    }
    void validate() {
        QFETCH(QString, domain);
        QFETCH(QString, user);
        // This local hides the helper function account() for the rest of the test. It starts from
        // a default account, so nothing but the two fields under test is filled in.
        SipAccount account;
        account.domain = domain;
        account.user = user;
        QString serverError;
        QString userError;
        for (LineProblem problem : account.problems()) {
            // Whatever is not the missing server is filed under the user field, so a further kind
            // of LineProblem would need its own branch here.
            QString &text = problem == LineProblem::serverMissing ? serverError : userError;
            QVERIFY(text.isEmpty()); // each problem once
            text = settings::problemText(problem, AppLang::en);
        }
        QTEST(serverError, "serverError");
        QTEST(userError, "userError");
    }

    void transportChoices_data() {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("entries");
        QTest::newRow("without TLS") << false << "udp=UDP (default)|tcp=TCP";
        QTest::newRow("with TLS") << true << "udp=UDP (default)|tcp=TCP|tls=TLS (encrypted)";
    }
    void transportChoices() {
        QFETCH(bool, tls);
        QStringList out;
        // The value is turned back into a Transport and written by its stored name, so the rows do
        // not depend on the enum's numbers.
        for (const settings::Choice &c : settings::transportChoices(tls, AppLang::en))
            out.append(LineSettings::transportName(Transport(c.value)) + QLatin1Char('=') + c.text);
        QTEST(out.join(QLatin1Char('|')), "entries");
        // A stored "tls" keeps its name even where it is not offered.
        QCOMPARE(settings::transportText(Transport::tls, AppLang::en),
                 QStringLiteral("TLS (encrypted)"));
    }

    // The encryption modes in order, each value the engine's own number.
    void srtpChoices() {
        QStringList out;
        for (const settings::Choice &c : settings::srtpChoices(AppLang::en))
            out.append(QString::number(c.value) + QLatin1Char('=') + c.text);
        // The expected text is built from the engine's constants, not from fixed digits, so it
        // tests that the choices use them and holds even if their numbers change.
        QCOMPARE(out.join(QLatin1Char('|')), QStringLiteral("%1=Off|%2=If possible|%3=Required")
                                                 .arg(TORVI_SRTP_OFF)
                                                 .arg(TORVI_SRTP_OPTIONAL)
                                                 .arg(TORVI_SRTP_MANDATORY));
    }

    // The editor's choice marks the entry of the value, or none with the
    // value's own name shown.
    void editorChoice() {
        // The list is udp, tcp, so tcp is found at index 1. The third argument is the text to fall
        // back on and here equals the entry's own.
        const settings::ChoiceList offered = settings::editorChoice(
            settings::transportChoices(false, AppLang::en), int(Transport::tcp),
            settings::transportText(Transport::tcp, AppLang::en));
        QCOMPARE(offered.currentIndex, 1);
        QCOMPARE(offered.shown, QStringLiteral("TCP"));
        // The same list has no tls entry, so the index becomes -1 and the text passed in is shown.
        // A stored setting thus stays readable and is not silently replaced by another entry.
        const settings::ChoiceList missing = settings::editorChoice(
            settings::transportChoices(false, AppLang::en), int(Transport::tls),
            settings::transportText(Transport::tls, AppLang::en));
        QCOMPARE(missing.currentIndex, -1);
        QCOMPARE(missing.shown, QStringLiteral("TLS (encrypted)"));
    }
};

// Runs the slots with a core application, so no display is needed; code that needs a GUI
// application cannot be tested here. The .moc include below is required because the Q_OBJECT class
// is defined in a source file, and it has to follow the class.
QTEST_GUILESS_MAIN(TestSettingsRules)
#include "tst_settings_rules.moc"
