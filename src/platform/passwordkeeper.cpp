#include "platform/passwordkeeper.h"

namespace platform {

// Nothing is kept yet: every book's password is asked for.
std::optional<QString> rememberedPassword(const QString&) {
    return std::nullopt;
}

KeptIn rememberPassword(const QString&, const QString&) {
    return KeptIn::Nowhere;
}

void forgetPassword(const QString&) {}

} // namespace platform
