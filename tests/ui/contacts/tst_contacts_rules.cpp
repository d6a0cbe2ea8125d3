// The contacts page's rules as tables: the contact badge and subtitle, the
// editor's checks and the entry it saves, the export path; then the editor's
// form and the phone book's list model on a service.
#include "contact_editor.h"
#include "contacts_model.h"
#include "contacts_rules.h"
#include "l10n.h"
#include "service_access.h"
#include "sip_service.h"
#include "test_support.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

// Checks the contacts page from the inside out: first the plain functions behind badge, subtitle,
// required fields, saving and export path, then the editor's form, and last the list model. The
// form tests store through a real service with an open call log, which they close again before the
// locals go away. The model tests need no store: they write the service's state directly and emit
// its changed signal by hand, which is what makes the model look again.
class TestContactsRules : public QObject {
    Q_OBJECT

private slots:
    void badge_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The first letter has to be upper-cased beyond ASCII: a conversion that knows a to z only
        // would leave these two names with small letters.
        QTest::newRow("Turkish s-cedilla") << "şule"
                                           << "Ş";
        QTest::newRow("Turkish c-cedilla") << "çağrı"
                                           << "Ç";
        // A contact without a name still gets a visible sign on its badge; contactRows() meets the
        // same case in the model.
        QTest::newRow("empty") << ""
                               << "?";
        QTest::newRow("plain") << "ali"
                               << "A";
        QTest::newRow("digit") << "112 Acil"
                               << "1";
        // This character takes two UTF-16 units in a QString. A badge made of the first unit alone
        // would be half a surrogate pair, so the whole code point has to be taken.
        QTest::newRow("outside the basic plane")
            << QString::fromUtf8("\U0001F600 Gülen") << QString::fromUtf8("\U0001F600");
    }
    void badge() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(screen::contactBadge(name), expected);
    }

    void subtitle_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("expected");
        // Without a note the separating dot goes too; the subtitle is then the bare number.
        QTest::newRow("no note") << "+905321112233"
                                 << ""
                                 << "+905321112233";
        QTest::newRow("with note") << "+905321112233"
                                   << "Ofis"
                                   << "+905321112233 · Ofis";
    }
    void subtitle() {
        QFETCH(QString, number);
        QFETCH(QString, note);
        QFETCH(QString, expected);
        QCOMPARE(screen::contactSubtitle(number, note), expected);
    }

    void requiredField_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("error");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("only blanks") << " \t " << true;
        QTest::newRow("text with blanks") << "  Ayşe " << false;
    }
    void requiredField() {
        QFETCH(QString, text);
        QFETCH(bool, error);
        // An empty result means that the field is fine. Otherwise it holds the key of the message,
        // not its words, so the caller looks up the text in the language shown at that moment.
        const std::optional<TextKey> result =
            screen::requiredFieldError(TextKey::numberRequired, text);
        QCOMPARE(result.has_value(), error);
        if (error)
            QCOMPARE(T(AppLang::en, *result), QStringLiteral("Number is required"));
    }

    // Only the ends are trimmed: " 0532 111 " becomes "0532 111" and keeps its inner blank. A
    // missing id marks an entry still to be added, while the id of an edited one has to come
    // through unchanged, or saving would add a second entry.
    void savedContact() {
        const Contact added = screen::contactToSave(std::nullopt, " Ayşe ", " 0532 111 ", " Ofis ");
        QVERIFY(!added.id);
        QCOMPARE(added.name, QStringLiteral("Ayşe"));
        QCOMPARE(added.number, QStringLiteral("0532 111"));
        QCOMPARE(added.note, QStringLiteral("Ofis"));
        const Contact edited = screen::contactToSave(7, "Ali", "1001", "");
        QCOMPARE(edited.id, std::optional<qint64>(7));
    }

    // The editor's form checks both required fields, in the UI's language,
    // and stores nothing until they are given; what it stores is trimmed.
    void editorChecksBeforeStoring_data() {
        // The language travels as an int and is cast back in the test, so this table needs no
        // metatype declaration for it.
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("numberError");
        QTest::newRow("both missing") << int(AppLang::en) << ""
                                      << ""
                                      << "Name is required"
                                      << "Number is required";
        QTest::newRow("blank number") << int(AppLang::en) << " Zeynep "
                                      << "   "
                                      << ""
                                      << "Number is required";
        QTest::newRow("blank name, in Turkish") << int(AppLang::tr) << "\t"
                                                << "0532 444"
                                                << "İsim gerekli"
                                                << "";
        QTest::newRow("both given") << int(AppLang::en) << " Zeynep "
                                    << " 0532 444 "
                                    << ""
                                    << "";
    }
    void editorChecksBeforeStoring() {
        QFETCH(int, lang);
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QString, nameError);
        QFETCH(QString, numberError);
        // Declared before the service and therefore destroyed after it: the service must be gone
        // before the home it was opened under.
        ThrowawayHome home;
        LocaleController locale;
        locale.set(AppLang(lang));
        SipService service;
        // Contacts are kept in the same store as the call log, so the store has to be open before
        // the form can save anything.
        QCoro::waitFor(service.openHistory());
        ContactEditor form(service, locale);
        // A number handed over for a new entry fills the field but gives the form no id, so it
        // does not count as editing.
        form.loadNew(QStringLiteral("1001"));
        QVERIFY(!form.editing());
        QCOMPARE(form.number, QStringLiteral("1001"));
        form.name = name;
        form.number = number;
        form.note = QStringLiteral(" Ofis ");
        // A row that expects no message at all is a row that expects to be stored; the table needs
        // no column of its own for that.
        const bool fine = nameError.isEmpty() && numberError.isEmpty();
        QCOMPARE(form.check(), fine);
        QCOMPARE(form.nameError(), nameError);
        QCOMPARE(form.numberError(), numberError);
        // Called even when the check has just failed: save() has to refuse on its own and may not
        // rely on the caller having asked check() first.
        form.save();
        if (fine) {
            // save() hands back nothing to wait for here, so the list is polled until the entry
            // arrives.
            QTRY_COMPARE(service.contacts().size(), 1);
            QCOMPARE(service.contacts().first().name, name.trimmed());
            QCOMPARE(service.contacts().first().number, number.trimmed());
            QCOMPARE(service.contacts().first().note, QStringLiteral("Ofis"));
        } else {
            // That nothing was stored cannot be polled for. The pause gives a wrong write the time
            // to land, and the store itself is then read, since the service's list might merely
            // lag behind.
            QTest::qWait(100);
            QVERIFY(QCoro::waitFor(ServiceAccess::callLog(service).contacts()).isEmpty());
        }
        // A fresh form starts without the messages of the last check.
        form.loadNew();
        QCOMPARE(form.nameError(), QString());
        QCOMPARE(form.numberError(), QString());
        QCoro::waitFor(ServiceAccess::callLog(service).close());
    }

    // An entry loaded into the form keeps its id: saving replaces it,
    // deleting removes it; a fresh form deletes nothing.
    void editorEditsAndDeletesTheLoadedEntry() {
        ThrowawayHome home;
        LocaleController locale;
        SipService service;
        QCoro::waitFor(service.openHistory());
        Contact ali;
        ali.name = QStringLiteral("Ali");
        ali.number = QStringLiteral("1002");
        QCoro::waitFor(service.upsertContact(ali));
        // The empty braces are the missing id, so this is a second new entry. It must survive
        // everything done to Ali below.
        QCoro::waitFor(service.upsertContact(screen::contactToSave({}, "Şule", "1001", "")));
        QTRY_COMPARE(service.contacts().size(), 2);
        // Ali is found by name, since the order of the two is not what is tested here. The entry
        // has to come from the service, because the one built above carries no id, and the form
        // needs it.
        const Contact stored = service.contacts().first().name == QStringLiteral("Ali")
                                   ? service.contacts().first()
                                   : service.contacts().last();
        ContactEditor form(service, locale);
        form.loadNew();
        form.remove();
        // Follows a remove() on an empty form. Had that deleted something, the count of two
        // further down would not hold.
        form.load(stored);
        QVERIFY(form.editing());
        QCOMPARE(form.name, QStringLiteral("Ali"));
        QCOMPARE(form.watch, false);
        form.note = QStringLiteral("Ev");
        form.watch = true;
        form.save();
        // The new note is the sign that the save has gone through. The count could not show it: it
        // is two before the save and two after it.
        QTRY_VERIFY(std::any_of(service.contacts().cbegin(), service.contacts().cend(),
                                [](const Contact &c) { return c.note == QLatin1String("Ev"); }));
        QCOMPARE(service.contacts().size(), 2);
        for (const Contact &c : service.contacts())
            if (c.id == stored.id)
                QVERIFY(c.watch && c.note == QLatin1String("Ev"));
        // The form still holds the id after saving, so the same entry is deleted without being
        // loaded again.
        form.remove();
        QTRY_COMPARE(service.contacts().size(), 1);
        QCOMPARE(service.contacts().first().name, QStringLiteral("Şule"));
        QCoro::waitFor(ServiceAccess::callLog(service).close());
    }

    void exportPath_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("folder") << "/home/a/Belgeler"
                                << "/home/a/Belgeler/torvi-rehber.csv";
        // The joined path may not get a double slash, neither here nor for the root folder, whose
        // path consists of nothing but the slash.
        QTest::newRow("trailing slash") << "/home/a/"
                                        << "/home/a/torvi-rehber.csv";
        QTest::newRow("root") << "/"
                              << "/torvi-rehber.csv";
    }
    void exportPath() {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        // The table is written with forward slashes; converting the expected side lets the same
        // rows hold on a platform that separates with backslashes.
        QCOMPARE(screen::exportFilePath(folder), QDir::toNativeSeparators(expected));
    }

    // The contacts model's badge and subtitle roles.
    void contactRows() {
        ThrowawayHome home;
        SipService service;
        ContactsModel model(service);
        Contact a;
        a.id = 1;
        a.name = QStringLiteral("şule");
        a.number = QStringLiteral("1001");
        a.note = QStringLiteral("Ofis");
        Contact b;
        b.id = 2;
        b.number = QStringLiteral("1002");
        // Put straight into the service's state, past the store. The model already exists and
        // learns of the rows only through the signal emitted next.
        ServiceAccess::history(service).contacts = {a, b};
        emit service.changed();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0), ContactsModel::BadgeRole).toString(),
                 QStringLiteral("Ş"));
        QCOMPARE(model.data(model.index(0), ContactsModel::SubtitleRole).toString(),
                 QStringLiteral("1001 · Ofis"));
        // The second contact has neither name nor note, so both fallbacks show in one row: the
        // question mark and the bare number.
        QCOMPARE(model.data(model.index(1), ContactsModel::BadgeRole).toString(),
                 QStringLiteral("?"));
        QCOMPARE(model.data(model.index(1), ContactsModel::SubtitleRole).toString(),
                 QStringLiteral("1002"));
    }

    // A watched contact's row follows its line in place: the state, its
    // words, and whether a ringing call there can be picked up (only with a
    // pick-up code on a registered line). An unwatched row has none of it.
    void watchedRowsFollowTheirLines_data() {
        QTest::addColumn<int>("activity");
        QTest::addColumn<QString>("pickupCode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("canPickUp");
        QTest::newRow("unknown") << int(LineActivity::unknown) << "**"
                                 << "Status unknown" << false;
        QTest::newRow("idle") << int(LineActivity::idle) << "**"
                              << "Idle" << false;
        QTest::newRow("ringing, with a code") << int(LineActivity::ringing) << "**"
                                              << "Ringing" << true;
        // The row still says that the line rings; only the offer to pick up depends on the code.
        QTest::newRow("ringing, no code") << int(LineActivity::ringing) << ""
                                          << "Ringing" << false;
        QTest::newRow("busy") << int(LineActivity::busy) << "**"
                              << "On a call" << false;
    }

    void watchedRowsFollowTheirLines() {
        QFETCH(int, activity);
        QFETCH(QString, pickupCode);
        QFETCH(QString, text);
        QFETCH(bool, canPickUp);
        ThrowawayHome home;
        SipService service;
        ServiceAccess::options(service).language = AppLang::en;
        SipAccount line;
        line.uid = "a";
        line.domain = "pbx";
        line.user = "1001";
        line.pickupCode = pickupCode;
        // Picking up needs a registered line as well as a code. With the status fixed here, the
        // code is the one condition that the table varies.
        line.status = RegistrationStatus::registered;
        ServiceAccess::lines(service).accounts = {line};
        // The number is written with blanks, while the line's status below is stored under
        // "+905321112233". The model has to bring both to one form, or this row would stay at
        // "Status unknown".
        Contact watched{1, "Ali", "+90 532 111 22 33", {}};
        watched.watch = true;
        Contact other{2, "Veli", "2003", {}};
        ServiceAccess::history(service).contacts = {watched, other};
        // Built after the contacts are in place, so the signal emitted later brings no new rows,
        // only a new line status.
        ContactsModel model(service);
        QCOMPARE(model.data(model.index(0), ContactsModel::LineStateTextRole).toString(),
                 QStringLiteral("Status unknown"));
        QSignalSpy changedRows(&model, &QAbstractItemModel::dataChanged);
        ServiceAccess::lines(service).lineStatus["+905321112233"] = {LineActivity(activity),
                                                                     "sip:5555@pbx"};
        ServiceAccess::lines(service).lineStatus["2003"] = {LineActivity::busy,
                                                            {}}; // not watched: not shown
        emit service.changed();
        // A reset would make a view build all its rows again, only because one colleague's line
        // changed its state.
        QCOMPARE(model.resetCount(), 0);
        // One signal for the one row that differs. With "unknown" the row is as before, so none is
        // due, and the busy line of the unwatched Veli may not add a second.
        QCOMPARE(changedRows.size(), activity == int(LineActivity::unknown) ? 0 : 1);
        QCOMPARE(model.data(model.index(0), ContactsModel::WatchedRole).toBool(), true);
        QCOMPARE(model.data(model.index(0), ContactsModel::LineStateRole).toInt(), activity);
        QCOMPARE(model.data(model.index(0), ContactsModel::LineStateTextRole).toString(), text);
        QCOMPARE(model.data(model.index(0), ContactsModel::CanPickUpRole).toBool(), canPickUp);
        QCOMPARE(model.data(model.index(1), ContactsModel::WatchedRole).toBool(), false);
        QCOMPARE(model.data(model.index(1), ContactsModel::LineStateRole).toInt(), 0);
        QCOMPARE(model.data(model.index(1), ContactsModel::CanPickUpRole).toBool(), false);
    }
};

// Form and model need an event loop for their signals and waits, but no screen.
QTEST_GUILESS_MAIN(TestContactsRules)
#include "tst_contacts_rules.moc"
