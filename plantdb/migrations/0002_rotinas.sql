-- Plant database, version 2: the stored routines the station calls, and the tables they work on
-- (boxes, stock ledger, order items, shifts, scale items, pallets, packaging, accounting inconsistencies).
-- Later versions add the columns the label engine and the station screens use.

-- ---- accounting inconsistencies waiting in the session ---------------------------------------------------
-- @pg
CREATE UNLOGGED TABLE zorva_fis.inconsistencia_pendente_dados (
  sessao         INTEGER NOT NULL DEFAULT pg_backend_pid(),
  codigo_empresa NUMERIC(6),
  data           TIMESTAMP,
  chave          VARCHAR(100),
  especie        VARCHAR(20),
  documento      VARCHAR(40),
  descricao_erro VARCHAR(4000)
);
CREATE INDEX inconsistencia_pendente_ix ON zorva_fis.inconsistencia_pendente_dados (sessao);
CREATE VIEW zorva_fis.inconsistencia_pendente AS
  SELECT codigo_empresa, data, chave, especie, documento, descricao_erro
    FROM zorva_fis.inconsistencia_pendente_dados WHERE sessao = pg_backend_pid();
CREATE OR REPLACE FUNCTION zorva.limpar_sessao() RETURNS void LANGUAGE sql VOLATILE AS $$
  DELETE FROM zorva.zorva_session_dados WHERE sessao = pg_backend_pid();
  DELETE FROM zorva.clausula_in_dados WHERE sessao = pg_backend_pid();
  DELETE FROM zorva_fis.inconsistencia_pendente_dados WHERE sessao = pg_backend_pid();
$$;
-- @sqlite
CREATE VIRTUAL TABLE zorva_fis.inconsistencia_pendente USING zorva_sessao(CODIGO_EMPRESA NUMERIC, DATA TIMESTAMP, CHAVE VARCHAR(100), ESPECIE VARCHAR(20), DOCUMENTO VARCHAR(40), DESCRICAO_ERRO VARCHAR(4000));
-- @all

-- ---- scale items of a station ------------------------------------------------------------------------------
CREATE TABLE zorva_pcp.parametro_balanca_item (
  id_parametro_balanca_item NUMERIC(10) PRIMARY KEY,
  id_parametro_balanca      NUMERIC(10) NOT NULL,
  id_balanca                NUMERIC(10),
  porta                     VARCHAR(60),
  padrao                    NUMERIC(1) DEFAULT 1
);
CREATE INDEX parametro_balanca_item_ix ON zorva_pcp.parametro_balanca_item (id_parametro_balanca);
CREATE SEQUENCE zorva_pcp.sq_parametro_balanca_item START WITH 1;

-- ---- order items and shifts ----------------------------------------------------------------------------------
CREATE TABLE zorva_pcp.item_tabela_pcp (
  id_item_tabela_pcp  NUMERIC(10) PRIMARY KEY,
  id_tabela_pcp       NUMERIC(10) NOT NULL,
  sequencial_produto  NUMERIC(10) NOT NULL,
  situacao            VARCHAR(1) DEFAULT 'A',
  quantidade_produzir NUMERIC(14,3),
  tolerancia          NUMERIC(7,3),
  prioridade_producao NUMERIC(5) DEFAULT 1,
  id_processo         NUMERIC(10),
  id_layout_exp       NUMERIC(10),
  data_etiqueta       TIMESTAMP
);
CREATE INDEX item_tabela_pcp_ix ON zorva_pcp.item_tabela_pcp (id_tabela_pcp);
CREATE SEQUENCE zorva_pcp.sq_item_tabela_pcp START WITH 1000;

CREATE TABLE zorva_pcp.turno (
  id_turno    NUMERIC(10) PRIMARY KEY,
  descricao   VARCHAR(60) NOT NULL,
  hora_inicio VARCHAR(5) NOT NULL,
  hora_fim    VARCHAR(5) NOT NULL
);

-- An order bound to shifts is visible only during them; an order without rows here, always.
CREATE TABLE zorva_pcp.tabela_pcp_turno (
  id_tabela_pcp NUMERIC(10) NOT NULL,
  id_turno      NUMERIC(10) NOT NULL,
  PRIMARY KEY (id_tabela_pcp, id_turno)
);

