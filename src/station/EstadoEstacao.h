#pragma once

#include "CodigoBarras.h"
#include "Peso.h"
#include "ProtocolosBalanca.h"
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

    // Pallets: the open pallet the panel shows (0 for an order item without pallets), and the previous pallet
    // that F6 may reopen while the open one is empty (0: none).
    double nId_Pallet = 0;
    double nId_PalletAnterior = 0;
    // Shelves: the box being confirmed goes on a shelf, of the product ("P") or a loose-box one ("A").
    bool controla_prateleira = false;
    QString tipo_prateleira;
    int replicar = 0;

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
    // The weighing the scale routines, the confirmation and product entry share: whether a new weighing
    // is armed (Nova_Pesagem: the previous box was taken off), the recent readings and their counts.
    EstadoPesagem pesagem;

    double generica = 1;  // the order in force is generic
    Peso p_tara;
    Peso p_pesoCarretilha;
    Peso p_pesoGancheira;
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
    Peso vtaraVara;
    Peso vTaraTotalRecipiente;
    Peso vTaraTotalVara;
    Peso pesoRecipiente;
    double idRecipienteIndustrial = 0;  // the container chosen (0: none)

    // ---- the product in force (product entry)
    QString codigo_produto_new_pecas;
    QString codigo_produto_old;
    QString codigo_produto_old_pecas;
    QString id_item_tabela_pcp_old;
    QString id_tabela_pcp_new;
    Peso peso_minimo;  // gross weight window
    Peso peso_maximo;
    QString codigoProtudoEtiquetaInterna;
    QString codigoProtudoEtiquetaInternaOLD;
    bool v_lerQRCODE = false;
    bool v_utilizaQRCODE = false;
    std::vector<TEtiquetaInterna> etiquetaInterna;
    CodigoBarras::EtiquetaPorcionado etiquetaPorcionado;
    zdb::Value idioma_padrao;

    // ---- tare, standard weight, pieces and dates
    Peso peso_embalagem_externa;
    Peso tara_embalagem;
    Peso peso_embalagem_agregado;
    int p_quantidade = 0;
    QDateTime p_data;
    zdb::Value data_producao;
    bool permite_alterar_data_impressa = false;

    // ---- order and lot in force
    double vIdTabelaPcP = 0;  // the first order the last search found (-1 while a search finds none)
    zdb::Value parametro_lote;
    QString operacao_lote;
    QString id_tabela_pcp_old;                     // the order the order combo showed when it was entered
    bool data_etiqueta_informada_op = false;       // the order item found carries its own label date
    bool v_imprime_data_abate_reprocesso = false;  // the slaughter-date panel is in use for the order
    double valida_qtde_peca = 0;                   // the production lot checks the pieces
    double loteSobra = 0;                          // the production lot is leftover production

    // ---- the confirmation
    bool validou = false;
    Peso vPesoPadraoReal;
    Peso peso_bruto_repl;
    Peso peso_liq_repl;
    Peso tara_repl;
    double vPreEtiquetasQtdePecas = 0;
    QString vPreEtiquetasEtiqueta;

    // The product's weighing: what the scale readings need (set by product entry and the tare).
    Peso Peso_Gravar;  // the net weight to record, as the scale reading gives it
    bool detalhesProdutoAbertos = false;
    Peso limite_peso;
    bool validaPesoMinimoMaximo = false;
    Peso taraAgregada;
    bool vUtilizaEmbalagemPlastica = false;

    int teclaPressionada = 0;
    bool AbortaProcesso = true;  // idle between operations
};
