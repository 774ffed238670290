#pragma once

#include "db/Connection.h"

#include <functional>

class QDialog;

// Life cycle of the module inside its host: the module-wide objects, created when the library loads
// (or at the first call when the host had no application object yet) and freed by LibExit.
namespace Module {

void Load();
void Unload();
bool Loaded();

// Creates the station's login form; the plug-in sets it when it loads (the login lives above this layer).
void SetLoginFactory(std::function<QDialog*()> factory);

// The three entry points, callable from tests without loading the shared library.
void DBSync(zdb::Connection* handle);
void ShowLogin(bool modal);

}  // namespace Module
