// The contacts page and the contact editor: badge and subtitle of an entry,
// the editor's checks and result, the search, and the CSV import and export.
#include "history_contacts_rules.h"

#include "home_screen.h"
#include "sip_service.h"
#include "torvi_log.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>

namespace screen {

QString contactBadge(const QString &name) {
    if (name.isEmpty())
        return QStringLiteral("?");
    // A character outside the basic plane takes two UTF-16 units.
    const qsizetype length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    // Two units keep a surrogate pair whole; the size test above holds a name of one lone high
    // surrogate at length 1.
    return name.left(length).toUpper();
}

QString contactSubtitle(const QString &number, const QString &note) {
    // Without a note the separator is left out too: 100 stays 100, while 100 with the note Office
    // becomes 100 · Office.
    if (note.isEmpty())
        return number;
    return number + QStringLiteral(" · ") + note;
}

std::optional<TextKey> requiredFieldError(TextKey missingMessage, const QString &text) {
    if (text.trimmed().isEmpty())
        return missingMessage;
    return std::nullopt;
}

Contact contactToSave(std::optional<qint64> id, const QString &name, const QString &number,
                      const QString &note) {
    Contact contact;
    // No id marks the entry as a new one. The trimming below matches requiredFieldError, so a text
    // that passed there cannot become empty here.
    contact.id = id;
    contact.name = name.trimmed();
    contact.number = number.trimmed();
    contact.note = note.trimmed();
    return contact;
}

QString exportFilePath(const QString &folder) {
    // QDir joins with forward slashes, so the platform's separators are put in last.
    return QDir::toNativeSeparators(QDir(folder).filePath(QLatin1String(exportFileName)));
}

} // namespace screen

namespace {

// Turns an id from QML into a number or nothing. Undefined and null arrive as an invalid or null
// QVariant and mean no entry; 42 and the string "42" both give 42, while "abc" fails the
// conversion and gives nullopt.
std::optional<qint64> idOf(const QVariant &id) {
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

void HomeScreen::searchContacts(const QString &text) {
    // As typed: the phone book's own search decides what blanks mean.
    QCoro::Task<> searching = service.refreshContacts(text);
    Q_UNUSED(searching);
}

QString HomeScreen::fieldError(const QString &field, const QString &text) const {
    // The field called number picks its own message; any other value gets the one for the name.
    const TextKey message =
        field == QLatin1String("number") ? TextKey::numberRequired : TextKey::nameRequired;
    const std::optional<TextKey> error = screen::requiredFieldError(message, text);
    return error ? T(locale.lang(), *error) : QString();
}

void HomeScreen::editContact(const QVariant &existing, const QString &prefillNumber) {
    // toMap gives an empty map when existing holds none, so a fresh contact reaches the editor as
    // an empty map plus its number.
    emit editorRequested(existing.toMap(), prefillNumber);
}

void HomeScreen::saveContact(const QVariant &id, const QString &name, const QString &number,
                             const QString &note) {
    // The task runs on after its handle is destroyed, so the store is not cut short when saving
    // goes out of scope. The required fields are not checked here; fieldError answers for them.
    QCoro::Task<> saving =
        service.upsertContact(screen::contactToSave(idOf(id), name, number, note));
    Q_UNUSED(saving);
}

void HomeScreen::removeContact(const QVariant &id) {
    const std::optional<qint64> known = idOf(id);
    // A contact not yet stored has no id, so there is nothing to ask of the service.
    if (!known)
        return;
    QCoro::Task<> deleting = service.deleteContact(*known);
    Q_UNUSED(deleting);
}

QString HomeScreen::contactsCsv() const {
    return service.exportContactsCsv();
}

// The URL is taken by value, so the coroutine keeps its own copy and does not depend on the
// caller's argument living on.
QCoro::Task<std::optional<int>> HomeScreen::importContacts(QUrl file) {
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    if (path.isEmpty())
        co_return std::nullopt;
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        torviLog(QStringLiteral("[Torvi] importContacts: cannot read %1: %2")
                     .arg(path, source.errorString()));
        co_return std::nullopt;
    }
    const QString text = QString::fromUtf8(source.readAll());
    source.close();
    // Made before the wait, because the screen may be destroyed during it. Afterwards locale and
    // message are used only while alive is set, and taken can be returned either way.
    const QPointer<HomeScreen> alive(this);
    const int taken = co_await service.importContactsCsv(text);
    if (alive)
        emit message(l10n::importedCount(locale.lang(), taken));
    co_return taken;
}

void HomeScreen::importContactsFrom(const QUrl &file) {
    QCoro::Task<std::optional<int>> importing = importContacts(file);
    Q_UNUSED(importing);
}

std::optional<QString> HomeScreen::exportContacts(const QUrl &folder, const QString &csv) {
    const QString dir = folder.isLocalFile() ? folder.toLocalFile() : folder.toString();
    if (dir.isEmpty())
        return std::nullopt;
    // The log and the message show path with the platform's separators; QSaveFile gets it with
    // forward slashes again.
    const QString path = screen::exportFilePath(dir);
    // Written beside and then put in place: an old file of that name is
    // replaced whole or not at all.
    QSaveFile target(QDir::fromNativeSeparators(path));
    // The tests stop at the first failure, so commit never follows a failed open or write, and a
    // file already there stays as it was.
    if (!target.open(QIODevice::WriteOnly) || target.write(csv.toUtf8()) < 0 || !target.commit()) {
        torviLog(QStringLiteral("[Torvi] exportContacts: cannot write %1: %2")
                     .arg(path, target.errorString()));
        return std::nullopt;
    }
    emit message(T(locale.lang(), TextKey::exportDone) + QStringLiteral(": ") + path);
    return path;
}

void HomeScreen::exportContactsTo(const QUrl &folder, const QString &csv) {
    // The returned path is dropped: exportContacts has already announced a success or logged a
    // failed write.
    exportContacts(folder, csv);
}

void HomeScreen::callContact(const QString &number) {
    // The dialer is chosen and announced before the call is made, so bound views can switch pages
    // first.
    chosen = Screen::dialer;
    emit changed();
    service.makeCall(number);
}
