#pragma once

#include "db/Value.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace zdb {
class Query;
}

// Screen objects a label run reports to. The screens implement these small interfaces; the label engine
// never links the widget library. The record only points at them: it owns none.
class IBarraProgresso {
public:
    virtual ~IBarraProgresso() = default;
    virtual void DefinirMaximo(int maximo) = 0;
    virtual void DefinirPosicao(int posicao) = 0;
    virtual int Posicao() const = 0;
};

class IBarraStatus {
public:
    virtual ~IBarraStatus() = default;
    virtual void LimparPaineis() = 0;
    virtual void DefinirTexto(const QString& texto) = 0;
};

class IPainel {
public:
    virtual ~IPainel() = default;
    virtual void Mostrar() = 0;
    virtual void Ocultar() = 0;
};

// A slaughter lot's share of a box.
struct TLoteAbate {
    zdb::Value idLoteAbate;
    zdb::Value quantidadePeca;
};

// The label record: everything one label run needs, passed by value to the label generator.
struct TEtiqueta {
    IBarraProgresso* BarraProgressao = nullptr;
    IBarraStatus* BarraStatus = nullptr;
    zdb::Query* Q_Rastreabilidade = nullptr;
    zdb::Query* Q_Resumo = nullptr;
    zdb::Query* Q_BuscaPallet = nullptr;
    zdb::Query* Q_SaldoProducao = nullptr;
    int iteracaoEtiquetas = 0;
    bool geraLoteEntrada = false;
    bool geraProducaoAutomatica = false;
    bool validaTesteira = false;
    bool seta2ViaImpressa = false;
    zdb::Value idMotivoSegundaVia;
    bool validaPcPrdRastreabilidade = false;
    bool atualizaPrateleira = false;
    bool usaSpoolImpressora = false;
    bool imprimeTesteira = true;
    bool utilizaRendimento = false;
    bool OrdemProducaoGenerica = false;
    bool retornoValidacaoTesteira = false;
    int qtdEtiquetas = 1;
    bool validaQtdMinima = false;
    int qtdPcMinima = 0;
    bool validaQtdMaxima = false;
    int qtdPcMaxima = 0;
    bool validaPesoMinimoMaximo = false;
    double pesoMinimo = 0;
    double pesoMaximo = 0;
    bool ImprimePallet = false;
    double PreEtiquetaID = 0;
    double PreEtiquetaQtdePecas = 0;
    QString PreEtiquetasLeitura;
    zdb::Value idLoteEntradaGerado;
    QString origemProcessoLinha;
    QString operacaoProcessoTela;
    double sequencialProduto = 0;
    QString codigoProduto;
    QString unidadeMedidaProduto;
    QString tipoPrateleira;
    QString portaImpressora;
    int qtdPC = 0;
    bool validaTara = false;
    double tara = 0;
    double taraEmbalagem = 0;
    double taraCaixa = 0;
    bool validaPeso = false;
    double pesoLiquido = 0;
    double pesoBruto = 0;
    QDateTime dataProducao;
    QDateTime dataImpressa;
    bool validarDataValidade = false;
    QDateTime dataValidade;
    zdb::Value dataAbate;
    zdb::Value dataCongelamento;
    zdb::Value sexo;
    int producao = 0;
    int reimpressao = 0;
    int reprocessamento = 0;
    int reclassificacao = 0;
    double tipoMovimento = 0;
    QString especieMovimento;
    QString numeroCaixa;
    QString codigoSif;
    double numeroLote = 0;
    double idParametroLote = 0;
    zdb::Value idLocalProducao;
    zdb::Value tipoEmbalagem;
    zdb::Value idOrdemVenda;
    zdb::Value sequencialPedido;
    zdb::Value idTabelaPcp;
    zdb::Value idItemTabelaPcp;
    zdb::Value idLoteAnteriorRep;
    QString cracha;
    zdb::Value idCarcacaPesagem;
    zdb::Value idLoteEntrada;
    int banda = 0;
    double idLinhaProducao = 0;
    zdb::Value codigoEmpresa;
    bool validaIdiomaProduto = false;
    zdb::Value idIdioma;
    double idLayoutImpressao = 0;
    double idLayoutImpressaoSecundaria = 0;
    bool imprimeCodigoFabricaCodBar = false;
    QString codigoFabricaCodBar;
    QString sqlFixaImpressao;
    zdb::Value codigoCliente;
    zdb::Value codigoProdutoSimilar;
    zdb::Value sequencialProdutoSimilar;
    zdb::Value idPallet;
    // The pallets the boxes of this run filled and closed, not yet handed to the station.
    std::vector<double> palletsEncerrados;
    // Run on the user-interface thread after each label whose record has a pallet, once Q_BuscaPallet is read
    // again, with the pallets that label's box closed (the station prints their labels and opens the next).
    std::function<void(const std::vector<double>&)> AtualizarPallet;
    zdb::Value idGancheira;
    int atualizaLoteAbate = 0;
    QString nomeTerminal;
    // The slaughter-lot shares of the box; the run takes the list over and releases it after writing it.
    std::shared_ptr<std::vector<TLoteAbate>> listaLoteAbate;
    double pesoPadraoReal = 0;
    bool utilizaProcessoProducao = false;
    double idProcesso = 0;
    QString agruparProcesso;
    IPainel* pnlConfirmaPesagem = nullptr;
    void* TimerConfirmaPesagem = nullptr;  // the caller's; not used by the label engine
    double qtdeVara = 0;
    double idRecipienteIndustrial = 0;
    double taraTotalVara = 0;
    double pesoRecipiente = 0;
    zdb::Query* Q_EtiquetaInterna = nullptr;
    // The internal labels read for the box (their ids), as the run's own copy: when set, the run links
    // these instead of reading Q_EtiquetaInterna, which the screen may change meanwhile.
    std::shared_ptr<const std::vector<double>> etiquetasInternas;
    QString rastreabilidade;
    zdb::Query* Q_ParametrosAdicionais = nullptr;
    bool etiquetaInterna = false;
    bool atualizarQuantidadeEtiquetasInternasImpressas = false;
    QString dataBaseName;
    bool setaImpressaoClassificacaoFinalRastreabilidade = false;
    QString codigoBarrasEtiquetaInterna;
    zdb::Value idRecepcaoOrigem;
    zdb::Value idRastreioOrigem;
    bool etiquetaRetornoMateriaPrima = false;
    double pesoRetornoMateriaPrima = 0;
    double qtdeEtiquetaRetorno = 0;
};
