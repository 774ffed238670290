-- Plant database, version 7: the accounting inconsistencies listed after an accounting error belong to the
-- session that recorded them, as the pending ones do: a station lists and clears only its own rows, never
-- those another station is showing at the same time. The rows of the former shared table were leftovers of
-- listings already shown (each listing clears the table when it closes); they are not kept.

-- @pg
DROP TABLE zorva_fis.inconsistencia_contabilizacao;
CREATE UNLOGGED TABLE zorva_fis.inconsistencia_contabilizacao_dados (
  sessao         INTEGER NOT NULL DEFAULT pg_backend_pid(),
  codigo_empresa NUMERIC(6),
  data           TIMESTAMP,
  chave          VARCHAR(100),
  especie        VARCHAR(20),
  documento      VARCHAR(40),
  descricao_erro VARCHAR(4000)
);
CREATE INDEX inconsistencia_contabilizacao_ix ON zorva_fis.inconsistencia_contabilizacao_dados (sessao);
CREATE VIEW zorva_fis.inconsistencia_contabilizacao AS
  SELECT codigo_empresa, data, chave, especie, documento, descricao_erro
    FROM zorva_fis.inconsistencia_contabilizacao_dados WHERE sessao = pg_backend_pid();
CREATE OR REPLACE FUNCTION zorva.limpar_sessao() RETURNS void LANGUAGE sql VOLATILE AS $$
  DELETE FROM zorva.zorva_session_dados WHERE sessao = pg_backend_pid();
  DELETE FROM zorva.clausula_in_dados WHERE sessao = pg_backend_pid();
  DELETE FROM zorva_fis.inconsistencia_pendente_dados WHERE sessao = pg_backend_pid();
  DELETE FROM zorva_fis.inconsistencia_contabilizacao_dados WHERE sessao = pg_backend_pid();
$$;
-- @sqlite
DROP TABLE zorva_fis.inconsistencia_contabilizacao;
CREATE VIRTUAL TABLE zorva_fis.inconsistencia_contabilizacao USING zorva_sessao(CODIGO_EMPRESA NUMERIC, DATA TIMESTAMP, CHAVE VARCHAR(100), ESPECIE VARCHAR(20), DOCUMENTO VARCHAR(40), DESCRICAO_ERRO VARCHAR(4000));
-- @all
