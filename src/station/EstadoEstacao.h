#pragma once

#include "CodigoBarras.h"
#include "RotinasBalanca.h"
#include "db/Value.h"

#include <QDateTime>
#include <QString>

#include <vector>

// An internal label read for the box.
struct TEtiquetaInterna {
    double ID = 0;
    double CODIGO_PRODUTO = 0;
    QString CODIGO_BARRA;
};

// The station's state between and during weighings: the fields every concern of the station screen reads
// and writes, in one place. Reset to these values when the screen is shown.
struct EstadoEstacao {
    QString Operacao = QStringLiteral("PR");  // operation code of production lots
    QString Origem;                           // origin of the line's lots: "P" (deboning), "E", "M", "I", "T"
    double tipo_movimento = 0;                // the company's production movement type
    QString v_especieMovimento;
    QString v_especieReprocessamento;
    QString v_especieReclassificacao;
    bool vHabilitado_UE = false;
    zdb::Value utiliza_rendimento = zdb::Value(0.0);
    bool v_permite_data_abate_impres_etq = false;
    QString vEmpresaEtiqueta;  // the line's plant code printed on labels
    QString nomeTerminal;
    TParametrizacaoPeriferico parametroPeriferico;  // the selected scale item's configuration
    bool parametrizado = false;                     // the station has serial devices

    // The mode of the current operation.
    bool producao = false;
    bool reclassifica = false;
    bool Estorno = false;
    bool segunda_via = false;
    bool ultima_etiqueta = false;
    bool reimpressao = false;
    bool reprocessa = false;
    int replicar = 0;
    int contador_botao = 0;

    // Weighing-flow flags.
    bool multiplas_etiquetas = false;
    bool utilizaControlePC = false;
    bool DataProducaoDataAbate = false;
    bool verifica_tara = false;
    bool ler_peso = false;
    bool leituraEtiquetaPorcionado = false;
    bool pesagemAtiva = false;
    bool vUtilizaPrePesagem = false;
    bool vAumomatizarLeituraPreEtiquetaSaidaProducao = false;
    bool Nova_Pesagem = false;

    double generica = 1;  // the order in force is generic
    double p_tara = 0;
    double p_pesoCarretilha = 0;
    double p_pesoGancheira = 0;
    double idioma = 0;
    double qtdePecaLoteOld = 0;
    QString numero_caixa;
    QString codigoEAN13Lido;
    QString codigoEAN13LidoOld;
    double vPreEtiquetasID = 0;
    bool gerandoCaixaEmLoteEspecificadoPeloUsuario = false;
    QString codigo_produto_new;
    QString id_item_tabela_pcp_new;
    bool vProdutoExigeLeituraEtiqueta = false;

    // Industrial container tare.
    double vtaraVara = 0;
    double vTaraTotalRecipiente = 0;
    double vTaraTotalVara = 0;
    double pesoRecipiente = 0;

    // ---- the product in force (product entry)
    QString codigo_produto_new_pecas;
    QString codigo_produto_old;
    QString codigo_produto_old_pecas;
    QString id_item_tabela_pcp_old;
    QString id_tabela_pcp_new;
    double peso_minimo = 0;  // gross weight window
    double peso_maximo = 0;
    QString codigoProtudoEtiquetaInterna;
    QString codigoProtudoEtiquetaInternaOLD;
    bool v_lerQRCODE = false;
    bool v_utilizaQRCODE = false;
    std::vector<TEtiquetaInterna> etiquetaInterna;
    CodigoBarras::EtiquetaPorcionado etiquetaPorcionado;
    zdb::Value idioma_padrao;

    // ---- tare, standard weight, pieces and dates
    double peso_embalagem_externa = 0;
    double tara_embalagem = 0;
    double peso_embalagem_agregado = 0;
    int p_quantidade = 0;
    QDateTime p_data;
    zdb::Value data_producao;
    bool permite_alterar_data_impressa = false;

    // ---- order and lot in force
    double vIdTabelaPcP = 0;  // the order in force (0: none)
    zdb::Value parametro_lote;
    QString operacao_lote;
    double valida_qtde_peca = 0;  // the lot checks the pieces of a box against the order item's range
    double loteSobra = 0;         // the lot takes leftover production

    // ---- the confirmation
    bool validou = false;
    double vPesoPadraoReal = 0;
    double peso_bruto_repl = 0;
    double peso_liq_repl = 0;
    double tara_repl = 0;
    double vPreEtiquetasQtdePecas = 0;
    QString vPreEtiquetasEtiqueta;

    // The product's weighing: what the scale readings need (set by product entry and the tare).
    double Peso_Gravar = 0;  // the net weight to record, as the scale reading gives it
    bool detalhesProdutoAbertos = false;
    double limite_peso = 0;
    bool validaPesoMinimoMaximo = false;
    double taraAgregada = 0;
    bool vUtilizaEmbalagemPlastica = false;

    int teclaPressionada = 0;
    bool AbortaProcesso = true;  // idle between operations
};
