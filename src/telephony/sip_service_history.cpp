// The call history and the phone book: loading, the row of a finished call,
// missed-call counting and the CSV exchange.
#include "sip_service_history.h"
#include "sip_service.h"

#include "caller_id.h"
#include "contacts_csv.h"
#include "service_text.h"
#include "torvi_log.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <atomic>
#include <functional>
#include <memory>

ServiceText historyFailure(const CallLogRepository &callLog, const QString &reason) {
    if (const std::optional<QString> copy = callLog.keptCopy())
        return ServiceText::of(TextKey::historyKeptAside, *copy);
    return ServiceText::of(TextKey::historyOpenFailed, reason);
}

QCoro::Task<> SipService::openHistory() {
    historyState.missedSeenAt = preferences.integer(stored_key::missedSeenAt).value_or(0);
    try {
        bookWillChange();
        co_await callLog.open();
    } catch (const std::exception &e) {
        // The file stays as it is; the program runs without history until the next start.
        noticeState.lastError =
            ServiceText::of(TextKey::historyOpenFailed, QString::fromUtf8(e.what()));
        emit changed();
        co_return;
    }
    if (callLog.keptCopy()) {
        // Damaged pages: said before anything else, even when every read
        // below still works.
        noticeState.lastError = historyFailure(callLog, QString());
        emit changed();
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
        historyState.history = rows;
        const int missed = co_await callLog.missedCount(historyState.missedSeenAt);
        if (!alive)
            co_return;
        historyState.missedCount = missed;
        emit changed();
    } catch (const std::exception &) {
        // A failed refresh keeps what was shown.
    }
}

void SipService::markHistorySeen() {
    if (historyState.missedCount == 0)
        return;
    historyState.missedSeenAt = QDateTime::currentMSecsSinceEpoch();
    preferences.setInteger(stored_key::missedSeenAt, historyState.missedSeenAt);
    historyState.missedCount = 0;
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
    entry.number = callerId(call.remote); // empty for an unknown caller, in any language
    entry.remote = call.remote;
    entry.incoming = call.incoming;
    entry.answered = call.connectedAt.has_value();
    entry.startedAt = call.startedAt;
    entry.durationSec =
        call.connectedAt ? int(call.connectedAt->msecsTo(QDateTime::currentDateTime()) / 1000) : 0;
    entry.accountTitle = call.accountTitle;
    entry.recordingPath = call.recordingPath;
    entry.endCode = code;
    entry.turnedAway = call.turnedAway;
    entry.forwardedTo = call.forwardedTo;
    const QPointer<SipService> alive(this);
    try {
        co_await callLog.insert(entry);
    } catch (const std::exception &) {
        co_return; // nothing is reported for a lost row
    }
    if (alive)
        co_await refreshHistory();
}

namespace {
// The phone book read whole, with its number-to-name map, made off the UI
// thread.
struct LoadedBook {
    ContactBook book;
    QHash<QString, QString> names;
    QList<Contact> shown; // what the query asks for
    // The disk gave what the book in memory holds: that book, its lists and
    // its map stay as they are (a list shown from it is not replaced).
    bool unchanged = false;
};
} // namespace

