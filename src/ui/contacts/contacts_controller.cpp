/*
 * Carries the phone book's work between QML and SipService: searching, opening the editor, and
 * moving CSV files in and out. Opening an entry loads the shared form first and then emits
 * editorRequested. Import and export turn a picked URL into a path, do the file work and report
 * through message, while a file that cannot be read or written goes to the log. Progress comes
 * back as the service's signal, which followImport combines with a one-second timer.
 */
#include "contacts_controller.h"

#include "contacts_csv.h"
#include "contacts_rules.h"
#include "l10n.h"
#include "preferences.h"
#include "qml_singletons.h"
#include "sip_service.h"
#include "torvi_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

ContactsController::ContactsController(QObject *parent)
    : ContactsController(ui::service(), ui::locale(), parent) {}

ContactsController::ContactsController(SipService &service, LocaleController &locale,
                                       QObject *parent)
    : QObject(parent), service(service), locale(locale), form(service, locale, this) {
    importReveal.setSingleShot(true);
    importReveal.setInterval(1000);
    connect(&importReveal, &QTimer::timeout, this, [this] {
        importShown = true;
        emit importProgressChanged();
    });
    connect(&service, &SipService::importProgressChanged, this, &ContactsController::followImport);
}

void ContactsController::followImport() {
    if (!service.importProgress()) {
        importShown = false;
        // Without this stop, the timer of a short import would still set importShown later, and
        // the next import would show its bar at once.
        importReveal.stop();
    } else if (!importShown && !importReveal.isActive()) {
        // Started once per import: restarting it on each progress signal would keep pushing the
        // second back, and the bar might not show at all.
        importReveal.start();
    }
    emit importProgressChanged();
}

qreal ContactsController::importProgress() const {
    const std::optional<double> &share = service.importProgress();
    // A short import shows no bar at all.
    if (!share || !importShown)
        return -1;
    return *share;
}

void ContactsController::searchContacts(const QString &text) {
    // As typed: the phone book's own search decides what blanks mean.
    QCoro::Task<> searching = service.refreshContacts(text);
    Q_UNUSED(searching);
}

void ContactsController::editContact(qint64 id) {
    for (const Contact &entry : service.contacts()) {
        // An entry's id is optional; one without an id never equals the number sought and is
        // passed over.
        if (entry.id == id) {
            editContact(entry);
            return;
        }
    }
}

void ContactsController::editContact(const Contact &entry) {
    form.load(entry);
    emit editorRequested();
}

void ContactsController::addContact(const QString &prefillNumber) {
    form.loadNew(prefillNumber);
    emit editorRequested();
}

QString ContactsController::contactsCsv() const {
    return service.exportContactsCsv();
}

QCoro::Task<std::optional<int>> ContactsController::importContacts(QUrl file) {
    // A plain path such as /tmp/a.csv has no scheme, so isLocalFile is false and toString hands it
    // back as it is.
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    if (path.isEmpty())
        co_return std::nullopt;
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        // Both values go into one arg call, so a %2 inside the path is not taken for the second
        // placeholder.
        torviLog(QStringLiteral("[Torvi] importContacts: cannot read %1: %2")
                     .arg(path, source.errorString()));
        co_return std::nullopt;
    }
    const QString text = csvTextFromBytes(source.readAll());
    source.close();
    // The controller may be destroyed while the import is suspended, and alive then turns null.
    // After the co_await, members are touched only under that check; the returned count lives in
    // the coroutine's own frame.
    const QPointer<ContactsController> alive(this);
    const ContactsImport result = co_await service.importContactsCsv(text);
    if (alive) {
        // The count is what was stored; the lines not taken say why, and a
        // failed write why it stopped.
        QString shown = l10n::importedCount(locale.lang(), result.stored);
        for (const QString &skipped : l10n::importSkipped(locale.lang(), result.skipped))
            shown += QStringLiteral(" · ") + skipped;
        if (result.failure)
            shown += QStringLiteral(" · ") + *result.failure;
        emit message(shown);
    }
    co_return result.stored;
}

namespace {
const QString pickerFolderKey = QStringLiteral("csvFolder");

void rememberPickerFolder(const QString &folder) {
    if (!folder.isEmpty())
        Preferences().setText(pickerFolderKey, QDir::cleanPath(folder));
}
} // namespace

QUrl ContactsController::pickerFolder() const {
    const QString kept = Preferences().text(pickerFolderKey).value_or(QString());
    // The folder may have gone since it was kept, and isDir also turns down a plain file of that
    // name.
    if (!kept.isEmpty() && QFileInfo(kept).isDir())
        return QUrl::fromLocalFile(kept);
    return QUrl::fromLocalFile(QDir::homePath());
}

void ContactsController::importContactsFrom(const QUrl &file) {
    // Remembered before the file is read, so the folder is kept even when the import then fails.
    if (file.isLocalFile())
        rememberPickerFolder(QFileInfo(file.toLocalFile()).absolutePath());
    QCoro::Task<std::optional<int>> importing = importContacts(file);
    Q_UNUSED(importing);
}

std::optional<QString> ContactsController::exportContacts(const QUrl &folder, const QString &csv) {
    const QString dir = folder.isLocalFile() ? folder.toLocalFile() : folder.toString();
    if (dir.isEmpty())
        return std::nullopt;
    const QString path = screen::exportFilePath(dir);
    // Written beside and then put in place: an old file of that name is
    // replaced whole or not at all.
    QSaveFile target(QDir::fromNativeSeparators(path));
    // The order matters: commit runs only after open and write succeed, and it alone puts the file
    // in place. On an early return the destructor discards what was written. An empty csv writes 0
    // bytes, which is not a failure.
    if (!target.open(QIODevice::WriteOnly) || target.write(csv.toUtf8()) < 0 || !target.commit()) {
        torviLog(QStringLiteral("[Torvi] exportContacts: cannot write %1: %2")
                     .arg(path, target.errorString()));
        return std::nullopt;
    }
    emit message(T(locale.lang(), TextKey::exportDone) + QStringLiteral(": ") + path);
    return path;
}

void ContactsController::exportContactsTo(const QUrl &folder, const QString &csv) {
    // Unlike an import, an export changes the remembered folder only when it succeeded.
    if (exportContacts(folder, csv) && folder.isLocalFile())
        rememberPickerFolder(folder.toLocalFile());
}