-- ---- boxes ---------------------------------------------------------------------------------------------------
CREATE TABLE zorva_pcp.lote_entrada (
  id_lote_entrada           NUMERIC(12) PRIMARY KEY,
  numero_caixa              VARCHAR(30),
  data_producao             TIMESTAMP,
  sequencial_produto        NUMERIC(10),
  peso                      NUMERIC(12,3),
  tipo_movimento            NUMERIC(5),
  especie_movimento         VARCHAR(5),
  id_parametro_lote         NUMERIC(10),
  data_validade             TIMESTAMP,
  quantidade                NUMERIC(10),
  tipo_embalagem            NUMERIC(5),
  tara_total                NUMERIC(12,3),
  reimpressao               NUMERIC(1) DEFAULT 0,
  producao                  NUMERIC(1) DEFAULT 0,
  reprocessamento           NUMERIC(1) DEFAULT 0,
  tara_embalagem            NUMERIC(12,3),
  tara_caixa                NUMERIC(12,3),
  id_tabela_pcp             NUMERIC(10),
  id_idioma                 NUMERIC(5),
  id_item_tabela_pcp        NUMERIC(10),
  data_impressa             TIMESTAMP,
  data_abate                TIMESTAMP,
  id_lote_anterior          NUMERIC(12),
  data_congelamento         TIMESTAMP,
  sexo                      VARCHAR(1),
  codigo_sif                VARCHAR(10),
  id_local_producao         NUMERIC(10),
  id_linha_producao         NUMERIC(10),
  id_ordem_venda            NUMERIC(10),
  sequencial_pedido         NUMERIC(10),
  id_pallet                 NUMERIC(10),
  nome_terminal             VARCHAR(60),
  peso_padrao_real          NUMERIC(12,3),
  id_processo               NUMERIC(10),
  agruparprocesso           VARCHAR(1),
  utiliza_processo_producao NUMERIC(1),
  qtde_vara                 NUMERIC(10),
  id_recipiente_industrial  NUMERIC(10),
  tara_total_vara           NUMERIC(12,3),
  peso_recipiente           NUMERIC(12,3),
  id_recepcao_origem        NUMERIC(10),
  id_rastreio_origem        NUMERIC(10),
  codigo_almoxarifado       NUMERIC(10),
  cancelado                 NUMERIC(1) DEFAULT 0,
  estorno                   NUMERIC(1) DEFAULT 0,
  segunda_via               NUMERIC(3) DEFAULT 0,
  expedido                  NUMERIC(1) DEFAULT 0,
  id_item_pedido_lote       NUMERIC(10),
  id_item_recepcao_produto  NUMERIC(10),
  id_item_lote_devolucao    NUMERIC(10),
  id_motivo_estorno         NUMERIC(10),
  data_estorno              TIMESTAMP,
  usuario_estorno           VARCHAR(30),
  data_etiqueta             TIMESTAMP,
  usuario_criacao           VARCHAR(30)
);
CREATE UNIQUE INDEX lote_entrada_caixa_ix ON zorva_pcp.lote_entrada (numero_caixa, id_lote_entrada);
CREATE INDEX lote_entrada_item_ix ON zorva_pcp.lote_entrada (id_item_tabela_pcp);
CREATE INDEX lote_entrada_tabela_ix ON zorva_pcp.lote_entrada (id_tabela_pcp);
CREATE SEQUENCE zorva_pcp.sq_lote_entrada START WITH 1;
CREATE SEQUENCE zorva_pcp.sq_numero_caixa START WITH 1;

CREATE TABLE zorva_pcp.lote_entrada_lote_abate (
  id_lote_entrada_lote_abate NUMERIC(12) PRIMARY KEY,
  id_lote_entrada            NUMERIC(12) NOT NULL,
  id_lote_abate              NUMERIC(10) NOT NULL,
  quantidade_peca            NUMERIC(10)
);
CREATE INDEX lote_entrada_lote_abate_ix ON zorva_pcp.lote_entrada_lote_abate (id_lote_entrada, id_lote_abate);
CREATE SEQUENCE zorva_pcp.sq_lote_entrada_lote_abate START WITH 1;

