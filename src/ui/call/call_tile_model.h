#pragma once
// The calls around the one in focus as a QML list (the banners of the other
// ringing calls, the held-call tiles): call id, name and status per row.

#include "call_rules.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

class CallTileModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("read CallPanelState.otherBanners or heldTiles")

public:
    enum Role { CallIdRole = Qt::UserRole + 1, NameRole, StatusRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes the calls. The same calls in the same order change in place (a
    // held call's duration ticks every second); other calls reset the list.
    void set(const QList<screen::CallPanelView::Other> &calls);

private:
    QList<screen::CallPanelView::Other> rows;
};
