#include "platform/keyring.h"

#include "platform/wipe.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>

#include <qt6keychain/keychain.h>

namespace platform {

namespace {

const QString kService = QStringLiteral("sarmalkent");
const QString kSecretService = QStringLiteral("org.freedesktop.secrets");
// The bus itself answers at once; a bus that does not is not waited on.
constexpr int kBusTimeoutMs = 1000;

// Whether a session bus can be reached without starting one: its address
// is given, or the login session's bus socket exists. Otherwise the D-Bus
// library would try to launch a bus of its own.
bool sessionBusKnown() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

// The first value of the bus's answer to one of its own methods.
QVariant askBus(const QDBusConnection& bus, const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kBusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return reply.arguments().constFirst();
}

KeyringAnswer answerOf(QKeychain::Job* job) {
    KeyringAnswer answer;
    switch (job->error()) {
    case QKeychain::NoError:
        answer.status = KeyringAnswer::Status::Done;
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job))
            answer.password = read->textData();
        break;
    case QKeychain::EntryNotFound:
        answer.status = KeyringAnswer::Status::NotFound;
        break;
    default:
        answer.status = KeyringAnswer::Status::Failed;
        break;
    }
    return answer;
}

// QtKeychain's jobs, each deleting itself once it has answered.
class DesktopKeyring : public Keyring {
public:
    bool answers() override { return secretServiceOnBus(); }

    void start(const KeyringRequest& request, std::function<void(KeyringAnswer)> done) override {
        QKeychain::Job* job = nullptr;
        switch (request.kind) {
        case KeyringRequest::Kind::Read:
            job = new QKeychain::ReadPasswordJob(kService);
            break;
        case KeyringRequest::Kind::Write: {
            auto* write = new QKeychain::WritePasswordJob(kService);
            write->setTextData(request.password);
            job = write;
            break;
        }
        case KeyringRequest::Kind::Remove:
            job = new QKeychain::DeletePasswordJob(kService);
            break;
        }
        job->setAutoDelete(true);
        // Never QtKeychain's own plain-text store: the keeper has its own.
        job->setInsecureFallback(false);
        job->setKey(request.key);
        QObject::connect(job, &QKeychain::Job::finished, job,
                         [done = std::move(done)](QKeychain::Job* finished) {
                             KeyringAnswer answer = answerOf(finished);
                             done(answer);
                             wipe(answer.password);
                         });
        job->start();
    }
};

std::shared_ptr<Keyring>& current() {
    static std::shared_ptr<Keyring> store;
    return store;
}

} // namespace

bool secretServiceOnBus() {
    if (!QCoreApplication::instance() || !sessionBusKnown())
        return false;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (askBus(bus, QStringLiteral("NameHasOwner"), {kSecretService}).toBool())
        return true;
    // A store the bus starts on the first request (as gnome-keyring often is).
    return askBus(bus, QStringLiteral("ListActivatableNames"), {})
        .toStringList()
        .contains(kSecretService);
}

std::shared_ptr<Keyring> desktopKeyring() {
    return std::make_shared<DesktopKeyring>();
}

std::shared_ptr<Keyring> keyring() {
    std::shared_ptr<Keyring>& store = current();
    if (!store)
        store = desktopKeyring();
    return store;
}

void setKeyringForTests(std::shared_ptr<Keyring> standIn) {
    current() = std::move(standIn);
}

} // namespace platform
