#pragma once

#include "RotinasBalanca.h"
#include "db/Value.h"

#include <QString>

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
