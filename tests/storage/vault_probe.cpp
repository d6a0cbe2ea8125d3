// One start of the program as far as the password vault goes, for the tests
// that need a fresh process: the vault keeps what it learnt about the key for
// the rest of a run.
//
//   vault_probe seal UID PASSWORD [UID PASSWORD...]
//       stores the passwords; exits 1 when one of them was not stored
//   vault_probe read UID [UID...]
//       prints "UID=PASSWORD" for each, an empty password for one that could
//       not be read
//   vault_probe read-until-open UID [UID...]
//       reads as above; when a password is unread because the vault did not
//       open, prints "waiting", waits (30 s at most) until the keyring is
//       unlocked and the vault opens without a prompt, and reads again;
//       exits 1 when it did not open
//
// The preference store and the session bus are those of the environment.
// The vault's console lines go to stderr as usual.
#include "keyring_watch.h"
#include "password_vault.h"
#include "preferences.h"

#include "app_paths.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    AppPaths::applyIdentity();
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;
    Preferences preferences;
    PasswordVault store(preferences);
    QTextStream out(stdout);
    if (args[0] == QStringLiteral("seal") && args.size() % 2 == 1) {
        bool all = true;
        for (qsizetype i = 1; i < args.size(); i += 2)
            all = QCoro::waitFor(store.setPassword(args[i], args[i + 1])) && all;
        return all ? 0 : 1;
    }
    // True when every password was read.
    const auto readAll = [&] {
        bool all = true;
        for (const QString &uid : args.mid(1)) {
            const std::optional<QString> password = QCoro::waitFor(store.getPassword(uid));
            all = all && password.has_value();
            out << uid << '=' << password.value_or(QString()) << '\n';
        }
        out.flush();
        return all;
    };
    if (args[0] == QStringLiteral("read")) {
        readAll();
        return 0;
    }
    if (args[0] == QStringLiteral("read-until-open")) {
        if (readAll())
            return 0;
        out << "waiting\n";
        out.flush();
        KeyringWatch watch;
        QEventLoop loop;
        bool opened = false;
        QObject::connect(&watch, &KeyringWatch::mayHaveOpened, &loop, [&] {
            opened = QCoro::waitFor(store.reopen());
            if (opened)
                loop.quit();
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        if (!opened)
            return 1;
        readAll();
        return 0;
    }
    return 2;
}
