#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the accessibility bus learns of a text field that hides what is
// typed (a password): Qt Quick hands the field's plain text to every reader
// of the bus, masked or not. Declared next to the field, this puts an
// accessible object of its own in the field's place, which reads as the
// field shows: the mask characters while the text is hidden, the text once
// the user shows it, with the field's role, states, cursor and name.
//
//     HiddenTextAccessible { field: passwordField; name: ... }
class HiddenTextAccessible : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *field READ field WRITE setField NOTIFY fieldChanged)
    Q_PROPERTY(QString name MEMBER name NOTIFY nameChanged)

public:
    using QObject::QObject;
    ~HiddenTextAccessible() override;

    QQuickItem *field() const { return watched; }
    void setField(QQuickItem *item);

    // The field's name for a screen reader.
    QString name;

    // The one watching this item, if any.
    static const HiddenTextAccessible *of(const QObject *item);

signals:
    void fieldChanged();
    void nameChanged();

private:
    QPointer<QQuickItem> watched;
};
