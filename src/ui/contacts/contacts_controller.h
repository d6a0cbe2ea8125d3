#pragma once

#include "contact_editor.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

class LocaleController;
class SipService;

// The phone book's operations for the contacts page, the history panel's
// "add to contacts" and the contact editor: the search, the editor's form,
// and the CSV import and export. One instance serves the whole
// screen, so that an editor asked for anywhere opens once. Created by QML it
// works with the service and the language handed to QML (see
// provideQmlSingletons); created directly it takes both.
class ContactsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The share of a running import written so far, 0 to 1, once the import
    // has taken longer than a second; -1 otherwise.
    Q_PROPERTY(qreal importProgress READ importProgress NOTIFY importProgressChanged)
    // The form of the window's contact editor.
    Q_PROPERTY(ContactEditor *editor READ editor CONSTANT)

public:
    explicit ContactsController(QObject *parent = nullptr);
    ContactsController(SipService &service, LocaleController &locale, QObject *parent = nullptr);

    // The search runs with the text as typed.
    Q_INVOKABLE void searchContacts(const QString &text);
    // Opens the contact editor on the phone-book entry with this id, as the
    // list shows it; nothing when the list has no such entry.
    Q_INVOKABLE void editContact(qint64 id);
    void editContact(const Contact &entry);
    // Opens the contact editor on a fresh entry, its number filled in.
    Q_INVOKABLE void addContact(const QString &prefillNumber = {});
    ContactEditor *editor() { return &form; }
    // The CSV text of the phone book as it is loaded now.
    Q_INVOKABLE QString contactsCsv() const;
    // Reads the chosen file (UTF-8, or Windows-1254 when it is not valid
    // UTF-8) into the phone book; the number of entries stored, none when the
    // file could not be read. Announces that number through `message`, and
    // with it why the phone book refused a write when it did.
    QCoro::Task<std::optional<int>> importContacts(QUrl file);
    Q_INVOKABLE void importContactsFrom(const QUrl &file);
    // Writes csv to torvi-rehber.csv in folder; the file's path, none when it
    // could not be written. Announces the path through `message`.
    std::optional<QString> exportContacts(const QUrl &folder, const QString &csv);
    Q_INVOKABLE void exportContactsTo(const QUrl &folder, const QString &csv);
    // Where the import and export pickers start: the folder used last (kept
    // with the options) while it exists, else the home folder.
    Q_INVOKABLE QUrl pickerFolder() const;
    qreal importProgress() const;

signals:
    // The contact editor is asked for, its form loaded (see editContact and
    // addContact).
    void editorRequested();
    // A transient message for the window's message bar.
    void message(const QString &text);
    void importProgressChanged();

private:
    void followImport();

    SipService &service;
    LocaleController &locale;
    // The bar waits a second after an import began.
    QTimer importReveal;
    bool importShown = false;
    ContactEditor form;
};
