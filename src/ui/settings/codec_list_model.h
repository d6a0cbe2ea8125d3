#pragma once

#include "codec.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

class SipService;

// The codec screen's list: the service's codecs in its order, one row per
// codec, and the screen's three operations. The rows follow the service: a
// drop or a switch asks the service, and the list changes once the service
// has applied and re-read the codecs. Created by QML it works with the
// service handed to QML (see provideQmlSingletons); created directly it
// takes one.
class CodecListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ rowCountProperty NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, ShortNameRole, DetailRole, EnabledRole };

    explicit CodecListModel(QObject *parent = nullptr);
    explicit CodecListModel(SipService &service, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int rowCountProperty() const { return int(rows.size()); }

    // A drop: the row at `from` goes before the row now at `to` (the row
    // count puts it last).
    Q_INVOKABLE void move(int from, int to);
    // A switch: that codec on or off.
    Q_INVOKABLE void toggleCodec(const QString &id, bool enabled);
    // Restore default.
    Q_INVOKABLE void resetCodecs();

    // Takes the service's codecs again when they changed.
    void sync();

signals:
    void countChanged();

private:
    SipService &service;
    QList<Codec> rows;
};
