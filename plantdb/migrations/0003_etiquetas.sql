-- Plant database, version 3: label layouts (record-and-field and template forms), box numbering
-- parameters, printer resolution of a station, and the side tables of a box row.

-- ---- layouts -------------------------------------------------------------------------------------------------
ALTER TABLE zorva_ven.layout_exp ADD COLUMN prefixo VARCHAR(20);
ALTER TABLE zorva_ven.layout_exp ADD COLUMN extensao VARCHAR(10);
ALTER TABLE zorva_ven.layout_exp ADD COLUMN tipo VARCHAR(1);
ALTER TABLE zorva_ven.layout_exp ADD COLUMN id_idioma NUMERIC(5);
ALTER TABLE zorva_ven.layout_exp ADD COLUMN sql TEXT;
ALTER TABLE zorva_ven.layout_exp ADD COLUMN ativo NUMERIC(1) DEFAULT 1;
ALTER TABLE zorva_ven.layout_exp ADD COLUMN novo_layout NUMERIC(1);
ALTER TABLE zorva_ven.layout_exp ADD COLUMN layout_etiqueta TEXT;
ALTER TABLE zorva_ven.layout_exp ADD COLUMN layout_etiqueta_300dpi TEXT;
ALTER TABLE zorva_ven.layout_exp ADD COLUMN layout_etiqueta_600dpi TEXT;

-- Output records (lines) of a record-and-field layout, and their fields.
CREATE TABLE zorva_ven.layout_exp_registro (
  id_layout_exp_registro NUMERIC(10) PRIMARY KEY,
  id_layout_exp          NUMERIC(10) NOT NULL,
  ordem                  NUMERIC(5) NOT NULL,
  fixo                   NUMERIC(1) DEFAULT 0
);
CREATE INDEX layout_exp_registro_ix ON zorva_ven.layout_exp_registro (id_layout_exp);

CREATE TABLE zorva_ven.layout_exp_campo (
  id_layout_exp_campo    NUMERIC(10) PRIMARY KEY,
  id_layout_exp_registro NUMERIC(10) NOT NULL,
  ordem                  NUMERIC(5) NOT NULL,
  tipo                   VARCHAR(1),
  formato                VARCHAR(60),
  tamanho                NUMERIC(5),
  conteudo               VARCHAR(4000),
  nome                   VARCHAR(60),
  elimina_espaco_vazio   NUMERIC(1) DEFAULT 0
);
CREATE INDEX layout_exp_campo_ix ON zorva_ven.layout_exp_campo (id_layout_exp_registro);

-- Product descriptions per label language.
CREATE TABLE zorva_ven.produto_pcp (
  sequencial_produto NUMERIC(10) NOT NULL,
  id_idioma          NUMERIC(5) NOT NULL,
  descricao          VARCHAR(200) NOT NULL,
  PRIMARY KEY (sequencial_produto, id_idioma)
);

ALTER TABLE zorva_mat.material ADD COLUMN codigo_almoxarifado NUMERIC(10);
ALTER TABLE zorva_mat.material ADD COLUMN id_layout_exp NUMERIC(10);
ALTER TABLE zorva_fis.empresa ADD COLUMN sif VARCHAR(10);

-- Printer resolution of a station's Zebra printer: 1 = 203 dpi, 2 = 300 dpi, 3 = 600 dpi.
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN resolucao_impressora_zebra VARCHAR(1);

-- ---- box numbering ---------------------------------------------------------------------------------------------
CREATE TABLE zorva_pcp.parametro_numero_etiqueta (
  id_parametro_numero_etiqueta NUMERIC(10) PRIMARY KEY,
  codigo_empresa               NUMERIC(6) NOT NULL,
  formato_numero_caixa         VARCHAR(40),
  imprime_empresa              NUMERIC(1) DEFAULT 0
);
CREATE UNIQUE INDEX parametro_numero_etiqueta_ux ON zorva_pcp.parametro_numero_etiqueta (codigo_empresa);

-- ---- side tables of a box row -------------------------------------------------------------------------------------
CREATE TABLE zorva_pcp.etiqueta_interna (
  id_etiqueta_interna NUMERIC(12) PRIMARY KEY,
  codigo_barras       VARCHAR(40),
  id_lote_entrada     NUMERIC(12)
);

