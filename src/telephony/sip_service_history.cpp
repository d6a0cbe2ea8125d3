// The call history and the phone book: loading, the row of a finished call,
// missed-call counting and the CSV exchange.
#include "sip_service.h"

#include <QRegularExpression>

namespace {
const QString missedSeenAtKey = QStringLiteral("missedSeenAt");
} // namespace

QCoro::Task<> SipService::openHistory() {
    missedSeenAt = preferences.integer(missedSeenAtKey).value_or(0);
    try {
        co_await callLog.open();
    } catch (const std::exception &e) {
        // The file stays as it is; the program runs without history until the next start.
        lastError = QStringLiteral("Çağrı geçmişi açılamadı: %1").arg(QString::fromUtf8(e.what()));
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
        history = rows;
        const int missed = co_await callLog.missedCount(missedSeenAt);
        if (!alive)
            co_return;
        missedCount = missed;
        emit changed();
    } catch (const std::exception &) {
        // A failed refresh keeps what was shown.
    }
}

void SipService::markHistorySeen() {
    if (missedCount == 0)
        return;
    missedSeenAt = QDateTime::currentMSecsSinceEpoch();
    preferences.setInteger(missedSeenAtKey, missedSeenAt);
    missedCount = 0;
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
    try {
        loaded = co_await callLog.contacts(query);
    } catch (const std::exception &) {
        co_return;
    }
    if (!alive)
        co_return;
    contacts = loaded;
    if (!query || query->isEmpty()) {
        QHash<QString, QString> names;
        for (const Contact &c : std::as_const(contacts))
            names.insert(Contact::normalize(c.number), c.name);
        contactNames = names;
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

QCoro::Task<int> SipService::importContactsCsv(QString text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // A final line feed ends the last line; it does not start another.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        co_return 0;
    const QString first = lines.first().toLower();
    const bool header = first.startsWith(QLatin1String("isim,")) ||
                        first.startsWith(QLatin1String("name,")) ||
                        first.startsWith(QLatin1String("ad,"));
    int count = 0;
    for (qsizetype i = header ? 1 : 0; i < lines.size(); ++i) {
        const QStringList fields = parseCsvLine(lines[i]);
        if (fields.size() < 2)
            continue;
        const QString name = fields[0].trimmed();
        const QString number = fields[1].trimmed();
        if (name.isEmpty() || number.isEmpty())
            continue;
        const std::optional<Contact> existing = co_await callLog.findByNumber(number);
        Contact contact;
        contact.id = existing ? existing->id : std::nullopt;
        contact.name = name;
        contact.number = number;
        contact.note = fields.size() >= 3 ? fields[2].trimmed() : QString();
        co_await callLog.upsertContact(contact);
        ++count;
    }
    co_await refreshContacts();
    co_return count;
}

QString SipService::exportContactsCsv() const {
    QString out = QStringLiteral("isim,numara,not\n");
    for (const Contact &c : contacts)
        out += csvEscape(c.name) + QLatin1Char(',') + csvEscape(c.number) + QLatin1Char(',') +
               csvEscape(c.note) + QLatin1Char('\n');
    return out;
}

QStringList SipService::parseCsvLine(const QString &line) {
    QStringList fields;
    QString buffer;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    buffer.append(QLatin1Char('"'));
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                buffer.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
        } else if (c == QLatin1Char(',')) {
            fields.append(buffer);
            buffer.clear();
        } else {
            buffer.append(c);
        }
    }
    fields.append(buffer);
    return fields;
}

QString SipService::csvEscape(const QString &field) {
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\n')))
        return field;
    return QLatin1Char('"') + QString(field).replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}
