/*
 * Mirrors the service's codec list as a model and turns the screen's actions into requests to the
 * service. The rows change only in sync, which runs on the service's changed signal; the actions
 * themselves leave them alone. None of the requests is awaited here.
 */
#include "codec_list_model.h"

#include "qml_singletons.h"
#include "settings_rules.h"
#include "sip_service.h"

CodecListModel::CodecListModel(QObject *parent) : CodecListModel(ui::service(), parent) {}

CodecListModel::CodecListModel(SipService &service, QObject *parent)
    : QAbstractListModel(parent), service(service), rows(service.codecs()) {
    connect(&service, &SipService::changed, this, &CodecListModel::sync);
}

void CodecListModel::sync() {
    // The signal also fires for changes that have nothing to do with codecs. Comparing the
    // contents first spares the view a reset, which would rebuild its delegates.
    if (rows == service.codecs())
        return;
    beginResetModel();
    rows = service.codecs();
    endResetModel();
    emit countChanged();
}

int CodecListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant CodecListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const Codec &codec = rows.at(index.row());
    switch (role) {
    case IdRole:
        return codec.id;
    case Qt::DisplayRole:
    case ShortNameRole:
        return codec.shortName();
    case DetailRole:
        return codec.detail();
    case EnabledRole:
        return codec.enabled();
    default:
        return {};
    }
}

QHash<int, QByteArray> CodecListModel::roleNames() const {
    // In a QML delegate id is reserved and enabled is already a property of Item, hence the longer
    // names for these two roles.
    return {{IdRole, "codecId"},
            {ShortNameRole, "shortName"},
            {DetailRole, "detail"},
            {EnabledRole, "codecEnabled"}};
}

// With A, B, C a move from 0 to 3 asks for B, C, A. Positions out of range send the order
// unchanged.
void CodecListModel::move(int from, int to) {
    // The shown order stays until the service has applied the new one.
    QCoro::Task<> applying =
        service.applyCodecOrder(settings::reordered(service.codecs(), from, to));
    Q_UNUSED(applying);
}

void CodecListModel::toggleCodec(const QString &id, bool enabled) {
    // The service wants the codec itself, so the id is looked up in its current list; an id that
    // is no longer there does nothing.
    for (const Codec &codec : service.codecs()) {
        if (codec.id == id) {
            QCoro::Task<> toggling = service.toggleCodec(codec, enabled);
            Q_UNUSED(toggling);
            return;
        }
    }
}

void CodecListModel::resetCodecs() {
    QCoro::Task<> resetting = service.resetCodecs();
    Q_UNUSED(resetting);
}
