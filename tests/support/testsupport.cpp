#include "testsupport.h"

#include <QProcessEnvironment>

namespace testsupport {

QString dataDir() {
    return QProcessEnvironment::systemEnvironment().value("SK_TEST_DATA", "tests/data");
}

} // namespace testsupport