-- The manufacturing processes a box went through.
CREATE TABLE zorva_pcp.lote_entrada_processo (
  id_lote_entrada_processo NUMERIC(12) PRIMARY KEY,
  id_lote_entrada          NUMERIC(12) NOT NULL,
  id_processo              NUMERIC(10) NOT NULL,
  data_processo            TIMESTAMP
);
CREATE INDEX lote_entrada_processo_ix ON zorva_pcp.lote_entrada_processo (id_lote_entrada);

-- Boxes whose label could not be printed, with the reason (written when such a box row is deleted).
CREATE TABLE zorva_pcp.lote_entrada_cancelado (
  id_lote_entrada_cancelado NUMERIC(12) PRIMARY KEY,
  id_lote_entrada           NUMERIC(12) NOT NULL,
  numero_caixa              VARCHAR(30),
  sequencial_produto        NUMERIC(10),
  peso                      NUMERIC(12,3),
  id_tabela_pcp             NUMERIC(10),
  nome_terminal             VARCHAR(60),
  motivo                    VARCHAR(4000),
  data_cancelamento         TIMESTAMP,
  usuario                   VARCHAR(30)
);
CREATE SEQUENCE zorva_pcp.sq_lote_entrada_cancelado START WITH 1;

-- Stock ledger of boxes.
CREATE TABLE zorva_pcp.conta_corrente_lote (
  id_conta_corrente_lote   NUMERIC(12) PRIMARY KEY,
  id_lote_entrada          NUMERIC(12),
  id_item_pedido_lote      NUMERIC(10),
  id_item_nota_fiscal      NUMERIC(10),
  id_item_lote_devolucao   NUMERIC(10),
  id_pallet                NUMERIC(10),
  id_item_recepcao_produto NUMERIC(10),
  sequencial_produto       NUMERIC(10),
  codigo_almoxarifado      NUMERIC(10),
  numero_caixa             VARCHAR(30),
  data_producao            TIMESTAMP,
  peso                     NUMERIC(12,3),
  id_lote_origem           NUMERIC(12),
  tipo_movimento           NUMERIC(5),
  especie_movimento        VARCHAR(5),
  observacao               VARCHAR(200),
  entrada_saida            VARCHAR(1),
  estorno                  NUMERIC(1) DEFAULT 0,
  data_criacao             TIMESTAMP,
  usuario_criacao          VARCHAR(30)
);
CREATE INDEX conta_corrente_lote_ix ON zorva_pcp.conta_corrente_lote (id_lote_entrada);
CREATE SEQUENCE zorva_pcp.sq_conta_corrente_lote START WITH 1;

-- ---- pallets -------------------------------------------------------------------------------------------------
CREATE TABLE zorva_pcp.pallet (
  id_pallet                NUMERIC(10) PRIMARY KEY,
  sequencial_produto       NUMERIC(10),
  situacao                 VARCHAR(1) DEFAULT 'I',
  id_endereco_almoxarifado NUMERIC(10),
  id_camara                NUMERIC(10),
  data_alocacao            TIMESTAMP,
  usuario_alocacao         VARCHAR(30)
);
CREATE SEQUENCE zorva_pcp.sq_pallet START WITH 1;

-- ---- packaging -----------------------------------------------------------------------------------------------
CREATE TABLE zorva_ven.embalagem (
  id_embalagem NUMERIC(10) PRIMARY KEY,
  descricao    VARCHAR(60) NOT NULL,
  peso         NUMERIC(12,3)
);
ALTER TABLE zorva_ven.produto ADD COLUMN id_embalagem NUMERIC(10);
ALTER TABLE zorva_ven.produto ADD COLUMN utiliza_embalagem_plastica NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_ven.produto ADD COLUMN peso_embalagem_plastica NUMERIC(12,3);

