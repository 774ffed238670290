-- Plant database, version 1: schema bookkeeping, compatibility functions, session tables, companies,
-- users and rights, production lines and processes, production orders, station settings.
--
-- Statements outside a backend section run on both backends. The tool rewrites one form for the
-- embedded backend: "CREATE SEQUENCE s.n [START WITH k];".

-- @pg
CREATE SCHEMA IF NOT EXISTS zorva;
CREATE SCHEMA IF NOT EXISTS zorva_pcp;
CREATE SCHEMA IF NOT EXISTS zorva_ven;
CREATE SCHEMA IF NOT EXISTS zorva_mat;
CREATE SCHEMA IF NOT EXISTS zorva_rh;
CREATE SCHEMA IF NOT EXISTS zorva_pec;
CREATE SCHEMA IF NOT EXISTS zorva_fis;
CREATE SCHEMA IF NOT EXISTS zorva_fin;
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zorva_user') THEN
    CREATE ROLE zorva_user NOLOGIN;
  END IF;
EXCEPTION WHEN unique_violation OR duplicate_object THEN
  NULL;  -- roles belong to the whole server: another database's upgrade made it meanwhile
END $$;
-- @sqlite
CREATE TABLE zorva.zorva_sequencias (nome VARCHAR(60) PRIMARY KEY, valor INTEGER NOT NULL, incremento INTEGER NOT NULL DEFAULT 1);
CREATE TABLE zorva_pcp.zorva_sequencias (nome VARCHAR(60) PRIMARY KEY, valor INTEGER NOT NULL, incremento INTEGER NOT NULL DEFAULT 1);
CREATE TABLE zorva_ven.zorva_sequencias (nome VARCHAR(60) PRIMARY KEY, valor INTEGER NOT NULL, incremento INTEGER NOT NULL DEFAULT 1);
CREATE TABLE zorva_mat.zorva_sequencias (nome VARCHAR(60) PRIMARY KEY, valor INTEGER NOT NULL, incremento INTEGER NOT NULL DEFAULT 1);
CREATE TABLE zorva_rh.zorva_sequencias (nome VARCHAR(60) PRIMARY KEY, valor INTEGER NOT NULL, incremento INTEGER NOT NULL DEFAULT 1);
CREATE TABLE zorva_pec.zorva_sequencias (nome VARCHAR(60) PRIMARY KEY, valor INTEGER NOT NULL, incremento INTEGER NOT NULL DEFAULT 1);
CREATE TABLE zorva_fis.zorva_sequencias (nome VARCHAR(60) PRIMARY KEY, valor INTEGER NOT NULL, incremento INTEGER NOT NULL DEFAULT 1);
CREATE TABLE zorva_fin.zorva_sequencias (nome VARCHAR(60) PRIMARY KEY, valor INTEGER NOT NULL, incremento INTEGER NOT NULL DEFAULT 1);
-- @all

CREATE TABLE zorva.versao_esquema (
  versao      INTEGER PRIMARY KEY,
  descricao   VARCHAR(200),
  aplicada_em TIMESTAMP
);

-- One row: statements written "FROM DUAL".
CREATE TABLE zorva.dual (dummy VARCHAR(1));
INSERT INTO zorva.dual (dummy) VALUES ('X');

-- ---- compatibility functions -------------------------------------------------------------------------
-- @pg
CREATE OR REPLACE FUNCTION zorva.sysdate() RETURNS timestamp LANGUAGE sql STABLE
  AS $$ SELECT date_trunc('second', statement_timestamp())::timestamp $$;
