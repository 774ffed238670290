-- Plant database, version 20: graphic packages. Label layouts may use stored graphics (logos, inspection
-- stamps) that the label printer must hold in its memory before it prints them: the graphics are files in the
-- printer's graphic format, kept here in packages; a layout names the packages it needs; a station sends the
-- files to its printer and every file sent is logged.

-- ---- packages and their files -----------------------------------------------------------------------------------
CREATE TABLE zorva_pcp.pacote_grf (
  id_pacote_grf NUMERIC(10) PRIMARY KEY,
  descricao     VARCHAR(100)
);

CREATE TABLE zorva_pcp.arquivos_grf (
  id_arquivos_grf NUMERIC(10) PRIMARY KEY,
  id_pacote_grf   NUMERIC(10) NOT NULL,
  nome_arquivo    VARCHAR(100) NOT NULL,
  arquivo         TEXT
);
CREATE INDEX arquivos_grf_pacote_ix ON zorva_pcp.arquivos_grf (id_pacote_grf);

-- ---- the packages a layout needs --------------------------------------------------------------------------------
CREATE TABLE zorva_ven.layout_exp_grf (
  id_layout_exp NUMERIC(10) NOT NULL,
  id_pacote_grf NUMERIC(10) NOT NULL,
  PRIMARY KEY (id_layout_exp, id_pacote_grf)
);

-- An order item's layout of reprocessed boxes (its graphics are loaded with the item's others).
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN id_layout_exp_reprocesso NUMERIC(10);

-- ---- files sent to a printer ------------------------------------------------------------------------------------
CREATE TABLE zorva_pcp.arquivos_grf_impressao (
  id_arquivos_grf_impressao NUMERIC(12) PRIMARY KEY,
  id_arquivos_grf           NUMERIC(10),
  descricao_pacote          VARCHAR(100),
  nome_arquivo              VARCHAR(100),
  data_impressao            TIMESTAMP,
  usuario_impressao         VARCHAR(30),
  estacao_trabalho          VARCHAR(60),
  porta_impressao           VARCHAR(100)
);
CREATE SEQUENCE zorva_pcp.sq_arquivos_grf_impressao START WITH 1;
