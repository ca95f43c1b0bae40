#include "platform/passwordkeeper.h"

#include "platform/keyring.h"
#include "platform/passwordfile.h"
#include "platform/wipe.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

namespace platform {

namespace {

// Long enough for the user to unlock the store when it asks; a store that
// has not answered by then is taken as none.
int& keyringTimeoutMs() {
    static int timeout = 30000;
    return timeout;
}

// The names a book's entries are kept under: its canonical path, and its
// absolute clean path when that differs or the book does not exist (yet,
// or any more). The first one is where a new entry goes.
QStringList bookKeys(const QString& bookFile) {
    if (bookFile.isEmpty())
        return {};
    const QFileInfo info(bookFile);
    const QString canonical = info.canonicalFilePath();
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    if (canonical.isEmpty() || canonical == absolute)
        return {absolute};
    return {canonical, absolute};
}

// The password store for one call of the keeper. Each request runs to its
// end: a local event loop waits for the answer, without the user's input,
// for at most the timeout. A store that lets that pass is not asked again in
// this run (an answer that comes later is dropped), so that the user waits
// for it once.
class Store {
public:
    Store() : m_store(keyring()) { m_usable = !isHung() && m_store->answers(); }
    bool usable() const { return m_usable; }

    KeyringAnswer::Status ask(KeyringRequest::Kind kind, const QString& key,
                              const QString& password = QString(), QString* found = nullptr) {
        if (!m_usable)
            return KeyringAnswer::Status::Failed;
        std::optional<KeyringAnswer> answer = run({kind, key, password});
        if (!answer) {
            m_usable = false;
            hung() = m_store;
            return KeyringAnswer::Status::Failed;
        }
        if (found && answer->status == KeyringAnswer::Status::Done)
            *found = answer->password;
        wipe(answer->password);
        return answer->status;
    }

    // Removes the keys; true when none of them is left in the store.
    bool remove(const QStringList& keys) {
        bool removed = true;
        for (const QString& key : keys) {
            if (ask(KeyringRequest::Kind::Remove, key) == KeyringAnswer::Status::Failed)
                removed = false;
        }
        return removed;
    }

private:
    static std::weak_ptr<Keyring>& hung() {
        static std::weak_ptr<Keyring> store;
        return store;
    }
    bool isHung() const { return hung().lock() == m_store; }

    std::optional<KeyringAnswer> run(const KeyringRequest& request) {
        struct Wait {
            std::optional<KeyringAnswer> answer;
            bool over = false;
            QPointer<QEventLoop> loop;
        };
        auto wait = std::make_shared<Wait>();
        m_store->start(request, [wait](KeyringAnswer answer) {
            if (wait->over || wait->answer) {
                wipe(answer.password);
                return;
            }
            wait->answer = std::move(answer);
            if (wait->loop)
                wait->loop->quit();
        });
        if (!wait->answer) {
            QEventLoop loop;
            wait->loop = &loop;
            QTimer::singleShot(keyringTimeoutMs(), &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        wait->over = true;
        return std::exchange(wait->answer, std::nullopt);
    }

    std::shared_ptr<Keyring> m_store;
    bool m_usable = false;
};

} // namespace

std::optional<QString> rememberedPassword(const QString& bookFile) {
    const QStringList keys = bookKeys(bookFile);
    if (keys.isEmpty())
        return std::nullopt;
    Store store;
    for (const QString& key : keys) {
        QString found;
        if (store.ask(KeyringRequest::Kind::Read, key, QString(), &found) ==
            KeyringAnswer::Status::Done)
            return found;
    }
    for (const QString& key : keys) {
        if (std::optional<QString> found = passwordInFile(key))
            return found;
    }
    return std::nullopt;
}

KeptIn rememberPassword(const QString& bookFile, const QString& password) {
    const QStringList keys = bookKeys(bookFile);
    if (keys.isEmpty())
        return KeptIn::Nowhere;
    const QString& key = keys.constFirst();
    const QStringList others = keys.mid(1);
    Store store;
    if (store.usable()) {
        if (store.ask(KeyringRequest::Kind::Write, key, password) == KeyringAnswer::Status::Done) {
            // The store has it now: an older entry elsewhere must not outlive it.
            store.remove(others);
            removePasswordsFromFile(keys);
            return KeptIn::Keyring;
        }
        // The store refused it. What it held before would be read first
        // and win over the file's new entry, so it goes.
        store.remove(keys);
    }
    return putPasswordInFile(key, password, others) ? KeptIn::SettingsFile : KeptIn::Nowhere;
}

void forgetPassword(const QString& bookFile) {
    const QStringList keys = bookKeys(bookFile);
    if (keys.isEmpty())
        return;
    Store store;
    store.remove(keys);
    removePasswordsFromFile(keys);
}

void setKeyringTimeoutForTests(int milliseconds) {
    keyringTimeoutMs() = milliseconds;
}

} // namespace platform
