#include "Module.h"

#include "DataModule.h"
#include "Sessao.h"

#include "PlantDb.h"

#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>

namespace {
// Function-local statics: the plug-in sets the factory from its load-time constructor, which may run
// before this unit's own globals are constructed.
bool g_loaded = false;
QPointer<QDialog>& loginForm() {
    static QPointer<QDialog> p;
    return p;
}
std::function<QDialog*()>& loginFactory() {
    static std::function<QDialog*()> f;
    return f;
}
}  // namespace

namespace Module {

bool Loaded() { return g_loaded; }

void SetLoginFactory(std::function<QDialog*()> factory) { loginFactory() = std::move(factory); }

void Load() {
    if (g_loaded || !QCoreApplication::instance()) return;
    plantdb::registerSqliteRoutines();
    DataModule_Library = new TDataModule_Library(QCoreApplication::instance());
    // Dates the module writes or reads with the default settings use the short format dd/mm/yyyy.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    g_loaded = true;
}

void Unload() {
    if (!g_loaded) return;
    TDataModule_Library* dm = DataModule_Library;
    DataModule_Library = nullptr;
    delete dm;
    g_loaded = false;
}

void DBSync(zdb::Connection* handle) {
    Load();
    zdb::Database& db = ModuleDatabase();
    db.Close();
    db.AttachHandle(handle);
    const QString params = LeParametrosSessao();
    db.DetachHandle();
    db.SetParams(params.isEmpty() ? QStringList() : params.split(u'\n'));
    db.AttachHandle(handle);
    DataModule_Library->ActiveLanguage = TDataModule_Library::ParamAsNumberOr1(db, QStringLiteral("LANGUAGE"));
}

void ShowLogin(bool modal) {
    Load();
    if (!loginFactory()) return;
    QDialog* form = loginFactory()();
    loginForm() = form;
    if (!modal) {
        form->show();
        return;
    }
    form->exec();
    delete form;
}

}  // namespace Module
