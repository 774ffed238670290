#pragma once

#include "db/Connection.h"

#include <QDateTime>

#include <functional>

class QDialog;
class TF_PesquisaGlobal;
class TF_PesquisaGlobal2;
class TF_PesquisaGlobal5;
class TF_PesquisaGlobal5Report;

// Module-wide search dialogs, created when the library loads and freed by LibExit.
extern TF_PesquisaGlobal* F_PesquisaGlobal;
extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;

// Life cycle of the module inside its host: the module-wide objects, created when the library loads
// (or at the first call when the host had no application object yet) and freed by LibExit.
namespace Module {

void Load();
void Unload();  // LibExit
bool Loaded();

// Creates the station's login form; the plug-in sets it when it loads (the login lives above this layer).
void SetLoginFactory(std::function<QDialog*()> factory);
// The login form of the last call, while it lives.
QDialog* LoginForm();

// The three entry points, callable from tests without loading the shared library.
void DBSync(zdb::Connection* handle);
void ShowLogin(bool modal);

// The clock check of a modal login: true when the clocks differ by more than three hours (0.125 day;
// exactly three hours still passes).
bool RelogioDivergente(const QDateTime& servidor, const QDateTime& local);

// The grid library's translation file "traducaodevexpress.ini" beside the host's executable: when it
// exists its texts replace the built-in texts of the screens' standard controls.
bool CarregaTraducao(const QString& arquivo);

}  // namespace Module
