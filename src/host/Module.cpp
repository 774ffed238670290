#include "Module.h"

#include "C_PesquisaGlobal5.h"
#include "ConexaoBanco.h"
#include "DataModule.h"
#include "Mensagens.h"
#include "ModuleErrors.h"
#include "RegistroExecucoes.h"
#include "Sessao.h"
#include "U_Erro.h"
#include "U_MensagemPadrao.h"

#include "PlantDb.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLocale>
#include <QPointer>
#include <QSettings>
#include <QTranslator>

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;
TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;
TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;
TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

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

// Texts of the standard controls, from the translation file: "[1]" holds language 1's "text=translation".
class IniTranslator final : public QTranslator {
public:
    explicit IniTranslator(QHash<QString, QString> texts) : texts_(std::move(texts)) {}
    bool isEmpty() const override { return texts_.isEmpty(); }
    QString translate(const char*, const char* source, const char* = nullptr, int = -1) const override {
        return texts_.value(QString::fromUtf8(source));
    }

private:
    QHash<QString, QString> texts_;
};

QPointer<QTranslator>& translator() {
    static QPointer<QTranslator> t;
    return t;
}

template <typename T>
void release(T*& global) {
    T* p = global;
    global = nullptr;
    delete p;
}

}  // namespace

namespace Module {

bool Loaded() { return g_loaded; }

void SetLoginFactory(std::function<QDialog*()> factory) { loginFactory() = std::move(factory); }

QDialog* LoginForm() { return loginForm().data(); }

bool CarregaTraducao(const QString& arquivo) {
    if (!QFile::exists(arquivo)) return false;
    QSettings ini(arquivo, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("1"));
    QHash<QString, QString> texts;
    for (const QString& k : ini.childKeys()) texts.insert(k, ini.value(k).toString());
    ini.endGroup();
    if (translator()) {
        QCoreApplication::removeTranslator(translator());
        delete translator();
    }
    translator() = new IniTranslator(std::move(texts));
    QCoreApplication::installTranslator(translator());
    return true;
}

void Load() {
    if (g_loaded || !QCoreApplication::instance()) return;
    RegistroExecucoes::Abrir();
    plantdb::registerSqliteRoutines();
    F_PesquisaGlobal = new TF_PesquisaGlobal;
    F_PesquisaGlobal2 = new TF_PesquisaGlobal2;
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5;
    F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report;
    F_Erro = new TF_Erro;
    DataModule_Library = new TDataModule_Library(QCoreApplication::instance());
    CarregaTraducao(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("traducaodevexpress.ini")));
    // Dates the module writes or reads with the default settings use the short format dd/mm/yyyy.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Until DBSync installs the error form, an exception shows its text in a plain message.
    ModuleErrors::SetDefaultHandler([](QObject*, const std::exception& e) {
        Mensagens::Erro(nullptr, QString::fromUtf8(e.what()));
    });
    // The database out of reach is said in the station's standard message, large, with the error sound.
    ConexaoBanco::Instancia().Reinicia();
    ConexaoBanco::DefinirExibidor([](const QString& texto) { MensagemPadrao(texto, 20, true); });
    g_loaded = true;
}

void Unload() {
    if (!g_loaded) return;
    // No label run may outlive what it uses: none starts from now on, and the running ones are waited for
    // (every confirmed box ends labelled or cancelled with its reason).
    RegistroExecucoes::Fechar();
    RegistroExecucoes::AguardarTodas(RegistroExecucoes::Modo::Concluir);
    ModuleErrors::SetHandler({});
    ModuleErrors::SetDefaultHandler({});
    ConexaoBanco::DefinirExibidor({});
    ConexaoBanco::Instancia().Reinicia();
    release(F_PesquisaGlobal);
    release(F_PesquisaGlobal2);
    release(F_PesquisaGlobal5);
    release(F_PesquisaGlobal5Report);
    release(F_Erro);
    release(DataModule_Library);
    if (translator()) {
        QCoreApplication::removeTranslator(translator());
        delete translator();
    }
    g_loaded = false;
}

void DBSync(zdb::Connection* handle) {
    Load();
    ModuleErrors::SetHandler([](QObject* sender, const std::exception& e) {
        if (F_Erro) F_Erro->Translate(sender, e);
    });
    // Label runs in progress finish on the connection they started with.
    RegistroExecucoes::AguardarTodas(RegistroExecucoes::Modo::Concluir);
    zdb::Database& db = ModuleDatabase();
    db.Close();
    db.AttachHandle(handle);
    const QString params = LeParametrosSessao();
    db.DetachHandle();
    db.SetParams(params.isEmpty() ? QStringList() : params.split(u'\n'));
    db.AttachHandle(handle);
    DataModule_Library->ActiveLanguage = TDataModule_Library::ParamAsNumberOr1(db, QStringLiteral("LANGUAGE"));
}

bool RelogioDivergente(const QDateTime& servidor, const QDateTime& local) {
    constexpr qint64 kTresHoras = 3LL * 60 * 60 * 1000;  // 0.125 day
    const qint64 diff = servidor.msecsTo(local);
    return diff > kTresHoras || diff < -kTresHoras;
}

void ShowLogin(bool modal) {
    Load();
    if (!loginFactory()) return;
    QDialog* form = loginFactory()();
    loginForm() = form;
    const QDateTime servidor = DataServidor();
    const QDateTime local = Relogio::Agora();
    if (!modal) {
        form->show();
        return;
    }
    if (RelogioDivergente(servidor, local))
        Mensagens::Aviso(nullptr, QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
    else
        form->exec();
    delete form;
}

}  // namespace Module
