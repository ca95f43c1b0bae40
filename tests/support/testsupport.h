#pragma once

#include <QString>

// Shared helpers for the test executables.
namespace testsupport {

// The folder of hand-made fixtures (tests/data).
QString dataDir();

} // namespace testsupport
