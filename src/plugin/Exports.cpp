// The plug-in's entry points, with C linkage, as the host calls them.

#include "GeradorEtiqueta.h"
#include "U_ImpressaoEtiquetasLogin.h"
#include "Mensagens.h"
#include "Module.h"
#include "RotinasBalanca.h"
#include "U_MensagemPadrao.h"

#include <QtGlobal>

namespace {
// The module's objects come to life when the library is loaded into a host that already runs its
// application object; otherwise at the first call.
[[gnu::constructor]] void onLibraryLoad() {
    Module::SetLoginFactory([] { return new TF_ImpressaoEtiquetasLogin(nullptr); });
    MensagensEtiqueta::DefinirExibidor(MensagemPadrao);
    AvisosPeriferico::Definir([](AvisosPeriferico::Tipo tipo, const QString& texto) {
        if (tipo == AvisosPeriferico::Tipo::Advertencia)
            Mensagens::Advertencia(nullptr, texto);
        else
            Mensagens::Aviso(nullptr, texto);
    });
    Module::Load();
}
}  // namespace

extern "C" {

Q_DECL_EXPORT void DBSync(void* /*unused*/, void* handle, void* /*unused*/) {
    Module::DBSync(static_cast<zdb::Connection*>(handle));
}

Q_DECL_EXPORT void Ex_F_ImpressaoEtiquetasLogin(void* /*unused*/, unsigned char modal) { Module::ShowLogin(modal != 0); }

Q_DECL_EXPORT void LibExit() { Module::Unload(); }
}
