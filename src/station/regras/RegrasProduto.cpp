/*
 * Pure functions for the product rules: each takes values the form has already read and returns a
 * struct saying what to show, check, enable or refuse. None of them touches a widget, a database
 * or a global. Weights stay as Peso throughout and become text only through FormataPeso. Errors
 * come back as Mensagem values (text, font size, sound) for the caller to display. The case from
 * CasoDoPesoPadrao is what PesagemAutomatica and ConfiguraPesoPadrao take as their `caso`.
 */
#include "RegrasProduto.h"

#include "Formato.h"

#include <cmath>

namespace RegrasProduto {

QString FormataPeso(Peso peso) {
    // The mask has no thousands grouping and always three decimals, so 1250 g gives "1.250", with
    // the decimal mark taken from the number format FormatarNumero applies.
    return FormatarNumero(QStringLiteral("###0.000"), peso.kg());
}

int TamanhoFonteDescricao(const QString& descricao) {
    // The bounds are inclusive and count QString units: 30 characters still get 24, 31 get 21, and
    // 41 or more get 18.
    if (descricao.size() <= 30) return 24;
    if (descricao.size() <= 40) return 21;
    return 18;
}

JanelaPeso JanelaPesoBruto(bool linhaTendal, Peso pesoBruto, Peso limiteMinimoPeso, Peso limiteMaximoPeso) {
    // Example for a 10 kg gross weight: a carcass line always gives 9 to 19 kg, and the order
    // item's limits are ignored there.
    if (linhaTendal) return {pesoBruto.Fracao(9, 10), pesoBruto.Fracao(19, 10)};
    // Each limit falls back on its own, so an item with a 6 kg minimum and no maximum on a 10 kg
    // product gives 6 to 17 kg.
    return {limiteMinimoPeso > Peso() ? limiteMinimoPeso : pesoBruto.Fracao(7, 10),
            limiteMaximoPeso > Peso() ? limiteMaximoPeso : pesoBruto.Fracao(17, 10)};
}

Peso LimitePeso(Peso pesoBruto, bool origemTendal, bool comItem, Peso limiteMinimoItem,
                double percentualVariacaoItem) {
    // Tested first, so even a carcass origin gets no limit without a gross weight.
    if (pesoBruto.zero()) return {};
    // Gross less nine tenths leaves 10 %: 20 kg gives 2 kg.
    if (origemTendal) return pesoBruto - pesoBruto.Fracao(9, 10);
    if (comItem) {
        // A positive item minimum is returned as is, not derived from the gross weight.
        if (limiteMinimoItem > Peso()) return limiteMinimoItem;
        // The percentage to its hundredths, as the item's column holds it.
        return pesoBruto - pesoBruto.Fracao(std::llround(percentualVariacaoItem * 100.0), 10000);
    }
    // Gross less seven tenths leaves 30 %: 20 kg gives 6 kg.
    return pesoBruto - pesoBruto.Fracao(7, 10);
}

// ---- tare
// --------------------------------------------------------------------------------------------------------

QString MensagemTaraNegativa() {
    return QStringLiteral(
        "O valor da tara não pode ser menor que zero! Verifique no cadastro do produto os pesos das "
        "embalagens e taras "
        "cadastradas!");
}

Tara CalculaTara(const std::optional<LinhaTara>& linha, Peso taraRecipiente) {
    Tara r;
    Peso tara;
    if (linha) {
        r.utilizaEmbalagemPlastica = linha->utilizaEmbalagemPlastica;
        r.pesoEmbalagemExterna = linha->pesoEmbalagem;
        r.taraEmbalagem = linha->taraEmbalagem;
        // Zero unless plastic packaging is used, so the default tare is deducted unchanged.
        Peso deducao;
        if (linha->utilizaEmbalagemPlastica == 1) {
            // The outer packaging goes on the gross weight; only the inner one stays in the box's tare.
            r.pesoEmbalagemAgregado = linha->pesoEmbalagemPlastica;
            r.taraAgregada = r.pesoEmbalagemExterna;
            // Example: outer 0.800 kg and inner 0.050 kg deduct 0.750 kg, so a 1.200 kg total tare
            // becomes 0.450 kg.
            deducao = r.pesoEmbalagemExterna - r.pesoEmbalagemAgregado;
        }
        // The order item's tare wins whenever it is above zero, and the plastic deduction applies
        // to whichever tare is chosen.
        tara = (linha->taraEmbalagemPrg > Peso() ? linha->taraEmbalagemPrg : linha->taraTotal) - deducao;
        if (linha->tipoClassificacao == u"CCO") {
            // Only "CCO" products get a trolley tare. The product's own value is used when above
            // zero, else the company's. The hanger is added only when the product uses one.
            r.carretilha = linha->taraCarretilhaProduto > Peso() ? linha->taraCarretilhaProduto
                                                                 : linha->taraCarretilhaParametro;
            if (linha->utilizaGancheira == 1)
                r.gancheira = linha->taraGancheiraProduto > Peso() ? linha->taraGancheiraProduto
                                                                   : linha->taraGancheiraParametro;
        }
    }
    // Reached with or without a tare row, so without product details the tare is just the
    // container's.
    r.tara = tara + r.carretilha + r.gancheira + taraRecipiente;
    if (r.tara < Peso()) {
        // Nothing of a negative tare is used: the box weighs nothing until the product's packaging is put
        // right.
        r.valida = false;
        r.erro = {MensagemTaraNegativa(), 0, false};
        // The parts are zeroed before the captions are formatted below, so the labels show 0.000.
        // utilizaEmbalagemPlastica keeps the row's value.
        r.tara = r.carretilha = r.gancheira = Peso();
        r.pesoEmbalagemExterna = r.taraEmbalagem = r.pesoEmbalagemAgregado = r.taraAgregada = Peso();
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
    // All four conditions must hold: automatic standard weight, a closed details screen or a right
    // set to anything other than 1 gives N. Any type other than "A" or "V" also falls to N.
    if (usuarioUsaPesoPadrao && detalhesAbertos && !permitePesoPadraoAutomatico && permitePesoPadrao == 1) {
        if (tipoPesoPadrao == u"A") return CasoPesoPadrao::A;
        if (tipoPesoPadrao == u"V") return CasoPesoPadrao::V;
    }
    return CasoPesoPadrao::N;
}

bool PesagemAutomatica(const QString& tipo, const ImpressaoAutomatica& p, CasoPesoPadrao caso,
                       bool aposEntradaProduto) {
    // The process type is compared case-sensitively, and an unknown type never starts automatic
    // weighing.
    if (tipo == u"D" || tipo == u"E") return p.producao;
    if (tipo == u"M") return p.miudos;
    // On "I" lines with variable standard weight the box waits for a product entry. In cases A and
    // N only the offal parameter decides.
    if (tipo == u"I") return p.miudos && (caso != CasoPesoPadrao::V || aposEntradaProduto);
    if (tipo == u"T") return p.tendal;
    return false;
}

ControlesPesoPadrao ConfiguraPesoPadrao(CasoPesoPadrao caso, bool porcionado, bool prix,
                                        bool pesagemAutomatica, bool produtoOuItemMudou) {
    ControlesPesoPadrao c;
    switch (caso) {
        case CasoPesoPadrao::A:
            // EstadoCaixa braces are {marcada, visivel, habilitada}. In case A the standard-weight
            // box is checked and shown, and locked only for a portioned label.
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
            // Under a Prix scale protocol automatic weighing is forced off and disabled. Otherwise
            // it follows PesagemAutomatica and stays editable.
            c.checkBox2 = {prix ? false : pesagemAutomatica, std::nullopt, !prix};
            c.checkBox1.habilitada = false;
            c.cbPesoPadraoVariavel = {true, true, false};
            break;
        case CasoPesoPadrao::N:
            // Visibility is left alone: the user's standard-weight right decides it.
            c.checkBox5 = {false, std::nullopt, false};
            c.checkBox2.habilitada = !prix;
            // Outside a Prix scale the check mark changes only when the product or item changed,
            // so the operator's own choice survives other refreshes.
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
                              std::optional<Peso> pesoLiquidoNominal, Peso tara) {
    PesoPadrao r;
    if (porcionado) {
        // The portion's own net weight wins over the nominal one. Example: 2.500 kg net plus 0.300
        // kg tare gives a 2.800 kg gross weight for the hidden editor.
        const Peso bruto = porcionado->pesoLiquido + tara;
        r.pesoBrutoPorcionado = bruto;
        r.valorEditor = bruto;
        r.editorVisivel = false;
        r.lblPesoBruto = FormataPeso(bruto);
        r.lblPesoLiq = FormataPeso(porcionado->pesoLiquido);
        r.pesoLiquido = porcionado->pesoLiquido;
        return r;
    }
    // A missing or non-positive nominal weight is refused with size 15 and sound. valorEditor
    // stays zero.
    if (!pesoLiquidoNominal || !(*pesoLiquidoNominal > Peso())) {
        r.valido = false;
        r.erro = {MensagemPesoPadraoSemPesoLiquido(), 15, true};
        r.lblPesoBruto = r.lblPesoLiq = FormataPeso(Peso());
        return r;
    }
    // The editor stays visible with nominal + tare. Example: 1.000 + 0.450 gives 1.450.
    r.valorEditor = *pesoLiquidoNominal + tara;
    r.lblPesoBruto = FormataPeso(r.valorEditor);
    r.lblPesoLiq = FormataPeso(*pesoLiquidoNominal);
    r.pesoLiquido = *pesoLiquidoNominal;
    return r;
}

SaidaEditorPesoPadrao SaiEditorPesoPadrao(const EntradaEditorPesoPadrao& e) {
    SaidaEditorPesoPadrao r;
    // Confirmation needs only a non-zero value not refused. Recording also needs the box checked
    // and a positive value.
    r.confirmacao = !e.valor.zero() && !e.recusado;
    if (e.pesoPadraoMarcado && e.valor > Peso() && !e.recusado) {
        r.pesoGravar = e.valor - e.tara;
        r.lblPesoLiq = FormataPeso(*r.pesoGravar);
        r.lblPesoBruto = FormataPeso(
            e.utilizaEmbalagemPlastica == 1 ? e.valor - e.pesoEmbalagemAgregado + e.taraAgregada : e.valor);
    }
    return r;
}

PesoGravar PesoAGravar(const EntradaPesoGravar& e) {
    PesoGravar r;
    // Set before any check, so a refused weighing still carries the shown net weight.
    r.pesoGravar = e.pesoLiquido;
    // The sign check comes first, with size 18 and sound, ahead of any standard-weight case.
    if (e.pesoLiquido < Peso()) {
        r.valido = false;
        r.erro = {QStringLiteral("Peso Líquido inválido!\rVerifique o peso para não ser negativo"), 18, true};
        return r;
    }
    // The variable mode is checked before the fixed one, so when both boxes are set the window
    // check applies.
    if (!e.pesoPadraoVariavel) {
        // Neither mode: the shown net weight is recorded unchanged.
        if (!e.pesoPadraoFixo) return r;
        // A fixed standard weight records the product's nominal net weight, whatever tare came after it.
        if (!e.pesoLiquidoNominal || !(*e.pesoLiquidoNominal > Peso())) {
            r.valido = false;
            r.erro = {MensagemPesoPadraoSemPesoLiquido(), 15, true};
            return r;
        }
        r.pesoGravar = *e.pesoLiquidoNominal;
        return r;
    }
    const Peso minimo = e.pesoLiquidoDetalhes - e.variacaoMinima;
    const Peso maximo = e.pesoLiquidoDetalhes + e.variacaoMaxima;
    // Both limits are inclusive. Example: details 5.000 kg, minimum variation 0.200 and maximum
    // 0.300 accept 4.800 to 5.300; 5.350 is refused with size 20.
    if (e.pesoLiquido < minimo || e.pesoLiquido > maximo) {
        // Unlike the captions, the message groups thousands.
        const QString mascara = QStringLiteral("###,###,###,##0.000");
        r.valido = false;
        r.focarPesoPadrao = true;
        r.erro = {QStringLiteral("Peso Líquido Inválido\rDeve estar entre ") +
                      FormatarNumero(mascara, minimo.kg()) + QStringLiteral(" Kg e ") +
                      FormatarNumero(mascara, maximo.kg()) + QStringLiteral(" Kg !"),
                  20, true};
        return r;
    }
    // The nominal weight is checked only after the window passes, so an out-of-window weight
    // reports the window and not the missing nominal weight.
    if (!e.pesoLiquidoNominal || !(*e.pesoLiquidoNominal > Peso())) {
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
        // PecasPadrao braces are {pecas, editavel, cinza}. Carcass lines skip the portion, lot and
        // range rules below.
        if (!informarQtdePecas) return {1, false, true};
        return {exigeEtiquetaInterna ? 1 : quantidadeEmbalagem, true, false};
    }
    // The order sets precedence: internal label, portioned label, slaughter-lot panel, no piece
    // entry, then the item's range.
    if (exigeEtiquetaInterna) return {1, false, true};
    if (pecasPorcionado) return {*pecasPorcionado, false, true};
    // The lot panel starts at 0 pieces, read-only but not greyed.
    if (loteAbateComPainel) return {0, false, false};
    if (!informarQtdePecas) return {1, false, true};
    // Only a single, positive range value replaces the packaging quantity. For example 6 to 6
    // gives 6, while 4 to 8 gives the packaging quantity.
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
    // With no range both limits are 0, so any non-zero count is refused when the lot checks
    // pieces.
    if (pecas == 0 || (qtdMinima <= pecas && pecas <= qtdMaxima) || !loteValidaPecas) return r;
    r.aceita = false;
    // The message uses size 13 without sound. Exactly one of zeroing or refocusing follows.
    r.mensagem = {MensagemPecasForaIntervalo(qtdMinima, qtdMaxima), 13, false};
    r.zerarPecas = exigeLoteAbate;
    r.focarPecas = !exigeLoteAbate;
    return r;
}

// ---- dates
// -------------------------------------------------------------------------------------------------------------

DataProducao DefineDataProducao(const EntradaDataProducao& e) {
    DataProducao r;
    // The fixed-date box only counts while the controls are shown.
    r.controlesVisiveis = e.linhaTendal || e.permiteAlterarDataLinha;
    r.topoLblDataImpressao = r.controlesVisiveis ? 117 : 125;
    const bool fixa = e.dataFixa && r.controlesVisiveis;  // hidden controls leave the date unfixed
    const QDate producaoDetalhes = e.detalhesAbertos ? e.dataProducaoDetalhes : QDate();
    r.dataProducao = e.diaProducao;
    // On non-carcass lines, open details with a valid production date override the clock's
    // production day.
    if (!e.linhaTendal && producaoDetalhes.isValid()) r.dataProducao = producaoDetalhes;
    if (!fixa) {
        QDate d = r.dataProducao;
        if (!e.linhaTendal && e.detalhesAbertos) {
            // Priority for the editor: label date, then production date, then slaughter date when
            // the destination uses it, else the production date found above. Carcass lines always
            // take the production day.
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
    // The box stays disabled unless the line allows changes, and it is then enabled only with no
    // order date, the user's right, no slaughter-date destination and no portioned date.
    if (e.linhaTendal || e.permiteAlterarDataLinha)
        r.checkboxDataHabilitado = !e.dataInformadaOrdem && e.usuarioPodeAlterar &&
                                   !e.dataProducaoDataAbate && !e.dataProducaoPorcionado.has_value();
    r.checkboxDataMarcado = r.checkboxDataHabilitado;
    // A portioned date wins over the slaughter date, locking the editor and fixing the date.
    if (e.dataProducaoPorcionado) {
        r.dataEditor = *e.dataProducaoPorcionado;
        r.editorHabilitado = false;
        r.marcarDataFixa = true;
    } else if (e.dataProducaoDataAbate) {
        // A null slaughter date falls back to the server's day. The editor's enabled state is left
        // unchanged here.
        r.dataEditor = e.dataAbateDetalhes.isValid() ? e.dataAbateDetalhes : e.dataServidor;
    }
    return r;
}

QString MensagemDataFutura() {
    return QStringLiteral(" Data Não Pode Ser Maior Que A Atual !");
}

ConferenciaDataImpressao ConfereDataImpressao(const QDate& data, const QDate& dataServidor) {
    // Only a strictly later date is refused; the server's own day is accepted.
    if (data > dataServidor) return {false, MensagemDataFutura(), dataServidor};
    return {true, QString(), data};
}

}  // namespace RegrasProduto
