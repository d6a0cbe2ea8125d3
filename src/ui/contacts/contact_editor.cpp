/*
 * Backs the contact editor with one form that loads, checks, stores and deletes a phone-book
 * entry. Both ways of loading go through fill, where contactId decides the rest: empty means
 * adding, set means editing. save runs check first and hands the service an entry built by
 * contactToSave, while remove needs only the id.
 */
#include "contact_editor.h"

#include "contacts_rules.h"
#include "l10n.h"
#include "qml_singletons.h"
#include "sip_service.h"

namespace {

QString errorText(TextKey missingMessage, const QString &text, AppLang lang) {
    const std::optional<TextKey> error = screen::requiredFieldError(missingMessage, text);
    return error ? T(lang, *error) : QString();
}

} // namespace

ContactEditor::ContactEditor(QObject *parent)
    : ContactEditor(ui::service(), ui::locale(), parent) {}

ContactEditor::ContactEditor(SipService &service, LocaleController &locale, QObject *parent)
    : QObject(parent), service(service), locale(locale) {}

void ContactEditor::loadNew(const QString &prefillNumber) {
    fill(std::nullopt, {}, prefillNumber, {}, false);
}

void ContactEditor::load(const Contact &entry) {
    fill(entry.id, entry.name, entry.number, entry.note, entry.watch);
}

void ContactEditor::fill(std::optional<qint64> id, const QString &newName, const QString &newNumber,
                         const QString &newNote, bool newWatch) {
    // The fields are set and the old messages cleared before the first signal, so a handler of
    // loaded or nameChanged already reads the whole new entry.
    contactId = id;
    name = newName;
    number = newNumber;
    note = newNote;
    watch = newWatch;
    nameText.clear();
    numberText.clear();
    emit loaded();
    emit nameChanged();
    emit numberChanged();
    emit noteChanged();
    emit watchChanged();
    emit errorsChanged();
}

bool ContactEditor::check() {
    // Both fields are checked before the result is formed, so both messages can show at once.
    nameText = errorText(TextKey::nameRequired, name, locale.lang());
    numberText = errorText(TextKey::numberRequired, number, locale.lang());
    emit errorsChanged();
    return nameText.isEmpty() && numberText.isEmpty();
}

void ContactEditor::save() {
    if (!check())
        return;
    // QCoro starts a task at once, and dropping its handle does not cancel it, so the store runs
    // on after save returns.
    QCoro::Task<> saving =
        service.upsertContact(screen::contactToSave(contactId, name, number, note, watch));
    Q_UNUSED(saving);
}

void ContactEditor::remove() {
    if (!contactId)
        return;
    QCoro::Task<> deleting = service.deleteContact(*contactId);
    Q_UNUSED(deleting);
}
