-- Plant database, version 4: what the pre-print checks and the label generator read and write: lot
-- parameters, warehouses and stock days, product groups and families (yield and composition), traced
-- raw-material receipts, deboning weighings and returns, carcasses and slaughter destinations, second copies.

CREATE TABLE zorva_pcp.parametro_lote (
  id_parametro_lote NUMERIC(10) PRIMARY KEY,
  numero_lote       NUMERIC(10) NOT NULL,
  origem            VARCHAR(1),
  data_lote         TIMESTAMP
);
CREATE INDEX parametro_lote_numero_ix ON zorva_pcp.parametro_lote (numero_lote);

ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN quantidade_produzida NUMERIC(14,3) DEFAULT 0;
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN fator_rastreabilidade_desossa NUMERIC(10,4);
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN id_ordem_venda NUMERIC(10);
ALTER TABLE zorva_pcp.tabela_pcp ADD COLUMN codigo_empresa NUMERIC(6);

ALTER TABLE zorva_ven.produto ADD COLUMN codigo_almoxarifado NUMERIC(10);
ALTER TABLE zorva_ven.produto ADD COLUMN id_grupo NUMERIC(10);
ALTER TABLE zorva_ven.produto ADD COLUMN codigo_unidade_medida VARCHAR(6);
ALTER TABLE zorva_ven.produto ADD COLUMN tipo_unidade_medida VARCHAR(1);
ALTER TABLE zorva_ven.produto ADD COLUMN tipo_peca VARCHAR(10);

CREATE TABLE zorva_mat.almoxarifado (
  codigo_almoxarifado NUMERIC(10) PRIMARY KEY,
  codigo_empresa      NUMERIC(6) NOT NULL,
  descricao           VARCHAR(60)
);

CREATE TABLE zorva_mat.parametro_materiais (
  codigo_empresa       NUMERIC(6) PRIMARY KEY,
  dias_futuros_estoque NUMERIC(5)
);

-- Product groups and families: a family's raw materials (yield), a group's raw materials (traceability),
-- composition families.
CREATE TABLE zorva_pcp.familia (
  id_familia NUMERIC(10) PRIMARY KEY,
  descricao  VARCHAR(60)
);
CREATE TABLE zorva_pcp.grupo (
  id_grupo   NUMERIC(10) PRIMARY KEY,
  id_familia NUMERIC(10),
  descricao  VARCHAR(60)
);
CREATE TABLE zorva_pcp.familia_materia_prima (
  id_familia      NUMERIC(10) NOT NULL,
  codigo_material NUMERIC(10) NOT NULL,
  PRIMARY KEY (id_familia, codigo_material)
);
CREATE TABLE zorva_pcp.grupo_materia_prima (
  id_grupo           NUMERIC(10) NOT NULL,
  sequencial_produto NUMERIC(10) NOT NULL,
  PRIMARY KEY (id_grupo, sequencial_produto)
);
CREATE TABLE zorva_pcp.familia_composicao_produto (
  sequencial_produto NUMERIC(10) NOT NULL,
  id_grupo           NUMERIC(10) NOT NULL,
  PRIMARY KEY (sequencial_produto, id_grupo)
);

-- Raw material received and traced into production.
CREATE TABLE zorva_ven.recepcao_produto (
  id_recepcao_produto NUMERIC(10) PRIMARY KEY,
  data_recepcao       TIMESTAMP,
  tipo_documento      VARCHAR(10),
  numero_documento    VARCHAR(20),
  sif                 VARCHAR(10)
);
CREATE TABLE zorva_pcp.recepcao_item_rastreado (
  id_recepcao_item_rastreado NUMERIC(10) PRIMARY KEY,
  id_recepcao_produto        NUMERIC(10) NOT NULL,
  sequencial_produto         NUMERIC(10) NOT NULL,
  numero_lote                VARCHAR(20),
  data_producao              TIMESTAMP,
  data_validade              TIMESTAMP,
  ignorar_recepcao           NUMERIC(1) DEFAULT 0
);

