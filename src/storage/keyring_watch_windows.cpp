// The data-protection API has no keyring that locks: nothing to watch.
#include "keyring_watch.h"

struct KeyringWatch::Platform {};

KeyringWatch::KeyringWatch(QObject *parent) : QObject(parent) {}

KeyringWatch::~KeyringWatch() = default;