-- ---- the routines on PostgreSQL (the embedded backend has them in C++) -----------------------------------------
-- @pg
CREATE OR REPLACE FUNCTION zorva_fis.pkg_inconsistencia_contabil__registrar(
  p_codigo_empresa numeric, p_data timestamp, p_chave text, p_especie text, p_documento text, p_descricao text)
RETURNS void LANGUAGE sql VOLATILE AS $$
  INSERT INTO zorva_fis.inconsistencia_pendente (codigo_empresa, data, chave, especie, documento, descricao_erro)
  VALUES (p_codigo_empresa, p_data, p_chave, p_especie, p_documento, p_descricao);
$$;
CREATE OR REPLACE FUNCTION zorva_fis.pkg_inconsistencia_contabil__grava_inconsistencia() RETURNS void
LANGUAGE sql VOLATILE AS $$
  INSERT INTO zorva_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, especie, documento, descricao_erro)
  SELECT codigo_empresa, data, chave, especie, documento, descricao_erro FROM zorva_fis.inconsistencia_pendente;
$$;
CREATE OR REPLACE FUNCTION zorva_fis.pkg_inconsistencia_contabil__zera_inconsistencia() RETURNS void
LANGUAGE sql VOLATILE AS $$
  DELETE FROM zorva_fis.inconsistencia_pendente;
$$;

CREATE OR REPLACE FUNCTION zorva_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca(
  p_id_parametro_balanca_item numeric, p_porta text) RETURNS void LANGUAGE sql VOLATILE AS $$
  UPDATE zorva_pcp.parametro_balanca_item SET porta = p_porta
   WHERE id_parametro_balanca_item = p_id_parametro_balanca_item;
$$;

CREATE OR REPLACE FUNCTION zorva_pcp.pkg_conta_corrente_lote__incluir(
  p_id_lote_entrada numeric, p_id_item_pedido_lote numeric, p_id_item_nota_fiscal numeric,
  p_id_item_lote_devolucao numeric, p_id_pallet numeric, p_id_item_recepcao_produto numeric,
  p_sequencial_produto numeric, p_codigo_almoxarifado numeric, p_numero_caixa text, p_data_producao timestamp,
  p_peso numeric, p_id_lote_origem numeric, p_tipo_movimento numeric, p_especie_movimento text,
  p_observacao text, p_entrada_saida text, p_estorno numeric) RETURNS void LANGUAGE sql VOLATILE AS $$
  INSERT INTO zorva_pcp.conta_corrente_lote (id_conta_corrente_lote, id_lote_entrada, id_item_pedido_lote,
    id_item_nota_fiscal, id_item_lote_devolucao, id_pallet, id_item_recepcao_produto, sequencial_produto,
    codigo_almoxarifado, numero_caixa, data_producao, peso, id_lote_origem, tipo_movimento, especie_movimento,
    observacao, entrada_saida, estorno, data_criacao, usuario_criacao)
  VALUES (nextval('zorva_pcp.sq_conta_corrente_lote'), p_id_lote_entrada, p_id_item_pedido_lote,
    p_id_item_nota_fiscal, p_id_item_lote_devolucao, p_id_pallet, p_id_item_recepcao_produto, p_sequencial_produto,
    p_codigo_almoxarifado, p_numero_caixa, p_data_producao, p_peso, p_id_lote_origem, p_tipo_movimento,
    p_especie_movimento, p_observacao, p_entrada_saida, coalesce(p_estorno, 0), zorva.sysdate(), zorva.user_name());
$$;

CREATE OR REPLACE FUNCTION zorva_pcp.pkg_lote_entrada__estorna_lote_entrada(p_id_lote_entrada numeric,
  p_id_motivo_estorno numeric) RETURNS void LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  r record;
BEGIN
  SELECT estorno, expedido INTO r FROM zorva_pcp.lote_entrada WHERE id_lote_entrada = p_id_lote_entrada FOR UPDATE;
  IF NOT FOUND THEN RAISE EXCEPTION 'Etiqueta não encontrada!'; END IF;
  IF coalesce(r.estorno, 0) = 1 THEN RAISE EXCEPTION 'Etiqueta já estornada!'; END IF;
  IF coalesce(r.expedido, 0) = 1 THEN RAISE EXCEPTION 'Etiqueta já expedida! Não é possível estornar.'; END IF;
  UPDATE zorva_pcp.lote_entrada
     SET estorno = 1, cancelado = 1, id_motivo_estorno = p_id_motivo_estorno, data_estorno = zorva.sysdate(),
         usuario_estorno = zorva.user_name(), id_pallet = NULL
   WHERE id_lote_entrada = p_id_lote_entrada;
