#pragma once

#include <QString>

// The full path of the program's settings file: "Sarmalkent.ini" in the
// folder of the running executable. Tests point it elsewhere.
QString IniFileName();
void setIniFileNameForTests(const QString& fileName);
