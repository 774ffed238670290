#include "RegrasProduto.h"

#include "Formato.h"

#include <cmath>

namespace RegrasProduto {

namespace {

// Weights are kept to the gram: sums of packaging weights must not leave a float residue (a tare of
// -0.000…1).
double Gramas(double peso) {
    return std::round(peso * 1000.0) / 1000.0;
}

}  // namespace

QString FormataPeso(double peso) {
    return FormatarNumero(QStringLiteral("###0.000"), peso);
}

int TamanhoFonteDescricao(const QString& descricao) {
    if (descricao.size() <= 30) return 24;
    if (descricao.size() <= 40) return 21;
    return 18;
}

JanelaPeso JanelaPesoBruto(bool linhaTendal, double pesoBruto, double limiteMinimoPeso,
                           double limiteMaximoPeso) {
    if (linhaTendal) return {pesoBruto * 0.9, pesoBruto * 1.9};
    return {limiteMinimoPeso > 0 ? limiteMinimoPeso : pesoBruto * 0.7,
            limiteMaximoPeso > 0 ? limiteMaximoPeso : pesoBruto * 1.7};
}

double LimitePeso(double pesoBruto, bool origemTendal, bool comItem, double limiteMinimoItem,
                  double percentualVariacaoItem) {
    if (pesoBruto == 0) return 0;
    if (origemTendal) return pesoBruto - pesoBruto * 0.9;
    if (comItem)
        return limiteMinimoItem > 0 ? limiteMinimoItem
                                    : pesoBruto - pesoBruto * percentualVariacaoItem / 100.0;
    return pesoBruto - pesoBruto * 0.7;
}

// ---- tare
// --------------------------------------------------------------------------------------------------------

QString MensagemTaraNegativa() {
    return QStringLiteral(
        "O valor da tara não pode ser menor que zero! Verifique no cadastro do produto os pesos das "
        "embalagens e taras "
        "cadastradas!");
}

Tara CalculaTara(const std::optional<LinhaTara>& linha, double taraRecipiente) {
    Tara r;
    double tara = 0;
    if (linha) {
        r.utilizaEmbalagemPlastica = linha->utilizaEmbalagemPlastica;
        r.pesoEmbalagemExterna = linha->pesoEmbalagem;
        r.taraEmbalagem = linha->taraEmbalagem;
        double deducao = 0;
        if (linha->utilizaEmbalagemPlastica == 1) {
            // The outer packaging goes on the gross weight; only the inner one stays in the box's tare.
            r.pesoEmbalagemAgregado = linha->pesoEmbalagemPlastica;
            r.taraAgregada = r.pesoEmbalagemExterna;
            deducao = r.pesoEmbalagemExterna - r.pesoEmbalagemAgregado;
        }
        tara = (linha->taraEmbalagemPrg > 0 ? linha->taraEmbalagemPrg : linha->taraTotal) - deducao;
        if (linha->tipoClassificacao == u"CCO") {
            r.carretilha = linha->taraCarretilhaProduto > 0 ? linha->taraCarretilhaProduto
                                                            : linha->taraCarretilhaParametro;
            if (linha->utilizaGancheira == 1)
                r.gancheira = linha->taraGancheiraProduto > 0 ? linha->taraGancheiraProduto
                                                              : linha->taraGancheiraParametro;
        }
    }
    r.tara = Gramas(tara + r.carretilha + r.gancheira + taraRecipiente);
    if (r.tara < 0) {
        // Nothing of a negative tare is used: the box weighs nothing until the product's packaging is put
        // right.
        r.valida = false;
        r.erro = {MensagemTaraNegativa(), 0, false};
        r.tara = r.carretilha = r.gancheira = 0;
        r.pesoEmbalagemExterna = r.taraEmbalagem = r.pesoEmbalagemAgregado = r.taraAgregada = 0;
    }
    r.lblTara = FormataPeso(r.tara);
    r.lblCarretilha = FormataPeso(r.carretilha);
    r.lblGancheira = FormataPeso(r.gancheira);
    return r;
}

// ---- standard weight
// -------------------------------------------------------------------------------------------

CasoPesoPadrao CasoDoPesoPadrao(bool usuarioUsaPesoPadrao, bool detalhesAbertos,
                                bool permitePesoPadraoAutomatico, int permitePesoPadrao,
                                const QString& tipoPesoPadrao) {
    if (usuarioUsaPesoPadrao && detalhesAbertos && !permitePesoPadraoAutomatico && permitePesoPadrao == 1) {
        if (tipoPesoPadrao == u"A") return CasoPesoPadrao::A;
        if (tipoPesoPadrao == u"V") return CasoPesoPadrao::V;
    }
    return CasoPesoPadrao::N;
}

bool PesagemAutomatica(const QString& tipo, const ImpressaoAutomatica& p, CasoPesoPadrao caso,
                       bool aposEntradaProduto) {
    if (tipo == u"D" || tipo == u"E") return p.producao;
    if (tipo == u"M") return p.miudos;
    if (tipo == u"I") return p.miudos && (caso != CasoPesoPadrao::V || aposEntradaProduto);
    if (tipo == u"T") return p.tendal;
    return false;
}

ControlesPesoPadrao ConfiguraPesoPadrao(CasoPesoPadrao caso, bool porcionado, bool prix,
                                        bool pesagemAutomatica, bool produtoOuItemMudou) {
    ControlesPesoPadrao c;
    switch (caso) {
        case CasoPesoPadrao::A:
            c.checkBox5 = {true, true, !porcionado};
            if (porcionado)
                c.checkBox2.habilitada = !prix;
            else
                c.checkBox2 = {false, std::nullopt, false};
            c.checkBox1.habilitada = true;
            c.cbPesoPadraoVariavel = {false, false, std::nullopt};
            break;
        case CasoPesoPadrao::V:
            c.checkBox5 = {false, false, false};
            c.checkBox2 = {prix ? false : pesagemAutomatica, std::nullopt, !prix};
            c.checkBox1.habilitada = false;
            c.cbPesoPadraoVariavel = {true, true, false};
            break;
        case CasoPesoPadrao::N:
            // Visibility is left alone: the user's standard-weight right decides it.
            c.checkBox5 = {false, std::nullopt, false};
            c.checkBox2.habilitada = !prix;
            if (prix)
                c.checkBox2.marcada = false;
            else if (produtoOuItemMudou)
                c.checkBox2.marcada = pesagemAutomatica;
            c.checkBox1 = {false, std::nullopt, false};
            c.cbPesoPadraoVariavel = {false, false, std::nullopt};
            break;
    }
    return c;
}

QString MensagemPesoPadraoSemPesoLiquido() {
    return QStringLiteral(
        "Não foi possível obter o peso líquido do produto para o peso padrão! Verifique o peso líquido no "
        "cadastro do "
        "produto!");
}

PesoPadrao AtualizaPesoPadrao(const std::optional<CodigoBarras::EtiquetaPorcionado>& porcionado,
                              std::optional<double> pesoLiquidoNominal, double tara) {
    PesoPadrao r;
    if (porcionado) {
        const double bruto = Gramas(porcionado->pesoLiquido + tara);
        r.pesoBrutoPorcionado = bruto;
        r.valorEditor = bruto;
        r.editorVisivel = false;
        r.lblPesoBruto = FormataPeso(bruto);
        r.lblPesoLiq = FormataPeso(porcionado->pesoLiquido);
        return r;
    }
    if (!pesoLiquidoNominal || !(*pesoLiquidoNominal > 0)) {
        r.valido = false;
        r.erro = {MensagemPesoPadraoSemPesoLiquido(), 15, true};
        r.lblPesoBruto = r.lblPesoLiq = FormataPeso(0);
        return r;
    }
    r.valorEditor = Gramas(*pesoLiquidoNominal + tara);
    r.lblPesoBruto = FormataPeso(r.valorEditor);
    r.lblPesoLiq = FormataPeso(*pesoLiquidoNominal);
    return r;
}

SaidaEditorPesoPadrao SaiEditorPesoPadrao(const EntradaEditorPesoPadrao& e) {
    SaidaEditorPesoPadrao r;
    r.confirmacao = e.valor != 0 && !e.recusado;
    if (e.pesoPadraoMarcado && e.valor > 0 && !e.recusado) {
        r.pesoGravar = Gramas(e.valor - e.tara);
        r.lblPesoLiq = FormataPeso(*r.pesoGravar);
        r.lblPesoBruto = FormataPeso(
            e.utilizaEmbalagemPlastica == 1 ? e.valor - e.pesoEmbalagemAgregado + e.taraAgregada : e.valor);
    }
    return r;
}

PesoGravar PesoAGravar(const EntradaPesoGravar& e) {
    PesoGravar r;
    r.pesoGravar = e.pesoLiquido;
    if (e.pesoLiquido < 0) {
        r.valido = false;
        r.erro = {QStringLiteral("Peso Líquido inválido!\rVerifique o peso para não ser negativo"), 18, true};
        return r;
    }
    if (!e.pesoPadraoVariavel) return r;
    const double minimo = e.pesoLiquidoDetalhes - e.variacaoMinima;
    const double maximo = e.pesoLiquidoDetalhes + e.variacaoMaxima;
    if (e.pesoLiquido < minimo || e.pesoLiquido > maximo) {
        const QString mascara = QStringLiteral("###,###,###,##0.000");
        r.valido = false;
        r.focarPesoPadrao = true;
        r.erro = {QStringLiteral("Peso Líquido Inválido\rDeve estar entre ") +
                      FormatarNumero(mascara, minimo) + QStringLiteral(" Kg e ") +
                      FormatarNumero(mascara, maximo) + QStringLiteral(" Kg !"),
                  20, true};
        return r;
    }
    if (!e.pesoLiquidoNominal || !(*e.pesoLiquidoNominal > 0)) {
        r.valido = false;
        r.erro = {MensagemPesoPadraoSemPesoLiquido(), 15, true};
        return r;
    }
    r.pesoPadraoReal = e.pesoLiquido;
    r.pesoGravar = *e.pesoLiquidoNominal;
    return r;
}

// ---- pieces
// ------------------------------------------------------------------------------------------------------------

PecasPadrao PecasPadraoDoProduto(bool linhaTendal, bool exigeEtiquetaInterna,
                                 std::optional<int> pecasPorcionado, bool loteAbateComPainel,
                                 bool informarQtdePecas, int quantidadeEmbalagem, int qtdMinima,
                                 int qtdMaxima) {
    if (linhaTendal) {
        if (!informarQtdePecas) return {1, false, true};
        return {exigeEtiquetaInterna ? 1 : quantidadeEmbalagem, true, false};
    }
    if (exigeEtiquetaInterna) return {1, false, true};
    if (pecasPorcionado) return {*pecasPorcionado, false, true};
    if (loteAbateComPainel) return {0, false, false};
    if (!informarQtdePecas) return {1, false, true};
    const bool faixaUnica = qtdMinima > 0 && qtdMaxima > 0 && qtdMinima == qtdMaxima;
    return {faixaUnica ? qtdMaxima : quantidadeEmbalagem, true, false};
}

QString MensagemPecasForaIntervalo(int qtdMinima, int qtdMaxima) {
    return QStringLiteral(
               "A quantidade de peças informada está fora do intervalo configurado em Programação de "
               "Produção - "
               "Detalhes Programação de Produção - Aba - Produtos a Produzir (") +
           QString::number(qtdMinima) + QStringLiteral(" a ") + QString::number(qtdMaxima) +
           QStringLiteral(") !");
}

QString MensagemPecasSemProduto() {
    return QStringLiteral("Operação não permitida!\rInforme o produto que será produzido.");
}

ConferenciaPecas ConferePecas(int pecas, int qtdMinima, int qtdMaxima, bool loteValidaPecas,
                              bool exigeLoteAbate) {
    ConferenciaPecas r;
    if (pecas == 0 || (qtdMinima <= pecas && pecas <= qtdMaxima) || !loteValidaPecas) return r;
    r.aceita = false;
    r.mensagem = {MensagemPecasForaIntervalo(qtdMinima, qtdMaxima), 13, false};
    r.zerarPecas = exigeLoteAbate;
    r.focarPecas = !exigeLoteAbate;
    return r;
}

// ---- dates
// -------------------------------------------------------------------------------------------------------------

DataProducao DefineDataProducao(const EntradaDataProducao& e) {
    DataProducao r;
    r.controlesVisiveis = e.linhaTendal || e.permiteAlterarDataLinha;
    r.topoLblDataImpressao = r.controlesVisiveis ? 117 : 125;
    const bool fixa = e.dataFixa && r.controlesVisiveis;  // hidden controls leave the date unfixed
    const QDate producaoDetalhes = e.detalhesAbertos ? e.dataProducaoDetalhes : QDate();
    r.dataProducao = e.diaProducao;
    if (!e.linhaTendal && producaoDetalhes.isValid()) r.dataProducao = producaoDetalhes;
    if (!fixa) {
        QDate d = r.dataProducao;
        if (!e.linhaTendal && e.detalhesAbertos) {
            if (e.dataEtiquetaDetalhes.isValid())
                d = e.dataEtiquetaDetalhes;
            else if (producaoDetalhes.isValid())
                d = producaoDetalhes;
            else if (e.dataProducaoDataAbate && e.dataAbateDetalhes.isValid())
                d = e.dataAbateDetalhes;
        }
        r.dataEditor = d;
    }
    return r;
}

DataImpressao ConfiguraDataImpressao(const EntradaDataImpressao& e) {
    DataImpressao r;
    if (e.linhaTendal || e.permiteAlterarDataLinha)
        r.checkboxDataHabilitado = !e.dataInformadaOrdem && e.usuarioPodeAlterar &&
                                   !e.dataProducaoDataAbate && !e.dataProducaoPorcionado.has_value();
    r.checkboxDataMarcado = r.checkboxDataHabilitado;
    if (e.dataProducaoPorcionado) {
        r.dataEditor = *e.dataProducaoPorcionado;
        r.editorHabilitado = false;
        r.marcarDataFixa = true;
    } else if (e.dataProducaoDataAbate) {
        r.dataEditor = e.dataAbateDetalhes.isValid() ? e.dataAbateDetalhes : e.dataServidor;
    }
    return r;
}

QString MensagemDataFutura() {
    return QStringLiteral(" Data Não Pode Ser Maior Que A Atual !");
}

ConferenciaDataImpressao ConfereDataImpressao(const QDate& data, const QDate& dataServidor) {
    if (data > dataServidor) return {false, MensagemDataFutura(), dataServidor};
    return {true, QString(), data};
}

}  // namespace RegrasProduto