END $$;

CREATE OR REPLACE FUNCTION zorva_pcp.pkg_lote_entrada__apagar_processos_fabricacao(p_id_lote_entrada numeric)
RETURNS void LANGUAGE sql VOLATILE AS $$
  DELETE FROM zorva_pcp.lote_entrada_processo WHERE id_lote_entrada = p_id_lote_entrada;
$$;

-- A box row deleted while the session is cancelling a print is recorded with the reason.
CREATE OR REPLACE FUNCTION zorva_pcp.lote_entrada_cancelamento() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF zorva.session_get('pkg_lote_entrada.v_cancelando_impressao') = '1' THEN
    INSERT INTO zorva_pcp.lote_entrada_cancelado (id_lote_entrada_cancelado, id_lote_entrada, numero_caixa,
      sequencial_produto, peso, id_tabela_pcp, nome_terminal, motivo, data_cancelamento, usuario)
    VALUES (nextval('zorva_pcp.sq_lote_entrada_cancelado'), OLD.id_lote_entrada, OLD.numero_caixa,
      OLD.sequencial_produto, OLD.peso, OLD.id_tabela_pcp, OLD.nome_terminal,
      zorva.session_get('pkg_lote_entrada.v_motivo_nao_impressao'), zorva.sysdate(), zorva.user_name());
  END IF;
  RETURN OLD;
END $$;
CREATE TRIGGER lote_entrada_cancelamento BEFORE DELETE ON zorva_pcp.lote_entrada
  FOR EACH ROW EXECUTE FUNCTION zorva_pcp.lote_entrada_cancelamento();

CREATE OR REPLACE FUNCTION zorva_pcp.pkg_linha_producao__visualizaopturno(p_id_tabela_pcp numeric,
  p_id_linha_producao numeric, p_tipo text) RETURNS integer LANGUAGE sql STABLE AS $$
  SELECT CASE
    WHEN NOT EXISTS (SELECT 1 FROM zorva_pcp.tabela_pcp_turno tt WHERE tt.id_tabela_pcp = p_id_tabela_pcp) THEN 1
    WHEN EXISTS (
      SELECT 1 FROM zorva_pcp.tabela_pcp_turno tt JOIN zorva_pcp.turno t ON t.id_turno = tt.id_turno
       WHERE tt.id_tabela_pcp = p_id_tabela_pcp
         AND CASE WHEN t.hora_inicio <= t.hora_fim
                  THEN to_char(zorva.sysdate(), 'HH24:MI') >= t.hora_inicio AND to_char(zorva.sysdate(), 'HH24:MI') < t.hora_fim
                  ELSE to_char(zorva.sysdate(), 'HH24:MI') >= t.hora_inicio OR to_char(zorva.sysdate(), 'HH24:MI') < t.hora_fim
             END) THEN 1
    ELSE 0 END
$$;

CREATE OR REPLACE FUNCTION zorva_pcp.pkg_historico_horas_tabela_pcp__situacao_historico(p_id_tabela_pcp numeric)
RETURNS varchar LANGUAGE sql STABLE AS $$
  SELECT h.situacao FROM zorva_pcp.historico_horas_tabela_pcp h
   WHERE h.id_tabela_pcp = p_id_tabela_pcp AND h.data_fim IS NULL
   ORDER BY h.data_inicio DESC, h.id_historico_horas_tabela_pcp DESC LIMIT 1
$$;