CREATE TABLE zorva_pcp.producao_automatica (
  id_producao_automatica NUMERIC(12) PRIMARY KEY,
  id_linha_producao      NUMERIC(10),
  id_pre_etiqueta        NUMERIC(12),
  id_lote_entrada        NUMERIC(12),
  data_producao          TIMESTAMP,
  data_criacao           TIMESTAMP,
  usuario_criacao        VARCHAR(30),
  string_plc             VARCHAR(200),
  mensagem_erro          VARCHAR(4000),
  id_tabela_pcp          NUMERIC(10),
  origem_automatica      NUMERIC(1)
);
CREATE INDEX producao_automatica_lote_ix ON zorva_pcp.producao_automatica (id_lote_entrada);
CREATE SEQUENCE zorva_pcp.sq_producao_automatica START WITH 1;

-- Slaughter lots, whose shares a box records in lote_entrada_lote_abate.
CREATE TABLE zorva_pec.lote_abate (
  id_lote_abate NUMERIC(10) PRIMARY KEY,
  numero_lote   NUMERIC(10) NOT NULL,
  sequencia     NUMERIC(5),
  data_abate    TIMESTAMP
);

-- ---- shelves and slaughter records ---------------------------------------------------------------------------
CREATE TABLE zorva_pcp.prateleira (
  id_prateleira      NUMERIC(10) PRIMARY KEY,
  numero_prateleira  NUMERIC(5) NOT NULL,
  corredor           NUMERIC(5),
  sequencial_produto NUMERIC(10)
);

CREATE TABLE zorva_pcp.item_prateleira (
  id_item_prateleira NUMERIC(10) PRIMARY KEY,
  id_prateleira      NUMERIC(10) NOT NULL,
  ordem              NUMERIC(5) NOT NULL,
  id_lote_entrada    NUMERIC(12)
);
CREATE INDEX item_prateleira_ix ON zorva_pcp.item_prateleira (id_prateleira);

CREATE TABLE zorva_pec.registro_abate (
  id_registro_abate   NUMERIC(12) PRIMARY KEY,
  cracha              VARCHAR(20) NOT NULL,
  data_abate          TIMESTAMP NOT NULL,
  codigo_empresa      NUMERIC(6) NOT NULL,
  imprimiu            NUMERIC(1) DEFAULT 0,
  segunda_via         NUMERIC(1) DEFAULT 0,
  usuario_segunda_via VARCHAR(30)
);

-- How often a layout was used, next to when it was used last.
ALTER TABLE zorva_ven.layout_exp ADD COLUMN qtde_utilizacao NUMERIC(12) DEFAULT 0;

-- A box row gets the time of its label and the user who made it.
-- @pg
CREATE OR REPLACE FUNCTION zorva_pcp.lote_entrada_criacao() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  NEW.data_etiqueta := coalesce(NEW.data_etiqueta, zorva.sysdate());
  NEW.usuario_criacao := coalesce(NEW.usuario_criacao, zorva.user_name());
  RETURN NEW;
END $$;
CREATE TRIGGER lote_entrada_criacao BEFORE INSERT ON zorva_pcp.lote_entrada
  FOR EACH ROW EXECUTE FUNCTION zorva_pcp.lote_entrada_criacao();
CREATE OR REPLACE FUNCTION zorva_ven.pkg_layout_exp__setar_data_utilizacao(p_id_layout_exp numeric)
RETURNS void LANGUAGE sql VOLATILE AS $$
  UPDATE zorva_ven.layout_exp SET data_utilizacao = zorva.sysdate(), qtde_utilizacao = coalesce(qtde_utilizacao, 0) + 1
   WHERE id_layout_exp = p_id_layout_exp;
$$;
-- @sqlite
CREATE TRIGGER zorva_pcp.lote_entrada_criacao AFTER INSERT ON lote_entrada
  WHEN NEW.data_etiqueta IS NULL OR NEW.usuario_criacao IS NULL
BEGIN
  UPDATE lote_entrada SET data_etiqueta = coalesce(data_etiqueta, sysdate()),
                          usuario_criacao = coalesce(usuario_criacao, user_name())
   WHERE id_lote_entrada = NEW.id_lote_entrada;
END;
-- @all
