// One start of the program as far as the password vault goes, for the tests
// that need a fresh process: the vault keeps what it learnt about the key for
// the rest of a run.
//
//   vault_probe seal UID PASSWORD [UID PASSWORD...]
//       stores the passwords; exits 1 when one of them was not stored
//   vault_probe read UID [UID...]
//       prints "UID=PASSWORD" for each, an empty password for one that could
//       not be read
//
// The preference store and the session bus are those of the environment.
// The vault's console lines go to stderr as usual.
#include "preferences.h"
#include "secret_store.h"

#include "app_paths.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    AppPaths::applyIdentity();
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;
    Preferences preferences;
    DpapiSecretStore store(preferences);
    QTextStream out(stdout);
    if (args[0] == QStringLiteral("seal") && args.size() % 2 == 1) {
        bool all = true;
        for (qsizetype i = 1; i < args.size(); i += 2)
            all = QCoro::waitFor(store.setPassword(args[i], args[i + 1])) && all;
        return all ? 0 : 1;
    }
    if (args[0] == QStringLiteral("read")) {
        for (const QString &uid : args.mid(1))
            out << uid << '=' << QCoro::waitFor(store.getPassword(uid)).value_or(QString()) << '\n';
        return 0;
    }
    return 2;
}