CREATE OR REPLACE FUNCTION zorva_pcp.pkg_historico_horas_tabela_pcp__situacao_tabela_pcp(p_id_tabela_pcp numeric)
RETURNS varchar LANGUAGE sql STABLE AS $$
  SELECT CASE
    WHEN t.id_tabela_pcp IS NULL THEN NULL
    WHEN t.data_encerramento IS NOT NULL THEN 'Encerrada'
    WHEN zorva_pcp.pkg_historico_horas_tabela_pcp__situacao_historico(p_id_tabela_pcp) IN ('A', 'S') THEN 'Iniciada'
    WHEN zorva_pcp.pkg_historico_horas_tabela_pcp__situacao_historico(p_id_tabela_pcp) = 'P' THEN 'Parada'
    ELSE 'Não Iniciada' END
  FROM (SELECT 1) x LEFT JOIN zorva_pcp.tabela_pcp t ON t.id_tabela_pcp = p_id_tabela_pcp
$$;

CREATE OR REPLACE FUNCTION zorva_pcp.pkg_tabela_pcp__encerra_ordem_producao(p_id_tabela_pcp numeric)
RETURNS void LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  IF EXISTS (SELECT 1 FROM zorva_pcp.item_tabela_pcp i WHERE i.id_tabela_pcp = p_id_tabela_pcp)
     AND NOT EXISTS (SELECT 1 FROM zorva_pcp.item_tabela_pcp i
                      WHERE i.id_tabela_pcp = p_id_tabela_pcp AND coalesce(i.situacao, 'A') NOT IN ('C', 'P')) THEN
    UPDATE zorva_pcp.tabela_pcp SET situacao = 'E', data_encerramento = zorva.sysdate()
     WHERE id_tabela_pcp = p_id_tabela_pcp AND data_encerramento IS NULL;
    UPDATE zorva_pcp.historico_horas_tabela_pcp SET data_fim = zorva.sysdate()
     WHERE id_tabela_pcp = p_id_tabela_pcp AND data_fim IS NULL;
  END IF;
END $$;

CREATE OR REPLACE FUNCTION zorva_ven.peso_bruto_produto(p_sequencial_produto numeric, p_peso_liquido numeric,
  p_qtd_pecas numeric, p_qtd_caixas numeric, p_tara numeric) RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT coalesce(p_peso_liquido, 0) + coalesce(p_qtd_caixas, 0) * coalesce(e.peso, 0)
       + CASE WHEN coalesce(p.utiliza_embalagem_plastica, 0) = 1
              THEN coalesce(p_qtd_pecas, 0) * coalesce(p.peso_embalagem_plastica, 0) ELSE 0 END
       + coalesce(p_tara, 0)
    FROM zorva_ven.produto p LEFT JOIN zorva_ven.embalagem e ON e.id_embalagem = p.id_embalagem
   WHERE p.sequencial_produto = p_sequencial_produto
$$;

CREATE OR REPLACE FUNCTION zorva_pcp.pkg_pallet__alocar_pallet(p_id_pallet numeric, p_id_endereco numeric,
  p_id_camara numeric) RETURNS void LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  UPDATE zorva_pcp.pallet
     SET id_endereco_almoxarifado = p_id_endereco, id_camara = p_id_camara, data_alocacao = zorva.sysdate(),
         usuario_alocacao = zorva.user_name()
   WHERE id_pallet = p_id_pallet;
  IF NOT FOUND THEN RAISE EXCEPTION 'Pallet % não encontrado!', p_id_pallet; END IF;
END $$;
-- @sqlite
CREATE TRIGGER zorva_pcp.lote_entrada_cancelamento BEFORE DELETE ON lote_entrada
  WHEN session_get('pkg_lote_entrada.v_cancelando_impressao') = '1'
BEGIN
  INSERT INTO lote_entrada_cancelado (id_lote_entrada_cancelado, id_lote_entrada, numero_caixa, sequencial_produto,
    peso, id_tabela_pcp, nome_terminal, motivo, data_cancelamento, usuario)
  VALUES (nextval('zorva_pcp.sq_lote_entrada_cancelado'), OLD.id_lote_entrada, OLD.numero_caixa,
    OLD.sequencial_produto, OLD.peso, OLD.id_tabela_pcp, OLD.nome_terminal,
    session_get('pkg_lote_entrada.v_motivo_nao_impressao'), sysdate(), user_name());
END;
-- @all