// The whole phone book is read from the disk when asked for without a query
// and after every change, and kept in memory; a search, and its clearing,
// are answered from there on a worker thread (ContactBook gives what the
// database's search gives). Only the answer to the latest request is shown.
QCoro::Task<> SipService::refreshContacts(std::optional<QString> query) {
    const QPointer<SipService> alive(this);
    const quint64 request = ++historyState.contactsRequests;
    const quint64 writes = historyState.bookWrites;
    const bool whole = !query || query->isEmpty();
    // Without a query the list is read again; a search and its clearing
    // (an empty query) are answered from memory.
    if (historyState.bookCurrent && query) {
        if (whole) {
            historyState.contacts =
                historyState.book.entries(); // the map was made from the same list
            emit changed();
            co_return;
        }
        // Made before the co_await: GCC 12 destroys the captures of a lambda
        // made inside a co_await expression twice.
        QFuture<QList<Contact>> searching = QtConcurrent::run(
            [kept = historyState.book, text = *query] { return kept.search(text); });
        QList<Contact> found = co_await searching;
        if (!alive || request != historyState.contactsRequests)
            co_return;
        historyState.contacts = found;
        emit changed();
        co_return;
    }
    QList<Contact> loaded;
    QString failure;
    try {
        loaded = co_await callLog.contacts();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!alive)
        co_return;
    if (!failure.isEmpty()) {
        // The whole phone book could not be read: said as the open failure it
        // is, not shown as an empty book. A failed search keeps the page.
        if (whole) {
            noticeState.lastError = historyFailure(callLog, failure);
            emit changed();
        }
        co_return;
    }
    // Every opening of the contacts page reads the book again; when that
    // brings nothing new, the book in memory, the list shown from it and the
    // map stay, so that the page's list is not rebuilt. (Compared only with a
    // book whose map was made from it.)
    const std::optional<ContactBook> kept =
        historyState.namesOfBook ? std::optional(historyState.book) : std::nullopt;
    QFuture<LoadedBook> reading = QtConcurrent::run([loaded, query, kept] {
        if (kept && loaded == kept->entries())
            return LoadedBook{*kept, {}, query ? kept->search(*query) : kept->entries(), true};
        LoadedBook out{ContactBook(loaded), {}, {}, false};
        out.names = out.book.names();
        out.shown = query ? out.book.search(*query) : out.book.entries();
        return out;
    });
    LoadedBook fresh = co_await reading;
    if (!alive)
        co_return;
    // A write begun meanwhile made this copy old already.
    if (writes == historyState.bookWrites) {
        historyState.book = fresh.book;
        historyState.bookCurrent = true;
        if (!fresh.unchanged) {
            historyState.namesOfBook = false;
            syncWatches();
        }
    }
    if (request != historyState.contactsRequests)
        co_return;
    historyState.contacts = fresh.shown;
    // A search leaves the map as it was.
    if (whole && !fresh.unchanged) {
        historyState.contactNames = fresh.names;
        historyState.namesOfBook = writes == historyState.bookWrites;
    }
    emit changed();
}

// From the start of every write to the phone book the copy in memory is old;
// a read queued before the write does not make it current again.
void SipService::bookWillChange() {
    historyState.bookCurrent = false;
    ++historyState.bookWrites;
}

QCoro::Task<> SipService::upsertContact(Contact contact) {
    bookWillChange();
    co_await callLog.upsertContact(contact);
    co_await refreshContacts();
}

QCoro::Task<> SipService::deleteContact(qint64 id) {
    bookWillChange();
    co_await callLog.deleteContact(id);
    co_await refreshContacts();
}

QCoro::Task<ContactsImport> SipService::importContactsCsv(QString text) {
    ContactsImport result;
    // An empty text has no line at all: the phone book is not even reloaded.
    if (text.isEmpty())
        co_return result;
    if (!callLog.isOpen()) {
        result.failure = T(optionState.language, TextKey::phoneBookNotOpen);
        torviLog(
            QStringLiteral("[Torvi] importContactsCsv: nothing stored: %1").arg(*result.failure));
        co_return result;
    }
    const QPointer<SipService> alive(this);
    // The database's thread counts; the UI thread looks a few times a second.
    struct Count {
        std::atomic<int> written{0};
        std::atomic<int> read{0};
    };
    const auto count = std::make_shared<Count>();
    QTimer watch;
    watch.setInterval(100);
    connect(&watch, &QTimer::timeout, this, [this, count] {
        const int read = count->read.load();
        if (read > 0) {
            historyState.importProgress = double(count->written.load()) / read;
            emit importProgressChanged();
        }
    });
    historyState.importProgress = 0.0;
    emit importProgressChanged();
    watch.start();
    bookWillChange();
    std::function<void(int, int)> progress = [count](int done, int read) {
        count->read.store(read);
        count->written.store(done);
    };
    ContactsCsvImport written;
    try {
        written = co_await callLog.importContactsCsv(std::move(text), std::move(progress));
    } catch (const std::exception &e) {
        written.error = QString::fromUtf8(e.what());
    }
    if (!alive)
        co_return result;
    watch.stop();
    // The bar is full for a moment before it goes.
    if (written.read > 0) {
        historyState.importProgress = double(written.stored) / written.read;
        emit importProgressChanged();
    }
    historyState.importProgress.reset();
    emit importProgressChanged();
    result.stored = written.stored;
    result.skipped = written.skipped;
    if (written.error) {
        // A full disk or a read-only file fails every later write the same way.
        result.failure = T(optionState.language, TextKey::phoneBookWriteFailed).arg(*written.error);
        torviLog(QStringLiteral("[Torvi] importContactsCsv: %1 of %2 stored: %3")
                     .arg(QString::number(result.stored), QString::number(written.read),
                          *result.failure));
    }
    co_await refreshContacts();
    co_return result;
}

QString SipService::exportContactsCsv() const {
    return contactsToCsv(historyState.contacts);
}
