#pragma once

#include "Etiqueta.h"
#include "GeradorEtiqueta.h"
#include "db/Query.h"

#include <QPointer>
#include <QString>

#include <optional>

class TF_ImpressaoEtiquetas;

// Printing a box already recorded again: the last label of the station (F8) and a second copy of any box with
// its reason (F10), each after the password check and the user's right. The run prints the box's own label
// record (its row's values, as the original label had them; the layout marks the copy), records the copy with
// the box, its reason and the station, and creates no box row.
class ReimpressaoEstacao final {
public:
    explicit ReimpressaoEstacao(TF_ImpressaoEtiquetas& form);

    void B_UltimaEtiquetaClick();
    void B_SegundaViaClick();

    // The box row lookup of these operations (Q_Produto; binds numero_caixa): the checks' columns and the
    // label's values.
    zdb::Query Q_Produto;
    // The newest box of the station for the current order (0: any order), company and origin.
    zdb::Query Q_UltimaEtiqueta;

    // Opens Q_Produto for a box number; false when there is no such box.
    bool AbreCaixa(const QString& numeroCaixa);
    // The label record of the box Q_Produto holds, as its original label was made: the run prints it without
    // writing a box row. The caller says whether it is a copy.
    TEtiqueta RegistroDaCaixa();
    // Starts the run (v_gera_etiqueta); false when the module takes no new run.
    bool Imprime(const TEtiqueta& e);

    // The company's reason recorded with a reprint of the last label (null when none is configured).
    zdb::Value MotivoReimpressao();
    // The rights of the user who authenticated in the password check.
    static bool PermiteSegundaVia(const QString& usuario);
    static bool PermiteReimpressao(const QString& usuario);
    // The password check; the user who authenticated, or nothing when it did not connect.
    std::optional<QString> VerificaSenha(const QString& usuario = {});

    TGeraEtiquetaTesteira* v_gera_etiqueta() const { return run_.data(); }

private:
    // The screen after a print operation (step 8 of the second copy, step 5 of the last label).
    void RestauraTela();

    TF_ImpressaoEtiquetas& form_;
    QPointer<TGeraEtiquetaTesteira> run_;
};
