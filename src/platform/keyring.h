#pragma once

#include <QString>

#include <functional>
#include <memory>

// The desktop's password store as the password keeper sees it: one request
// at a time, answered once. The real one goes through QtKeychain to the
// Secret Service; tests put a stand-in of their own in its place.
namespace platform {

struct KeyringRequest {
    enum class Kind { Read, Write, Remove };
    Kind kind = Kind::Read;
    QString key;
    QString password; // for Write only
};

struct KeyringAnswer {
    enum class Status {
        Done,     // read, written or removed
        NotFound, // the store holds nothing under the key
        Failed    // the store refused or broke down
    };
    Status status = Status::Failed;
    QString password; // what a Read found
};

class Keyring {
public:
    virtual ~Keyring() = default;
    // Whether a password store answers on this desktop. It must be quick:
    // a machine without one never waits here.
    virtual bool answers() = 0;
    // Starts the request. `done` is called once, right away or later from
    // the event loop; it may also never be called when the store hangs.
    virtual void start(const KeyringRequest& request, std::function<void(KeyringAnswer)> done) = 0;
};

// The store the keeper uses: the desktop's, or the one a test set.
std::shared_ptr<Keyring> keyring();
// Puts `stand-in` in place of the desktop's store; nullptr puts the
// desktop's back.
void setKeyringForTests(std::shared_ptr<Keyring> standIn);

// The QtKeychain store, under the service name "sarmalkent".
std::shared_ptr<Keyring> desktopKeyring();

// True when a Secret Service is registered on the session bus or can be
// started by it. False at once without a session bus.
bool secretServiceOnBus();

} // namespace platform
