// The call history and the phone book: loading, the row of a finished call,
// missed-call counting and the CSV exchange.
#include "sip_service.h"

#include "caller_id.h"
#include "contacts_csv.h"
#include "service_texts.h"
#include "torvi_log.h"

namespace {
const QString missedSeenAtKey = QStringLiteral("missedSeenAt");
} // namespace

QCoro::Task<> SipService::openHistory() {
    st.missedSeenAt = preferences.integer(missedSeenAtKey).value_or(0);
    try {
        co_await callLog.open();
    } catch (const std::exception &e) {
        // The file stays as it is; the program runs without history until the next start.
        st.lastError = ServiceTexts::historyOpenFailed.arg(QString::fromUtf8(e.what()));
        emit changed();
        co_return;
    }
    co_await refreshContacts();
    co_await refreshHistory();
}

QCoro::Task<> SipService::refreshHistory(std::optional<QString> query) {
    // The service may be gone when a refresh that nobody awaits comes back.
    const QPointer<SipService> alive(this);
    try {
        QList<CallLogEntry> rows = co_await callLog.recent(query);
        if (!alive)
            co_return;
        st.history = rows;
        const int missed = co_await callLog.missedCount(st.missedSeenAt);
        if (!alive)
            co_return;
        st.missedCount = missed;
        emit changed();
    } catch (const std::exception &) {
        // A failed refresh keeps what was shown.
    }
}

void SipService::markHistorySeen() {
    if (st.missedCount == 0)
        return;
    st.missedSeenAt = QDateTime::currentMSecsSinceEpoch();
    preferences.setInteger(missedSeenAtKey, st.missedSeenAt);
    st.missedCount = 0;
    emit changed();
}

QCoro::Task<> SipService::deleteHistoryEntry(qint64 id) {
    co_await callLog.remove(id);
    co_await refreshHistory();
}

QCoro::Task<> SipService::clearHistory() {
    co_await callLog.clear();
    co_await refreshHistory();
}

QCoro::Task<> SipService::recordHistory(ActiveCall call, int code) {
    CallLogEntry entry;
    entry.number = callerId(call.remote);
    entry.remote = call.remote;
    entry.incoming = call.incoming;
    entry.answered = call.connectedAt.has_value();
    entry.startedAt = call.startedAt;
    entry.durationSec =
        call.connectedAt ? int(call.connectedAt->msecsTo(QDateTime::currentDateTime()) / 1000) : 0;
    entry.accountTitle = call.accountTitle;
    entry.recordingPath = call.recordingPath;
    entry.endCode = code;
    const QPointer<SipService> alive(this);
    try {
        co_await callLog.insert(entry);
    } catch (const std::exception &) {
        co_return; // nothing is reported for a lost row
    }
    if (alive)
        co_await refreshHistory();
}

QCoro::Task<> SipService::refreshContacts(std::optional<QString> query) {
    const QPointer<SipService> alive(this);
    QList<Contact> loaded;
    QString failure;
    try {
        loaded = co_await callLog.contacts(query);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!alive)
        co_return;
    if (!failure.isEmpty()) {
        // The whole phone book could not be read: said as the open failure it
        // is, not shown as an empty book. A failed search keeps the page.
        if (!query || query->isEmpty()) {
            st.lastError = ServiceTexts::historyOpenFailed.arg(failure);
            emit changed();
        }
        co_return;
    }
    st.contacts = loaded;
    if (!query || query->isEmpty()) {
        QHash<QString, QString> names;
        for (const Contact &c : std::as_const(st.contacts))
            names.insert(Contact::normalize(c.number), c.name);
        st.contactNames = names;
    }
    emit changed();
}

QCoro::Task<> SipService::upsertContact(Contact contact) {
    co_await callLog.upsertContact(contact);
    co_await refreshContacts();
}

QCoro::Task<> SipService::deleteContact(qint64 id) {
    co_await callLog.deleteContact(id);
    co_await refreshContacts();
}

QCoro::Task<ContactsImport> SipService::importContactsCsv(QString text) {
    ContactsImport result;
    // An empty text has no line at all: the phone book is not even reloaded.
    if (text.isEmpty())
        co_return result;
    const QPointer<SipService> alive(this);
    const QList<Contact> rows = contactsFromCsv(text);
    try {
        for (const Contact &row : rows) {
            // The service may be gone while a step is on the database's thread.
            if (!alive)
                co_return result;
            const std::optional<Contact> existing = co_await callLog.findByNumber(row.number);
            if (!alive)
                co_return result;
            Contact contact = row;
            contact.id = existing ? existing->id : std::nullopt;
            // A store that is not open drops the write and answers -1.
            const qint64 id = co_await callLog.upsertContact(contact);
            if (id < 0) {
                result.failure = ServiceTexts::phoneBookNotOpen;
                break;
            }
            ++result.stored;
        }
    } catch (const std::exception &e) {
        // A full disk or a read-only file fails every later write the same way.
        result.failure = ServiceTexts::phoneBookWriteFailed.arg(QString::fromUtf8(e.what()));
    }
    if (result.failure)
        torviLog(QStringLiteral("[Torvi] importContactsCsv: %1 of %2 stored: %3")
                     .arg(QString::number(result.stored), QString::number(rows.size()),
                          *result.failure));
    if (alive)
        co_await refreshContacts();
    co_return result;
}

QString SipService::exportContactsCsv() const {
    return contactsToCsv(st.contacts);
}
