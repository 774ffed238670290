/*
 * Runs the pre-label reading dialog, started from the station's button or, after a weighing, from
 * a zero-delay timer. A read needs weighing to be active. It clears the previous pre-label values
 * and lends the serial reader port to the modal dialog. On acceptance it stores the pre-label id
 * and text, may narrow the order list to the pre-label's order, and fills and locks the piece
 * count and product fields. The line flag, read again at each read and cleared on cancel, decides
 * whether LeProximaDepois chains another read.
 */
#include "PreEtiquetas.h"

#include "Balancas.h"
#include "DataModule.h"
#include "EntradaProduto.h"
#include "ModuleErrors.h"
#include "Ordens.h"
#include "PreEtiqueta.h"
#include "Sessao.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_LeituraPreEtiqueta.h"
#include "U_MensagemPadrao.h"
#include "db/Compat.h"
#include "db/Query.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>

#include <memory>

namespace PreEtiquetas {

void Liga(TF_ImpressaoEtiquetas& form) {
    QObject::connect(form.btnLerPreEtiqueta, &QPushButton::clicked, &form,
                     [&form] { Guarded(&form, [&form] { btnLerPreEtiquetaClick(form); }); });
}

void btnLerPreEtiquetaClick(TF_ImpressaoEtiquetas& form) {
    EstadoEstacao& s = form.estado;
    // This flag is cleared below when the dialog is cancelled, and that stops LeProximaDepois from
    // starting another read.
    s.vAumomatizarLeituraPreEtiquetaSaidaProducao =
        form.Linha(QStringLiteral("PRE_ETIQUETA_SAIDA_PRODUCAO")).toDouble() == 1;
    // With no weighing in progress, only the message is shown and the previous pre-label values
    // are kept.
    if (!s.pesagemAtiva) {
        MensagemPadrao(PreEtiqueta::MensagemPesagemInativa(), PreEtiqueta::kTamanhoMensagem, false);
        return;
    }
    s.vPreEtiquetasID = 0;
    s.vPreEtiquetasQtdePecas = 0;
    s.vPreEtiquetasEtiqueta.clear();
    // The port is lent only on a terminal that has a serial port and a serial reader (type "S").
    const bool leitorSerial =
        s.parametroPeriferico.TerminalSemPortaSerial == 0 && s.parametroPeriferico.TipoLeitor == u"S";
    std::unique_ptr<TF_LeituraPreEtiqueta> d = std::make_unique<TF_LeituraPreEtiqueta>(form);
    // The dialog reads the station's reader while it is open; the station takes the port back afterwards,
    // whatever the dialog ended with.
    const auto devolve = qScopeGuard([&form, &d, leitorSerial] {
        d.reset();
        if (leitorSerial && !form.Balancas().PortaLeitorAberta()) form.ConectaLeitor();
    });
    if (leitorSerial) form.Balancas().FechaLeitor();
    d->edtEtiqueta->clear();
    d->edtQtdePecas->clear();
    d->habilitaCamposPrePesagem(s.vUtilizaPrePesagem);
    if (d->exec() != QDialog::Accepted) {
        s.vAumomatizarLeituraPreEtiquetaSaidaProducao = false;
        return;
    }
    s.vPreEtiquetasID = d->vID_PreEtiqueta;
    s.vPreEtiquetasEtiqueta = d->edtEtiqueta->text().trimmed();
    // The pre-label decides the order on lines that say so: the order list holds its order only.
    if (form.Linha(QStringLiteral("PRE_ETIQUETA_ID_TABELA_PCP")).toDouble() == 1) {
        s.id_item_tabela_pcp_old = s.id_item_tabela_pcp_new;
        s.codigo_produto_old = s.codigo_produto_new;
        zdb::Query q(&ModuleDatabase());
        q.SetSQL(QStringList{QStringLiteral("SELECT ID_TABELA_PCP FROM ZORVA_PCP.PRE_ETIQUETA"),
                             QStringLiteral(" WHERE ID_PRE_ETIQUETA = :ID_PRE_ETIQUETA")});
        q.ParamByName(QStringLiteral("ID_PRE_ETIQUETA")).SetAsFloat(s.vPreEtiquetasID);
        q.Open();
        if (!q.IsEmpty() && !q.Fields(0).IsNull()) {
            const double op = q.Fields(0).AsFloat();
            LimpaClausulaIn(9);
            InsereClausulaIn(9, zdb::Value(op));
            form.Ordens().AbreOrdens();
            if (form.Ordens().Q_OrdemProducao.HasRows()) {
                form.Ordens().Regras().EscolheOrdem(op);
                s.id_item_tabela_pcp_new = zdb::floatToText(form.Ordens().IdItemTabelaPcp());
                form.cmbPrioridadeOP->setEnabled(false);
            }
        }
    }
    // Non-numeric piece text becomes 0 through toInt. AdrockSpinEdit1Exit then runs the range
    // checks and arms weighing before both fields turn read-only.
    form.Entrada().TimerLeitorUSB->stop();
    form.AdrockSpinEdit1->setValue(d->edtQtdePecas->text().trimmed().toInt());
    s.vPreEtiquetasQtdePecas = form.AdrockSpinEdit1->value();
    form.AdrockSpinEdit1Exit();
    form.AdrockSpinEdit1->setReadOnly(true);
    form.Edit2->setReadOnly(true);
}

void LeProximaDepois(TF_ImpressaoEtiquetas& form) {
    // The form is the timer's context: a form gone takes the reading with it.
    TF_ImpressaoEtiquetas* f = &form;
    // The zero delay runs the read after the current handler returns. The flag and Fechando are
    // checked again at that point, so a cancel or a closing form in between stops the read.
    QTimer::singleShot(0, f, [f] {
        if (f->Fechando() || !f->estado.vAumomatizarLeituraPreEtiquetaSaidaProducao) return;
        Guarded(f, [f] { btnLerPreEtiquetaClick(*f); });
    });
}

}  // namespace PreEtiquetas
