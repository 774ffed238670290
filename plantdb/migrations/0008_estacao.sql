-- Plant database, version 8: what the station's login and start-up read. The company's production
-- parameters (movement types, automatic weighing, stops, reversal limits), the livestock parameters, the
-- movement types, installation settings, the employee's standard-weight right, industrial containers hung on
-- rods, and the stations registered for process products.

ALTER TABLE zorva_pcp.parametros ADD COLUMN producao NUMERIC(6);
ALTER TABLE zorva_pcp.parametros ADD COLUMN reprocessamento NUMERIC(6);
ALTER TABLE zorva_pcp.parametros ADD COLUMN reclassificacao NUMERIC(6);
ALTER TABLE zorva_pcp.parametros ADD COLUMN miudos NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.parametros ADD COLUMN desossa NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.parametros ADD COLUMN hora_inicio_dia VARCHAR(5);
ALTER TABLE zorva_pcp.parametros ADD COLUMN atualiza_tara_embalagem NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.parametros ADD COLUMN informar_layout_reprocesso NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.parametros ADD COLUMN impressao_automatica_producao NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.parametros ADD COLUMN impressao_automatica_miudos NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.parametros ADD COLUMN impressao_automatica_tendal NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.parametros ADD COLUMN utiliza_estocagem_producao NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.parametros ADD COLUMN utiliza_estocagem_miudos NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.parametros ADD COLUMN tipo_mov_industrializado NUMERIC(6);
ALTER TABLE zorva_pcp.parametros ADD COLUMN tara_carretilha NUMERIC(10,3) DEFAULT 0;
ALTER TABLE zorva_pcp.parametros ADD COLUMN tara_gancheira NUMERIC(10,3) DEFAULT 0;
ALTER TABLE zorva_pcp.parametros ADD COLUMN desmontar_pallet_ler_etq_exp NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.parametros ADD COLUMN imprime_lote_abate_testeira NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.parametros ADD COLUMN utiliza_controle_paradas NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.parametros ADD COLUMN id_motivo_estorno NUMERIC(10);
ALTER TABLE zorva_pcp.parametros ADD COLUMN limite_tempo_estorno_etiqueta NUMERIC(6);
ALTER TABLE zorva_pcp.parametros ADD COLUMN utiliza_coleta_amostra_lote NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.parametros ADD COLUMN quantidade_segunda_via NUMERIC(3);
ALTER TABLE zorva_pcp.parametros ADD COLUMN confirmar_produto_saida_prod NUMERIC(1) DEFAULT 0;

CREATE TABLE zorva_pec.parametros (
  id_parametros  NUMERIC(10) PRIMARY KEY,
  codigo_empresa NUMERIC(6) NOT NULL,
  habilitado_ue  NUMERIC(1) DEFAULT 0
);
CREATE UNIQUE INDEX pec_parametros_empresa_ux ON zorva_pec.parametros (codigo_empresa);

CREATE TABLE zorva_mat.tipo_movimentacao (
  codigo_tipo_movimentacao NUMERIC(6) PRIMARY KEY,
  descricao                VARCHAR(60) NOT NULL,
  codigo_especie           VARCHAR(6)
);

ALTER TABLE zorva.config_zorva ADD COLUMN utiliza_rendimento NUMERIC(1);
ALTER TABLE zorva.config_zorva ADD COLUMN permite_data_abate_impres_etq NUMERIC(1);

ALTER TABLE zorva_rh.funcionario ADD COLUMN utiliza_peso_padrao NUMERIC(1);

ALTER TABLE zorva_ven.produto ADD COLUMN utiliza_recipiente_industrial NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_ven.produto ADD COLUMN tara_vara NUMERIC(10,3);

CREATE TABLE zorva_pcp.recipiente_industrial (
  id_recipiente_industrial NUMERIC(10) PRIMARY KEY,
  codigo                   NUMERIC(10) NOT NULL,
  descricao                VARCHAR(60) NOT NULL,
  peso                     NUMERIC(10,3) NOT NULL
);

-- The stations that weigh the products of a line's process steps (tipo 'S': output).
CREATE TABLE zorva_pcp.linha_producao_proc_terminal (
  id_linha_producao_proc_term NUMERIC(10) PRIMARY KEY,
  id_linha_producao           NUMERIC(10) NOT NULL,
  id_parametro_balanca        NUMERIC(10) NOT NULL,
  tipo                        VARCHAR(1) NOT NULL
);
CREATE TABLE zorva_pcp.linha_proc_terminal_produto (
  id_linha_proc_terminal_produto NUMERIC(10) PRIMARY KEY,
  id_linha_producao_proc_term    NUMERIC(10) NOT NULL,
  sequencial_produto             NUMERIC(10) NOT NULL
);