CREATE OR REPLACE FUNCTION zorva.trunc(d timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE
  AS $$ SELECT date_trunc('day', d) $$;
CREATE OR REPLACE FUNCTION zorva.nvl(a anycompatible, b anycompatible) RETURNS anycompatible LANGUAGE sql IMMUTABLE
  AS $$ SELECT coalesce(a, b) $$;
CREATE OR REPLACE FUNCTION zorva.rpad(s text, n numeric) RETURNS text LANGUAGE sql IMMUTABLE
  AS $$ SELECT pg_catalog.rpad(s, n::integer) $$;
CREATE OR REPLACE FUNCTION zorva.rpad(s text, n numeric, p text) RETURNS text LANGUAGE sql IMMUTABLE
  AS $$ SELECT pg_catalog.rpad(s, n::integer, p) $$;
CREATE OR REPLACE FUNCTION zorva.lpad(s text, n numeric) RETURNS text LANGUAGE sql IMMUTABLE
  AS $$ SELECT pg_catalog.lpad(s, n::integer) $$;
CREATE OR REPLACE FUNCTION zorva.lpad(s text, n numeric, p text) RETURNS text LANGUAGE sql IMMUTABLE
  AS $$ SELECT pg_catalog.lpad(s, n::integer, p) $$;
CREATE OR REPLACE FUNCTION zorva.add_days(d timestamp, n numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE
  AS $$ SELECT date_trunc('second', d + n * interval '1 day') $$;
CREATE OR REPLACE FUNCTION zorva.days_between(a timestamp, b timestamp) RETURNS double precision LANGUAGE sql IMMUTABLE
  AS $$ SELECT extract(epoch FROM (a - b))::double precision / 86400.0 $$;
CREATE OR REPLACE FUNCTION zorva.user_name() RETURNS varchar LANGUAGE sql STABLE
  AS $$ SELECT upper(session_user)::varchar $$;
CREATE OR REPLACE FUNCTION zorva.instr(s text, f text) RETURNS integer LANGUAGE sql IMMUTABLE
  AS $$ SELECT strpos(s, f) $$;
CREATE OR REPLACE FUNCTION zorva.session_get(n text) RETURNS text LANGUAGE sql STABLE
  AS $$ SELECT nullif(current_setting('zorva.' || replace(lower(n), '.', '__'), true), '') $$;
CREATE OR REPLACE FUNCTION zorva.session_set(n text, v text) RETURNS text LANGUAGE sql VOLATILE
  AS $$ SELECT nullif(set_config('zorva.' || replace(lower(n), '.', '__'), coalesce(v, ''), false), '') $$;

-- Number masks: D and G print the plant's decimal and group characters ("," and "." unless the third
-- argument says otherwise); the server's own formatting runs in the C locale and is translated.
CREATE OR REPLACE FUNCTION zorva.to_char(v numeric, fmt text, nls text) RETURNS text
LANGUAGE plpgsql IMMUTABLE SET lc_numeric TO 'C' AS $$
DECLARE
  d text := ',';
  g text := '.';
  m text;
  r text;
BEGIN
  IF v IS NULL OR fmt IS NULL THEN RETURN NULL; END IF;
  IF nls IS NOT NULL THEN
    m := substring(nls from '(?i)NLS_NUMERIC_CHARACTERS\s*=\s*[''"]?(..)');
    IF m IS NOT NULL THEN d := substr(m, 1, 1); g := substr(m, 2, 1); END IF;
  END IF;
  r := pg_catalog.to_char(v, fmt);
  IF upper(fmt) ~ '[DG]' THEN
    r := translate(r, ',.', g || d);
  END IF;
  RETURN r;
END $$;
CREATE OR REPLACE FUNCTION zorva.to_char(v numeric, fmt text) RETURNS text LANGUAGE sql IMMUTABLE
  AS $$ SELECT zorva.to_char(v, fmt, NULL) $$;
CREATE OR REPLACE FUNCTION zorva.to_char(v double precision, fmt text) RETURNS text LANGUAGE sql IMMUTABLE
  AS $$ SELECT zorva.to_char(v::numeric, fmt, NULL) $$;
CREATE OR REPLACE FUNCTION zorva.to_char(v double precision, fmt text, nls text) RETURNS text LANGUAGE sql IMMUTABLE
  AS $$ SELECT zorva.to_char(v::numeric, fmt, nls) $$;
CREATE OR REPLACE FUNCTION zorva.to_char(v real, fmt text) RETURNS text LANGUAGE sql IMMUTABLE
  AS $$ SELECT zorva.to_char(v::numeric, fmt, NULL) $$;
CREATE OR REPLACE FUNCTION zorva.to_char(v integer, fmt text) RETURNS text LANGUAGE sql IMMUTABLE
  AS $$ SELECT zorva.to_char(v::numeric, fmt, NULL) $$;
CREATE OR REPLACE FUNCTION zorva.to_char(v integer, fmt text, nls text) RETURNS text LANGUAGE sql IMMUTABLE
  AS $$ SELECT zorva.to_char(v::numeric, fmt, nls) $$;
CREATE OR REPLACE FUNCTION zorva.to_char(v bigint, fmt text) RETURNS text LANGUAGE sql IMMUTABLE
  AS $$ SELECT zorva.to_char(v::numeric, fmt, NULL) $$;
CREATE OR REPLACE FUNCTION zorva.to_char(v bigint, fmt text, nls text) RETURNS text LANGUAGE sql IMMUTABLE
  AS $$ SELECT zorva.to_char(v::numeric, fmt, nls) $$;
-- @all

-- ---- session-private tables --------------------------------------------------------------------------
-- Each session sees only its own rows: the host's session parameters and the IN-list scratch table.
-- @pg
CREATE UNLOGGED TABLE zorva.zorva_session_dados (
  sessao  INTEGER NOT NULL DEFAULT pg_backend_pid(),
  name    VARCHAR(100),
  c_value VARCHAR(4000),
  n_value NUMERIC,
  d_value TIMESTAMP
);
CREATE INDEX zorva_session_dados_ix ON zorva.zorva_session_dados (sessao, name);
CREATE VIEW zorva.zorva_session AS
  SELECT name, c_value, n_value, d_value FROM zorva.zorva_session_dados WHERE sessao = pg_backend_pid();
CREATE UNLOGGED TABLE zorva.clausula_in_dados (
  sessao   INTEGER NOT NULL DEFAULT pg_backend_pid(),
  chave    INTEGER,
  numero   NUMERIC,
  data     TIMESTAMP,
  caracter VARCHAR(4000)
);
CREATE INDEX clausula_in_dados_ix ON zorva.clausula_in_dados (sessao, chave);
CREATE VIEW zorva.clausula_in AS
  SELECT chave, numero, data, caracter FROM zorva.clausula_in_dados WHERE sessao = pg_backend_pid();
-- Called when a session starts: rows left by an earlier session with the same process id go away.
CREATE OR REPLACE FUNCTION zorva.limpar_sessao() RETURNS void LANGUAGE sql VOLATILE AS $$
  DELETE FROM zorva.zorva_session_dados WHERE sessao = pg_backend_pid();
  DELETE FROM zorva.clausula_in_dados WHERE sessao = pg_backend_pid();
$$;
-- @sqlite
CREATE VIRTUAL TABLE zorva.zorva_session USING zorva_sessao(NAME VARCHAR(100), C_VALUE VARCHAR(4000), N_VALUE NUMERIC, D_VALUE TIMESTAMP);
CREATE VIRTUAL TABLE zorva.clausula_in USING zorva_sessao(CHAVE INTEGER, NUMERO NUMERIC, DATA TIMESTAMP, CARACTER VARCHAR(4000));
-- @all

-- ---- users ---------------------------------------------------------------------------------------------
-- @sqlite
CREATE TABLE zorva.usuario (
  user_id    INTEGER PRIMARY KEY,
  username   VARCHAR(30) NOT NULL UNIQUE,
  senha_hash VARCHAR(200) NOT NULL,
  ativo      INTEGER NOT NULL DEFAULT 1
);
CREATE VIEW zorva.all_users AS SELECT username, user_id FROM usuario;
-- @pg
CREATE VIEW zorva.all_users AS
  SELECT upper(rolname)::varchar(30) AS username, oid::integer AS user_id FROM pg_roles WHERE rolcanlogin;
-- @all

-- Companies a user may work for; a user without rows may work for every company.
CREATE TABLE zorva.permissao_empresa_usuario (
  username       VARCHAR(30) NOT NULL,
  codigo_empresa NUMERIC(6) NOT NULL,
  PRIMARY KEY (username, codigo_empresa)
);

-- Installation settings: one row, one column per setting.
CREATE TABLE zorva.config_zorva (
  id_config       NUMERIC(1) PRIMARY KEY,
  arquivo_balanca VARCHAR(255)
);

-- Operator texts for raw database errors: the first row whose pattern occurs in the error text wins.
CREATE TABLE zorva.mensagem_erro (
  id_mensagem_erro NUMERIC(10) PRIMARY KEY,
  padrao           VARCHAR(200) NOT NULL,
  mensagem         VARCHAR(2000) NOT NULL
);

-- ---- companies and accounting ---------------------------------------------------------------------------
CREATE TABLE zorva_fis.empresa (
  codigo_empresa NUMERIC(6) PRIMARY KEY,
  razao_social   VARCHAR(100) NOT NULL,
  nome_fantasia  VARCHAR(60),
  cnpj           VARCHAR(18)
);

CREATE TABLE zorva_fis.inconsistencia_contabilizacao (
  codigo_empresa NUMERIC(6),
  data           TIMESTAMP,
  chave          VARCHAR(100),
  especie        VARCHAR(20),
  documento      VARCHAR(40),
  descricao_erro VARCHAR(4000)
);

-- ---- staff and rights ------------------------------------------------------------------------------------
CREATE TABLE zorva_rh.funcionario (
  id_funcionario                NUMERIC(10) PRIMARY KEY,
  nome                          VARCHAR(100) NOT NULL,
  username                      VARCHAR(30),
  imprimir_etiqueta_desossa     NUMERIC(1) DEFAULT 0,
  imprimir_etiqueta_miudos      NUMERIC(1) DEFAULT 0,
  imprimir_etiqueta_tendal      NUMERIC(1) DEFAULT 0,
  imprimir_etiqueta_embutidos   NUMERIC(1) DEFAULT 0,
  imprimir_etiq_industrializado NUMERIC(1) DEFAULT 0
);
CREATE UNIQUE INDEX funcionario_username_ux ON zorva_rh.funcionario (username);

-- ---- production lines, processes, places -----------------------------------------------------------------
CREATE TABLE zorva_pcp.linha_producao (
  id_linha_producao              NUMERIC(10) PRIMARY KEY,
  codigo_empresa                 NUMERIC(6) NOT NULL,
  descricao                      VARCHAR(60) NOT NULL,
  tipo_processo                  VARCHAR(1) NOT NULL,
  ativa                          NUMERIC(1) DEFAULT 1,
  codigo_almoxarifado_producao   NUMERIC(10),
  codigo_fabrica                 NUMERIC(10),
  desativar_controle_pc_produz   NUMERIC(1) DEFAULT 0,
  permite_selecionar_op          NUMERIC(1) DEFAULT 0,
  lote_abate_etiqueta_op_destino NUMERIC(1) DEFAULT 0,
  informar_qtde_pecas            NUMERIC(1) DEFAULT 0,
  possui_etapas_producao         NUMERIC(1) DEFAULT 0,
  localiza_op_said_prod_codbarra NUMERIC(1) DEFAULT 0,
  identifica_produto_produzir    NUMERIC(1) DEFAULT 0,
  permite_alt_dt_impres_sd_prd   NUMERIC(1) DEFAULT 0,
  id_layout_etq_entrada_desossa  NUMERIC(10),
  utiliza_esteira_automatizada   NUMERIC(1) DEFAULT 0,
  obriga_ordem_recebimento_op    NUMERIC(1) DEFAULT 0,
  utiliza_pre_etq_quantidade     NUMERIC(1) DEFAULT 0,
  pre_etiqueta_saida_producao    NUMERIC(1),
  fornecedor_esteira_automat     VARCHAR(30),
  pre_etiqueta_idalfanumerico    NUMERIC(1),
  pre_etiqueta_id_tabela_pcp     NUMERIC(1)
);
CREATE INDEX linha_producao_empresa_ix ON zorva_pcp.linha_producao (codigo_empresa);

CREATE TABLE zorva_pcp.usuario_linha_producao (
  id_linha_producao NUMERIC(10) NOT NULL,
  usuario           VARCHAR(30) NOT NULL,
  PRIMARY KEY (id_linha_producao, usuario)
);

CREATE TABLE zorva_pcp.processo (
  id_processo NUMERIC(10) PRIMARY KEY,
  descricao   VARCHAR(60) NOT NULL
);

CREATE TABLE zorva_pcp.linha_producao_processo (
  id_linha_producao_processo NUMERIC(10) PRIMARY KEY,
  id_linha_producao          NUMERIC(10) NOT NULL,
  id_processo                NUMERIC(10) NOT NULL,
  sequencia                  NUMERIC(5) NOT NULL,
  pesagem_entrada            VARCHAR(1) DEFAULT 'M',
  pesagem_saida              VARCHAR(1) DEFAULT 'M',
  agrupar                    NUMERIC(1) DEFAULT 0,
  imprimir_etiqueta          NUMERIC(1) DEFAULT 1,
  codigo_almoxarifado        NUMERIC(10)
);
CREATE INDEX linha_producao_processo_ix ON zorva_pcp.linha_producao_processo (id_linha_producao);

CREATE TABLE zorva_pcp.parametro_usuario_estorno (
  codigo_empresa         NUMERIC(6) NOT NULL,
  usuario                VARCHAR(30) NOT NULL,
  tipo_permissao_estorno VARCHAR(1),
  forma_leitura          VARCHAR(1),
  PRIMARY KEY (codigo_empresa, usuario)
);

-- Company parameters of production; later versions add columns.
CREATE TABLE zorva_pcp.parametros (
  id_parametros      NUMERIC(10) PRIMARY KEY,
  codigo_empresa     NUMERIC(6) NOT NULL,
  producao_por_local NUMERIC(1) DEFAULT 0
);
CREATE UNIQUE INDEX parametros_empresa_ux ON zorva_pcp.parametros (codigo_empresa);

CREATE TABLE zorva_pcp.local_producao (
  id_local_producao NUMERIC(10) PRIMARY KEY,
  descricao         VARCHAR(60) NOT NULL
);

CREATE TABLE zorva_pcp.local_producao_usuario (
  id_parametros     NUMERIC(10) NOT NULL,
  id_local_producao NUMERIC(10) NOT NULL,
  usuario           VARCHAR(30) NOT NULL,
  PRIMARY KEY (id_parametros, id_local_producao, usuario)
);

-- ---- production orders -----------------------------------------------------------------------------------
CREATE TABLE zorva_pcp.tabela_pcp (
  id_tabela_pcp     NUMERIC(10) PRIMARY KEY,
  id_linha_producao NUMERIC(10) NOT NULL,
  descricao         VARCHAR(100),
  data_programacao  TIMESTAMP,
  data_encerramento TIMESTAMP,
  situacao          VARCHAR(1) DEFAULT 'A',
  origem            VARCHAR(1),
  prioridade        NUMERIC(5) DEFAULT 1
);
CREATE INDEX tabela_pcp_linha_ix ON zorva_pcp.tabela_pcp (id_linha_producao);

CREATE TABLE zorva_pcp.historico_horas_tabela_pcp (
  id_historico_horas_tabela_pcp NUMERIC(10) PRIMARY KEY,
  id_tabela_pcp                 NUMERIC(10) NOT NULL,
  situacao                      VARCHAR(1) NOT NULL,
  data_inicio                   TIMESTAMP,
  data_fim                      TIMESTAMP
);
CREATE INDEX historico_horas_tabela_pcp_ix ON zorva_pcp.historico_horas_tabela_pcp (id_tabela_pcp);

-- ---- station settings (peripherals; later versions add the scale and reader columns) ----------------------
CREATE TABLE zorva_pcp.parametro_balanca (
  id_parametro_balanca NUMERIC(10) PRIMARY KEY,
  codigo_empresa       NUMERIC(6) NOT NULL,
  estacao              VARCHAR(60) NOT NULL,
  porta_impressora_1   VARCHAR(100)
);
CREATE UNIQUE INDEX parametro_balanca_estacao_ux ON zorva_pcp.parametro_balanca (estacao, codigo_empresa);

-- ---- label layouts (later versions add the layout definition) ---------------------------------------------
CREATE TABLE zorva_ven.layout_exp (
  id_layout_exp   NUMERIC(10) PRIMARY KEY,
  descricao       VARCHAR(100),
  data_utilizacao TIMESTAMP
);

-- ---- products (later versions add the product details) ---------------------------------------------------
CREATE TABLE zorva_mat.material (
  codigo_material NUMERIC(10) PRIMARY KEY,
  descricao       VARCHAR(100) NOT NULL
);

CREATE TABLE zorva_ven.produto (
  sequencial_produto NUMERIC(10) PRIMARY KEY,
  codigo_produto     NUMERIC(10) NOT NULL,
  descricao          VARCHAR(100) NOT NULL,
  codigo_material    NUMERIC(10),
  codigo_ean13       VARCHAR(13),
  peso_liquido       NUMERIC(12,3),
  peso_bruto         NUMERIC(12,3)
);
CREATE UNIQUE INDEX produto_codigo_ux ON zorva_ven.produto (codigo_produto);

CREATE SEQUENCE zorva_pcp.sq_parametro_balanca START WITH 1;
CREATE SEQUENCE zorva_pcp.sq_tabela_pcp START WITH 1000;
CREATE SEQUENCE zorva_pcp.sq_historico_horas_tabela_pcp START WITH 1000;

-- ---- stored routines ---------------------------------------------------------------------------------------
-- Package routines are named package__routine; on the embedded backend the same routines are C++.
-- @pg
CREATE OR REPLACE FUNCTION zorva.pkg_zorva__set_empresa(p_empresa numeric) RETURNS void LANGUAGE sql VOLATILE
  AS $$ SELECT set_config('zorva.empresa', coalesce(p_empresa::text, ''), false); $$;
CREATE OR REPLACE FUNCTION zorva.pkg_zorva__get_empresa() RETURNS numeric LANGUAGE sql STABLE
  AS $$ SELECT nullif(current_setting('zorva.empresa', true), '')::numeric $$;
CREATE OR REPLACE FUNCTION zorva.set_nls_parameters() RETURNS void LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  PERFORM set_config('DateStyle', 'ISO, DMY', false);
END $$;
CREATE OR REPLACE FUNCTION zorva.pkg_erro__mensagem_erro(p_texto text) RETURNS text LANGUAGE sql STABLE AS $$
  SELECT coalesce(
    (SELECT m.mensagem FROM zorva.mensagem_erro m
      WHERE strpos(coalesce(p_texto, ''), m.padrao) > 0 ORDER BY m.id_mensagem_erro LIMIT 1),
    p_texto)
$$;
CREATE OR REPLACE FUNCTION zorva.permissao_empresa(p_empresa numeric) RETURNS integer LANGUAGE sql STABLE AS $$
  SELECT CASE
    WHEN NOT EXISTS (SELECT 1 FROM zorva_fis.empresa e WHERE e.codigo_empresa = p_empresa) THEN 0
    WHEN NOT EXISTS (SELECT 1 FROM zorva.permissao_empresa_usuario p WHERE p.username = upper(session_user)) THEN 1
    WHEN EXISTS (SELECT 1 FROM zorva.permissao_empresa_usuario p
                  WHERE p.username = upper(session_user) AND p.codigo_empresa = p_empresa) THEN 1
    ELSE 0 END
$$;
CREATE OR REPLACE FUNCTION zorva_ven.pkg_layout_exp__setar_data_utilizacao(p_id_layout_exp numeric)
RETURNS void LANGUAGE sql VOLATILE AS $$
  UPDATE zorva_ven.layout_exp SET data_utilizacao = zorva.sysdate() WHERE id_layout_exp = p_id_layout_exp;
$$;
-- @all
