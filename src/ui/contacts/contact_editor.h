#pragma once

#include "contact.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class LocaleController;
class SipService;

// The contact editor's form: the entry being edited (or a fresh one), the
// checks of its required fields and the answers, which store or delete the
// entry through the service. Created by QML it works with the service and the
// language handed to QML (see provideQmlSingletons); created directly it
// takes both. The phone book's operations (ContactsController) hold the one
// the window's editor shows.
class ContactEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // An existing entry is edited (and may be deleted); false when adding.
    Q_PROPERTY(bool editing READ editing NOTIFY loaded)
    // The form, as the editor shows it and hands it back before check(). One
    // signal each, as the editor writes them one by one.
    Q_PROPERTY(QString name MEMBER name NOTIFY nameChanged)
    Q_PROPERTY(QString number MEMBER number NOTIFY numberChanged)
    Q_PROPERTY(QString note MEMBER note NOTIFY noteChanged)
    // Whether the contact's line is watched (its state shown on the row).
    Q_PROPERTY(bool watch MEMBER watch NOTIFY watchChanged)
    // The messages under the name and number fields after a check; empty
    // when the field is fine.
    Q_PROPERTY(QString nameError READ nameError NOTIFY errorsChanged)
    Q_PROPERTY(QString numberError READ numberError NOTIFY errorsChanged)

public:
    explicit ContactEditor(QObject *parent = nullptr);
    ContactEditor(SipService &service, LocaleController &locale, QObject *parent = nullptr);

    // A fresh entry, its number filled in with prefillNumber.
    Q_INVOKABLE void loadNew(const QString &prefillNumber = {});
    // The entry to edit, as the phone book has it.
    void load(const Contact &entry);

    bool editing() const { return contactId.has_value(); }
    QString nameError() const { return nameText; }
    QString numberError() const { return numberText; }

    // Checks the form: true when name and number are given, otherwise false
    // with the error texts set.
    Q_INVOKABLE bool check();
    // Stores the entry (its texts trimmed) when the form passes its check.
    Q_INVOKABLE void save();
    // Deletes the entry being edited; nothing when adding.
    Q_INVOKABLE void remove();

    QString name;
    QString number;
    QString note;
    bool watch = false;

signals:
    void loaded();
    void nameChanged();
    void numberChanged();
    void noteChanged();
    void watchChanged();
    void errorsChanged();

private:
    void fill(std::optional<qint64> id, const QString &name, const QString &number,
              const QString &note, bool watch);

    SipService &service;
    LocaleController &locale;
    std::optional<qint64> contactId;
    QString nameText;
    QString numberText;
};