-- Deboning: the order's production orders, their weighings and their returns to stock.
CREATE TABLE zorva_pcp.ordem_producao (
  id_ordem_producao NUMERIC(10) PRIMARY KEY,
  id_tabela_pcp     NUMERIC(10) NOT NULL
);
CREATE TABLE zorva_pec.pesagem_desossa (
  id_pesagem_desossa            NUMERIC(12) PRIMARY KEY,
  id_ordem_producao             NUMERIC(10) NOT NULL,
  sequencial_produto            NUMERIC(10),
  peso                          NUMERIC(12,3),
  nome_terminal                 VARCHAR(60),
  data_movimento                TIMESTAMP,
  pesagem_gerada_processo_autom NUMERIC(1) DEFAULT 0
);
CREATE INDEX pesagem_desossa_op_ix ON zorva_pec.pesagem_desossa (id_ordem_producao);
CREATE TABLE zorva_pcp.parametros_produto_retorno (
  id_parametros      NUMERIC(10) NOT NULL,
  sequencial_produto NUMERIC(10) NOT NULL,
  tipo_peca_retorno  VARCHAR(10) NOT NULL
);
CREATE TABLE zorva_pec.entrada_desossa_retorno (
  id_entrada_desossa_retorno NUMERIC(12) PRIMARY KEY,
  id_ordem_producao          NUMERIC(10) NOT NULL,
  peso_retorno               NUMERIC(12,3)
);

-- Carcasses of the slaughter, their destinations and the sales orders they serve.
CREATE TABLE zorva_pec.destino_abate (
  id_destino_abate          NUMERIC(10) PRIMARY KEY,
  descricao                 VARCHAR(60),
  modelo_rastreabilidade    VARCHAR(1),
  mercado_interno           NUMERIC(1) DEFAULT 0,
  tipo_destino              VARCHAR(1),
  exige_etiqueta_interna    NUMERIC(1) DEFAULT 0
);
CREATE TABLE zorva_ven.ordem_venda (
  id_ordem_venda   NUMERIC(10) PRIMARY KEY,
  id_destino_abate NUMERIC(10)
);
CREATE TABLE zorva_pec.ordem_compra_gado (
  id_ordem_compra_gado NUMERIC(10) PRIMARY KEY,
  data_abate           TIMESTAMP NOT NULL,
  codigo_empresa       NUMERIC(6) NOT NULL
);
ALTER TABLE zorva_pec.lote_abate ADD COLUMN id_ordem_compra_gado NUMERIC(10);
ALTER TABLE zorva_pec.registro_abate ADD COLUMN id_destino_abate NUMERIC(10);
ALTER TABLE zorva_pec.registro_abate ADD COLUMN resultado_classificacao VARCHAR(2);
CREATE TABLE zorva_pec.carcaca_pesagem (
  id_carcaca_pesagem NUMERIC(12) PRIMARY KEY,
  id_lote_abate      NUMERIC(10) NOT NULL,
  id_registro_abate  NUMERIC(12),
  id_item_tabela_pcp NUMERIC(10),
  id_linha_producao  NUMERIC(10)
);

-- Second copies of a box's label and why.
CREATE TABLE zorva_pcp.segunda_via (
  id_lote_entrada       NUMERIC(12) NOT NULL,
  id_motivo_segunda_via NUMERIC(10),
  estacao               VARCHAR(60),
  data_segunda_via      TIMESTAMP,
  usuario               VARCHAR(30)
);
CREATE INDEX segunda_via_ix ON zorva_pcp.segunda_via (id_lote_entrada);
-- @pg
CREATE OR REPLACE FUNCTION zorva_pcp.segunda_via_criacao() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  NEW.data_segunda_via := coalesce(NEW.data_segunda_via, zorva.sysdate());
  NEW.usuario := coalesce(NEW.usuario, zorva.user_name());
  RETURN NEW;
END $$;
CREATE TRIGGER segunda_via_criacao BEFORE INSERT ON zorva_pcp.segunda_via
  FOR EACH ROW EXECUTE FUNCTION zorva_pcp.segunda_via_criacao();
-- @sqlite
CREATE TRIGGER zorva_pcp.segunda_via_criacao AFTER INSERT ON segunda_via
  WHEN NEW.data_segunda_via IS NULL
BEGIN
  UPDATE segunda_via SET data_segunda_via = sysdate(), usuario = coalesce(usuario, user_name())
   WHERE rowid = NEW.rowid;
END;
-- @all
