// One weighing, several labels (the multiple-label dialog and the replication of a weighing), and the
// production balance window: the station's two dialogs of production in progress.

#include "Confirmacao.h"

#include "Indicadores.h"
#include "ModuleErrors.h"
#include "U_ImpressaoEtiquetaQuantidade.h"
#include "U_ImpressaoEtiquetaSaldoProducao.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_ImpressaoEtiquetasLogin.h"
#include "db/Query.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

void TF_ImpressaoEtiquetas::CriaDialogosProducao() {
    F_SaldoProducao = new TF_ImpressaoEtiquetaSaldoProducao(
        [this]() -> std::optional<TF_ImpressaoEtiquetaSaldoProducao::Produto> {
            if (Edit2->text().trimmed().isEmpty() || !Q_DetalhesProduto.HasRows()) return std::nullopt;
            const zdb::Field* ordem = Q_DetalhesProduto.FindField(QStringLiteral("ID_TABELA_PCP"));
            const zdb::Field* produto = Q_DetalhesProduto.FindField(QStringLiteral("SEQUENCIAL_PRODUTO"));
            if (!ordem || !produto) return std::nullopt;
            return TF_ImpressaoEtiquetaSaldoProducao::Produto{ordem->AsFloat(), produto->AsFloat()};
        },
        this);
    TF_ImpressaoEtiquetaQuantidade::Estacao estacao;
    estacao.execucaoAtual = [this] { return confirmacao_->v_gera_etiqueta(); };
    estacao.imprime = [this](int quantidade) { return confirmacao_->ImprimeReplicacao(quantidade); };
    estacao.codigoEmpresa = [this] {
        const zdb::Param* p = Q_Parametros.FindParam(QStringLiteral("codigo_empresa"));
        return p && !p->IsNull() ? p->GetValue().toDouble()
                                 : Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble();
    };
    F_ImpressaoEtiquetaQuantidade = new TF_ImpressaoEtiquetaQuantidade(std::move(estacao), this);
}

void TF_ImpressaoEtiquetas::B_SaldoProducaoClick() {
    if (Edit2->text().trimmed().isEmpty() || !Q_DetalhesProduto.HasRows()) return;
    if (F_SaldoProducao->isVisible()) return;
    F_SaldoProducao->show();
}

void ConfirmacaoPesagem::ReplicaPesagem() {
    EstadoEstacao& s = form_.estado;
    // The weighing stops while its labels are printed.
    const bool ligaHabilitado = form_.b_Liga->isEnabled();
    form_.b_Liga->setEnabled(false);
    form_.LedConfirma->Ligar(false);
    const bool pesagemAtiva = s.pesagemAtiva;
    s.pesagemAtiva = false;
    auto pesoDe = [](const QLabel* l) { return Peso::DeTexto(l->text()).value_or(Peso()); };
    s.peso_bruto_repl = pesoDe(form_.lblPesoBruto);
    s.peso_liq_repl = pesoDe(form_.lblPesoLiq);
    s.tara_repl = pesoDe(form_.lblTara);
    replicada_ = PesagemReplicada{s.Peso_Gravar, s.p_tara, s.vPesoPadraoReal, s.p_data, s.p_quantidade};
    // Whatever happened in the dialog, replication covers this weighing only.
    const auto depois = qScopeGuard([&] {
        replicada_.reset();
        s.multiplas_etiquetas = false;
        form_.BitBtn3->setEnabled(false);
        form_.LedConfirma->Ligar(false);
        s.replicar = 0;
        s.peso_bruto_repl = s.peso_liq_repl = s.tara_repl = Peso();
        form_.CheckBox1->setChecked(false);
        s.pesagemAtiva = pesagemAtiva;
        form_.b_Liga->setEnabled(ligaHabilitado);
    });
    s.multiplas_etiquetas = true;
    // Returns once the dialog closed, and it closes only after the run it started ended.
    form_.F_ImpressaoEtiquetaQuantidade->Executa();
    // A station weighing from the weight file starts a new weighing.
    if (!form_.CheckBox2->isChecked() && s.parametrizado && !form_.Login()->arquivo_balanca.isEmpty()) {
        form_.b_Liga->setEnabled(true);
        form_.b_Liga->setChecked(false);
        form_.b_Liga->setChecked(true);
    }
    if (form_.CheckBox5->isChecked() && s.parametrizado) {
        form_.b_Liga->setChecked(true);
        form_.ndtPesoPadraoExit();
    }
}

TGeraEtiquetaTesteira* ConfirmacaoPesagem::ImprimeReplicacao(int quantidade) {
    if (!replicada_) return nullptr;
    // Every request of the dialog prints the weighing confirmed, whatever the screen shows meanwhile.
    EstadoEstacao& s = form_.estado;
    s.Peso_Gravar = replicada_->pesoGravar;
    s.p_tara = replicada_->tara;
    s.vPesoPadraoReal = replicada_->pesoPadraoReal;
    s.p_data = replicada_->data;
    s.p_quantidade = replicada_->pecas;
    if (ImprimeEtiqueta(quantidade, QString(), false).isEmpty()) return nullptr;
    return run_.data();
}
