#pragma once
// The desktop's own file chooser through the freedesktop portal
// (org.freedesktop.portal.FileChooser on the session bus): OpenFile and
// SaveFile, each answered later by the Response signal of the request object
// the call returns. The answer comes from another process and is checked
// before use: one file:// address of an absolute local path, of bounded
// length. Without a portal the caller is told so and shows a dialog of its
// own.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

class FileChooserPortal : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        chosen,      // file holds the chosen file
        cancelled,   // the user closed the chooser
        refused,     // the portal answered with something that is no one local file
        unavailable, // no portal answered the call, or its chooser failed
    };
    struct Answer {
        Outcome outcome = Outcome::unavailable;
        QUrl file;
    };
    // One file type offered in the chooser: its shown name and glob pattern.
    struct Filter {
        QString name;
        QString pattern;
    };
    // The longest address taken from the portal, in characters.
    static constexpr int maxAddressLength = 4096;

    explicit FileChooserPortal(QObject *parent = nullptr);

    // A file to read, starting in folder.
    QCoro::Task<Answer> openFile(QString title, QUrl folder, Filter filter);
    // A file to write, starting in folder with name proposed.
    QCoro::Task<Answer> saveFile(QString title, QUrl folder, QString name, Filter filter);

    // The file named by a Response's results, none when they name anything
    // but exactly one absolute local path.
    static std::optional<QUrl> fileFromResults(const QVariantMap &results);

private:
    QCoro::Task<Answer> ask(QString method, QString title, QVariantMap options);

    unsigned requests = 0;
};
